/*
 * Checks how the fetched list joins the built-in one, which rows a locale gets, and how links and
 * titles of the video site are read. The tests put rows in with KidsDiscovery::setRemote and then
 * ask the static functions, so the list is shared state that is emptied after each test. Rows
 * count as the same when id, region and language agree, which is why results are compared as id
 * and region together. The built-in form is tried on a table generated from its own composition,
 * then on copies with one thing wrong in each.
 */
#include "kids_list_rig.h"

#include "services/kids/kids_built_in_list.h"
#include "services/kids/kids_discovery.h"
#include "services/updates/youtube_links.h"
#include "support/test_registry.h"

#include <QTest>

using namespace KidsListRig;

namespace {

KidsDiscoveryEntry entry(int n, const QString &region, const QString &language, const QString &source = QStringLiteral("Bluey"),
                         const QString &reviewed = QStringLiteral("2026-11-02"), const QString &age = QStringLiteral("3\u20137"))
{
    return KidsDiscoveryEntry(QStringLiteral("Title %1").arg(n), videoId(n), region, language, reviewed, source, age);
}

// The region goes along because the same video may stand in the list for more than one region.
QStringList ids(const KidsDiscoveryList &list)
{
    QStringList out;
    for (const KidsDiscoveryEntry &e : list)
        out << e.id() + QLatin1Char('/') + e.region();
    return out;
}

// A table of the built-in form: every show with its rows per block, GB on one review day, US on
// a second, the Arabic series on a third; a show in both English blocks has the same ids there.
KidsDiscoveryList conformingTable()
{
    KidsDiscoveryList table;
    const QStringList days{QStringLiteral("2026-01-10"), QStringLiteral("2026-02-10"), QStringLiteral("2026-03-10")};
    for (int b = 0; b < KidsBuiltInList::blocks().size(); ++b) {
        const KidsBuiltInList::Block &block = KidsBuiltInList::blocks()[b];
        for (int s = 0; s < KidsBuiltInList::composition().size(); ++s) {
            const KidsBuiltInList::Show &show = KidsBuiltInList::composition()[s];
            // Blocks are told apart by position: 0 takes the GB count, 1 the US count, the next
            // one the Arabic count. days is read by the same index, so a fourth block would need a
            // day of its own.
            const int rows = b == 0 ? show.gb : b == 1 ? show.us : show.arabic;
            // The ids of show s start at s * 100, so the third show begins at 200. While a show
            // has no more than 100 rows, no two shows share an id.
            for (int i = 0; i < rows; ++i)
                table.append(KidsDiscoveryEntry(show.name, videoId(s * 100 + i), block.region, block.language,
                                                days[b], show.name, show.ages.first()));
        }
    }
    return table;
}

} // namespace

