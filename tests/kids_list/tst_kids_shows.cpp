/*
 * Checks how a child's saved links turn into the shows and rows that other parts display. A test
 * seeds a settings store with stored strings, calls KidsShows or the row builders on it, and
 * compares whole lists, so order counts as well as content. The reviewed videos sit in one shared
 * list that is filled again before each test, and videoId(n) ties an entry there to a saved link
 * with the same number. A link counts as reviewed or as the parent's own by that id, which most
 * expectations below rest on.
 */
#include "kids_list_rig.h"

#include "services/kids/kids_discovery.h"
#include "services/kids/kids_show_rows.h"
#include "services/kids/kids_shows.h"
#include "settings/settings_fixture.h"
#include "support/test_registry.h"

#include <QTest>

using namespace KidsListRig;

namespace {

// Suffix of the per-child keys: key("kidsHiddenShows:") gives "kidsHiddenShows:p1|a1".
// kidsYoutube, kidsPicks and kidsGoneVideos are seeded without it.
const QString kScope = QStringLiteral("p1|a1");

// reviewed(1, "Bluey") reads "Bluey 1" and has the id videoId(1). The language is fixed to "en",
// so a lookup for "fr" finds nothing in this list.
KidsDiscoveryEntry reviewed(int n, const QString &show, const QString &region = QStringLiteral("GB"))
{
    return KidsDiscoveryEntry(QStringLiteral("%1 %2").arg(show).arg(n), videoId(n), region, QStringLiteral("en"),
                              QStringLiteral("2026-11-02"), show, QStringLiteral("3\u20137"));
}

// Stored form: "link:", the address, a bar, the name. For a video that must count as the parent's
// own, n has to stay clear of the reviewed numbers 1 to 5.
QString ownLink(int n, const QString &name = QStringLiteral("Our video"))
{
    return QStringLiteral("link:https://youtu.be/%1|%2").arg(videoId(n), name);
}

// A playlist address carries no single video id, so the rules for single videos pass it by.
const QString kPlaylist = QStringLiteral("link:https://www.youtube.com/playlist?list=PL0123456789abc|Songs");

// Flattens shows to "name=count", so that one comparison covers order, names and sizes. A show
// with an empty name reads "=2".
QStringList names(const QList<KidsShow> &shows)
{
    QStringList out;
    for (const KidsShow &show : shows)
        out << QStringLiteral("%1=%2").arg(show.name).arg(show.links.size());
    return out;
}

} // namespace

// A child's saved links as shows: the filter of what the child may see, grouping and folders,
// the parent's names and hidden shows, and the rows a paired phone receives.
class KidsShowsTest : public QObject
{
    Q_OBJECT
private:
    // Keeps the fixture behind the store alive after settings() has returned its reference.
    std::unique_ptr<SettingsFixture> m_fixture;

    // Values are seeded before start(), so the store comes up with them in place. Each call
    // replaces the fixture, so a reference from an earlier call must not be used after it.
    SettingsStore &settings(const QMap<QString, PreferenceValue> &values)
    {
        m_fixture = std::make_unique<SettingsFixture>();
        m_fixture->seed(values);
        return m_fixture->start();
    }
    static QString key(const char *prefix) { return QString::fromLatin1(prefix) + kScope; }

private Q_SLOTS:
    // Qt Test runs init() before each test function. Four entries are for GB and one Bluey video
    // is for US, so Bluey counts 2 in one region and 1 in the other.
    void init()
    {
        KidsDiscovery::setRemote({reviewed(1, QStringLiteral("Bluey")), reviewed(2, QStringLiteral("Bluey")),
                                  reviewed(3, QStringLiteral("Octonauts")), reviewed(4, QStringLiteral("Numberblocks")),
                                  reviewed(5, QStringLiteral("Bluey"), QStringLiteral("US"))});
    }
    // The list is set through a static call and would outlast this object, so it is emptied after
    // the last test.
    void cleanupTestCase() { KidsDiscovery::setRemote({}); }

