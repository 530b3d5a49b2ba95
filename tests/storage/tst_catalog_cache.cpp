#include "storage_fixture.h"
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "platform/clock.h"
#include "services/storage/catalog_cache.h"

#include <QFileInfo>
#include <QTest>

namespace {

QList<MediaItem> someItems()
{
    QList<MediaItem> items;
    items << MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::live, .name = QStringLiteral("One"),
                        .categoryId = QStringLiteral("c1"), .url = QStringLiteral("http://h/u/p/1"),
                        .hasCatchup = true, .catchupDays = 3});
    items << MediaItem({.id = QStringLiteral("2"), .kind = MediaKind::live, .name = QStringLiteral("Two")});
    return items;
}

QList<Category> someCategories()
{
    return {Category{QStringLiteral("c1"), QStringLiteral("News"), MediaKind::live},
            Category{QStringLiteral("c0"), QStringLiteral("Films"), MediaKind::movie}};
}

} // namespace

class TestCatalogCache : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void names()
    {
        // FNV-1a over UTF-8 bytes: "a" hashes to e40c292c.
        QCOMPARE(CatalogCache::cacheName(QStringLiteral("a"), MediaKind::live), QStringLiteral("catalog_e40c292c_live"));
        // A hash with a leading zero digit is written without it.
        QString leadingZero;
        for (int n = 0; n < 100000 && leadingZero.isEmpty(); ++n) {
            const QString name = CatalogCache::cacheName(QString::number(n), MediaKind::movie);
            if (name.size() < QStringLiteral("catalog_12345678_movie").size())
                leadingZero = name;
        }
        QVERIFY(!leadingZero.isEmpty());
        QVERIFY(isValidStoreName(leadingZero));
        QCOMPARE(CatalogCache::cacheName(QStringLiteral("é"), MediaKind::series).right(7), QStringLiteral("_series"));
    }

    void roundTrip()
    {
        ManualClock clock;
        const QString id = QStringLiteral("xtream|http://h:80|bob");
        QVERIFY(awaitTask(CatalogCache::write(id, MediaKind::live, someCategories(), someItems(), clock)).ok());
        const QByteArray file = StoreFiles::read(CatalogCache::cacheName(id, MediaKind::live));
        QVERIFY(file.startsWith("{\"v\":1,\"at\":1700000000000,\"c\":[[\"c1\",\"News\",2],[\"c0\",\"Films\",0]],\"i\":[{"));
        // The cache keeps stream addresses: its file is private to the user.
        const QFileInfo info(StoreFiles::path(CatalogCache::cacheName(id, MediaKind::live)));
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);

        clock.advance(std::chrono::seconds(5));
        const auto read = awaitTask(CatalogCache::read(id, MediaKind::live, clock));
        QVERIFY(read.ok() && read.value->has_value());
        const CachedCatalog &cat = **read.value;
        QCOMPARE(cat.categories.size(), 2);
        QCOMPARE(cat.categories[1].name, QStringLiteral("Films"));
        QCOMPARE(cat.categories[1].kind, MediaKind::movie);
        QCOMPARE(cat.items.size(), 2);
        QCOMPARE(cat.items[0].key(), QStringLiteral("live:1"));
        QCOMPARE(cat.items[0].catchupDays(), 3);
        QCOMPARE(cat.items[1].name(), QStringLiteral("Two"));
        QCOMPARE(cat.savedAt.toMSecsSinceEpoch(), 1'700'000'000'000);
        QCOMPARE(cat.age, std::chrono::milliseconds(5000));
        const auto movie = awaitTask(CatalogCache::read(id, MediaKind::movie, clock));
        QVERIFY(movie.ok() && !movie.value->has_value());
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("version 2") << QByteArray(R"({"v":2,"at":1,"c":[],"i":[]})");
        QTest::newRow("nine characters") << QByteArray("{\"v\":1}  ");
        QTest::newRow("kind 3") << QByteArray(R"({"v":1,"at":1,"c":[["a","b",3]],"i":[]})");
        QTest::newRow("short category") << QByteArray(R"({"v":1,"at":1,"c":[["a","b"]],"i":[]})");
        QTest::newRow("bad item") << QByteArray(R"({"v":1,"at":1,"c":[],"i":[{"i":"1","k":7,"n":"x"}]})");
        QTest::newRow("item not object") << QByteArray(R"({"v":1,"at":1,"c":[],"i":[3]})");
        QTest::newRow("at fractional") << QByteArray(R"({"v":1,"at":1.5,"c":[],"i":[]})");
        QTest::newRow("at out of range") << QByteArray(R"({"v":1,"at":9e15,"c":[],"i":[]})");
        QTest::newRow("not json") << QByteArray("this is not json at all");
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, content);
        StoreFiles::write(CatalogCache::cacheName(QStringLiteral("s"), MediaKind::live), content);
        const auto read = awaitTask(CatalogCache::read(QStringLiteral("s"), MediaKind::live));
        QVERIFY(read.ok());
        QVERIFY(!read.value->has_value());
    }

    void clearAllRemovesEveryCatalogue()
    {
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("one"), kind, {}, someItems())).ok());
            QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("two"), kind, {}, {})).ok());
        }
        StoreFiles::write(QStringLiteral("profiles_v1"), "{}");
        QVERIFY(QDir(AppPaths::storeFolder()).entryList({QStringLiteral("catalog_*")}, QDir::Files).size() >= 6);
        QVERIFY(awaitTask(CatalogCache::clearAll()).ok());
        QVERIFY(QDir(AppPaths::storeFolder()).entryList({QStringLiteral("catalog_*")}, QDir::Files).isEmpty());
        QVERIFY(StoreFiles::exists(QStringLiteral("profiles_v1")));
    }
};
LURO_TEST(TestCatalogCache)

#include "tst_catalog_cache.moc"
