/*
 * Runs the simple live TV screen: a group row above either a channel area or an empty notice, with
 * an optional header. One refresh reads groups and channels from the state, settles the group and
 * focus index and updates the tiles; resizes, group switches, favourites and finished watches all
 * end in it. The focus index is the shared thread, written by tile focus and read by the hero, the
 * preview and the key handling. An event filter carries arrow keys between header, groups and
 * tiles. Switching groups and watching are coroutines that hold the view weakly, as it may vanish
 * while they wait.
 */
#include "ui/screens/live/simple/live_simple_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/viewers.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_area.h"
#include "ui/screens/live/shared/channels_empty.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/live/shared/live_overlay.h"
#include "ui/screens/live/shared/watch_channels.h"
#include "ui/screens/live/simple/channel_tile.h"
#include "ui/screens/live/simple/group_row.h"
#include "ui/screens/live/simple/showcase_hero.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Outlives a single view, so a screen opened later can start from the group picked last.
std::optional<QString> g_lastSimpleGroup;

// The longest a watch waits for the preview to suspend before it goes on regardless.
constexpr std::chrono::milliseconds kSuspendWait{2'000};

// The cast is unchecked and relies on the factory in ensureArea(), which gives its tiles this
// content.
SimpleTileBody *simpleBodyOf(FocusTile *tile)
{
    return static_cast<SimpleTileBody *>(tile->content());
}

// A key from the number pad still counts as plain; with Shift, Ctrl, Alt or Meta held the press is
// left to others.
bool plainKeyPress(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return !(key->modifiers() & ~Qt::KeypadModifier);
}

// The showcase column's clamp of the text factor.
double showcaseFactor()
{
    // Small text settings do not shrink the strip, and a factor of 2 counts as 1.4.
    return std::clamp(Ui::textScale(), 1.0, 1.4);
}

} // namespace

std::optional<QString> LiveSimpleView::lastGroup()
{
    return g_lastSimpleGroup;
}

void LiveSimpleView::setLastGroup(std::optional<QString> id)
{
    g_lastSimpleGroup = std::move(id);
}

LiveSimpleView::LiveSimpleView(ShellServices &services, SimpleLook look, LiveViewActions actions,
                               std::optional<QString> group, bool basic, LiveViewParts parts, QWidget *parent)
    : QWidget(parent), m_services(services), m_look(look), m_actions(std::move(actions)), m_request(std::move(group)),
      m_basic(basic), m_parts(std::move(parts)), m_groupRow(new SimpleGroupRow), m_stack(new QStackedLayout),
      m_empty(new ChannelsEmpty(QStringLiteral("simple"), m_parts.addSourceOffer, false))
{
    setObjectName(QStringLiteral("live-simple-") + SimpleLayout::idOf(look));
    installEventFilter(new TvFocusPolicy(this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!m_basic) {
        m_header = makeHeader();
        column->addWidget(m_header);
    }
    QPointer<LiveSimpleView> self = this;
    m_groupRow->setActions(
        [self](const QString &id) {
            if (self)
                detach(self->showGroup(id), QStringLiteral("Opening a channel group"));
        },
        [self](const QString &id) {
            // On a TV moving along the row switches groups at once; a locked one needs OK.
            if (self && Ui::isTv() && self->m_state && !self->m_state->liveLists().isLockedGroup(id))
                detach(self->showGroup(id), QStringLiteral("Opening a channel group"));
        });
    // Keys that a chip ignores pass to its parent widget, the row's content, so the filter listens
    // there.
    m_groupRow->content()->installEventFilter(this);
    column->addWidget(m_groupRow);
    column->addSpacing(qRound(Ui::u(10)));
    auto *body = new QWidget;
    body->setLayout(m_stack);
    m_stack->addWidget(m_empty);
    column->addWidget(body, 1);

    m_state = &AppScope::of(this);
    refresh();
}

LiveSimpleView::~LiveSimpleView()
{
    // The tiles' content reads the state while the area goes.
    delete m_areaHolder;
}

QWidget *LiveSimpleView::makeHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    const int gutter = qRound(Layout::gutter(this));
    row->setContentsMargins(gutter, qRound(Ui::u(14)), gutter, qRound(Ui::u(10)));
    row->setSpacing(0);
    // On a narrow screen the title is blank, but its label stays as the stretch that keeps the
    // buttons at the far end.
    const bool narrow = Ui::screen().width() < 600;
    auto *title = new QLabel(narrow ? QString() : Luro::tr(QStringLiteral("Live TV")));
    title->setObjectName(QStringLiteral("simple-title"));
    title->setFont(Layout::textFont(25, 800));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    // Ignoring the text's own width lets the title be squeezed instead of widening the whole
    // header.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title, 1);
    QPointer<LiveSimpleView> self = this;
    auto *guide = new GuideButton([self] {
        if (self && self->m_actions.openGuide)
            self->m_actions.openGuide();
    });
    guide->setObjectName(QStringLiteral("simple-guide"));
    guide->setMaximumWidth(qRound(Ui::u(230)));
    row->addWidget(guide);
    row->addSpacing(qRound(Ui::u(12)));
    auto *view = new ViewButton([self] {
        if (self && self->m_actions.pickView)
            self->m_actions.pickView();
    }, narrow);
    row->addWidget(view);
    // Both buttons are watched so that Down from either reaches headerDown().
    guide->installEventFilter(this);
    view->installEventFilter(this);
    return header;
}

