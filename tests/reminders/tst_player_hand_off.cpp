/*
 * Opens player pages on served streams and checks what they hand over: picture-in-picture to the
 * platform, and a film's position to another device. For the first, a fixture puts a recording
 * handler on Pip's channel; a page that finds it supported fills Pip's static slots, and the tests
 * call those slots as the platform would. Channel and slots are shared by all pages, so the
 * fixture is declared before the rig and goes after it. For the second, a fake link records the
 * commands that follow the closing of the page.
 */
#include "carry_rig.h"
#include "player_rig.h"

#include "support/fake_link.h"
#include "support/test_env.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "services/playback/pip.h"
#include "state/carry_on.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/screens/player/extras/player_menus.h"
#include "ui/screens/player/extras/player_page_extras.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_overlay.h"
#include "ui/screens/player/player_pip.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

struct PipCall
{
    QString method;
    QVariantMap arguments;
};

// A native side for "player/pip" that notes every call and answers true; the bridge is put back
// to this build's (none) and its slots emptied when the fixture goes.
struct NativePip
{
    QList<PipCall> calls;
    NativePip()
    {
        // The handler keeps a pointer to this fixture, so the object must stay where it was built;
        // a copy would still record into the first one.
        Pip::useChannel(MethodChannel(Pip::kChannel, [this](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            calls << PipCall{method, arguments};
            co_return QVariant(true);
        }));
    }
    ~NativePip()
    {
        // Replaces the handler before the call list goes, so that a later message cannot reach a
        // destroyed fixture. This also runs when a failed check leaves the test early.
        Pip::useChannel(MethodChannel(Pip::kChannel));
        Pip::onToggle().clear();
        Pip::onClosed().clear();
        Pip::onExpanded().clear();
        Pip::inPip().setValue(false);
    }
    // Builds a new list at each call, in the order of sending, so first() is the oldest message
    // and last() the newest. Both need a list that is not empty.
    QList<QVariantMap> readies() const
    {
        QList<QVariantMap> out;
        for (const PipCall &c : calls) {
            if (c.method == QLatin1String("ready"))
                out << c.arguments;
        }
        return out;
    }
};

QStringList menuLabels(PlayerPageExtras &extras)
{
    QStringList out;
    for (const PlayerMenus::Entry &e : extras.menus()->entries(false))
        out << e.label;
    return out;
}

} // namespace

