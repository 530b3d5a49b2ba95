#include "boot_rig.h"

#include "support/fake_update_site.h"
#include "support/test_registry.h"
#include "support/update_signing.h"

#include "platform/platform_services.h"
#include "services/updates/signed_update_service.h"
#include "services/updates/update_trust.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// The program's update service in a started program: it asks the registered update site on the
// state's clock and timers, 15 seconds after the start and every 12 hours, and trusts only the
// keys it carries.
class TestUpdateBoot : public QObject
{
    Q_OBJECT

    // A start with the program's update service, made over the newest registry.
    static AppState &startWithProgramUpdates(BootRig &rig)
    {
        rig.customise = [](AppStateParts &parts) { parts.updates = programUpdateService(); };
        AppState &state = rig.start();
        ManualTimers::settle();
        return state;
    }

private Q_SLOTS:
    void checksTheRegisteredSiteOnTheStatesTimers()
    {
        FakeUpdateSite site;
        site.serveUnsignedOffer(94);
        ServiceRegistry services;
        services.registerService(PlatformServices::Slot::UpdateSite, site.service());
        BootRig rig;
        AppState &state = startWithProgramUpdates(rig);
        QSignalSpy changed(&state, &AppState::changed);

        rig.timers.advance(14'999ms);
        ManualTimers::settle();
        QCOMPARE(site.requestsFor("/version.json"), 0);
        rig.timers.advance(1ms);
        QTRY_COMPARE(site.requestsFor("/version.json"), 1);
        QTRY_VERIFY(state.updates().lastCheckAnswered());
        QCOMPARE(site.server.requests().first().header("User-Agent"), QByteArray("LuroPlayer/93"));
        QVERIFY(state.updates().offer());
        QCOMPARE(state.updates().offer()->build, 94);
        QVERIFY(!state.updates().offer()->canInstall(rig.clock)); // unsigned: the download page only
        QVERIFY(!changed.isEmpty());

        rig.timers.advance(12h - 15s);
        QTRY_COMPARE(site.requestsFor("/version.json"), 2);
    }

    // A manifest signed by a key outside the compiled-in table offers nothing and leaves no trust
    // state, whatever site serves it.
    void refusesAKeyItDoesNotCarry()
    {
        FakeUpdateSite site;
        TestSigner signer;
        ServiceRegistry services;
        services.registerService(PlatformServices::Slot::UpdateSite, site.service());
        BootRig rig;
        QJsonObject payload = TestManifest::payload(site.origin().toString(), 5, rig.clock.now());
        payload.insert(QStringLiteral("windows_build"), 94);
        payload.insert(QStringLiteral("windows_url"), site.origin().toString() + QStringLiteral("/dl/LuroPlayer-Setup.exe"));
        payload.insert(QStringLiteral("windows_sha256"), QString(64, QLatin1Char('a')));
        payload.insert(QStringLiteral("windows_size"), 2000);
        site.serveManifest(TestManifest::body(TestManifest::envelope(signer, QStringLiteral("release-20261217"), payload)));
        AppState &state = startWithProgramUpdates(rig);

        QVERIFY(awaitTask(state.updates().check()).ok());
        QCOMPARE(site.requestsFor("/version.json"), 1);
        QVERIFY(!state.updates().lastCheckAnswered());
        QVERIFY(!state.updates().offer());
        QVERIFY(!state.settings().preferences()->containsKey(UpdateTrust::kState));
    }

    // With no update site registered the program's service asks nobody: every check ends
    // unanswered at once, on its timer and when asked.
    void withoutASiteNobodyIsAsked()
    {
        BootRig rig;
        AppState &state = startWithProgramUpdates(rig);
        rig.timers.advance(15s);
        ManualTimers::settle();
        QVERIFY(awaitTask(state.updates().check()).ok());
        QVERIFY(!state.updates().lastCheckAnswered());
        QVERIFY(!state.updates().offer());
    }
};
LURO_TEST(TestUpdateBoot)

#include "tst_update_boot.moc"