void LiveSimpleView::refresh()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    m_groups = state.liveLists().liveGroupList(LiveGroupOrder::simple);
    // Only an unset group is chosen here; later refreshes keep the one on show as long as it is
    // listed.
    if (m_group.isEmpty()) {
        m_group = SimpleLayout::startGroup(m_request, g_lastSimpleGroup, m_groups,
                                           [&state](const QString &id) { return state.liveLists().isLockedGroup(id); });
    }
    const bool listed = std::any_of(m_groups.cbegin(), m_groups.cend(), [&](const LiveGroup &g) { return g.id == m_group; });
    if (!listed) {
        // The shown group has left the list (the last favourite removed): the first one instead.
        m_group = m_groups.isEmpty() ? QStringLiteral("*") : m_groups.first().id;
        // The old index counted within the group that is gone.
        m_focusIndex = 0;
    }
    const QList<MediaItem> channels = state.liveLists().liveGroupChannels(m_group);
    // Compares the lists' shared buffers, not their entries, which stays cheap for long lists; an
    // equal list built anew counts as changed. m_channels still holds the old buffer at this
    // point, so its address cannot have been given to a new list.
    const bool changed = channels.constData() != m_channels.constData() || channels.size() != m_channels.size();
    m_channels = channels;
    // With the focus at 9 and the list shrunk to 6 channels, the index becomes 5.
    m_focusIndex = m_channels.isEmpty() ? 0 : std::clamp(m_focusIndex, 0, int(m_channels.size()) - 1);

    // The columns are reckoned from the screen while the view has no width of its own.
    const double width = this->width() > 0 ? this->width() : Ui::screen().width();
    m_strip = SimpleLayout::strip(m_look, width, Ui::screen().height());
    m_columns = SimpleLayout::columns(m_look, width, Ui::scale(), m_strip);
    m_groupRow->setGroups(m_groups, m_group, qRound(SimpleLayout::groupRowHeight(Ui::scale(), Ui::textScale())));

    // The area is left as it was behind the notice. When channels return they differ from the
    // empty list stored now, so the count is set again then.
    if (m_channels.isEmpty()) {
        m_empty->showFor(state.catalogues().nothingAddedYet());
        m_stack->setCurrentWidget(m_empty);
        m_body = state.catalogues().nothingAddedYet() ? Body::offer : Body::empty;
        return;
    }
    // Has to come before the count is read, since there may be no area yet or one of the wrong
    // shape.
    ensureArea(m_strip);
    if (changed || m_area->count() != m_channels.size())
        m_area->setCount(int(m_channels.size()));
    else
        rebindShown();
    m_stack->setCurrentWidget(m_areaHolder);
    m_body = Body::area;
    if (m_look == SimpleLook::showcase)
        showChosen();
}

