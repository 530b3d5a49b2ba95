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
#include "ui/screens/live/cascade/cascade_frame.h"
#include "ui/screens/live/cascade/cascade_header.h"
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

constexpr QRgb kCascadeDivider = 0x70425159;

QCoro::Task<void> cascadeFinishInto(QCoro::Task<void> task, SharedOutcome<> outcome)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    outcome.succeed();
}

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

// A focus tile of a row with its painted face.
template<typename Face>
FocusTile *cascadeRowTile(std::function<void(FocusTile *, bool)> onFocus)
{
    auto *tile = new FocusTile;
    auto *face = new Face;
    tile->setContent(face);
    tile->setFocusedScale(1);
    tile->setRing(false);
    tile->setRadius(Ui::u(12));
    QObject::connect(tile, &FocusTile::litChanged, face, [face](bool lit) { face->setLit(lit); });
    tile->setOnFocus([tile, onFocus = std::move(onFocus)](bool on) { onFocus(tile, on); });
    return tile;
}

} // namespace

// The box that holds the columns, their dividers and the connector over them, inside the
// shell's frame.
class LiveCascadeView::Stage final : public QWidget
{
public:
    explicit Stage(LiveCascadeView *view) : QWidget(view), m_view(view) { setObjectName(QStringLiteral("cascade-shell")); }
    QList<int> dividers;

protected:
    void resizeEvent(QResizeEvent *) override { m_view->layoutColumns(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Zodovad::shell().paint(p, QRectF(rect()));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kCascadeDivider));
        for (int x : dividers)
            p.drawRect(QRectF(x, Ui::u(1), 1, height() - 2 * Ui::u(1)));
    }

private:
    LiveCascadeView *m_view;
};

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

    m_stage = new Stage(this);
    m_anchors->setStage(m_stage);

    // Group column.
    m_groupColumn = new CascadeSurface(m_stage);
    m_groupColumn->setObjectName(QStringLiteral("cascade-context-column"));
    m_groupList = new VirtualList;
    m_groupList->setObjectName(QStringLiteral("cascade-groups"));
    m_groupList->setFactory([this] {
        return cascadeRowTile<GroupRowFace>([this](FocusTile *tile, bool on) {
            if (on)
                groupFocused(m_groupList->indexOf(tile));
        });
    });
    m_groupList->setBinder([this](FocusTile *tile, int index) { bindGroup(tile, index); });
    // Channel column.
    m_channelColumn = new CascadeSurface(m_stage);
    m_channelColumn->setObjectName(QStringLiteral("cascade-media-column"));
    m_channelList = new VirtualList;
    m_channelList->setObjectName(QStringLiteral("cascade-channels"));
    m_channelList->setFactory([this] {
        auto *tile = cascadeRowTile<ChannelRowFace>([this](FocusTile *t, bool on) {
            if (on)
                channelFocused(m_channelList->indexOf(t));
        });
        return tile;
    });
    m_channelList->setBinder([this](FocusTile *tile, int index) { bindChannel(tile, index); });
    m_channelList->setFocusPolicy(Qt::ClickFocus);
    TvFocusPolicy::setSkipTraversal(m_channelList);
    for (VirtualList *list : {m_groupList, m_channelList}) {
        list->setFrameShape(QFrame::NoFrame);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->viewport()->setAutoFillBackground(false);
        list->setSpacing(qRound(Ui::u(8)));
        list->viewport()->installEventFilter(this);
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleMeasure(); });
    }
    m_groupTag = frameCascadeColumn(m_groupColumn, Luro::tr(QStringLiteral("Categories")), m_groupList);
    m_channelStack = new QStackedWidget;
    m_channelStack->addWidget(m_channelList);
    auto *noChannels = cascadeText(Luro::tr(QStringLiteral("No channels")), N3::muted().rgba(), 13, QFont::Normal);
    noChannels->setObjectName(QStringLiteral("cascade-no-channels"));
    noChannels->setAlignment(Qt::AlignCenter);
    m_channelStack->addWidget(noChannels);
    m_channelTag = frameCascadeColumn(m_channelColumn, Luro::tr(QStringLiteral("Channels")), m_channelStack);
    m_groupDim = new CascadeColumnDim(m_groupColumn);
    m_channelDim = new CascadeColumnDim(m_channelColumn);

    // Workspace column.
    m_workspaceColumn = new CascadeSurface(m_stage);
    m_workspaceColumn->setObjectName(QStringLiteral("cascade-workspace-column"));
    auto *wsBox = new QVBoxLayout(m_workspaceColumn);
    const int pad = qRound(Ui::u(13));
    wsBox->setContentsMargins(pad, pad, pad, pad);
    m_workspaceStack = new QStackedWidget;
    wsBox->addWidget(m_workspaceStack);
    m_nothing = cascadeText(Luro::tr(QStringLiteral("Nothing to show")), N3::muted().rgba(), 13, QFont::Normal);
    m_nothing->setObjectName(QStringLiteral("cascade-nothing"));
    m_nothing->setAlignment(Qt::AlignCenter);
    m_workspaceStack->addWidget(m_nothing);

    new CascadeConnector(m_anchors, m_stage);

    // Header, step trail and the framed stage.
    m_header = new QWidget;
    column->addWidget(m_header);
    m_steps = new QWidget;
    column->addWidget(m_steps);
    auto *framePad = new QWidget;
    auto *frameBox = new QVBoxLayout(framePad);
    const int gutter = qRound(Ui::u(Layout::gutter(this)));
    frameBox->setContentsMargins(gutter, 0, gutter, gutter);
    frameBox->addWidget(m_stage);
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
    return m_workspace ? m_workspace->preview() : nullptr;
}

