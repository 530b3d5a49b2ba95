/*
 * Runs the recorder's address lookup against a fake panel that holds its replies, with time moved
 * by hand. One test releases the replies and expects an address; the other lets the wait run out
 * and expects none. In both, the source is stored and the panel set to Held before the start, so
 * no reply can slip through early.
 */
#include "boot_rig.h"

#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QTest>

using namespace std::chrono_literals;

// The recorder's address lookup at the start: the stored schedule is armed before the channels
// have loaded, so a recording that began while the program was closed must wait for them.
class TestRecordingBoot : public QObject
{
    Q_OBJECT

    static void storeSource(BootRig &rig, const FakeXtreamServer &panel)
    {
        SettingsStore &settings = rig.before();
        QVERIFY(awaitTask(settings.signIns().saveProviderConfig(
                              ProviderConfig::xtream(panel.server(), panel.username(), panel.password())))
                    .ok());
    }

private Q_SLOTS:
    void addressWaitsForTheFirstChannelLoad()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::Held);
        BootRig rig;
        storeSource(rig, panel);
        AppState &state = rig.start();
        QVERIFY(rig.recorder->urlFor());
        // Started, not awaited: the load can't finish while the panel holds its replies.
        auto load = startTask(state.catalogues().ensureLoaded(MediaKind::live));
        QCOMPARE(state.catalogues().stateOf(MediaKind::live), LoadState::loading);

        auto address = startTask(rig.recorder->urlFor()(QStringLiteral("live:101")));
        rig.timers.advance(2s);
        QVERIFY(!address->finished); // no "unknown channel" before the channels are there

        panel.setMode(FakeXtreamServer::Mode::Normal);
        panel.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(load->finished, 10'000);
        QCOMPARE(state.catalogues().stateOf(MediaKind::live), LoadState::loaded);
        // Manual time moves only when advanced, so the lookup gets this step once the channels are
        // there.
        rig.timers.advance(250ms);
        QTRY_VERIFY(address->finished);
        QVERIFY(address->ok());
        QVERIFY(address->value->has_value());
        QVERIFY(address->value->value().contains(QStringLiteral("101")));

        // Once loaded, an unknown channel answers none at once.
        auto unknown = startTask(rig.recorder->urlFor()(QStringLiteral("live:999999")));
        // No time is advanced here: the answer must not depend on a timer.
        ManualTimers::settle();
        QVERIFY(unknown->finished && unknown->ok());
        QVERIFY(!unknown->value->has_value());
    }

    void addressGivesUpAfterAMinute()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::Held);
        BootRig rig;
        storeSource(rig, panel);
        AppState &state = rig.start();
        auto address = startTask(rig.recorder->urlFor()(QStringLiteral("live:101")));
        // 59 s is still inside the limit; the next 2 s make 61 s and pass it. Giving up counts as
        // success with an empty address, not as an error.
        rig.timers.advance(59s);
        QVERIFY(!address->finished);
        rig.timers.advance(2s);
        QTRY_VERIFY(address->finished);
        QVERIFY(address->ok());
        QVERIFY(!address->value->has_value());
        // Lets the held replies through and waits for the account info, so the start's requests
        // are answered while the rig still exists.
        panel.setMode(FakeXtreamServer::Mode::Normal);
        panel.releaseHeld();
        QTRY_VERIFY(state.sources().accountInfo().has_value());
    }
};

LURO_TEST(TestRecordingBoot)

#include "tst_recording_boot.moc"