    void links()
    {
        // The last bar splits address from name, so a bar inside the address survives, and the
        // name is trimmed.
        const KidsLink named = KidsLink::parse(QStringLiteral("link:https://a.example/x|y| Song  "));
        QCOMPARE(named.url(), QStringLiteral("https://a.example/x|y"));
        QCOMPARE(named.name(), QStringLiteral("Song"));
        const KidsLink bare = KidsLink::parse(QStringLiteral("link:https://a.example/x"));
        QCOMPARE(bare.url(), QStringLiteral("https://a.example/x"));
        QCOMPARE(bare.name(), QStringLiteral("YouTube Kids"));
        // A bar in a name would move the split when the link is parsed again, so it is stored as a
        // space: "a|b" becomes "a b".
        QCOMPARE(KidsLink(QStringLiteral("https://a.example/"), QStringLiteral("a|b")).stored(),
                 QStringLiteral("link:https://a.example/|a b"));
        QCOMPARE(KidsShows::videoId(ownLink(7)), videoId(7));
        QCOMPARE(KidsShows::videoId(QStringLiteral("link:https://youtu.be/") + videoId(7)), videoId(7));
        QCOMPARE(KidsShows::videoId(kPlaylist), std::nullopt);
        QCOMPARE(KidsShows::videoId(QStringLiteral("channel:live:1")), std::nullopt);
        QCOMPARE(KidsShows::stillOf(ownLink(7)), QStringLiteral("https://i.ytimg.com/vi/vid00000007/mqdefault.jpg"));
        QCOMPARE(KidsShows::stillOf(kPlaylist), std::nullopt);
        // The playlist comes first but has no still, so the picture is taken from the video after
        // it.
        QCOMPARE(KidsShows::picture(KidsShow{QString(), {kPlaylist, ownLink(8)}}), KidsShows::stillOf(ownLink(8)));
    }

