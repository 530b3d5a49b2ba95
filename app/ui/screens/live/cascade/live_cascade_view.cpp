/*
 * Builds the cascade screen and keeps its widgets in step with the selection and the app state.
 * The constructor wires rows, buttons and actions to the focus and action objects through hooks,
 * then relayout() builds the parts that depend on the size and refresh() loads the lists. A state
 * change runs refresh(), which passes new counts to the selection, fills the columns and updates
 * the workspace, breadcrumb and step trail. Changes that can move the connector's anchors end in
 * scheduleMeasure(), which gathers them into one later measurement.
 */
#include "ui/screens/live/cascade/live_cascade_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/cascade/cascade_columns.h"
#include "ui/screens/live/cascade/cascade_focus.h"
#include "ui/screens/live/cascade/cascade_header.h"
#include "ui/screens/live/cascade/cascade_workspace_actions.h"
#include "ui/screens/live/cascade/cascade_workspace_stack.h"
#include "ui/screens/live/cascade/live_workspace.h"
#include "ui/screens/multiview/multiview_routes.h"
#include "ui/screens/shell/shell_services.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Shared by every cascade view of the process and never stored.
std::optional<QString> g_rememberedGroup;
std::optional<QString> g_rememberedChannel;

} // namespace

// Replaces both halves together, so a group is not left paired with the channel of an earlier one;
// passing an empty optional clears that half.
void LiveCascadeView::remember(std::optional<QString> group, std::optional<QString> channel)
{
    g_rememberedGroup = std::move(group);
    g_rememberedChannel = std::move(channel);
}

std::optional<QString> LiveCascadeView::rememberedGroup()
{
    return g_rememberedGroup;
}

std::optional<QString> LiveCascadeView::rememberedChannel()
{
    return g_rememberedChannel;
}

void LiveCascadeView::forgetRemembered()
{
    g_rememberedGroup.reset();
    g_rememberedChannel.reset();
}

// Passes empty Parts, which makes the preview use the state's timers and the multiview go through
// MultiviewRoutes.
LiveCascadeView::LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions,
                                 QWidget *parent)
    : LiveCascadeView(services, std::move(group), std::move(actions), Parts{}, parent)
{
}

