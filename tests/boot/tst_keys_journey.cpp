#include "keys_journey.h"

#include "support/await.h"
#include "support/fake_update_site.h"
#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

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
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/vod_login_screen.h"
#include "ui/screens/updates/update_notices.h"

#include <QApplication>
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
    {"news.two", "Luro World", "News"},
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
        auto *login = qobject_cast<LoginScreen *>(program->page());
        QVERIFY(login);
        QTRY_VERIFY2(focusIn(QStringLiteral("welcome-start")), focusChain());
        press(Qt::Key_Return);
        QTRY_VERIFY2(focusIn(QStringLiteral("choice-tv-service")), focusChain());
        press(Qt::Key_Return);
        QCOMPARE(login->view(), LoginScreen::View::form);

        // A playlist link typed into the address box is taken for a playlist: the link field
        // has it and the focus; OK moves on down the form to the guide field, and OK there
        // signs in.
        QTRY_VERIFY2(focusIn(QStringLiteral("server-address")), focusChain());
        typeHere(source.playlistUrl());
        QTRY_VERIFY2(focusIn(QStringLiteral("login-link")), focusChain());
        press(Qt::Key_Return);
        QVERIFY2(!focusIn(QStringLiteral("login-link")), focusChain());
        QVERIFY2(moveFocusTo(QStringLiteral("login-guide"), Qt::Key_Down, 3), focusChain());
        typeHere(source.guideUrl());
        shoot(w, name("03-form"));
        press(Qt::Key_Return);

        // Signed in: the film step; a playlist has no films, so the keys choose "No movies &
        // shows" and Continue.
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
        press(Qt::Key_Right);
        QTRY_VERIFY2(focusIn(QStringLiteral("cascade-workspace")), focusChain());
        QVERIFY2(moveFocusTo(QStringLiteral("cascade-guide"), Qt::Key_Down, 3)
                     || moveFocusTo(QStringLiteral("cascade-guide"), Qt::Key_Right, 3),
                 focusChain());
        press(Qt::Key_Return);
        GuideGridView *grid = nullptr;
        QTRY_VERIFY2((grid = qobject_cast<GuideGridView *>(focused())) && live->isAncestorOf(grid), focusChain());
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

#include "tst_keys_journey.moc"
