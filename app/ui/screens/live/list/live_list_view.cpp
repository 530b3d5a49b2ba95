/*
 * Runs the list view: groups on one side, the open group's channels and the Now/Next panel on the
 * other. refresh() reads groups and channels from the state and updates the tiles; open() switches
 * the group and goes through refresh(). The binders give each tile its handlers, which start
 * coroutines for opening, watching and the menu. The view can be destroyed while one of them
 * waits, so they hold a QPointer to it and test it before touching members again. Whether a
 * requested group is open is kept outside the view, through setGroupOpen() and groupOpen().
 */
#include "ui/screens/live/list/live_list_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/list/list_rows.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/channel_area.h"
#include "ui/screens/live/shared/channel_menu.h"
#include "ui/screens/live/shared/channels_empty.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/live/shared/watch_channels.h"
#include "ui/screens/multiview/multiview_routes.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace LiveListView {

namespace {

// Id of the group opened when none is requested, and again when Back leaves a requested one.
const QString kAllChannels = QStringLiteral("*");

// open() stores a scroll position under the old group's key and reads one under the new group's,
// so both must build the key here.
QString listScrollKey(const QString &id)
{
    return QStringLiteral("basic-columns-") + id;
}

// Prefers the label from the current group list and translates the given English text only for an
// id that is not in it.
QString listLabel(const QList<LiveGroup> &groups, const QString &id, const QString &english)
{
    for (const LiveGroup &group : groups) {
        if (group.id == id)
            return liveGroupLabel(group);
    }
    return Luro::tr(english);
}

// Gives both lists the same look; extent is the fixed row height in pixels, already scaled by the
// caller.
void styleList(VirtualList *list, int extent)
{
    list->setUniformExtent(extent);
    list->setSpacing(qRound(Ui::u(6)));
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setAutoFillBackground(false);
    SimpleChannelArea::themeScrollBars(list);
}

} // namespace

View::View(ShellServices &services, std::optional<QString> group, LiveViewParts parts, QWidget *parent)
    : QWidget(parent), m_services(services), m_parts(std::move(parts)), m_groupList(new VirtualList),
      m_channelList(new VirtualList), m_empty(new ChannelsEmpty(QStringLiteral("list"), m_parts.addSourceOffer, true)),
      m_rowsBox(new QWidget), m_channelStack(new QStackedLayout)
{
    setObjectName(QStringLiteral("live-list"));
    installEventFilter(new TvFocusPolicy(this));
    m_state = &AppScope::of(this);
    // Created here and not in the initialiser list because it needs the state, which is looked up
    // just above.
    m_nowNext = new ListNowNext(*m_state);

    auto *row = new QHBoxLayout(this);
    const int gutter = qRound(Layout::gutter(this));
    row->setContentsMargins(gutter, qRound(Ui::u(8)), gutter, qRound(Ui::u(12)));
    row->setSpacing(qRound(Ui::u(16)));

    m_groupList->setObjectName(QStringLiteral("list-groups"));
    styleList(m_groupList, qRound(Ui::u(52)));
    // The factory makes a blank tile and the binder fills it for an index. bindGroup() casts the
    // content with static_cast, so it must be a ListGroupBody; the channel list has the same tie
    // between its factory and bindChannel().
    m_groupList->setFactory([] {
        auto *tile = new FocusTile;
        tile->setContent(new ListGroupBody);
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        return tile;
    });
    m_groupList->setBinder([this](FocusTile *tile, int index) { bindGroup(tile, index); });
    row->addWidget(panel(QStringLiteral("Categories"), m_groupList, nullptr), 4);

    m_channelList->setObjectName(QStringLiteral("list-channels"));
    styleList(m_channelList, qRound(Ui::u(64)));
    // The focused row grows by 2 %: the list keeps room for it at its top and bottom.
    m_channelList->setEndRoom(FocusTile::focusedOverhang(1.02, Ui::u(64)));
    // The factory captures the state alone, as it needs nothing else of the view.
    AppState *state = m_state;
    m_channelList->setFactory([state] {
        auto *tile = new FocusTile;
        tile->setContent(new ListChannelBody(*state));
        tile->setFocusedScale(1.02);
        tile->setRadius(Ui::u(12));
        return tile;
    });
    m_channelList->setBinder([this](FocusTile *tile, int index) { bindChannel(tile, index); });
    auto *rowsColumn = new QVBoxLayout(m_rowsBox);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(qRound(Ui::u(8)));
    rowsColumn->addWidget(m_channelList, 1);
    rowsColumn->addWidget(m_nowNext);
    auto *channelBody = new QWidget;
    channelBody->setLayout(m_channelStack);
    m_channelStack->addWidget(m_rowsBox);
    m_channelStack->addWidget(m_empty);
    // The title is empty because refresh() writes it. The label must exist before the first
    // refresh(), which uses m_channelsTitle without a test.
    row->addWidget(panel(QString(), channelBody, &m_channelsTitle), 6);

    if (!group) {
        m_open = kAllChannels;
        m_label = QStringLiteral("All channels");
    }
    refresh();
    if (group) {
        // A requested group opens after the first frame; until then none is open.
        QPointer<View> self = this;
        const QString id = *group;
        // The view is the timer's context object, so the call is dropped if the view is destroyed
        // first. The group's title is looked up when the timer fires.
        QTimer::singleShot(0, this, [self, id] {
            if (self && self->m_state)
                detach(self->openRequested(id, self->m_state->liveLists().liveGroupTitle(id)), QStringLiteral("Opening a channel group"));
        });
    }
}