    // visible() drops a filtered link, while homePicks() leaves an empty string in its place, so
    // the picks after it keep their positions.
    void visibleAndPicks()
    {
        const QString bluey = reviewed(1, QStringLiteral("Bluey")).stored();
        const QString octonauts = reviewed(3, QStringLiteral("Octonauts")).stored();
        const QStringList saved{bluey, octonauts, kPlaylist, QStringLiteral("channel:live:9")};
        // channel:live:1 is not among the saved links, yet it is expected in each case: a channel
        // pick does not depend on that list.
        const QStringList picks{octonauts, QString(), QStringLiteral("channel:live:1"), bluey, kPlaylist, QString()};
        // A fixed instant keeps the seeded mark the same on each run: the id, a bar, then
        // 1699999999000.
        const qint64 now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000).toMSecsSinceEpoch();
        struct Case
        {
            const char *name;
            QMap<QString, PreferenceValue> values;
            bool youtubeOn;
            QStringList visible;
            QStringList picks;
        };
        // Without a kidsYoutube value the saved videos decide. Reviewed ones alone leave videos
        // off; adding ownLink(20), which is not in the reviewed list, turns them on. The playlist
        // is saved in both cases, so it does not count as an own video. With videos off the single
        // videos go, but playlist and channel stay.
        const QList<Case> cases{
            {"nothing hidden, videos on: unchanged",
             {{QStringLiteral("kidsYoutube"), true}}, true, saved, picks},
            {"never chosen, only reviewed videos: videos off",
             {}, false, {kPlaylist, QStringLiteral("channel:live:9")},
             {QString(), QString(), QStringLiteral("channel:live:1"), QString(), kPlaylist, QString()}},
            {"never chosen, one own video: videos on",
             {{key("kidsPlaylistPicks:"), saved + QStringList{ownLink(20)}}}, true, saved + QStringList{ownLink(20)}, picks},
            {"a hidden show",
             {{QStringLiteral("kidsYoutube"), true}, {key("kidsHiddenShows:"), QStringList{QStringLiteral("Octonauts")}}},
             true, {bluey, kPlaylist, QStringLiteral("channel:live:9")},
             {QString(), QString(), QStringLiteral("channel:live:1"), bluey, kPlaylist, QString()}},
            {"a video marked gone",
             {{QStringLiteral("kidsYoutube"), true},
              {QStringLiteral("kidsGoneVideos"), QStringList{videoId(1) + QLatin1Char('|') + QString::number(now - 1000)}}},
             true, {octonauts, kPlaylist, QStringLiteral("channel:live:9")},
             {octonauts, QString(), QStringLiteral("channel:live:1"), QString(), kPlaylist, QString()}},
        };
        for (const Case &c : cases) {
            QMap<QString, PreferenceValue> values{{key("kidsPlaylistPicks:"), saved},
                                                  {QStringLiteral("kidsPicks"), picks}};
            // insert() replaces a value already under the key, so a case can swap the whole saved
            // list and still share the default picks.
            for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
                values.insert(it.key(), it.value());
            SettingsStore &store = settings(values);
            QVERIFY2(KidsShows::youtubeOn(store, kScope) == c.youtubeOn, c.name);
            QVERIFY2(KidsShows::visible(store, kScope) == c.visible, c.name);
            QVERIFY2(KidsShows::homePicks(store, kScope) == c.picks, c.name);
        }
    }

    void groupsAndFolders()
    {
        KidsNamedShows named;
        named.set(videoId(30), QStringLiteral("Trips"));
        const QStringList links{ownLink(30), reviewed(1, QStringLiteral("Bluey")).stored(), ownLink(31), kPlaylist,
                                QStringLiteral("channel:live:1"), reviewed(3, QStringLiteral("Octonauts")).stored(),
                                reviewed(2, QStringLiteral("Bluey")).stored()};
        // Groups stand in the order of their first link, so Bluey is second although its other
        // video comes last. Video 31 and the playlist share the nameless group. The channel joins
        // no group, so seven entries give six grouped links.
        QCOMPARE(names(KidsShows::group(links, named)),
                 (QStringList{QStringLiteral("Trips=1"), QStringLiteral("Bluey=2"), QStringLiteral("=2"),
                              QStringLiteral("Octonauts=1")}));
        // Two different answers for "no show": nullopt for a link without a video id, an empty
        // string for a video that nobody has put in a show.
        QCOMPARE(KidsShows::showOf(kPlaylist, named), std::nullopt);
        QCOMPARE(KidsShows::showOf(ownLink(31), named), QString());

        QStringList fifty;
        for (int i = 0; i < 50; ++i)
            fifty << ownLink(100 + i);
        // Fifty links at 24 to a folder make 24, 24 and 2; folders after the first get a number
        // from 2 up.
        const KidsShow bluey{QStringLiteral("Bluey"), fifty};
        QCOMPARE(names(KidsShows::folders({bluey})),
                 (QStringList{QStringLiteral("Bluey=24"), QStringLiteral("Bluey 2=24"), QStringLiteral("Bluey 3=2")}));
        // A real show already has the name "Bluey 2". It keeps it, though it comes later in the
        // list, and the split-off folder takes the dot mark instead, so the names stay distinct.
        const QList<KidsShow> taken = KidsShows::folders({bluey, KidsShow{QStringLiteral("Bluey 2"), {ownLink(9)}}});
        QCOMPARE(names(taken), (QStringList{QStringLiteral("Bluey=24"), QStringLiteral("Bluey 2 \u00B7=24"),
                                            QStringLiteral("Bluey 3=2"), QStringLiteral("Bluey 2=1")}));
        // The second folder starts at index 24, right after the 24 links of the first.
        QCOMPARE(taken[1].links.first(), fifty[24]);
        // Exactly 24 links still fit one folder, which then keeps its bare name.
        QCOMPARE(names(KidsShows::folders({KidsShow{QStringLiteral("Small"), fifty.mid(0, 24)}})),
                 QStringList{QStringLiteral("Small=24")});
    }

    void namesAndHiding()
    {
        SettingsStore &store = settings(
            {{key("kidsPlaylistPicks:"), QStringList{ownLink(30), reviewed(1, QStringLiteral("Bluey")).stored()}},
             {key("kidsVideoShows:"), QStringList{QStringLiteral("|Nameless"), videoId(31) + QStringLiteral("|Zoo")}}});
        // The entry with nothing before its bar names no video and is dropped on reading.
        QCOMPARE(KidsShows::named(store, kScope).entries(), QStringList{videoId(31) + QStringLiteral("|Zoo")});

        QString words;
        while (words.size() < 100)
            words += QStringLiteral("word ");
        // The text is 100 characters, twenty times "word ". Cut at 60 it ends in a space, and
        // trimming leaves 59.
        QVERIFY(completes(KidsShows::name(store, kScope, videoId(30), words)));
        const QString cut = KidsShows::named(store, kScope).of(videoId(30)).value_or(QString());
        QCOMPARE(cut, words.left(60).trimmed());
        // A blank name completes without touching the stored "Zoo". Had it removed the entry, the
        // later rename would have put video 31 last.
        QVERIFY(completes(KidsShows::name(store, kScope, videoId(31), QStringLiteral("  \t "))));
        QVERIFY(completes(KidsShows::name(store, kScope, videoId(1), QStringLiteral("Mine"))));
        QVERIFY(completes(KidsShows::name(store, kScope, videoId(31), QStringLiteral("Farm | Zoo"))));
        // Video 31 was renamed in its place and 30 added after it. Reviewed video 1 has no entry,
        // so "Mine" was not stored for it. The bar in "Farm | Zoo" is gone and the spaces have
        // closed up to one.
        QCOMPARE(store.kids().kidsVideoShows(kScope),
                 (QStringList{videoId(31) + QStringLiteral("|Farm Zoo"), videoId(30) + QLatin1Char('|') + cut}));
        QCOMPARE(KidsShows::clean(QJsonValue(5)), QString());

        int writes = 0;
        // Counts changes of this one key, so that saving other settings does not disturb the
        // number.
        connect(&store, &SettingsStore::changed, this, [&](const QString &k) { writes += k == key("kidsHiddenShows:"); });
        // Octonauts is a reviewed show, but this child has no saved link from it: the call gives
        // false and stores nothing, not even an empty list.
        const Awaited<bool> unknown = awaitTask(KidsShows::setShown(store, kScope, QStringLiteral("Octonauts"), false));
        QVERIFY(unknown.ok() && !*unknown.value);
        QVERIFY(!store.preferences()->containsKey(key("kidsHiddenShows:")));
        // The second round finds Bluey hidden already. It still answers true but must not write
        // again.
        for (int i = 0; i < 2; ++i) {
            const Awaited<bool> hidden = awaitTask(KidsShows::setShown(store, kScope, QStringLiteral("Bluey"), false));
            QVERIFY(hidden.ok() && *hidden.value);
        }
        QCOMPARE(writes, 1);
        QCOMPARE(store.kids().kidsHiddenShows(kScope), QStringList{QStringLiteral("Bluey")});
    }

    void starters()
    {
        SettingsStore &store = settings({{key("kidsPlaylistPicks:"), QStringList{reviewed(1, QStringLiteral("Bluey")).stored()}},
                                         {key("kidsStartersSeen:"), QStringList{videoId(2)}}});
        // Of the two GB videos of Bluey, 1 is saved and 2 is marked as seen, so none is left to
        // give. For US, video 5 is neither.
        QVERIFY(KidsShows::notYetGiven(store, kScope, QStringLiteral("Bluey"), QStringLiteral("GB"), QStringLiteral("en")).isEmpty());
        const KidsDiscoveryList us = KidsShows::notYetGiven(store, kScope, QStringLiteral("Bluey"), QStringLiteral("US"), QStringLiteral("en"));
        QCOMPARE(us.size(), 1);
        QCOMPARE(us.first().id(), videoId(5));
    }

    void showRows()
    {
        struct Case
        {
            const char *name;
            QMap<QString, PreferenceValue> values;
            QList<KidsShowRow> rows;
        };
        const QString bluey = reviewed(1, QStringLiteral("Bluey")).stored();
        // Rows for saved links come first, then reviewed shows the child has no link from,
        // switched off. A saved show counts its saved links, so Bluey is 1 in the first case but
        // 2, the GB total, when nothing is saved. With no region or language seeded the GB list
        // applies.
        const QList<Case> cases{
            {"own shows, one off, then reviewed ones off",
             {{key("kidsPlaylistPicks:"), QStringList{bluey, ownLink(30), kPlaylist}},
              {key("kidsHiddenShows:"), QStringList{QStringLiteral("Bluey")}}},
             {{QStringLiteral("Bluey"), false, 1}, {QString(), true, 2}, {QStringLiteral("Octonauts"), false, 1},
              {QStringLiteral("Numberblocks"), false, 1}}},
            {"nothing saved: the reviewed shows",
             {},
             {{QStringLiteral("Bluey"), false, 2}, {QStringLiteral("Octonauts"), false, 1},
              {QStringLiteral("Numberblocks"), false, 1}}},
            {"no reviewed videos for the region and language",
             {{QStringLiteral("region"), QStringLiteral("FR")}, {QStringLiteral("language"), QStringLiteral("fr")}}, {}},
            {"the US list for the United States",
             {{QStringLiteral("region"), QStringLiteral("US")}, {QStringLiteral("language"), QStringLiteral("en")}},
             {{QStringLiteral("Bluey"), false, 1}}},
        };
        for (const Case &c : cases) {
            SettingsStore &store = settings(c.values);
            QVERIFY2(kidsShowRows(store, kScope) == c.rows, c.name);
            // Asked again for the same list, region and language: the same rows.
            QVERIFY2(kidsShowRows(store, kScope) == c.rows, c.name);
        }
        QCOMPARE(KidsShowRow({QStringLiteral("Bluey"), true, 3}).toJson(),
                 (QJsonObject{{QStringLiteral("name"), QStringLiteral("Bluey")}, {QStringLiteral("videos"), 3},
                              {QStringLiteral("on"), true}}));
        SettingsStore &store = settings({{QStringLiteral("kidsYoutube"), true}, {key("kidsPlaylistPicks:"), QStringList{bluey}}});
        const QJsonArray starters = kidsStarterVideos(store, kScope);
        // The four GB videos, without the US one. Only Bluey 1 is saved, so the first is marked as
        // added and the second is not.
        QCOMPARE(starters.size(), 4);
        QCOMPARE(starters[0].toObject().value(QStringLiteral("added")), QJsonValue(true));
        QCOMPARE(starters[1].toObject().value(QStringLiteral("added")), QJsonValue(false));
        QCOMPARE(starters[0].toObject().value(QStringLiteral("source")), QJsonValue(QStringLiteral("Bluey")));
    }
};

// The moc include must follow the class: a Q_OBJECT class defined in a .cpp gets its meta-object
// code there, and Qt Test finds the test slots through it.
LURO_TEST(KidsShowsTest)
#include "tst_kids_shows.moc"
