/*
 * Two settings pages let the user put live groups, and the channels of one group, in a new order.
 * A press on a row is turned into that row's key, the new order is stored, and after the wait the
 * shown list is adjusted or rebuilt before the listeners are told. Both pages look up the app
 * state late and retry when shown, because it may not be reachable while the page is being
 * constructed. The group page also keeps the hidden and locked sets in memory, changes them at
 * once and writes them without waiting. A flag set during the notice keeps a page from rebuilding
 * in answer to its own change.
 */
#include "ui/screens/settings/group_manager.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/ordering.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/settings/order_list.h"
#include "ui/screens/settings/setting_writes.h"
#include "ui/screens/settings/settings_rows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The English text is what the translation is looked up by, while the key becomes the object name
// and stays the same in any language. The parent given here is provisional: adding the button to
// the header row moves it under the column.
QPushButton *headerTextButton(const QString &english, const QString &key, QWidget *parent)
{
    auto *button = new QPushButton(Luro::tr(english), parent);
    button->setObjectName(key);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(settingsTextButtonSheet(15));
    return button;
}

// The page's frame: a header row (Back, the title, the text buttons) over a column at most 760
// units wide that holds the rest.
struct OrderPageFrame
{
    // Callers append their own buttons here, to the right of the title, which takes the spare
    // width.
    QHBoxLayout *header = nullptr;
    // The header is already its first item, so whatever a page adds lands below it.
    QVBoxLayout *body = nullptr;
    QLabel *title = nullptr;
};

// Builds the shell shared by both pages, from the outside in: page, focus group, centring row,
// column. The column gets 100 of 102 stretch shares but stops at its maximum width. On a page 1000
// units wide, 952 remain inside the padding, the column takes 760 and about 96 are left on either
// side; on a narrow page the column takes nearly everything.
OrderPageFrame makeOrderPage(QWidget *page, const QString &title)
{
    TvFocusPolicy::markScope(page);
    // A plain child widget paints no background of its own, so without this fill whatever lies
    // beneath the page would show through.
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, N3::bg());
    page->setPalette(palette);
    auto *inner = new QWidget;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new TvGroup(inner, page));
    auto *centre = new QHBoxLayout(inner);
    const int pad = qRound(Ui::u(24));
    // The bottom margin is zero so that the list can run down to the page's edge.
    centre->setContentsMargins(pad, pad, pad, 0);
    auto *column = new QWidget(inner);
    column->setMaximumWidth(qRound(Ui::u(760)));
    centre->addStretch(1);
    centre->addWidget(column, 100);
    centre->addStretch(1);
    OrderPageFrame frame;
    frame.body = new QVBoxLayout(column);
    frame.body->setContentsMargins(0, 0, 0, 0);
    frame.body->setSpacing(qRound(Ui::u(10)));
    frame.header = new QHBoxLayout;
    frame.header->setSpacing(qRound(Ui::u(8)));
    QPushButton *back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    // focusListWhenShown finds the button by this name when the list is empty, so the two strings
    // must stay the same.
    back->setObjectName(QStringLiteral("order-page-back"));
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        // Pops only while this page is on top. Otherwise a late click would close the page that
        // covers it.
        if (Navigator *nav = Navigator::of(page); nav && nav->top() == page)
            nav->pop();
    });
    frame.header->addWidget(back);
    frame.title = new QLabel(column);
    frame.title->setObjectName(QStringLiteral("order-page-title"));
    frame.title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(22))));
    frame.title->setText(title);
    // A label without word wrap normally refuses to become narrower than its text. The explicit
    // minimum lets a long title shrink and leaves the header's buttons their room.
    frame.title->setMinimumWidth(qRound(Ui::u(80)));
    frame.header->addWidget(frame.title, 1);
    frame.body->addLayout(frame.header);
    return frame;
}

// Returns whether the key was Back, so the caller hands other keys to QWidget. Back is consumed
// even when nothing is popped; otherwise it would travel on to the parent widget.
bool backPressed(QWidget *page, QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key()))
        return false;
    event->accept();
    if (Navigator *nav = Navigator::of(page); nav && nav->top() == page)
        nav->pop();
    return true;
}

