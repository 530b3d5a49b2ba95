#include "ui/screens/live/cascade/live_cascade_view.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/live/cascade/cascade_columns.h"
#include "ui/screens/live/cascade/cascade_header.h"
#include "ui/screens/live/cascade/cascade_workspace_actions.h"
#include "ui/screens/live/cascade/cascade_workspace_stack.h"
#include "ui/screens/live/cascade/cascade_rows.h"
#include "ui/screens/live/cascade/live_workspace.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/shell/shell_services.h"
#include "ui/screens/shell/stand_in_page.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shared by every cascade view of the process and never stored.
std::optional<QString> g_rememberedGroup;
std::optional<QString> g_rememberedChannel;

// The keys the cascade reads from a key event.
std::optional<CascadeSelection::Key> cascadeKeyOf(int key)
{
    if (TvKeys::isBack(key))
        return CascadeSelection::Key::back;
    const std::optional<TvDirection> direction = TvFocusPolicy::directionOf(key);
    if (!direction)
        return std::nullopt;
    switch (*direction) {
    case TvDirection::up: return CascadeSelection::Key::up;
    case TvDirection::down: return CascadeSelection::Key::down;
    case TvDirection::left: return CascadeSelection::Key::left;
    case TvDirection::right: return CascadeSelection::Key::right;
    }
    return std::nullopt;
}

} // namespace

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

LiveCascadeView::LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions,
                                 QWidget *parent)
    : LiveCascadeView(services, std::move(group), std::move(actions), Parts{}, parent)
{
}

LiveCascadeView::LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions,
                                 Parts parts, QWidget *parent)
    : QWidget(parent), m_services(services), m_requested(std::move(group)), m_actions(std::move(actions)),
      m_parts(std::move(parts)), m_signIn(std::make_unique<StandInSignInServices>()),
      m_anchors(new ConnectorAnchors(this))
{
    setObjectName(QStringLiteral("cascade-view"));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    m_state = &AppScope::of(this);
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
    actionHooks.remember = [](const QString &groupId, const QString &channelKey) {
        g_rememberedGroup = groupId;
        g_rememberedChannel = channelKey;
    };
    actionHooks.restore = [this](const QString &groupId, const QString &key, int index) { restoreAfterWatch(groupId, key, index); };
    actionHooks.keepGroup = [this](const QString &groupId) { keepGroup(groupId); };
    actionHooks.openMultiview = [this](MediaItem channel) { return openMultiview(std::move(channel)); };
    actionHooks.openGuide = [this] { if (m_actions.openGuide) m_actions.openGuide(); };
    m_workspaceActions = new CascadeWorkspaceActions(this, m_state, m_services, std::move(actionHooks));
    LiveWorkspace::Hooks hooks;
    hooks.onFocus = [this](int r, int c) { buttonFocused(r, c); };
    hooks.onAction = [this](int r, int c) { m_workspaceActions->run(r, c); };
    hooks.onWatch = [this] { detach(watch(m_selection.currentChannel()), QStringLiteral("Watching a channel")); };
    m_workspaceStack = new CascadeWorkspaceStack(*m_state, *m_signIn, m_parts.preview, std::move(hooks), m_anchors);
    CascadeColumns::Hooks rows;
    rows.groupFocused = [this](int index) { groupFocused(index); };
    rows.groupActivated = [this](int index) { detach(groupActivated(index), QStringLiteral("Opening a channel group")); };
    rows.channelFocused = [this](int index) { channelFocused(index); };
    rows.channelActivated = [this](int index) { channelActivated(index); };
    rows.moved = [this] { scheduleMeasure(); };
    m_columns = new CascadeColumns(*m_state, m_selection, m_anchors, m_workspaceStack, std::move(rows), this);
    for (VirtualList *list : {m_columns->groupList(), m_columns->channelList()})
        list->viewport()->installEventFilter(this);

    // Header, step trail and the framed stage.
    m_header = new QWidget;
    column->addWidget(m_header);
    m_steps = new QWidget;
    column->addWidget(m_steps);
    auto *framePad = new QWidget;
    auto *frameBox = new QVBoxLayout(framePad);
    const int gutter = qRound(Ui::u(Layout::gutter(this)));
    frameBox->setContentsMargins(gutter, 0, gutter, gutter);
    frameBox->addWidget(m_columns);
    column->addWidget(framePad, 1);

    qApp->installEventFilter(this);
    connect(m_state, &AppState::changed, this, &LiveCascadeView::refresh);
    relayout();
    refresh();
}

