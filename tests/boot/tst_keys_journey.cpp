#include "keys_journey.h"

#include "support/await.h"
#include "support/fake_update_site.h"
#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/text_fit.h"

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/media/media_engine.h"
#include "platform/platform_services.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_screen.h"
#include "ui/screens/root/app_root.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/shell/nav_surfaces.h"
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/vod_login_screen.h"
#include "ui/screens/updates/update_notices.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace std::chrono_literals;
using namespace KeysJourney;

namespace {

// Two groups of two channels each, with guide ids the guide below knows.
struct JourneyChannel
{
    const char *id;
    const char *name;
    const char *group;
};
constexpr JourneyChannel kChannels[] = {
    {"news.one", "Luro News", "News"},
    {"news.two", "BBC One HD 2", "News"},
    {"sport.one", "Luro Sport", "Sport"},
    {"sport.two", "Luro Arena", "Sport"},
};

// The playlist's server: the playlist, its guide (half-hour programmes from two hours ago to
// six hours ahead) and one stream per channel.
class PlaylistServer
{
public:
    PlaylistServer()
    {
        QByteArray playlist = "#EXTM3U\n";
        for (const JourneyChannel &c : kChannels) {
            playlist += QByteArray("#EXTINF:-1 tvg-id=\"") + c.id + "\" group-title=\"" + c.group + "\"," + c.name + "\n";
            playlist += m_server.url(QStringLiteral("/live/%1.ts").arg(QLatin1String(c.id))).toEncoded() + "\n";
            ScriptedHttpServer::Reply stream;
            stream.headers = {{"Content-Type", "video/mp2t"}};
            stream.body = liveStream();
            m_server.script(QByteArray("/live/") + c.id + ".ts", stream);
        }
        ScriptedHttpServer::Reply list;
        list.headers = {{"Content-Type", "audio/x-mpegurl"}};
        list.body = playlist;
        m_server.script("/list.m3u", list);
        ScriptedHttpServer::Reply guide;
        guide.headers = {{"Content-Type", "application/xml"}};
        guide.body = guideXml();
        m_server.script("/guide.xml", guide);
    }

    QString playlistUrl() const { return m_server.url(QStringLiteral("/list.m3u")).toString(); }
    QString guideUrl() const { return m_server.url(QStringLiteral("/guide.xml")).toString(); }
    const ScriptedHttpServer &server() const { return m_server; }

private:
    static QByteArray guideXml()
    {
        const auto stamp = [](const QDateTime &t) {
            return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
        };
        QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
        start.setTime(QTime(start.time().hour(), 0));
        QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
        for (const JourneyChannel &c : kChannels)
            xml += QByteArray("<channel id=\"") + c.id + "\"><display-name>" + c.name + "</display-name></channel>\n";
        for (const JourneyChannel &c : kChannels) {
            for (int slot = 0; slot < 16; ++slot) {
                const QDateTime from = start.addSecs(slot * 1800);
                xml += "<programme start=\"" + stamp(from) + "\" stop=\"" + stamp(from.addSecs(1800)) + "\" channel=\"" +
                       c.id + "\"><title>" + c.name + " at " + from.toString(QStringLiteral("HH:mm")).toLatin1() +
                       "</title></programme>\n";
            }
        }
        return xml + "</tv>\n";
    }

    ScriptedHttpServer m_server;
};

// The program's window as the program makes it: the host window with the application library's
// root view, over the program's platform services (a secure store in memory that lasts across
// the starts of one test).
class ProgramWindow
{
public:
    ProgramWindow(QSize size, std::shared_ptr<SecureStore> secure)
    {
        registerPlugins(m_services);
        // The networks stay on this machine: no phone set-up relay, the update site a loopback one.
        m_services.registerService(PlatformServices::Slot::SetupNetwork, nullptr);
        m_services.registerService(PlatformServices::Slot::UpdateSite, m_updates.service());
        m_services.registerService(PlatformServices::Slot::SecureStorage,
                                   std::make_shared<SecureStorageService>(std::move(secure)));
        m_window = std::make_unique<HostWindow>(EngineProject{});
        if (!m_window->create(QStringLiteral("Luro Player"), QRect(QPoint(0, 0), size)))
            return;
        m_window->showWithContent();
        QApplication::setActiveWindow(m_window.get());
        m_id = m_window->winId();
    }
    ~ProgramWindow()
    {
        m_window.reset();
        MediaEngine::waitForReleases();
    }