// Once the page is shown and laid out: the current row, or the Back button while the list is
// empty. Not when another page covers it or the focus is in the list already.
void focusListWhenShown(QWidget *page, OrderList *list)
{
    // The zero timer runs after the current show handling has returned to the event loop. The list
    // is the timer's context, so the callback is dropped if the list is destroyed and the raw
    // pointer is not used after that; the page is watched by its own QPointer.
    QTimer::singleShot(0, list, [page = QPointer<QWidget>(page), list] {
        if (!page || !page->isVisible())
            return;
        if (const Navigator *nav = Navigator::of(page); nav && !nav->isTop(page))
            return;
        if (list->isAncestorOf(QApplication::focusWidget()))
            return;
        // A negative index, meaning no current row, becomes row 0.
        if (list->count() > 0)
            list->setCurrentIndex(std::max(0, list->currentIndex()), true);
        else if (auto *back = page->findChild<QPushButton *>(QStringLiteral("order-page-back")))
            back->setFocus(Qt::OtherFocusReason);
    });
}

// The stored order is the shown one with the row moved: while the list still holds the rows the
// move began from, moving that one row gives what a rebuild would, without reading the group and
// making every row again. False when the rows were made afresh meanwhile.
bool followMovedRow(OrderList *list, const QString &key, int to, quint64 shown)
{
    // The position is -1 when the new order does not contain the key. That case, like a changed
    // generation, is left to the caller's rebuild.
    if (list->generation() != shown || to < 0)
        return false;
    list->moveRow(key, to);
    return true;
}

// After "Provider order" the same entries stand in another order: the shown rows are put in it,
// none made again, the current row kept. Made afresh only when the entries changed meanwhile.
template<typename Rebuild>
void showInOrder(OrderList *list, const QStringList &keys, Rebuild rebuild)
{
    // The key is read before the rows are touched, so the same row can be made current either way,
    // by reorder or by the rebuild.
    const QString current = list->currentKey();
    if (!list->reorder(keys, current))
        rebuild(current);
}

} // namespace

// ---- GroupManager --------------------------------------------------------------------------

