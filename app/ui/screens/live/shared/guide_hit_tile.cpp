/*
 * Draws one programme found in the TV guide as a tile and carries out what acting on it means.
 * GuideHitTile reads the time and the reminder once and gives them to a HitRow, which paints from
 * that snapshot. actOnHit reads the clock afresh: a future programme toggles its reminder, one on
 * now starts live playback, and a past one plays from catch-up, with the PIN asked first for a
 * locked group. hitProgramme supplies the times to both sides, so they apply the same test to a
 * hit.
 */
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/live/shared/tile_paint.h"

#include "i18n.h"
#include "services/guide/guide_smarts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/live_notice.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {

Q_LOGGING_CATEGORY(lcHits, "luro.guide.hits")

const QString kDot = QStringLiteral("  \u00b7  ");

// The painted body of a hit tile; the badge is a child laid after the time label. Its parts are
// laid out from the left and mirrored right to left, where the texts stand at the right of their boxes.
class HitRow final : public QWidget
{
public:
    // The time and the reminder are copies taken at construction. Repainting does not move the
    // progress bar or turn a future row into a current one; that takes a new row.
    HitRow(const GuideHit &hit, bool sport, bool reminder, const QDateTime &now, QWidget *parent)
        : QWidget(parent), m_hit(hit), m_sport(sport), m_reminder(reminder), m_now(now),
          m_programme(hitProgramme(hit))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // A sport row has no badge child; paintEvent draws the sport's icon in the same box
        // instead.
        if (!sport) {
            m_badge = new ChannelBadge(hit.channel, 20, false, this);
        }
    }

    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

    QSize sizeHint() const override { return {qRound(Ui::u(560)), qRound(Ui::u(64))}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The mirrored position depends on the width, so the badge has to be placed again on each
        // resize.
        if (m_badge)
            m_badge->setGeometry(at(badgeBox()).toRect());
    }

    QRectF badgeBox() const
    {
        const qreal side = Ui::u(40);
        // The box starts at 104 units, 4 past the end of the 88-unit time label that begins at 12,
        // and ends at 144.
        return QRectF(Ui::u(12) + Ui::u(92), (height() - side) / 2, side, side);
    }

    // Mirrors a box laid out from the left when the row runs right to left. Boxes must go through
    // here once, just before use, as a second flip would undo the first.
    QRectF at(const QRectF &box) const { return TilePaint::flip(box, width(), isRightToLeft()); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With the painter set to right to left, Qt reads AlignLeft as the leading side, so the
        // texts below need no separate flag for each direction.
        p.setLayoutDirection(layoutDirection());
        const bool now = m_programme.isOnAt(m_now);
        const bool future = m_programme.start > m_now;
        // Exactly one of now, future and past holds unless a programme counts as on before its
        // start; past is whatever the other two leave.
        const bool past = !now && !future;
        // The ring reaches half an edge outside this box. A lit edge of 2 goes 1 pixel out, which
        // the inset of 1 keeps inside the widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        const QColor accent = N3::accent();
        // The edge is filled as a ring rather than stroked: a long list repaints many rows per
        // scroll, and stroking a rounded box costs several times the fill.
        const qreal edge = m_lit ? 2 : 1;
        const qreal radius = Ui::u(12);
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(edge / 2, edge / 2, -edge / 2, -edge / 2), radius - edge / 2, radius - edge / 2);
        QPainterPath ring;
        // Under the odd-even rule the area inside the inner path is crossed twice and stays empty,
        // leaving just the band between the two outlines.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(box.adjusted(-edge / 2, -edge / 2, edge / 2, edge / 2), radius + edge / 2, radius + edge / 2);
        ring.addPath(inner);
        p.fillPath(inner, m_lit ? N3::mix(N3::surface(), accent, 0.14) : N3::surface());
        p.fillPath(ring, m_lit ? accent : N3::line());

        const qreal pad = Ui::u(12);
        p.setFont(Layout::textFont(14, 700));
        p.setPen(now ? accent : past ? N3::muted() : N3::text());
        p.drawText(at(QRectF(pad, 0, Ui::u(88), height())), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(whenLabel(m_hit, m_now), Qt::ElideRight, int(Ui::u(88))));

        const QRectF badge = at(badgeBox());
        p.setPen(Qt::NoPen);
        p.setBrush(N3::surface2());
        // This tile lies behind both kinds of row: the badge child covers it on a channel row, and
        // the sport icon is painted on it below.
        p.drawRoundedRect(badge, Ui::u(8), Ui::u(8));
        if (m_sport)
            IconGlyphs::paint(p, badge.adjusted(Ui::u(8), Ui::u(8), -Ui::u(8), -Ui::u(8)),
                              Glyph{sportIcon(m_hit.sport), GlyphStyle::rounded}, N3::muted());

        // Marks at the right end, from the edge inwards.
        qreal right = width() - pad;
        // right is the free edge in left-to-right coordinates, and each mark moves it inwards by
        // its own width plus a gap of 10 units. Boxes are flipped after that sum, so the same
        // arithmetic serves both directions. At 560 units wide, a bell takes 526 to 548 and leaves
        // right at 516.
        const qreal mark = Ui::u(22);
        const bool catchup = past && m_hit.channel.hasCatchup();
        if (future || catchup) {
            const QRectF markBox = at(QRectF(right - mark, (height() - mark) / 2, mark, mark));
            if (future)
                IconGlyphs::paint(p, markBox, Glyph{m_reminder ? QStringLiteral("notifications_active")
                                                         : QStringLiteral("notifications_none"),
                                               GlyphStyle::rounded},
                                  m_reminder ? accent : N3::muted());
            else
                IconGlyphs::paint(p, markBox, Glyph{QStringLiteral("replay"), GlyphStyle::rounded}, N3::gold());
            right -= mark + Ui::u(10);
        }
        // The tag goes on current and future live events; a past one gets no tag even when it can
        // be replayed.
        if (!past && GuideSmarts::isLiveEvent(m_hit.prog)) {
            p.setFont(Layout::textFont(11, 800));
            const QString live = Luro::tr(QStringLiteral("LIVE"));
            const qreal w = p.fontMetrics().horizontalAdvance(live) + Ui::u(12);
            const QRectF tag = at(QRectF(right - w, (height() - Ui::u(20)) / 2, w, Ui::u(20)));
            p.setPen(Qt::NoPen);
            p.setBrush(N3::danger());
            p.drawRoundedRect(tag, Ui::u(4), Ui::u(4));
            p.setPen(Qt::white);
            p.drawText(tag, Qt::AlignCenter, live);
            right -= w + Ui::u(10);
        }

        const qreal left = badgeBox().right() + Ui::u(12);
        // Whatever the marks leave goes to the texts. With a bell and no LIVE tag on a 560-unit
        // row that is 516 - 156 = 360 units; on a narrow row the clamp stops at zero.
        const qreal textWidth = qMax<qreal>(0, right - left);
        p.setFont(Layout::textFont(15, 800));
        p.setPen(N3::text());
        const qreal lineH = p.fontMetrics().height();
        // The title line ends 2 units below the middle of the row. On a current programme it ends
        // 1 unit above it, lifting both lines by 3 to make room for the progress bar.
        const qreal top = height() / 2 - lineH - (now ? Ui::u(3) : 0) + Ui::u(2);
        p.drawText(at(QRectF(left, top, textWidth, lineH)), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(Luro::bidi(m_programme.title), Qt::ElideRight, int(textWidth)));
        // The time range is passed through ltrText as one piece, so start and end keep their order
        // within right-to-left text.
        QString sub = Luro::bidi(m_hit.channel.name()) + kDot
                      + Luro::ltrText(hhmm(m_programme.start) + QStringLiteral("\u2013") + hhmm(m_programme.end));
        if (m_sport && m_hit.sport)
            sub += kDot + Luro::tr(*m_hit.sport); // the sport chips' own words
        if (catchup)
            sub += kDot + Luro::tr(QStringLiteral("catch-up"));
        p.setFont(Layout::textFont(12, 500));
        p.setPen(N3::muted());
        const qreal subH = p.fontMetrics().height();
        p.drawText(at(QRectF(left, top + lineH, textWidth, subH)), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(sub, Qt::ElideRight, int(textWidth)));
        if (now) {
            // Filled from the start side, as time runs: from the right when right to left.
            const QRectF track(left, top + lineH + subH + Ui::u(4), qMin<qreal>(textWidth, Ui::u(220)), Ui::u(3));
            p.setPen(Qt::NoPen);
            p.setBrush(N3::line());
            p.drawRoundedRect(at(track), 1.5, 1.5);
            p.setBrush(accent);
            // The fill is measured from the track's left and then flipped as a whole. A progress
            // of 0.25 on a 220-unit track fills 55 units from the start side.
            p.drawRoundedRect(at(QRectF(track.topLeft(), QSizeF(track.width() * m_programme.progressAt(m_now), track.height()))),
                              1.5, 1.5);
        }
    }