class TestPlayerHandOff : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        TestEnv::freshHome();
        LURO_REQUIRE_PLAYER_FIXTURES();
    }

    // This build: the page never registers, the More menu offers no picture-in-picture.
    void noPictureInPictureHere()
    {
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One")});
        rig.serveLive("1");
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}), QSize(1280, 720), extras);
        // Waiting for playback gives the page time to register, so that the checks for nothing
        // below mean something.
        QTRY_VERIFY_WITH_TIMEOUT(page->core().playing(), 15000);
        QVERIFY(!page->pip()->supported());
        QVERIFY(!menuLabels(*extras).contains("Picture-in-picture"));
        QVERIFY(!Pip::onClosed().action);
        QVERIFY(!*awaitTask(Pip::enter()).value);
    }

    // With a native side: registration, "ready" at 16 by 9 before the picture has a size and
    // then the real size, the flag hiding the controls, and the menu entry.
    void registersWithANativeSide()
    {
        NativePip native;
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One")});
        rig.serveLive("1");
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf({rig.live("1", "One")}), QSize(1280, 720), extras);
        QTRY_VERIFY(page->pip()->supported());
        QVERIFY(Pip::onClosed().action && Pip::onToggle().action && Pip::onExpanded().action);
        QVERIFY(!native.readies().isEmpty());
        const QVariantMap first = native.readies().first();
        QCOMPARE(first.value("w").toInt(), 16);
        QCOMPARE(first.value("h").toInt(), 9);
        QCOMPARE(first.value("on").toBool(), true);
        QCOMPARE(first.value("play").toString(), QStringLiteral("Play"));
        QCOMPARE(first.value("pause").toString(), QStringLiteral("Pause"));
        // Size and playing state must be right in the same newest message, and they arrive only
        // once the stream is decoded. The emptiness test comes first because last() needs an
        // entry.
        QTRY_VERIFY_WITH_TIMEOUT(!native.readies().isEmpty() && native.readies().last().value("w").toInt() == 160
                                     && native.readies().last().value("playing").toBool(),
                                 15000);
        QCOMPARE(native.readies().last().value("h").toInt(), 120);
        QVERIFY(menuLabels(*extras).contains("Picture-in-picture"));

        // The controls have to be showing first, or the checks that the flag hides them would
        // prove nothing.
        page->chrome().bumpControls();
        QTRY_VERIFY(page->overlay()->isVisible());
        // The checks after each change of the flag do not wait, so the page has to react within
        // setValue() itself.
        Pip::inPip().setValue(true);
        QVERIFY(page->pip()->inPip());
        QVERIFY(!page->chrome().controlsVisible());
        QVERIFY(!page->overlay()->isVisible());
        Pip::inPip().setValue(false);
        QVERIFY(!page->pip()->inPip());

        // The platform's toggle and close reach the page.
        Pip::onToggle().action();
        QTRY_VERIFY(!page->core().playing());
        // The spy must be connected before the action, as it records only later signals. The close
        // request is expected at once, unlike the pause above.
        QSignalSpy closing(page, &PlayerScreen::closeRequested);
        Pip::onClosed().action();
        QCOMPARE(closing.size(), 1);
    }

    // The slots are the newest page's: an older page ending leaves them; the newest clears them
    // and tells the platform it is off.
    void lastWriterWinsOverTwoPages()
    {
        NativePip native;
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One"), PlayerRig::channel("2", "Two")});
        rig.serveLive("1");
        rig.serveLive("2");
        PlayerScreen *older = rig.open(pageOf({rig.live("1", "One")}));
        QTRY_VERIFY(older->pip()->supported());
        // Built by hand so that the rig still holds the older page and rig.close() ends that one.
        // This page must therefore be disposed and deleted here.
        auto *newer = new PlayerScreen(*rig.state, pageOf({rig.live("2", "Two")}), rig.options(), rig.scope);
        QTRY_VERIFY(newer->pip()->supported());
        QSignalSpy newerClosing(newer, &PlayerScreen::closeRequested);
        const auto offs = [&native] {
            qsizetype n = 0;
            for (const QVariantMap &ready : native.readies())
                n += ready.value("on").toBool() ? 0 : 1;
            return n;
        };
        // Either page may still tell the news of its stream (playing, the picture's size) while
        // this runs; what matters is who turns the platform's side off, and when.
        rig.close();
        // A wrong "off" could arrive late, so time has to pass before a count of zero tells
        // anything.
        QTest::qWait(100);
        QCOMPARE(offs(), 0);
        QVERIFY(Pip::onClosed().action);
        // A filled slot alone could still be the older page's; the signal shows that it belongs to
        // the newer one.
        Pip::onClosed().action();
        QCOMPARE(newerClosing.size(), 1);
        newer->dispose();
        QVERIFY(!Pip::onClosed().action && !Pip::onToggle().action && !Pip::onExpanded().action);
        // The slots are empty as soon as dispose() returns, but the message may follow later. A
        // count of one means that only the newer page sent it.
        QTRY_COMPARE(offs(), 1);
        const QVariantMap last = native.readies().last();
        QCOMPARE(last.value("on").toBool(), false);
        QCOMPARE(last.value("play").toString(), QStringLiteral("Play"));
        QCOMPARE(last.value("pause").toString(), QStringLiteral("Pause"));
        delete newer;
    }

    // A TV never asks: no slots, no message.
    void noQuestionOnATv()
    {
        NativePip native;
        PlayerRig rig;
        rig.useChannels({PlayerRig::channel("1", "One")});
        rig.serveLive("1");
        PlayerScreenOptions options = rig.options();
        options.core.tvScreen = true;
        auto *page = new PlayerScreen(*rig.state, pageOf({rig.live("1", "One")}), options, rig.scope);
        // By now a page on another screen would have sent its first message, so an empty call list
        // is a real result.
        QTRY_VERIFY_WITH_TIMEOUT(page->core().playing(), 15000);
        QVERIFY(!page->pip()->supported());
        QVERIFY(!Pip::onClosed().action);
        QVERIFY(native.calls.isEmpty());
        page->dispose();
        delete page;
    }

    // A closing player page saves and pushes its stored point to a device that accepted.
    void closingPagePushesItsPoint()
    {
        // The app state owns the link; this pointer only watches it and is valid while the rig
        // lives. It is set when the rig runs the callback below.
        FakeLink *link = nullptr;
        PlayerRig rig([&link](AppStateParts &parts) {
            auto fake = std::make_unique<FakeLink>();
            link = fake.get();
            parts.link = std::move(fake);
        });
        QVERIFY(awaitTask(rig->openProfileStores()).ok());
        auto shelf = std::make_shared<Shelf>();
        rig->sources().setVodSource(shelf);
        const QString source = CarryOn::sourceOf(*rig.state);
        // The device answers each command alike, with this state's own source, so the question is
        // accepted and the push can follow.
        link->add("tv1", "Lounge", [source](const QJsonObject &) {
            return LinkReply{.ok = true, .why = {}, .data = QJsonObject{{"a", source}, {"e", QJsonArray()}}};
        });
        rig.server.serve("/film.mp4", PlayerRig::filmRoute());
        PlayerScreen *page = rig.open(pageOf({rig.film("/film.mp4", "movie:1", "Harbour Lights")}, 0, 30s));
        // The film starts at 30 s, so reaching 31 s shows that the position has moved by playing
        // before the page closes.
        QTRY_VERIFY_WITH_TIMEOUT(page->core().position() >= 31s, 15000);
        rig.close();
        const std::optional<ResumeEntry> stored = rig->viewers().resumePoint("movie:1");
        QVERIFY(stored);
        QTRY_COMPARE(link->commandsTo("tv1"), (QStringList{"resume?", "resume"}));
        // The wait above ended with "resume" as the newest command, so this is the push and not
        // the question. A missing key or an empty array gives an empty object here, which fails
        // the comparisons below.
        const QJsonObject pushed = link->sent.last().second.value("e").toArray().first().toObject();
        QCOMPARE(pushed.value("k").toString(), QStringLiteral("movie:1"));
        QCOMPARE(pushed.value("p").toInteger(), stored->positionMs);
        QCOMPARE(pushed.value("t").toString(), QStringLiteral("Harbour Lights"));
    }
};

LURO_TEST(TestPlayerHandOff)
#include "tst_player_hand_off.moc"