QWidget *LiveCascadeView::addSourceButton() const
{
    auto *offer = static_cast<AddSourceOffer *>(m_addSource);
    return offer ? offer->button() : nullptr;
}

qreal LiveCascadeView::channelRowExtent() const
{
    const QSizeF screen = Ui::screen();
    const bool portraitSmall = screen.height() > screen.width() && screen.width() < 600;
    const qreal t = Ui::textScale() * Ui::scale();
    const qreal base = m_narrow ? 90 : 120;
    const qreal extent = base + (portraitSmall ? 16 : 0) + 28 * std::clamp<qreal>(t - 1, 0, 0.5)
                         + 60 * std::clamp<qreal>(t - 1.5, 0, 1) + (m_narrow ? 32 * std::clamp<qreal>(t - 1, 0, 0.5) : 0);
    return Ui::u(extent);
}

qreal LiveCascadeView::groupRowExtent() const
{
    return Ui::u(m_narrow ? 47 : 84);
}

int LiveCascadeView::focusNodes() const
{
    return m_groupList->tileCount() + m_channelList->tileCount() + 4 + (m_viewButton ? 1 : 0);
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
    if (m_headerNarrow != m_narrow)
        buildHeader();
    const int stepsWanted = Ui::screen().height() >= 480 ? int(m_selection.zone()) : -1;
    if (m_stepsShown != stepsWanted)
        buildSteps();
    const int groupExtent = qRound(groupRowExtent());
    const int channelExtent = qRound(channelRowExtent());
    if (m_groupList->itemRect(0).height() != groupExtent) {
        m_groupList->setUniformExtent(groupExtent);
        m_groupList->setCount(m_groupList->count());
    }
    if (m_channelList->itemRect(0).height() != channelExtent) {
        m_channelList->setUniformExtent(channelExtent);
        m_channelList->setCount(m_channelList->count());
    }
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
    if (!m_stage)
        return;
    const int w = m_stage->width();
    const int h = m_stage->height();
    const QSizeF screen = Ui::screen();
    const bool landscape = screen.width() > screen.height();
    int groupWidth = 0;
    int channelWidth = 0;
    if (!m_narrow) {
        groupWidth = qRound(0.205 * w);
        channelWidth = qRound(0.29 * w);
    } else {
        groupWidth = landscape || screen.width() >= 600 ? qRound(std::clamp(0.3 * w, Ui::u(160), Ui::u(250)))
                                                        : qRound(0.47 * w);
        channelWidth = m_workspaceOpen ? 0 : w - groupWidth - 1;
    }
    const bool channelsShown = !m_narrow || !m_workspaceOpen;
    const bool workspaceShown = !m_narrow || m_workspaceOpen;
    m_groupColumn->setGeometry(0, 0, groupWidth, h);
    QList<int> dividers{groupWidth};
    int x = groupWidth + 1;
    m_channelColumn->setVisible(channelsShown);
    if (channelsShown) {
        m_channelColumn->setGeometry(x, 0, channelWidth, h);
        x += channelWidth;
        if (workspaceShown) {
            dividers << x;
            x += 1;
        }
    }
    m_workspaceColumn->setVisible(workspaceShown);
    if (workspaceShown)
        m_workspaceColumn->setGeometry(x, 0, std::max(0, w - x), h);
    m_stage->dividers = dividers;
    m_stage->update();
    scheduleMeasure();
}