// The flag lives outside the view; without this reset it would still be set after the view is
// gone.
View::~View()
{
    LiveListView::setGroupOpen(false);
}

// Builds a heading over a body that takes the remaining height. A non-null titleLabel marks the
// channels panel: it selects the object name and receives the label so that the text can be
// changed later.
QWidget *View::panel(const QString &title, QWidget *body, QLabel **titleLabel)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(10)));
    auto *label = new QLabel(Luro::tr(title).toUpper());
    label->setFont(Layout::textFont(13, 800));
    label->setStyleSheet(QStringLiteral("color:%1;letter-spacing:1px;").arg(N3::muted().name()));
    label->setObjectName(titleLabel ? QStringLiteral("list-channels-title") : QStringLiteral("list-groups-title"));
    column->addWidget(label);
    column->addWidget(body, 1);
    if (titleLabel)
        *titleLabel = label;
    return box;
}

// Brings the whole view in line with the state. It runs after a group is opened, a player closes,
// a favourite changes or a channel is hidden, and keeps the selection if there is one.
void View::refresh()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    m_numbers = state.settings().browse().showChannelNumbers();
    const QList<LiveGroup> groups = state.liveLists().liveGroupList(LiveGroupOrder::list);
    if (groups != m_groups) {
        // Stored before the count is set, because bindGroup() reads m_groups.
        m_groups = groups;
        m_groupList->setCount(int(m_groups.size()));
    } else {
        // The groups are the same but the open one may have changed, so the tiles are bound again
        // without resetting the list.
        for (int i = 0; i < m_groups.size(); ++i)
            m_groupList->rebind(i);
    }
    if (m_groupList->count() > 0 && m_groupList->currentIndex() < 0)
        m_groupList->setCurrentIndex(0);
    if (FocusTile *first = m_groupList->tileAt(0))
        first->setAutofocus(true);

    const QList<MediaItem> channels = m_open ? state.liveLists().liveGroupChannels(*m_open) : QList<MediaItem>();
    // Compares the buffers, not the channels: QList shares its data, so the same pointer and size
    // mean the same list. m_channels still holds the old buffer here, so its address cannot have
    // been reused. A newly built list with equal content counts as changed.
    const bool changed = channels.constData() != m_channels.constData() || channels.size() != m_channels.size();
    m_channels = channels;
    // open() clears the selection, so a newly opened group starts with its first channel in the
    // Now/Next panel.
    if (!m_selected && !m_channels.isEmpty())
        m_selected = m_channels.first();
    const QString shown = m_open && m_label ? listLabel(m_groups, *m_open, *m_label) : Luro::tr(QStringLiteral("All channels"));
    m_channelsTitle->setText(Luro::tr(QStringLiteral("Channels · {0}"), {shown}).toUpper());

    if (m_channels.isEmpty()) {
        m_empty->showFor(state.catalogues().nothingAddedYet());
        m_channelStack->setCurrentWidget(m_empty);
        m_channelList->setCount(0);
        return;
    }
    m_channelStack->setCurrentWidget(m_rowsBox);
    if (changed || m_channelList->count() != m_channels.size()) {
        m_channelList->setCount(int(m_channels.size()));
    } else {
        const auto [first, last] = m_channelList->visibleRange();
        // Binds the visible rows and four on either side. A range of 10 to 18 covers 6 to 22, and
        // a range of 2 to 9 starts at 0. A negative first ends the loop at once, and bindChannel()
        // ignores an index past the end.
        for (int i = std::max(0, first - 4); first >= 0 && i <= last + 4; ++i)
            m_channelList->rebind(i);
    }
    m_nowNext->setChannel(m_selected);
}

