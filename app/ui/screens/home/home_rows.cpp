/*
 * Turns channels, guide hits and resume entries into rows of cards that outlive a refresh.
 * update() and updateGuideRows() make specs, each an id, a signature of the content and a builder;
 * apply() matches them by id with the slots it holds, keeps a row whose signature is equal and
 * replaces the others. A GridRow runs its builder once it has been given a width, and again when
 * the grid for its width changes. The cards call back into HomeRows through a QPointer, so a card
 * that outlives it does nothing.
 */
#include "ui/screens/home/home_rows.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/reminders.h"
#include "state/viewers.h"
#include "services/guide/guide_smarts.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/films/media_row.h"
#include "ui/screens/home/home_inputs.h"
#include "ui/screens/home/pick_card.h"
#include "ui/screens/home/resume_card.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QVBoxLayout>

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace HomeRowRules {

QString picksTitle(const QDateTime &localNow)
{
    // The span runs over midnight, so the two tests are joined by "or": 23 passes the first, 3 the
    // second, while 5 and 20 pass neither.
    const int hour = localNow.toLocalTime().time().hour();
    return hour >= 21 || hour < 5 ? QStringLiteral("Top picks on now") : QStringLiteral("Top picks tonight");
}

QStringList whenParts(const GuideHit &hit, const QDateTime &now)
{
    const QString label = whenLabel(hit, now);
    const QString time = Luro::ltrText(hhmm(hit.start().toLocalTime()));
    // A label like "Tomorrow 20:15" is cut into "Tomorrow" and "20:15". The size test keeps a
    // label that is the time alone whole, as it would otherwise give an empty first part. A
    // programme on now is not split either.
    if (!hitProgramme(hit).isOnAt(now) && label.endsWith(time) && label.size() > time.size())
        return {label.chopped(time.size()).trimmed(), time};
    return {label};
}

int positionOf(const QList<MediaItem> &channels, const MediaItem &channel)
{
    const QString key = channel.key();
    const auto at = std::find_if(channels.cbegin(), channels.cend(), [&key](const MediaItem &c) { return c.key() == key; });
    // A result of 0 means either the first channel or none found; a caller that must tell them
    // apart has to look at the list itself.
    return at == channels.cend() ? 0 : int(at - channels.cbegin());
}

double channelRowHeight(double tileWidth)
{
    // The factor 0.62 is the one ChannelCard uses for its tile, so both must change together. The
    // rest is room for the name below and grows with the text size: a tile 200 wide with 34 for
    // the name needs 124 + 34 = 158.
    return tileWidth * 0.62 + Ui::u(34) * Ui::textScale();
}

double picksRowHeight(bool compact)
{
    // Only the part added to the tile height follows the text scale here.
    return DashGrid::tileHeight(compact) + Ui::u(22) * Ui::textScale();
}

double resumeRowHeight(bool compact)
{
    return DashGrid::tileHeight(compact);
}

} // namespace HomeRowRules

