#include "support/await.h"
#include "support/fake_player_server.h"
#include "support/fake_update_site.h"
#include "support/live_test_source.h"
#include "support/media_fixtures.h"
#include "support/test_registry.h"

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "platform/platform_services.h"
#include "services/playback/engine_tuning.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/live/shared/live_preview.h"
#include "ui/screens/player/player_screen.h"
#include "ui/screens/root/app_root.h"
#include "ui/screens/root/root_view.h"

#include <QApplication>
#include <QGuiApplication>
#include <QOpenGLWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Live channels whose links lead to the fake server's streams.
class ServedChannels final : public LiveTestSource
{
public:
    explicit ServedChannels(const FakePlayerServer &server)
        : LiveTestSource(QStringLiteral("window-identity")), m_server(server)
    {
    }
    QString liveUrl(const MediaItem &c) const override
    {
        return m_server.url("/live/" + c.id().toUtf8() + ".ts").toString();
    }

private:
    const FakePlayerServer &m_server;
};

// The window that holds the keyboard focus of the X server, or 0.
xcb_window_t xFocus()
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 0;
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : 0;
    free(reply);
    return focus;
}

// Serves the stream as the link of each channel, all in one group.
std::shared_ptr<ServedChannels> servedChannels(FakePlayerServer &server, const QByteArray &stream,
                                               const QList<std::pair<QString, QString>> &channels)
{
    FakePlayerServer::Route live;
    live.body = stream;
    auto source = std::make_shared<ServedChannels>(server);
    source->groups = {Category{QStringLiteral("1"), QStringLiteral("News"), MediaKind::live}};
    for (const auto &[id, name] : channels) {
        server.serve("/live/" + id.toUtf8() + ".ts", live);
        source->channels << MediaItem({.id = id, .kind = MediaKind::live, .name = name, .categoryId = QStringLiteral("1")});
    }
    return source;
}

// The program's plug-ins, registered before its window is made, with its networks on this
// machine: no phone set-up relay, the update site a loopback one.
struct RegisteredPlugins
{
    RegisteredPlugins()
    {
        registerPlugins(services);
        services.registerService(PlatformServices::Slot::SetupNetwork, nullptr);
        services.registerService(PlatformServices::Slot::UpdateSite, updates.service());
    }
    FakeUpdateSite updates;
    ServiceRegistry services;
};

// The main window as the program makes it and shows it.
struct ProgramWindow : RegisteredPlugins
{
    bool show()
    {
        if (!window.create(QStringLiteral("Luro Player"), QRect(10, 10, 1280, 720)))
            return false;
        window.showWithContent();
        return QTest::qWaitForWindowExposed(&window);
    }
    RootView *root() const { return window.content()->findChild<RootView *>(); }

    HostWindow window{engineProjectFor(QCoreApplication::applicationDirPath())};
};

// Makes the source active with Live TV as the page at start; true once the shell shows.
bool openLiveTvWith(RootView *root, std::shared_ptr<ServedChannels> source)
{
    AppState &state = AppScope::read(root);
    if (!awaitTask(state.settings().playback().setStartup(QStringLiteral("live"))).value.value_or(false)
        || !awaitTask(state.sources().activate(std::move(source), false)).ok())
        return false;
    return QTest::qWaitFor([root] { return root->appRoot()->page() == RootPage::shell; }, 5000);
}

QWidget *shownVideoView(const QWidget *within)
{
    for (QWidget *view : within->findChildren<QWidget *>(QStringLiteral("videoView"))) {
        if (view->isVisible())
            return view;
    }
    return nullptr;
}

} // namespace

// Goes on in a test function of TestOneMainWindow only on an X server with OpenGL and the media
// files: elsewhere the function runs again in a child process on a private X server.
#define ON_X_SERVER_WITH_OPENGL()                                                                                      \
    do {                                                                                                               \
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {                                                 \
            runOnPrivateXServer();                                                                                     \
            return;                                                                                                    \
        }                                                                                                              \
        LURO_REQUIRE_MEDIA_FIXTURES();                                                                                 \
        if (!VideoController::openGlAvailable())                                                                       \
            LURO_SKIP_UNLESS_CI("the X server offers no OpenGL: the video views paint in software");                  \
    } while (false)