LiveCascadeView::LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions,
                                 Parts parts, QWidget *parent)
    : QWidget(parent), m_services(services), m_requested(std::move(group)), m_actions(std::move(actions)),
      m_parts(std::move(parts)), m_signIn(std::make_unique<ProgramSignInServices>()),
      m_anchors(new ConnectorAnchors(this))
{
    setObjectName(QStringLiteral("cascade-view"));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    m_state = &AppScope::of(this);
    // Has to be settled before the workspace stack is made below: the stack takes its own copy of
    // the preview parts, so a later change here would not reach it.
    if (!m_parts.preview.timers)
        m_parts.preview.timers = &m_state->timers();

    auto *backdrop = new StillBackdrop(QStringLiteral("assets/cascade/cascade-master-background.png"), Qt::AlignCenter,
                                       QGradientStops{{0.0, QColor::fromRgba(0x26000000)}, {1.0, QColor::fromRgba(0x52000000)}},
                                       this);
    backdrop->placed()->setObjectName(QStringLiteral("cascade-master-background"));
    backdrop->placed()->setParent(this);
    backdrop->placed()->lower();
    m_backdrop = backdrop->placed();

    m_body = new QWidget(this);
    auto *column = new QVBoxLayout(m_body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    CascadeWorkspaceActions::Hooks actionHooks;
    // Made ahead of the columns and the workspace, because their hooks dereference m_focus and the
    // list viewports take it as their event filter.
    m_focus = new CascadeFocus(*this);
    actionHooks.remember = [](const QString &groupId, const QString &channelKey) { remember(groupId, channelKey); };
    actionHooks.restore = [this](const QString &groupId, const QString &key, int index) {
        m_focus->restoreAfterWatch(groupId, key, index);
    };
    actionHooks.keepGroup = [this](const QString &groupId) { keepGroup(groupId); };
    actionHooks.openMultiview = [this](MediaItem channel) { return openMultiview(std::move(channel)); };
    actionHooks.openGuide = [this] { if (m_actions.openGuide) m_actions.openGuide(); };
    m_workspaceActions = new CascadeWorkspaceActions(this, m_state, m_services, std::move(actionHooks));
    LiveWorkspace::Hooks hooks;
    hooks.onFocus = [this](int r, int c) { m_focus->buttonFocused(r, c); };
    hooks.onAction = [this](int r, int c) { m_workspaceActions->run(r, c); };
    // The hook returns nothing and cannot await, so the play runs detached under a label. The
    // channel index is read when the preview asks, not when the hook is made.
    hooks.onWatch = [this] { detach(watch(m_selection.currentChannel()), QStringLiteral("Watching a channel")); };
    m_workspaceStack = new CascadeWorkspaceStack(*m_state, *m_signIn, m_parts.preview, std::move(hooks), m_anchors);
    CascadeColumns::Hooks rows;
    rows.groupFocused = [this](int index) { m_focus->groupFocused(index); };
    rows.groupActivated = [this](int index) {
        detach(m_focus->groupActivated(index), QStringLiteral("Opening a channel group"));
    };
    rows.channelFocused = [this](int index) { m_focus->channelFocused(index); };
    rows.channelActivated = [this](int index) { m_focus->channelActivated(index); };
    rows.moved = [this] { scheduleMeasure(); };
    // The workspace stack must exist by now, since the columns take it as their last column.
    m_columns = new CascadeColumns(*m_state, m_selection, m_anchors, m_workspaceStack, std::move(rows), this);
    for (VirtualList *list : {m_columns->groupList(), m_columns->channelList()})
        list->viewport()->installEventFilter(m_focus);

    // Header, step trail and the framed stage.
    m_header = new QWidget;
    // The header and the step trail start as empty widgets that just hold their slots in the
    // column; relayout() below swaps in the real ones with replaceWidget(), which needs a widget
    // to replace.
    column->addWidget(m_header);
    m_steps = new QWidget;
    column->addWidget(m_steps);
    auto *framePad = new QWidget;
    auto *frameBox = new QVBoxLayout(framePad);
    const int gutter = qRound(Ui::u(Layout::gutter(this)));
    frameBox->setContentsMargins(gutter, 0, gutter, gutter);
    frameBox->addWidget(m_columns);
    column->addWidget(framePad, 1);

    // A filter on the application sees the events of other widgets too, not just this view's, so
    // the focus object has to tell which ones concern the cascade.
    qApp->installEventFilter(m_focus);
    connect(m_state, &AppState::changed, this, &LiveCascadeView::refresh);
    // Must come before refresh(): it builds the header and with it the breadcrumb that refresh()
    // fills.
    relayout();
    refresh();
}

LiveCascadeView::~LiveCascadeView()
{
    // The destructor body runs while the members and child widgets still exist, so the pending
    // channel rest is cancelled before anything it could touch is gone.
    m_focus->cancelRest();
}

LivePreview *LiveCascadeView::preview() const
{
    return m_workspaceStack->preview();
}

QWidget *LiveCascadeView::addSourceButton() const
{
    return m_workspaceStack->addSourceButton();
}

const QList<LiveGroup> &LiveCascadeView::groups() const
{
    return m_columns->groups();
}

const QList<MediaItem> &LiveCascadeView::channels() const
{
    return m_columns->channels();
}

VirtualList *LiveCascadeView::groupList() const
{
    return m_columns->groupList();
}

VirtualList *LiveCascadeView::channelList() const
{
    return m_columns->channelList();
}

LiveWorkspace *LiveCascadeView::workspace() const
{
    return m_workspaceStack->workspace();
}

bool LiveCascadeView::watching() const
{
    return m_workspaceActions->watching();
}

bool LiveCascadeView::pointerScrolling() const
{
    return m_focus->pointerScrolling();
}

qreal LiveCascadeView::channelRowExtent() const
{
    return m_columns->channelRowExtent();
}

qreal LiveCascadeView::groupRowExtent() const
{
    return m_columns->groupRowExtent();
}

int LiveCascadeView::focusNodes() const
{
    // The 4 equals the number of workspace buttons and is added even before a workspace has been
    // made. With 30 row tiles and a view button the result is 35.
    return m_columns->rowTiles() + 4 + (m_viewButton ? 1 : 0);
}

void LiveCascadeView::resizeEvent(QResizeEvent *)
{
    // The backdrop and the body are stacked over the same area and belong to no layout of this
    // view, so both are sized by hand.
    m_backdrop->setGeometry(rect());
    m_body->setGeometry(rect());
    relayout();
}

void LiveCascadeView::paintEvent(QPaintEvent *)
{
    // Under the backdrop picture (and in its place while it is missing): the scheme's ground.
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

void LiveCascadeView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleMeasure();
    // A view that is hidden and shown again measures anew but does not start a second time, so it
    // keeps its selection.
    if (m_started)
        return;
    m_started = true;
    QPointer<LiveCascadeView> self = this;
    // Starting waits for the next turn of the event loop, when the show event has been dealt with.
    // The guarded pointer covers a view deleted in between.
    QTimer::singleShot(0, this, [self] {
        if (self)
            detach(self->m_focus->start(), QStringLiteral("Opening the cascade"));
    });
}

void LiveCascadeView::relayout()
{
    const double s = Ui::scale();
    // The limit applies to the width with the interface scale taken out. At scale 1.5, 1440 pixels
    // count as 960 and are narrow, while 1500 count as 1000 and are wide.
    const bool narrow = width() / s < 980;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        // The open flag matters in the narrow arrangement alone. Clearing it here means that a
        // window made wide and then narrow again does not come back with the workspace already
        // open.
        if (!m_narrow)
            m_workspaceOpen = false;
    }
    m_columns->setArrangement(m_narrow, m_workspaceOpen);
    // m_headerNarrow is empty at first, and an empty optional differs from either bool, so the
    // first pass builds the header in any case.
    if (m_headerNarrow != m_narrow)
        buildHeader();
    // The trail is keyed by the zone. Below a height of 480 the key is -1 for all zones, so moving
    // between columns does not rebuild it there.
    const int stepsWanted = Ui::screen().height() >= 480 ? int(m_selection.zone()) : -1;
    if (m_stepsShown != stepsWanted)
        buildSteps();
    m_columns->applyRowExtents();
    layoutColumns();
    // Needed although the channel is the same: the workspace's large or small form and the length
    // of the breadcrumb follow m_narrow.
    updateWorkspace();
}

