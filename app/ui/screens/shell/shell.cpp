/*
 * Runs the main frame: it holds the pages, puts the side rail or the bars around them, and swaps
 * in a separate frame for Kids mode. Taps, page callbacks, live requests and the back key change
 * the position or mode through select() and switchMode(), which finish with refresh() when
 * something changed. refresh() builds the destination list when needed, creates visited pages in
 * ensureSlots() and lays them out in place(). m_dests, m_pages, m_index and m_visited speak of the
 * same positions, so a new list needs all of them reset. Coroutines that use the shell after a
 * wait check a QPointer first.
 */
#include "ui/screens/shell/shell.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/guide_time_offer.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/shell/back_rules.h"
#include "ui/screens/shell/live_request.h"
#include "ui/screens/shell/nav_surfaces.h"
#include "ui/screens/shell/rail_layout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr auto kExitArmed = 2000ms;

bool touchForm()
{
    return Ui::isPhone() || Ui::isTablet();
}

} // namespace

// Film mode and Kids mode win over the stored start-up choice, and an unknown choice falls back to
// Home.
StartEntry startEntry(const QString &mode, bool kidsMode, const QString &startup)
{
    if (mode == QLatin1String("vod") || kidsMode)
        return StartEntry::home;
    if (startup == QLatin1String("live"))
        return StartEntry::live;
    if (startup == QLatin1String("last"))
        return StartEntry::last;
    return StartEntry::home;
}