// The program keeps one native main window for its whole run: the pages that bring a video
// surface (the Live TV preview, the player) live inside it and never make the platform destroy
// and make it again, which would hand it a new window id and, with no window manager, leave the
// keys with nobody. Offscreen platforms compose no OpenGL, so the checks run in a child process
// of this test program on a private X server.
class TestOneMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsItsNativeWindowThroughVideoPages()
    {
        ON_X_SERVER_WITH_OPENGL();
        FakePlayerServer server;
        auto source = servedChannels(server, MediaFixtures::readAll(MediaFixtures::files().transportStream),
                                     {{QStringLiteral("101"), QStringLiteral("Luro News")},
                                      {QStringLiteral("102"), QStringLiteral("Luro Sport")}});

        // The window as the program makes it.
        ProgramWindow program;
        HostWindow &window = program.window;
        QVERIFY(program.show());
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const WId id = window.winId();
        QWindow *const handle = window.windowHandle();
        QTRY_COMPARE(WId(xFocus()), id);

        RootView *root = program.root();
        QVERIFY(root);
        AppState &state = AppScope::read(root);
        QTRY_VERIFY_WITH_TIMEOUT(state.phase() == AppPhase::loggedOut, 15000);
        QTRY_COMPARE(root->appRoot()->page(), RootPage::languageQuestion);

        // Still the first window, with the keys, and no other window shown; else what is wrong.
        auto oneWindowProblem = [&](const char *step) -> QByteArray {
            const QByteArray at = QByteArray(" at ") + step;
            if (window.winId() != id || window.windowHandle() != handle)
                return "the native window was made again" + at;
            if (WId(xFocus()) != id || QGuiApplication::focusWindow() != handle)
                return "the window lost the keyboard focus" + at;
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top != &window && top->isVisible())
                    return "another window is shown" + at;
            }
            return {};
        };
        QByteArray problem;

        // A source made active, with Live TV at start: the channel list with its preview.
        QVERIFY(openLiveTvWith(root, source));
        QTest::qWait(200);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(shownVideoView(root->appRoot()), 15000);
        QVERIFY(qobject_cast<QOpenGLWidget *>(shownVideoView(root->appRoot())));
        QTest::qWait(300);
        QVERIFY2((problem = oneWindowProblem("the Live TV preview")).isEmpty(), problem.constData());

        // The channel played full screen, as OK on it does: the player page with its own video
        // surface over Live TV.
        Nav::openItem(root->appRoot(), source->channels.first(), source->channels);
        PlayerScreen *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = qobject_cast<PlayerScreen *>(root->navigator()->top())), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(shownVideoView(player), 15000);
        QVERIFY(qobject_cast<QOpenGLWidget *>(shownVideoView(player)));
        // The first picture drawn through OpenGL hands the focus to the play button.
        QWidget *play = player->findChild<QWidget *>(QStringLiteral("play"));
        QVERIFY(play);
        QTRY_VERIFY_WITH_TIMEOUT(play->hasFocus(), 15000);
        QTest::qWait(300);
        QVERIFY2((problem = oneWindowProblem("the player")).isEmpty(), problem.constData());

        // Back closes the player.
        for (int i = 0; i < 3 && root->navigator()->depth() > 1; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Escape);
            QTest::qWait(100);
        }
        QTRY_COMPARE(root->navigator()->depth(), 1);
        QTest::qWait(300);
        QVERIFY2((problem = oneWindowProblem("back on Live TV")).isEmpty(), problem.constData());
        MediaEngine::waitForReleases();
    }

    // The OpenGL view tells its controller when it has drawn the first picture of the video, as
    // the software output does: the player's first-picture steps hang on it.
    void openGlViewTellsItsPictures()
    {
        ON_X_SERVER_WITH_OPENGL();
        MediaEngineConfig config;
        config.audioOutput = QStringLiteral("null");
        auto engine = std::make_unique<MediaEngine>(config);
        auto video = std::make_unique<VideoController>(engine.get());
        QVERIFY(video->usesOpenGl());
        QWidget window;
        window.resize(320, 180);
        QWidget *view = video->view();
        view->setParent(&window);
        view->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy drawn(video.get(), &VideoController::frameRendered);
        // Shown without media: only the black ground, no picture.
        QTest::qWait(300);
        QCOMPARE(drawn.count(), 0);

        MediaOpenRequest request;
        request.address = MediaFixtures::files().transportStream;
        request.origin = MediaOrigin::local;
        QVERIFY(awaitTask(engine->open(request)).ok());
        QTRY_VERIFY_WITH_TIMEOUT(drawn.count() > 0, 15000);

        delete view;
        video.reset();
        awaitTask(engine->release());
        engine.reset();
        MediaEngine::waitForReleases();
    }

    // The Live TV page's preview shows the channel's picture through OpenGL once its stream
    // plays, not the channel's badge: the complaints of the hardware decoding interfaces the
    // OpenGL output probes (libva without a driver here) are no errors of the stream.
    void livePreviewShowsThePicture()
    {
        ON_X_SERVER_WITH_OPENGL();
        const QByteArray stream = MediaFixtures::channelStream();
        if (stream.isEmpty())
            LURO_SKIP_UNLESS_CI("ffmpeg could not make the channel stream");
        FakePlayerServer server;
        auto source = servedChannels(server, stream, {{QStringLiteral("101"), QStringLiteral("Luro News")}});
        ProgramWindow program;
        QVERIFY(program.show());
        RootView *root = program.root();
        QVERIFY(root);
        QTRY_VERIFY_WITH_TIMEOUT(AppScope::read(root).phase() == AppPhase::loggedOut, 15000);
        QVERIFY(openLiveTvWith(root, source));

        LivePreview *preview = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((preview = root->appRoot()->findChild<LivePreview *>()), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(server.requestsFor("/live/101.ts") > 0, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(preview->engine() && showingPicture(preview->engine()), 15000);
        auto *view = qobject_cast<QOpenGLWidget *>(preview->findChild<QWidget *>(QStringLiteral("videoView")));
        QVERIFY(view);
        QWidget *badge = preview->findChild<QWidget *>(QStringLiteral("preview-badge"));
        QVERIFY(badge);
        // The engine's complaints come while it starts; the face they would change lasts.
        QTest::qWait(500);
        QCOMPARE(preview->face(), LivePreview::Face::picture);
        QVERIFY(view->isVisible());
        QVERIFY(!badge->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(MediaFixtures::hasPicture(view->grabFramebuffer()), 5000);
        MediaEngine::waitForReleases();
    }

private:
    // Runs this test function again in a child process on an X server of its own.
    void runOnPrivateXServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            LURO_SKIP_UNLESS_CI("Xvfb is not installed (scripts/install-deps.sh)");
        QProcess server;
        // The server picks a free display and writes its number on standard output once it is ready.
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x720x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QVERIFY2(server.waitForStarted(10000), "Xvfb did not start");
        QByteArray display;
        QTRY_VERIFY_WITH_TIMEOUT((display += server.readAllStandardOutput()).endsWith('\n'), 15000);
        display = display.trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The whole program runs there and ends with its own waits still pending (the stores'
        // delayed writes, the reminder check), whose suspended frames the leak check would count;
        // that is not what this check is about.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("TestOneMainWindow"), QString::fromLatin1(QTest::currentTestFunction())});
        const bool finished = child.waitForFinished(180000);
        if (!finished)
            child.kill();
        server.terminate();
        server.waitForFinished(5000);
        const QByteArray output = child.readAll();
        const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
            && output.contains("PASS   : TestOneMainWindow::" + QByteArray(QTest::currentTestFunction()));
        if (!passed) {
            // Line by line: the test log cuts long messages.
            for (const QByteArray &line : output.split('\n'))
                qInfo("child: %s", line.constData());
        }
        QVERIFY2(passed, "the check on the X server failed (its output is above)");
    }
};
LURO_TEST(TestOneMainWindow)

#include "tst_window_identity.moc"
