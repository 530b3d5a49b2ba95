/*
 * Builds the home for the layout named in the settings and rebuilds it in place as the app state
 * changes. The triggers meet in refresh, which gathers the inputs, makes a new surface if the
 * layout differs, and then fills either a whole page widget or a list of header, tiles or
 * pictures, and rows. The list is measured on a later turn and built again as long as its fit
 * changes. User actions mostly come back through run, which calls the shell's callbacks or
 * detaches a coroutine. Flags keep builds from nesting and queued work from piling up.
 */
#include "ui/screens/home/dashboard_screen.h"

#include "platform/detach.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/dash_grid_view.h"
#include "ui/screens/home/dash_showcase.h"
#include "ui/screens/home/dash_tile.h"
#include "ui/screens/home/edit_tile.h"
#include "ui/screens/home/home_header_block.h"
#include "ui/screens/home/home_header_named.h"
#include "ui/screens/home/home_header_dialogs.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/basic_dashboard.h"
#include "ui/screens/home/pathway_dashboard.h"
#include "ui/screens/live/shared/watch_channels.h"
#include "ui/screens/shell/shell_services.h"

#include <QApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Says which part of the picture stays in view. Layouts not named here get it centred.
Qt::Alignment pictureAlignment(const QString &layout)
{
    if (layout == QLatin1String("split"))
        return Qt::AlignVCenter | Qt::AlignRight;
    if (layout == QLatin1String("classic"))
        return Qt::AlignTop | Qt::AlignHCenter;
    return Qt::AlignCenter;
}

// One near-black at three strengths: alpha 105 near the middle leaves the picture clearest there,
// and 190 at the far end covers it most.
StillBackdrop::Diagonal homeScrim()
{
    return {{{0, QColor(4, 7, 13, 150)}, {0.48, QColor(4, 7, 13, 105)}, {1, QColor(4, 7, 13, 190)}}};
}

// The surface of one layout: the backdrop and the list over it, both filling it.
class HomeSurface final : public QWidget
{
public:
    using QWidget::QWidget;
    // Setting this lays nothing out by itself, so makeSurface fills it before the surface joins
    // the column and gets its size.
    QList<QWidget *> layers;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        for (QWidget *layer : std::as_const(layers))
            layer->setGeometry(rect());
    }
};

} // namespace

DashboardScreen::DashboardScreen(ShellServices &services, DashboardCallbacks callbacks, QWidget *parent)
    : QWidget(parent), m_services(services), m_callbacks(std::move(callbacks)), m_refreshTimer(new QTimer(this)),
      m_column(new QVBoxLayout(this)), m_showcaseMemory(std::make_unique<ShowcaseMemory>())
{
    // The timer is only prepared here. startOnce starts it after the first show.
    m_refreshTimer->setInterval(kRefreshEvery);
    connect(m_refreshTimer, &QTimer::timeout, this, &DashboardScreen::refresh);
    setObjectName(QStringLiteral("home-dashboard"));
    // Not a scope of its own: Left from the first column reaches the shell's rail. While the page
    // holds the focus itself (no tile shown), the first arrow key finds a control by geometry.
    setFocusPolicy(Qt::StrongFocus);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
}

// Defined here because the unique_ptr needs the full ShowcaseMemory type to delete it, and the
// header only declares the name.
DashboardScreen::~DashboardScreen() = default;

QWidget *DashboardScreen::showcase() const
{
    // The conversion to QWidget needs the full class, which the header does not include.
    return m_showcase;
}

AppState *DashboardScreen::state()
{
    // Looked up on first use, since the screen may not yet be under its AppScope when it is
    // constructed. The connections are made once per state found. m_state is a QPointer, so a
    // destroyed state reads as null and is looked up again. Callers must be ready for null.
    if (!m_state) {
        m_state = AppScope::tryOf(this);
        if (!m_state)
            return nullptr;
        connect(&m_state->library(), &LibraryStore::changed, this, &DashboardScreen::refresh);
        connect(&m_state->guide(), &GuideIndex::changed, this, &DashboardScreen::refresh);
    }
    return m_state;
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Built before focusLater, so that there are controls to choose from when it runs.
    refresh();
    focusLater();
    // Show events repeat as the page comes and goes, but the first load belongs to the first one.
    // The zero timer lets this event finish before the loading begins.
    if (!m_started) {
        m_started = true;
        QPointer<DashboardScreen> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->startOnce();
        });
    }
}

