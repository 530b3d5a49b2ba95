#include "guide_fixtures.h"

#include "support/fake_xmltv_server.h"
#include "support/guide_hits.h"
#include "support/test_registry.h"

#include "services/guide/no_spoilers.h"

#include <QSignalSpy>
#include <QTimer>

using namespace GuideFixtures;
using namespace std::chrono_literals;

namespace {

// Wednesday 14 January 2026 in Berlin (UTC+1); day 1 is the Thursday.
QDateTime local(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 1, 14).addDays(day), QTime(hour, minute));
}

MediaItem liveChannel(const QString &id, const QString &name, const QString &category = {})
{
    MediaItem::Fields fields{.id = id, .kind = MediaKind::live, .name = name, .epgChannelId = id};
    if (!category.isEmpty())
        fields.categoryId = category;
    return MediaItem(fields);
}

struct Row
{
    QString channel;
    QString title;
    QDateTime start;
    int minutes = 30;
    QStringList cats{};
    std::optional<QString> desc{};
};

QByteArray escaped(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

QByteArray document(const QList<Row> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const auto stamp = [](const QDateTime &t) {
        return t.toUTC().toString(u"yyyyMMddHHmmss").toUtf8() + " +0000";
    };
    for (const Row &row : rows) {
        doc += "<programme start=\"" + stamp(row.start) + "\" stop=\"" + stamp(row.start.addSecs(row.minutes * 60))
            + "\" channel=\"" + row.channel.toUtf8() + "\"><title>" + escaped(row.title) + "</title>";
        if (row.desc)
            doc += "<desc>" + escaped(*row.desc) + "</desc>";
        for (const QString &cat : row.cats)
            doc += "<category>" + escaped(cat) + "</category>";
        doc += "</programme>\n";
    }
    return doc + "</tv>\n";
}

// Half-hour programmes on one channel from `from` for `count` slots, titled by their start.
QList<Row> halfHours(const QString &channel, const QString &prefix, const QDateTime &from, int count)
{
    QList<Row> rows;
    for (int i = 0; i < count; ++i) {
        const QDateTime start = from.addSecs(i * 1800);
        rows.append({channel, prefix + start.toString(u"ddd HH:mm"), start});
    }
    return rows;
}

// The nine inputs of top picks; nothing chosen, no interests, a big-match pattern that never matches.
struct PicksInput
{
    QRegularExpression bigMatch{u"(?!)"_qs};
    QString sport;
    TextSet categories;
    TextSet channels;
    TextSet favourites;
    QStringList ownWords;
    QStringList interests;
    TextSet recent;
    QString source = u"all"_qs;
};

// The index over a guide document served on loopback, in Berlin's time zone, loaded at noon on
// day 0 (its window: 06:00 on day 0 to 18:00 on day 1).
struct QueryFixture
{
    TestEnv::TimeZoneGuard zone{"Europe/Berlin"};
    FakeXmltvServer server;
    IndexFixture f;
    std::shared_ptr<FakeGuideSource> source = std::make_shared<FakeGuideSource>();
    QList<MediaItem> channels;

    QueryFixture() { source->guideUrl = server.url(u"/guide.xml"_qs).toString(); }

    bool load(const QList<Row> &rows, QList<MediaItem> list, bool force = false)
    {
        channels = std::move(list);
        server.setGuide(document(rows));
        f.clock.set(local(0, 12));
        return f.ensure(source, channels, force);
    }

    QList<GuideHit> ask(const PicksInput &in)
    {
        return f.index.topPicks(in.bigMatch, in.sport, in.categories, in.channels, in.favourites, in.ownWords,
                                in.interests, in.recent, in.source);
    }

    // The picks once a computation asked for now has ended.
    QList<GuideHit> picks(const PicksInput &in = {})
    {
        ask(in);
        if (!QTest::qWaitFor([&] { return !f.index.picksBusy(); }, 5000))
            return {};
        return ask(in);
    }

    QList<GuideHit> sport()
    {
        f.index.sport();
        if (!QTest::qWaitFor([&] { return !f.index.sportBusy(); }, 5000))
            return {};
        return f.index.sport();
    }

    QList<GuideHit> search(const QString &query)
    {
        return awaitTask(f.index.searchAsync(query)).value.value_or(QList<GuideHit>{});
    }

    QString key(int at) const { return channels.at(at).key(); }
};

const QString kMovies = u"movies"_qs;   // "Classic Movies": film, 30 minutes score 4
const QString kBbc = u"bbc1"_qs;        // "BBC One": big channel, 30 minutes score 2
const QString kLocal = u"local"_qs;     // "Local TV": 30 minutes score 0, 60 minutes 1
const QString kMain = u"ssme"_qs;       // "Sky Sports Main Event"
const QString kMainHd = u"ssmehd"_qs;   // "Sky Sports Main Event HD"
const QString kArena = u"arena"_qs;     // "Sky Sports Arena"
const QString kExtra = u"extra"_qs;     // "Sky Sports Extra", as long a name as the arena's

QList<MediaItem> allChannels()
{
    return {liveChannel(kMovies, u"Classic Movies"_qs, u"films"_qs), liveChannel(kBbc, u"BBC One"_qs, u"ent"_qs),
            liveChannel(kLocal, u"Local TV"_qs, u"ent"_qs), liveChannel(kMain, u"Sky Sports Main Event"_qs),
            liveChannel(kMainHd, u"Sky Sports Main Event HD"_qs), liveChannel(kArena, u"Sky Sports Arena"_qs),
            liveChannel(kExtra, u"Sky Sports Extra"_qs),
            liveChannel(u"uk.bbc"_qs, u"UK: BBC One"_qs, u"ent"_qs)};
}

// A guide large enough for the walks to yield: 120 channels of 72 half-hour slots; a third of
// them sport channels with matches.
QList<Row> bigGuide(QList<MediaItem> &channels)
{
    QList<Row> rows;
    for (int c = 0; c < 120; ++c) {
        const bool sport = c % 3 == 0;
        const QString id = u"ch"_qs + QString::number(c);
        channels.append(liveChannel(id, (sport ? u"Sports "_qs : u"Film Channel "_qs) + QString::number(c)));
        for (int i = 0; i < 72; ++i) {
            const QDateTime start = local(0, 6).addSecs(i * 1800);
            rows.append({id, (sport ? u"Team %1 v Team %2"_qs.arg(c).arg(i) : u"Film %1 %2"_qs.arg(c).arg(i)), start});
        }
    }
    return rows;
}

} // namespace