// The joined list of reviewed videos, its locale picks and the video-site readers under it.
class KidsDiscoveryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { KidsDiscovery::setRemote({}); }

    void forLocale()
    {
        // Two US rows stand apart, so the picks also show that the order of the list is kept. The
        // last row has a five-character id, which must not reach a pick.
        KidsDiscovery::setRemote({entry(1, QStringLiteral("US"), QStringLiteral("en")),
                                  entry(2, QStringLiteral("GB"), QStringLiteral("en")),
                                  entry(3, QStringLiteral("*"), QStringLiteral("ar")),
                                  entry(4, QStringLiteral("US"), QStringLiteral("en")),
                                  entry(5, QStringLiteral("DE"), QStringLiteral("de")),
                                  KidsDiscoveryEntry(QStringLiteral("Bad"), QStringLiteral("short"), QStringLiteral("US"),
                                                     QStringLiteral("en"), QStringLiteral("2026-11-02"),
                                                     QStringLiteral("Bluey"), QStringLiteral("0\u20135"))});
        struct Case
        {
            const char *region;
            const char *language;
            QStringList expected;
        };
        const QString us1 = videoId(1) + QStringLiteral("/US");
        const QString us4 = videoId(4) + QStringLiteral("/US");
        // Region and language are matched whatever their case. A region with rows of its own gets
        // them; otherwise the language's home region decides: US for Canada in English, GB for
        // Ireland in English, "*" for Arabic. German has no such fallback, so Austria gets nothing
        // although there is a DE row.
        const QList<Case> cases{
            {"US", "en", {us1, us4}},                           // the id the reader refuses is left out
            {"ca", "EN", {us1, us4}},                           // Canada in English: the US rows
            {"IE", "en", {videoId(2) + QStringLiteral("/GB")}}, // Ireland in English: the GB rows
            {"EG", "ar", {videoId(3) + QStringLiteral("/*")}},  // Egypt in Arabic: any region
            {"de", "DE", {videoId(5) + QStringLiteral("/DE")}},
            {"AT", "de", {}},                                   // no home region for German
            {"FR", "fr", {}},
        };
        for (const Case &c : cases) {
            const KidsDiscoveryList picked =
                KidsDiscovery::forLocale(QString::fromLatin1(c.region), QString::fromLatin1(c.language));
            QCOMPARE(ids(picked), c.expected);
        }
        // Picks are kept for the list in use and made again for another one.
        QCOMPARE(KidsDiscovery::forLocale(QStringLiteral("US"), QStringLiteral("en")).size(), 2);
        KidsDiscovery::setRemote({entry(9, QStringLiteral("US"), QStringLiteral("en"))});
        QCOMPARE(ids(KidsDiscovery::forLocale(QStringLiteral("US"), QStringLiteral("en"))),
                 QStringList{videoId(9) + QStringLiteral("/US")});
        QCOMPARE(KidsDiscovery::homeRegion(QStringLiteral("CA"), QStringLiteral("en")), QStringLiteral("US"));
        QCOMPARE(KidsDiscovery::homeRegion(QStringLiteral("NZ"), QStringLiteral("en")), QStringLiteral("GB"));
        QCOMPARE(KidsDiscovery::homeRegion(QStringLiteral("GB"), QStringLiteral("ar")), QStringLiteral("*"));
        // No home region is an absent value, not an empty text.
        QCOMPARE(KidsDiscovery::homeRegion(QStringLiteral("FR"), QStringLiteral("fr")), std::nullopt);
    }

    void allAndOwnCount()
    {
        const KidsDiscoveryEntry reviewed = entry(1, QStringLiteral("GB"), QStringLiteral("en"));
        // The third row repeats the first in id, region and language and differs in source alone,
        // so it is dropped. The fourth has the same id but another region, so it stays.
        KidsDiscovery::setRemote({reviewed, entry(2, QStringLiteral("GB"), QStringLiteral("en")),
                                  entry(1, QStringLiteral("GB"), QStringLiteral("en"), QStringLiteral("Other")),
                                  entry(1, QStringLiteral("US"), QStringLiteral("en"))});
        const KidsDiscoveryList all = KidsDiscovery::all();
        QCOMPARE(all.size(), KidsBuiltInList::rows().size() + 3); // the repeat of id, region and language goes
        // The fetched rows follow the built-in ones in their own order, so the US row, put in
        // last, is also last here.
        QCOMPARE(all.last().region(), QStringLiteral("US"));
        struct Case
        {
            const char *name;
            QStringList links;
            int own;
        };
        const QString own = QStringLiteral("link:https://www.youtube.com/watch?v=ownvideo001|Our trip");
        // A link counts as own when it leads to no reviewed video. The address decides and the
        // name after "|" does not: renaming a reviewed video, even to a name with a second "|",
        // does not make it an own one. A playlist is not a reviewed video, so it counts.
        const QList<Case> cases{
            {"a reviewed video and an own one", {reviewed.stored(), own}, 1},
            {"the reviewed address without a name", {QStringLiteral("link:") + reviewed.url()}, 0},
            {"the reviewed video under another name", {QStringLiteral("link:") + reviewed.url() + QStringLiteral("|Mine|x")}, 0},
            {"a playlist", {QStringLiteral("link:https://www.youtube.com/playlist?list=PL123|List")}, 1},
            {"nothing", {}, 0},
        };
        for (const Case &c : cases) {
            if (KidsDiscovery::ownCount(c.links) != c.own)
                QFAIL(c.name);
        }
    }

    void builtInComposition()
    {
        int gb = 0, us = 0, arabic = 0;
        for (const KidsBuiltInList::Show &show : KidsBuiltInList::composition()) {
            gb += show.gb;
            us += show.us;
            arabic += show.arabic;
            // Ages are written with an en dash (U+2013); a plain hyphen would fail here.
            for (const QString &age : show.ages)
                QVERIFY(age.contains(QChar(0x2013)));
        }
        QCOMPARE(gb, 92);
        QCOMPARE(us, 89);
        QCOMPARE(arabic, 28);
        // 92 + 89 + 28 = 209: the row counts stated by the blocks have to agree with the sums over
        // the shows, so a change to one needs the same change in the other.
        QCOMPARE(KidsBuiltInList::blocks()[0].rows + KidsBuiltInList::blocks()[1].rows + KidsBuiltInList::blocks()[2].rows, 209);
        // The shipped table waits for the maker's reviewed rows; whatever it holds keeps the form.
        QVERIFY(KidsBuiltInList::conforms(KidsBuiltInList::rows()));

        const KidsDiscoveryList table = conformingTable();
        // Rows 0 to 91 are GB, 92 to 180 US and 181 to 208 Arabic; the edits below count on these
        // positions.
        QCOMPARE(table.size(), 209);
        QVERIFY(KidsBuiltInList::conforms(table));
        KidsDiscoveryList swapped = table;
        swapped.swapItemsAt(91, 92); // the last GB row into the US block
        QVERIFY(!KidsBuiltInList::conforms(swapped));
        KidsDiscoveryList shortOne = table;
        // One row short at the end: 208 rows in perfect order still do not conform.
        shortOne.removeLast();
        QVERIFY(!KidsBuiltInList::conforms(shortOne));
        KidsDiscoveryList mixed = table;
        // All 209 rows are still there and in their own blocks, so the refusal comes from the
        // order alone.
        mixed.move(0, 20); // a show comes back within its batch
        QVERIFY(!KidsBuiltInList::conforms(mixed));
        KidsDiscoveryList wrongAge = table;
        const KidsDiscoveryEntry &first = wrongAge[0];
        // The new entry is complete before it is assigned, so reading from first, which refers to
        // the very row being replaced, does no harm. The age differs and everything else is
        // copied.
        wrongAge[0] = KidsDiscoveryEntry(first.title(), first.id(), first.region(), first.language(), first.reviewed(),
                                         first.source(), QStringLiteral("9\u201312"));
        QVERIFY(!KidsBuiltInList::conforms(wrongAge));
    }

    void videoIds()
    {
        // Eleven characters with both letter cases, digits, "_" and "-", so a reader that folds
        // case or drops a sign would not return it unchanged.
        const QString id = QStringLiteral("abcDEF_-123");
        struct Case
        {
            QString link;
            bool read;
        };
        // The link has to be https, on a known host, without a user name and on no port but 443;
        // blanks around it and further query items do no harm. Short, embed and live paths must
        // hold the id and nothing more, so one extra character or path part refuses the link. The
        // 2040 added characters make the value of v 2051 characters long.
        const QList<Case> cases{
            {QStringLiteral("https://www.youtube.com/watch?v=") + id, true},
            {QStringLiteral("  https://m.youtube.com/watch?v=") + id + QStringLiteral("&t=3  "), true},
            {QStringLiteral("https://youtube.com:443/watch?v=") + id, true},
            {QStringLiteral("https://www.youtube.com:8080/watch?v=") + id, false},
            {QStringLiteral("https://me@www.youtube.com/watch?v=") + id, false},
            {QStringLiteral("http://www.youtube.com/watch?v=") + id, false},
            {QStringLiteral("https://youtu.be/") + id, true},
            {QStringLiteral("https://youtu.be/") + id + QStringLiteral("/x"), false},
            {QStringLiteral("https://www.youtube.com/shorts/") + id, true},
            {QStringLiteral("https://www.youtube.com/shorts/") + id + QLatin1Char('x'), false},
            {QStringLiteral("https://www.youtubekids.com/embed/") + id, true},
            {QStringLiteral("https://www.youtube.com/live/") + id, true},
            {QStringLiteral("https://music.youtube.com/watch?v=") + id, false},
            {QStringLiteral("https://www.youtube.com/watch/") + id, false},
            {QStringLiteral("https://www.youtube.com/watch?v=") + id + QString(2040, 'x'), false},
            {QStringLiteral("https://example.com/watch?v=") + id, false},
        };
        for (const Case &c : cases) {
            // For a refused link, any result other than the id passes. The message is cut to 60
            // characters because one link runs to over 2000.
            if ((youtubeVideoId(c.link) == id) != c.read)
                QFAIL(qPrintable(c.link.left(60)));
        }
    }

    void titles()
    {
        // Over 90 characters, the title is cut to 89 and an ellipsis added, which makes 90 again.
        // At exactly 90 it stays whole, as the third check shows.
        QCOMPARE(cleanYouTubeTitle(QString(91, QLatin1Char('a'))), QString(89, QLatin1Char('a')) + QChar(0x2026));
        // These 91 characters are cut after the blank at position 89. The blank goes too, so the
        // result is 88 letters and the ellipsis, 89 in all.
        QCOMPARE(cleanYouTubeTitle(QString(88, QLatin1Char('a')) + QStringLiteral(" bb")),
                 QString(88, QLatin1Char('a')) + QChar(0x2026));
        QCOMPARE(cleanYouTubeTitle(QString(90, QLatin1Char('a'))), QString(90, QLatin1Char('a')));
        // Nothing readable is left once the control characters are gone, so the fallback name
        // steps in.
        QCOMPARE(cleanYouTubeTitle(QStringLiteral("\u0001\u0002\u007f")), QStringLiteral("YouTube video"));
        // "|" becomes a blank, and a run of white space, the no-break and em spaces included,
        // shrinks to one.
        QCOMPARE(cleanYouTubeTitle(QStringLiteral(" a|b\u00a0\u2003 c\n")), QStringLiteral("a b c"));
        // The function takes any JSON value: null gives the fallback, while true and 7 are turned
        // into text.
        QCOMPARE(cleanYouTubeTitle(QJsonValue()), QStringLiteral("YouTube video"));
        QCOMPARE(cleanYouTubeTitle(QJsonValue(true)), QStringLiteral("true"));
        QCOMPARE(cleanYouTubeTitle(QJsonValue(7)), QStringLiteral("7"));
    }
};

LURO_TEST(KidsDiscoveryTest)
#include "tst_kids_discovery.moc"