    HostWindow *window() const { return m_window.get(); }
    WId firstId() const { return m_id; }
    RootView *root() const { return m_window->content()->findChild<RootView *>(); }
    AppState &state() const { return AppScope::read(root()); }
    // The page the root shows now.
    QWidget *page() const
    {
        QWidget *page = root()->appRoot()->current();
        auto *notices = qobject_cast<UpdateNotices *>(page);
        return notices ? notices->content() : page;
    }

private:
    FakeUpdateSite m_updates;
    ServiceRegistry m_services;
    std::unique_ptr<HostWindow> m_window;
    WId m_id = 0;
};

int destinationOf(Shell *shell, DestPage page)
{
    for (int i = 0; i < shell->destinations().size(); ++i) {
        if (shell->destinations()[i].page == page)
            return i;
    }
    return -1;
}

// From the sign-in page's welcome view to the shell, with the keys: the source choice, the
// playlist link typed into the address box (taken for a playlist: the link field has it and the
// focus; OK moves on down the form to the guide field, and OK there signs in), then the film
// step, where a playlist has no films, so the keys choose "No movies & shows" and Continue.
// `formFilled` runs before the form is sent. The caller checks QTest::currentTestFailed().
void signInWithPlaylist(QWidget *w, QWidget *page, const PlaylistServer &source, const std::function<void()> &formFilled)
{
    auto *login = qobject_cast<LoginScreen *>(page);
    QVERIFY(login);
    QTRY_VERIFY2(focusIn(QStringLiteral("welcome-start")), focusChain());
    press(Qt::Key_Return);
    QTRY_VERIFY2(focusIn(QStringLiteral("choice-tv-service")), focusChain());
    press(Qt::Key_Return);
    QCOMPARE(login->view(), LoginScreen::View::form);
    QTRY_VERIFY2(focusIn(QStringLiteral("server-address")), focusChain());
    typeHere(source.playlistUrl());
    QTRY_VERIFY2(focusIn(QStringLiteral("login-link")), focusChain());
    press(Qt::Key_Return);
    QVERIFY2(!focusIn(QStringLiteral("login-link")), focusChain());
    QVERIFY2(moveFocusTo(QStringLiteral("login-guide"), Qt::Key_Down, 3), focusChain());
    typeHere(source.guideUrl());
    if (formFilled)
        formFilled();
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(focusIn(QStringLiteral("vod-option-same")), 20000);
    auto *filmStep = w->findChild<VodLoginScreen *>();
    QVERIFY(filmStep);
    QTRY_VERIFY_WITH_TIMEOUT(filmStep->mainHasVod().has_value(), 20000);
    QVERIFY2(moveFocusTo(QStringLiteral("vod-option-off"), Qt::Key_Down, 4), focusChain());
    press(Qt::Key_Return);
    QCOMPARE(filmStep->mode(), QStringLiteral("off"));
    QVERIFY2(moveFocusTo(QStringLiteral("vod-continue"), Qt::Key_Down, 2), focusChain());
    press(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!w->findChild<VodLoginScreen *>(), 20000);
}

// From a channel row of the cascade: Right opens the channel's workspace and its Guide button
// the guide grid, which takes the focus. The caller checks QTest::currentTestFailed().
void openGuideFromWorkspace(LiveScreen *live, GuideGridView *&grid)
{
    press(Qt::Key_Right);
    QTRY_VERIFY2(focusIn(QStringLiteral("cascade-workspace")), focusChain());
    QVERIFY2(moveFocusTo(QStringLiteral("cascade-guide"), Qt::Key_Down, 3)
                 || moveFocusTo(QStringLiteral("cascade-guide"), Qt::Key_Right, 3),
             focusChain());
    press(Qt::Key_Return);
    QTRY_VERIFY2((grid = qobject_cast<GuideGridView *>(focused())) && live->isAncestorOf(grid), focusChain());
}

} // namespace