void DashboardScreen::focusLater()
{
    // After the tiles' own first focus, which they take on the turn they are shown.
    QPointer<DashboardScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        // Another page lies over this one, so taking the focus would pull it away from what the
        // user sees.
        if (const Navigator *nav = Navigator::of(self); nav && !nav->isTop(self))
            return;
        // The pathway and basic pages name their first focus, given once they are first shown on top.
        if (self->m_page && !self->m_pageFocusPlaced) {
            // Set before the attempt, so the page's own choice is tried once per surface even if
            // that control cannot take focus. Later calls go on to the remembered control instead.
            self->m_pageFocusPlaced = true;
            if (QWidget *first = self->m_page->firstFocus(); first && TvFocusPolicy::canTakeFocus(first)) {
                first->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // A control inside the page keeps its focus. Focus on the screen itself does not count, as
        // it is just the last resort below.
        QWidget *focus = QApplication::focusWidget();
        if (focus && focus != self && self->isAncestorOf(focus))
            return;
        // Qt remembers the child focused last within the surface even while the focus is
        // elsewhere. That brings the user back to the same control when the page is shown again.
        QWidget *last = self->m_surface ? self->m_surface->focusWidget() : nullptr;
        if (!last || !TvFocusPolicy::canTakeFocus(last))
            last = self->m_grid && self->m_grid->isVisible() ? self->m_grid->tiles().first() : nullptr;
        if (last && TvFocusPolicy::canTakeFocus(last))
            last->setFocus(Qt::OtherFocusReason);
        else
            self->setFocus(Qt::OtherFocusReason);
    });
}

void DashboardScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Crossing the compact limit changes what is built, so it needs a full refresh. Other size
    // changes need no more than a new measurement. Without a surface there is nothing to rebuild,
    // and showEvent makes the first one.
    if (m_surface && Layout::compact(this) != m_builtCompact)
        refresh();
    scheduleMeasure();
}

void DashboardScreen::startOnce()
{
    AppState *st = state();
    if (!st)
        return;
    m_refreshTimer->start();
    detach(loadLive(), QStringLiteral("Home catalogue"));
    QPointer<DashboardScreen> self = this;
    // The test passed along turns false once the screen is hidden or destroyed.
    detach(st->sources().refreshAccountInfo([self] { return self && self->isVisible(); }),
           QStringLiteral("Home account status"));
    detach(st->accounts().checkLiveExtras(), QStringLiteral("Home TV accounts"));
}

QCoro::Task<void> DashboardScreen::loadLive()
{
    // The state may be destroyed while the coroutine is suspended, so the pointer is tested after
    // the first wait. From there on the screen itself is not touched.
    QPointer<AppState> st = state();
    if (!st)
        co_return;
    // The guide is asked for after the catalogue has loaded. A failure in the catalogue therefore
    // skips the guide too, and either failure ends here quietly.
    try {
        auto loading = st->catalogues().ensureLoaded(MediaKind::live);
        co_await std::move(loading);
        if (!st)
            co_return;
        auto guide = st->guideAccess().ensureGuide();
        co_await std::move(guide);
    } catch (...) {
    }
}

void DashboardScreen::askLoadWhileIdle()
{
    // Called on each build, so a live catalogue that is idle again gets loaded without a visit to
    // another page.
    AppState *st = state();
    if (!st || m_loadPending || !st->sources().live() || st->catalogues().stateOf(MediaKind::live) != LoadState::idle)
        return;
    // Covers the turn between asking and loading, when the catalogue still reads idle and a second
    // refresh would queue the same load again.
    m_loadPending = true;
    QPointer<DashboardScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_loadPending = false;
        if (self->isVisible())
            detach(self->loadLive(), QStringLiteral("Home catalogue"));
    });
}

void DashboardScreen::refresh()
{
    // Signals raised during a build can lead back here, and a nested build could delete the
    // surface being filled. A hidden page skips the work because showEvent refreshes it anyway.
    if (m_building || !isVisible())
        return;
    // Also fills m_state, which content() uses without a test of its own.
    if (!state())
        return;
    m_building = true;
    askLoadWhileIdle();
    content();
    ++m_builds;
    m_building = false;
}

