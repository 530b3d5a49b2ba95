/*
 * Checks how catalogues are written to cache files and read back, what is refused as damaged, and
 * how the files are named and cleared. Some tests go through the store folder with tasks that
 * awaitTask runs to their end, others call encode and decode on bytes in memory. CatalogDocument
 * is the yardstick for the format: the bytes written must equal its bytes, and texts it can read
 * must give the same items, categories and time. A file that is missing or damaged is not an
 * error, as the read succeeds and holds no catalogue. The lookup that comes with the items is
 * checked against one made from the finished list.
 */
#include "storage_fixture.h"
#include "support/await.h"
#include "support/catalog_document.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "platform/clock.h"
#include "services/sources/catalog_views.h"
#include "models/item_positions.h"
#include "services/storage/catalog_cache.h"

#include <QFileInfo>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// The first item has a category, an address and catch-up, the second only what is required, so a
// round trip meets both set and unset fields.
QList<MediaItem> someItems()
{
    QList<MediaItem> items;
    items << MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::live, .name = QStringLiteral("One"),
                        .categoryId = QStringLiteral("c1"), .url = QStringLiteral("http://h/u/p/1"),
                        .hasCatchup = true, .catchupDays = 3});
    items << MediaItem({.id = QStringLiteral("2"), .kind = MediaKind::live, .name = QStringLiteral("Two")});
    return items;
}

// The ids are not in sorted order and one category is of another kind than the live catalogue it
// is stored with. This shows that the file keeps the order given and a kind for each category.
QList<Category> someCategories()
{
    return {Category{QStringLiteral("c1"), QStringLiteral("News"), MediaKind::live},
            Category{QStringLiteral("c0"), QStringLiteral("Films"), MediaKind::movie}};
}

// Every field set, texts that need escapes or are beyond ASCII, and items with only what is
// required.
QList<MediaItem> everyFieldItems()
{
    QList<MediaItem> items;
    items << MediaItem({.id = QStringLiteral("42"), .kind = MediaKind::movie,
                        .name = QString::fromUtf16(u"Łódź – 東京 \U0001F600 «Ελλάδα» القاهرة"),
                        .categoryId = QStringLiteral("7"), .icon = QStringLiteral("http://h:8080/images/covers/42.jpg"),
                        .containerExtension = QStringLiteral("mkv"), .tmdbId = 603, .added = 1700000123,
                        .rating = 7.25, .year = QStringLiteral("1999"),
                        .plot = QStringLiteral("Line\nbreak \"quoted\" back\\slash\ttab / slash \x01\x1f\x7f"),
                        .url = QStringLiteral("http://h:8080/movie/user/pass/42.mkv"),
                        .epgChannelId = QStringLiteral("e.1"), .hasCatchup = true, .catchupDays = 5});
    // An item with no text at all: the id is a null string and the name an empty one. Both must
    // still be written, as the reader refuses an item that lacks its name.
    items << MediaItem({.id = QString(), .kind = MediaKind::series, .name = QStringLiteral("")});
    // These values are set but easily taken for unset: an empty category id and catch-up with 0
    // days. They have to come back as set, and the smallest 64-bit number has to come back
    // exactly.
    items << MediaItem({.id = QStringLiteral("9"), .kind = MediaKind::live, .name = QStringLiteral("Catch-up, no days"),
                        .categoryId = QStringLiteral(""), .tmdbId = std::numeric_limits<qint64>::min(),
                        .added = -5, .rating = 4.0, .hasCatchup = true, .catchupDays = 0});
    return items;
}

// All of an item's fields in one text, to compare items that have no equality.
QString describe(const MediaItem &item)
{
    // A set text is put in quotes and an unset one is a bare dash, so an empty text, a text that
    // is itself "-" and no text at all all look different.
    const auto text = [](const std::optional<QString> &t) { return t ? u'"' + *t + u'"' : QStringLiteral("-"); };
    const QString none = QStringLiteral("-");
    // Seventeen significant digits tell any two different doubles apart, so a rating that is off
    // in its last bit is noticed. Catch-up days are given only for an item that has catch-up, so 0
    // days reads "0" and no catch-up reads "-".
    const QStringList parts{item.id(), mediaKindName(item.kind()), item.name(), text(item.categoryId()),
                            text(item.icon()), text(item.containerExtension()),
                            item.tmdbId() ? QString::number(*item.tmdbId()) : none, QString::number(item.added()),
                            item.rating() ? QString::number(*item.rating(), 'g', 17) : none, text(item.year()),
                            text(item.plot()), text(item.url()), text(item.epgChannelId()),
                            item.hasCatchup() ? QString::number(item.catchupDays()) : none};
    return parts.join(u'|');
}