LiveCascadeView::~LiveCascadeView()
{
    ++m_restGeneration;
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
    return m_columns->rowTiles() + 4 + (m_viewButton ? 1 : 0);
}

void LiveCascadeView::resizeEvent(QResizeEvent *)
{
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
    if (m_started)
        return;
    m_started = true;
    QPointer<LiveCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            detach(self->start(), QStringLiteral("Opening the cascade"));
    });
}

void LiveCascadeView::relayout()
{
    const double s = Ui::scale();
    const bool narrow = width() / s < 980;
    if (narrow != m_narrow) {
        m_narrow = narrow;
        if (!m_narrow)
            m_workspaceOpen = false;
    }
    m_columns->setArrangement(m_narrow, m_workspaceOpen);
    if (m_headerNarrow != m_narrow)
        buildHeader();
    const int stepsWanted = Ui::screen().height() >= 480 ? int(m_selection.zone()) : -1;
    if (m_stepsShown != stepsWanted)
        buildSteps();
    m_columns->applyRowExtents();
    layoutColumns();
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
    delete column->replaceWidget(old, header);
    old->deleteLater();
    old->hide();
    m_header = header;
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
    const QList<LiveGroup> groups = state.liveGroupList(LiveGroupOrder::cascade);
    m_selection.setGroupCount(int(groups.size()));
    m_columns->setGroups(groups);

    const QString groupId = groups.isEmpty() ? QStringLiteral("*") : groups.at(m_selection.groupIndex()).id;
    const QList<MediaItem> channels = state.liveGroupChannels(groupId);
    m_selection.setChannelCount(int(channels.size()));
    m_columns->setChannels(groupId, channels);
    updateWorkspace();
    updateColumns();
}

void LiveCascadeView::updateWorkspace()
{
    if (!m_state)
        return;
    const bool hasChannel = !channels().isEmpty();
    if (!hasChannel) {
        const bool offer = m_state->nothingAddedYet();
        m_workspaceStack->showNothing(offer);
    } else {
        const MediaItem &channel = channels().at(m_selection.currentChannel());
        const bool favourite = m_state->library().isFavouriteChannel(channel.key());
        m_workspaceStack->showChannel(channel, favourite, !m_narrow);
    }
    if (CascadeBreadcrumb *crumb = m_breadcrumb) {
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

void LiveCascadeView::scheduleMeasure()
{
    if (m_measureQueued)
        return;
    m_measureQueued = true;
    QPointer<LiveCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_measureQueued = false;
        self->measure();
    });
}

void LiveCascadeView::measure()
{
    if (!isVisible())
        return;
    m_columns->measure((!m_narrow || m_workspaceOpen) && m_workspaceStack->showsWorkspace());
}

// ---- Selection ---------------------------------------------------------------------------------

void LiveCascadeView::groupFocused(int index)
{
    if (!m_selection.highlightGroup(index))
        return;
    if (m_workspaceActions->watching() || m_askingPin)
        return;
    if (m_pointerScrolling) {
        QPointer<LiveCascadeView> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_pointerScrolling)
                self->m_columns->channelList()->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    enter(Zone::context);
    // A locked group is only highlighted while the focus passes; OK or Right asks the PIN.
    if (m_state && m_state->isLockedGroup(groups().at(index).id))
        return;
    detach(setGroup(index), QStringLiteral("Choosing a channel group"));
}

