/*
 * Follows a play command from a linked phone until the player is running. LinkHost takes the
 * command, opens a player on the page stack it wraps, and the engine plays a stream served by the
 * rig. Manual timers are stepped by hand, while the engine itself is waited for in real time.
 */
#include "player_rig.h"

#include "support/await.h"
#include "support/test_env.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "state/app_scope.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_page_host.h"

#include <QLayout>
#include <QTest>

using namespace std::chrono_literals;

class TestReceivedPlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // A "play" from a phone opens the program's own player over the page stack, in the
    // channel's group, and the stream plays on the real engine.
    void playsOnTheEngine()
    {
        LURO_REQUIRE_PLAYER_FIXTURES();
        PlayerRig rig([](AppStateParts &parts) { parts.link = quietLink(*parts.clock, *parts.timers); });
        rig.kit.ui().resolve(QSizeF(1280, 720));
        // Two channels are offered and the second is asked for, so a list of 2 with "live:2"
        // current shows that the group came along.
        rig.useChannels({PlayerRig::channel("1", "News One"), PlayerRig::channel("2", "Sport Two")});
        rig.serveLive("2");
        PlayerPageHost::Handlers handlers;
        handlers.playerOptions = [&rig] { return rig.options(); };
        auto *pages = new PlayerPageHost(nullptr, handlers);
        pages->navigator()->setRoot(new QWidget);
        auto *host = new LinkHost(pages, rig.scope);
        rig.scope->layout()->addWidget(host);
        rig.scope->resize(1280, 720);
        KitTest::activate(rig.scope);

        const LinkPeer peer{QStringLiteral("phone1"), QStringLiteral("Ann's phone"), QByteArray(32, 'k')};
        const auto played = startTask(host->play(peer, QJsonObject{{"do", "play"}, {"key", "live:2"}}));
        // The command waits on manual timers, so time is moved in 100 ms steps until it finishes,
        // for 5 s at most.
        for (int step = 0; step < 50 && !played->finished; ++step) {
            ManualTimers::settle();
            rig.timers.advance(100ms);
        }
        QTRY_VERIFY(played->finished);
        QVERIFY(played->value && played->value->ok);
        PlayerScreen *player = nullptr;
        QTRY_VERIFY((player = qobject_cast<PlayerScreen *>(pages->navigator()->top())));
        QCOMPARE(player->core().list().size(), 2);
        QCOMPARE(player->core().current().key, QStringLiteral("live:2"));
        QTRY_VERIFY_WITH_TIMEOUT(player->core().playing(), 20000);
        // Takes the player off the stack and lets its remaining work settle while the rig still
        // exists.
        pages->navigator()->popToFirst();
        QTRY_VERIFY(pages->navigator()->depth() == 1);
        ManualTimers::settle();
    }
};

LURO_TEST(TestReceivedPlay)

#include "tst_received_play.moc"
