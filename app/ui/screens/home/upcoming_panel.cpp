/*
 * Chooses the channels for the home panel and shows them as rows with their current programme.
 * UpcomingPanel::refresh() reads the lists, sport events and clock from the AppState, lets
 * PanelRules pick the candidates and count the rows that fit, and then either moves the existing
 * ChannelNow rows or makes new ones. A text signature of what the rows show decides between the
 * two. Each ChannelNow follows its own channel while shown and hands the programme and progress to
 * its Face, which paints from those copies. PanelRules works from its arguments alone and touches
 * no widget.
 */
#include "ui/screens/home/upcoming_panel.h"

#include "i18n.h"
#include "services/guide/guide_smarts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/live/shared/programme_follow.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace PanelRules {

// Makes the key set from the visible list and hands over to the other overload, which
// UpcomingPanel calls directly with a set it keeps.
QList<PanelCandidate> candidates(const QList<GuideHit> &sportHits, const QList<MediaItem> &visible,
                                 const QList<MediaItem> &favourites, const QList<MediaItem> &recent, qint64 nowMs)
{
    QSet<QString> shown;
    shown.reserve(visible.size());
    for (const MediaItem &c : visible)
        shown.insert(c.key());
    return candidates(sportHits, visible, shown, favourites, recent, nowMs);
}

// The shown set must hold the keys of visible: it filters the events, while visible itself just
// fills the last places. Favourites and recent channels are taken as given, without a check
// against it.
QList<PanelCandidate> candidates(const QList<GuideHit> &sportHits, const QList<MediaItem> &visible,
                                 const QSet<QString> &shown, const QList<MediaItem> &favourites,
                                 const QList<MediaItem> &recent, qint64 nowMs)
{

    QList<GuideHit> events;
    QHash<QString, GuideHit> eventOf;
    for (const GuideHit &hit : sportHits) {
        const QString key = hit.channel.key();
        if (!shown.contains(key) || !hit.isNowAt(nowMs) || !GuideSmarts::isLiveEvent(hit.prog))
            continue;
        // The list may name a channel twice when two of its events are on; eventOf keeps the first
        // for each channel.
        events << hit;
        if (!eventOf.contains(key))
            eventOf.insert(key, hit);
    }

    QList<PanelCandidate> out;
    QSet<QString> taken;
    // Adds a channel unless the panel is full or has it already. With events on A and B,
    // favourites B and C and recent channels A and D, the order is A, B, C, D, and visible
    // channels take the two places left.
    const auto add = [&](const MediaItem &channel) {
        if (out.size() >= kMostRows)
            return;
        const QString key = channel.key();
        if (taken.contains(key))
            return;
        taken.insert(key);
        // The event is looked up by channel, whichever list brought it in, so a favourite showing
        // the third live event still carries that event.
        const auto hit = eventOf.constFind(key);
        out << PanelCandidate{channel, hit == eventOf.cend() ? std::nullopt : std::optional<GuideHit>(*hit)};
    };
    // Two events are tried, not two channels: with events on A, A and B, this step adds A alone,
    // and B gets in if a later list has it.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, events.size()); ++i)
        add(events.at(i).channel);
    for (const MediaItem &c : favourites)
        add(c);
    for (const MediaItem &c : recent)
        add(c);
    // A channel already taken uses up one of the eight turns without adding a row.
    for (qsizetype i = 0; i < std::min<qsizetype>(8, visible.size()); ++i)
        add(visible.at(i));
    return out;
}

// The base of 70 grows by 40 for each unit of scale above 1.35, with the growth capped at two
// units. Scale 1 gives 70; scale 1.85 gives (0.5 * 40 + 70) * 1.85 = 166.5, each at text factor 1.
double rowHeight(double scale, double textScale)
{
    return (std::clamp(scale - 1.35, 0.0, 2.0) * 40 + 70) * scale * textScale;
}

// Same curve as rowHeight() with a base of 40 and a growth of 30: 40 at scale 1, and (15 + 40) *
// 1.85 = 101.75 at scale 1.85.
double headerRoom(double scale, double textScale)
{
    return (std::clamp(scale - 1.35, 0.0, 2.0) * 30 + 40) * scale * textScale;
}

int rowsShown(double innerHeight, int candidates, double scale, double textScale)
{
    // Has to come before the clamp, whose upper bound must not lie below its lower bound of 1.
    if (candidates <= 0)
        return 0;
    // At scale 1 an inner height of 300 gives (300 - 40) / 70 = 3.7, so three rows, or two with
    // two candidates. A height of 50 gives 0, which the clamp lifts to one row.
    const int fit = int(std::floor((innerHeight - headerRoom(scale, textScale)) / rowHeight(scale, textScale)));
    return std::clamp(fit, 1, candidates);
}

