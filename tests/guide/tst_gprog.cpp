#include "support/test_registry.h"

#include "services/guide/gprog.h"

#include <QJsonDocument>
#include <QTest>

class TestGProg : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<GProg>("prog");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("full") << GProg{u"bbc1.uk"_qs, u"News"_qs, u"Headlines"_qs, 100, 200, {u"news"_qs, u"uk"_qs}}
                              << QByteArray(R"(["bbc1.uk","News","Headlines",100,200,["news","uk"]])");
        QTest::newRow("no description, no categories")
            << GProg{u"key:live:7"_qs, u"Film"_qs, std::nullopt, 1700000000, 1700003600, {}}
            << QByteArray(R"(["key:live:7","Film",null,1700000000,1700003600,[]])");
    }
    void roundTrip()
    {
        QFETCH(GProg, prog);
        QFETCH(QByteArray, json);
        QCOMPARE(QJsonDocument(prog.toJson()).toJson(QJsonDocument::Compact), json);
        const std::optional<GProg> back = GProg::fromJson(QJsonDocument::fromJson(json).array());
        QVERIFY(back);
        QCOMPARE(*back, prog);
    }

    void badRows_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("start is a text") << QByteArray(R"(["c","t",null,"100",200,[]])");
        QTest::newRow("start has a fraction") << QByteArray(R"(["c","t",null,100.5,200,[]])");
        QTest::newRow("categories not a list") << QByteArray(R"(["c","t",null,100,200,"news"])");
        QTest::newRow("a category not a text") << QByteArray(R"(["c","t",null,100,200,[1]])");
        QTest::newRow("five elements") << QByteArray(R"(["c","t",null,100,200])");
        QTest::newRow("description a number") << QByteArray(R"(["c","t",5,100,200,[]])");
        QTest::newRow("channel null") << QByteArray(R"([null,"t",null,100,200,[]])");
    }
    void badRows()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!GProg::fromJson(QJsonDocument::fromJson(json).array()));
    }
};
LURO_TEST(TestGProg)

#include "tst_gprog.moc"