// The showcase is a strip below the hero or, without room for that, a list with the hero as its
// header; the other looks use a grid. An area of the right shape is kept and only renamed for the
// group and measured again.
void LiveSimpleView::ensureArea(bool strip)
{
    const SimpleChannelArea::Shape shape = m_look != SimpleLook::showcase ? SimpleChannelArea::Shape::grid
        : strip                                                          ? SimpleChannelArea::Shape::strip
                                                                         : SimpleChannelArea::Shape::list;
    const QString key = QStringLiteral("simple-channels-") + m_group;
    if (m_area && m_area->shape() == shape) {
        m_area->setObjectName(key);
        layoutShowcase();
        return;
    }
    // A new shape (the showcase's strip came or went): the area is made afresh.
    if (m_areaHolder) {
        if (m_preview)
            m_preview->setParent(this); // kept: the hero goes with the area
        m_stack->removeWidget(m_areaHolder);
        delete m_areaHolder;
        m_areaHolder = nullptr;
        // The area, hero and hint live inside the holder and were deleted with it, so the pointers
        // must not linger. For a grid or list the holder is the area itself.
        m_area = nullptr;
        m_hero = nullptr;
        m_hint = nullptr;
    }
    m_area = new SimpleChannelArea(shape);
    m_area->setObjectName(key);
    // The showcase's list uses the Now and Next lines, since the tile's look follows the shape and
    // not only the view's look.
    const SimpleLook tileLook = shape == SimpleChannelArea::Shape::strip ? SimpleLook::showcase
        : shape == SimpleChannelArea::Shape::list                        ? SimpleLook::nowNext
                                                                         : m_look;
    AppState *state = m_state;
    m_area->setFactory([state, tileLook] {
        auto *tile = new FocusTile;
        tile->setContent(new SimpleTileBody(*state, tileLook));
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(14));
        tile->setRing(true);
        return tile;
    });
    // A plain this is enough here, because the view's destructor deletes the area while the view's
    // members still exist.
    m_area->setBinder([this](FocusTile *tile, int index) { bindTile(tile, index); });
    m_area->viewport()->installEventFilter(this);

    if (m_look == SimpleLook::showcase) {
        m_hero = new ShowcaseHero(*m_state);
        // A preview kept from the former shape moves into the new hero instead of being made
        // again.
        if (!m_preview) {
            QPointer<LiveSimpleView> self = this;
            m_preview = new LivePreview(
                *m_state, m_channels.value(m_focusIndex),
                [self] {
                    // The index is read when the preview is pressed, so it plays the channel
                    // chosen by then and not the one it was created with.
                    if (self)
                        detach(self->watch(self->m_focusIndex), QStringLiteral("Playing a channel"));
                },
                m_parts.preview, this);
            m_preview->setObjectName(QStringLiteral("simple-preview"));
        }
        m_hero->setPreview(m_preview);
    }
    if (shape == SimpleChannelArea::Shape::strip) {
        m_areaHolder = new QWidget;
        auto *column = new QVBoxLayout(m_areaHolder);
        const int gutter = qRound(Layout::gutter(this));
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *heroRow = new QHBoxLayout;
        heroRow->setContentsMargins(gutter, 0, gutter, 0);
        heroRow->addWidget(m_hero);
        column->addLayout(heroRow, 1);
        column->addSpacing(qRound(Ui::u(12)));
        column->addWidget(m_area);
        column->addSpacing(qRound(Ui::u(8)));
        m_hint = new QLabel(Luro::tr(QStringLiteral("Left and Right change channel, OK watches")));
        m_hint->setObjectName(QStringLiteral("simple-hint"));
        m_hint->setAlignment(Qt::AlignCenter);
        m_hint->setFont(Layout::textFont(12.5, 500));
        m_hint->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
        column->addWidget(m_hint);
        column->addSpacing(qRound(Ui::u(10)));
        // Only the tile at the focus index passes; showChosen() hands the same rule over again
        // after the index has moved.
        m_area->setTraversable([this](int index) { return index == m_focusIndex; });
    } else {
        m_areaHolder = m_area;
        // The height of 0 is provisional: layoutShowcase() below sets the real one from the hero's
        // width.
        if (m_hero)
            m_area->setHeader(m_hero, 0);
    }
    m_stack->addWidget(m_areaHolder);
    layoutShowcase();
}