void LiveCascadeView::refresh()
{
    if (!m_state)
        return;
    AppState &state = *m_state;
    const QList<LiveGroup> groups = state.liveGroupList(LiveGroupOrder::cascade);
    const bool groupsChanged = groups != m_groups;
    m_groups = groups;
    m_selection.setGroupCount(int(m_groups.size()));
    if (groupsChanged)
        m_groupList->setCount(int(m_groups.size()));
    else
        for (int i = 0; i < m_groups.size(); ++i)
            m_groupList->rebind(i);

    const QString groupId = m_groups.isEmpty() ? QStringLiteral("*") : m_groups.at(m_selection.groupIndex()).id;
    const QList<MediaItem> channels = state.liveGroupChannels(groupId);
    const bool channelsChanged = groupId != m_channelsOf || channels.constData() != m_channels.constData()
                                 || channels.size() != m_channels.size();
    m_channels = channels;
    m_channelsOf = groupId;
    m_selection.setChannelCount(int(m_channels.size()));
    if (channelsChanged) {
        m_channelList->setCount(int(m_channels.size()));
    } else {
        const auto [first, last] = m_channelList->visibleRange();
        for (int i = std::max(0, first - 3); first >= 0 && i <= last + 3; ++i)
            m_channelList->rebind(i);
    }
    m_channelStack->setCurrentIndex(m_channels.isEmpty() ? 1 : 0);
    updateWorkspace();
    updateColumns();
}

void LiveCascadeView::updateWorkspace()
{
    if (!m_state)
        return;
    const bool hasChannel = !m_channels.isEmpty();
    if (!hasChannel) {
        const bool offer = m_state->nothingAddedYet();
        if (offer && !m_addSource) {
            m_addSource = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{});
            m_workspaceStack->addWidget(m_addSource);
        }
        m_workspaceStack->setCurrentWidget(offer ? m_addSource : m_nothing);
    } else {
        const MediaItem &channel = m_channels.at(m_selection.currentChannel());
        const bool favourite = m_state->library().isFavouriteChannel(channel.key());
        if (!m_workspace) {
            LiveWorkspace::Hooks hooks;
            hooks.onFocus = [this](int r, int c) { buttonFocused(r, c); };
            hooks.onAction = [this](int r, int c) { runAction(r, c); };
            hooks.onWatch = [this] { detach(watch(m_selection.currentChannel()), QStringLiteral("Watching a channel")); };
            m_workspace = new LiveWorkspace(*m_state, channel, m_parts.preview, std::move(hooks));
            m_workspaceStack->addWidget(m_workspace);
            m_anchors->setPanel(m_workspace->frame());
        }
        m_workspace->showChannel(channel, favourite, !m_narrow);
        m_workspaceStack->setCurrentWidget(m_workspace);
    }
    if (CascadeBreadcrumb *crumb = m_breadcrumb) {
        QStringList parts{Luro::tr(QStringLiteral("Live TV"))};
        if (!m_groups.isEmpty())
            parts << liveGroupLabel(m_groups.at(m_selection.groupIndex()));
        if (hasChannel && !m_narrow)
            parts << Luro::bidi(m_channels.at(m_selection.currentChannel()).name());
        crumb->setParts(parts);
    }
    scheduleMeasure();
}