QCoro::Task<void> LiveCascadeView::groupActivated(int index)
{
    stopChannelScroll();
    QPointer<LiveCascadeView> self = this;
    if (touch())
        focusGroupRow(index);
    auto choosing = setGroup(index);
    co_await std::move(choosing);
    if (!self || self->m_selection.groupIndex() != index)
        co_return;
    self->enter(Zone::context);
    if (!self->touch()) {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->goRight();
        });
    }
}

QCoro::Task<void> LiveCascadeView::setGroup(int index)
{
    if (!m_state || index == m_selection.groupIndex() || index < 0 || index >= groups().size())
        co_return;
    QPointer<LiveCascadeView> self = this;
    const QString id = groups().at(index).id;
    if (m_state->isLockedGroup(id)) {
        if (m_askingPin)
            co_return;
        m_askingPin = true;
        // The closing dialog hands the focus to whatever comes first; it goes back to the row
        // it came from, which then only shows as highlighted again.
        QPointer<QWidget> before = QApplication::focusWidget();
        auto asking = askPin(this, std::nullopt, QString());
        const bool allowed = co_await std::move(asking);
        if (!self)
            co_return;
        m_askingPin = false;
        if (!allowed || !m_state) {
            returnFocusAfterPin(before);
            co_return;
        }
        m_state->unlockGroups();
    }
    // The list may have changed while the PIN was asked: find the group again.
    const auto found = std::find_if(groups().cbegin(), groups().cend(), [&](const LiveGroup &g) { return g.id == id; });
    if (found == groups().cend())
        co_return;
    ++m_restGeneration;
    g_rememberedGroup = id;
    g_rememberedChannel.reset();
    m_selection.selectGroup(int(found - groups().cbegin()));
    m_workspaceOpen = false;
    refresh();
    m_columns->channelList()->verticalScrollBar()->setValue(0);
    layoutColumns();
}

void LiveCascadeView::returnFocusAfterPin(QPointer<QWidget> row)
{
    // The closing dialog handed the focus to whatever came first (ignored while the PIN was
    // asked); it goes back to the row, which then only shows as highlighted again.
    if (row && isAncestorOf(row))
        row->setFocus(Qt::OtherFocusReason);
}

void LiveCascadeView::setChannel(int index, bool immediate)
{
    ++m_restGeneration;
    if (const std::optional<int> old = m_selection.highlightChannel(index)) {
        m_columns->rebindChannel(*old);
        m_columns->rebindChannel(index);
        scheduleMeasure();
    }
    if (m_selection.currentChannel() == index)
        return;
    if (immediate) {
        m_selection.makeCurrent(index);
        updateWorkspace();
        return;
    }
    detach(channelRest(m_restGeneration, index), QStringLiteral("Channel rest"));
}

QCoro::Task<void> LiveCascadeView::channelRest(quint64 generation, int index)
{
    QPointer<LiveCascadeView> self = this;
    Timers &timers = m_state ? m_state->timers() : Timers::system();
    co_await timers.sleep(kChannelRest);
    if (!self || generation != self->m_restGeneration || index >= self->channels().size())
        co_return;
    self->m_selection.makeCurrent(index);
    self->updateWorkspace();
}

void LiveCascadeView::channelFocused(int index)
{
    if (index < 0 || index >= channels().size())
        return;
    setChannel(index);
    enter(Zone::media);
    if (LivePreview *p = preview())
        p->schedule(channels().at(index));
}

void LiveCascadeView::channelActivated(int index)
{
    if (touch()) {
        stopChannelScroll();
        focusChannelRow(index);
    }
    detach(watch(index), QStringLiteral("Watching a channel"));
}

void LiveCascadeView::openWorkspace()
{
    setChannel(m_selection.focusedChannel(), true);
    if (channels().isEmpty())
        return;
    if (m_narrow && !m_workspaceOpen) {
        m_workspaceOpen = true;
        layoutColumns();
        updateWorkspace();
    }
    focusButton(0, 0);
    enter(Zone::workspace);
}

