/*
 * Checks how channels, films, episodes and archived programmes become playable entries, and which
 * channels stand in for one that fails. The static helpers for quality, base name and resume key
 * are tested on tables of input; the other tests build a rig and run its tasks to their end with
 * StateRig::run. Calls such as livePlayable and moviePlayable build an entry from what is at hand,
 * while the resolve calls ask the active source, which notes live requests in asked. Backups rest
 * on a map made after a catalogue is applied, so those tests wait for duplicatesReady first; locks
 * and Kids mode then take effect on the next call.
 */
#include "playback_source.h"
#include "scripted_source.h"
#include "state/catalogues.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "state/sources.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/metadata/tmdb_client.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Picture addresses on "https://img.test".
class PictureClient final : public TmdbClient
{
public:
    // Picture addresses are built from this base, a size part and the stored path, so a poster
    // path of /p.jpg ends up as w342/p.jpg below the base.
    PictureClient() : TmdbClient(QStringLiteral("key"), {.imageBase = QUrl(QStringLiteral("https://img.test"))}) {}
    // The lookups answer with empty results at once and need no network. The tests save their
    // metadata directly instead of searching for it.
    QCoro::Task<QList<TmdbInfo>> list(MediaKind, QString) override { co_return QList<TmdbInfo>(); }
    QCoro::Task<Season> season(qint64, int) override { co_return Season(); }
    QCoro::Task<bool> testCredential() override { co_return true; }
};

// By default all channels share one group and have no guide id, so they can be paired by name
// alone unless a test passes an id. The icon carries the channel id, which lets a test tell whose
// picture an entry got.
MediaItem channel(const QString &id, const QString &name, const std::optional<QString> &group = QStringLiteral("g1"),
                  const std::optional<QString> &guideId = std::nullopt)
{
    return MediaItem({.id = id,
                      .kind = MediaKind::live,
                      .name = name,
                      .categoryId = group,
                      .icon = QStringLiteral("http://127.0.0.1/logo/") + id,
                      .epgChannelId = guideId,
                      .hasCatchup = true,
                      .catchupDays = 3});
}

// Keeps the order of the list, so comparing names also checks the ranking.
QStringList namesOf(const QList<MediaItem> &items)
{
    QStringList names;
    for (const MediaItem &item : items)
        names << item.name();
    return names;
}

} // namespace