double progressOf(const EpgProgramme &programme, const QDateTime &now)
{
    const qint64 length = programme.start.secsTo(programme.end);
    // A programme that ends at or before its start has no share to show, and this also avoids
    // dividing by zero.
    if (length <= 0)
        return 0;
    // Fifteen minutes into an hour gives 900 / 3600 = 0.25. The clamp holds the result at 0 before
    // the start and at 1 after the end.
    return std::clamp(double(programme.start.secsTo(now)) / double(length), 0.0, 1.0);
}

} // namespace PanelRules

// ---- ChannelNow ------------------------------------------------------------------------------

class ChannelNow::Face final : public QWidget
{
public:
    Face(const ChannelNow &row, QWidget *parent) : QWidget(parent), m_row(row)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        const std::optional<QString> icon = row.channel().icon();
        // Without a usable icon address m_logo stays null, and paintEvent draws the channel glyph
        // in its place.
        if (icon && !icon->trimmed().isEmpty()) {
            m_logo = new NetImage(this);
            m_logo->setFit(NetImage::Fit::contain);
            // An empty, see-through placeholder, so that the glyph painted by this face stays
            // visible until the picture is there.
            auto *none = new QWidget;
            none->setAttribute(Qt::WA_TranslucentBackground);
            m_logo->setPlaceholder(none);
            m_logo->setUrl(*icon);
            // Painting asks hasPicture(), so the glyph disappears or stays according to the result
            // once the loading has finished.
            connect(m_logo, &NetImage::finished, this, qOverload<>(&QWidget::update));
        }
    }
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }
    // Keeps copies, so painting needs no look into the application state.
    void setProgramme(std::optional<EpgProgramme> programme, double progress)
    {
        m_programme = std::move(programme);
        m_progress = progress;
        update();
    }

protected:
    // Used for both the painted plate and the picture's geometry, which keeps the two aligned at
    // any height.
    QRectF logoBox() const
    {
        const double side = Ui::u(48);
        return QRectF(Ui::u(6), (height() - side) / 2, side, side);
    }
    void resizeEvent(QResizeEvent *) override
    {
        // Leaves 5 units of the plate around the picture: 48 - 10 = 38 units a side.
        if (m_logo)
            m_logo->setGeometry(logoBox().adjusted(Ui::u(5), Ui::u(5), -Ui::u(5), -Ui::u(5)).toRect());
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::withOpacity(N3::accent(), 0.12));
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const QRectF logo = logoBox();
        p.setPen(Qt::NoPen);
        p.setBrush(N3::surface2());
        p.drawRoundedRect(logo, Ui::u(9), Ui::u(9));
        if (!m_logo || !m_logo->hasPicture()) {
            const double icon = Ui::u(22);
            IconGlyphs::paint(p, QRectF(logo.center().x() - icon / 2, logo.center().y() - icon / 2, icon, icon),
                              Glyph{QStringLiteral("live_tv"), GlyphStyle::rounded}, N3::muted());
        }

        const double left = logo.right() + Ui::u(12);
        const double width = std::max(0.0, double(this->width()) - Ui::u(6) - left);
        const QFont nameFont = Layout::textFont(13.5, QFont::ExtraBold);
        const QFont lineFont = Layout::textFont(12);
        const double nameH = QFontMetricsF(nameFont).height();
        // Without a programme the second line takes no height, so the name and the bar are centred
        // by themselves.
        const double lineH = m_programme ? QFontMetricsF(lineFont).height() : 0;
        const double bar = Ui::u(3);
        const double block = nameH + lineH + Ui::u(5) + bar;
        double y = (height() - block) / 2;
        p.setFont(nameFont);
        p.setPen(N3::text());
        p.drawText(QRectF(left, y, width, nameH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   QFontMetricsF(nameFont).elidedText(Luro::bidi(m_row.channel().name()), Qt::ElideRight, width));
        y += nameH;
        if (m_programme) {
            const QString line = Luro::ltrText(hhmm(m_programme->start.toLocalTime()) + QStringLiteral(" \u2013 ")
                                               + hhmm(m_programme->end.toLocalTime()))
                                 + QStringLiteral("  ") + Luro::bidi(m_programme->title);
            p.setFont(lineFont);
            p.setPen(N3::muted());
            p.drawText(QRectF(left, y, width, lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       QFontMetricsF(lineFont).elidedText(line, Qt::ElideRight, width));
            y += lineH;
        }
        y += Ui::u(5);
        const QRectF track(left, y, width, bar);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::line());
        p.drawRoundedRect(track, Ui::u(2), Ui::u(2));
        // The filled part lies over the track: a share of 0.25 on a track 200 wide paints 50.
        if (m_progress > 0) {
            p.setBrush(N3::accent());
            p.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_progress, bar)), Ui::u(2), Ui::u(2));
        }
    }