private:
    GuideHit m_hit;
    bool m_sport;
    bool m_reminder;
    QDateTime m_now;
    EpgProgramme m_programme;
    // Null on sport rows, so resizeEvent checks it.
    ChannelBadge *m_badge = nullptr;
    bool m_lit = false;
};

// The painted face of the guide button. Its label gives way by shrinking, where the texts of a hit
// row are cut short with an ellipsis.
class GuideButtonBody final : public QWidget
{
public:
    using QWidget::QWidget;
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }
    QSize sizeHint() const override { return {qRound(Ui::u(260)), qRound(Ui::u(64))}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = N3::accent();
        // The lit outline is 3 pixels wide and centred on this box, so it reaches 1.5 pixels
        // outwards; the inset of 2 keeps it from being clipped.
        const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(m_lit ? accent : N3::line(), m_lit ? 3 : 1));
        p.setBrush(N3::withOpacity(N3::surface(), m_lit ? 0.95 : 0.7));
        p.drawRoundedRect(box, Ui::u(14), Ui::u(14));
        const qreal icon = Ui::u(26);
        // The grid at the start, the chevron at the end pointing onwards: mirrored right to left.
        const bool rtl = isRightToLeft();
        IconGlyphs::paint(p, TilePaint::flip(QRectF(Ui::u(16), (height() - icon) / 2, icon, icon), width(), rtl),
                          Glyph{QStringLiteral("grid_view"), GlyphStyle::rounded}, accent);
        IconGlyphs::paint(p, TilePaint::flip(QRectF(width() - Ui::u(16) - icon, (height() - icon) / 2, icon, icon), width(), rtl),
                          IconGlyphs::along(Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, rtl),
                          N3::muted());
        QFont font = Layout::textFont(17, 800);
        const QString text = Luro::tr(QStringLiteral("TV Guide"));
        // The same 54 units (16 + 26 + 12) are kept free at both ends, so 260 units leave 152 for
        // the label. The shrinking below stops at 8 pixels even if the label is still wider.
        const qreal room = width() - 2 * (Ui::u(16) + icon + Ui::u(12));
        // Shrunk to fit the room between the icons.
        while (font.pixelSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > room)
            font.setPixelSize(font.pixelSize() - 1);
        p.setFont(font);
        p.setPen(N3::text());
        p.drawText(TilePaint::flip(QRectF(Ui::u(16) + icon + Ui::u(12), 0, room, height()), width(), rtl),
                   Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), text);
    }