QStringList describe(const QList<MediaItem> &items)
{
    QStringList out;
    for (const MediaItem &item : items)
        out << describe(item);
    return out;
}

QStringList describe(const QList<Category> &categories)
{
    QStringList out;
    for (const Category &c : categories)
        out << c.id + u'|' + c.name + u'|' + mediaKindName(c.kind);
    return out;
}

// Items made here all have the id "1". That does no harm to tests of texts and numbers, but a list
// of them has only one position in a lookup by id.
MediaItem named(const QString &name, std::optional<double> rating = std::nullopt,
                std::optional<QString> categoryId = std::nullopt)
{
    return MediaItem(
        {.id = QStringLiteral("1"), .kind = MediaKind::live, .name = name, .categoryId = categoryId, .rating = rating});
}

// A small valid file as the document form wrote it.
QByteArray sampleFile()
{
    return CatalogDocument::encode(someCategories(), everyFieldItems(), 1700000000000);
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
        // Looks for a number whose text hashes to fewer than eight hex digits. About one hash in
        // sixteen does, so the search ends early, and the upper limit only keeps a broken hash
        // from looping for ever.
        for (int n = 0; n < 100000 && leadingZero.isEmpty(); ++n) {
            const QString name = CatalogCache::cacheName(QString::number(n), MediaKind::movie);
            // The sample name has eight digits in the place of the hash, so a shorter name means
            // that at least one leading zero was left out.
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
        // The start of the file is fixed to the byte: version, time in milliseconds, then each
        // category as id, name and kind number, where live is 2 and movie is 0.
        QVERIFY(file.startsWith("{\"v\":1,\"at\":1700000000000,\"c\":[[\"c1\",\"News\",2],[\"c0\",\"Films\",0]],\"i\":[{"));
        // The cache keeps stream addresses: its file is private to the user.
        const QFileInfo info(StoreFiles::path(CatalogCache::cacheName(id, MediaKind::live)));
        // Qt also reports what the current user may do, as the ReadUser and WriteUser flags, and
        // these are masked out. What is left must be exactly read and write for the owner, so any
        // right for the group or others fails the test.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser), QFile::ReadOwner | QFile::WriteOwner);

        // Moving the clock between write and read separates the two times: the age becomes 5000
        // ms, while the saved time stays at the moment of writing.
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
        // The kind is part of the file name, so the same source has no movie file here. A missing
        // file gives a successful read without a value, which callers must tell apart from a
        // failed one.
        const auto movie = awaitTask(CatalogCache::read(id, MediaKind::movie, clock));
        QVERIFY(movie.ok() && !movie.value->has_value());
    }

    // A load that is dropped leaves its cache write running on a worker: the clock it was given
    // may be gone by the time the file is encoded.
    void writeOutlivesItsClock()
    {
        const QString id = QStringLiteral("xtream|http://h:80|gone");
        auto clock = std::make_unique<ManualClock>();
        clock->advance(std::chrono::seconds(7));
        auto write = CatalogCache::write(id, MediaKind::live, someCategories(), someItems(), *clock);
        // The clock is destroyed before the task is awaited, so the write must have taken the time
        // during the call itself. The 7 s it was advanced show up in the saved time checked at the
        // end.
        clock.reset();
        QVERIFY(awaitTask(std::move(write)).ok());
        auto readClock = std::make_unique<ManualClock>();
        auto read = CatalogCache::read(id, MediaKind::live, *readClock);
        // The same holds for a read, which needs the time to work out the age: it may not go back
        // to its clock after the call has returned.
        readClock.reset();
        const auto got = awaitTask(std::move(read));
        QVERIFY(got.ok() && got.value->has_value());
        QCOMPARE((*got.value)->savedAt.toMSecsSinceEpoch(), 1'700'000'007'000);
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("version 2") << QByteArray(R"({"v":2,"at":1,"c":[],"i":[]})");
        // Valid JSON with the right version, seven characters and two blanks, but without the time
        // and the two lists.
        QTest::newRow("nine characters") << QByteArray("{\"v\":1}  ");
        QTest::newRow("kind 3") << QByteArray(R"({"v":1,"at":1,"c":[["a","b",3]],"i":[]})");
        QTest::newRow("short category") << QByteArray(R"({"v":1,"at":1,"c":[["a","b"]],"i":[]})");
        QTest::newRow("bad item") << QByteArray(R"({"v":1,"at":1,"c":[],"i":[{"i":"1","k":7,"n":"x"}]})");
        QTest::newRow("item not object") << QByteArray(R"({"v":1,"at":1,"c":[],"i":[3]})");
        QTest::newRow("at fractional") << QByteArray(R"({"v":1,"at":1.5,"c":[],"i":[]})");
        // In milliseconds, 9e15 lies beyond 8.64e15, the distance from zero that the row "largest
        // numbers" below still reads.
        QTest::newRow("at out of range") << QByteArray(R"({"v":1,"at":9e15,"c":[],"i":[]})");
        QTest::newRow("not json") << QByteArray("this is not json at all");
        // Puts the given items into a file that is otherwise valid, so that the item text alone is
        // the reason for refusing it.
        const auto file = [](const char *items) { return QByteArray(R"({"v":1,"at":1,"c":[],"i":[)") + items + "]}"; };
        QTest::newRow("text after the end") << sampleFile() + " x";
        QTest::newRow("two documents") << sampleFile() + sampleFile();
        QTest::newRow("trailing comma") << file(R"({"i":"1","k":0,"n":"x"},)");
        // The byte C3 opens a two-byte character, but 28 is a plain "(" and cannot continue it.
        QTest::newRow("malformed UTF-8") << file("{\"i\":\"1\",\"k\":0,\"n\":\"\xC3\x28\"}");
        QTest::newRow("encoded surrogate") << file("{\"i\":\"1\",\"k\":0,\"n\":\"\xED\xA0\x80\"}");
        QTest::newRow("raw control character") << file("{\"i\":\"1\",\"k\":0,\"n\":\"a\x01\"}");
        QTest::newRow("bad escape") << file("{\"i\":\"1\",\"k\":0,\"n\":\"\\x\"}");
        QTest::newRow("number out of range") << file(R"({"i":"1","k":0,"n":"x","r":1e400})");
        QTest::newRow("kind as text") << file(R"({"i":"1","k":"0","n":"x"})");
        QTest::newRow("kind missing") << file(R"({"i":"1","n":"x"})");
        QTest::newRow("kind fractional") << file(R"({"i":"1","k":0.5,"n":"x"})");
        QTest::newRow("name missing") << file(R"({"i":"1","k":0})");
        QTest::newRow("id a number") << file(R"({"i":1,"k":0,"n":"x"})");
        QTest::newRow("text field a list") << file(R"({"i":"1","k":0,"n":"x","u":[]})");
        QTest::newRow("tmdb id fractional") << file(R"({"i":"1","k":0,"n":"x","t":1.5})");
        // This is 2^63, one more than the largest signed 64-bit number. It must be refused, not
        // wrapped round to a negative time or cut to the limit.
        QTest::newRow("added beyond 64 bits") << file(R"({"i":"1","k":0,"n":"x","a":9223372036854775808})");
        QTest::newRow("rating as text") << file(R"({"i":"1","k":0,"n":"x","r":"7"})");
        // This is 2^31, one more than a 32-bit int can hold.
        QTest::newRow("days beyond int") << file(R"({"i":"1","k":0,"n":"x","ar":2147483648})");
        QTest::newRow("items not a list") << QByteArray(R"({"v":1,"at":1,"c":[],"i":{}})");
        QTest::newRow("items missing") << QByteArray(R"({"v":1,"at":1,"c":[]})");
        QTest::newRow("categories missing") << QByteArray(R"({"v":1,"at":1,"i":[]})");
        QTest::newRow("category not a list") << QByteArray(R"({"v":1,"at":1,"c":["a"],"i":[]})");
        QTest::newRow("category name a number") << QByteArray(R"({"v":1,"at":1,"c":[["a",1,0]],"i":[]})");
        QTest::newRow("version text") << QByteArray(R"({"v":"1","at":1,"c":[],"i":[]})");
        QTest::newRow("at missing") << QByteArray(R"({"v":1,"c":[],"i":[]})");
        QTest::newRow("a list") << QByteArray(R"([{"v":1,"at":1,"c":[],"i":[]}])");
        // The 2000 nested lists are well formed and stand under a key the reader does not know.
        // Values that are skipped must therefore count towards the depth limit too.
        QTest::newRow("too deep") << QByteArray(R"({"v":1,"at":1,"c":[],"i":[],"x":)") + QByteArray(2000, '[')
                + QByteArray(2000, ']') + '}';
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, content);
        StoreFiles::write(CatalogCache::cacheName(QStringLiteral("s"), MediaKind::live), content);
        const auto read = awaitTask(CatalogCache::read(QStringLiteral("s"), MediaKind::live));
        // Damage is reported like a missing file, as success without a value, so both checks are
        // needed: a failed read would be wrong here as well.
        QVERIFY(read.ok());
        QVERIFY(!read.value->has_value());
    }

    // Files are written byte for byte as the earlier document form wrote them.
    void writesTheDocumentBytes_data()
    {
        QTest::addColumn<QList<MediaItem>>("items");
        QTest::newRow("every field") << everyFieldItems();
        QTest::newRow("no items") << QList<MediaItem>{};
        QList<MediaItem> texts;
        // The texts cover control characters with and without a short JSON escape, the characters
        // around the step from two to three UTF-8 bytes (U+07FF and U+0800), the last code point,
        // and surrogates that are alone or in the wrong order.
        for (const char16_t *t : {u"\x08\x0b\x0c\x0e\x1b", u"\u00e9\u07ff\u0800\uffff\ufeff\u2028", u"\U0010FFFF",
                                  u"\xD800", u"\xDC00\xD800", u"a\xD83Dz", u"\xDE00"})
            texts << named(QString::fromUtf16(t));
        // The zero character needs a line of its own, because fromUtf16 without a length stops at
        // the first zero and would give an empty text.
        texts << named(QString(QChar(0)));
        QTest::newRow("texts") << texts;
        QList<MediaItem> numbers;
        // Besides very large and very small values, the list has numbers around 2^53, where
        // doubles stop holding every whole number, as well as minus zero. NaN and infinity have no
        // form in JSON, so whatever the document form writes for them has to be matched.
        for (double r : {0.1, 1e21, 1e-7, -0.0, 2.5e-300, 123456789012345678.0, 9007199254740992.0, 9007199254740994.0,
                         -1e15, 5e-324, std::numeric_limits<double>::max(), std::nan(""),
                         std::numeric_limits<double>::infinity()})
            numbers << named(QStringLiteral("r"), r);
        QTest::newRow("numbers") << numbers;
    }
    void writesTheDocumentBytes()
    {
        QFETCH(QList<MediaItem>, items);
        // A negative time is used so that the sign in front of "at" is compared too.
        QCOMPARE(CatalogCache::encode(someCategories(), items, -42), CatalogDocument::encode(someCategories(), items, -42));
    }

    // A catalogue larger than the pieces the file is written in reaches the disk whole.
    void writesLargeCataloguesWhole()
    {
        ManualClock clock;
        QList<MediaItem> items;
        for (int n = 0; n < 3000; ++n) {
            MediaItem::Fields f = everyFieldItems()[n % 3].fields();
            f.id = QString::number(n);
            // The plots run from 0 to 199 characters of two bytes each, so the items differ in
            // length, and the end of a piece can fall at many places, even within a character.
            f.plot = QString(n % 200, QChar(u'é'));
            items << MediaItem(f);
        }
        QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("big"), MediaKind::movie, someCategories(), items, clock)).ok());
        const QByteArray file = StoreFiles::read(CatalogCache::cacheName(QStringLiteral("big"), MediaKind::movie));
        // Guards the test itself: if the items became smaller, the file might fit into a few
        // pieces and the comparison below would prove little. The size must be above 786,432
        // bytes.
        QVERIFY(file.size() > 3 * 256 * 1024);
        // The clock was never advanced, so its time now is still the one that was written into the
        // file.
        QCOMPARE(file, CatalogDocument::encode(someCategories(), items, clock.nowMs()));
    }

    // A read hands over the state's lookup with the items: each id's position (of equal ids the
    // last), every category id named (escaped ones too); here past the first items, after which
    // the list is made with room for the rest.
    void readsTheLookupWithTheItems()
    {
        QList<MediaItem> items;
        for (int n = 0; n < 3000; ++n) {
            // The 3000 items have 2500 different ids, so the first 500 ids come twice. Every
            // seventh item has no category, and the others are spread over 40.
            items << MediaItem({.id = QString::number(n % 2500), .kind = MediaKind::live,
                                .name = QStringLiteral("Channel %1").arg(n),
                                .categoryId = n % 7 ? std::optional<QString>(QString::number(n % 40)) : std::nullopt,
                                .url = QStringLiteral("http://h/live/%1.ts").arg(n)});
        }
        QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("look"), MediaKind::live, {}, items)).ok());
        const auto read = awaitTask(CatalogCache::read(QStringLiteral("look"), MediaKind::live));
        QVERIFY(read.ok() && read.value->has_value());
        const CachedCatalog &cat = **read.value;
        QCOMPARE(describe(cat.items), describe(items));
        const CatalogLookup made = CatalogLookup::of(items);
        QCOMPARE(cat.lookup.positions.size(), 2500);
        QCOMPARE(made.positions.size(), 2500);
        for (int n = 0; n < 2500; ++n) {
            const QString id = QString::number(n);
            // Id "3" stands at 3 and again at 2503, so 2503 is expected, while id "700" occurs
            // once and stays at 700.
            const qsizetype last = n < 500 ? n + 2500 : n;
            QCOMPARE(cat.lookup.positions.find(id, cat.items), std::optional<qsizetype>(last));
            QCOMPARE(made.positions.find(id, items), std::optional<qsizetype>(last));
        }
        // Ids run from 0 to 2499, so "2500" is the first that is not there. An empty id must find
        // nothing either.
        QCOMPARE(cat.lookup.positions.find(u"2500", cat.items), std::nullopt);
        QCOMPARE(cat.lookup.positions.find(u"", cat.items), std::nullopt);
        QVERIFY(cat.lookup.byCategory && made.byCategory);
        QCOMPARE(cat.lookup.byCategory->slotCount(), 40);
        QCOMPARE(made.byCategory->slotCount(), 40);
        // The two lookups may number their slots differently, so a category is looked up by its id
        // in both, and the member lists are compared, not the slot numbers.
        for (auto it = made.byCategory->slotIds().cbegin(); it != made.byCategory->slotIds().cend(); ++it) {
            const int slot = cat.lookup.byCategory->slotOf(it.key());
            QCOMPARE(cat.lookup.byCategory->members(slot), made.byCategory->members(*it));
        }

        const auto escaped = CatalogCache::decode(QByteArray(
            R"({"v":1,"at":1,"c":[],"i":[{"i":"1","k":2,"n":"a","c":"g1"},{"i":"2","k":2,"n":"b","c":"g1"},)"
            R"({"i":"3","k":2,"n":"c","c":"g2"},{"i":"4","k":2,"n":"d"}]})"));
        QVERIFY(escaped);
        // Four items give two slots: the first two share "g1", the third has "g2", and the fourth
        // has no category and gets no slot.
        QCOMPARE(escaped->lookup.byCategory->slotCount(), 2);
        QVERIFY(escaped->lookup.byCategory->slotOf(QStringLiteral("g1")) >= 0);
        QVERIFY(escaped->lookup.byCategory->slotOf(QStringLiteral("g2")) >= 0);
        QCOMPARE(escaped->lookup.positions.find(u"4", escaped->items), std::optional<qsizetype>(3));
    }

    // A table made without room grows as items come, and a later item with an id takes its place.
    void positionsGrowAndReplace()
    {
        QList<MediaItem> items;
        ItemPositions positions;
        for (int n = 0; n < 1000; ++n) {
            items << MediaItem({.id = QStringLiteral("id%1").arg(n % 600), .kind = MediaKind::live,
                            .name = QString::number(n)});
            // The item must be in the list before it is added here, as the table is given only the
            // list and a position. A lookup needs the same list again.
            positions.add(items, items.size() - 1);
        }
        QCOMPARE(positions.size(), 600);
        // With 600 ids over 1000 items, "id5" comes at 5 and at 605 and the later place counts.
        // "id599" would come again only at 1199, so it keeps 599.
        QCOMPARE(positions.find(u"id5", items), std::optional<qsizetype>(605));
        QCOMPARE(positions.find(u"id599", items), std::optional<qsizetype>(599));
        QCOMPARE(positions.find(u"id600", items), std::nullopt);
        // A table to which nothing was ever added must answer without a match too.
        QCOMPARE(ItemPositions().find(u"id5", items), std::nullopt);
    }

    void roundTripsEveryField()
    {
        const auto read = CatalogCache::decode(CatalogCache::encode(someCategories(), everyFieldItems(), 7));
        QVERIFY(read);
        QCOMPARE(describe(read->items), describe(everyFieldItems()));
        QCOMPARE(describe(read->categories), describe(someCategories()));
        QCOMPARE(read->savedAt.toMSecsSinceEpoch(), 7);
        // Items of one category share its id's text.
        const QList<MediaItem> sameCategory{named(QStringLiteral("a"), {}, QStringLiteral("cat")),
                                            named(QStringLiteral("b"), {}, QStringLiteral("cat"))};
        const auto shared = CatalogCache::decode(CatalogCache::encode({}, sameCategory, 0));
        QVERIFY(shared);
        // The addresses of the characters are compared, not the texts. Equal texts in separate
        // buffers would fail, as a large catalogue would then hold the category id once per item.
        QCOMPARE(shared->items[0].categoryId()->constData(), shared->items[1].categoryId()->constData());
    }

    // Texts the document reader accepted read the same: layout, key order, escapes, number forms,
    // nulls, unknown and repeated keys.
    void readsAsTheDocumentReader_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("written file") << sampleFile();
        QTest::newRow("blanks everywhere")
            << QByteArray(" \r\n\t{ \"v\" : 1 ,\n\"at\":\t5 , \"c\" : [ [ \"a\" , \"b\" , 2 ] ] , \"i\" : [ { \"i\" : \"1\" ,"
                          " \"k\" : 2 , \"n\" : \"x\" } , {\"i\":\"2\",\"k\":0,\"n\":\"y\"} ] } \n");
        // The version comes last here, after the items and categories, so the reader can neither
        // rely on having checked it first nor need the categories before the items.
        QTest::newRow("other key order") << QByteArray(R"({"i":[{"n":"x","k":1,"i":"1","c":"c1"}],"c":[],"at":9,"v":1})");
        QTest::newRow("escapes") << QByteArray(
            "{\"\\u0076\":1,\"at\":1,\"c\":[[\"\\u0041\\/\",\"\\ud83d\\ude00\\n\",0]],\"i\":[{\"\\u0069\":\"\\ud800\",\"k\":0,"
            "\"n\":\"\\\"\\\\\\b\\f\\r\\t\",\"\\u0063\":\"x\"}]}");
        // A whole number is judged by its value and not by how it is written: 1e3 is 1000, 12.5e1
        // is 125 and 7.0 is 7, while 0.5 as a kind is refused among the damaged files.
        QTest::newRow("number forms")
            << QByteArray(R"({"v":1.0,"at":1e3,"c":[["a","b",2.0]],"i":[{"i":"1","k":1E0,"n":"x","t":-0,"a":12.5e1,"r":-3,"ar":7.0}]})");
        QTest::newRow("nulls") << QByteArray(
            R"({"v":1,"at":0,"c":[],"i":[{"i":"1","k":2,"n":"x","c":null,"ic":null,"x":null,"t":null,"a":null,"r":null,"y":null,"p":null,"u":null,"e":null,"ar":null}]})");
        // A category may have more entries after its first three, and unknown keys may hold nested
        // values. All of this is skipped, yet must still be parsed correctly to find where it
        // ends.
        QTest::newRow("unknown keys and values")
            << QByteArray(R"({"v":1,"x":{"deep":[[{}],true,false,null,"s",-1.5e-3]},"at":1,"c":[["a","b",1,"more",[1]]],)"
                          R"("i":[{"i":"1","k":0,"n":"x","upcoming":true,"zz":{"a":[]}}]})");
        // The later of two equal keys counts: version 2 alone would be refused, but here it is
        // followed by version 1 and the file is read.
        QTest::newRow("repeated keys") << QByteArray(
            R"({"v":2,"v":1,"at":1,"c":[["z","z",0]],"c":[["a","b",0]],"i":[],"i":[{"i":"1","i":"2","k":0,"n":"x","r":1,"r":2}]})");
        QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + sampleFile();
        // The literal is split before the "1" because a hex escape in C++ takes in all hex digits
        // that follow, so \xBF1 would be read as one number too large for a character.
        QTest::newRow("U+FEFF in texts") << QByteArray(
            "{\"v\":1,\"at\":1,\"c\":[],\"i\":[{\"i\":\"\xEF\xBB\xBF" "1\",\"k\":0,\"n\":\"\\u0041\xEF\xBB\xBFx\xEF\xBB\xBF\"}]}");
        // Whole numbers this large cannot pass through a double: 9223372036854775807 would be
        // rounded to 2^63, the value refused for "a" among the damaged files.
        QTest::newRow("largest numbers")
            << QByteArray(R"({"v":1,"at":-8640000000000000,"c":[],"i":[{"i":"1","k":0,"n":"x","t":9223372036854775807,)"
                          R"("a":-9223372036854775808,"r":1.7976931348623157e308,"ar":-2147483648}]})");
    }
    void readsAsTheDocumentReader()
    {
        QFETCH(QByteArray, content);
        const std::optional<CatalogDocument::Decoded> expected = CatalogDocument::decode(content);
        // Makes sure the row itself is valid: a text that the document reader refuses has nothing
        // to be compared with.
        QVERIFY(expected);
        const std::optional<CachedCatalog> read = CatalogCache::decode(content);
        QVERIFY(read);
        QCOMPARE(describe(read->items), describe(expected->items));
        QCOMPARE(describe(read->categories), describe(expected->categories));
        QCOMPARE(read->savedAt.toMSecsSinceEpoch(), expected->atMs);
    }

    // Every cut of a written file is refused.
    void refusesTruncatedFiles()
    {
        const QByteArray file = sampleFile();
        QVERIFY(CatalogCache::decode(file));
        // The cuts run from an empty file to one that lacks only the last byte. This works because
        // the sample ends with its closing brace; with a blank after it, the longest cut would
        // still be a complete document.
        for (qsizetype size = 0; size < file.size(); ++size) {
            if (CatalogCache::decode(file.first(size)))
                QFAIL(qPrintable(QStringLiteral("a file cut to %1 bytes was read").arg(size)));
        }
        // One cut also goes through the store folder, to show that the read of a file refuses it
        // in the same way as decode.
        StoreFiles::write(CatalogCache::cacheName(QStringLiteral("s"), MediaKind::live), file.first(file.size() / 2));
        const auto read = awaitTask(CatalogCache::read(QStringLiteral("s"), MediaKind::live));
        QVERIFY(read.ok() && !read.value->has_value());
    }

    void clearAllRemovesEveryCatalogue()
    {
        for (MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
            QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("one"), kind, {}, someItems())).ok());
            // A catalogue without items or categories gets a file too, so it counts among those to
            // be removed.
            QVERIFY(awaitTask(CatalogCache::write(QStringLiteral("two"), kind, {}, {})).ok());
        }
        // A store file of another kind in the same folder, which has to survive the clearing.
        StoreFiles::write(QStringLiteral("profiles_v1"), "{}");
        // Two sources with three kinds each make six files. The check allows more, since files
        // from other tests may be in the folder, and without it the test could pass with nothing
        // to remove.
        QVERIFY(QDir(AppPaths::storeFolder()).entryList({QStringLiteral("catalog_*")}, QDir::Files).size() >= 6);
        QVERIFY(awaitTask(CatalogCache::clearAll()).ok());
        QVERIFY(QDir(AppPaths::storeFolder()).entryList({QStringLiteral("catalog_*")}, QDir::Files).isEmpty());
        QVERIFY(StoreFiles::exists(QStringLiteral("profiles_v1")));
    }
};
LURO_TEST(TestCatalogCache)

#include "tst_catalog_cache.moc"