Shell::Shell(ShellServices &services, QWidget *parent)
    : QWidget(parent), m_services(services), m_frame(new QWidget), m_stack(new QStackedWidget(m_frame)),
      m_rail(nullptr), m_bar(new BottomBar(m_frame)), m_top(new TopBar(m_frame)), m_notice(new QLabel(m_frame))
{
    setObjectName(QStringLiteral("shell"));
    setFocusPolicy(Qt::StrongFocus);
    m_state = &AppScope::of(this);
    m_rail = new SideRail(m_frame, m_frame);
    m_backdrop = new ThemeBackdrop(m_frame, this);
    m_notice->setObjectName(QStringLiteral("shell-notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->hide();

    m_rail->setOnSelect([this](int i) { select(i); });
    m_bar->setOnSelect([this](int i) { select(i); });
    // Settings is reached as the last destination, here and in pageOps(), so the list has to keep
    // it at the end.
    m_top->setOnSettings([this] { select(int(m_dests.size()) - 1); });

    // Must be set before the refresh() below, which builds the destination list from it.
    m_mode = state().settings().browse().appMode();
    connect(&liveRequest(), &LiveRequestNotifier::changed, this, &Shell::onLiveRequest);
    QPointer<Shell> self = this;
    // Runs from the event loop, once the refresh() below has built the destinations that
    // openLive() searches. With the shell as context object, the call is dropped if the shell is
    // destroyed first.
    QTimer::singleShot(0, this, [this] { detach(startUp(), QStringLiteral("Start-up entry")); });
    if (Navigator *nav = Navigator::of(parent))
        connect(nav, &Navigator::topChanged, this, &Shell::refresh);
    refresh();
}

Shell::~Shell() = default;

AppState &Shell::state() const
{
    return *m_state;
}

// Makes the list anew from the form factor, mode, Kids mode and remote setting, and throws away
// all pages. m_pages gets one empty slot per destination, so both lists share positions. The old
// m_index and m_visited mean nothing in the new list, so resetDests() and switchMode() reset them
// before they refresh.
void Shell::buildDests()
{
    m_kidsShown = state().kidsMode();
    m_dests = shellDestinations(Ui::form(), m_mode, m_kidsShown, state().settings().setup().phoneRemoteEnabled());
    m_destsBuilt = true;
    for (const auto &page : std::as_const(m_pages)) {
        // Deleted later, not at once, because a page can be the caller: its switchMode callback
        // leads here.
        if (page)
            page->deleteLater();
    }
    m_pages.clear();
    // Removing a widget from the stack does not delete it, and the old pages live on until the
    // event loop runs, so they are taken out by hand.
    while (m_stack->count() > 0)
        m_stack->removeWidget(m_stack->widget(0));
    for (int i = 0; i < m_dests.size(); ++i)
        m_pages.append(nullptr);
}

void Shell::resetDests()
{
    buildDests();
    m_index = 0;
    m_visited = {0};
    refresh();
}

// The callbacks hold a QPointer instead of this, so a page that calls one after the shell is gone
// does nothing.
ShellPageOps Shell::pageOps()
{
    QPointer<Shell> self = this;
    ShellPageOps ops;
    ops.select = [self](int i) { if (self) self->select(i); };
    ops.goHome = [self] { if (self) self->select(0); };
    ops.openLive = [self](QString view, std::optional<QString> group) { if (self) self->openLive(view, group); };
    ops.browse = [self](MediaKind kind) { if (self) self->browseFromHome(kind); };
    ops.switchMode = [self](QString mode) { if (self) self->switchMode(mode); };
    ops.openApp = [self](ExternalApp app) { if (self) detach(self->openApp(std::move(app)), QStringLiteral("Outside app")); };
    ops.showSettings = [self] { if (self) self->select(int(self->m_dests.size()) - 1); };
    ops.showSport = [self] { if (self) self->selectLabel(QStringLiteral("Sport")); };
    ops.showSearch = [self] { if (self) self->selectLabel(QStringLiteral("Search")); };
    return ops;
}

// Creates pages lazily: a destination gets its page on the first refresh after it was visited, and
// keeps it until buildDests() drops it. That way a page keeps its state while another one is in
// front.
void Shell::ensureSlots()
{
    for (int i = 0; i < m_dests.size(); ++i) {
        if (m_pages[i] || !m_visited.contains(i) || !m_dests[i].hasPage())
            continue;
        QWidget *page = m_services.makePage(m_dests[i].page, pageOps());
        m_pages[i] = page;
        m_stack->addWidget(page);
    }
    // A position without a page leaves the stack on the page it already shows.
    if (m_index >= 0 && m_index < m_pages.size() && m_pages[m_index])
        m_stack->setCurrentWidget(m_pages[m_index]);
}

QWidget *Shell::pageAt(int position) const
{
    return position >= 0 && position < m_pages.size() ? m_pages[position].data() : nullptr;
}

bool Shell::filmHome() const
{
    return !touchForm() && m_mode == QLatin1String("vod") && m_index == 0 && !m_kidsShown;
}

// isVisibleTo() tells whether the rail would show once the shell does, so the answer also holds
// before the shell is on screen.
bool Shell::railShown() const
{
    return !m_plainFrame && !m_kidsShown && m_rail->isVisibleTo(this);
}

bool Shell::barShown() const
{
    return !m_plainFrame && !m_kidsShown && m_bar->isVisibleTo(this);
}

bool Shell::topBarShown() const
{
    return !m_plainFrame && !m_kidsShown && m_top->isVisibleTo(this);
}

void Shell::setDisplayFeatures(QList<DisplayFeature> features)
{
    m_features = std::move(features);
    place();
}

// Brings the whole frame in line with the current state and can be called at any time. There are
// three outcomes: a plain frame while Kids mode is changing, the Kids frame, or the normal pages
// with their rail or bars.
void Shell::refresh()
{
    if (!m_state)
        return;
    if (!m_destsBuilt)
        buildDests();
    lookAtGuideClock();

    const bool kids = state().kidsMode();
    // m_kidsShown is the mode the list was built for. When Kids mode goes on, kids is true and
    // m_kidsShown still false, so this pass shows only the plain frame. The queued resetDests()
    // then sets m_kidsShown to true and refreshes again, and that pass takes the Kids branch.
    m_plainFrame = kids != m_kidsShown;
    if (m_plainFrame) {
        m_backdrop->hide();
        if (m_kidsFrame)
            m_kidsFrame->hide();
        update();
        // Several refreshes can come before the event loop runs; the flag makes them share one
        // reset.
        if (!m_resetQueued) {
            m_resetQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_resetQueued = false;
                resetDests();
            });
        }
        return;
    }
    if (m_kidsShown) {
        m_backdrop->hide();
        if (!m_kidsFrame) {
            QPointer<Shell> self = this;
            m_kidsFrame = m_services.makeKidsShell([self] {
                // Passing true skips confirmExitKids(), so the Kids frame must have settled the
                // permission before it calls this.
                if (self)
                    detach(self->exitKids(true), QStringLiteral("Leaving Kids mode"));
            });
            m_kidsFrame->setParent(this);
        }
        m_kidsFrame->setGeometry(rect());
        m_kidsFrame->show();
        return;
    }
    if (m_kidsFrame) {
        // Leaving can start from a callback of this very frame, so it must outlive the current
        // call.
        m_kidsFrame->deleteLater();
        m_kidsFrame = nullptr;
    }
    m_backdrop->show();
    ensureSlots();
    place();
}

