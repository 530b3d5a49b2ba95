#include "keys_journey.h"
#include "root_rig.h"

#include "support/fake_xtream_server.h"
#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/settings/settings_store.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_screen.h"
#include "ui/screens/root/app_root.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/vod_login_screen.h"
#include "services/settings/setup_preferences.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace std::chrono_literals;
using namespace KeysJourney;

namespace {

QColor topMiddleOf(const QImage &shot, QWidget *window, const QWidget *widget)
{
    return pixelOf(shot, window, widget, QPoint(widget->width() / 2, 6));
}

PlayerScreenOptions quietPlayer()
{
    PlayerScreenOptions options;
    options.core.audioOutput = QStringLiteral("null");
    return options;
}

} // namespace

// A first start (a fresh HOME without a source; software decoding and Live TV at start chosen)
// through the program's root view, driven with keys: the language question, the first-run
// notice, the sign-in page with an Xtream panel's address and login, the Live TV page with the
// panel's channels, and OK on a channel opens the player, from which Back comes home to the
// channel. Each step is photographed.
class FirstStartJourney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The Live TV previews release their engines after the page has gone; their ends run here.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }
    void throughTheRoot_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void throughTheRoot()
    {
        QFETCH(QSize, window);
        LURO_REQUIRE_MEDIA_FIXTURES();
        QVERIFY2(!liveStream().isEmpty(), "ffmpeg could not make the live stream");
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        auto name = [&size](const char *step) { return QStringLiteral("journey-%1-%2").arg(QLatin1String(step), size); };

        FakeXtreamServer panel;
        panel.setLogin(QStringLiteral("ann"), QStringLiteral("secret7"));
        panel.setLiveStream(liveStream());
        // Channels without logos: the test fetches nothing beyond the panel.
        panel.setReply(QStringLiteral("get_live_streams"),
                       R"([{"num":1,"name":"Luro News","stream_type":"live","stream_id":101,"stream_icon":"","category_id":"1"},
                           {"num":2,"name":"Luro Sport","stream_type":"live","stream_id":102,"stream_icon":"","category_id":"1"}])");
        // As in the program: an arrow key while nothing has focus focuses the first control.
        FocusFromNothingFilter focusFromNothing;
        qApp->installEventFilter(&focusFromNothing);
        RootRig rig;
        // Decoding in software keeps the test's picture the same on every machine.
        QVERIFY(*awaitTask(rig.boot.before().playback().setHardwareDecoding(false)).value);
        // The start-up setting that opens Live TV once a source is active.
        QVERIFY(*awaitTask(rig.boot.before().playback().setStartup(QStringLiteral("live"))).value);
        AppState &state = rig.boot.make();
        RootView &root = rig.open(window, [](RootScreens &screens) { screens.pages.playerOptions = quietPlayer; });
        QWidget *w = rig.scope.get();
        KitTest::activate(w);
        state.startBoot();
        rig.boot.settle();
        QVERIFY(!state.sources().config());

        // The language question (a pending page): OK keeps the language.
        QTRY_COMPARE(root.appRoot()->page(), RootPage::languageQuestion);
        QTRY_VERIFY(focusIn(QStringLiteral("keepLanguage")));
        QImage shot = shoot(w, name("1-language"));
        QVERIFY(Screenshots::near(shot.pixelColor(4, 4), N3::bg(), 6));
        press(Qt::Key_Return);

        // The notice: its button has the first focus and OK accepts it.
        QTRY_COMPARE(root.appRoot()->page(), RootPage::firstRunNotice);
        auto *notice = qobject_cast<FirstRunNotice *>(rig.page());
        QVERIFY(notice);
        QTRY_VERIFY(notice->acceptButton()->hasFocus());
        shot = shoot(w, name("2-notice"));
        QVERIFY(Screenshots::near(topMiddleOf(shot, w, notice->acceptButton()), N3::accent(), 30));
        press(Qt::Key_Return);

        // The sign-in page: the welcome view, the source choice, then the panel's form.
        QTRY_COMPARE(root.appRoot()->page(), RootPage::signIn);
        QVERIFY(state.settings().setup().noticeAccepted());
        auto *login = qobject_cast<LoginScreen *>(rig.page());
        QVERIFY(login);
        QTRY_VERIFY(focusIn(QStringLiteral("welcome-start")));
        shoot(w, name("3-welcome"));
        press(Qt::Key_Return);
        QTRY_VERIFY(focusIn(QStringLiteral("choice-tv-service")));
        shot = shoot(w, name("4-choice"));
        QVERIFY(Screenshots::near(topMiddleOf(shot, w, focused()), N3::accent(), 30));
        press(Qt::Key_Return);
        QCOMPARE(login->view(), LoginScreen::View::form);
        QTRY_VERIFY(login->form()->address->field()->isAncestorOf(focused())
                    || focused() == login->form()->address->field());
        typeHere(QStringLiteral("127.0.0.1:%1").arg(panel.port()));
        QCOMPARE(login->serverAddress().full(), panel.server());
        QVERIFY2(moveFocusTo(QStringLiteral("login-username"), Qt::Key_Return, 1), focusChain());
        typeHere(panel.username());
        QVERIFY2(moveFocusTo(QStringLiteral("login-password"), Qt::Key_Return, 1), focusChain());
        typeHere(panel.password());
        shot = shoot(w, name("5-typed"));
        QVERIFY(Screenshots::near(topMiddleOf(shot, w, login->form()->signIn), N3::accent(), 30));
        press(Qt::Key_Return); // Enter in the password field signs in

        // Signed in: the film step over the shell; the panel has films, so "Same as Live TV" is
        // chosen and Continue is a few Downs away.
        QTRY_VERIFY_WITH_TIMEOUT(focusIn(QStringLiteral("vod-option-same")), 20000);
        auto *filmStep = w->findChild<VodLoginScreen *>();
        QVERIFY(filmStep);
        QTRY_VERIFY_WITH_TIMEOUT(filmStep->mainHasVod().has_value(), 20000);
        QCOMPARE(filmStep->mode(), QStringLiteral("same"));
        QVERIFY2(moveFocusTo(QStringLiteral("vod-continue"), Qt::Key_Down, 6), focusChain());
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!w->findChild<VodLoginScreen *>(), 20000);
        QCOMPARE(state.settings().setup().vodMode(), QStringLiteral("same"));

        // The shell, with the panel as the source.
        QTRY_VERIFY_WITH_TIMEOUT(root.appRoot()->page() == RootPage::shell, 20000);
        QCOMPARE(state.sources().config()->username(), panel.username());
        auto *shell = qobject_cast<Shell *>(rig.page());
        QVERIFY(shell);
        const int liveAt = [shell] {
            for (int i = 0; i < shell->destinations().size(); ++i) {
                if (shell->destinations()[i].page == DestPage::live)
                    return i;
            }
            return -1;
        }();
        QVERIFY(liveAt >= 0);

        // Live TV opens at once in the saved view; the closed film step hands the focus back to it.
        QTRY_COMPARE(shell->index(), liveAt);
        QTRY_VERIFY2(focused() && shell->isAncestorOf(focused()), focusChain());
        LiveCascadeView *view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = shell->pageAt(liveAt)->findChild<LiveCascadeView *>())
                                     && !view->channels().isEmpty(),
                                 20000);
        const MediaItem first = view->channels().first();
        const QString tileName = QStringLiteral("c-0-") + first.key();
        QTRY_VERIFY(view->findChild<QWidget *>(tileName) && view->findChild<QWidget *>(tileName)->isVisible());
        // Right from the groups to the first channel.
        QVERIFY2(moveFocusTo(tileName, Qt::Key_Right, 4), focusChain());
        QWidget *tile = focused();
        shot = shoot(w, name("6-live"));
        // The corner shows the cascade's backdrop under its scrim: the dark violet of its bottom right.
        const QColor corner = shot.pixelColor(shot.width() - 4, shot.height() - 4);
        QVERIFY2(corner.blue() > corner.green() && corner.lightness() < 90, qPrintable(corner.name()));

        // OK on the channel: the full-screen player over the shell, playing the panel's stream.
        press(Qt::Key_Return);
        PlayerScreen *player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player = qobject_cast<PlayerScreen *>(root.navigator()->top())), 15000);
        QCOMPARE(root.navigator()->depth(), 2);
        PlayerCore &core = player->core();
        QTRY_VERIFY_WITH_TIMEOUT(core.playing() && core.position() > 1s && !core.buffering(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!core.video()->frame().isNull(), 5000);
        shot = shoot(w, name("7-player"));
        const QPoint middle = player->mapTo(w, player->rect().center()) * shot.devicePixelRatio();
        QVERIFY(!Screenshots::near(shot.pixelColor(middle), Qt::black, 20));
        QVERIFY(!Screenshots::near(shot.pixelColor(middle), N3::bg(), 20));
        QVERIFY(panel.requests().last().path.startsWith(QStringLiteral("/live/ann/secret7/")));
        QCOMPARE(state.settings().playback().lastChannel(), std::optional<QString>(first.key()));

        // Back (as often as the player's layers take it) closes the player; the channel has focus.
        for (int i = 0; i < 3 && root.navigator()->depth() > 1; ++i)
            press(Qt::Key_Escape);
        QTRY_COMPARE(root.navigator()->depth(), 1);
        QCOMPARE(shell->index(), liveAt);
        QTRY_COMPARE(focused(), tile);
        shot = shoot(w, name("8-back"));
        const QColor back = shot.pixelColor(shot.width() - 4, shot.height() - 4);
        QVERIFY2(back == corner, qPrintable(back.name())); // the Live TV page as it was
        MediaEngine::waitForReleases();
    }
};
LURO_TEST(FirstStartJourney)

#include "tst_first_start_journey.moc"
#include "state/sources.h"