void LiveCascadeView::buttonFocused(int row, int column)
{
    m_selection.focusButton(row, column);
    enter(Zone::workspace);
    if (LiveWorkspace *workspace = m_workspaceStack->workspace()) {
        QPointer<CascadeButton> button = workspace->button(row == 0 ? 0 : 1 + column);
        QTimer::singleShot(0, this, [button] {
            if (button && button->tile()->hasFocus())
                revealGently(button, std::chrono::milliseconds(100));
        });
    }
}

void LiveCascadeView::focusGroupRow(int index)
{
    m_columns->focusGroupRow(index);
}

void LiveCascadeView::focusChannelRow(int index)
{
    m_columns->focusChannelRow(index);
}

void LiveCascadeView::focusButton(int row, int column)
{
    m_workspaceStack->focusButton(row, column);
}

// ---- Keys --------------------------------------------------------------------------------------

bool LiveCascadeView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        QWidget *focus = QApplication::focusWidget();
        if (focus && watched == focus && isVisible() && isAncestorOf(focus))
            return onKey(static_cast<QKeyEvent *>(event));
        break;
    }
    case QEvent::Wheel:
        if (watched == m_columns->channelList()->viewport())
            ownChannelScroll();
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_columns->groupList()->viewport())
            stopChannelScroll();
        break;
    default: break;
    }
    return false;
}

bool LiveCascadeView::onKey(QKeyEvent *event)
{
    if (!event->isAutoRepeat())
        m_pointerScrolling = false;
    const std::optional<CascadeSelection::Key> key = cascadeKeyOf(event->key());
    if (!key)
        return false;
    QWidget *focus = QApplication::focusWidget();
    const auto inside = [focus](const QWidget *w) { return w && focus && (w == focus || w->isAncestorOf(focus)); };
    using Place = CascadeSelection::Place;
    const Place place = inside(m_viewButton) ? Place::viewButton : inside(m_workspaceStack->addSourceOffer()) ? Place::addSource : Place::row;
    const CascadeSelection::Move move = m_selection.move(place, *key, m_viewButton && m_viewButton->isVisible());
    if (move.kind == CascadeSelection::Move::Kind::unused)
        return false;
    perform(move);
    return true;
}

void LiveCascadeView::perform(const CascadeSelection::Move &move)
{
    using Kind = CascadeSelection::Move::Kind;
    switch (move.kind) {
    case Kind::unused:
    case Kind::stay: break;
    case Kind::viewButton: m_viewButton->tile()->setFocus(Qt::OtherFocusReason); break;
    case Kind::groupRow: focusGroupRow(move.index); break;
    case Kind::channelRow: focusChannelRow(move.index); break;
    case Kind::button: focusButton(move.index, move.column); break;
    case Kind::addSource:
        if (QWidget *button = addSourceButton(); button && button->isVisible())
            button->setFocus(Qt::OtherFocusReason);
        break;
    case Kind::openLocked: detach(openLockedThenRight(move.index), QStringLiteral("Opening a channel group")); break;
    case Kind::openWorkspace: openWorkspace(); break;
    case Kind::leaveWorkspace:
        if (m_narrow && m_workspaceOpen) {
            m_workspaceOpen = false;
            layoutColumns();
        }
        focusChannelRow(move.index);
        break;
    case Kind::leave:
        if (m_actions.back)
            m_actions.back();
        break;
    }
    if (move.enter)
        enter(*move.enter);
}

void LiveCascadeView::goRight()
{
    perform(m_selection.move(CascadeSelection::Place::row, CascadeSelection::Key::right, false));
}

QCoro::Task<void> LiveCascadeView::openLockedThenRight(int index)
{
    QPointer<LiveCascadeView> self = this;
    auto choosing = setGroup(index);
    co_await std::move(choosing);
    if (!self || self->m_selection.groupIndex() != index)
        co_return;
    self->focusGroupRow(index);
    self->goRight();
}

void LiveCascadeView::ownChannelScroll()
{
    m_pointerScrolling = true;
    m_columns->channelList()->setFocus(Qt::MouseFocusReason);
    enter(Zone::media);
}

void LiveCascadeView::stopChannelScroll()
{
    m_pointerScrolling = false;
}