private:
    const ChannelNow &m_row;
    NetImage *m_logo = nullptr;
    std::optional<EpgProgramme> m_programme;
    double m_progress = 0;
    bool m_lit = false;
};

// The member order matters: the Face constructor reads channel() from this half-built row, so
// m_channel must be declared before m_face, and m_face before the follower whose callback uses it.
ChannelNow::ChannelNow(MediaItem channel, std::optional<GuideHit> hit, std::function<void()> action, QWidget *parent)
    : FocusTile(parent), m_channel(std::move(channel)), m_hit(std::move(hit)), m_face(new Face(*this, nullptr)),
      m_follow(new ProgrammeFollow([this] { m_face->setProgramme(programme(), progress()); }, this))
{
    setObjectName(QStringLiteral("channel-now"));
    setContent(m_face);
    setFocusedScale(1.0);
    setRadius(Ui::u(10));
    setRing(true);
    setAutofocus(false);
    setOnTap(std::move(action));
    setAccessibleName(m_channel.name());
    connect(this, &FocusTile::litChanged, m_face, &Face::setLit);
}

// A row made with a live event keeps to that event for its whole life; other rows ask the guide at
// each call and may get nothing.
std::optional<EpgProgramme> ChannelNow::programme() const
{
    if (m_hit)
        return m_hit->programme();
    return AppScope::read(this).guideAccess().programmeNow(m_channel);
}

double ChannelNow::progress() const
{
    const std::optional<EpgProgramme> now = programme();
    return now ? PanelRules::progressOf(*now, AppScope::read(this).clock().now()) : 0;
}

void ChannelNow::showEvent(QShowEvent *event)
{
    // The follower runs just between show and hide. The programme is also set here directly, so a
    // row shown again does not keep the values it had when it was hidden.
    FocusTile::showEvent(event);
    m_follow->follow(AppScope::read(this), m_channel);
    m_face->setProgramme(programme(), progress());
}

void ChannelNow::hideEvent(QHideEvent *event)
{
    FocusTile::hideEvent(event);
    m_follow->stop();
}

// ---- UpcomingPanel ---------------------------------------------------------------------------

UpcomingPanel::UpcomingPanel(QString title, std::function<void(const MediaItem &)> action, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_action(std::move(action)), m_empty(new QLabel(this))
{
    setObjectName(QStringLiteral("upcoming-panel"));
    auto *empty = static_cast<QLabel *>(m_empty);
    empty->setObjectName(QStringLiteral("upcoming-empty"));
    empty->setText(Luro::tr(QStringLiteral("Your channels will show here")));
    empty->setAlignment(Qt::AlignCenter);
    empty->setWordWrap(true);
    empty->setFont(Layout::textFont(13));
    // The form with alpha is used so that a translucent muted colour keeps its opacity in the
    // style sheet.
    empty->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name(QColor::HexArgb)));
    empty->hide();
}

// Also false while the panel itself is hidden, since a child is not visible then.
bool UpcomingPanel::showsEmptyText() const
{
    return m_empty->isVisible();
}

void UpcomingPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Ties the panel to the state, so that later changes bring it back to refresh(); the call
    // below fills it for the first time.
    AppScope::of(this);
    refresh();
}

void UpcomingPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh();
}