// Picks the surfaces for the current size and destination and gives them their geometry. It does
// nothing in the plain and Kids frames, where the normal surfaces are not in use.
void Shell::place()
{
    if (m_plainFrame || m_kidsShown || !m_state)
        return;
    m_backdrop->setGeometry(rect());
    const double u = Ui::scale();
    const QSizeF size(width(), height());
    // The width is compared in interface units: 1280 pixels at scale 1.25 count as 1024.
    const bool wide = Layout::wideAt(size.width() / u);
    const QString label = m_index < m_dests.size() ? m_dests[m_index].label : QString();
    const BrowsePreferences &browse = state().settings().browse();
    // The walnut shelves of Movies or Series take the full width, so the rail gives way to them if
    // they fit the size.
    const bool cabinet = !m_kidsShown && cabinetFits(size) && (m_mode == QLatin1String("vod") || touchForm())
        && ((label == QLatin1String("Movies") && browse.movieBrowseView() == QLatin1String("cabinet"))
            || (label == QLatin1String("Series") && browse.seriesBrowseView() == QLatin1String("cabinet")))
        && browse.cabinetStyle() == QLatin1String("shelves") && browse.cabinetSkin() == QLatin1String("walnut");
    // With the basic dashboard the first destination has no rail either, unless nothing has been
    // added yet. The bottom bar depends on the width alone, so a wide screen without a rail has
    // neither.
    const bool rail = wide && !cabinet
        && (browse.dashboardLayout() != QLatin1String("basic") || m_index != 0 || state().catalogues().nothingAddedYet());
    const bool top = !wide && touchForm();
    const bool bar = !wide;
    const bool rtl = I18n::rtl();

    int pageTop = 0;
    int pageBottom = height();
    m_top->setVisible(top);
    if (top) {
        const int h = 48;
        m_top->setGeometry(0, 0, width(), h);
        // The first destination and Settings go untitled. Labels can hold a line break for the
        // buttons, which becomes a space on the one-line bar.
        const bool titled = m_index != 0 && label != QLatin1String("Settings");
        m_top->setTitle(titled ? std::optional<QString>(Luro::tr(label).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                               : std::nullopt);
        pageTop = h;
    }
    m_bar->setVisible(bar);
    if (bar) {
        const int h = qRound(64 * u);
        m_bar->setDestinations(m_dests, m_index, Ui::form());
        m_bar->setGeometry(0, height() - h, width(), h);
        pageBottom = height() - h;
    }
    m_rail->setVisible(rail);
    if (rail) {
        const QList<DisplayFeature> &features = m_features;
        const auto cutout = leftCameraCutout(features, size);
        const double edge = cutout ? 0 : 0; // no system insets on desktop platforms
        // At scale 1 the rail takes 0 + 76 + 28 = 104, a 76 wide panel with 14 on each side. Left
        // to right, the panel starts at 14 and the pages at 104. Right to left on a 1280 wide
        // shell, the panel starts at 1190 and the pages fill 0 to 1176.
        const int railWidth = qRound(railFloatingWidth(edge, u));
        const int panel = qRound(76 * u);
        const int gap = qRound(14 * u);
        const int x = rtl ? width() - gap - panel : qRound(edge) + gap;
        m_rail->setDestinations(m_dests, m_index);
        m_rail->setScreen(size, 0, features);
        m_rail->setGeometry(x, gap, panel, height() - 2 * gap);
        m_stack->setGeometry(rtl ? 0 : railWidth, pageTop, width() - railWidth, pageBottom - pageTop);
        m_rail->raise();
    } else {
        // The bubble is drawn by m_frame over the pages, so hiding the rail alone would leave it
        // on screen.
        m_rail->bubble()->hide();
        m_stack->setGeometry(0, pageTop, width(), pageBottom - pageTop);
    }
    m_notice->raise();
}

void Shell::resizeEvent(QResizeEvent *)
{
    if (m_kidsFrame)
        m_kidsFrame->setGeometry(rect());
    place();
}

// Paints only the plain frame, when the backdrop and the Kids frame are both hidden.
void Shell::paintEvent(QPaintEvent *)
{
    if (!m_plainFrame)
        return;
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

// The one way to change the current position within a list. Positions out of range are ignored, so
// callers can pass on the result of a label search that found nothing.
void Shell::select(int position)
{
    if (position < 0 || position >= m_dests.size())
        return;
    const Destination &d = m_dests[position];
    // On phones and tablets films share the list with live TV, so a missing film source shows up
    // only here. The sign-in selects the position again once it succeeds.
    if (touchForm() && (d.label == QLatin1String("Movies") || d.label == QLatin1String("Series")) && !state().sources().vod()) {
        detach(signInAndSelect(position), QStringLiteral("Film set-up"));
        return;
    }
    // An action entry leaves m_index alone, so the current page stays selected behind whatever the
    // action opens.
    if (d.hasAction()) {
        runAction(d.action);
        return;
    }
    m_index = position;
    // Has to come before refresh(), because ensureSlots() creates pages only for visited
    // positions.
    m_visited.insert(position);
    refresh();
}

void Shell::runAction(DestAction action)
{
    switch (action) {
    case DestAction::switchToFilms: switchMode(QStringLiteral("vod")); break;
    case DestAction::switchToLive: switchMode(QStringLiteral("live")); break;
    case DestAction::favourites: openLive(QStringLiteral("list"), QStringLiteral("fav")); break;
    case DestAction::kids: detach(m_services.startKidsMode(this), QStringLiteral("Kids mode")); break;
    case DestAction::remote: detach(m_services.openRemote(this), QStringLiteral("Phone remote")); break;
    case DestAction::none: break;
    }
}

QCoro::Task<void> Shell::signInAndSelect(int position)
{
    QPointer<Shell> self = this;
    const bool done = co_await m_services.vodLogin(this);
    // vod() is checked again because select() would otherwise start another sign-in at once.
    // addVodLogin() has the same check for switchMode().
    if (self && done && self->state().sources().vod())
        self->select(position);
}

QCoro::Task<void> Shell::addVodLogin()
{
    QPointer<Shell> self = this;
    const bool done = co_await m_services.vodLogin(this);
    if (self && done && self->state().sources().vod())
        self->switchMode(QStringLiteral("vod"));
}

// Phones and tablets have a single list, so there a mode is just a destination to select.
// Elsewhere the mode decides the list, and a change rebuilds it and starts on its first entry.
void Shell::switchMode(const QString &mode)
{
    if (touchForm()) {
        select(destinationIndex(m_dests, mode == QLatin1String("vod") ? QStringLiteral("Movies") : QStringLiteral("Live TV")));
        return;
    }
    // Without this, choosing the current mode again would throw away every page.
    if (mode == m_mode)
        return;
    if (mode == QLatin1String("vod") && !state().sources().vod()) {
        detach(addVodLogin(), QStringLiteral("Film set-up"));
        return;
    }
    // Storing runs on its own; m_mode changes right away, so the new list does not wait for it.
    detach(state().settings().browse().setAppMode(mode), QStringLiteral("Storing the mode"));
    m_mode = mode;
    buildDests();
    m_index = 0;
    m_visited = {0};
    refresh();
}

void Shell::browseFromHome(MediaKind kind)
{
    if (!touchForm() && m_mode != QLatin1String("vod"))
        switchMode(QStringLiteral("vod"));
    // Looked up after switchMode(), which may have replaced the list and with it the positions.
    select(destinationIndex(m_dests, kind == MediaKind::series ? QStringLiteral("Series") : QStringLiteral("Movies")));
}

void Shell::selectLabel(const QString &label)
{
    const int position = destinationIndex(m_dests, label);
    if (position >= 0)
        select(position);
}

QCoro::Task<void> Shell::openApp(ExternalApp app)
{
    const LaunchResult result = AppLauncher::open(app);
    // Being sent to the store counts as handled, and a hidden shell raises no dialog.
    if (result == LaunchResult::opened || result == LaunchResult::sentToStore || !isVisible())
        co_return;
    const QString text = result == LaunchResult::unsupported
                           ? Luro::tr(QStringLiteral("{0} can only be opened on Android devices."), {app.name})
                           : Luro::tr(QStringLiteral("Install {0} on this device, then try again."), {app.name});
    auto asking = OverlayDialog::ask(this, Luro::tr(QStringLiteral("{0} isn't installed"), {app.name}), text,
                                     {DialogChoice{QStringLiteral("ok"), Luro::tr(QStringLiteral("OK")),
                                                   QStringLiteral("app-missing-ok"), true, true}},
                                     QStringLiteral("app-missing"));
    co_await std::move(asking);
}

// The request is posted before the selection, so it is already waiting when Live TV is selected.
void Shell::openLive(const QString &view, std::optional<QString> group)
{
    liveRequest().post(view, std::move(group));
    select(destinationIndex(m_dests, QStringLiteral("Live TV")));
}

// Also serves requests posted from elsewhere. A change that leaves no request is ignored, and so
// is any request in Kids mode.
void Shell::onLiveRequest()
{
    if (!liveRequest().value() || m_kidsShown)
        return;
    // Film mode has a list of its own, so the mode is switched before the search below.
    if (!touchForm() && m_mode == QLatin1String("vod"))
        switchMode(QStringLiteral("live"));
    for (int i = 0; i < m_dests.size(); ++i) {
        // An entry named Live TV that only runs an action is passed over, as it has no page to
        // show the request.
        if (m_dests[i].label == QLatin1String("Live TV") && m_dests[i].hasPage()) {
            if (i != m_index)
                select(i);
            return;
        }
    }
}

// decideBack() chooses the step from the position, label and exit state, and the hooks let it ask
// the services about open settings, live groups and cascades. This method only carries the step
// out.
void Shell::back()
{
    const QString label = m_index < m_dests.size() ? m_dests[m_index].label : QString();
    BackHooks hooks;
    hooks.settingsBack = [this] { return m_services.settingsBack(); };
    hooks.liveGroupOpen = [this] { return m_services.liveGroupOpen(); };
    hooks.cascadeBack = [this](MediaKind kind) { return m_services.cascadeBack(kind); };
    switch (decideBack({m_exitArmed, m_index, filmHome(), label}, hooks)) {
    case BackStep::exitProgram: m_services.exitProgram(); break;
    case BackStep::handled: break;
    case BackStep::goHome: select(0); break;
    case BackStep::toLiveMode: switchMode(QStringLiteral("live")); break;
    case BackStep::armExit: armExit(); break;
    }
}

void Shell::armExit()
{
    m_exitArmed = true;
    showNotice(Luro::tr(QStringLiteral("Press Esc again to exit")));
    // Each arming gets a new number, so a timer left from an earlier one cannot end it.
    detach(disarmLater(++m_exitGeneration), QStringLiteral("Exit arming"));
    refresh();
}

// Ends the armed state after two seconds, unless a later arming has changed m_exitGeneration in
// the meantime.
QCoro::Task<void> Shell::disarmLater(quint64 generation)
{
    QPointer<Shell> self = this;
    co_await state().timers().sleep(kExitArmed);
    if (!self || self->m_exitGeneration != generation)
        co_return;
    self->m_exitArmed = false;
    self->refresh();
}

void Shell::showNotice(const QString &text)
{
    m_notice->hide();
    m_notice->setText(text);
    m_notice->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:12px;padding:12px 20px;"
                                           "font-size:%3px;font-weight:600;}")
                                .arg(N3::text().name(), N3::surface2().name())
                                .arg(qRound(Ui::u(15))));
    // The size depends on the text, font and padding, so it is taken after all three are set and
    // before the centring.
    m_notice->adjustSize();
    // Sits 24 above the bottom bar, or above the lower edge without one. With the bar at 536 and a
    // notice 44 high, its top is 536 - 44 - 24 = 468.
    const int bottom = m_bar->isVisibleTo(this) ? m_bar->y() : height();
    m_notice->move((width() - m_notice->width()) / 2, bottom - m_notice->height() - 24);
    m_notice->show();
    m_notice->raise();
    detach(hideNoticeLater(++m_noticeGeneration), QStringLiteral("Notice"));
}