void LiveCascadeView::buildHeader()
{
    m_headerNarrow = m_narrow;
    auto *header = new CascadeHeader({.narrow = m_narrow,
                                      .compact = width() < 700 * Ui::scale(),
                                      .gutter = qRound(Ui::u(Layout::gutter(this))),
                                      .pickView = [this] { if (m_actions.pickView) m_actions.pickView(); },
                                      .openGuide = [this] { if (m_actions.openGuide) m_actions.openGuide(); }});
    m_viewButton = header->viewButton();
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    QWidget *old = m_header;
    // replaceWidget() hands back the old layout item, which the caller owns, hence the delete. The
    // old widget itself stays a child of the body, so it is hidden and deleted later, which also
    // keeps it alive if one of its own events led here.
    delete column->replaceWidget(old, header);
    old->deleteLater();
    old->hide();
    m_header = header;
    // This and m_viewButton point into the header, so both must be renewed with it; the old
    // targets go away with the old header.
    m_breadcrumb = header->breadcrumb();
}

void LiveCascadeView::buildSteps()
{
    const bool shown = Ui::screen().height() >= 480;
    m_stepsShown = shown ? int(m_selection.zone()) : -1;
    QWidget *steps = cascadeStepTrail(int(m_selection.zone()), m_narrow, qRound(Ui::u(Layout::gutter(this))));
    auto *column = static_cast<QVBoxLayout *>(m_body->layout());
    QWidget *old = m_steps;
    delete column->replaceWidget(old, steps);
    old->hide();
    old->deleteLater();
    m_steps = steps;
}

void LiveCascadeView::layoutColumns()
{
    m_columns->setArrangement(m_narrow, m_workspaceOpen);
    m_columns->layoutColumns();
}