// Runs again for a tile whenever its row is refreshed, replacing its handlers. The tap handler
// holds its own copy of the group, since m_groups may be replaced before the tap.
void View::bindGroup(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const LiveGroup group = m_groups[index];
    auto *body = static_cast<ListGroupBody *>(tile->content());
    // An unset m_open equals no id, so no tile is marked while no group is open.
    body->set(group, m_open == group.id);
    tile->setObjectName(QStringLiteral("list-group-") + group.id);
    QPointer<View> self = this;
    tile->setOnTap([self, group] {
        if (self)
            detach(self->selectGroup(group.id, group.label), QStringLiteral("Opening a channel group"));
    });
    QPointer<FocusTile> guard = tile;
    tile->setOnFocus([guard](bool on) {
        if (guard)
            static_cast<ListGroupBody *>(guard->content())->setFocused(on);
    });
}

// The tap and menu handlers keep the index given here, and watch() and channelMenu() check it
// against the list again when they run.
void View::bindChannel(FocusTile *tile, int index)
{
    if (!m_state || index < 0 || index >= m_channels.size())
        return;
    const MediaItem &channel = m_channels[index];
    auto *body = static_cast<ListChannelBody *>(tile->content());
    // The number is the row's place in the shown group; copies of one channel differ by it.
    body->bind(channel, m_numbers ? std::optional<int>(index + 1) : std::nullopt, m_state->viewers().isFavouriteChannel(channel.key()));
    // The index keeps the names apart when one channel appears twice in a group.
    tile->setObjectName(QStringLiteral("list-channel-%1-").arg(index) + channel.key());
    tile->setAutofocus(false);
    QPointer<View> self = this;
    tile->setOnTap([self, index] {
        if (self)
            detach(self->watch(index), QStringLiteral("Playing a channel"));
    });
    tile->setOnMenu([self, index] {
        if (self)
            detach(self->channelMenu(index), QStringLiteral("Channel menu"));
    });
    QPointer<FocusTile> guard = tile;
    tile->setOnFocus([self, guard](bool on) {
        if (!self || !guard)
            return;
        static_cast<ListChannelBody *>(guard->content())->setFocused(on);
        // The row is looked up when focus arrives. Losing focus only repaints the row: m_selected
        // stays, so the panel keeps showing the channel last focused.
        const int at = self->m_channelList->indexOf(guard);
        if (on && at >= 0 && at < self->m_channels.size()) {
            self->m_selected = self->m_channels[at];
            self->m_nowNext->setChannel(self->m_selected);
        }
    });
}

// Switches the channel rows to another group. It asks for no PIN; callers that may name a locked
// group go through mayOpen() first.
void View::open(const QString &id, const QString &label)
{
    // The old position must be saved while m_open still names the old group and its rows are in
    // the list.
    if (m_open)
        m_scrollOf.insert(listScrollKey(*m_open), m_channelList->verticalScrollBar()->value());
    m_open = id;
    m_label = label;
    m_selected.reset();
    // Emptying the list makes refresh() see a group with channels as changed, so the rows are
    // counted anew.
    m_channels.clear();
    refresh();
    // Set after refresh(), because a scroll bar limits its value to its current range. A group not
    // opened before starts at 0.
    m_channelList->verticalScrollBar()->setValue(m_scrollOf.value(listScrollKey(id), 0));
    for (int i = 0; i < m_groups.size(); ++i)
        m_groupList->rebind(i);
}

// Tells whether a group may be opened, asking for the PIN if it is locked. The id is taken by
// value because the coroutine can outlast the caller's string. It gives false if the PIN is not
// accepted or the view goes away while the dialog is open.
QCoro::Task<bool> View::mayOpen(QString id)
{
    QPointer<View> self = this;
    if (!m_state)
        co_return false;
    if (m_state->liveLists().isLockedGroup(id)) {
        auto asking = askPin(this, std::nullopt, QString());
        const bool allowed = co_await std::move(asking);
        if (!allowed || !self || !self->m_state)
            co_return false;
        self->m_state->liveLists().unlockGroups();
    }
    co_return bool(self);
}

// Opens the group the view was created for. Setting the flag makes the next Back return to all
// channels; on a refusal neither the group nor the flag changes.
QCoro::Task<void> View::openRequested(QString id, QString label)
{
    QPointer<View> self = this;
    auto asking = mayOpen(id);
    if (!co_await std::move(asking) || !self)
        co_return;
    self->open(id, label);
    LiveListView::setGroupOpen(true);
}

// Opens a group tapped in the list. Unlike openRequested() it clears the flag, so Back goes
// straight to the shell's rules.
QCoro::Task<void> View::selectGroup(QString id, QString label)
{
    QPointer<View> self = this;
    auto asking = mayOpen(id);
    if (!co_await std::move(asking) || !self)
        co_return;
    self->open(id, label);
    LiveListView::setGroupOpen(false);
}