class TestPlayables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and data row, so locked groups, Kids mode or metadata saved
    // by one test do not reach the next.
    void init() { TestEnv::freshHome(); }

    void quality_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("score");
        // The score ranks backups, higher first: 4 full HD, 3 ultra HD, 2 HD, 1 no mark, 0 SD.
        // This name carries both 4K and HD, and the 3 shows that the plain HD mark does not pull
        // it down to 2.
        QTest::newRow("ultra HD wins over HD") << "Sky Sports 4K HD" << 3;
        QTest::newRow("uhd") << "Nature UHD" << 3;
        QTest::newRow("fhd") << "Movies FHD" << 4;
        QTest::newRow("1080p") << "Movies 1080p" << 4;
        QTest::newRow("1080i") << "Sport 1080i" << 4;
        // The raised letters are characters of their own, not F, H and D, yet they have to count
        // like the plain marks.
        QTest::newRow("superscript full HD") << "Film ᶠᴴᴰ" << 4;
        QTest::newRow("superscript HD") << "News ᴴᴰ" << 2;
        QTest::newRow("720p") << "News 720p" << 2;
        QTest::newRow("hd word") << "BBC One HD" << 2;
        // Marks count as whole words: the hd in Shdw is ignored and the name scores as unmarked.
        QTest::newRow("hd inside a word") << "Shdw TV" << 1;
        QTest::newRow("sd") << "Kids SD" << 0;
        // An unmarked name ranks above one that says SD, 1 against 0.
        QTest::newRow("no mark") << "Kids" << 1;
    }
    void quality()
    {
        QFETCH(QString, name);
        QFETCH(int, score);
        QCOMPARE(Playables::channelQuality(name), score);
    }

    void baseName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("base");
        // The base name is what pairs channels as duplicates. Here the UK: prefix and the FHD mark
        // go and the rest is put in lower case, which gives the same result as the next row.
        QTest::newRow("country code and quality") << "UK: BBC One FHD" << "bbc one";
        QTest::newRow("bar code and backup mark") << "UK| BBC One HD (backup)" << "bbc one";
        QTest::newRow("bracketed tag and superscripts") << "[VIP] Sky Cinema ᴴᴰ" << "sky cinema";
        QTest::newRow("two prefixes") << "|EN| US: CNN 1080p" << "cnn";
        // [A] and |B| use up the two removals, so UK stays as a word and loses just its colon,
        // while the HD mark still goes.
        QTest::newRow("only two prefixes removed") << "[A] |B| UK: X HD" << "uk x";
        // The dash comes after more than a short code, so it is no prefix. It turns into a space,
        // and runs of spaces shrink to one.
        QTest::newRow("dash inside the name") << "Sky Sports F1 - Live" << "sky sports f1 live";
        QTest::newRow("codec and frame rate") << "Eurosport 1 HEVC 50fps" << "eurosport 1";
        // Plus and ampersand are part of some channel names, so they survive where other
        // punctuation is dropped.
        QTest::newRow("plus and ampersand kept") << "Canal+ Sport & More" << "canal+ sport & more";
        // A name made of marks alone leaves an empty base name, which callers must expect.
        QTest::newRow("only marks") << "HD" << "";
        QTest::newRow("spaced bracketed mark") << "Sky ( fhd ) One" << "sky one";
        // Without the closing bracket hd still counts as a mark by itself, and the stray bracket
        // is dropped as punctuation.
        QTest::newRow("unclosed bracket") << "Sky (hd One" << "sky one";
        // Six characters is the longest bracketed tag that is removed. With seven, in brackets or
        // bars, the text stays and just the signs around it go.
        QTest::newRow("six characters in brackets") << "[abcdef] Sky" << "sky";
        QTest::newRow("seven characters in brackets") << "[abcdefg] Sky" << "abcdefg sky";
        QTest::newRow("seven characters in bars") << "|abcdefg| Sky" << "abcdefg sky";
        // A code of up to three letters may be followed by more than one separator; with four
        // letters the word is kept as part of the name.
        QTest::newRow("three letters and dashes") << "abc-- Sky" << "sky";
        QTest::newRow("four letters are no prefix") << "abcd: Sky" << "abcd sky";
        QTest::newRow("frame rates with and without the space") << "Sky 50 fps 60fps" << "sky";
        // 1080i goes as a whole word, while 1080px merely begins like a mark and stays.
        QTest::newRow("interlaced and a longer word") << "Sky 1080i 1080px" << "sky 1080px";
        QTest::newRow("codecs with and without the dot") << "Sky h.265 h264" << "sky";
        QTest::newRow("marks inside words") << "Skyhd hdx" << "skyhd hdx";
        // The symbol takes two UTF-16 units in a QString. As it comes first, UK: is no longer at
        // the start and is kept as a word, while the symbol itself is dropped.
        QTest::newRow("prefix after a character outside the plane") << "\U0001F4FA UK: Sky HD" << "uk sky";
    }
    void baseName()
    {
        QFETCH(QString, name);
        QFETCH(QString, base);
        QCOMPARE(Playables::channelBaseName(name), base);
    }

    void resumeKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("item");
        // An episode key is ep, the series key and the episode id. Dropping the first and last
        // parts of ep:series:123:456 leaves series:123.
        QTest::newRow("episode") << "ep:series:123:456" << "series:123";
        // This key also has four parts, but it does not begin with ep and so is returned whole.
        QTest::newRow("catch-up") << "cu:live:9:1700000000000" << "cu:live:9:1700000000000";
        QTest::newRow("film") << "movie:5" << "movie:5";
        // Too few parts to hold a series key, so the input comes back unchanged instead of being
        // cut.
        QTest::newRow("short episode key") << "ep:series" << "ep:series";
    }
    void resumeKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, item);
        QCOMPARE(Playables::itemKeyForResume(key), item);
    }

    // Only the start entry of a live playlist is resolved; a start outside the list starts at 0.
    void livePlaylist()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        const QList<MediaItem> list{channel(QStringLiteral("1"), QStringLiteral("One")),
                                    channel(QStringLiteral("2"), QStringLiteral("Two")),
                                    channel(QStringLiteral("3"), QStringLiteral("Three"))};

        // The result is a pair: the playlist first, the index to start at second.
        auto inside = StateRig::run(rig->playables().resolveLivePlaylist(list, list[1]));
        QVERIFY(inside.ok());
        QCOMPARE(inside.value->second, 1);
        QCOMPARE(source->asked, QStringList{QStringLiteral("live:2")});
        const QList<Playable> &playlist = inside.value->first;
        QCOMPARE(playlist[1].url, QStringLiteral("http://127.0.0.1/resolved/2"));
        // The neighbours keep their plain address, so a long channel list costs a single request
        // to the source.
        QCOMPARE(playlist[0].url, QStringLiteral("http://127.0.0.1/live/1"));
        QCOMPARE(playlist[0].key, QStringLiteral("live:1"));
        QVERIFY(playlist[0].isLive);
        QCOMPARE(playlist[0].image, QStringLiteral("http://127.0.0.1/logo/1"));
        // Entries that were not resolved carry the source's headers as well.
        QCOMPARE(playlist[2].headers.value(QStringLiteral("User-Agent")), QStringLiteral("LuroTest/1"));

        // The list of requests keeps growing, so it is emptied before each case to show what that
        // case asked for.
        source->asked.clear();
        auto outside = StateRig::run(rig->playables().resolveLivePlaylist(list, channel(QStringLiteral("9"), QStringLiteral("Nine"))));
        QCOMPARE(outside.value->second, 0);
        QCOMPARE(source->asked, QStringList{QStringLiteral("live:1")});

        source->asked.clear();
        // An empty list is a success that asks the source for nothing. The index is still 0, which
        // points at no entry, so a caller has to check the list before using it.
        auto empty = StateRig::run(rig->playables().resolveLivePlaylist({}, list[0]));
        QVERIFY(empty.ok());
        QVERIFY(empty.value->first.isEmpty());
        QCOMPARE(empty.value->second, 0);
        QVERIFY(source->asked.isEmpty());
    }

    void missingAddresses()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        source->noLink = {QStringLiteral("1")};
        QVERIFY(rig.activate(source));
        rig->sources().setVodSource(source);
        const MediaItem dead = channel(QStringLiteral("1"), QStringLiteral("One"));
        const QString sentence = QStringLiteral("The provider did not return a play link.");
        // A missing link is reported as an error with this sentence, not as a playable with an
        // empty address.
        QCOMPARE(StateRig::run(rig->playables().resolveLivePlayable(dead)).errorMessage(), sentence);
        QCOMPARE(StateRig::run(rig->playables().refreshLivePlayable(dead)).errorMessage(), sentence);
        // Resolving and refreshing are two separate requests to the source, and each was made
        // once.
        QCOMPARE(source->asked, (QStringList{QStringLiteral("live:1"), QStringLiteral("refresh:1")}));
        const auto fresh = StateRig::run(rig->playables().refreshLivePlayable(channel(QStringLiteral("2"), QStringLiteral("Two"))));
        QCOMPARE(fresh.value->url, QStringLiteral("http://127.0.0.1/fresh/2"));
        // A film without any address.
        const MediaItem film({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = QStringLiteral("Gone")});
        QCOMPARE(StateRig::run(rig->playables().resolveVodPlayable(rig->playables().moviePlayable(film))).errorMessage(), sentence);
        // Without a source a channel plays its own direct address.
        StateRig bare;
        // This rig has no active source, so the address stored in the item is all there is to
        // play.
        const MediaItem direct({.id = QStringLiteral("5"), .kind = MediaKind::live, .name = QStringLiteral("Five"),
                                .url = QStringLiteral("http://127.0.0.1/direct/5")});
        QCOMPARE(StateRig::run(bare->playables().resolveLivePlayable(direct)).value->url, QStringLiteral("http://127.0.0.1/direct/5"));
        // Headers come from the source; without one there are none.
        QVERIFY(bare->playables().livePlayable(direct).headers.isEmpty());
    }

    // Titles, pictures and second lines of films and episodes, with and without metadata.
    void filmsAndEpisodes()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        rig->sources().setVodSource(source);
        // The name holds a language prefix, a year and a quality mark. All three have to go, which
        // leaves The Heist as the title.
        const MediaItem film({.id = QStringLiteral("7"), .kind = MediaKind::movie, .name = QStringLiteral("EN - The Heist (2019) 1080p"),
                              .icon = QStringLiteral("http://127.0.0.1/cover/7")});
        Playable plain = rig->playables().moviePlayable(film);
        QCOMPARE(plain.title, QStringLiteral("The Heist"));
        QCOMPARE(plain.url, QStringLiteral("http://127.0.0.1/movie/7"));
        QCOMPARE(plain.image, QStringLiteral("http://127.0.0.1/cover/7"));
        QVERIFY(!plain.backdrop);
        QVERIFY(!plain.isLive);

        const MediaItem series({.id = QStringLiteral("s1"), .kind = MediaKind::series, .name = QStringLiteral("The Visitors"),
                                .icon = QStringLiteral("http://127.0.0.1/cover/s1")});
        // The two episodes differ in what matters here: this one has its own still, the other has
        // to borrow a picture from the series.
        const Episode withStill{.id = QStringLiteral("e5"), .season = 2, .number = 5, .title = QStringLiteral("The Visit"),
                                .image = QStringLiteral("http://127.0.0.1/still/e5")};
        const Episode bare{.id = QStringLiteral("e6"), .season = 2, .number = 6, .title = QStringLiteral("Home")};
        Playable episode = rig->playables().episodePlayable(series, bare);
        // The second line is built from season, number and title, so season 2, number 6 becomes S2
        // E6 followed by Home.
        QCOMPARE(episode.subtitle, QStringLiteral("S2 E6 · Home"));
        QCOMPARE(episode.key, QStringLiteral("ep:series:s1:e6"));
        QCOMPARE(episode.image, QStringLiteral("http://127.0.0.1/cover/s1"));
        QVERIFY(!episode.backdrop);
        // The still is used as the backdrop, not as the image, and this works without metadata.
        QCOMPARE(rig->playables().episodePlayable(series, withStill).backdrop, QStringLiteral("http://127.0.0.1/still/e5"));

        // With metadata: its title and pictures; the series backdrop where an episode has no still.
        QVERIFY(StateRig::run(rig->metadata().init(std::make_shared<PictureClient>())).ok());
        rig->metadata().save(film, TmdbInfo{.id = 1, .title = QStringLiteral("The Great Heist"), .posterPath = QStringLiteral("/p.jpg"),
                                            .backdropPath = QStringLiteral("/b.jpg")});
        rig->metadata().save(series, TmdbInfo{.id = 2, .kind = MediaKind::series, .title = QStringLiteral("Visitors"),
                                              .posterPath = QStringLiteral("/sp.jpg"), .backdropPath = QStringLiteral("/sb.jpg")});
        // Playables are built anew after saving, since an entry made earlier keeps the title and
        // pictures it was given.
        plain = rig->playables().moviePlayable(film);
        QCOMPARE(plain.title, QStringLiteral("The Great Heist"));
        // The poster is asked for in the small size w342 and the backdrop in w1280; the provider's
        // own cover gives way to the poster.
        QCOMPARE(plain.image, QStringLiteral("https://img.test/w342/p.jpg"));
        QCOMPARE(plain.backdrop, QStringLiteral("https://img.test/w1280/b.jpg"));
        episode = rig->playables().episodePlayable(series, bare);
        QCOMPARE(episode.title, QStringLiteral("Visitors"));
        QCOMPARE(episode.image, QStringLiteral("https://img.test/w342/sp.jpg"));
        QCOMPARE(episode.backdrop, QStringLiteral("https://img.test/w1280/sb.jpg"));
        // An episode's own still wins over the series backdrop even when metadata is there.
        QCOMPARE(rig->playables().episodePlayable(series, withStill).backdrop, QStringLiteral("http://127.0.0.1/still/e5"));

        // Resolving takes the finished entry and replaces its address with the one from the
        // source, here with a token added.
        const auto resolved = StateRig::run(rig->playables().resolveVodPlayable(plain));
        QCOMPARE(resolved.value->url, QStringLiteral("http://127.0.0.1/movie/7?token=1"));
        QCOMPARE(resolved.value->headers.value(QStringLiteral("User-Agent")), QStringLiteral("LuroTest/1"));
    }

    void catchup()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        // The second line shows a clock time, so the format is fixed first; otherwise 20:15 could
        // appear in the 12-hour form.
        setUse24HourClock(true);
        const MediaItem news = channel(QStringLiteral("4"), QStringLiteral("News"));
        // Local time, as shown in the second line. The key uses the same moment in milliseconds
        // since the epoch and so does not depend on the clock format.
        const QDateTime start(QDate(2026, 3, 7), QTime(20, 15));
        const EpgProgramme programme{.title = QStringLiteral("Evening News"), .start = start, .end = start.addSecs(1800),
                                     .hasArchive = true};
        const auto played = StateRig::run(rig->playables().resolveCatchupPlayable(news, programme));
        // Two layers have to be checked: ok tells whether the task succeeded, the optional inside
        // whether there is something to play.
        QVERIFY(played.ok() && played.value->has_value());
        const Playable &archive = **played.value;
        QCOMPARE(archive.title, QStringLiteral("Evening News"));
        QCOMPARE(archive.subtitle, QStringLiteral("News · 7 Mar 20:15"));
        QCOMPARE(archive.key, QStringLiteral("cu:live:4:") + QString::number(start.toMSecsSinceEpoch()));
        QVERIFY(!archive.isLive);

        // A guide hit finds the source's programme within three minutes of its uncorrected start.
        rig->epg().setOffset(60min);
        source->guides.insert(QStringLiteral("4"), {programme});
        // The guide runs 60 minutes ahead and is another two minutes off: shownStart is start +
        // 3,720 s. The hit stores the time without the offset, 3,720 - 3,600, so it lies 120 s
        // from the source's programme and within the limit of 180 s.
        const qint64 shownStart = start.addSecs(3600 + 120).toSecsSinceEpoch();
        GuideHit hit{news, GProg{QStringLiteral("news"), programme.title, std::nullopt, shownStart - 3600, shownStart - 3600 + 1800, {}}, 60min,
                     std::nullopt};
        const auto found = StateRig::run(rig->playables().catchupForHit(hit));
        QVERIFY(found.ok() && found.value->has_value());
        // The key is made from the source's start time, not from the hit's, which is two minutes
        // later. Equal keys therefore mean both ways lead to the same archive entry and share a
        // resume point.
        QCOMPARE((*found.value)->key, archive.key);
        // The difference grows from 120 to 240 s and passes the limit of 180 s. A miss is an empty
        // value, not an error.
        hit.prog.start += 120; // now four minutes away
        QVERIFY(!StateRig::run(rig->playables().catchupForHit(hit)).value->has_value());
        source->failGuide = true;
        QVERIFY(!StateRig::run(rig->playables().catchupForHit(hit)).value->has_value());
    }

    void markWatched()
    {
        StateRig rig;
        // One call updates two places: the last channel in the settings and the recent channels in
        // the library.
        rig->playables().markWatched(channel(QStringLiteral("3"), QStringLiteral("Three")));
        QCOMPARE(rig->settings().playback().lastChannel(), QStringLiteral("live:3"));
        QCOMPARE(rig->library().recentChannelsFor(false), QStringList{QStringLiteral("live:3")});
    }

    // Duplicates by base name and by guide id, best quality first (ultra HD after full HD).
    void backupOrder()
    {
        StateRig rig;
        // Channels 1 to 4 share the base name bbc one. 5 and 6 share a guide id that differs in
        // upper and lower case, and 7 has no partner.
        rig->catalogues().applyCatalog(MediaKind::live, {},
                          {channel(QStringLiteral("1"), QStringLiteral("UK: BBC One")),
                           channel(QStringLiteral("2"), QStringLiteral("UK: BBC One 4K")),
                           channel(QStringLiteral("3"), QStringLiteral("BBC One SD")),
                           channel(QStringLiteral("4"), QStringLiteral("BBC One FHD")),
                           channel(QStringLiteral("5"), QStringLiteral("B"), QStringLiteral("g1"), QStringLiteral("BBC1.uk")),
                           channel(QStringLiteral("6"), QStringLiteral("B HD"), QStringLiteral("g1"), QStringLiteral("bbc1.UK")),
                           channel(QStringLiteral("7"), QStringLiteral("ITV"))});
        QTRY_VERIFY(rig->playables().duplicatesReady()); // made on a worker after the title forms
        // By score the order is FHD 4, 4K 3, SD 0. The channel that is playing is left out of its
        // own backups.
        QCOMPARE(namesOf(rig->playables().backupsFor(channel(QStringLiteral("1"), QStringLiteral("UK: BBC One")))),
                 (QStringList{QStringLiteral("BBC One FHD"), QStringLiteral("UK: BBC One 4K"), QStringLiteral("BBC One SD")}));
        // A one-letter base name is no key: its copy is found only through the guide id.
        QCOMPARE(namesOf(rig->playables().backupsFor(channel(QStringLiteral("5"), QStringLiteral("B"), QStringLiteral("g1"), QStringLiteral("BBC1.uk")))),
                 QStringList{QStringLiteral("B HD")});
        // A channel without duplicates gets an empty list, not a list with itself.
        QVERIFY(rig->playables().backupsFor(channel(QStringLiteral("7"), QStringLiteral("ITV"))).isEmpty());
    }

    // Channels that replace others before their map is made get the map of the new channels.
    void backupsOfNewChannels()
    {
        StateRig rig;
        rig->catalogues().applyCatalog(MediaKind::live, {},
                                       {channel(QStringLiteral("1"), QStringLiteral("News")),
                                        channel(QStringLiteral("2"), QStringLiteral("News HD"))});
        // Applied straight after the first list, with no return to the event loop in between, so
        // the map for the first channels cannot have been put in place yet.
        rig->catalogues().applyCatalog(MediaKind::live, {},
                                       {channel(QStringLiteral("1"), QStringLiteral("News")),
                                        channel(QStringLiteral("3"), QStringLiteral("News FHD"))});
        QTRY_VERIFY(rig->playables().duplicatesReady());
        // A map left over from the first list would name News HD, which is no longer in the
        // catalogue.
        QCOMPARE(namesOf(rig->playables().backupsFor(channel(QStringLiteral("1"), QStringLiteral("News")))),
                 QStringList{QStringLiteral("News FHD")});
    }

    // Failover never leaves the Kids set nor reaches a locked group's channel.
    void backupsStayAllowed()
    {
        StateRig rig;
        // All four share the base name cartoons but lie in three groups, so whatever drops out
        // below is due to the locks or Kids mode, not to the names.
        rig->catalogues().applyCatalog(MediaKind::live, {},
                          {channel(QStringLiteral("1"), QStringLiteral("Cartoons HD"), QStringLiteral("kids")),
                           channel(QStringLiteral("2"), QStringLiteral("Cartoons FHD"), QStringLiteral("kids")),
                           channel(QStringLiteral("3"), QStringLiteral("Cartoons SD"), QStringLiteral("late")),
                           channel(QStringLiteral("4"), QStringLiteral("Cartoons 4K"), QStringLiteral("adult"))});
        const MediaItem playing = channel(QStringLiteral("1"), QStringLiteral("Cartoons HD"), QStringLiteral("kids"));
        // The count before any limit is set, as a measure for the steps below.
        QCOMPARE(rig->playables().backupsFor(playing).size(), 3);

        QVERIFY(StateRig::run(rig->settings().browse().setLockedGroups(TextSet{QStringLiteral("adult")})).ok());
        // Channel 4 from the locked group is gone and the other two keep their order, FHD before
        // SD. The map is not made again for this.
        QCOMPARE(namesOf(rig->playables().backupsFor(playing)), (QStringList{QStringLiteral("Cartoons FHD"), QStringLiteral("Cartoons SD")}));
        // Opens the locked groups without changing the stored setting, and the 4K channel is back
        // at once.
        rig->liveLists().unlockGroups();
        QCOMPARE(rig->playables().backupsFor(playing).size(), 3);

        // Channel 3 is allowed by its own key although it lies in another group than the playing
        // one, so Kids mode goes by channel here.
        QVERIFY(StateRig::run(rig->settings().kids().setKidChannels(TextSet{QStringLiteral("live:1"), QStringLiteral("live:3")})).ok());
        QVERIFY(StateRig::run(rig->settings().kids().setKidsMode(true)).ok());
        // The groups are still unlocked, so channels 2 and 4 are missing because they are not in
        // the Kids set.
        QCOMPARE(namesOf(rig->playables().backupsFor(playing)), QStringList{QStringLiteral("Cartoons SD")});
    }

    void recordingAddresses()
    {
        StateRig rig;
        const MediaItem one = channel(QStringLiteral("1"), QStringLiteral("One"));
        // The task succeeds with an empty string, so a caller has to check the address as well as
        // the outcome.
        QCOMPARE(*StateRig::run(rig->playables().resolveRecordingUrl(one)).value, QString()); // no source, no address
        // Without a source the resolver itself is empty and must be tested before it is called.
        QVERIFY(!rig->playables().recordingResolver(one));
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        // A recording gets its own address from the source, different from the one used to watch
        // the channel.
        QCOMPARE(*StateRig::run(rig->playables().resolveRecordingUrl(one)).value, QStringLiteral("http://127.0.0.1/record/1"));
    }
};

LURO_TEST(TestPlayables)
#include "tst_playables.moc"