bool LiveCascadeView::touch() const
{
    return Ui::isTouch();
}

// ---- Start -------------------------------------------------------------------------------------

QCoro::Task<void> LiveCascadeView::start()
{
    if (!m_state)
        co_return;
    QPointer<LiveCascadeView> self = this;
    refresh();
    const std::optional<QString> g = m_requested ? m_requested : g_rememberedGroup;
    const auto indexOf = [this](const QString &id) {
        for (int i = 0; i < groups().size(); ++i) {
            if (groups().at(i).id == id)
                return i;
        }
        return -1;
    };
    const int b = g ? indexOf(*g) : -1;
    if (b >= 0 && m_requested) {
        if (m_state->isLockedGroup(*g)) {
            m_askingPin = true;
            auto asking = askPin(this, std::nullopt, QString());
            const bool allowed = co_await std::move(asking);
            if (!self || !m_state)
                co_return;
            m_askingPin = false;
            if (allowed) {
                m_state->unlockGroups();
                refresh();
                m_selection.returnToGroup(std::max(0, indexOf(*g)));
            } else {
                m_selection.returnToGroup(0);
            }
        } else {
            m_selection.returnToGroup(b);
        }
    } else if (b >= 0 && !m_state->isLockedGroup(*g)) {
        m_selection.returnToGroup(b);
        refresh();
        int d = -1;
        if (g_rememberedChannel) {
            for (int i = 0; i < channels().size(); ++i) {
                if (channels().at(i).key() == *g_rememberedChannel) {
                    d = i;
                    break;
                }
            }
        }
        if (d >= 0) {
            m_selection.returnToChannel(d);
            refresh();
            m_selection.returnToGroup(m_selection.groupIndex());
            focusChannelRow(d);
            enter(Zone::media);
            co_return;
        }
    }
    m_selection.returnToGroup(m_selection.groupIndex());
    refresh();
    focusGroupRow(m_selection.groupIndex());
}

// ---- Actions -----------------------------------------------------------------------------------

QCoro::Task<void> LiveCascadeView::watch(int index)
{
    return m_workspaceActions->watch(index);
}

void LiveCascadeView::restoreAfterWatch(const QString &groupId, const QString &key, int index)
{
    refresh();
    int b = -1;
    for (int i = 0; i < groups().size(); ++i) {
        if (groups().at(i).id == groupId) {
            b = i;
            break;
        }
    }
    if (b >= 0) {
        m_selection.returnToGroup(b);
        refresh();
        int c = -1;
        if (index < channels().size() && channels().at(index).key() == key) {
            c = index;
        } else {
            for (int i = 0; i < channels().size(); ++i) {
                if (channels().at(i).key() == key) {
                    c = i;
                    break;
                }
            }
        }
        if (c >= 0) {
            ++m_restGeneration;
            const int old = m_selection.focusedChannel();
            m_selection.returnToChannel(c);
            m_columns->rebindChannel(old);
            refresh();
        }
    }
    FocusTile *groupRow = b >= 0 ? m_columns->groupList()->tileAt(b) : nullptr;
    if (b >= 0 && !channels().isEmpty() && !(groupRow && groupRow->hasFocus())) {
        focusChannelRow(m_selection.focusedChannel());
        enter(Zone::media);
    }
}

void LiveCascadeView::keepGroup(const QString &groupId)
{
    if (!m_state)
        return;
    const QList<LiveGroup> groups = m_state->liveGroupList(LiveGroupOrder::cascade);
    m_selection.setGroupCount(int(groups.size()));
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].id == groupId) {
            m_selection.returnToGroup(i);
            break;
        }
    }
    refresh();
}

QCoro::Task<void> LiveCascadeView::openMultiview(MediaItem channel)
{
    if (m_parts.openMultiview) {
        auto opening = m_parts.openMultiview(this, channel);
        co_await std::move(opening);
    } else if (Navigator *nav = Navigator::of(this)) {
        auto pushing = nav->push(new StandInPage(QStringLiteral("Multiview")));
        co_await std::move(pushing);
    }
}