void View::keyPressEvent(QKeyEvent *event)
{
    // While a requested group is open Back goes to all channels first; then the shell's rules.
    if (TvKeys::isBack(event->key()) && LiveListView::groupOpen()) {
        // Cleared so that a second Back no longer matches and goes on to QWidget, which ignores
        // the key and lets it reach the parent.
        LiveListView::setGroupOpen(false);
        open(kAllChannels, QStringLiteral("All channels"));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<void> View::watch(int index)
{
    // One watch at a time: a second OK while a link resolves or the player shows does nothing.
    if (m_watching || !m_state || index < 0 || index >= m_channels.size())
        co_return;
    m_watching = true;
    QPointer<View> self = this;
    AppState &state = *m_state;
    // The index belongs to this list. The copy keeps the two together if refresh() replaces
    // m_channels while the player is open.
    const QList<MediaItem> channels = m_channels;
    auto watching = watchChannels(this, state, m_services, channels, index);
    co_await std::move(watching);
    // The view may be gone once the player closes. If it is still there, the block on a second
    // watch is lifted and the rows are read anew.
    if (self) {
        self->m_watching = false;
        self->refresh();
    }
}

// Takes the channel by value and touches no member after the wait, so it needs no guard.
QCoro::Task<void> View::multiview(MediaItem channel)
{
    auto opening = MultiviewRoutes::openMultiview(this, {channel});
    co_await std::move(opening);
}

void View::toggleFavourite(const MediaItem &channel)
{
    if (!m_state)
        return;
    // The result is the new state, which selects the text of the notice; refresh() then updates
    // the star on the rows.
    const bool now = m_state->viewers().toggleFavouriteChannel(channel.key());
    const QString name = Luro::bidi(channel.name());
    notice(now ? Luro::tr(QStringLiteral("{0} added to Favourites"), {name})
               : Luro::tr(QStringLiteral("{0} removed from Favourites"), {name}));
    refresh();
}

void View::notice(const QString &text)
{
    showLiveNotice(this, text);
}

QCoro::Task<void> View::channelMenu(int index)
{
    if (!m_state || index < 0 || index >= m_channels.size())
        co_return;
    QPointer<View> self = this;
    // A copy, because a refresh while the menu is open can replace m_channels.
    const MediaItem channel = m_channels[index];
    AppState &state = *m_state;
    auto asking = ChannelMenuDialog::ask(this, channel, state.viewers().isFavouriteChannel(channel.key()));
    const std::optional<QString> choice = co_await std::move(asking);
    // No choice means the menu was closed without picking an entry.
    if (!self || !choice)
        co_return;
    const QString name = Luro::bidi(channel.name());
    if (*choice == QLatin1String("watch")) {
        // The row may have moved while the menu was open: play the same entry.
        int at = index;
        // The old index is tried first, so the chosen copy of a repeated channel is kept. If the
        // row moved from 5 to 4, the keys differ and the search finds 4. If the channel has left
        // the list, at becomes -1 and watch() returns at once.
        if (at >= self->m_channels.size() || self->m_channels[at].key() != channel.key()) {
            const auto found = std::find_if(self->m_channels.cbegin(), self->m_channels.cend(),
                                            [&](const MediaItem &c) { return c.key() == channel.key(); });
            at = found == self->m_channels.cend() ? -1 : int(found - self->m_channels.cbegin());
        }
        auto watching = self->watch(at);
        co_await std::move(watching);
    } else if (*choice == QLatin1String("fav")) {
        self->toggleFavourite(channel);
    } else if (*choice == QLatin1String("multi")) {
        auto showing = self->multiview(channel);
        co_await std::move(showing);
    } else if (*choice == QLatin1String("hide")) {
        auto hiding = state.liveLists().hideChannel(channel);
        co_await std::move(hiding);
        // Checked again after this second wait. The rows are read only once hiding has finished.
        if (self) {
            self->refresh();
            self->notice(Luro::tr(QStringLiteral("{0} hidden. Bring it back in Settings → Live TV."), {name}));
        }
    } else if (*choice == QLatin1String("picks")) {
        auto picking = state.liveLists().pickChannelForTopPicks(channel);
        const bool stored = co_await std::move(picking);
        // The notice appears only when the pick was stored.
        if (self && stored)
            self->notice(Luro::tr(QStringLiteral("{0} added to Top picks. Change it in Settings → Live TV."), {name}));
    } else if (*choice == QLatin1String("picksGroup") && channel.categoryId()) {
        // Reached only for a channel with a category; without one the choice does nothing.
        auto picking = state.liveLists().pickGroupForTopPicks(*channel.categoryId());
        const bool stored = co_await std::move(picking);
        if (self && stored)
            self->notice(Luro::tr(QStringLiteral("Group added to Top picks. Change it in Settings → Live TV.")));
    }
}

} // namespace LiveListView