// A new user's first path through the program's own window, with arrows, OK, Back and typing
// only (no Tab, no pointer): the language question, the notice, the sign-in with a playlist and
// its guide on a loopback server, Home, Live TV, a channel in another group, and a second start
// that opens on the stored source. One window serves the whole run; each step is photographed.
class KeysOnlyJourney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void firstPath_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void firstPath()
    {
        QFETCH(QSize, size);
        LURO_REQUIRE_MEDIA_FIXTURES();
        QVERIFY2(!liveStream().isEmpty(), "ffmpeg could not make the live stream");
        TestEnv::freshHome();
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        auto name = [&tag](const char *step) { return QStringLiteral("keys-%1-%2").arg(QLatin1String(step), tag); };
        PlaylistServer source;
        auto secure = std::make_shared<MemorySecureStore>();

        auto program = std::make_unique<ProgramWindow>(size, secure);
        QWidget *w = program->window();
        QVERIFY(w && program->root());
        const auto sameWindow = [&] { return w->winId() == program->firstId() && w->isActiveWindow(); };

        // The language question: OK keeps the language.
        QTRY_COMPARE_WITH_TIMEOUT(program->root()->appRoot()->page(), RootPage::languageQuestion, 10000);
        QTRY_VERIFY2(focusIn(QStringLiteral("keepLanguage")), focusChain());
        shoot(w, name("01-language"));
        press(Qt::Key_Return);

        // The notice: OK accepts it.
        QTRY_COMPARE(program->root()->appRoot()->page(), RootPage::firstRunNotice);
        QTRY_VERIFY2(focused() && program->page()->isAncestorOf(focused()), focusChain());
        shoot(w, name("02-notice"));
        press(Qt::Key_Return);

        // The welcome view and the source choice, then the form.
        QTRY_COMPARE(program->root()->appRoot()->page(), RootPage::signIn);
        signInWithPlaylist(w, program->page(), source, [&] { shoot(w, name("03-form")); });
        if (QTest::currentTestFailed())
            return;

        // The shell at Home, whose page has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(program->root()->appRoot()->page() == RootPage::shell, 20000);
        QVERIFY(program->state().sources().config());
        auto *shell = qobject_cast<Shell *>(program->page());
        QVERIFY(shell);
        QCOMPARE(shell->index(), 0);
        QTRY_VERIFY2(focused() && shell->pageAt(0) && shell->pageAt(0)->isAncestorOf(focused()), focusChain());
        QVERIFY(sameWindow());
        shoot(w, name("04-home"));

        // Left reaches the side rail; the arrows walk it to Live TV and OK opens it.
        const int liveAt = destinationOf(shell, DestPage::live);
        QVERIFY(liveAt > 0);
        press(Qt::Key_Left);
        QTRY_VERIFY2(focusIn(QStringLiteral("side-rail")), focusChain());
        const QString liveItem = QStringLiteral("rail-Live TV");
        QVERIFY2(moveFocusTo(liveItem, Qt::Key_Up, 8) || moveFocusTo(liveItem, Qt::Key_Down, 8), focusChain());
        press(Qt::Key_Return);
        QTRY_COMPARE(shell->index(), liveAt);
        QWidget *livePage = shell->pageAt(liveAt);
        auto *live = qobject_cast<LiveScreen *>(livePage) ? qobject_cast<LiveScreen *>(livePage)
                                                          : livePage->findChild<LiveScreen *>();
        QVERIFY(live);
        QTRY_VERIFY_WITH_TIMEOUT(live->channelView() && !program->state().liveLists().liveChannels().isEmpty(), 20000);
        QTRY_VERIFY2(focused() && live->isAncestorOf(focused()), focusChain());
        shoot(w, name("05-live"));

        // A channel of the second group: Down to the group, Right into its channels, Down to
        // its second channel.
        const QString sportGroup = [&] {
            for (const Category &c : program->state().liveLists().liveGroups()) {
                if (c.name == QStringLiteral("Sport"))
                    return c.id;
            }
            return QString();
        }();
        QVERIFY(!sportGroup.isEmpty());
        QVERIFY2(moveFocusTo(QStringLiteral("g-") + sportGroup, Qt::Key_Down), focusChain());
        press(Qt::Key_Right);
        QTRY_VERIFY2(focused() && focused()->objectName().startsWith(QStringLiteral("c-")), focusChain());
        press(Qt::Key_Down);
        const QString arenaKey = [&] {
            for (const MediaItem &c : program->state().liveLists().liveChannels()) {
                if (c.name() == QStringLiteral("Luro Arena"))
                    return c.key();
            }
            return QString();
        }();
        QTRY_VERIFY2(focused() && focused()->objectName().endsWith(QStringLiteral("-") + arenaKey), focusChain());
        shoot(w, name("06-channel"));

        // Right opens the channel's workspace; its Guide button opens the guide grid, fresh: on
        // the first group and its first channel, with a programme cell focused.
        GuideGridView *grid = nullptr;
        openGuideFromWorkspace(live, grid);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY(grid->focusedId().startsWith(QStringLiteral("prog:")));
        QCOMPARE(grid->focusedRow(), 0);
        QVERIFY(sameWindow());
        shoot(w, name("07-guide"));

        // Back on the guide goes Home.
        press(Qt::Key_Escape);
        QTRY_COMPARE(shell->index(), 0);
        QTRY_VERIFY2(focused() && shell->pageAt(0)->isAncestorOf(focused()), focusChain());
        shoot(w, name("08-home-again"));

        // Back into Live TV through the rail: the page shown has the focus again.
        press(Qt::Key_Left);
        QTRY_VERIFY2(focusIn(QStringLiteral("side-rail")), focusChain());
        QVERIFY2(moveFocusTo(liveItem, Qt::Key_Up, 8) || moveFocusTo(liveItem, Qt::Key_Down, 8), focusChain());
        press(Qt::Key_Return);
        QTRY_COMPARE(shell->index(), liveAt);
        QTRY_VERIFY2(focused() && live->channelView() && live->channelView()->isAncestorOf(focused()), focusChain());
        shoot(w, name("09-live-again"));

        // The view's View button, then Big buttons in the picker: the choice is stored and the
        // new view holds the keys.
        const QString viewButton = QStringLiteral("view-button");
        QVERIFY2(moveFocusTo(viewButton, Qt::Key_Up, 6) || moveFocusTo(viewButton, Qt::Key_Right, 12), focusChain());
        press(Qt::Key_Return);
        QTRY_VERIFY2(focusIn(QStringLiteral("choice-dialog")), focusChain());
        QVERIFY2(moveFocusTo(QStringLiteral("choice-big"), Qt::Key_Down, 8)
                     || moveFocusTo(QStringLiteral("choice-big"), Qt::Key_Up, 8),
                 focusChain());
        shoot(w, name("10-picker"));
        press(Qt::Key_Return);
        QTRY_VERIFY(live->viewKey().contains(QStringLiteral("-big-")));
        QCOMPARE(program->state().settings().browse().liveCascade(), false);
        QCOMPARE(program->state().settings().browse().liveView(), QStringLiteral("big"));
        // On a desktop no tile of the grid takes the focus when the view opens: the view lets it
        // go, and the first arrow key focuses from nothing.
        QTRY_VERIFY2(!focused(), focusChain());
        shoot(w, name("11-big-buttons"));

        // OK on a channel tile plays it in the player, with no connection trouble while it plays.
        const auto onTile = [] { return focused() && focused()->objectName().startsWith(QStringLiteral("simple-channel-")); };
        for (int i = 0; i < 4 && !onTile(); ++i)
            press(Qt::Key_Down);
        QVERIFY2(onTile(), focusChain());
        auto *nav = program->root()->navigator();
        QCOMPARE(nav->depth(), 1);
        press(Qt::Key_Return);
        PlayerScreen *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = qobject_cast<PlayerScreen *>(nav->top())), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player->core().position() > 1500ms, 20000);
        for (int i = 0; i < 20; ++i) {
            QVERIFY2(player->chrome().toast() != QStringLiteral("Connection problem — retrying…"), "connection trouble");
            QTest::qWait(100);
        }
        QVERIFY(sameWindow());
        shoot(w, name("12-player"));

        // Back closes the player: the page again, with the focus.
        for (int i = 0; i < 3 && nav->depth() > 1; ++i)
            press(Qt::Key_Escape);
        QTRY_COMPARE(nav->depth(), 1);
        QTRY_VERIFY2(focused() && live->isAncestorOf(focused()), focusChain());
        QVERIFY(sameWindow());
        shoot(w, name("12b-back"));

        // A second start over the same files opens on the stored source, at Home, with the focus.
        awaitTask(program->state().backup().waitForSaves());
        program.reset();
        program = std::make_unique<ProgramWindow>(size, secure);
        w = program->window();
        QTRY_VERIFY_WITH_TIMEOUT(program->root()->appRoot()->page() == RootPage::shell, 20000);
        QVERIFY(program->state().sources().config());
        QCOMPARE(program->state().sources().config()->address(), source.playlistUrl());
        shell = qobject_cast<Shell *>(program->page());
        QVERIFY(shell);
        QTRY_VERIFY2(focused() && shell->isAncestorOf(focused()), focusChain());
        shoot(w, name("13-restart"));
    }
};
LURO_TEST(KeysOnlyJourney)