void LiveCascadeView::refresh()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    const QList<LiveGroup> groups = state.liveLists().liveGroupList(LiveGroupOrder::cascade);
    // The selection has to know the new count before groupIndex() is used with at() below, because
    // a list that became shorter could leave the earlier index past its end. The channel count is
    // set before updateWorkspace() for the same reason.
    m_selection.setGroupCount(int(groups.size()));
    m_columns->setGroups(groups);

    // Without groups there is no id to read, so the channels are asked for under "*" instead.
    const QString groupId = groups.isEmpty() ? QStringLiteral("*") : groups.at(m_selection.groupIndex()).id;
    const QList<MediaItem> channels = state.liveLists().liveGroupChannels(groupId);
    m_selection.setChannelCount(int(channels.size()));
    m_columns->setChannels(groupId, channels);
    updateWorkspace();
    updateColumns();
}

// Reads the lists held by the columns, so they and the selection's counts must already match. It
// runs from refresh() after new data and from relayout() after a new size.
void LiveCascadeView::updateWorkspace()
{
    if (!m_state)
        return;
    const bool hasChannel = !channels().isEmpty();
    if (!hasChannel) {
        const bool offer = m_state->catalogues().nothingAddedYet();
        m_workspaceStack->showNothing(offer);
    } else {
        const MediaItem &channel = channels().at(m_selection.currentChannel());
        const bool favourite = m_state->library().isFavouriteChannel(channel.key());
        m_workspaceStack->showChannel(channel, favourite, !m_narrow);
    }
    if (CascadeBreadcrumb *crumb = m_breadcrumb) {
        // In the wide arrangement the trail is "Live TV", the group and the channel; in the narrow
        // one it stops at the group. Without groups or channels the matching part is left out.
        QStringList parts{Luro::tr(QStringLiteral("Live TV"))};
        if (!groups().isEmpty())
            parts << liveGroupLabel(groups().at(m_selection.groupIndex()));
        if (hasChannel && !m_narrow)
            parts << Luro::bidi(channels().at(m_selection.currentChannel()).name());
        crumb->setParts(parts);
    }
    scheduleMeasure();
}

void LiveCascadeView::updateColumns()
{
    const Zone zone = m_selection.zone();
    m_columns->showZone(zone);
    const int stepsWanted = Ui::screen().height() >= 480 ? int(zone) : -1;
    if (m_stepsShown != stepsWanted)
        buildSteps();
}

void LiveCascadeView::enter(Zone zone)
{
    if (m_selection.enter(zone))
        updateColumns();
}

// Merges requests: ten calls within one turn of the event loop queue a single timer and lead to
// one measure(), after pending geometry changes have had a chance to settle.
void LiveCascadeView::scheduleMeasure()
{
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QPointer<LiveCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // Cleared before measuring, so that a request made during measure() queues another pass
        // instead of being dropped.
        self->m_measureQueued = false;
        self->measure();
    });
}

void LiveCascadeView::measure()
{
    // Dropping the pass loses nothing, because showEvent() schedules a new one.
    if (!isVisible())
        return;
    // The workspace counts as present when it has room, which means wide or opened in narrow, and
    // the stack shows a channel and not one of its empty pages.
    m_columns->measure((!m_narrow || m_workspaceOpen) && m_workspaceStack->showsWorkspace());
}

// ---- Selection and actions ---------------------------------------------------------------------

QCoro::Task<void> LiveCascadeView::setGroup(int index)
{
    return m_focus->setGroup(index);
}

QCoro::Task<void> LiveCascadeView::watch(int index)
{
    return m_workspaceActions->watch(index);
}

// Positions can shift when the group list changes, so the group is looked up by id. If a new group
// appears ahead of one at position 2, the selection moves to 3 and stays on the same group. If the
// id is gone, no move is made and the selection keeps the index it has after the new count.
void LiveCascadeView::keepGroup(const QString &groupId)
{
    if (!m_state)
        return;
    const QList<LiveGroup> groups = m_state->liveLists().liveGroupList(LiveGroupOrder::cascade);
    m_selection.setGroupCount(int(groups.size()));
    if (const int i = cascadeGroupIndex(groups, groupId); i >= 0)
        m_selection.returnToGroup(i);
    refresh();
}

// The channel is taken by value because the coroutine suspends while the multiview is open, and
// the lists it came from may be replaced meanwhile.
QCoro::Task<void> LiveCascadeView::openMultiview(MediaItem channel)
{
    if (m_parts.openMultiview) {
        auto opening = m_parts.openMultiview(this, channel);
        co_await std::move(opening);
    } else {
        auto opening = MultiviewRoutes::openMultiview(this, {channel});
        co_await std::move(opening);
    }
}