class TestGuideQueries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        NoSpoilers::setIsOn({});
        QTest::qWait(20);
    }

    // Prime time before 21:30, the next three hours late at night; on now first, then by start.
    void windows_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        // 18:30 is on now; 19:00 to 23:30 start inside the window, both ends included.
        QTest::newRow("18:59") << local(0, 18, 59) << 0 << u"Wed 18:30"_qs << u"Wed 23:30"_qs << 11;
        // 18:30 ended at 19:00 itself.
        QTest::newRow("19:00") << local(0, 19) << 0 << u"Wed 19:00"_qs << u"Wed 23:30"_qs << 10;
        QTest::newRow("21:31") << local(0, 21, 31) << 0 << u"Wed 21:30"_qs << u"Thu 00:30"_qs << 7;
        QTest::newRow("22:00") << local(0, 22) << 0 << u"Wed 22:00"_qs << u"Thu 01:00"_qs << 7;
        QTest::newRow("02:00") << local(1, 2) << 0 << u"Thu 02:00"_qs << u"Thu 05:00"_qs << 7;
        // From 05:00 the window is the coming evening's, which the guide does not reach yet.
        QTest::newRow("05:00") << local(1, 5) << 0 << u"Thu 05:00"_qs << u"Thu 05:00"_qs << 1;
        // An hour's correction: the guide's times are an hour behind the clock.
        QTest::newRow("18:59 +60") << local(0, 18, 59) << 60 << u"Wed 17:30"_qs << u"Wed 22:30"_qs << 11;
    }
    void windows()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, offset);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        QueryFixture q;
        QVERIFY(q.load(halfHours(kMovies, QString(), local(0, 12), 40), allChannels()));
        q.f.index.setOffset(std::chrono::minutes(offset));
        q.f.clock.set(now);
        const QList<GuideHit> picks = q.picks();
        QCOMPARE(picks.size(), count);
        QCOMPARE(picks.first().prog.title, first);
        QCOMPARE(picks.last().prog.title, last);
        QVERIFY(picks.first().isNow());
        for (qsizetype i = 1; i < picks.size(); ++i) {
            QVERIFY(!picks.at(i).isNow());
            QVERIFY(picks.at(i - 1).start() < picks.at(i).start());
        }
        // The hit shows the corrected time and reads the index's clock.
        const GuideHit &hit = picks.first();
        QCOMPARE(hit.offset, std::chrono::minutes(offset));
        QCOMPARE(hit.start(), QDateTime::fromSecsSinceEpoch(hit.prog.start).addSecs(offset * 60));
        QCOMPARE(hit.clock, &q.f.clock);
        QCOMPARE(hit.programme().start, hit.start());
        QCOMPARE(hit.programme().end, hit.end());
        QVERIFY(!hit.programme().hasArchive && !hit.programme().sourceStart);
        q.f.clock.set(hit.end());
        QVERIFY(hit.isPast() && !hit.isNow() && !hit.isFuture());
    }

    // On now before everything later; Football interest before every other programme of its
    // group; then by weight, then by start. At most 16, one per title whatever its case.
    void order()
    {
        QueryFixture q;
        const QList<Row> rows{
            {kLocal, u"Quiet Hour"_qs, local(0, 18), 60},
            {kMovies, u"Big Film"_qs, local(0, 19), 120, {}, u"World TV premiere"_qs},
            {kMain, u"Arsenal v Chelsea"_qs, local(0, 20)},
            {kMovies, u"Night Film"_qs, local(0, 21)},
            {kBbc, u"NIGHT FILM"_qs, local(0, 21), 60},
        };
        QVERIFY(q.load(rows, allChannels()));
        q.f.clock.set(local(0, 18, 30));
        PicksInput in;
        in.favourites = {q.key(2), q.key(0), q.key(1)};
        // Quiet Hour 1+3; Big Film 4+3+1+3+2 (Films first of two); the match 6+1+1000; Night
        // Film 4+3, NIGHT FILM 3+3 and so dropped as a repeated title.
        in.interests = {u"Films"_qs, u"Football"_qs};
        QCOMPARE(hitTitles(q.picks(in)),
                 QStringList({u"Quiet Hour"_qs, u"Arsenal v Chelsea"_qs, u"Big Film"_qs, u"Night Film"_qs}));
        QCOMPARE(q.picks(in).at(1).sport, std::optional(u"Football"_qs));
        QCOMPARE(q.picks(in).at(2).sport, std::nullopt);

        // Without interests both films outweigh the match.
        in.interests.clear();
        QCOMPARE(hitTitles(q.picks(in)),
                 QStringList({u"Quiet Hour"_qs, u"Big Film"_qs, u"Night Film"_qs, u"Arsenal v Chelsea"_qs}));

        // The first 16 of 40 films in the window.
        QueryFixture many;
        many.source->id = u"fake|many"_qs;
        QVERIFY(many.load(halfHours(kMovies, u"A "_qs, local(0, 12), 40) + halfHours(kBbc, u"B "_qs, local(0, 12), 40),
                          allChannels()));
        many.f.clock.set(local(0, 18));
        PicksInput favouriteBbc;
        favouriteBbc.favourites = {many.key(1)};
        const QStringList sixteen = hitTitles(many.picks(favouriteBbc));
        QCOMPARE(sixteen.size(), 16);
        QCOMPARE(sixteen.first(), u"B Wed 18:00"_qs);
        QCOMPARE(sixteen.at(1), u"A Wed 18:00"_qs);
        QCOMPARE(sixteen.at(2), u"B Wed 19:00"_qs);
    }

    // Which programmes get in: score 0 only through an interest, w below 3 dropped, the source.
    void keepRules_data()
    {
        QTest::addColumn<QStringList>("favourites");
        QTest::addColumn<QStringList>("recent");
        QTest::addColumn<QStringList>("interests");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("ownWords");
        QTest::addColumn<QStringList>("expected");
        const QStringList none;
        // Hour Show scores 1, Half Show 2, Evening Drama 0 (drama category), the film 4.
        QTest::newRow("nothing but the film") << none << none << none << u"all"_qs << none << none << none
                                              << QStringList{u"Film"_qs};
        QTest::newRow("one interest is too little") << none << none << QStringList{u"Drama"_qs} << u"all"_qs << none
                                                    << none << none << QStringList{u"Film"_qs};
        QTest::newRow("score 0 through an interest")
            << none << none << QStringList{u"Drama"_qs, u"Comedy"_qs} << u"all"_qs << none << none << none
            << QStringList{u"Film"_qs, u"Evening Drama"_qs};
        QTest::newRow("recent: 2 is dropped, 3 kept") << none << QStringList{u"live:local"_qs, u"live:bbc1"_qs}
                                                      << none << u"all"_qs << none << none << none
                                                      << QStringList{u"Film"_qs, u"Half Show"_qs};
        QTest::newRow("favourite") << QStringList{u"live:local"_qs} << none << none << u"all"_qs << none << none
                                   << none << QStringList{u"Hour Show"_qs, u"Film"_qs};
        QTest::newRow("own group word") << none << none << none << u"all"_qs << none << none << QStringList{u"UK"_qs}
                                        << QStringList{u"Film"_qs, u"UK Show"_qs};
        QTest::newRow("categories") << QStringList{u"live:local"_qs} << none << none << u"categories"_qs
                                    << QStringList{u"ent"_qs} << none << none << QStringList{u"Hour Show"_qs};
        QTest::newRow("channels") << QStringList{u"live:local"_qs} << none << none << u"channels"_qs << none
                                  << QStringList{u"live:movies"_qs} << none << QStringList{u"Film"_qs};
        QTest::newRow("any other source") << QStringList{u"live:local"_qs} << none << none << u"mine"_qs << none
                                          << QStringList{u"live:movies"_qs} << none
                                          << QStringList{u"Hour Show"_qs, u"Film"_qs};
    }
    void keepRules()
    {
        QFETCH(QStringList, favourites);
        QFETCH(QStringList, recent);
        QFETCH(QStringList, interests);
        QFETCH(QString, source);
        QFETCH(QStringList, categories);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, ownWords);
        QFETCH(QStringList, expected);
        QueryFixture q;
        const QList<Row> rows{
            {kLocal, u"Hour Show"_qs, local(0, 19), 60},
            {kBbc, u"Half Show"_qs, local(0, 20)},
            {kLocal, u"Evening Drama"_qs, local(0, 20, 30), 30, {u"Drama"_qs}},
            {u"uk.bbc"_qs, u"UK Show"_qs, local(0, 21)},
            {kMovies, u"Film"_qs, local(0, 22)},
            {u"nowhere"_qs, u"Unmapped Film"_qs, local(0, 19), 120, {u"Movie"_qs}},
        };
        QVERIFY(q.load(rows, allChannels()));
        q.f.clock.set(local(0, 18));
        PicksInput in;
        in.favourites = TextSet::fromList(favourites);
        in.recent = TextSet::fromList(recent);
        in.interests = interests;
        in.source = source;
        in.categories = TextSet::fromList(categories);
        in.channels = TextSet::fromList(chosen);
        in.ownWords = ownWords;
        QCOMPARE(hitTitles(q.picks(in)), expected);
    }

    // The region's sport with its big-match pattern (title or description) weighs 3.
    void bigMatch()
    {
        QueryFixture q;
        const QList<Row> rows{
            {kMain, u"Serie A: Inter v Milan"_qs, local(0, 19)},
            {kMainHd, u"Leeds v Hull"_qs, local(0, 19, 30), 30, {}, u"Premier League football"_qs},
        };
        QVERIFY(q.load(rows, allChannels()));
        q.f.clock.set(local(0, 18));
        PicksInput in;
        in.bigMatch = QRegularExpression(u"premier league|\\bepl\\b"_qs, QRegularExpression::CaseInsensitiveOption);
        in.sport = u"Rugby"_qs;
        QCOMPARE(hitTitles(q.picks(in)), QStringList({u"Serie A: Inter v Milan"_qs, u"Leeds v Hull"_qs}));
        in.sport = u"Football"_qs;
        QCOMPARE(hitTitles(q.picks(in)), QStringList({u"Leeds v Hull"_qs, u"Serie A: Inter v Milan"_qs}));
    }

    void interestIndex_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("interests");
        QTest::addColumn<int>("expected");
        const QStringList list{u"Tennis"_qs, u"Kids"_qs, u"Football"_qs, u"News"_qs, u"Films"_qs};
        QTest::newRow("kind by name") << u"Arsenal v Chelsea"_qs << kMain << list << 2;
        QTest::newRow("kind not listed, no genre") << u"Arsenal v Chelsea"_qs << kMain << QStringList{u"Golf"_qs} << -1;
        QTest::newRow("genre in the title") << u"The Cartoon Hour"_qs << kLocal << list << 1;
        QTest::newRow("genre in the channel name") << u"Tonight"_qs << kMovies << list << 4;
        QTest::newRow("first in list order") << u"Kids News"_qs << kLocal << list << 1;
        QTest::newRow("word, not inside a word") << u"Newsround"_qs << kLocal << list << -1;
        QTest::newRow("unknown words pass") << u"Cartoon"_qs << kLocal << QStringList{u"Cartoons"_qs, u"Kids"_qs} << 1;
        QTest::newRow("empty list") << u"Cartoon"_qs << kLocal << QStringList() << -1;
    }
    void interestIndex()
    {
        QFETCH(QString, title);
        QFETCH(QString, channel);
        QFETCH(QStringList, interests);
        QFETCH(int, expected);
        QueryFixture q;
        QVERIFY(q.load({{channel, title, local(0, 19)}}, allChannels()));
        const MediaItem mapped = q.f.index.channels().value(channel);
        QCOMPARE(q.f.index.interestIndex(0, mapped, interests), expected);
        QCOMPARE(q.f.index.sportAt(0), channel == kMain ? std::optional(u"Football"_qs) : std::nullopt);
        QCOMPARE(q.f.index.sportAt(1), std::nullopt);
        QCOMPARE(q.f.index.sportAt(-1), std::nullopt);
    }

    // Top picks are kept for five minutes while the inputs stay; a new guide, new inputs or a new
    // classification compute them again, and only a new list is told.
    void picksReuse()
    {
        QueryFixture q;
        QVERIFY(q.load(halfHours(kMovies, QString(), local(0, 12), 40), allChannels()));
        q.f.clock.set(local(0, 18, 59));
        QSignalSpy changes(&q.f.index, &GuideIndex::changed);
        QVERIFY(q.ask({}).isEmpty());
        QVERIFY(q.f.index.picksBusy());
        QTRY_COMPARE(changes.size(), 1);
        QCOMPARE(q.ask({}).size(), 11);
        QVERIFY(!q.f.index.picksBusy());

        // Reused, even though 18:30 has ended meanwhile.
        q.f.clock.advance(5min);
        QCOMPARE(q.ask({}).size(), 11);
        QVERIFY(!q.f.index.picksBusy());
        q.f.clock.advance(1s);
        QCOMPARE(q.ask({}).size(), 11);
        QVERIFY(q.f.index.picksBusy());
        // Asked again while it runs, with other inputs: the old list, no second computation.
        PicksInput other;
        other.recent = {q.key(0)};
        QCOMPARE(q.ask(other).size(), 11);
        QTRY_VERIFY(!q.f.index.picksBusy());
        QCOMPARE(changes.size(), 2);
        QCOMPARE(q.ask({}).size(), 10);

        // One more favourite changes the key.
        PicksInput favourite;
        favourite.favourites = {u"live:none"_qs};
        q.ask(favourite);
        QVERIFY(q.f.index.picksBusy());
        QTRY_VERIFY(!q.f.index.picksBusy());
        q.ask(favourite);
        QVERIFY(!q.f.index.picksBusy());

        // A new classification (the channel list changed, within six hours of the load) empties
        // the key.
        QList<MediaItem> more = allChannels();
        more.append(liveChannel(u"added"_qs, u"Added"_qs));
        q.f.clock.set(local(0, 13));
        QVERIFY(q.f.ensure(q.source, more));
        q.ask(favourite);
        QVERIFY(q.f.index.picksBusy());
        QTRY_VERIFY(!q.f.index.picksBusy());

        // The same guide loaded again is another list.
        QVERIFY(q.f.ensure(q.source, more, true));
        q.ask(favourite);
        QVERIFY(q.f.index.picksBusy());
        QTRY_VERIFY(!q.f.index.picksBusy());

        // Cleared: nothing, and an empty guide starts nothing.
        q.f.index.clear();
        QVERIFY(q.ask(favourite).isEmpty());
        QVERIFY(!q.f.index.picksBusy());
    }

    // The same event on two channels is listed once, on the shorter name, in the first one's
    // place; on now first, then live events, then by start; fourteen hours ahead.
    void sportList_data()
    {
        QTest::addColumn<bool>("hdFirst");
        QTest::newRow("HD first") << true;
        QTest::newRow("HD second") << false;
    }
    void sportList()
    {
        QFETCH(bool, hdFirst);
        QueryFixture q;
        QList<Row> rows{
            {kMain, u"Old Match A v B"_qs, local(0, 11), 60},
            {kMain, u"Premier League Review"_qs, local(0, 17, 30), 60},
            {kArena, u"Live: Darts"_qs, local(0, 17, 45), 75},
            {kMainHd, u"Leeds v Hull"_qs, local(0, 20)},
            {kArena, u"Inter v Milan"_qs, local(0, 20)},
            {kMain, u"Leeds v Hull"_qs, local(0, 20)},
            {kMain, u"Premier League Review"_qs, local(0, 18, 30)},
            {kArena, u"Celtic v Rangers"_qs, local(0, 21)},
            {kExtra, u"CELTIC V RANGERS"_qs, local(0, 21)},
            {kArena, u"Hull v Leeds"_qs, local(1, 8, 29)}, // starts as the fourteen hours end
            {kArena, u"Too Late v Early"_qs, local(1, 8, 45)},
            {kLocal, u"Gardening"_qs, local(0, 18)},
        };
        if (!hdFirst)
            rows.swapItemsAt(3, 5);
        QVERIFY(q.load(rows, allChannels()));
        q.f.clock.set(local(0, 18, 29));
        QSignalSpy changes(&q.f.index, &GuideIndex::changed);
        QVERIFY(!q.f.index.sportComputed());
        QVERIFY(q.f.index.sport().isEmpty());
        QVERIFY(q.f.index.sportBusy());
        QTRY_COMPARE(changes.size(), 1);
        const QList<GuideHit> hits = q.f.index.sport();
        QVERIFY(q.f.index.sportComputed());
        QCOMPARE(hitTitles(hits), QStringList({u"Live: Darts"_qs, u"Premier League Review"_qs, u"Leeds v Hull"_qs,
                                               u"Inter v Milan"_qs, u"Celtic v Rangers"_qs, u"Hull v Leeds"_qs,
                                               u"Premier League Review"_qs}));
        QCOMPARE(hits.at(2).channel.name(), u"Sky Sports Main Event"_qs);
        // Of two names as long, the first one seen keeps the event.
        QCOMPARE(hits.at(4).channel.name(), u"Sky Sports Arena"_qs);
        QCOMPARE(hits.at(0).sport, std::optional(u"Darts & Snooker"_qs));
        QCOMPARE(hits.at(2).sport, std::optional(u"Football"_qs));
        QVERIFY(hits.at(0).isLive() && !hits.at(1).isLive());
        QCOMPARE(hits.at(0).clock, &q.f.clock);

        // Within the minute the list stays, although the review has ended.
        q.f.clock.advance(1min);
        QCOMPARE(hitTitles(q.f.index.sport()), hitTitles(hits));
        QVERIFY(!q.f.index.sportBusy());
        QVERIFY(!q.f.index.sport().at(1).isNow());
        q.f.clock.advance(1s);
        QCOMPARE(q.sport().size(), hits.size() - 1);
        QCOMPARE(changes.size(), 2);

        // A new classification drops the list.
        QList<MediaItem> more = allChannels();
        more.append(liveChannel(u"added"_qs, u"Added"_qs));
        q.f.clock.set(local(0, 13));
        QVERIFY(q.f.ensure(q.source, more));
        QVERIFY(!q.f.index.sportComputed());
        q.f.index.clear();
        QVERIFY(!q.f.index.sportComputed());
        QVERIFY(q.f.index.sport().isEmpty());
        QVERIFY(!q.f.index.sportBusy());
    }

    // A guide without sport: an empty list stamped at once, nothing told.
    void sportNone()
    {
        QueryFixture q;
        QVERIFY(q.load(halfHours(kMovies, QString(), local(0, 12), 4), allChannels()));
        QSignalSpy changes(&q.f.index, &GuideIndex::changed);
        QVERIFY(q.f.index.sport().isEmpty());
        QVERIFY(q.f.index.sportComputed());
        QVERIFY(!q.f.index.sportBusy());
        QTest::qWait(20);
        QCOMPARE(changes.size(), 0);
    }

    // Result hiding on every answer while the mode is on, and only then; search gives no kind.
    void resultHiding_data()
    {
        QTest::addColumn<bool>("hiding");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void resultHiding()
    {
        QFETCH(bool, hiding);
        NoSpoilers::setIsOn([hiding] { return hiding; });
        QueryFixture q;
        QVERIFY(q.load({{kMain, u"Premier League: Arsenal 2-1 Chelsea"_qs, local(0, 19)}}, allChannels()));
        q.f.clock.set(local(0, 18));
        const QString shown = hiding ? u"Premier League: Arsenal ?-? Chelsea"_qs
                                     : u"Premier League: Arsenal 2-1 Chelsea"_qs;
        PicksInput football;
        football.interests = {u"Football"_qs};
        QCOMPARE(hitTitles(q.picks(football)), QStringList{shown});
        QCOMPARE(hitTitles(q.sport()), QStringList{shown});
        const QList<GuideHit> found = q.search(u"arsenal"_qs);
        QCOMPARE(hitTitles(found), QStringList{shown});
        QCOMPARE(found.first().sport, std::nullopt);
        QCOMPARE(q.sport().first().sport, std::optional(u"Football"_qs));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // On now first, then later ones by start, then ended ones from the most recent.
        QTest::newRow("the news") << u"the news"_qs
                                  << QStringList{u"The News at Noon"_qs, u"Newsnight at the Lake"_qs,
                                                 u"THE NEWSROOM"_qs, u"The Evening News"_qs, u"Morning: the News"_qs};
        QTest::newRow("one letter dropped") << u"a  News\tEVENING"_qs << QStringList{u"The Evening News"_qs};
        QTest::newRow("one letter") << u"a"_qs << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("blanks") << u" \t "_qs << QStringList{};
        QTest::newRow("nothing") << u"weather"_qs << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        QueryFixture q;
        const QList<Row> rows{
            {kLocal, u"Early: the News"_qs, local(0, 6), 30},        // stopped before the cut-off
            {kLocal, u"Morning: the News"_qs, local(0, 6, 30), 30},
            {kLocal, u"News Review"_qs, local(0, 7)},
            {kBbc, u"The Evening News"_qs, local(0, 18)},
            {kLocal, u"THE NEWSROOM"_qs, local(0, 14)},
            {kLocal, u"The News at Noon"_qs, local(0, 12, 30)},
            {kBbc, u"Newsnight at the Lake"_qs, local(0, 13)},
            {kLocal, u"The News at Noon"_qs, local(0, 12, 30)},       // the same channel and start
            {u"nowhere"_qs, u"The News Elsewhere"_qs, local(0, 13)},  // no such channel
        };
        QVERIFY(q.load(rows, allChannels()));
        q.f.clock.set(local(0, 12, 40));
        QCOMPARE(hitTitles(q.search(query)), expected);
    }

    // More than 60 matches: the first 60 of the order.
    void searchBounded()
    {
        QueryFixture q;
        // 36 half-hour programmes from 06:00 on each of two channels; asked at 12:10.
        QVERIFY(q.load(halfHours(kLocal, u"Quiz "_qs, local(0, 6), 36) + halfHours(kBbc, u"Quiz "_qs, local(0, 6), 36),
                       allChannels()));
        q.f.clock.set(local(0, 12, 10));
        const QList<GuideHit> found = q.search(u"QUIZ"_qs);
        QCOMPARE(found.size(), 60);
        QStringList shown;
        for (const GuideHit &hit : found)
            shown.append(hit.channel.id() + u' ' + hit.prog.title.mid(9));
        // Two on now, 46 later ones, then the twelve most recent ended ones.
        QCOMPARE(shown.mid(0, 4),
                 QStringList({u"local 12:00"_qs, u"bbc1 12:00"_qs, u"local 12:30"_qs, u"bbc1 12:30"_qs}));
        QCOMPARE(shown.at(47), u"bbc1 23:30"_qs);
        QCOMPARE(shown.mid(48, 2), QStringList({u"local 11:30"_qs, u"bbc1 11:30"_qs}));
        QCOMPARE(shown.last(), u"bbc1 09:00"_qs);
    }

    // The long walks yield: a timer set before the question fires before the answer; a guide
    // replaced meanwhile ends them without an answer.
    void walksYield()
    {
        QueryFixture q;
        QList<MediaItem> channels;
        const QList<Row> rows = bigGuide(channels);
        QVERIFY(q.load(rows, channels));
        QCOMPARE(q.f.index.progs().size(), 120 * 72);
        QVERIFY(q.f.index.sportIdx().size() > GuideIndex::kSportStride);
        q.f.clock.set(local(0, 18));

        QStringList events;
        connect(&q.f.index, &GuideIndex::changed, this, [&] { events.append(u"changed"_qs); });
        QTimer::singleShot(0, this, [&] { events.append(u"timer"_qs); });
        q.ask({});
        q.f.index.sport();
        QTRY_VERIFY(!q.f.index.picksBusy() && !q.f.index.sportBusy());
        QCOMPARE(events, QStringList({u"timer"_qs, u"changed"_qs, u"changed"_qs}));
        QCOMPARE(q.ask({}).size(), 16);
        QVERIFY(!q.f.index.sport().isEmpty());

        QTimer::singleShot(0, this, [&] { events.append(u"timer"_qs); });
        const auto found = startTask(q.f.index.searchAsync(u"film"_qs));
        QVERIFY(!found->finished);
        QTRY_VERIFY(found->finished);
        QCOMPARE(found->value->size(), 60);
        QCOMPARE(events.last(), u"timer"_qs);

        // Replaced mid-walk: no answer, the busy flags cleared, the next question starts again.
        QVERIFY(q.f.ensure(q.source, channels, true));
        events.clear();
        q.f.clock.advance(6min);
        q.ask({});
        q.f.clock.advance(1min);
        q.f.index.sport();
        const auto searching = startTask(q.f.index.searchAsync(u"film"_qs));
        QVERIFY(q.f.index.picksBusy() && q.f.index.sportBusy() && !searching->finished);
        q.f.index.clear();
        QTRY_VERIFY(!q.f.index.picksBusy() && !q.f.index.sportBusy() && searching->finished);
        QVERIFY(searching->value->isEmpty());
        QTest::qWait(20);
        QCOMPARE(events, QStringList{u"changed"_qs}); // the clear's own
        QVERIFY(q.ask({}).isEmpty());
        QVERIFY(!q.f.index.sportComputed());
    }
};

LURO_TEST(TestGuideQueries)
#include "tst_guide_queries.moc"