// Sets the measures for each shape, the plain grid included, so it has to run after a new area, a
// new width or a new column count.
void LiveSimpleView::layoutShowcase()
{
    if (!m_area)
        return;
    const int gutter = qRound(Layout::gutter(this));
    const double scale = Ui::scale();
    const int extent = qRound(SimpleLayout::extent(m_look, scale, Ui::textScale()));
    const int gap = qRound(Ui::u(10));
    switch (m_area->shape()) {
    case SimpleChannelArea::Shape::grid:
        m_area->setMetrics(m_columns, extent, 0, gap, QMargins(gutter, qRound(Ui::u(2)), gutter, qRound(Ui::u(18))));
        break;
    case SimpleChannelArea::Shape::strip: {
        const double c = showcaseFactor();
        const int ring = qRound(Ui::u(4));
        // At scale 1 a text factor of 1.2 gives a strip of 154 and a hero of at most 480; from 1.4
        // upwards they stay at 179 and 560.
        m_area->setFixedHeight(qRound(Ui::u(128) * c));
        m_area->setMetrics(1, extent, qRound(Ui::u(236)), gap, QMargins(gutter, ring, gutter, ring));
        m_hero->setMaximumHeight(qRound(Ui::u(400) * c));
        break;
    }
    case SimpleChannelArea::Shape::list: {
        m_area->setMetrics(1, extent, 0, gap, QMargins(gutter, 0, gutter, qRound(Ui::u(18))));
        // The hero's height depends on its width and on what it shows, which is why showChosen()
        // comes back here after binding another channel.
        const int width = std::max(0, m_area->viewport()->width() - 2 * gutter);
        m_area->setHeader(m_hero, m_hero->heightForWidth(width));
        break;
    }
    }
}

void LiveSimpleView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A new width can change the column count or even turn the strip into a list, so a mere
    // relayout would not do.
    refresh();
}

// A grid offers its first tile, and only on a TV. The showcase offers the chosen tile, on a
// desktop too while it has its strip.
bool LiveSimpleView::takesAutofocus(int index) const
{
    if (m_look != SimpleLook::showcase)
        return index == 0 && Ui::isTv();
    return index == m_focusIndex && (Ui::isTv() || (m_strip && Ui::isDesktop()));
}

