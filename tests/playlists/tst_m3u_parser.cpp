/*
 * Runs playlist text through parseM3u and checks what comes back: items with their kind, id and
 * address, the episodes behind a series item, categories, the guide address and the count of
 * refused entries. Small helpers build the text and supply a web address as the base, since the
 * base decides both how relative addresses resolve and whether local files are allowed. Most
 * table-driven tests pair a slot that fills rows with a slot that runs once per row. The parser's
 * inner helpers are also tested directly, two of them against a reference: the attribute scanner
 * against a regular expression, and the address shortcut against QUrl. The timing tests measure
 * CPU time of the calling thread, so they hold only while parsing runs on that thread.
 */
#include "support/test_registry.h"

#include "platform/ecma_regex.h"
#include "platform/fnv.h"
#include "services/sources/m3u_parser.h"
#include "services/sources/stream_address_policy.h"

#include <QFile>
#include <QTest>

#include <ctime>

namespace {

// CPU time used by the calling thread alone, in nanoseconds. Waiting and other threads do not
// count, so only the difference between two readings on the same thread means something.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The seconds are widened before the multiplication, so the product is computed in 64 bits
    // whatever the width of time_t.
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

const QUrl kRemoteList(QStringLiteral("http://tv.example.com/lists/tv.m3u"));

// Reads a whole fixture as UTF-8. The file is opened without QIODevice::Text, so CRLF line ends
// reach the parser as they are stored. A missing file ends the run, because the tests cannot say
// anything useful without it.
QString fixture(const char *name)
{
    // The directory macro must expand to a string literal, as it is joined to the next literal at
    // compile time.
    QFile file(QStringLiteral(LURO_FIXTURES_DIR "/playlists/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return QString::fromUtf8(file.readAll());
}

// Leaving out the guide means no override, which differs from passing a blank one: with no
// override the header's address is used, with a blank override there is no guide at all.
M3uPlaylist parse(const QString &text, const QUrl &base = kRemoteList, std::optional<QString> guide = std::nullopt)
{
    return parseM3u(text, base, guide);
}

// One entry line and its address, parsed alone.
MediaItem single(const QString &entry, const QString &address)
{
    const M3uPlaylist p = parse(QStringLiteral("#EXTM3U\n") + entry + u'\n' + address + u'\n');
    // QCOMPARE leaves the enclosing function with a plain return, which a function returning a
    // value cannot do, so a wrong count ends the process here.
    if (p.items.size() != 1)
        qFatal("expected one item");
    return p.items.first();
}

// Gives the message of the format error, or an empty string when the text parses. Other exception
// types pass through and fail the test.
QString errorOf(const QString &text)
{
    try {
        parse(text);
    } catch (const M3uFormatException &e) {
        return e.message();
    }
    return {};
}

} // namespace

// Qt Test calls each private slot as a test. A slot whose name ends in _data fills the table for
// the slot without that ending, which then runs once per row and fetches its cells by column name,
// so the variable names in QFETCH must equal the column names.
class TestM3uParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The fixture holds a BOM, CRLF lines, both quote styles and bare values, a comma inside a
    // quoted name, tvg-ID in capitals, option lines, an orphan address, two entry lines in a
    // row, a film by explicit type, two episodes out of order and refused addresses.
    void wholeFixtureFromTheWeb()
    {
        const M3uPlaylist p = parse(fixture("basic.m3u"));
        QStringList names;
        for (const MediaItem &item : p.items)
            names << item.name();
        // The two episodes fold into the single item Show Name, so the list is shorter than the
        // number of accepted addresses.
        QCOMPARE(names, (QStringList{"Title, with comma", "News HD", "Sport One", "Heat (1995) 4K", "Channel", "Show Name"}));
        QCOMPARE(p.skipped, 2); // lavfi:// and file:// from a web playlist

        const MediaItem &first = p.items[0];
        QCOMPARE(first.kind(), MediaKind::live);
        QCOMPARE(first.id(), QStringLiteral("m3u-") + fnvHex(u"news.uk"));
        QCOMPARE(first.epgChannelId(), QStringLiteral("news.uk"));
        // The logo resolves against the playlist's folder just as stream addresses do.
        QCOMPARE(first.icon(), QStringLiteral("http://tv.example.com/lists/logos/news.png"));
        QCOMPARE(first.url(), QStringLiteral("http://tv.example.com/live/u/p/1.ts"));
        QVERIFY(first.hasCatchup());
        QCOMPARE(first.catchupDays(), 7);
        // 4bc7bc46 is the hash of lower-case "news", as helpers() checks, so the key comes from
        // the folded group name while the category keeps its first spelling.
        QCOMPARE(first.categoryId(), QStringLiteral("m3u-g-4bc7bc46"));
        // Same tvg-id, same item id; "news" joins the category first written "News".
        QCOMPARE(p.items[1].id(), first.id());
        QCOMPARE(p.items[1].categoryId(), first.categoryId());

        QCOMPARE(p.items[2].url(), QStringLiteral("rtmp://tv.example.com/app/sport1"));
        QCOMPARE(p.items[2].catchupDays(), 3);

        const MediaItem &film = p.items[3];
        QCOMPARE(film.kind(), MediaKind::movie);
        QCOMPARE(film.year(), QStringLiteral("1995"));
        QCOMPARE(film.containerExtension(), QStringLiteral("mp4"));
        // Film categories have their own prefix, m3u-mg- against m3u-g- for live ones, so a film
        // group and a live group of the same name get different ids.
        QCOMPARE(film.categoryId(), QStringLiteral("m3u-mg-") + fnvHex(u"live"));

        QCOMPARE(p.items[4].url(), QStringLiteral("http://tv.example.com/lists/relative/stream.m3u8"));

        const MediaItem &show = p.items[5];
        QCOMPARE(show.kind(), MediaKind::series);
        // A series item carries no address. Its episodes hold the addresses, and the item's id is
        // the key that leads to them.
        QVERIFY(!show.url());
        // The fixture lists the episodes out of order; they come back sorted, with season 2
        // episode 5 last.
        const QList<Episode> episodes = p.episodesOf(show.id());
        QCOMPARE(episodes.size(), 2);
        QCOMPARE(episodes[0].number, 1);
        // With no text after the marker the title is built from the number, while the later
        // episode takes "Pilot" from its name.
        QCOMPARE(episodes[0].title, QStringLiteral("Episode 1"));
        QCOMPARE(episodes[1].season, 2);
        QCOMPARE(episodes[1].number, 5);
        QCOMPARE(episodes[1].title, QStringLiteral("Pilot"));
        QCOMPARE(episodes[1].containerExtension, QStringLiteral("mkv"));

        QStringList categories;
        // The kind is part of the compared text because a name alone is ambiguous: "Live" here is
        // a group of films.
        for (const Category &c : p.categories)
            categories << mediaKindName(c.kind) + u':' + c.name;
        QCOMPARE(categories, (QStringList{"live:News", "live:Sports", "movie:Live", "series:Drama Series", "live:Other"}));
        QCOMPARE(p.xmltvUrl, QStringLiteral("http://tv.example.com/lists/guide.xml"));
    }

    void localPlaylistMayNameLocalFiles()
    {
        const M3uPlaylist p = parse(fixture("basic.m3u"), QUrl::fromLocalFile(QStringLiteral("/srv/tv/list.m3u")));
        QCOMPARE(p.skipped, 1); // only lavfi://
        bool hasFile = false;
        // The extra item shifts the positions after it, so the list is searched instead of
        // indexed.
        for (const MediaItem &item : p.items)
            hasFile |= item.url() == QStringLiteral("file:///etc/passwd");
        QVERIFY(hasFile);
        QCOMPARE(p.items.last().kind(), MediaKind::series);
    }

    void schemeRule_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("remoteOk");
        QTest::addColumn<bool>("localOk");
        // The last address shows that the scheme is compared without regard to case, and rtp, udp
        // and srt show that a path is not required.
        for (const char *network : {"http://h/a", "https://h/a", "rtmp://h/a", "rtmps://h/a", "rtmpe://h/a", "rtmpt://h/a",
                                    "rtsp://h/a", "rtsps://h/a", "rtp://239.0.0.1:5004", "udp://@239.0.0.1:1234",
                                    "srt://h:9000", "mms://h/a", "mmsh://h/a", "mmst://h/a", "HTTP://h/a"})
            QTest::newRow(network) << QString::fromLatin1(network) << true << true;
        QTest::newRow("file") << "file:///srv/a.ts" << false << true;
        // Refusal does not depend on "//": concat:a|b and data:text/plain,x have none and still
        // fail. Being a network scheme is not enough either, as ftp shows.
        for (const char *refused : {"lavfi://testsrc", "av://lavfi:testsrc", "edl://a.ts", "memory://x", "concat:a|b",
                                    "data:text/plain,x", "javascript:alert(1)", "ftp://h/a.ts"})
            QTest::newRow(refused) << QString::fromLatin1(refused) << false << false;
    }
    void schemeRule()
    {
        QFETCH(QString, address);
        QFETCH(bool, remoteOk);
        QFETCH(bool, localOk);
        // The second argument says whether local files are allowed. The rule is asked directly
        // here and then again through the parser, so a parser that stopped applying it would fail
        // the row.
        QCOMPARE(isAcceptableStreamAddress(address, false), remoteOk);
        QCOMPARE(isAcceptableStreamAddress(address, true), localOk);
        const QString text = QStringLiteral("#EXTINF:-1,A\n") + address + u'\n';
        const auto itemsFrom = [&](const QUrl &base) {
            // A refused address leaves this playlist without entries, which the parser reports by
            // throwing, so the exception stands for zero items. The zero is written as qsizetype
            // because both returns of the lambda must deduce the same type as size().
            try {
                return parseM3u(text, base, std::nullopt).items.size();
            } catch (const M3uFormatException &) {
                return qsizetype(0);
            }
        };
        QCOMPARE(itemsFrom(kRemoteList) == 1, remoteOk);
        QCOMPARE(itemsFrom(QUrl::fromLocalFile(QStringLiteral("/srv/a.m3u"))) == 1, localOk);
    }