QCoro::Task<void> Shell::hideNoticeLater(quint64 generation)
{
    QPointer<Shell> self = this;
    // Waits as long as disarmLater(), so the exit hint goes away together with the armed state. If
    // notices appear at 0 and 1500 ms, the first timer wakes at 2000, finds generation 2 instead
    // of 1 and does nothing; the second hides the notice at 3500.
    co_await state().timers().sleep(kExitArmed);
    if (self && self->m_noticeGeneration == generation)
        self->m_notice->hide();
}

void Shell::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        back();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs on each refresh but offers a given number of minutes only once in the shell's life. Without
// an offer, it lets the services drop a correction that is no longer needed.
void Shell::lookAtGuideClock()
{
    const std::optional<int> offer = m_services.guideTimeOffer(state());
    if (!offer) {
        detach(m_services.dropGuideCorrectionIfMended(state()), QStringLiteral("Guide correction"));
        return;
    }
    if (m_offersShown.contains(*offer))
        return;
    // Returns before the offer is recorded. When the shell is on top again, topChanged brings
    // another refresh and the offer gets its chance.
    if (Navigator *nav = Navigator::of(this); nav && !nav->isTop(this))
        return;
    m_offersShown.insert(*offer);
    const int minutes = *offer;
    QPointer<Shell> self = this;
    // Queued so that the dialog does not open in the middle of refresh(), which the constructor
    // calls too.
    QTimer::singleShot(0, this, [self, minutes] {
        if (!self)
            return;
        // The answers do not need the shell, only the services and the state. The state is watched
        // by a QPointer, but services is a plain pointer and has to outlive the dialog.
        ShellServices *services = &self->m_services;
        QPointer<AppState> st = self->m_state;
        GuideOfferAnswers answers{
            [services, st](int m) -> QCoro::Task<void> {
                if (st)
                    co_await services->acceptGuideTimeOffer(*st, m);
            },
            [services, st](int m) -> QCoro::Task<void> {
                if (st)
                    co_await services->declineGuideTimeOffer(*st, m);
            }};
        detach(showGuideTimeOffer(self, minutes, std::move(answers)), QStringLiteral("Guide time offer"));
    });
}