void LiveSimpleView::bindTile(FocusTile *tile, int index)
{
    if (!m_state || index < 0 || index >= m_channels.size())
        return;
    const MediaItem &channel = m_channels[index];
    // Copies of one channel share a key: the index keeps their tiles apart.
    tile->setObjectName(QStringLiteral("simple-channel-%1-").arg(index) + channel.key());
    simpleBodyOf(tile)->bind(channel, m_state->viewers().isFavouriteChannel(channel.key()));
    // A tile bound to another channel may already hold the focus, and no focus event would follow
    // to tell its content.
    simpleBodyOf(tile)->setFocused(tile->hasFocus());
    tile->setAutofocus(takesAutofocus(index));
    QPointer<LiveSimpleView> self = this;
    // The handlers carry the index by value, so they have to be replaced each time the tile is
    // bound.
    tile->setOnTap([self, index] {
        if (self)
            detach(self->watch(index), QStringLiteral("Playing a channel"));
    });
    tile->setOnMenu([self, index] {
        if (self)
            self->favourite(index);
    });
    QPointer<FocusTile> guard = tile;
    tile->setOnFocus([self, guard](bool on) {
        if (!self || !guard)
            return;
        simpleBodyOf(guard)->setFocused(on);
        // The area is asked for the index at the time of the focus; a tile it does not know gives
        // a negative one, which onTileFocused() drops.
        if (on && self->m_area)
            self->onTileFocused(self->m_area->indexOf(guard));
    });
}

void LiveSimpleView::rebindShown()
{
    if (!m_area)
        return;
    const auto [first, last] = m_area->visibleRange();
    if (first < 0)
        return;
    // Reaches four tiles past each end, for those already made just outside the view: with 10 to
    // 20 visible, 6 to 24 are bound again. The upper end may pass the list, which bindTile()
    // checks.
    for (int i = std::max(0, first - 4); i <= last + 4; ++i)
        m_area->rebind(i);
}

void LiveSimpleView::onTileFocused(int index)
{
    if (index < 0)
        return;
    if (m_look != SimpleLook::showcase) {
        m_focusIndex = index; // no rebuild: only the showcase shows the focused channel
        return;
    }
    // A tile focused again after a refresh is already the one on show, so hero and preview are
    // left alone.
    if (index == m_focusIndex)
        return;
    m_focusIndex = index;
    showChosen();
}

void LiveSimpleView::showChosen()
{
    if (!m_hero || m_channels.isEmpty() || !m_state)
        return;
    const int chosen = std::clamp(m_focusIndex, 0, int(m_channels.size()) - 1);
    const MediaItem channel = m_channels[chosen];
    QPointer<LiveSimpleView> self = this;
    std::function<void()> onWatch;
    // The strip needs no watch action in the hero, as OK on the focused tile already plays it.
    if (!m_strip) {
        onWatch = [self, chosen] {
            if (self)
                detach(self->watch(chosen), QStringLiteral("Playing a channel"));
        };
    }
    m_hero->bind(channel, m_state->viewers().isFavouriteChannel(channel.key()), std::move(onWatch));
    if (m_preview) {
        // A channel still waiting to be shown counts before the one on screen. Without the
        // comparison each refresh would set the same channel again.
        const std::optional<MediaItem> &shown = m_preview->pendingChannel() ? m_preview->pendingChannel()
                                                                            : m_preview->shownChannel();
        if (!shown || shown->key() != channel.key())
            m_preview->setChannel(channel);
    }
    if (m_strip)
        m_area->setTraversable([this](int index) { return index == m_focusIndex; });
    // Another channel can need a hero of another height, and the list's header has to follow.
    if (!m_strip)
        layoutShowcase();
}

// Returning true ends the key here, while anything not matched goes on as usual. The casts of the
// watched object rely on this filter being installed on widgets only.
bool LiveSimpleView::eventFilter(QObject *watched, QEvent *event)
{
    if (plainKeyPress(event)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_area && watched == m_area->viewport())
            return channelKey(key);
        if (watched == m_groupRow->content())
            return groupKey(key);
        if (m_header && key->key() == Qt::Key_Down && m_header->isAncestorOf(static_cast<QWidget *>(watched)))
            return headerDown(key);
    }
    return QWidget::eventFilter(watched, event);
}