private:
    bool m_lit = false;
};

// Looks up the icon by the sport's English name, so the key must be the untranslated one. A name
// that is not in the table gets the general "sports" icon.
QString sportGlyph(const QString &sport)
{
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("Football"), QStringLiteral("sports_soccer")},
        {QStringLiteral("F1 & Motorsport"), QStringLiteral("sports_motorsports")},
        {QStringLiteral("Boxing & UFC"), QStringLiteral("sports_mma")},
        {QStringLiteral("Rugby"), QStringLiteral("sports_rugby")},
        {QStringLiteral("Cricket"), QStringLiteral("sports_cricket")},
        {QStringLiteral("Darts & Snooker"), QStringLiteral("adjust")},
        {QStringLiteral("Golf"), QStringLiteral("sports_golf")},
        {QStringLiteral("Tennis"), QStringLiteral("sports_tennis")},
        {QStringLiteral("NFL & US Sports"), QStringLiteral("sports_football")},
        {QStringLiteral("Racing"), QStringLiteral("emoji_events")},
    };
    return glyphs.value(sport, QStringLiteral("sports"));
}

// The playlist is taken by value and so lives in the coroutine's own frame. index must be a valid
// position in it; the callers below make sure of that.
QCoro::Task<void> play(QPointer<QWidget> view, QList<Playable> playlist, int index)
{
    PlayerPage page;
    page.playlist = std::move(playlist);
    page.startIndex = index;
    auto opening = Nav::openPlayer(view, std::move(page));
    co_await std::move(opening);
}