namespace {

// The label texts in the widget, the visible ones alone or all.
QStringList shownLabels(QWidget *window, bool hiddenToo = false)
{
    QStringList out;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if ((hiddenToo || label->isVisibleTo(window)) && !label->text().isEmpty())
            out << label->text();
    }
    return out;
}

// Where the picture fails the language's layout, empty when it holds: in Arabic the side rail
// stands at the right edge, drawn there and not at the left; in German no one-line text is cut.
QString layoutFault(QWidget *window, const QImage &shot, Shell *shell, bool rtl)
{
    if (!rtl) {
        return TextFit::cutLabels(window).join(u'\n');
    }
    if (!shell->isRightToLeft())
        return QStringLiteral("the shell is left to right");
    if (!shell->railShown())
        return QStringLiteral("no rail");
    const QRect rail(shell->rail()->mapTo(window, QPoint(0, 0)), shell->rail()->size());
    if (rail.left() < window->width() * 3 / 4)
        return QStringLiteral("the rail starts at %1").arg(rail.left());
    // The panel's colour at the rail's foot, between its buttons and the edge, is not what lies
    // at the same place mirrored.
    const qreal dpr = shot.devicePixelRatio();
    const QPoint inRail(rail.center().x(), rail.top() + rail.height() * 3 / 5);
    const QPoint mirrored(window->width() - 1 - inRail.x(), inRail.y());
    const QColor a = shot.pixelColor(inRail * dpr);
    const QColor b = shot.pixelColor(mirrored * dpr);
    if (Screenshots::near(a, b, 4))
        return QStringLiteral("the same colour %1 at the rail and at its mirror").arg(a.name());
    return QString();
}

} // namespace