// SimpleLayout decides what the key means and this method carries it out, with the focus index as
// the starting point.
bool LiveSimpleView::channelKey(QKeyEvent *key)
{
    const SimpleLayout::ChannelKey answer = SimpleLayout::channelKey(key->key(), isRightToLeft(), m_focusIndex, m_columns,
                                                                     int(m_channels.size()), m_strip, !m_group.isEmpty());
    if (!answer.handled)
        return false;
    switch (answer.action) {
    case SimpleLayout::ChannelKey::Action::focusGroup:
        if (FocusTile *chip = m_groupRow->chip(m_group))
            chip->setFocus(Qt::TabFocusReason);
        break;
    case SimpleLayout::ChannelKey::Action::focusTile:
        if (FocusTile *tile = m_area->tileAt(answer.target)) {
            tile->setFocus(Qt::TabFocusReason);
        } else {
            // The target lies too far off to have a tile yet, so the strip moves by one step and
            // the focus follows once the tile can exist.
            m_area->scrollStrip(qRound(Ui::u(SimpleLayout::kStripStep)), answer.forward);
            focusTileLater(answer.target);
        }
        break;
    case SimpleLayout::ChannelKey::Action::stay:
    case SimpleLayout::ChannelKey::Action::none: break;
    }
    // An answer of stay moves nothing but still takes the key, so that no other handler moves the
    // focus.
    key->accept();
    return true;
}

bool LiveSimpleView::headerDown(QKeyEvent *key)
{
    // The header's buttons sit at the far end of their row, past the chips and the tiles: with
    // nothing straight below them, Down goes to the shown group's chip.
    if (!TvFocusPolicy::inDirection(QApplication::focusWidget(), TvDirection::down)) {
        if (FocusTile *chip = m_groupRow->chip(m_group))
            chip->setFocus(Qt::OtherFocusReason);
    }
    key->accept();
    return true;
}

bool LiveSimpleView::groupKey(QKeyEvent *key)
{
    if (key->key() == Qt::Key_Up && m_header) {
        // The header's buttons sit at the far end of their row: with none straight above the
        // chip, Up goes to the first of them, so they are never out of the keys' reach.
        QWidget *guide = m_header->findChild<QWidget *>(QStringLiteral("simple-guide"));
        if (!TvFocusPolicy::inDirection(QApplication::focusWidget(), TvDirection::up) && guide
            && TvFocusPolicy::canTakeFocus(guide))
            guide->setFocus(Qt::OtherFocusReason);
        key->accept();
        return true;
    }
    // With the empty notice on show there are no tiles to enter.
    if (m_body != Body::area)
        return false;
    const int target = SimpleLayout::groupKey(key->key(), m_focusIndex, int(m_channels.size()));
    if (target < 0)
        return false;
    if (FocusTile *tile = m_area->tileAt(target)) {
        tile->setFocus(Qt::TabFocusReason);
    } else {
        // Without a tile for the target, the area goes back to its start and the first channel
        // takes the focus instead.
        m_area->jumpToStart();
        focusTileLater(0);
    }
    key->accept();
    return true;
}

// The view does not keep the focus it is given: it passes it to the tile at the focus index, or to
// the shown group's chip when there are no channels.
void LiveSimpleView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_body == Body::area && m_area && !m_channels.isEmpty()) {
        if (!Ui::isTv() && !takesAutofocus(m_focusIndex)) {
            // Off a TV, where no tile takes the focus when the view opens, the view lets it go:
            // the first arrow key then focuses from nothing.
            QPointer<LiveSimpleView> self = this;
            QTimer::singleShot(0, this, [self] {
                if (self && self->hasFocus())
                    self->clearFocus();
            });
            return;
        }
        if (FocusTile *tile = m_area->tileAt(m_focusIndex))
            tile->setFocus(Qt::OtherFocusReason);
        else
            focusTileLater(m_focusIndex);
        return;
    }
    if (FocusTile *chip = m_groupRow->chip(m_group))
        chip->setFocus(Qt::OtherFocusReason);
}