// Steps run from the cheapest answer to the slowest: the reminder and the missing catch-up return
// before any wait, and the PIN comes before a stream is looked up. The view can be destroyed
// during a wait, hence the guarded pointers.
QCoro::Task<void> actOnHitSteps(QPointer<QWidget> view, GuideHit hit, std::optional<QList<MediaItem>> zapList)
{
    if (!view)
        co_return;
    QPointer<AppState> state = &AppScope::read(view);
    // The clock is read again because the tile may have been drawn some time ago. A programme
    // shown as upcoming that has since begun is played, not given a reminder.
    const QDateTime now = state->clock().now();
    const EpgProgramme programme = hitProgramme(hit);
    const bool onNow = programme.isOnAt(now);
    const bool future = programme.start > now;

    if (future) {
        // The toggle is followed by a query, so the notice reports what the reminders now hold.
        state->reminders().toggleReminder(hit.channel, programme);
        if (state->reminders().hasReminder(hit.channel, programme))
            showLiveNotice(view, Luro::tr(QStringLiteral("Reminder set \u2014 we'll tell you when {0} starts ({1})"),
                                          {Luro::bidi(programme.title), Luro::ltrText(hhmm(programme.start))}));
        else
            showLiveNotice(view, Luro::tr(QStringLiteral("Reminder removed")));
        co_return;
    }
    if (!onNow && !hit.channel.hasCatchup()) {
        showLiveNotice(view, Luro::tr(QStringLiteral("{0} doesn't have catch-up."), {hit.channel.name()}));
        co_return;
    }

    // The hit's channel map may predate a lock: a locked group's channel needs the PIN.
    if (state->liveLists().isLockedGroup(hit.channel.categoryId())) {
        auto asking = askPin(view);
        const bool allowed = co_await std::move(asking);
        // The view or the state may have gone while the PIN was being asked, so both are checked
        // along with the answer before either is used again.
        if (!allowed || !view || !state)
            co_return;
    }

    if (onNow) {
        // A given zap list is used even when it is empty; the full live list stands in just when
        // none was passed.
        QList<MediaItem> channels = zapList ? *zapList : state->liveLists().liveChannels();
        const QString key = hit.channel.key();
        int index = -1;
        for (int i = 0; i < channels.size(); ++i) {
            if (channels[i].key() == key) {
                index = i;
                break;
            }
        }
        // A channel that is not in the list, such as with an empty zap list, plays alone. The list
        // and the index are replaced together so that the index stays valid.
        if (index < 0) {
            channels = {hit.channel};
            index = 0;
        }
        QList<Playable> playlist;
        playlist.reserve(channels.size());
        // One playable is added per channel in the same order, so the index found above also fits
        // the playlist: a hit on the third channel starts at 2.
        for (const MediaItem &channel : std::as_const(channels))
            playlist << state->playables().livePlayable(channel);
        auto playing = play(view, std::move(playlist), index);
        co_await std::move(playing);
        co_return;
    }

    // What reaches this point is no longer on and its channel has catch-up, but this programme may
    // still have no recording to play.
    auto finding = state->playables().catchupForHit(hit);
    const std::optional<Playable> archived = co_await std::move(finding);
    // The state is not used after this wait, so checking the view is enough.
    if (!view)
        co_return;
    if (!archived) {
        showLiveNotice(view, Luro::tr(QStringLiteral("Catch-up isn't available for this programme.")));
        co_return;
    }
    auto playing = play(view, {*archived}, 0);
    co_await std::move(playing);
}

} // namespace

// Copies the title, description and times of a hit into an EpgProgramme, which provides the isOnAt
// and progressAt tests used here. Its other fields, if it has any, keep their defaults.
EpgProgramme hitProgramme(const GuideHit &hit)
{
    EpgProgramme programme;
    programme.title = hit.prog.title;
    programme.description = hit.prog.desc;
    programme.start = hit.start();
    programme.end = hit.end();
    return programme;
}

// Gives "Now" for a programme that is on, the bare time for one starting today, and a day before
// the time for other dates.
QString whenLabel(const GuideHit &hit, const QDateTime &now)
{
    const EpgProgramme programme = hitProgramme(hit);
    if (programme.isOnAt(now))
        return Luro::tr(QStringLiteral("Now"));
    // Both days are taken in local time, so the day changes at the viewer's midnight. A start at
    // 23:30 UTC seen from UTC+1 falls at 00:30 on the next day.
    const QDateTime start = programme.start.toLocalTime();
    const QDate day = start.date();
    const QDate today = now.toLocalTime().date();
    QString prefix;
    if (day == today.addDays(1))
        prefix = Luro::tr(QStringLiteral("Tomorrow"));
    else if (day == today.addDays(-1))
        prefix = Luro::tr(QStringLiteral("Yesterday"));
    else if (day != today)
        prefix = prettyDate(day.toString(Qt::ISODate), false).value_or(QString());
    const QString time = Luro::ltrText(hhmm(start));
    // When the date could not be put into words the prefix is empty, and the time stands without a
    // leading space.
    return prefix.isEmpty() ? time : prefix + QLatin1Char(' ') + time;
}