void UpcomingPanel::refresh()
{
    // Nothing is lost by leaving here: showEvent() refreshes when the panel appears.
    if (!isVisible())
        return;
    AppState &st = AppScope::read(this);
    const QList<MediaItem> visible = st.liveLists().liveChannels();
    // The key set is made again when the list's buffer address or length differs from the last one
    // seen. The address is just compared, not read through, and the starting size of -1 makes the
    // first call build the set even for an empty list.
    if (m_visibleData != visible.constData() || m_visibleSize != visible.size()) {
        m_visibleKeys.clear();
        m_visibleKeys.reserve(visible.size());
        for (const MediaItem &c : visible)
            m_visibleKeys.insert(c.key());
        m_visibleData = visible.constData();
        m_visibleSize = visible.size();
    }
    const QList<PanelCandidate> all =
        PanelRules::candidates(st.guide().sport(), visible, m_visibleKeys, st.liveLists().favouriteChannels(),
                               st.liveLists().recentChannels(), st.clock().nowMs());
    const double inner = height() - Ui::u(14) - Ui::u(8);
    const int shown = PanelRules::rowsShown(inner, int(all.size()), Ui::scale(), Ui::textScale());
    const double r = PanelRules::rowHeight(Ui::scale(), Ui::textScale());

    // Everything that calls for new rows goes into the signature: the row count, the rounded row
    // height, and each channel's key, name and event. The panel's width is left out, as existing
    // rows can simply be resized.
    QStringList parts{QString::number(shown), QString::number(qRound(r))};
    for (int i = 0; i < shown; ++i) {
        const PanelCandidate &c = all.at(i);
        parts << c.channel.key() + QLatin1Char('|') + c.channel.name()
                     + (c.hit ? QLatin1Char('@') + QString::number(c.hit->startMs()) + c.hit->prog.title : QString());
    }
    const QString signature = parts.join(QLatin1Char('\n'));
    // At scale 1 the rows start at 14 + 40 = 54, so with a height of 70 the second one lies at
    // 124.
    const double top = Ui::u(14) + PanelRules::headerRoom(Ui::scale(), Ui::textScale());
    // Keeping the widgets keeps the focus and the loaded logos, which matters because refresh()
    // also runs on each resize.
    if (signature == m_signature) {
        // Placed again only.
        for (int i = 0; i < m_rows.size(); ++i)
            m_rows.at(i)->setGeometry(qRound(Ui::u(16) - Ui::u(6)), qRound(top + i * r),
                                      qRound(width() - Ui::u(16) - Ui::u(14) + Ui::u(12)), qRound(r));
        m_empty->setGeometry(QRect(0, qRound(top), width(), std::max(0, int(height() - top - Ui::u(8)))));
        return;
    }
    m_signature = signature;
    // Must be read before the old rows are hidden, since hiding a focused widget takes its focus
    // away.
    const bool hadFocus = std::any_of(m_rows.cbegin(), m_rows.cend(), [](const ChannelNow *row) { return row->hasFocus(); });
    const int focusedAt = int(std::find_if(m_rows.cbegin(), m_rows.cend(), [](const ChannelNow *row) { return row->hasFocus(); })
                              - m_rows.cbegin());
    // Deleted later, as a row may still be handling the event that led here.
    for (ChannelNow *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (int i = 0; i < shown; ++i) {
        // Copied for the tap action, which outlives the local candidate list.
        const MediaItem channel = all.at(i).channel;
        auto *row = new ChannelNow(channel, all.at(i).hit, [this, channel] {
            if (m_action)
                m_action(channel);
        }, this);
        // Rows reach 6 units past the content margins so that their tint and ring have room: if a
        // unit is one pixel, a panel 300 wide gives a left edge of 10 and a width of 282.
        row->setGeometry(qRound(Ui::u(16) - Ui::u(6)), qRound(top + i * r),
                         qRound(width() - Ui::u(16) - Ui::u(14) + Ui::u(12)), qRound(r));
        row->show();
        m_rows << row;
    }
    // The focus returns to the same place, or to the last row if there are fewer now: place 3 with
    // two rows left becomes place 1.
    if (hadFocus && !m_rows.isEmpty())
        m_rows.at(std::min(focusedAt, int(m_rows.size()) - 1))->setFocus(Qt::OtherFocusReason);
    m_empty->setGeometry(QRect(0, qRound(top), width(), std::max(0, int(height() - top - Ui::u(8)))));
    m_empty->setVisible(m_rows.isEmpty());
}

void UpcomingPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    N3::panel(false, 16).paint(p, QRectF(rect()));
    const double icon = Ui::u(20);
    const double left = Ui::u(16);
    const double top = Ui::u(14);
    const QFont font = Layout::textFont(16, QFont::ExtraBold);
    // The header line is as tall as the larger of icon and text, and both are centred in it.
    const double lineH = std::max(icon, QFontMetricsF(font).height());
    IconGlyphs::paint(p, QRectF(left, top + (lineH - icon) / 2, icon, icon), Glyph{QStringLiteral("schedule"), GlyphStyle::rounded},
                      N3::accent());
    const QRectF text(left + icon + Ui::u(8), top, std::max(0.0, width() - left - icon - Ui::u(8) - Ui::u(14)), lineH);
    p.setFont(font);
    p.setPen(N3::text());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               QFontMetricsF(font).elidedText(Luro::tr(m_title), Qt::ElideRight, text.width()));
}