// The zero timer lets the current event finish first, so that a scroll or layout can make the
// tile. It tries once; if there is still no tile, the focus stays where it is.
void LiveSimpleView::focusTileLater(int index)
{
    QPointer<LiveSimpleView> self = this;
    QTimer::singleShot(0, this, [self, index] {
        if (!self || !self->m_area)
            return;
        if (FocusTile *tile = self->m_area->tileAt(index))
            tile->setFocus(Qt::TabFocusReason);
    });
}

// The id is taken by value, because the coroutine can go on after the caller's string is gone.
QCoro::Task<void> LiveSimpleView::showGroup(QString id)
{
    // On a TV the focus has often switched the group already, so OK on the same chip does nothing
    // more.
    if (id == m_group || !m_state)
        co_return;
    QPointer<LiveSimpleView> self = this;
    if (m_state->liveLists().isLockedGroup(id)) {
        auto asking = askPin(this);
        const bool allowed = co_await std::move(asking);
        // The view may have gone while the PIN was asked for; a refusal leaves the shown group
        // untouched.
        if (!allowed || !self || !self->m_state)
            co_return;
        self->m_state->liveLists().unlockGroups();
    }
    if (!self)
        co_return;
    g_lastSimpleGroup = id;
    self->m_group = id;
    // Reset before the refresh, so that the tiles and hero are bound with the first channel as the
    // chosen one.
    self->m_focusIndex = 0;
    self->refresh();
    // An area that was kept would otherwise stay at the former group's scroll position.
    if (self->m_area)
        self->m_area->jumpToStart();
}

QCoro::Task<void> LiveSimpleView::watch(int index)
{
    // One watch at a time: a second OK while a link resolves or the player shows does nothing.
    if (m_watching || !m_state || index < 0 || index >= m_channels.size())
        co_return;
    m_watching = true;
    QPointer<LiveSimpleView> self = this;
    AppState &state = *m_state;
    // A refresh during the waits can replace m_channels, so the list and index are fixed together
    // here.
    const QList<MediaItem> channels = m_channels;
    const MediaItem channel = channels[index];
    if (m_preview) {
        SharedOutcome<> suspended;
        // The preview and the outcome go in as parameters, not captures: the lambda object ends
        // with this statement, while its coroutine may still be running.
        detach([](QPointer<LivePreview> preview, SharedOutcome<> done) -> QCoro::Task<void> {
            if (preview) {
                try {
                    auto suspending = preview->suspend();
                    co_await std::move(suspending);
                } catch (...) {
                }
            }
            // Reported after a failure or a vanished preview as well, so that the wait below does
            // not run its full time for nothing.
            done.succeed();
        }(m_preview, suspended), QStringLiteral("Suspending the preview"));
        auto waiting = waitAtMost(state, suspended, kSuspendWait);
        co_await std::move(waiting);
        if (!self)
            co_return;
    }
    auto watching = watchChannels(this, state, m_services, channels, index);
    co_await std::move(watching);
    // The result of watching is not looked at, since a failure has to end here too: without
    // finishWatch() the flag would block each later watch.
    if (self)
        self->finishWatch(channel);
}

void LiveSimpleView::finishWatch(const MediaItem &channel)
{
    m_watching = false;
    // The caller keeps its own copy of the channel, so it stays valid when this replaces
    // m_channels.
    refresh(); // the recent group may be listed now
    if (m_preview)
        detach(m_preview->resume(channel), QStringLiteral("Resuming the preview"));
}

void LiveSimpleView::favourite(int index)
{
    if (!m_state || index < 0 || index >= m_channels.size())
        return;
    // The toggle returns the new state, which picks the wording of the notice.
    const bool now = m_state->viewers().toggleFavouriteChannel(m_channels[index].key());
    showLiveNotice(this, Luro::tr(now ? QStringLiteral("Added to Favourites") : QStringLiteral("Removed from Favourites")));
    // In the favourites group the channel can leave the list here, after which the index may mean
    // another channel or none.
    refresh();
}