void LiveCascadeView::updateColumns()
{
    const Zone zone = m_selection.zone();
    m_groupColumn->setDecoration(Zodovad::panel(zone == Zone::context));
    m_channelColumn->setDecoration(Zodovad::panel(zone == Zone::media));
    m_workspaceColumn->setDecoration(Zodovad::panel(zone == Zone::workspace));
    m_groupDim->setVisible(zone == Zone::media);
    m_channelDim->setVisible(zone == Zone::context);
    m_groupDim->raise();
    m_channelDim->raise();
    m_groupTag->setVisible(zone == Zone::context);
    m_channelTag->setVisible(zone == Zone::media);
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
    const bool channelsShown = !m_narrow || !m_workspaceOpen;
    const bool workspaceShown = (!m_narrow || m_workspaceOpen) && m_workspace
                                && m_workspaceStack->currentWidget() == m_workspace;
    const QWidget *groupRow = m_groupList->tileAt(m_selection.groupIndex());
    const QWidget *channelRow = channelsShown ? m_channelList->tileAt(m_selection.focusedChannel()) : nullptr;
    m_anchors->measure(groupRow, workspaceShown, channelRow);
}

// ---- Rows --------------------------------------------------------------------------------------

void LiveCascadeView::bindGroup(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_groups.size())
        return;
    const LiveGroup &group = m_groups.at(index);
    const QSizeF screen = Ui::screen();
    const bool wideScreen = screen.width() >= 600;
    GroupRowData data{liveGroupGlyph(group), liveGroupLabel(group), group.count, index == m_selection.groupIndex(), !m_narrow,
                      wideScreen || screen.width() > screen.height(), wideScreen};
    static_cast<GroupRowFace *>(tile->content())->set(std::move(data));
    tile->setObjectName(QStringLiteral("g-") + group.id);
    tile->setQuickFlash(true);
    QPointer<LiveCascadeView> self = this;
    tile->setOnTap([self, index] {
        if (self)
            detach(self->groupActivated(index), QStringLiteral("Opening a channel group"));
    });
}

void LiveCascadeView::bindChannel(FocusTile *tile, int index)
{
    if (index < 0 || index >= m_channels.size() || !m_state)
        return;
    const MediaItem &channel = m_channels.at(index);
    const QSizeF screen = Ui::screen();
    const bool wideScreen = screen.width() >= 600;
    auto *face = static_cast<ChannelRowFace *>(tile->content());
    EpgService &epg = m_state->epg();
    const QDateTime now = m_state->clock().now();
    face->set(ChannelRowData{channel, index == m_selection.focusedChannel(), !m_narrow, wideScreen || screen.width() > screen.height(),
                             wideScreen, epg.nowOn(channel, now), now});
    QPointer<VirtualList> list = m_channelList;
    face->follow(epg.watch(channel), [list, index] {
        if (list)
            list->rebind(index);
    });
    // Copies of one channel share a key: the position tells them apart.
    tile->setObjectName(QStringLiteral("c-%1-%2").arg(index).arg(channel.key()));
    QPointer<LiveCascadeView> self = this;
    tile->setOnTap([self, index] {
        if (self)
            self->channelActivated(index);
    });
}

// ---- Selection ---------------------------------------------------------------------------------

void LiveCascadeView::groupFocused(int index)
{
    if (!m_selection.highlightGroup(index))
        return;
    if (m_watching || m_askingPin)
        return;
    if (m_pointerScrolling) {
        QPointer<LiveCascadeView> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_pointerScrolling)
                self->m_channelList->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    enter(Zone::context);
    // A locked group is only highlighted while the focus passes; OK or Right asks the PIN.
    if (m_state && m_state->isLockedGroup(m_groups.at(index).id))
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
    if (!m_state || index == m_selection.groupIndex() || index < 0 || index >= m_groups.size())
        co_return;
    QPointer<LiveCascadeView> self = this;
    const QString id = m_groups.at(index).id;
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
    const auto found = std::find_if(m_groups.cbegin(), m_groups.cend(), [&](const LiveGroup &g) { return g.id == id; });
    if (found == m_groups.cend())
        co_return;
    ++m_restGeneration;
    g_rememberedGroup = id;
    g_rememberedChannel.reset();
    m_selection.selectGroup(int(found - m_groups.cbegin()));
    m_workspaceOpen = false;
    refresh();
    m_channelList->verticalScrollBar()->setValue(0);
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
        m_channelList->rebind(*old);
        m_channelList->rebind(index);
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
    if (!self || generation != self->m_restGeneration || index >= self->m_channels.size())
        co_return;
    self->m_selection.makeCurrent(index);
    self->updateWorkspace();
}