QCoro::Task<void> Shell::startUp()
{
    const StartEntry entry = startEntry(m_mode, state().kidsMode(), state().settings().playback().startup());
    if (entry == StartEntry::live)
        openLive(QStringLiteral("saved"), std::nullopt);
    else if (entry == StartEntry::last)
        co_await openLast();
}

// Opens the player on the last watched channel. With no stored key, a failed load, an unknown
// channel or a locked group, it ends quietly and the shell stays where it is.
QCoro::Task<void> Shell::openLast()
{
    QPointer<Shell> self = this;
    QPointer<AppState> st = m_state;
    const std::optional<QString> key = st->settings().playback().lastChannel();
    if (!key)
        co_return;
    try {
        co_await st->catalogues().ensureLoaded(MediaKind::live);
    } catch (...) {
        co_return; // the shell stays on Home without a message
    }
    // Both can be destroyed during the load, so neither is used before this check.
    if (!self || !st)
        co_return;
    const std::optional<MediaItem> channel = st->catalogues().byKey(*key);
    if (!channel || m_services.isLockedGroup(*st, channel->categoryId()))
        co_return;
    QList<MediaItem> channels = m_services.liveChannels(*st);
    const bool listed = std::any_of(channels.begin(), channels.end(),
                                    [&](const MediaItem &c) { return c.key() == *key; });
    // A channel outside the live list plays as a list of one, so the playlist is always built from
    // a list that holds it.
    if (!listed)
        channels = {*channel};
    // The chosen channel's link is resolved before the player opens, as every channel view does.
    LivePlaylist playlist = co_await m_services.resolveLivePlaylist(*st, channels, *channel);
    if (!self)
        co_return;
    co_await m_services.openPlayer(this, std::move(playlist));
}

// Asks for permission unless the caller already has it, and a refusal changes nothing.
QCoro::Task<void> Shell::exitKids(bool authorised)
{
    QPointer<Shell> self = this;
    if (!authorised) {
        const bool allowed = co_await m_services.confirmExitKids(this);
        if (!allowed || !self)
            co_return;
    }
    // Closes what lies above the first page before Kids mode ends, so nothing opened in that mode
    // stays in front of the normal shell.
    if (Navigator *nav = Navigator::of(this))
        nav->popToFirst();
    co_await m_services.exitKidsMode(state());
    // Rebuilds at once for the new mode, without waiting for a refresh to notice the change.
    if (self)
        self->resetDests();
}
