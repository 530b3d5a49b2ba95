/*
 * Checks how raw media names are cut down to a title and a year, and how item lists are grouped by
 * category and kept as sorted copies. The title tests are table driven: clean_data() fills the
 * rows, and Qt Test runs clean() once for each. The catalogue tests build small lists with film()
 * or a local lambda, ask for a view, and compare ids or positions in list order. Where reuse
 * matters, a counter inside the callback tells a fresh build from a stored one.
 */
#include "source_test_helpers.h"

#include "support/test_registry.h"

#include "services/sources/catalog_views.h"
#include "services/sources/title_cleaner.h"

#include <QTest>

namespace {

// A null category leaves categoryId unset, which is how a test makes an item with no category at
// all, as opposed to one in a category with an empty id.
MediaItem film(int id, const char *category)
{
    MediaItem::Fields f{.id = QString::number(id), .kind = MediaKind::movie, .name = QStringLiteral("F%1").arg(id)};
    if (category)
        f.categoryId = QString::fromLatin1(category);
    return MediaItem(f);
}

} // namespace

class TestTitleCleaner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clean_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("year"); // empty: none

        QTest::newRow("country prefix, underscore, year, tag") << "UK: The_Matrix (1999) 1080p" << "The Matrix" << "1999";
        QTest::newRow("language in brackets, episode marker") << "[EN] Breaking Bad S01E02 Cat's in the Bag"
                                                              << "Breaking Bad" << "";
        QTest::newRow("year at the end") << "Heat 1995" << "Heat" << "1995";
        // A year is cut off when something is left for a title: "Heat 1995" splits in two, while
        // "2012" stays whole as the title and gives no year.
        QTest::newRow("year alone") << "2012" << "2012" << "";
        // The first bracketed year is taken and the second stays in the title, so the result is
        // 2021 with "Dune (1984)".
        QTest::newRow("two bracketed years") << "Dune (2021) (1984)" << "Dune (1984)" << "2021";
        QTest::newRow("1919 is no year") << "Film (1919)" << "Film (1919)" << "";
        QTest::newRow("2050 is no year") << "Future 2050" << "Future 2050" << "";
        QTest::newRow("bar and tag") << "Casablanca | HD" << "Casablanca" << "";
        // When removing the tags would leave nothing, the trimmed name itself becomes the title. A
        // blank input, by contrast, does give an empty title.
        QTest::newRow("only tags") << " HD " << "HD" << "";
        QTest::newRow("release file name") << "The.Big.Lebowski.1998.1080p.BluRay" << "The.Big.Lebowski" << "1998";
        QTest::newRow("repeated prefixes") << "|FR| VF - Amelie" << "Amelie" << "";
        QTest::newRow("two capitals and dash") << "DE - Das Boot" << "Das Boot" << "";
        QTest::newRow("braces and bullet") << "Alien {Director's Cut} \u2022 4K" << "Alien" << "";
        QTest::newRow("empty parentheses") << "Up () [Multi-Sub]" << "Up" << "";
        QTest::newRow("blank") << "   " << "" << "";
        // Where the prefix, episode and year rules stop.
        QTest::newRow("region after the language") << "EN-US | Film Night" << "Film Night" << "";
        QTest::newRow("five capitals are no prefix") << "ABCDE: Film" << "ABCDE: Film" << "";
        // The dash form needs a blank after the dash, unlike the colon form in the next row: "UK
        // -Film" stays whole, "UK:Film" loses its prefix.
        QTest::newRow("dash without a space after") << "UK -Film" << "UK -Film" << "";
        QTest::newRow("prefix without a space") << "UK:Film" << "Film" << "";
        QTest::newRow("two dashed prefixes") << "UK - DE - Film" << "Film" << "";
        QTest::newRow("byte order mark before the prefix") << "\uFEFFUK: Film" << "Film" << "";
        QTest::newRow("spaced episode marker") << "Film s01 e02 part" << "Film" << "";
        QTest::newRow("three-digit season") << "Film S123E4" << "Film S123E4" << "";
        QTest::newRow("four-digit episode") << "Film S1E1234" << "Film S1E1234" << "";
        QTest::newRow("episode marker inside a word") << "Film S01E02x" << "Film S01E02x" << "";
        QTest::newRow("episode marker after a line break") << "Film\nS01E02" << "Film" << "";
        QTest::newRow("bracketed year inside") << "Film (2019) extra" << "Film extra" << "2019";
        QTest::newRow("year between dots") << "Film.2019." << "Film" << "2019";
        QTest::newRow("year before a closing bracket") << "Film-1999 ]" << "Film" << "1999";
        QTest::newRow("unclosed bracket before the year") << "Film (1999" << "Film" << "1999";
        QTest::newRow("words starting like tags") << "Hdtv Show" << "Hdtv Show" << "";
        QTest::newRow("tab before a tag") << "Film\tHD" << "Film" << "";
        QTest::newRow("no-break spaces") << "Film\u00A0\u00A0Night" << "Film Night" << "";
        // U+017F folds to a plain s when case is ignored by Unicode rules, so a loose match would
        // take this word for the tag SD. The row holds the cleaner to leaving it alone.
        QTest::newRow("long s") << "Film \u017FD" << "Film \u017FD" << "";
        // Where the tag words stop.
        QTest::newRow("plus after a tag before a space") << "Film HDR10+ Night" << "Film + Night" << "";
        QTest::newRow("plus after a tag before a word") << "Film HDR10+x" << "Film x" << "";
        QTest::newRow("tag with its brackets") << "Film (1080p) Night" << "Film Night" << "";
        QTest::newRow("tags back to back in brackets") << "Film [HD][4K]" << "Film" << "";
        QTest::newRow("codecs with and without the dot") << "Film H.265 x264" << "Film" << "";
        QTest::newRow("tags spread over spaces") << "Film Dolby  Vision Multi Sub" << "Film" << "";
        QTest::newRow("cut after a director's mark") << "Film Director's  Cut" << "Film" << "";
        QTest::newRow("extended without a cut") << "Film Extended Edition" << "Film Edition" << "";
        QTest::newRow("tags inside words") << "Film HDCAMx TSx 1080p60" << "Film HDCAMx TSx 1080p60" << "";
    }

    void clean()
    {
        QFETCH(QString, input);
        QFETCH(QString, title);
        QFETCH(QString, year);
        const CleanTitle got = cleanTitle(input);
        QCOMPARE(got.title, title);
        QCOMPARE(got.year.value_or(QString()), year);
        // toString() adds the year in brackets when there is one: "Heat" and "1995" give "Heat
        // (1995)", while "2012" without a year stays "2012".
        QCOMPARE(got.toString(), year.isEmpty() ? title : title + QStringLiteral(" (") + year + u')');
    }
};

class TestCatalogViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void inCategory()
    {
        CatalogViews<QString> views;
        const QList<MediaItem> items{film(1, "a"), film(2, nullptr), film(3, "a"), film(4, "b")};
        QCOMPARE(idsOf(views.inCategory(items, QStringLiteral("a"))), QStringList({"1", "3"}));
        QCOMPARE(idsOf(views.inCategory(items, std::nullopt)), QStringList({"2"}));
        QVERIFY(views.inCategory(items, QStringLiteral("zzz")).isEmpty());

        // The caller may change the list it was given; clearing it must not empty the stored
        // group, which the next call asks for again.
        QList<MediaItem> mine = views.inCategory(items, QStringLiteral("b"));
        mine.clear();
        QCOMPARE(idsOf(views.inCategory(items, QStringLiteral("b"))), QStringList({"4"}));

        // A new list with other contents is grouped again.
        const QList<MediaItem> next{film(5, "b")};
        QCOMPARE(idsOf(views.inCategory(next, QStringLiteral("b"))), QStringList({"5"}));
    }

    // Positions by category: equal ids in separate texts meet, texts sharing storage but not
    // their length stay apart, and the counts and positions with catch-up match the members.
    void positions()
    {
        // fromRawData() does not copy, so both texts start at the same address and differ only in
        // length, 2 against 1. A lookup that compared addresses alone would merge "ab" with "a".
        // The array is static, so it stays valid for as long as the strings point into it.
        static const char16_t shared[] = u"ab";
        const QString ab = QString::fromRawData(reinterpret_cast<const QChar *>(shared), 2);
        const QString a = QString::fromRawData(reinterpret_cast<const QChar *>(shared), 1);
        const auto item = [](int id, const std::optional<QString> &category, bool catchup) {
            return MediaItem({.id = QString::number(id), .kind = MediaKind::live, .name = QStringLiteral("C%1").arg(id),
                              .categoryId = category, .hasCatchup = catchup});
        };
        const QList<MediaItem> items{item(0, ab, true), item(1, a, false), item(2, ab, false),
                                     item(3, std::nullopt, true), item(4, QStringLiteral("a"), true), item(5, a, true)};
        const CatalogPositions got = CatalogPositions::of(items);
        QCOMPARE(got.slotCount(), 2);
        const int slotAb = got.slotOf(QStringLiteral("ab"));
        const int slotA = got.slotOf(QStringLiteral("a"));
        QVERIFY(slotAb >= 0 && slotA >= 0 && slotA != slotAb);
        // slotOf() gives -1 for an unknown id, and -1 is also the slot under which items without a
        // category are found, here position 3.
        QCOMPARE(got.slotOf(QStringLiteral("b")), -1);
        QCOMPARE(got.members(slotAb), (std::vector<qsizetype>{0, 2}));
        QCOMPARE(got.members(slotA), (std::vector<qsizetype>{1, 4, 5}));
        QCOMPARE(got.members(-1), std::vector<qsizetype>{3});
        QCOMPARE(got.count(slotA), 3);
        QCOMPARE(got.catchupCount(slotA), 2);
        QCOMPARE(got.catchupCount(slotAb), 1);
        QCOMPARE(got.catchupCount(-1), 1);
        QCOMPARE(got.withCatchup(), (std::vector<qint32>{0, 3, 4, 5}));
        QCOMPARE(got.slotAt(3), -1);
        QCOMPARE(got.slotAt(5), slotA);
    }

    void sortedCopies()
    {
        CatalogViews<int> views;
        const QList<MediaItem> items{film(1, "a"), film(2, "a")};
        int makes = 0;
        // The inner lambda copies key, since the parameter is gone by the time the view calls it;
        // makes and items are locals of the test and can be held by reference.
        const auto maker = [&](int key) {
            return [&makes, key, &items] {
                ++makes;
                QList<MediaItem> out = items;
                // Odd keys reverse the list and even keys leave it, so key 5 gives the ids 2, 1.
                if (key % 2)
                    std::reverse(out.begin(), out.end());
                return out;
            };
        };
        for (int key = 1; key <= 4; ++key)
            views.sorted(items, key, maker(key));
        // Four sorted copies are kept, and a fifth key pushes out the least recently used. Asking
        // for key 1 again makes key 2 the oldest, so key 5 displaces key 2: the count goes from 4
        // to 5, stays at 5 for key 1, and reaches 6 when key 2 is built again.
        QCOMPARE(makes, 4);
        views.sorted(items, 1, maker(1)); // 1 is now the most recent; 2 is the oldest
        QCOMPARE(makes, 4);
        QCOMPARE(idsOf(views.sorted(items, 5, maker(5))), QStringList({"2", "1"}));
        QCOMPARE(makes, 5);
        views.sorted(items, 1, maker(1));
        QCOMPARE(makes, 5);
        views.sorted(items, 2, maker(2)); // evicted
        QCOMPARE(makes, 6);

        // A copy of the same list is the same catalogue; a new list with equal contents is not.
        const QList<MediaItem> sameList = items;
        // QList shares its data between copies until one is changed, so sameList counts as the
        // same catalogue and key 2 is a hit. equalContents is filled item by item, has storage of
        // its own, and causes build 7.
        views.sorted(sameList, 2, maker(2));
        QCOMPARE(makes, 6);
        QList<MediaItem> equalContents;
        for (const MediaItem &item : items)
            equalContents.append(item);
        views.sorted(equalContents, 2, maker(2));
        QCOMPARE(makes, 7);

        QList<MediaItem> got = views.sorted(equalContents, 2, maker(2));
        got.clear();
        QCOMPARE(views.sorted(equalContents, 2, maker(2)).size(), 2);
    }
};

LURO_TEST(TestTitleCleaner)
LURO_TEST(TestCatalogViews)
#include "tst_title_cleaner.moc"