void LiveCascadeView::channelFocused(int index)
{
    if (index < 0 || index >= m_channels.size())
        return;
    setChannel(index);
    enter(Zone::media);
    if (LivePreview *p = preview())
        p->schedule(m_channels.at(index));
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
    if (m_channels.isEmpty())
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
    if (m_workspace) {
        QPointer<CascadeButton> button = m_workspace->button(row == 0 ? 0 : 1 + column);
        QTimer::singleShot(0, this, [button] {
            if (button && button->tile()->hasFocus())
                revealGently(button, std::chrono::milliseconds(100));
        });
    }
}

void LiveCascadeView::focusRow(VirtualList *list, int index, int count)
{
    if (count <= 0)
        return;
    const int i = std::clamp(index, 0, count - 1);
    if (!list->tileAt(i)) {
        // Rows have one extent, so any row's offset is known: one jump puts it in the middle.
        const QRect item = list->itemRect(i);
        const int viewport = list->viewport()->height();
        QScrollBar *bar = list->verticalScrollBar();
        bar->setValue(std::clamp(item.top() - viewport / 2 + item.height() / 2, 0, bar->maximum()));
    }
    list->setCurrentIndex(i, true);
}

void LiveCascadeView::focusGroupRow(int index)
{
    focusRow(m_groupList, index, int(m_groups.size()));
}

void LiveCascadeView::focusChannelRow(int index)
{
    focusRow(m_channelList, index, int(m_channels.size()));
}