void DashboardScreen::makeSurface(const QString &layout)
{
    // Deleting the surface deletes its children with it, so the plain pointers below are cleared
    // before anything can use them. m_surface is a QPointer and clears itself.
    if (m_surface)
        delete m_surface;
    m_layout = layout;
    m_list = nullptr;
    m_pageFocusPlaced = false;
    m_header = nullptr;
    m_grid = nullptr;
    m_showcase = nullptr;
    m_rows = nullptr;
    m_mainSlot = nullptr;
    m_listColumn = nullptr;
    auto *surface = new HomeSurface(this);
    surface->setObjectName(QStringLiteral("cascade-home-") + layout);
    const QString asset = N3::glassy() ? QStringLiteral("assets/look/glass/backdrop.webp")
                                       : QStringLiteral("assets/cascade/cascade-home-background.jpg");
    auto *backdrop = new StillBackdrop(asset, pictureAlignment(layout), homeScrim(), surface);
    backdrop->setObjectName(QStringLiteral("cascade-home-background"));
    if (layout == QLatin1String("pathway") || layout == QLatin1String("basic")) {
        makePage(layout, surface);
        surface->layers = {backdrop->placed(), m_page};
        m_surface = surface;
        m_column->addWidget(surface);
        surface->show();
        m_column->activate(); // the page has its width before its sections are made
        return;
    }
    // A page from the layout before went with its surface. content() chooses its path by this
    // pointer, so it must be null for the list layouts.
    m_page = nullptr;

    m_list = new QScrollArea(surface);
    m_list->setObjectName(QStringLiteral("home-list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_list->viewport()->setAutoFillBackground(false);
    // Has no parent until setWidget hands it to the scroll area further down.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("home-list-body"));
    m_listColumn = new QVBoxLayout(body);
    m_listColumn->setSpacing(0);

    HomeHeaderBlock::Actions actions;
    actions.onUsers = [this] { detach(users(), QStringLiteral("Users")); };
    actions.onSettings = [this] { runKind(DashAction::Kind::settings); };
    actions.onKids = [this] { runKind(DashAction::Kind::kids); };
    m_header = new HomeHeaderBlock(std::move(actions), body);
    m_listColumn->addWidget(m_header);

    m_grid = new DashGridView([this](const DashAction &a) { run(a); }, [this](int slot) { editSlot(slot); });
    m_mainSlot = new TvGroup(m_grid, body);
    m_mainSlot->setObjectName(QStringLiteral("home-main"));
    m_listColumn->addWidget(m_mainSlot);
    ShowcaseActions pictures;
    pictures.openLive = [this] {
        if (m_callbacks.onOpenLive)
            m_callbacks.onOpenLive(QStringLiteral("saved"), std::nullopt);
    };
    pictures.openGuide = [this] {
        if (m_callbacks.onOpenLive)
            m_callbacks.onOpenLive(QStringLiteral("guide"), std::nullopt);
    };
    pictures.browseFilms = [this] { browse(MediaKind::movie); };
    pictures.browseSeries = [this] { browse(MediaKind::series); };
    pictures.moviesAndShows = [this] {
        if (m_callbacks.onMoviesAndShows)
            m_callbacks.onMoviesAndShows();
    };
    // The channel list is read when a picture is activated, not when it is made, so playback gets
    // the list of that moment.
    pictures.playChannel = [this](const MediaItem &channel) {
        if (AppState *st = state())
            playChannelIn(channel, st->liveLists().liveChannels());
    };
    m_showcase = new DashShowcase(*m_showcaseMemory, std::move(pictures), body);
    // Hidden at first, as content() decides between the pictures and the tiles on each build.
    m_showcase->hide();
    m_listColumn->addWidget(m_showcase);
    m_rows = new HomeRows([this](const MediaItem &channel, const QList<MediaItem> &channels) { playChannelIn(channel, channels); },
                          [this] { refresh(); }, body);
    connect(m_rows, &HomeRows::focusLost, this, &DashboardScreen::focusLater);
    m_listColumn->addWidget(m_rows);
    // Keeps the parts together at the top when they are shorter than the viewport.
    m_listColumn->addStretch(1);
    m_list->setWidget(body);
    body->setAutoFillBackground(false); // the backdrop shows through the list
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &DashboardScreen::scheduleMeasure);

    surface->layers = {backdrop->placed(), m_list};
    m_surface = surface;
    m_column->addWidget(surface);
    surface->show();
}

void DashboardScreen::makePage(const QString &layout, QWidget *surface)
{
    HomePageActions actions;
    actions.openLive = [this](QString view) {
        if (m_callbacks.onOpenLive)
            m_callbacks.onOpenLive(std::move(view), std::nullopt);
    };
    actions.settings = [this] { runKind(DashAction::Kind::settings); };
    actions.sport = [this] { runKind(DashAction::Kind::sport); };
    actions.moviesAndShows = [this] { runKind(DashAction::Kind::moviesAndShows); };
    actions.browse = [this](MediaKind kind) { browse(kind); };
    actions.users = [this] { detach(users(), QStringLiteral("Users")); };
    actions.kids = [this] { runKind(DashAction::Kind::kids); };
    actions.playChannel = [this](const MediaItem &channel, const QList<MediaItem> &channels) { playChannelIn(channel, channels); };
    actions.refreshHome = [this] { refresh(); };
    // Points into the screen, not the surface, so the slot stays valid when the page is replaced
    // by another.
    actions.profileFocus = &m_profileFocus;
    if (layout == QLatin1String("basic"))
        m_page = new BasicDashboard(std::move(actions), surface);
    else
        m_page = new PathwayDashboard(std::move(actions), surface);
    // The page is itself a scroll area and stands in for the list. measureFit still leaves it
    // alone, because m_header stays null for these layouts.
    m_list = m_page;
    connect(m_page, &HomeLayoutPage::focusLost, this, &DashboardScreen::focusLater);
}

// One build, called by refresh with m_state set. The live facts are updated first because
// gathering the inputs reads them.
void DashboardScreen::content()
{
    AppState &st = *m_state;
    const bool compact = Layout::compact(this);
    const double gutter = Layout::gutter(this);
    m_live.update(st);
    m_inputs = HomeInputs::gather(st, m_live);

    const QString layout = st.settings().browse().dashboardLayout();
    if (!m_surface || layout != m_layout)
        makeSurface(layout);
    // These pages lay out their own sections, so the tiles, the rows and the measuring below are
    // skipped.
    if (m_page) {
        m_builtCompact = compact;
        m_page->update(st, m_inputs);
        return;
    }

    // The position in the stored list is the slot number, which the tile later hands back for
    // editing.
    const QStringList slotValues = st.settings().browse().dashSlots();
    m_tileData.clear();
    for (int i = 0; i < slotValues.size(); ++i)
        m_tileData << slotTile(st, m_live, slotValues[i], i, m_inputs.sportOnNow);

    const bool pictures = HomeLayouts::showsPictures(layout, compact);
    m_header->refresh(st, pictures);

    m_builtCompact = compact;
    if (pictures) {
        m_mainSlot->hide();
        m_showcase->show();
        // The height comes from the last measurement. The first build uses the default fit, and
        // measureFit corrects it on a later turn.
        m_showcase->setLayout(layout, m_fit.fitHeight);
    } else {
        m_showcase->hide();
        m_grid->setTiles(m_tileData, layout, compact, m_fit.fitHeight);
        m_mainSlot->show();
    }
    m_rows->update(m_inputs, st.clock().now());
    m_rows->setSpacer(m_fit.spacerIndex, m_fit.spacerHeight);
    m_listColumn->setContentsMargins(int(std::round(gutter)), int(std::round(Ui::u(compact ? 12 : 20))),
                                     int(std::round(gutter)), int(std::round(Ui::u(40))));
    // The widgets have their new geometry only after the layout has run, so measuring here
    // directly would read the old one.
    scheduleMeasure();
}

void DashboardScreen::scheduleMeasure()
{
    // Scrolling and resizing call this many times in a row. The flag folds them into one
    // measurement on the next turn.
    if (m_measurePending || !m_surface)
        return;
    m_measurePending = true;
    QPointer<DashboardScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_measurePending = false;
        self->measureFit();
    });
}