// The program started in Arabic and in German, walked with the keys alone from the sign-in to
// Home, Live TV with a channel's workspace and guide, and the player. In Arabic the window reads
// right to left: the side rail stands at the right edge and the arrow towards it is Right, the
// channel column lies left of the groups, and a channel name in Latin letters and digits is set
// apart inside Arabic text; in German no one-line text is cut.
class LanguageJourney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void walk_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("Arabic") << QStringLiteral("ar");
        QTest::newRow("German") << QStringLiteral("de");
    }
    void walk()
    {
        QFETCH(QString, code);
        LURO_REQUIRE_MEDIA_FIXTURES();
        QVERIFY2(!liveStream().isEmpty(), "ffmpeg could not make the live stream");
        const bool rtl = code == QLatin1String("ar");
        // Towards the rail (the reading start) and away from it.
        const Qt::Key toStart = rtl ? Qt::Key_Right : Qt::Key_Left;
        const QString bbc = QStringLiteral("BBC One HD 2");
        auto name = [&code](const char *step) { return QStringLiteral("lang-%1-%2-1280x720").arg(code, QLatin1String(step)); };
        TestEnv::freshHome();
        PlaylistServer source;
        auto secure = std::make_shared<MemorySecureStore>();
        {
            // The language was asked and the notice accepted on an earlier start.
            SystemClock clock;
            SettingsStore settings(secure, clock);
            QVERIFY(awaitTask(settings.init()).ok());
            QVERIFY(*awaitTask(settings.looks().setLanguage(code)).value);
            QVERIFY(*awaitTask(settings.looks().markLanguageAsked()).value);
            QVERIFY(*awaitTask(settings.setup().acceptNotice()).value);
        }

        ProgramWindow program(QSize(1280, 720), secure);
        QWidget *w = program.window();
        QVERIFY(w && program.root());
        QTRY_COMPARE_WITH_TIMEOUT(program.root()->appRoot()->page(), RootPage::signIn, 10000);
        QCOMPARE(I18n::current(), code);
        QCOMPARE(w->layoutDirection(), rtl ? Qt::RightToLeft : Qt::LeftToRight);

        // The sign-in with the playlist and its guide, no films.
        signInWithPlaylist(w, program.page(), source, {});
        if (QTest::currentTestFailed())
            return;

        // Home, beside the rail.
        QTRY_VERIFY_WITH_TIMEOUT(program.root()->appRoot()->page() == RootPage::shell, 20000);
        auto *shell = qobject_cast<Shell *>(program.page());
        QVERIFY(shell);
        QTRY_VERIFY2(focused() && shell->pageAt(0)->isAncestorOf(focused()), focusChain());
        // The film step's fade has ended.
        const auto fading = [w] {
            const QList<QWidget *> fades = w->findChildren<QWidget *>(QStringLiteral("pageFade"));
            return std::any_of(fades.cbegin(), fades.cend(), [](QWidget *fade) { return fade->isVisible(); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(!fading(), 5000);
        QImage shot = shoot(w, name("home"));
        QString fault = layoutFault(w, shot, shell, rtl);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // The arrow towards the reading start reaches the rail, the other one leads back out.
        press(toStart);
        QTRY_VERIFY2(focusIn(QStringLiteral("side-rail")), focusChain());
        shoot(w, name("rail"));
        press(rtl ? Qt::Key_Left : Qt::Key_Right);
        QTRY_VERIFY2(focused() && shell->pageAt(0)->isAncestorOf(focused()), focusChain());
        press(toStart);
        QTRY_VERIFY2(focusIn(QStringLiteral("side-rail")), focusChain());
        const QString liveItem = QStringLiteral("rail-Live TV");
        QVERIFY2(moveFocusTo(liveItem, Qt::Key_Up, 8) || moveFocusTo(liveItem, Qt::Key_Down, 8), focusChain());
        press(Qt::Key_Return);
        const int liveAt = destinationOf(shell, DestPage::live);
        QTRY_COMPARE(shell->index(), liveAt);
        QWidget *livePage = shell->pageAt(liveAt);
        auto *live = qobject_cast<LiveScreen *>(livePage) ? qobject_cast<LiveScreen *>(livePage)
                                                          : livePage->findChild<LiveScreen *>();
        QVERIFY(live);
        QTRY_VERIFY_WITH_TIMEOUT(live->channelView() && !program.state().liveLists().liveChannels().isEmpty(), 20000);
        QTRY_VERIFY2(focused() && live->isAncestorOf(focused()), focusChain());

        // The News group, then into its channels and down to the second one.
        const QString newsGroup = [&] {
            for (const Category &c : program.state().liveLists().liveGroups()) {
                if (c.name == QStringLiteral("News"))
                    return c.id;
            }
            return QString();
        }();
        QVERIFY(!newsGroup.isEmpty());
        QVERIFY2(moveFocusTo(QStringLiteral("g-") + newsGroup, Qt::Key_Down)
                     || moveFocusTo(QStringLiteral("g-") + newsGroup, Qt::Key_Up),
                 focusChain());
        QWidget *group = focused();
        press(Qt::Key_Right);
        QTRY_VERIFY2(focused() && focused()->objectName().startsWith(QStringLiteral("c-")), focusChain());
        const QString bbcKey = [&] {
            for (const MediaItem &c : program.state().liveLists().liveChannels()) {
                if (c.name() == bbc)
                    return c.key();
            }
            return QString();
        }();
        QVERIFY(!bbcKey.isEmpty());
        const auto onBbc = [&bbcKey] { return focused() && focused()->objectName().endsWith(QStringLiteral("-") + bbcKey); };
        for (int i = 0; i < 3 && !onBbc(); ++i)
            press(Qt::Key_Down);
        QTRY_VERIFY2(onBbc(), focusChain());
        QTest::qWait(300);
        shot = shoot(w, name("live"));
        fault = layoutFault(w, shot, shell, rtl);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // The channel column lies after the groups in the reading direction.
        const int groupX = group->mapTo(w, group->rect().center()).x();
        const int channelX = focused()->mapTo(w, focused()->rect().center()).x();
        QVERIFY2(rtl ? channelX < groupX : channelX > groupX, qPrintable(QStringLiteral("%1 %2").arg(channelX).arg(groupX)));
        if (rtl) {
            // The name stands apart in the breadcrumb and the workspace.
            const QString apart = QChar(0x2068) + bbc + QChar(0x2069);
            QVERIFY2(shownLabels(live).filter(apart).size() >= 1, qPrintable(shownLabels(live).join(u" | ")));
            QVERIFY(shownLabels(live).filter(QRegularExpression(QStringLiteral("(^|[^\\x{2068}])BBC One"))).isEmpty());
        }

        // Right opens the channel's workspace (the cascade's keys keep their sides in either
        // direction); its Guide opens the guide grid.
        GuideGridView *grid = nullptr;
        openGuideFromWorkspace(live, grid);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(300);
        shot = shoot(w, name("guide"));
        fault = layoutFault(w, shot, shell, rtl);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        // Back on the guide goes Home, where the rail is the same arrow away.
        press(Qt::Key_Escape);
        QTRY_COMPARE(shell->index(), 0);
        QTRY_VERIFY2(focused() && shell->pageAt(0)->isAncestorOf(focused()), focusChain());
        press(toStart);
        QTRY_VERIFY2(focusIn(QStringLiteral("side-rail")), focusChain());

        // Live TV again, in the guide it showed last: OK on the channel's programme on now plays it.
        QVERIFY2(moveFocusTo(liveItem, Qt::Key_Up, 8) || moveFocusTo(liveItem, Qt::Key_Down, 8), focusChain());
        press(Qt::Key_Return);
        QTRY_COMPARE(shell->index(), liveAt);
        QTRY_VERIFY2(focused() && live->isAncestorOf(focused()), focusChain());
        for (int i = 0; i < 3 && !qobject_cast<GuideGridView *>(focused()); ++i)
            press(Qt::Key_Down);
        QTRY_VERIFY2((grid = qobject_cast<GuideGridView *>(focused())), focusChain());
        for (int i = 0; i < 3 && grid->focusedRow() != 1; ++i)
            press(Qt::Key_Down);
        QCOMPARE(grid->focusedRow(), 1);
        auto *nav = program.root()->navigator();
        press(Qt::Key_Return);
        PlayerScreen *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = qobject_cast<PlayerScreen *>(nav->top())), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player->core().position() > 1500ms, 20000);
        QCOMPARE(player->isRightToLeft(), rtl);
        QTest::qWait(300);
        shot = shoot(w, name("player"));
        if (!rtl) {
            const QString cut = TextFit::cutLabels(w).join(u'\n');
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
        } else {
            // The programme's title, "BBC One HD 2 at …", set apart inside the Arabic line, its
            // times left to right.
            const QStringList lines = shownLabels(player, true).filter(QChar(0x2068) + bbc + QStringLiteral(" at "));
            QVERIFY2(!lines.isEmpty(), qPrintable(shownLabels(player, true).join(u" | ")));
            QVERIFY(lines.first().contains(QChar(0x2066)));
        }
        for (int i = 0; i < 3 && nav->depth() > 1; ++i)
            press(Qt::Key_Escape);
        QTRY_COMPARE(nav->depth(), 1);
        QTRY_VERIFY2(focused() && live->isAncestorOf(focused()), focusChain());
        awaitTask(program.state().backup().waitForSaves());
    }
};
LURO_TEST(LanguageJourney)

#include "tst_keys_journey.moc"
