#include "support/test_registry.h"

#include "platform/ecma_regex.h"
#include "platform/fnv.h"

#include <QTest>

class TestFnv : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void vectors_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hex");
        QTest::newRow("news") << QStringLiteral("news") << QStringLiteral("4bc7bc46");
        QTest::newRow("Café") << QStringLiteral("Café") << QStringLiteral("b3369d9c");
        QTest::newRow("empty") << QString() << QStringLiteral("811c9dc5");
    }
    void vectors()
    {
        QFETCH(QString, text);
        QFETCH(QString, hex);
        QCOMPARE(fnvHex(text), hex);
    }
};
LURO_TEST(TestFnv)

#include "tst_basics.moc"