void DashboardScreen::measureFit()
{
    if (!isVisible() || !m_list || !m_header || !m_header->isVisible())
        return;
    // Applies any pending layout now, or the boxes below could hold positions from before the last
    // build.
    if (QLayout *l = m_list->widget() ? m_list->widget()->layout() : nullptr)
        l->activate();
    HomeFitBoxes boxes;
    boxes.scroll = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    boxes.visibleHeight = m_list->viewport()->height();
    // Positions are relative to the viewport and shift with scrolling. A header 20 down in the
    // body reads -30 after scrolling by 50, and the scroll value passed along allows the 20 to be
    // recovered.
    boxes.headerTop = m_header->mapTo(m_list->viewport(), QPoint(0, 0)).y();
    boxes.headerHeight = m_header->height();
    for (const QRect &row : m_rows->rowBoxes(m_list->viewport()))
        boxes.rows << HomeFitRow{double(row.top()), double(row.height())};
    // An empty result ends the loop. A new fit leads through refresh and content() to another
    // measurement, so returning one for an unchanged fit would rebuild the page turn after turn.
    const std::optional<HomeFit> next = measureHomeFit(boxes, m_fit, Ui::scale());
    if (!next)
        return;
    m_fit = *next;
    ++m_fitPasses;
    refresh();
}

