#include "support/await.h"
#include "support/fake_update_site.h"
#include "support/test_registry.h"

#include "main.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "platform/secure/secure_store.h"
#include "services/updates/update_service.h"
#include "state/app_scope.h"
#include "state/app_state.h"

#include <QLabel>
#include <QTest>

class TestRootView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One row for each answer of the store: reads that succeed keep the notice hidden, reads that
    // fail bring it up.
    void secureStorageNotice_data()
    {
        QTest::addColumn<bool>("readsFail");
        QTest::newRow("store answers") << false;
        QTest::newRow("no credential store") << true;
    }
    void secureStorageNotice()
    {
        QFETCH(bool, readsFail);
        auto store = std::make_shared<MemorySecureStore>();
        store->setFailReads(readsFail);
        ServiceRegistry services;
        services.registerService(PlatformServices::Slot::SecureStorage, std::make_shared<SecureStorageService>(store));
        QWidget window;
        QWidget *root = luroMain(&window, {});
        QVERIFY(root);
        auto *notice = root->findChild<QLabel *>(QStringLiteral("secureStorageNotice"));
        QVERIFY(notice);
        // Asks isHidden() and not isVisible(): the window is never shown here, so no child of it
        // counts as visible, while isHidden() still tells whether the notice itself was hidden.
        if (readsFail) {
            QTRY_VERIFY(!notice->isHidden());
            QCOMPARE(notice->text(), secureStorageUnavailableMessage());
        } else {
            // A notice that stays away gives no event to wait for, so a wrong one gets 20 ms to
            // appear before the check.
            QTest::qWait(20);
            QVERIFY(notice->isHidden());
        }
    }

    // The program's update service and Kids list ask the registered update site, and only it.
    void updatesAskTheRegisteredSite()
    {
        FakeUpdateSite site;
        // Build 94 is one above the 93 that the program reports in its User-Agent, so it counts as
        // an update.
        site.serveUnsignedOffer(94);
        ServiceRegistry services;
        services.registerService(PlatformServices::Slot::SecureStorage,
                                 std::make_shared<SecureStorageService>(std::make_shared<MemorySecureStore>()));
        services.registerService(PlatformServices::Slot::UpdateSite, site.service());
        QWidget window;
        QWidget *root = luroMain(&window, {});
        QVERIFY(root);
        window.resize(1280, 720);
        window.show();
        auto *scope = root->findChild<AppScope *>();
        QVERIFY(scope);
        AppState &state = scope->state();
        // The update service is used only once booting is over and has left no error.
        QTRY_VERIFY_WITH_TIMEOUT(state.phase() != AppPhase::booting, 10'000);
        QVERIFY(!state.bootError());

        QVERIFY(awaitTask(state.updates().check()).ok());
        // Exactly one request, the one from the check above; a further one from the start would
        // make it 2.
        QCOMPARE(site.requestsFor("/version.json"), 1);
        for (const auto &request : site.server.requests()) {
            if (request.path == "/version.json")
                QCOMPARE(request.header("User-Agent"), QByteArray("LuroPlayer/93"));
        }
        // The reviewed Kids videos come from the same site, once per start.
        QTRY_COMPARE(site.requestsFor("/kids-videos.json"), 1);
        QVERIFY(state.updates().lastCheckAnswered());
        QVERIFY(state.updates().offer());
        QCOMPARE(state.updates().offer()->build, 94);
    }
    // Without a parent window luroMain makes nothing and returns null.
    void noWindowNoRootView()
    {
        QCOMPARE(luroMain(nullptr, {}), nullptr);
    }
};
LURO_TEST(TestRootView)

#include "tst_root_view.moc"