    // Paths without a scheme count as local files. C:/TV/a.ts begins like a one-letter scheme but
    // is still taken as a path, accepted for a local playlist and refused in its backslash form
    // for a web one. An empty address is refused even where local files are allowed.
    void stringRuleForEngineAddresses()
    {
        QVERIFY(!isAcceptableStreamAddress(QStringLiteral("C:\\TV\\a.ts"), false));
        QVERIFY(isAcceptableStreamAddress(QStringLiteral("C:/TV/a.ts"), true));
        QVERIFY(!isAcceptableStreamAddress(QStringLiteral("/etc/passwd"), false));
        QVERIFY(!isAcceptableStreamAddress(QString(), true));
    }

    void guideAddress_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QUrl>("base");
        // The cells are spelled out as std::optional<QString> because Qt Test checks the streamed
        // type against the column's type; a bare literal would be streamed as a QString and not
        // match.
        QTest::addColumn<std::optional<QString>>("override");
        QTest::addColumn<std::optional<QString>>("expected");
        const QUrl local = QUrl::fromLocalFile(QStringLiteral("/srv/tv/list.m3u"));
        QTest::newRow("relative") << "#EXTM3U url-tvg=\"guide.xml\"" << kRemoteList << std::optional<QString>()
                                  << std::optional<QString>("http://tv.example.com/lists/guide.xml");
        QTest::newRow("override wins") << "#EXTM3U url-tvg=\"guide.xml\"" << kRemoteList
                                       << std::optional<QString>("https://g.example.com/x.xml")
                                       << std::optional<QString>("https://g.example.com/x.xml");
        // A present but blank override switches the guide off and does not fall back to the
        // header, which names guide.xml in this row.
        QTest::newRow("blank override") << "#EXTM3U url-tvg=\"guide.xml\"" << kRemoteList << std::optional<QString>("  ")
                                        << std::optional<QString>();
        // Precedence goes by attribute name, not by place in the line: x-tvg-url stands second
        // here and still wins over the tvg-url before it and the url-tvg after it.
        QTest::newRow("first present name") << "#EXTM3U tvg-url=\"c.xml\" x-tvg-url=\"a.xml\" url-tvg=\"b.xml\""
                                            << kRemoteList << std::optional<QString>()
                                            << std::optional<QString>("http://tv.example.com/lists/a.xml");
        // A refused guide address gives no guide but does not fail the parse; the entry added by
        // the test is still read.
        QTest::newRow("remote file refused") << "#EXTM3U x-tvg-url=\"file:///etc/guide.xml\"" << kRemoteList
                                             << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("remote ftp refused") << "#EXTM3U x-tvg-url=\"ftp://h/guide.xml\"" << kRemoteList
                                            << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("local relative") << "#EXTM3U x-tvg-url=\"guide.xml\"" << local << std::optional<QString>()
                                        << std::optional<QString>("file:///srv/tv/guide.xml");
        // The attribute sits on an entry line, and only the #EXTM3U header may name the guide.
        QTest::newRow("no header") << "#EXTINF:-1 url-tvg=\"g.xml\",X" << kRemoteList << std::optional<QString>()
                                   << std::optional<QString>();
    }
    void guideAddress()
    {
        QFETCH(QString, header);
        QFETCH(QUrl, base);
        QFETCH(std::optional<QString>, override);
        QFETCH(std::optional<QString>, expected);
        // A playable entry follows every header, since a playlist without one throws before the
        // guide can be looked at.
        const QString text = header + QStringLiteral("\n#EXTINF:-1,A\nhttp://h/a.ts\n");
        QCOMPARE(parseM3u(text, base, override).xmltvUrl, expected);
    }

    // The name is the text after the first comma outside quotes, then the trimmed tvg-name when
    // that text is empty, then the word Channel. In the first case the comma in 'A, B' is skipped
    // and the one inside the title is kept.
    void names()
    {
        QCOMPARE(single("#EXTINF:-1 tvg-name='A, B' group-title='News',Title, with comma", "http://h/1.ts").name(),
                 QStringLiteral("Title, with comma"));
        QCOMPARE(single("#EXTINF:-1 tvg-name=\" Named \",", "http://h/1.ts").name(), QStringLiteral("Named"));
        QCOMPARE(single("#EXTINF:-1,", "http://h/1.ts").name(), QStringLiteral("Channel"));
        // A quote of the other kind inside a quoted run is plain text.
        QCOMPARE(single("#EXTINF:-1 tvg-name=\"it's, ok\",Real", "http://h/1.ts").name(), QStringLiteral("Real"));
        // Same address without tvg-id, same id.
        QCOMPARE(single("#EXTINF:-1,A", "http://h/1.ts").id(), single("#EXTINF:-1,B", "http://h/1.ts").id());
    }

    // The rows fix which evidence wins. A recognised type attribute overrides the path, so
    // video_on_demand under /live/ is a film. The group name turns an entry into a film or series
    // only with a video file address: a.ts under Movies stays live, stream.mp4 under TV Shows
    // becomes a series.
    void classification_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        const int live = int(MediaKind::live), film = int(MediaKind::movie), series = int(MediaKind::series);
        QTest::newRow("movie segment beats group") << "#EXTINF:-1 group-title=\"Live\",X" << "http://h/movie/u/p/7.mp4" << film;
        QTest::newRow("live segment") << "#EXTINF:-1 group-title=\"Movies\",X" << "http://h/live/u/p/7.ts" << live;
        QTest::newRow("series segment") << "#EXTINF:-1,X" << "http://h/SERIES/u/p/7.ts" << series;
        // The segment is looked for in the whole address, query included, but it needs both
        // slashes, so /movies/ in the next row does not count as /movie/.
        QTest::newRow("segment in query") << "#EXTINF:-1,X" << "http://h/play?x=/movie/" << film;
        QTest::newRow("word is not a segment") << "#EXTINF:-1,X" << "http://h/movies/7.ts" << live;
        QTest::newRow("video under Movies") << "#EXTINF:-1 group-title=\"Movies\",X" << "http://h/stream.mp4" << film;
        QTest::newRow("video under TV Shows") << "#EXTINF:-1 group-title=\"TV Shows\",X" << "http://h/stream.mp4" << series;
        // A video file whose group says nothing about its kind counts as a film.
        QTest::newRow("video, other group") << "#EXTINF:-1 group-title=\"Misc\",X" << "http://h/stream.webm" << film;
        QTest::newRow("ts under Movies") << "#EXTINF:-1 group-title=\"Movies\",X" << "http://h/a.ts" << live;
        QTest::newRow("explicit film") << "#EXTINF:-1 tvg-type=video_on_demand,X" << "http://h/live/a.ts" << film;
        QTest::newRow("explicit series") << "#EXTINF:-1 tvg-type=TV-Show,X" << "http://h/a.ts" << series;
        QTest::newRow("explicit live") << "#EXTINF:-1 type=linear group-title=Movies,X" << "http://h/a.mp4" << live;
        // An unknown type value is treated as no answer, so the group and the mp4 ending decide.
        QTest::newRow("radio is no kind") << "#EXTINF:-1 tvg-type=radio group-title=Movies,X" << "http://h/a.mp4" << film;
        // Only the first non-blank type attribute is consulted. Radio is taken and means nothing,
        // media-type=movie is not looked at, and the .ts address leaves the entry live.
        QTest::newRow("first non-blank type decides") << "#EXTINF:-1 tvg-type=radio media-type=movie,X" << "http://h/a.ts" << live;
        QTest::newRow("episode name") << "#EXTINF:-1,Show 1x02" << "http://h/a.ts" << series;
        // A series title makes a series even when the name has no marker, while an episode title
        // without it changes nothing.
        QTest::newRow("series attribute") << "#EXTINF:-1 series-title=\"S\",Plain" << "http://h/a.ts" << series;
        QTest::newRow("episode title alone") << "#EXTINF:-1 episode-title=\"T\",Plain" << "http://h/a.ts" << live;
    }
    void classification()
    {
        QFETCH(QString, entry);
        QFETCH(QString, address);
        QFETCH(int, kind);
        QCOMPARE(int(single(entry, address).kind()), kind);
    }

    // Names with the results the name patterns gave when they ran as regular expressions. An
    // empty series means the name holds no episode marker (the entry is then a film).
    void episodesFromNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("title");
        // The rows also fix the order in which markers are tried. SxEy comes before NxM, so
        // "Doctor 1x1 S2E3" is season 2 episode 3 of "Doctor 1x1". NxM comes before the words, so
        // "Box 4x4 Season 2 Episode 3" is season 4 episode 4 and the rest is its title. Four
        // season digits or five episode digits make no marker in the SxEy form.
        const struct
        {
            const char16_t *name;
            const char16_t *series;
            int season;
            int number;
            const char16_t *title;
        } rows[] = {
            {u"Show.Name.S02E05.Pilot", u"Show Name", 2, 5, u"Pilot"},
            {u"Show Name S02E01", u"Show Name", 2, 1, u"Episode 1"},
            {u"Show.s1.e2 Title", u"Show", 1, 2, u"Title"},
            {u"Show_S01_E02_The_End", u"Show", 1, 2, u"The End"},
            {u"Show - S1E2 - Part 2", u"Show", 1, 2, u"Part 2"},
            {u"Show S01 E02", u"Show", 1, 2, u"Episode 2"},
            {u"Show S01E02.", u"Show", 1, 2, u"Episode 2"},
            {u"Show S01E02 Part.One_Two", u"Show", 1, 2, u"Part One Two"},
            {u"a S01E02 b S01E03", u"a", 1, 2, u"b S01E03"},
            {u"Show S1E2 \u00e9t\u00e9", u"Show", 1, 2, u"\u00e9t\u00e9"},
            {u"Show\u3000S01E02\u3000Title", u"Show", 1, 2, u"Title"},
            // An "s" after the episode marker with no "e" behind it must not hide the marker.
            {u"Lost S01E05 White Rabbits", u"Lost", 1, 5, u"White Rabbits"},
            {u"Show S1234E1", nullptr, 0, 0, nullptr},
            {u"Show S1E12345", nullptr, 0, 0, nullptr},
            {u"S01E02 Show", nullptr, 0, 0, nullptr},
            {u"Show S01E02x", nullptr, 0, 0, nullptr},
            // The marker leaves no series title: no episode, and no later pattern is tried.
            {u".S01E02", nullptr, 0, 0, nullptr},
            {u"-- S01E02", nullptr, 0, 0, nullptr},
            {u"Show 1x02", u"Show", 1, 2, u"Episode 2"},
            {u"Show.3X04.Title", u"Show", 3, 4, u"Title"},
            {u"Doctor 1x1 S2E3", u"Doctor 1x1", 2, 3, u"Episode 3"},
            {u"Show 1x2a", nullptr, 0, 0, nullptr},
            {u"Show 12x", nullptr, 0, 0, nullptr},
            {u"Show 1234x1", nullptr, 0, 0, nullptr},
            {u"Max 2x", nullptr, 0, 0, nullptr},
            {u"Show Season 1 Episode 2", u"Show", 1, 2, u"Episode 2"},
            {u"My Show Season 3 Episode 4 - The End", u"My Show", 3, 4, u"The End"},
            {u"show SEASON 10 episode 200 - Finale", u"show", 10, 200, u"Finale"},
            {u"Box 4x4 Season 2 Episode 3", u"Box", 4, 4, u"Season 2 Episode 3"},
            // The long s matches "s" when case is ignored, once both words are there in ASCII.
            {u"A \u017feason 1 episode 2 season", u"A", 1, 2, u"season"},
            {u"Show Season 1 Episode 2x", nullptr, 0, 0, nullptr},
            {u"Show season1 episode 2", nullptr, 0, 0, nullptr},
            {u"Show.Season 1 Episode 2", nullptr, 0, 0, nullptr},
            {u"Sex Education", nullptr, 0, 0, nullptr},
        };
        for (const auto &row : rows) {
            // A row name must be a char string, so the text is converted to UTF-8. Qt Test copies
            // it, which lets the temporary byte array go at the end of the statement.
            QTest::newRow(QString::fromUtf16(row.name).toUtf8().constData())
                << QString::fromUtf16(row.name) << (row.series ? QString::fromUtf16(row.series) : QString())
                << row.season << row.number << (row.title ? QString::fromUtf16(row.title) : QString());
        }
    }
    void episodesFromNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, series);
        QFETCH(int, season);
        QFETCH(int, number);
        QFETCH(QString, title);
        // The .mkv address makes an entry without a marker a film, so the kind alone tells whether
        // a marker was found.
        const M3uPlaylist p = parse(QStringLiteral("#EXTINF:-1,") + name + QStringLiteral("\nhttp://h/e.mkv\n"));
        QCOMPARE(p.items.size(), 1);
        if (series.isEmpty()) {
            QCOMPARE(p.items[0].kind(), MediaKind::movie);
            return;
        }
        QCOMPARE(p.items[0].kind(), MediaKind::series);
        QCOMPARE(p.items[0].name(), series);
        const QList<Episode> episodes = p.episodesOf(p.items[0].id());
        QCOMPARE(episodes.size(), 1);
        QCOMPARE(episodes[0].season, season);
        QCOMPARE(episodes[0].number, number);
        QCOMPARE(episodes[0].title, title);
    }

    // A long run before a marker that fails at its last character once made the patterns rescan
    // the run from every position; the name is read in time linear in its length.
    void hostileNamesTakeLinearTime_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("series"); // empty: not an episode
        // Each run is 100,000 characters long, so a search that restarts at every position and
        // rescans the rest would take about five thousand million steps.
        const QString dots(100'000, u'.');
        const QString spaces(100'000, u' ');
        // Everything up to the "e" matches and only the "x" in place of a digit fails, which is
        // the case that tempts a pattern to start again further along the run.
        QTest::newRow("dots, near-miss season marker") << u'a' + dots + QStringLiteral("s1ex") << QString();
        QTest::newRow("dots, season marker") << u'a' + dots + QStringLiteral("s1e2") << QStringLiteral("a");
        QTest::newRow("dashes, near-miss cross") << u'a' + QString(100'000, u'-') + QStringLiteral("1x1a") << QString();
        QTest::newRow("spaces, near-miss words") << u'a' + spaces + QStringLiteral("season 1 episode x") << QString();
        QTest::newRow("runs between the words") << QStringLiteral("a season") + spaces + u'1' + spaces
                + QStringLiteral("episode") + spaces + u'2' << QStringLiteral("a");
        // Gives 20,000 places where a marker seems to start, since each "s1." is followed by
        // something other than "e".
        QTest::newRow("many short runs") << QStringLiteral("a s1.").repeated(20'000) + QStringLiteral("x") << QString();
    }
    void hostileNamesTakeLinearTime()
    {
        QFETCH(QString, name);
        QFETCH(QString, series);
        const qint64 start = threadCpuNs();
        // With a .ts address an entry without a marker is live, so a near miss is told from a
        // match by its kind.
        const M3uPlaylist p = parse(QStringLiteral("#EXTINF:-1,") + name + QStringLiteral("\nhttp://h/e.ts\n"));
        const qint64 ms = (threadCpuNs() - start) / 1'000'000;
        // The limit is generous enough for a slow build and still far below what a quadratic scan
        // of these names would need.
        QVERIFY2(ms < 2'000, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.items[0].kind(), series.isEmpty() ? MediaKind::live : MediaKind::series);
        if (!series.isEmpty())
            QCOMPARE(p.items[0].name(), series);
    }

    // Entries with the same series title and group become one series. Their names hold no marker,
    // so the episodes are numbered from 1 in file order, all in season 1, and "Part 0" does not
    // survive as a title.
    void seriesByAttribute()
    {
        QString text = QStringLiteral("#EXTM3U\n");
        for (int i = 0; i < 3; ++i)
            text += QStringLiteral("#EXTINF:-1 series-title=\"Doc\" group-title=\"Docs\",Part %1\nhttp://h/doc%1.ts\n").arg(i);
        const M3uPlaylist p = parse(text);
        QCOMPARE(p.items.size(), 1);
        // The key is the lower-case group and title joined by a bar, so an equal title in another
        // group gets a different series id.
        QCOMPARE(p.items[0].id(), QStringLiteral("m3u-series-") + fnvHex(u"docs|doc"));
        const QList<Episode> episodes = p.episodesOf(p.items[0].id());
        QCOMPARE(episodes.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(episodes[i].number, i + 1);
            QCOMPARE(episodes[i].season, 1);
            QCOMPARE(episodes[i].title, QStringLiteral("Episode %1").arg(i + 1));
            // The episode id comes from the address and not from the number, so it stays the same
            // when entries are reordered.
            QCOMPARE(episodes[i].id, QStringLiteral("m3u-ep-") + fnvHex(QStringLiteral("http://h/doc%1.ts").arg(i)));
        }
    }

    void catchupAndYear()
    {
        QCOMPARE(single("#EXTINF:-1 catchup-days=7,X", "http://h/a.ts").catchupDays(), 7);
        QCOMPARE(single("#EXTINF:-1 timeshift=3,X", "http://h/a.ts").catchupDays(), 3);
        // A catchup-days value that is not a number still counts as the answer; timeshift=3 is not
        // used in its place.
        QVERIFY(!single("#EXTINF:-1 catchup-days=x timeshift=3,X", "http://h/a.ts").hasCatchup());
        QCOMPARE(single("#EXTINF:-1 group-title=Movies,Runner 2049", "http://h/a.mp4").year(), QStringLiteral("2049"));
        // 1870 is too early to be taken as a year, and 19999 in the next case holds 1999 only as
        // part of a longer run of digits.
        QVERIFY(!single("#EXTINF:-1 group-title=Movies,Apollo 1870", "http://h/a.mp4").year());
        QVERIFY(!single("#EXTINF:-1 group-title=Movies,Room 19999", "http://h/a.mp4").year());
    }

    void helpers()
    {
        using namespace M3uDetail;
        // The expected hashes are written out instead of computed with fnvHex, so a change in the
        // hashing shows here even though other tests would follow it.
        QCOMPARE(hash(u"news"), QStringLiteral("4bc7bc46"));
        QCOMPARE(hash(u"Caf\u00e9"), QStringLiteral("b3369d9c"));
        // Query and fragment are cut off before the ending is read, and the ending is lower-cased.
        // An ending outside the known ones, such as .stream, gives no value.
        QCOMPARE(containerExtension(u"http://h/v/file.M4V?token=1#x"), QStringLiteral("m4v"));
        QCOMPARE(containerExtension(u"http://h/play.stream"), std::nullopt);
        QCOMPARE(containerExtension(u"http://h/a."), std::nullopt);
        // Dots and underscores become spaces, runs of spaces shrink to one, and separators at both
        // ends, the dash included, are dropped.
        QCOMPARE(cleanTitle(u" ._Show.Name__x  y-. "), QStringLiteral("Show Name x y"));
        // The commas at 4 and 14 lie inside quotes and the double quote at 12 lies inside single
        // quotes, so the first free comma is at 16. In the next case the quote is never closed, so
        // its comma is not free and the result is -1.
        QCOMPARE(metadataComma(u"a=\"x,y\" b='p\"q,',T"), qsizetype(16));
        QCOMPARE(metadataComma(u"a=\"x,y"), qsizetype(-1));
    }

    // The hand scanner must find exactly what the quoted pattern finds by a global search.
    void attributesMatchThePattern_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "#EXTINF:-1 tvg-id=\"a\" tvg-name='b c' group-title=News";
        QTest::newRow("spaces around =") << "x = \"1\" y=\t'2'  z =3,rest=4";
        // With no closing quote the quoted form cannot match, so the quote becomes part of a bare
        // value: a is "open with its leading quote, and b=1 is still found.
        QTest::newRow("unclosed double") << "a=\"open b=1";
        QTest::newRow("unclosed single") << "a='open b=1";
        QTest::newRow("empty quoted") << "a=\"\" b=''";
        // None of these names has a value, as a bare value cannot begin with a comma, so both
        // lists must be empty.
        QTest::newRow("no value") << "a= ,b=,c=";
        QTest::newRow("name run without =") << "abc d=1 e-f_g=2";
        QTest::newRow("unicode space") << QString::fromUtf8("a\u00a0=\u3000\"v\" b=x\u2003y");
        QTest::newRow("quote in bare") << "a=x\"y b=c'd";
        // Repeated names are all kept, in order and in their own case; merging them is not the
        // scanner's job.
        QTest::newRow("duplicate") << "a=1 A=2";
    }
    void attributesMatchThePattern()
    {
        QFETCH(QString, line);
        static const QRegularExpression pattern =
            Ecma::regex(u"([A-Za-z0-9_-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s,]+))");
        QStringList expected;
        for (auto it = pattern.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Groups 2, 3 and 4 are the double-quoted, single-quoted and bare value. hasCaptured
            // tells a quoted empty value, which took part in the match, from a group that did not.
            const QString value = m.hasCaptured(2) ? m.captured(2) : m.hasCaptured(3) ? m.captured(3) : m.captured(4);
            expected << m.captured(1) + u'=' + value;
        }
        QStringList actual;
        for (const auto &a : M3uDetail::attributes(line))
            actual << a.name.toString() + u'=' + a.value.toString();
        QCOMPARE(actual, expected);
    }

    // Addresses taken without QUrl must be exactly what QUrl would have made of them.
    void plainAddressesAsQUrlGivesThem()
    {
        const QStringList addresses = {
            "http://tv.example.com:8080/live/u/p/1.ts", "https://a.b-c.example/x/y?token=1&x=2",
            "rtmp://h/app/stream", "http://h", "http://h?x=1", "http://h/a;b@c!$()*+,~",
            "http://h/a:b/c.d_e-f", "udp://239.0.0.1:1234",
        };
        for (const QString &address : addresses) {
            // The first check shows that the address qualifies as plain; the second compares the
            // resolved text with QUrl's own encoded form.
            QVERIFY2(M3uDetail::isPlainAbsoluteAddress(address), qPrintable(address));
            QCOMPARE(M3uDetail::resolveAddress(address, kRemoteList)->text, QUrl(address).toString(QUrl::FullyEncoded));
        }
        // Each of these holds something the shortcut must leave to QUrl, such as upper case in
        // scheme or host, a port with a leading zero, an escape, a user name, a fragment or a
        // doubled dot.
        for (const char *other : {"HTTP://h/a", "http://H/a", "http://h:0080/a", "http://h/a b", "http://h/a%20b",
                                  "http://u@h/a", "http://h/a#f", "http://h/a'b", "http://h..x/a", "http://[::1]/a",
                                  "http://h/caf\u00e9"})
            QVERIFY2(!M3uDetail::isPlainAbsoluteAddress(QString::fromUtf8(other)), other);
        QCOMPARE(M3uDetail::resolveAddress(u"http://h/a b", kRemoteList)->text, QStringLiteral("http://h/a%20b"));
        QCOMPARE(M3uDetail::resolveAddress(u"HTTP://H/a", kRemoteList)->scheme(), QStringLiteral("http"));
        // A port above 65535 makes the address invalid, and the result is then empty.
        QVERIFY(!M3uDetail::resolveAddress(u"http://h:99999/a", kRemoteList));
    }

    void errors()
    {
        QCOMPARE(errorOf(fixture("hls_media.m3u8")), QStringLiteral("That address is one channel, not a channel playlist."));
        // The tag counts even with spaces and a tab before it.
        QCOMPARE(errorOf(QStringLiteral("#EXTM3U\n  \t#EXT-X-STREAM-INF:BANDWIDTH=1\nlow.m3u8\n")),
                 QStringLiteral("That address is one channel, not a channel playlist."));
        QCOMPARE(errorOf(QStringLiteral("#EXTM3U\n# comment\n#EXTVLCOPT:x=1\n")),
                 QStringLiteral("The playlist did not contain any playable entries."));
        QCOMPARE(errorOf(QString()), QStringLiteral("The playlist did not contain any playable entries."));
        // A playlist whose addresses are all refused gives the same message as an empty one.
        QCOMPARE(errorOf(QStringLiteral("#EXTINF:-1,Only refused\nlavfi://testsrc\n")),
                 QStringLiteral("The playlist did not contain any playable entries."));
        // Text that opens with a bracket is read as JSON. Broken JSON and well-formed JSON without
        // a usable address have separate messages.
        QCOMPARE(errorOf(QStringLiteral("[1, 2")), QStringLiteral("That file is not a playlist Luro can read."));
        QCOMPARE(errorOf(QStringLiteral("[{\"name\": \"x\"}]")), QStringLiteral("That file has no channels Luro can read."));
        // "#EXT-X-" inside a name is not a tag.
        QCOMPARE(parse(QStringLiteral("#EXTINF:-1,Not #EXT-X-TAG\nhttp://h/a.ts\n")).items.size(), 1);
    }

    void jsonPlaylistIsParsed()
    {
        const M3uPlaylist p = parse(fixture("channels.json"), QUrl(QStringLiteral("http://tv.example.com/lists/c.json")));
        QCOMPARE(p.items.size(), 3);
        QCOMPARE(p.items[0].name(), QStringLiteral("News 24"));
        QCOMPARE(p.items[0].epgChannelId(), QStringLiteral("24"));
        QCOMPARE(p.items[2].url(), QStringLiteral("http://tv.example.com/lists/12345"));
        QCOMPARE(p.xmltvUrl, QStringLiteral("http://guide.example.com/epg.xml"));
    }

    // A JSON row whose address reads as a tag neither turns the list into one HLS channel nor
    // vanishes uncounted.
    void jsonRowsWithTagAddresses()
    {
        // In M3U text a line starting with "#" is a tag or a comment, but here the address is a
        // JSON value. A and C are refused for their addresses and counted, which makes the 2
        // below.
        const M3uPlaylist p = parse(QStringLiteral("[{\"name\":\"A\",\"url\":\"#EXT-X-KEY:1\"},"
                                                   "{\"name\":\"B\",\"url\":\"http://a.example/1.ts\"},"
                                                   "{\"name\":\"C\",\"url\":\"#ttp://a.example/2.ts\"}]"));
        QCOMPARE(p.items.size(), 1);
        QCOMPARE(p.items[0].name(), QStringLiteral("B"));
        QCOMPARE(p.skipped, 2);
    }

    void byteOrderMark()
    {
        const QString body = QStringLiteral("#EXTM3U url-tvg=\"g.xml\"\n#EXTINF:-1,A\nhttp://h/a.ts\n");
        const M3uPlaylist with = parse(QChar(0xFEFF) + body);
        // The guide address is the telling check: entries are read without a header too, so a mark
        // that hid #EXTM3U would lose only the guide.
        QCOMPARE(with.xmltvUrl, QStringLiteral("http://tv.example.com/lists/g.xml"));
        QCOMPARE(with.items.size(), 1);
    }

    // The same playlist at ten times the size takes about ten times as long, not a hundred.
    void parseIsLinear()
    {
        const auto make = [](int entries) {
            QString text = QStringLiteral("#EXTM3U\n");
            // Each pass adds one channel and one episode. Groups and shows stay at 50 while
            // episodes per show grow from 20 to 200, so a search through all earlier episodes of a
            // show would also bend the curve.
            for (int i = 0; i < entries; ++i) {
                text += QStringLiteral("#EXTINF:-1 tvg-id=\"c%1\" tvg-logo=\"http://l/%1.png\" group-title=\"G%2\",Channel %1\n"
                                       "http://h/live/u/p/%1.ts\n#EXTINF:-1 group-title=\"Shows\",Show %2 S01E%1\nhttp://h/s/%1.mkv\n")
                            .arg(i)
                            .arg(i % 50);
            }
            return text;
        };
        const QString small = make(1'000);
        const QString large = make(10'000);
        // The parsing thread's own CPU time, so that a busy machine taking the processor away
        // mid-parse does not count.
        const auto best = [](const QString &text) {
            qint64 fastest = std::numeric_limits<qint64>::max();
            // Interference can only add time, so the fastest of three runs is the closest to the
            // real cost.
            for (int run = 0; run < 3; ++run) {
                const qint64 start = threadCpuNs();
                const M3uPlaylist p = parseM3u(text, kRemoteList, std::nullopt);
                fastest = std::min(fastest, threadCpuNs() - start);
                if (p.items.isEmpty())
                    qFatal("no items");
            }
            return fastest;
        };
        const qint64 smallTime = best(small);
        const qint64 largeTime = best(large);
        // Linear growth gives a ratio near 10 and quadratic growth one near 100; 30 leaves room
        // for noise and still tells them apart.
        QVERIFY2(largeTime < smallTime * 30, qPrintable(QStringLiteral("%1 ns vs %2 ns").arg(largeTime).arg(smallTime)));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so its generated moc code has to be included
// below, after the class is complete.
LURO_TEST(TestM3uParser)
#include "tst_m3u_parser.moc"