void DashboardScreen::run(const DashAction &action)
{
    using Kind = DashAction::Kind;
    // Callbacks the shell left unset are skipped, so such an action does nothing.
    auto call = [](const std::function<void()> &f) {
        if (f)
            f();
    };
    switch (action.kind) {
    case Kind::openLive:
        if (m_callbacks.onOpenLive)
            m_callbacks.onOpenLive(action.view, action.group);
        break;
    case Kind::sport: call(m_callbacks.onSport); break;
    case Kind::moviesAndShows: call(m_callbacks.onMoviesAndShows); break;
    case Kind::search: call(m_callbacks.onSearch); break;
    case Kind::settings: call(m_callbacks.onSettings); break;
    case Kind::openApp:
        if (m_callbacks.onOpenApp && action.app)
            m_callbacks.onOpenApp(*action.app);
        break;
    case Kind::multiview: detach(m_services.openMultiview(this, action.channels), QStringLiteral("Multiview")); break;
    case Kind::kids: detach(m_services.startKidsMode(this), QStringLiteral("Kids mode")); break;
    case Kind::playChannel: detach(playChannel(action.channels, action.index), QStringLiteral("Home channel")); break;
    case Kind::changeSlot: changeSlot(action.index); break;
    }
}

// For kinds that need no view, app, channels or index, since those fields keep their defaults.
void DashboardScreen::runKind(DashAction::Kind kind)
{
    DashAction action;
    action.kind = kind;
    run(action);
}

QWidget *DashboardScreen::header() const
{
    return m_header;
}

QCoro::Task<void> DashboardScreen::users()
{
    QPointer<DashboardScreen> self = this;
    auto showing = HomeHeaders::refocusAfter([self] { return showUsersDialog(self); });
    co_await std::move(showing);
}

// Takes the list by value, because the coroutine can still be suspended after the caller's
// reference has gone.
QCoro::Task<void> DashboardScreen::playChannel(QList<MediaItem> channels, int index)
{
    AppState *st = state();
    if (!st)
        co_return;
    auto watching = watchChannels(this, *st, m_services, std::move(channels), index);
    co_await std::move(watching);
}

void DashboardScreen::playChannelIn(const MediaItem &channel, const QList<MediaItem> &channels)
{
    detach(playChannel(channels, HomeRowRules::positionOf(channels, channel)), QStringLiteral("Home channel"));
}

void DashboardScreen::browse(MediaKind kind)
{
    AppState *st = state();
    // Without a state or a film and series source there is nothing to browse, so the user is sent
    // to the movies and shows page instead.
    if (!st || !st->sources().vod()) {
        if (m_callbacks.onMoviesAndShows)
            m_callbacks.onMoviesAndShows();
    } else if (m_callbacks.onBrowse) {
        m_callbacks.onBrowse(kind);
    }
}

SlotEditing DashboardScreen::slotEditing()
{
    // The second member lets the editing functions rebuild the home through refresh.
    return SlotEditing{this, [this] { refresh(); }};
}

void DashboardScreen::editSlot(int slot)
{
    // The leading colons are needed: inside the class the plain name finds this member, which
    // hides the free function. The same holds for changeSlot.
    detach(::editSlot(slotEditing(), slot), QStringLiteral("Edit tile"));
}

void DashboardScreen::changeSlot(int slot)
{
    detach(::changeSlot(slotEditing(), slot), QStringLiteral("Choose a shortcut"));
}