void LiveCascadeView::focusButton(int row, int column)
{
    if (!m_workspace || m_workspaceStack->currentWidget() != m_workspace)
        return;
    m_workspace->button(row == 0 ? 0 : 1 + column)->tile()->setFocus(Qt::OtherFocusReason);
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
        if (watched == m_channelList->viewport())
            ownChannelScroll();
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_groupList->viewport())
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
    const Place place = inside(m_viewButton) ? Place::viewButton : inside(m_addSource) ? Place::addSource : Place::row;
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
    m_channelList->setFocus(Qt::MouseFocusReason);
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
        for (int i = 0; i < m_groups.size(); ++i) {
            if (m_groups.at(i).id == id)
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
            for (int i = 0; i < m_channels.size(); ++i) {
                if (m_channels.at(i).key() == *g_rememberedChannel) {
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

void LiveCascadeView::runAction(int row, int column)
{
    if (m_channels.isEmpty())
        return;
    const MediaItem channel = m_channels.at(m_selection.currentChannel());
    if (row == 0) {
        detach(watch(m_selection.currentChannel()), QStringLiteral("Watching a channel"));
    } else if (column == 0) {
        detach(toggleFav(channel), QStringLiteral("Favourite"));
    } else if (column == 1) {
        if (m_actions.openGuide)
            m_actions.openGuide();
    } else {
        detach(multiview(channel), QStringLiteral("Multiview"));
    }
}

QCoro::Task<void> LiveCascadeView::watch(int index)
{
    // One start at a time: a second OK while a link resolves or the player is open is ignored.
    if (m_watching || !m_state || index < 0 || index >= m_channels.size() || m_groups.isEmpty())
        co_return;
    m_watching = true;
    QPointer<LiveCascadeView> self = this;
    AppState &state = *m_state;
    ShellServices &services = m_services;
    const QList<MediaItem> list = m_channels;
    const MediaItem channel = list[index];
    const QString groupId = m_groups.at(m_selection.groupIndex()).id;

    if (LivePreview *p = preview()) {
        SharedOutcome<> suspended;
        detach(cascadeFinishInto(p->suspend(), suspended), QStringLiteral("Preview suspend"));
        auto waiting = waitAtMost(state, suspended, kPreviewWait);
        co_await std::move(waiting);
    }
    if (!self)
        co_return;
    g_rememberedGroup = groupId;
    g_rememberedChannel = channel.key();

    std::optional<QString> failure;
    try {
        auto resolving = state.resolveLivePlaylistAt(list, index);
        const QPair<QList<Playable>, int> playlist = co_await std::move(resolving);
        if (!self)
            co_return;
        auto playing = services.openPlayer(self, LivePlaylist{playlist.first, playlist.second});
        co_await std::move(playing);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return;
    self->restoreAfterWatch(groupId, channel.key(), index);
    if (failure)
        showLiveNotice(self, *failure);
    if (LivePreview *p = self->preview()) {
        try {
            auto resuming = p->resume(channel);
            co_await std::move(resuming);
        } catch (...) {
        }
    }
}

void LiveCascadeView::restoreAfterWatch(const QString &groupId, const QString &key, int index)
{
    refresh();
    int b = -1;
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups.at(i).id == groupId) {
            b = i;
            break;
        }
    }
    if (b >= 0) {
        m_selection.returnToGroup(b);
        refresh();
        int c = -1;
        if (index < m_channels.size() && m_channels.at(index).key() == key) {
            c = index;
        } else {
            for (int i = 0; i < m_channels.size(); ++i) {
                if (m_channels.at(i).key() == key) {
                    c = i;
                    break;
                }
            }
        }
        if (c >= 0) {
            ++m_restGeneration;
            const int old = m_selection.focusedChannel();
            m_selection.returnToChannel(c);
            m_channelList->rebind(old);
            refresh();
        }
    }
    FocusTile *groupRow = b >= 0 ? m_groupList->tileAt(b) : nullptr;
    if (b >= 0 && !m_channels.isEmpty() && !(groupRow && groupRow->hasFocus())) {
        focusChannelRow(m_selection.focusedChannel());
        enter(Zone::media);
    }
    // The focus the closing player hands back arrives on a later turn: it must not choose a group.
    QPointer<LiveCascadeView> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_watching = false;
    });
}

QCoro::Task<void> LiveCascadeView::toggleFav(MediaItem channel)
{
    if (!m_state)
        co_return;
    LibraryStore &library = m_state->library();
    // Keep the selected group by id: the favourites group may come or go before it.
    const QString groupId = m_groups.isEmpty() ? QString() : m_groups.at(m_selection.groupIndex()).id;
    library.toggleFavouriteChannel(channel.key());
    const bool now = library.isFavouriteChannel(channel.key());
    showLiveNotice(this, Luro::tr(now ? QStringLiteral("{0} added to Favourites") : QStringLiteral("{0} removed from Favourites"),
                                  {channel.name()}));
    const QList<LiveGroup> groups = m_state->liveGroupList(LiveGroupOrder::cascade);
    m_selection.setGroupCount(int(groups.size()));
    for (int i = 0; i < groups.size(); ++i) {
        if (groups[i].id == groupId) {
            m_selection.returnToGroup(i);
            break;
        }
    }
    refresh();
    co_return;
}

QCoro::Task<void> LiveCascadeView::multiview(MediaItem channel)
{
    QPointer<LiveCascadeView> self = this;
    if (LivePreview *p = preview()) {
        auto stopping = p->stop();
        co_await std::move(stopping);
    }
    if (!self)
        co_return;
    if (m_parts.openMultiview) {
        auto opening = m_parts.openMultiview(this, channel);
        co_await std::move(opening);
    } else if (Navigator *nav = Navigator::of(this)) {
        auto pushing = nav->push(new StandInPage(QStringLiteral("Multiview")));
        co_await std::move(pushing);
    }
    if (!self)
        co_return;
    if (LivePreview *p = self->preview()) {
        auto playing = p->play(channel);
        co_await std::move(playing);
    }
}