namespace {

// The card of a channel: the badge inside the card's fill.
class ChannelFace final : public QWidget
{
public:
    ChannelFace(const MediaItem &channel, QWidget *parent)
        : QWidget(parent), m_badge(new ChannelBadge(channel, 34, true, this))
    {
        // The face covers the tile it is the content of, so mouse events have to pass through it
        // to reach the tile.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Driven by the tile's litChanged signal; the face paints the card's fill and has to be told
    // when it looks different.
    void setLit(bool lit)
    {
        m_lit = lit;
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int inset = qRound(Ui::u(14));
        m_badge->setGeometry(rect().adjusted(inset, inset, -inset, -inset));
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        DashGrid::cardDecoration(this, m_lit).paint(p, QRectF(rect()));
    }

private:
    ChannelBadge *m_badge;
    bool m_lit = false;
};

// One line of text, cut with an ellipsis to the width it gets.
class NameLine final : public QWidget
{
public:
    NameLine(QString text, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("channel-card-name"));
        setFont(Layout::textFont(13, QFont::Bold));
        setFixedHeight(qCeil(QFontMetricsF(font()).height()));
        // The width hint is ignored, so a long name can't widen the card; paintEvent() cuts the
        // text to the width given.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(N3::text());
        // From the reading start: the right when right to left.
        p.setLayoutDirection(layoutDirection());
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(Luro::bidi(m_text), Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// Holds the when-label as it reads at `now`, so a programme that begins changes the signature
// although the hit itself is the same. That is what makes apply() build the row again with the new
// label.
QString hitSignature(const GuideHit &hit, const QDateTime &now, bool reminder)
{
    return hit.channel.key() + QLatin1Char('@') + QString::number(hit.startMs()) + QLatin1Char('|') + hit.prog.title
           + QLatin1Char('|') + HomeRowRules::whenParts(hit, now).join(QLatin1Char('/')) + (reminder ? QStringLiteral("|r") : QStringLiteral("|-"));
}

// The order counts: the same channels in another order give another text, and the row is made
// again.
QString channelsSignature(const QList<MediaItem> &channels)
{
    QStringList keys;
    keys.reserve(channels.size());
    for (const MediaItem &c : channels)
        keys << c.key() + QLatin1Char('|') + c.name() + QLatin1Char('|') + c.icon().value_or(QString());
    return keys.join(QLatin1Char('\n'));
}

// The position is part of the text, so watching on changes the signature and the card is rebuilt
// with the new progress.
QString resumeSignature(const QList<ResumeEntry> &entries)
{
    QStringList parts;
    parts.reserve(entries.size());
    for (const ResumeEntry &e : entries)
        parts << e.key + QLatin1Char('|') + QString::number(e.positionMs) + QLatin1Char('/')
                     + QString::number(e.durationMs) + QLatin1Char('|') + e.title + QLatin1Char('|')
                     + e.subtitle.value_or(QString());
    return parts.join(QLatin1Char('\n'));
}

// The card of a row that holds the focus, or none.
std::optional<int> focusedCard(const GridRow *row)
{
    // A GridRow that has not been built yet has no inner row; the cast then gives null and the
    // answer is none.
    const auto *media = row ? qobject_cast<const MediaRow *>(row->row()) : nullptr;
    const QWidget *focus = QApplication::focusWidget();
    if (!media || !focus || !media->isAncestorOf(focus))
        return std::nullopt;
    for (auto it = media->builtCards().cbegin(); it != media->builtCards().cend(); ++it)
        if (it.value() == focus || it.value()->isAncestorOf(focus))
            return it.key();
    // The focus is inside the row but in none of the built cards: the first place stands in for
    // it, so the focus still returns to this row.
    return 0;
}

// Takes a card that is itself a tile as well as one that holds a tile, as ChannelCard does; null
// in gives null out.
FocusTile *tileIn(QWidget *card)
{
    if (auto *tile = qobject_cast<FocusTile *>(card))
        return tile;
    return card ? card->findChild<FocusTile *>() : nullptr;
}

// Gives the focus to the card at the place, or the last one when the row is shorter now.
void focusCard(QWidget *row, int at)
{
    auto *media = qobject_cast<MediaRow *>(row);
    if (!media || media->count() == 0)
        return;
    // Place 5 in a row that now has 4 cards becomes 3. The count is above zero here, so the index
    // can't turn negative.
    const int index = std::min(at, media->count() - 1);
    // The card is brought into view before its widget is asked for; with no widget or no tile in
    // it, the focus stays where it is.
    media->showCard(index);
    if (FocusTile *tile = tileIn(media->cardAt(index)))
        tile->setFocus(Qt::OtherFocusReason);
}

} // namespace

// ---- ChannelCard -----------------------------------------------------------------------------

ChannelCard::ChannelCard(MediaItem channel, qreal width, std::function<void()> onTap, std::function<void()> onMenu,
                         QWidget *parent)
    : QWidget(parent), m_channel(std::move(channel)), m_name(Luro::bidi(m_channel.name())), m_tile(new FocusTile(this))
{
    setObjectName(QStringLiteral("channel-card"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(6)));
    auto *face = new ChannelFace(m_channel, nullptr);
    m_tile->setContent(face);
    m_tile->setFocusedScale(1.06);
    m_tile->setRadius(Ui::u(16));
    m_tile->setRing(true);
    m_tile->setOnTap(std::move(onTap));
    m_tile->setOnMenu(std::move(onMenu));
    // Assistive tools get the channel's plain name, not m_name, which went through Luro::bidi for
    // drawing.
    m_tile->setAccessibleName(m_channel.name());
    // The width given serves only to work out the height: 200 makes a tile 124 high.
    m_tile->setFixedHeight(qRound(width * 0.62));
    connect(m_tile, &FocusTile::litChanged, face, &ChannelFace::setLit);
    // The signal hands over nothing that the face needs; the overload of update() without
    // arguments just repaints it.
    connect(m_tile, &FocusTile::pressedChanged, face, qOverload<>(&QWidget::update));
    column->addWidget(m_tile);
    column->addWidget(new NameLine(m_name, this));
    // Spare height goes below the name, so tile and name stay together at the top.
    column->addStretch(1);
}

// ---- GridRow ---------------------------------------------------------------------------------

GridRow::GridRow(Builder builder, QWidget *parent)
    : QWidget(parent), m_builder(std::move(builder)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The height is set by build() from the row it made, so a layout must not stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Building sets a fixed height and so can cause another resize; the width is unchanged then, and
// build() stops at its grid test.
void GridRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    build();
}

void GridRow::build()
{
    // Made at the width a layout (or a caller) gives it, not at the size it has when first shown.
    if (width() <= 0 || !testAttribute(Qt::WA_Resized))
        return;
    const DashGridMetrics grid = DashGrid::of(Layout::compact(this), width());
    // Compared with the grid last built for, not the last one seen, so small steps can't add up
    // unnoticed: after a build at 200.0, a tile of 200.3 keeps the row and one of 200.6 makes a
    // new one. A new column count rebuilds in any case.
    if (m_built && std::abs(grid.tileWidth - m_grid.tileWidth) < 0.5 && grid.columns == m_grid.columns)
        return;
    // Has to be read before the old row is hidden, because hiding a widget takes the focus from
    // it.
    const std::optional<int> focus = focusedCard(this);
    m_grid = grid;
    m_built = true;
    if (m_row) {
        // Hidden now, since a hidden widget takes no room in the layout, but deleted later, as one
        // of its cards may still be handling an event.
        m_row->hide();
        m_row->deleteLater();
    }
    m_row = m_builder(grid, this);
    m_column->addWidget(m_row);
    setFixedHeight(m_row->sizeHint().height());
    m_row->show();
    // Comes last: the cards of the new row exist and are shown only from here on.
    if (focus)
        focusCard(m_row, *focus);
}

// ---- HomeRows --------------------------------------------------------------------------------

HomeRows::HomeRows(PlayChannel playChannel, std::function<void()> refreshHome, QWidget *parent)
    : QWidget(parent), m_playChannel(std::move(playChannel)), m_refreshHome(std::move(refreshHome)),
      m_spacer(new QWidget(this)), m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("home-rows"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_spacer->setObjectName(QStringLiteral("home-row-spacer"));
    m_spacer->setFixedHeight(0);
    // The gap is not in the column yet; relayout() puts it there when an index is set.
    m_spacer->hide();
}

AppState *HomeRows::state() const
{
    return &AppScope::read(this);
}

GridRow::Builder HomeRows::channelRow(const QString &title, const QList<MediaItem> &channels)
{
    // The builder is kept by the GridRow and can run again at a later resize, so it captures
    // copies of the title and list. The QPointer turns null when this object is destroyed.
    QPointer<HomeRows> self = this;
    return [self, title, channels](const DashGridMetrics &grid, QWidget *parent) -> QWidget * {
        MediaRow::Fields f;
        f.title = title;
        f.count = int(channels.size());
        f.height = HomeRowRules::channelRowHeight(grid.tileWidth);
        f.itemWidth = grid.tileWidth;
        f.padding = 0;
        f.gap = grid.gap;
        // Copied out for the card builder, which is called later than this function, when the
        // reference to the grid may no longer be valid.
        const qreal width = grid.tileWidth;
        f.itemBuilder = [self, channels, width](int index, QWidget *strip) -> QWidget * {
            const MediaItem channel = channels.at(index);
            return new ChannelCard(
                channel, width,
                [self, channel, channels] {
                    if (self && self->m_playChannel)
                        self->m_playChannel(channel, channels);
                },
                [self, channel] {
                    if (self)
                        self->toggleFavourite(channel);
                },
                strip);
        };
        return new MediaRow(std::move(f), parent);
    };
}

GridRow::Builder HomeRows::picksRow(const QString &title, const QList<GuideHit> &hits)
{
    QPointer<HomeRows> self = this;
    return [self, title, hits](const DashGridMetrics &grid, QWidget *parent) -> QWidget * {
        MediaRow::Fields f;
        f.title = title;
        f.count = int(hits.size());
        f.height = HomeRowRules::picksRowHeight(Layout::compact(parent));
        f.itemWidth = grid.tileWidth;
        f.padding = 0;
        f.gap = grid.gap;
        f.itemBuilder = [self, hits](int index, QWidget *strip) -> QWidget * {
            const GuideHit &hit = hits.at(index);
            AppState *st = self ? self->state() : nullptr;
            // Read when the card is made, so a row rebuilt by a resize gets labels for that moment
            // and not for the last update(). Without a state the system clock is used and no
            // reminder is shown.
            const QDateTime now = st ? st->clock().now() : QDateTime::currentDateTime();
            const EpgProgramme programme = hitProgramme(hit);
            PickCardValues v;
            v.when = HomeRowRules::whenParts(hit, now);
            v.onNow = programme.isOnAt(now);
            v.live = GuideSmarts::isLiveEvent(hit.prog);
            // The bell is for programmes still to come: one starting at 20:15 has it at 20:14 and
            // no longer at 20:15. A reminder is looked up only where there is a bell.
            v.bell = programme.start > now;
            v.reminder = v.bell && st && st->reminders().hasReminder(hit.channel, programme);
            v.title = Luro::bidi(hit.prog.title);
            v.channel = Luro::bidi(hit.channel.name());
            return new PickCard(hit, std::move(v),
                                [self, hit] {
                                    if (self)
                                        self->actOn(hit);
                                },
                                strip);
        };
        return new MediaRow(std::move(f), parent);
    };
}

GridRow::Builder HomeRows::resumeRow(const QList<ResumeEntry> &entries)
{
    QPointer<HomeRows> self = this;
    return [self, entries](const DashGridMetrics &grid, QWidget *parent) -> QWidget * {
        MediaRow::Fields f;
        f.title = QStringLiteral("Continue watching");
        f.count = int(entries.size());
        f.height = HomeRowRules::resumeRowHeight(Layout::compact(parent));
        f.itemWidth = grid.tileWidth;
        f.padding = 0;
        f.gap = grid.gap;
        f.itemBuilder = [self, entries](int index, QWidget *strip) -> QWidget * {
            const ResumeEntry entry = entries.at(index);
            return new ResumeCard(entry,
                                  [self, entry] {
                                      if (self)
                                          self->resume(entry);
                                  },
                                  strip);
        };
        return new MediaRow(std::move(f), parent);
    };
}

QList<HomeRows::Spec> HomeRows::specs(const HomeInputs &in, const QDateTime &now)
{
    // The order of these blocks is the order on the screen. An empty list adds no spec, and
    // apply() then removes the row it had.
    QList<Spec> out;
    if (!in.catchupInProgress.isEmpty())
        out << Spec{QStringLiteral("resume"), resumeSignature(in.catchupInProgress), resumeRow(in.catchupInProgress)};
    if (!in.picks.isEmpty())
        out << guideSpec(QStringLiteral("picks"), HomeRowRules::picksTitle(now), in.picks, now);
    if (!in.recentChannels.isEmpty())
        out << Spec{QStringLiteral("recent"), channelsSignature(in.recentChannels),
                    channelRow(QStringLiteral("Recently watched"), in.recentChannels)};
    if (!in.favouriteChannels.isEmpty())
        out << Spec{QStringLiteral("favourites"), channelsSignature(in.favouriteChannels),
                    channelRow(QStringLiteral("Favourites"), in.favouriteChannels)};
    return out;
}

HomeRows::Spec HomeRows::guideSpec(const QString &id, const QString &title, const QList<GuideHit> &hits,
                                   const QDateTime &now)
{
    AppState *st = state();
    // The title is in the signature, so the picks row is remade when picksTitle() changes at 21:00
    // or 05:00. The generation is in it too, so one raise by actSteps() renews all guide rows at
    // the next update.
    QStringList parts{title, QString::number(m_actGeneration)};
    for (const GuideHit &hit : hits) {
        const bool reminder = st && st->reminders().hasReminder(hit.channel, hitProgramme(hit));
        parts << hitSignature(hit, now, reminder);
    }
    return Spec{id, parts.join(QLatin1Char('\n')), picksRow(title, hits)};
}

void HomeRows::update(const HomeInputs &inputs, const QDateTime &now)
{
    apply(specs(inputs, now));
}

void HomeRows::updateGuideRows(const QList<std::pair<QString, QList<GuideHit>>> &rows, const QDateTime &now)
{
    QList<Spec> wanted;
    // The title is also the row's identity: a row whose title changes counts as a new one and the
    // old one as gone, so the focus is not carried over. Titles should differ within one call.
    for (const auto &[title, hits] : rows)
        wanted << guideSpec(QStringLiteral("guide-") + title, title, hits, now);
    apply(wanted);
}

void HomeRows::apply(const QList<Spec> &wanted)
{
    // Kept for the comparison at the end, because slots are taken out of m_slots as specs claim
    // them; whatever is left there after the loop has no spec.
    const QList<Slot> before = m_slots;
    bool lostFocus = false;
    QList<Slot> next;
    for (const Spec &spec : wanted) {
        const auto old = std::find_if(m_slots.begin(), m_slots.end(), [&spec](const Slot &s) { return s.id == spec.id; });
        // An unchanged row moves over with its widget, scroll position and focus. A row destroyed
        // elsewhere has a null pointer and is made anew.
        if (old != m_slots.end() && old->row && old->signature == spec.signature) {
            next << *old;
            m_slots.erase(old);
            continue;
        }
        std::optional<int> focus;
        if (old != m_slots.end()) {
            focus = focusedCard(old->row);
            if (old->row) {
                old->row->hide();
                old->row->deleteLater();
            }
            m_slots.erase(old);
        }
        auto *row = new GridRow(spec.build, this);
        row->setObjectName(QStringLiteral("home-row-") + spec.id);
        next << Slot{spec.id, spec.signature, row};
        if (focus) {
            // Made at its width at once, so the focus lands on the same place.
            row->resize(std::max(1, width()), 1);
            // Queued, because the row joins the column and is shown only in relayout() below. With
            // the row as context, the call is dropped if the row is deleted first.
            QMetaObject::invokeMethod(
                row, [row, at = *focus] { focusCard(row->row(), at); }, Qt::QueuedConnection);
        }
    }
    // These rows have nothing to show any more. The focus is checked before hiding, which would
    // move it away.
    for (const Slot &gone : std::as_const(m_slots)) {
        if (gone.row) {
            const QWidget *focus = QApplication::focusWidget();
            lostFocus = lostFocus || (focus && gone.row->isAncestorOf(focus));
            gone.row->hide();
            gone.row->deleteLater();
        }
    }
    // Compares the widgets in order, so a row added, removed, replaced or moved leads to a new
    // layout, and a refresh without changes to none.
    const bool same = std::equal(before.cbegin(), before.cend(), next.cbegin(), next.cend(),
                                 [](const Slot &a, const Slot &b) { return a.row == b.row; });
    m_slots = next;
    if (!same)
        relayout();
    // Sent after the slots and the column are up to date, so a receiver can already ask rows() for
    // a new place.
    if (lostFocus)
        Q_EMIT focusLost();
}

void HomeRows::relayout()
{
    // Deletes the layout items only; the row widgets and the spacer live on and are added again.
    while (m_column->count() > 0)
        delete m_column->takeAt(0);
    for (int i = 0; i < m_slots.size(); ++i) {
        if (m_spacerIndex && *m_spacerIndex == i)
            m_column->addWidget(m_spacer);
        m_column->addWidget(m_slots.at(i).row);
        m_slots.at(i).row->show();
    }
    // An index past the last row leaves the spacer out of the column, so it must be hidden or it
    // would stand loose over the rows.
    m_spacer->setVisible(m_spacerIndex && *m_spacerIndex < m_slots.size());
}

void HomeRows::setSpacer(std::optional<int> index, double height)
{
    const int h = index ? qRound(height) : 0;
    // Compared after rounding: 120.4 against a gap of 120 changes nothing and saves a relayout.
    if (index == m_spacerIndex && m_spacer->height() == h)
        return;
    m_spacerIndex = index;
    m_spacer->setFixedHeight(h);
    relayout();
}

// Rows not built yet are left out, so this list can be shorter than the slots.
QList<MediaRow *> HomeRows::rows() const
{
    QList<MediaRow *> out;
    for (const Slot &s : m_slots)
        if (s.row)
            if (auto *media = qobject_cast<MediaRow *>(s.row->row()))
                out << media;
    return out;
}

QStringList HomeRows::titles() const
{
    QStringList out;
    for (const MediaRow *row : rows())
        out << row->title();
    return out;
}

MediaRow *HomeRows::rowTitled(const QString &title) const
{
    for (MediaRow *row : rows())
        if (row->title() == title)
            return row;
    return nullptr;
}

QList<QRect> HomeRows::rowBoxes(const QWidget *within) const
{
    // Takes the slots and not rows(), so a row that is still unbuilt has a box too and the indexes
    // fit those of setSpacer().
    QList<QRect> out;
    for (const Slot &s : m_slots)
        if (s.row)
            out << QRect(s.row->mapTo(within, QPoint(0, 0)), s.row->size());
    return out;
}

void HomeRows::resume(const ResumeEntry &entry)
{
    if (AppState *st = state())
        resumeCatchup(this, *st, entry);
}

void HomeRows::actOn(const GuideHit &hit)
{
    detach(actSteps(hit), QStringLiteral("Home pick"));
}

// The hit is taken by value: it must live in the coroutine, as the caller's reference can end at
// the first wait.
QCoro::Task<void> HomeRows::actSteps(GuideHit hit)
{
    QPointer<HomeRows> self = this;
    auto done = actOnHit(this, std::move(hit));
    co_await std::move(done);
    // While waiting, this widget may have been destroyed or its page left; members are used only
    // after this test.
    if (!self || !self->isVisible())
        co_return;
    // The pick's bell may have changed: its row is made again.
    ++self->m_actGeneration;
    // The refresh is expected to lead back to update(), where the raised generation changes the
    // signatures.
    if (self->m_refreshHome)
        self->m_refreshHome();
}

// Changes the viewer's favourites only; the row itself follows when an update() brings the changed
// list.
void HomeRows::toggleFavourite(const MediaItem &channel)
{
    if (AppState *st = state())
        st->viewers().toggleFavouriteChannel(channel.key());
}
