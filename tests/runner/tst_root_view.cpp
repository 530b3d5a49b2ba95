#include "support/test_registry.h"

#include "main.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "platform/secure/secure_store.h"

#include <QLabel>
#include <QTest>

class TestRootView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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
        if (readsFail) {
            QTRY_VERIFY(!notice->isHidden());
            QCOMPARE(notice->text(), secureStorageUnavailableMessage());
        } else {
            QTest::qWait(20);
            QVERIFY(notice->isHidden());
        }
    }
    void noWindowNoRootView()
    {
        QCOMPARE(luroMain(nullptr, {}), nullptr);
    }
};
LURO_TEST(TestRootView)

#include "tst_root_view.moc"