GroupManager::GroupManager(bool pinSet, QWidget *parent)
    : QWidget(parent),
      m_pinSet(pinSet),
      m_list(new OrderList(pinSet ? QList<OrderButton>{OrderButton::tick, OrderButton::up, OrderButton::down,
                                                       OrderButton::top, OrderButton::channels, OrderButton::lock}
                                  : QList<OrderButton>{OrderButton::tick, OrderButton::up, OrderButton::down,
                                                       OrderButton::top, OrderButton::channels})),
      m_showAll(nullptr), m_providerOrder(nullptr), m_hint(new QLabel)
{
    // The set of row buttons was fixed in the initialiser: without a PIN there is no lock button,
    // and the hint below says how to get one. The list and the hint are created without a parent
    // and get one when they are added to the column's layout.
    setObjectName(QStringLiteral("GroupManager"));
    OrderPageFrame frame = makeOrderPage(this, Luro::tr(QStringLiteral("Manage groups")));
    m_showAll = headerTextButton(QStringLiteral("Show all"), QStringLiteral("groups-show-all"), this);
    m_providerOrder = headerTextButton(QStringLiteral("Provider order"), QStringLiteral("groups-provider-order"), this);
    frame.header->addWidget(m_showAll);
    frame.header->addWidget(m_providerOrder);
    m_hint->setObjectName(QStringLiteral("groups-hint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(14))));
    m_hint->setText(Luro::tr(pinSet ? QStringLiteral("Untick a group to hide it. Tap the lock to require your PIN.")
                                    : QStringLiteral("Untick a group to hide it. Set a PIN in Settings to lock groups.")));
    frame.body->addWidget(m_hint);
    m_list->setObjectName(QStringLiteral("groups-list"));
    frame.body->addWidget(m_list, 1);
    FocusTile::markHost(m_list->viewport());
    connect(m_showAll, &QPushButton::clicked, this, [this] { showAll(); });
    connect(m_providerOrder, &QPushButton::clicked, this, [this] { detach(providerOrder(), QStringLiteral("Provider order")); });
    // The index is turned into a key straight away, because positions change with each move while
    // keys do not. An index outside the list yields a default row and so an empty key.
    m_list->setOnPress([this](int index, OrderButton button) {
        const QString id = m_list->rows().value(index).key;
        switch (button) {
        case OrderButton::tick: toggleShown(id); break;
        case OrderButton::lock: toggleLock(id); break;
        case OrderButton::up: detach(move(id, -1), QStringLiteral("Move group")); break;
        case OrderButton::down: detach(move(id, 1), QStringLiteral("Move group")); break;
        case OrderButton::top: detach(move(id, 0, true), QStringLiteral("Move group")); break;
        case OrderButton::channels: detach(openChannelOrder(id), QStringLiteral("Order of channels")); break;
        }
    });
    // Fills the list at once if the app state can already be reached from here. If not, this does
    // nothing and showEvent builds the rows.
    rebuild();
}

// Looks the state up on demand and tries again on later calls until it is found; callers must cope
// with null. The first success also loads the two sets.
AppState *GroupManager::state()
{
    if (!m_state)
        m_state = AppScope::tryOf(this);
    // Read a single time: afterwards the sets in memory are the page's truth, and reading them
    // again could undo a change whose write has not finished.
    if (m_state && !m_read) {
        m_read = true;
        m_hidden = m_state->settings().browse().hiddenGroups();
        m_locked = m_state->settings().browse().lockedGroups();
    }
    return m_state;
}

// Completes what the constructor could not do without the app state. On later shows, such as a
// return from the channel page, the rows are kept and just the focus is looked after.
void GroupManager::showEvent(QShowEvent *event)
{
    // Must be taken before state() is called, since that call fills m_state.
    const bool first = !m_state;
    QWidget::showEvent(event);
    if (first && state())
        rebuild();
    focusListWhenShown(this, m_list);
}

// Makes all rows afresh from the ordered groups and the two sets in memory; the key in follow
// names the row that is to be current afterwards. Hidden groups are listed too, unticked and
// muted, so that they can be ticked again.
void GroupManager::rebuild(const QString &follow)
{
    AppState *app = state();
    if (!app)
        return;
    const QList<Category> groups = app->liveLists().allLiveGroupsOrdered();
    QList<OrderRow> rows;
    rows.reserve(groups.size());
    for (const Category &group : groups) {
        OrderRow row;
        row.key = group.id;
        row.name = Luro::bidi(group.name);
        row.ticked = !m_hidden.contains(group.id);
        row.muted = m_hidden.contains(group.id);
        // Without a PIN the row shows no lock, but the stored locks stay in m_locked and are
        // written back unchanged by writeSets.
        if (m_pinSet)
            row.locked = m_locked.contains(group.id);
        rows << std::move(row);
    }
    m_list->setRows(std::move(rows), follow);
}

// A call that comes while tellEveryView is running is ignored, as the rows are already up to date
// then.
void GroupManager::refresh()
{
    if (!m_telling)
        rebuild(m_list->currentKey());
}

// The page has just been made again: its own notice needs no second build.
void GroupManager::tellEveryView(AppState &state)
{
    // The flag covers listeners called directly inside notifyListeners. A notice delivered later
    // through the event loop would find it cleared and cause a rebuild.
    m_telling = true;
    state.notifyListeners();
    m_telling = false;
}

// Writes both sets whole, whichever of them changed. Neither write is awaited, so the tick or lock
// on screen does not wait for the store.
void GroupManager::writeSets()
{
    AppState *app = state();
    if (!app)
        return;
    BrowsePreferences &browse = app->settings().browse();
    detach(keepSetting(browse.setHiddenGroups(m_hidden)), QStringLiteral("Hidden groups"));
    detach(keepSetting(browse.setLockedGroups(m_locked)), QStringLiteral("Locked groups"));
}

// remove tells whether the id was in the set, which makes the toggle one step: with a and b
// hidden, toggling b leaves a, and toggling c adds it. Just the one row is redrawn; if no row has
// the id, the set is still changed and written.
void GroupManager::toggleShown(const QString &groupId)
{
    if (!m_hidden.remove(groupId))
        m_hidden.insert(groupId);
    const int index = m_list->indexOf(groupId);
    if (index >= 0) {
        // Changing a copy of the row keeps its other fields, such as the name and the lock, as
        // they were.
        OrderRow row = m_list->rows().at(index);
        row.ticked = !m_hidden.contains(groupId);
        row.muted = m_hidden.contains(groupId);
        m_list->updateRow(index, row);
    }
    writeSets();
}

// Does nothing without a PIN, since a lock could not be opened by one. Otherwise it toggles in the
// same way as toggleShown.
void GroupManager::toggleLock(const QString &groupId)
{
    if (!m_pinSet)
        return;
    if (!m_locked.remove(groupId))
        m_locked.insert(groupId);
    const int index = m_list->indexOf(groupId);
    if (index >= 0) {
        OrderRow row = m_list->rows().at(index);
        row.locked = m_locked.contains(groupId);
        m_list->updateRow(index, row);
    }
    writeSets();
}

// The set is cleared before the rebuild because the ticks are drawn from it. All rows may change
// here, so the list is rebuilt rather than updated row by row.
void GroupManager::showAll()
{
    m_hidden.clear();
    rebuild(m_list->currentKey());
    writeSets();
}

// The id is taken by value because the coroutine outlives the call that started it. The page may
// be closed during the wait, so afterwards its members are reached through self, and only once
// self is known to be alive.
QCoro::Task<void> GroupManager::move(QString groupId, int by, bool top)
{
    AppState *app = state();
    if (!app)
        co_return;
    QPointer<GroupManager> self = this;
    QStringList ids;
    ids.reserve(m_list->rows().size());
    for (const OrderRow &row : m_list->rows())
        ids << row.key;
    // Remembered before the wait, so that followMovedRow can tell whether the rows were made again
    // in the meantime.
    const quint64 shown = m_list->generation();
    QStringList order = moveInOrder(ids, groupId, by, top);
    // Must be worked out before the order is moved into the setter on the next line. If the new
    // order is a, c, b, d and c was moved, this is 1, and the row for c is later moved to index 1.
    const int to = int(order.indexOf(groupId));
    auto storing = keepSetting(app->settings().browse().setGroupOrder(std::move(order)));
    co_await std::move(storing);
    if (!self)
        co_return;
    if (!followMovedRow(self->m_list, groupId, to, shown))
        self->rebuild(groupId);
    // Comes last, when the order is stored and this page already shows it, so listeners that read
    // the order again get the new one.
    self->tellEveryView(*app);
}

QCoro::Task<void> GroupManager::providerOrder()
{
    AppState *app = state();
    if (!app)
        co_return;
    QPointer<GroupManager> self = this;
    auto resetting = keepSetting(app->settings().browse().resetOrders());
    co_await std::move(resetting);
    if (!self)
        co_return;
    // Read only after the reset has finished, so that the ids come in the order now in force.
    QStringList ids;
    for (const Category &group : app->liveLists().allLiveGroupsOrdered())
        ids << group.id;
    // Capturing the local by reference holds here because showInOrder calls the function before it
    // returns, if at all.
    showInOrder(self->m_list, ids, [&self](const QString &follow) { self->rebuild(follow); });
    self->tellEveryView(*app);
}

// The checks come first, so no page is created that nobody would own. The name is taken from the
// row and has therefore already been through Luro::bidi.
QCoro::Task<void> GroupManager::openChannelOrder(QString groupId)
{
    Navigator *nav = Navigator::of(this);
    const int index = m_list->indexOf(groupId);
    if (!nav || index < 0)
        co_return;
    auto pushing = nav->push(new ChannelOrder(groupId, m_list->rows().at(index).name),
                             fadeRoute(QStringLiteral("ChannelOrder")));
    co_await std::move(pushing);
}

void GroupManager::keyPressEvent(QKeyEvent *event)
{
    if (!backPressed(this, event))
        QWidget::keyPressEvent(event);
}

// ---- ChannelOrder --------------------------------------------------------------------------

ChannelOrder::ChannelOrder(QString groupId, QString name, QWidget *parent)
    : QWidget(parent), m_groupId(std::move(groupId)),
      m_list(new OrderList({OrderButton::up, OrderButton::down, OrderButton::top})), m_providerOrder(nullptr)
{
    // The page is usually created before it has a place in the window, so the build at the end of
    // this constructor may find no app state and is repeated on show.
    setObjectName(QStringLiteral("ChannelOrder"));
    OrderPageFrame frame = makeOrderPage(this, QString());
    // A label cuts off long text without a sign, so the name is shortened with dots to at most 480
    // units and the tooltip keeps it whole.
    frame.title->setText(QFontMetrics(frame.title->font()).elidedText(name, Qt::ElideRight, qRound(Ui::u(480))));
    frame.title->setToolTip(name);
    m_providerOrder = headerTextButton(QStringLiteral("Provider order"), QStringLiteral("channels-provider-order"), this);
    frame.header->addWidget(m_providerOrder);
    m_list->setObjectName(QStringLiteral("channels-list"));
    frame.body->addWidget(m_list, 1);
    FocusTile::markHost(m_list->viewport());
    connect(m_providerOrder, &QPushButton::clicked, this, [this] { detach(providerOrder(), QStringLiteral("Provider order")); });
    m_list->setOnPress([this](int index, OrderButton button) {
        const QString key = m_list->rows().value(index).key;
        // Up passes -1, while down and top both pass 1; top differs by its flag alone, so the flag
        // has to take precedence over the step.
        detach(move(key, button == OrderButton::up ? -1 : 1, button == OrderButton::top), QStringLiteral("Move channel"));
    });
    rebuild();
}

// Retries until the state is found, as on the group page, but there are no sets to load.
AppState *ChannelOrder::state()
{
    if (!m_state)
        m_state = AppScope::tryOf(this);
    return m_state;
}

void ChannelOrder::showEvent(QShowEvent *event)
{
    // Read before state() can fill the pointer, so a list already built in the constructor is not
    // built twice.
    const bool first = !m_state;
    QWidget::showEvent(event);
    if (first && state())
        rebuild();
    focusListWhenShown(this, m_list);
}

void ChannelOrder::rebuild(const QString &follow)
{
    AppState *app = state();
    if (!app)
        return;
    const QList<MediaItem> channels = app->liveLists().channelsInOrder(m_groupId);
    QList<OrderRow> rows;
    rows.reserve(channels.size());
    // The position is needed for the visible number: index 0 is shown as 1.
    for (int i = 0; i < channels.size(); ++i) {
        OrderRow row;
        row.key = channels.at(i).key();
        row.name = Luro::bidi(channels.at(i).name());
        row.lead = QString::number(i + 1);
        rows << std::move(row);
    }
    m_list->setRows(std::move(rows), follow);
}

// Runs the same sequence as GroupManager::move, but the order is stored under this page's group
// id, so a move here concerns one group.
QCoro::Task<void> ChannelOrder::move(QString channelKey, int by, bool top)
{
    AppState *app = state();
    if (!app)
        co_return;
    QPointer<ChannelOrder> self = this;
    QStringList keys;
    keys.reserve(m_list->rows().size());
    for (const OrderRow &row : m_list->rows())
        keys << row.key;
    const quint64 shown = m_list->generation();
    QStringList order = moveInOrder(keys, channelKey, by, top);
    const int to = int(order.indexOf(channelKey));
    auto storing = keepSetting(app->settings().browse().setChannelOrder(m_groupId, std::move(order)));
    co_await std::move(storing);
    if (!self)
        co_return;
    if (!followMovedRow(self->m_list, channelKey, to, shown))
        self->rebuild(channelKey);
    self->tellEveryView(*app);
}

QCoro::Task<void> ChannelOrder::providerOrder()
{
    AppState *app = state();
    if (!app)
        co_return;
    QPointer<ChannelOrder> self = this;
    // The empty list takes the place of this group's saved order; afterwards channelsInOrder is
    // asked again for the order to show.
    auto resetting = keepSetting(app->settings().browse().setChannelOrder(m_groupId, {}));
    co_await std::move(resetting);
    if (!self)
        co_return;
    QStringList keys;
    for (const MediaItem &channel : app->liveLists().channelsInOrder(self->m_groupId))
        keys << channel.key();
    showInOrder(self->m_list, keys, [&self](const QString &follow) { self->rebuild(follow); });
    self->tellEveryView(*app);
}

void ChannelOrder::refresh()
{
    if (!m_telling)
        rebuild(m_list->currentKey());
}

// Wraps the notice in the flag that refresh checks, just as the group page does.
void ChannelOrder::tellEveryView(AppState &state)
{
    m_telling = true;
    state.notifyListeners();
    m_telling = false;
}

void ChannelOrder::keyPressEvent(QKeyEvent *event)
{
    if (!backPressed(this, event))
        QWidget::keyPressEvent(event);
}