QString sportIcon(const std::optional<QString> &sport)
{
    // No sport at all gives the "tv" icon, unlike an unknown sport, which gets "sports".
    return sport ? sportGlyph(*sport) : QStringLiteral("tv");
}

// Ends any exception from the steps with a log line, so an awaiting caller sees a normal finish.
// The hit and the zap list are taken by value, as the tile that supplied them may be gone before
// the waits end.
QCoro::Task<void> actOnHit(QWidget *context, GuideHit hit, std::optional<QList<MediaItem>> zapList)
{
    const QPointer<QWidget> view = context;
    try {
        auto acting = actOnHitSteps(view, std::move(hit), std::move(zapList));
        co_await std::move(acting);
    } catch (const std::exception &error) {
        // Failing to resolve a stream is the player's to report; nothing else is expected here.
        qCWarning(lcHits) << "Acting on a guide hit failed:" << error.what();
    } catch (...) {
        qCWarning(lcHits) << "Acting on a guide hit failed";
    }
}

GuideHitTile::GuideHitTile(const GuideHit &hit, std::function<void()> onPressed, bool autofocus, bool sport,
                           QWidget *parent)
    : FocusTile(parent), m_hit(hit)
{
    setObjectName(QStringLiteral("guide-hit"));
    // These two values stand when there is no AppScope above the parent: the tile is then drawn
    // with the system time and no reminder.
    QDateTime now = QDateTime::currentDateTime();
    bool reminder = false;
    try {
        AppState &state = AppScope::read(parent);
        now = state.clock().now();
        const EpgProgramme programme = hitProgramme(hit);
        // Reminders are looked up for future programmes alone, as the bell is not drawn for
        // others.
        reminder = programme.start > now && state.reminders().hasReminder(hit.channel, programme);
    } catch (const NoAppScopeError &) {
    }
    auto *row = new HitRow(hit, sport, reminder, now, this);
    setContent(row);
    setOnTap(std::move(onPressed));
    setAutofocus(autofocus);
    setFocusedScale(1);
    setRing(true);
    // row is the connection's context object, so the connection ends with it and the lambda cannot
    // run on a deleted row.
    connect(this, &FocusTile::litChanged, row, [row](bool lit) { row->setLit(lit); });
}

// Picks the icon and text once, from the guide as it is at construction; a later change of the
// guide needs a new widget. A guide that has loaded before shows the empty text even while it
// reloads or after a failed reload.
GuideStatus::GuideStatus(const GuideIndex &guide, const QString &emptyText, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("guide-status"));
    const bool loaded = guide.loadedAt().has_value();
    if (guide.loading() && !loaded) {
        m_busy = true;
        m_glyph = QStringLiteral("progress_activity");
        m_text = Luro::tr(
            QStringLiteral("Loading the full TV guide\u2026 the first time can take a minute. It's saved after that."));
    } else if (guide.error() && !loaded) {
        m_glyph = QStringLiteral("cloud_off");
        m_text = Luro::tr(*guide.error());
    } else {
        m_glyph = QStringLiteral("event_busy");
        m_text = Luro::tr(emptyText);
    }
    // The widget has no layout or size hint of its own, so without a minimum height a layout could
    // squeeze it to nothing.
    setMinimumHeight(qRound(Ui::u(120)));
}

void GuideStatus::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal icon = Ui::u(44);
    // Icon and text are set 6 units either side of the middle. At the minimum height of 120 the
    // icon takes 10 to 54 and the text starts at 66.
    const QRectF iconBox((width() - icon) / 2, height() / 2 - icon - Ui::u(6), icon, icon);
    IconGlyphs::paint(p, iconBox, Glyph{m_glyph, GlyphStyle::rounded}, m_busy ? N3::accent() : N3::muted());
    p.setFont(Layout::textFont(15, 500));
    p.setPen(N3::muted());
    p.drawText(QRectF(Ui::u(24), iconBox.bottom() + Ui::u(12), width() - Ui::u(48), height() / 2),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_text);
}

GuideButton::GuideButton(std::function<void()> onPressed, QWidget *parent) : FocusTile(parent)
{
    setObjectName(QStringLiteral("home-tv-guide"));
    auto *body = new GuideButtonBody(this);
    setContent(body);
    setOnTap(std::move(onPressed));
    setFocusedScale(1);
    setRing(true);
    // The tile owns the focus state and the body just paints it, so each change is passed on here.
    // Using body as the context ends the connection when the body goes.
    connect(this, &FocusTile::litChanged, body, [body](bool lit) { body->setLit(lit); });
}
