/*
 * Checks the media records and the time helpers against fixed inputs. The record tests build a
 * value, write it to JSON and read it back, comparing the short stored keys as well, so a renamed
 * key fails here before it makes stored data unreadable; malformed JSON has to end in a
 * RecordFormatError. The programme tests place times around the start and end of a broadcast, with
 * a hand-set clock where one is needed, so the real time plays no part. The text tests cover clock
 * and date formats, and put the global 12/24-hour choice back after each run.
 */
#include "support/test_registry.h"

#include "models/media.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Malformed JSON and a top level that isn't an object both give an empty object here, so a typo in
// a test's JSON shows up as missing keys and not as a parse error.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QStringList keysOf(const QJsonObject &o)
{
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// With both sides sorted, the comparison is one of key sets, and the expected keys can be listed
// in any order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Fixes the date, so only the time of day varies between cases. ISODateWithMs reads "20:00:00" as
// well as "20:59:59.999".
QDateTime at(const char *hhmmss)
{
    return QDateTime(QDate(2024, 3, 7), QTime::fromString(QLatin1String(hhmmss), Qt::ISODateWithMs));
}

} // namespace

// In the JSON form the kind is a number: 0 for movie, 1 for series, 2 for live. Reordering those
// values would change the meaning of items already stored.
class TestMediaItem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The same id can occur under two kinds, so the kind is part of the key: "42" gives "movie:42"
    // and "series:42". Resume keys wrap the whole item key between a prefix and a suffix, so a
    // change to its format changes them too.
    void keys()
    {
        const MediaItem film({.id = QStringLiteral("42"), .kind = MediaKind::movie, .name = QStringLiteral("Film")});
        const MediaItem show({.id = QStringLiteral("42"), .kind = MediaKind::series, .name = QStringLiteral("Show")});
        const MediaItem merged({.id = QStringLiteral("3~12"), .kind = MediaKind::live, .name = QStringLiteral("News")});
        QCOMPARE(film.key(), QStringLiteral("movie:42"));
        QCOMPARE(show.key(), QStringLiteral("series:42"));
        QVERIFY(film.key() != show.key());
        QCOMPARE(merged.key(), QStringLiteral("live:3~12"));
        QCOMPARE(episodeResumeKey(show.key(), QStringLiteral("901")), QStringLiteral("ep:series:42:901"));
        QCOMPARE(catchupResumeKey(merged.key(), 1'709'841'600'000), QStringLiteral("cu:live:3~12:1709841600000"));
    }

    // The optional texts share one packed block: every combination must read back its own values.
    void packedTextsReadBack()
    {
        using Member = std::optional<QString> MediaItem::Fields::*;
        // Bit i of the mask below stands for members[i], so the order here decides which texts a
        // failing mask contains.
        const Member members[] = {
            &MediaItem::Fields::categoryId, &MediaItem::Fields::icon, &MediaItem::Fields::containerExtension,
            &MediaItem::Fields::year,       &MediaItem::Fields::plot, &MediaItem::Fields::url,
            &MediaItem::Fields::epgChannelId, &MediaItem::Fields::releaseDate,
        };
        constexpr int count = int(std::size(members));
        // Eight texts give 256 combinations. Mask 5 has bits 0 and 2 set, so categoryId is "v0",
        // containerExtension is "v2" and the other six stay absent.
        for (int mask = 0; mask < (1 << count); ++mask) {
            MediaItem::Fields f{.id = QStringLiteral("1"), .kind = MediaKind::live, .name = QStringLiteral("n")};
            for (int i = 0; i < count; ++i) {
                if (mask & (1 << i))
                    f.*members[i] = QStringLiteral("v%1").arg(i);
            }
            // Tied to bit 0, so the number is present in half of the combinations, each time
            // together with categoryId.
            if (mask & 1)
                f.tmdbId = 7; // numbers ride on the same presence bits
            const MediaItem::Fields back = MediaItem(f).fields();
            for (int i = 0; i < count; ++i)
                QCOMPARE(back.*members[i], f.*members[i]);
            QCOMPARE(back.tmdbId, f.tmdbId);
            // Never set, so it must stay absent and not turn into 0, even beside a tmdbId that is
            // present.
            QCOMPARE(back.rating, std::nullopt);
        }
    }

    void minimalItemWritesThreeKeys()
    {
        const MediaItem item({.id = QStringLiteral("5"), .kind = MediaKind::live, .name = QStringLiteral("One")});
        const QJsonObject json = item.toJson();
        QCOMPARE(json, parse(R"({"i":"5","k":2,"n":"One"})"));
        const MediaItem back = MediaItem::fromJson(json);
        QCOMPARE(back.id(), QStringLiteral("5"));
        QCOMPARE(back.kind(), MediaKind::live);
        // added() has no absent state and reads 0 without its key, whereas icon() tells absent
        // apart by returning nullopt.
        QCOMPARE(back.added(), 0);
        QVERIFY(!back.hasCatchup());
        QCOMPARE(back.catchupDays(), 0);
        QCOMPARE(back.icon(), std::nullopt);
    }

    void fullItemRoundTrip()
    {
        const MediaItem item({
            .id = QStringLiteral("77"),
            .kind = MediaKind::movie,
            .name = QStringLiteral("Café Noir"),
            .categoryId = QStringLiteral("12"),
            .icon = QStringLiteral("http://127.0.0.1/p.jpg"),
            .containerExtension = QStringLiteral("mkv"),
            .tmdbId = 603,
            .added = 1'700'000'000,
            .rating = 7.5,
            .year = QStringLiteral("1999"),
            .plot = QStringLiteral("A plot."),
            .url = QStringLiteral("http://127.0.0.1/s.mkv"),
            .epgChannelId = QStringLiteral("cafe.fr"),
            .hasCatchup = true,
            .catchupDays = 3,
        });
        const QJsonObject json = item.toJson();
        // The two catch-up fields share the single key "ar": its presence is the flag and its
        // value the number of days, here 3.
        QCOMPARE(json, parse(R"({"i":"77","k":0,"n":"Café Noir","c":"12","ic":"http://127.0.0.1/p.jpg","x":"mkv",)"
                             R"("t":603,"a":1700000000,"r":7.5,"y":"1999","p":"A plot.","u":"http://127.0.0.1/s.mkv",)"
                             R"("e":"cafe.fr","ar":3})"));
        // Through text, as the cache stores it.
        const MediaItem back = MediaItem::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
        // Writing the reread item again has to give the same object, which covers all its stored
        // keys in one comparison.
        QCOMPARE(back.toJson(), json);
        QCOMPARE(back.tmdbId(), 603);
        QCOMPARE(back.rating(), 7.5);
        QCOMPARE(back.catchupDays(), 3);
    }

    // Here null isn't the same as absent: {"ar":null} means catch-up with 0 days, while a missing
    // key means no catch-up. Treating null as missing would lose the flag.
    void catchupKey_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("hasCatchup");
        QTest::addColumn<int>("days");
        QTest::newRow("absent") << R"({"i":"1","k":2,"n":"a"})" << false << 0;
        QTest::newRow("null") << R"({"i":"1","k":2,"n":"a","ar":null})" << true << 0;
        QTest::newRow("zero") << R"({"i":"1","k":2,"n":"a","ar":0})" << true << 0;
        QTest::newRow("seven") << R"({"i":"1","k":2,"n":"a","ar":7})" << true << 7;
    }
    void catchupKey()
    {
        QFETCH(QString, json);
        QFETCH(bool, hasCatchup);
        QFETCH(int, days);
        const MediaItem item = MediaItem::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(item.hasCatchup(), hasCatchup);
        QCOMPARE(item.catchupDays(), days);
        // An item with catch-up but 0 days still has to write "ar", or the flag would be gone
        // after the next read.
        QCOMPARE(item.toJson().contains(QStringLiteral("ar")), hasCatchup);
    }

    // upcoming and releaseDate live only in memory. An item read from JSON has false and nullopt
    // for them, so code that needs them after a reload has to set them again.
    void upcomingIsNeverWritten()
    {
        const MediaItem film({.id = QStringLiteral("9"), .kind = MediaKind::movie, .name = QStringLiteral("Soon"),
                              .upcoming = true, .releaseDate = QStringLiteral("2031-05-01")});
        QVERIFY(film.upcoming());
        const MediaItem back = MediaItem::fromJson(film.toJson());
        QVERIFY(!back.upcoming());
        QCOMPARE(back.releaseDate(), std::nullopt);
        QCOMPARE(keysOf(film.toJson()), sorted({QStringLiteral("i"), QStringLiteral("k"), QStringLiteral("n")}));
    }

    // For "a" and "c", null counts as absent. JSON has one number type, so a whole 8 is accepted
    // as the rating 8.0 and 12.0 as the integer 12.
    void lenientReads()
    {
        const MediaItem item = MediaItem::fromJson(parse(R"({"i":"1","k":1,"n":"s","a":null,"r":8,"t":12.0,"c":null})"));
        QCOMPARE(item.kind(), MediaKind::series);
        QCOMPARE(item.added(), 0);
        QCOMPARE(item.rating(), 8.0);
        QCOMPARE(item.tmdbId(), 12);
        QCOMPARE(item.categoryId(), std::nullopt);
    }

    // Id, kind and name are required and must have the right type; the optional keys may be
    // missing but not hold a wrong type. Nothing is converted: the text "603" isn't taken as a
    // number.
    void badObjectsThrow_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("not an object") << R"([{"i":"1","k":0,"n":"a"}])";
        QTest::newRow("id missing") << R"({"k":0,"n":"a"})";
        QTest::newRow("id a number") << R"({"i":1,"k":0,"n":"a"})";
        // null may stand for a missing optional value, but not for a required one.
        QTest::newRow("id null") << R"({"i":null,"k":0,"n":"a"})";
        QTest::newRow("kind missing") << R"({"i":"1","n":"a"})";
        // Valid kinds run from 0 to 2, so 3 and -1 are the nearest values outside the range.
        QTest::newRow("kind 3") << R"({"i":"1","k":3,"n":"a"})";
        QTest::newRow("kind -1") << R"({"i":"1","k":-1,"n":"a"})";
        QTest::newRow("kind text") << R"({"i":"1","k":"1","n":"a"})";
        QTest::newRow("kind fraction") << R"({"i":"1","k":1.5,"n":"a"})";
        QTest::newRow("name missing") << R"({"i":"1","k":0})";
        QTest::newRow("category a number") << R"({"i":"1","k":0,"n":"a","c":12})";
        QTest::newRow("tmdb id text") << R"({"i":"1","k":0,"n":"a","t":"603"})";
        // A whole number is needed here: 1.25 is refused and not rounded, although 12.0 passes for
        // the TMDB id in lenientReads().
        QTest::newRow("added fraction") << R"({"i":"1","k":0,"n":"a","a":1.25})";
        QTest::newRow("rating text") << R"({"i":"1","k":0,"n":"a","r":"7.5"})";
        QTest::newRow("catch-up text") << R"({"i":"1","k":2,"n":"a","ar":"7"})";
        QTest::newRow("catch-up flag") << R"({"i":"1","k":2,"n":"a","ar":true})";
    }
    void badObjectsThrow()
    {
        QFETCH(QString, json);
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        // An array has to be passed on as an array. object() would turn it into an empty object,
        // and the row would test a missing id instead.
        const QJsonValue value = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, MediaItem::fromJson(value));
    }
};
LURO_TEST(TestMediaItem)

class TestTmdbInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Unlike MediaItem, which leaves absent fields out, this record writes null for missing texts
    // and numbers, an empty list for the genres and false for the flag.
    void sparseRecordWritesNulls()
    {
        const TmdbInfo info{.id = 603, .kind = MediaKind::movie, .title = QStringLiteral("The Film")};
        const QJsonObject json = info.toJson();
        // The key set has to match exactly. The director and the languages aren't set here, and
        // neither adds a key.
        QCOMPARE(keysOf(json), sorted(QString("id k t o p b l y r g rt c tr tg sc rd f").split(u' ')));
        // value() returns undefined, not null, for a key that isn't there, so isNull() also proves
        // that the key was written.
        for (const char *key : {"o", "p", "b", "l", "y", "r", "rt", "tr", "tg", "sc", "rd"})
            QVERIFY2(json.value(QLatin1String(key)).isNull(), key);
        // The kind is stored by name here, not by number as in MediaItem.
        QCOMPARE(json.value(QStringLiteral("k")), QJsonValue(QStringLiteral("movie")));
        QCOMPARE(json.value(QStringLiteral("g")), QJsonValue(QJsonArray()));
        QCOMPARE(json.value(QStringLiteral("f")), QJsonValue(false));
    }

    // Id, kind and title are enough for a valid record. Missing lists read as empty and a missing
    // flag as false, so callers can use them without a presence check; an absent text stays
    // nullopt.
    void missingListsReadEmpty()
    {
        const TmdbInfo info = TmdbInfo::fromJson(parse(R"({"id":1399,"k":"series","t":"Show"})"));
        QCOMPARE(info.kind, MediaKind::series);
        QVERIFY(info.genres.isEmpty());
        QVERIFY(info.cast.isEmpty());
        QVERIFY(info.languages.isEmpty());
        QVERIFY(!info.full);
        QCOMPARE(info.overview, std::nullopt);
    }

    void fullRecordRoundTrip()
    {
        const TmdbInfo info{
            .id = 1399,
            .kind = MediaKind::series,
            .title = QStringLiteral("Show"),
            .overview = QStringLiteral("Houses at war."),
            .posterPath = QStringLiteral("/p.jpg"),
            .backdropPath = QStringLiteral("/b.jpg"),
            .logoPath = QStringLiteral("/l.png"),
            .year = QStringLiteral("2011"),
            .rating = 8.4,
            .genres = {QStringLiteral("Drama"), QStringLiteral("Fantasy")},
            .runtimeMinutes = 60,
            .cast = {{.name = QStringLiteral("A"), .character = QStringLiteral("King"), .profilePath = QStringLiteral("/a.jpg")},
                     {.name = QStringLiteral("B")}},
            .trailerKey = QStringLiteral("abc"),
            .tagline = QStringLiteral("Winter."),
            .seasonCount = 8,
            .releaseDate = QStringLiteral("2011-04-17"),
            .full = true,
            .director = QStringLiteral("D"),
            .languages = {QStringLiteral("English")},
        };
        const QJsonObject json = info.toJson();
        // The second cast member has only a name, and its other two keys are still written as
        // null, just as in the outer record.
        QCOMPARE(json.value(QStringLiteral("c")).toArray().at(1).toObject(), parse(R"({"n":"B","c":null,"p":null})"));
        const TmdbInfo back = TmdbInfo::fromJson(QJsonDocument::fromJson(QJsonDocument(json).toJson()).object());
        // Equal JSON can't reveal a field that both writings leave out, so some fields, the
        // director among them, are also checked directly below.
        QCOMPARE(back.toJson(), json);
        QCOMPARE(back.cast.size(), 2);
        QCOMPARE(back.cast[0].character, QStringLiteral("King"));
        QCOMPARE(back.cast[1].profilePath, std::nullopt);
        QCOMPARE(back.director, QStringLiteral("D"));
        QCOMPARE(back.seasonCount, 8);
        QVERIFY(back.full);
    }

    void badRecordsThrow_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("id missing") << R"({"k":"movie","t":"a"})";
        QTest::newRow("id text") << R"({"id":"603","k":"movie","t":"a"})";
        QTest::newRow("kind missing") << R"({"id":1,"t":"a"})";
        QTest::newRow("kind unknown") << R"({"id":1,"k":"episode","t":"a"})";
        // 0 is a valid kind in a MediaItem, but this record accepts only the names.
        QTest::newRow("kind position") << R"({"id":1,"k":0,"t":"a"})";
        QTest::newRow("title missing") << R"({"id":1,"k":"movie"})";
        // One wrong element refuses the whole record; "Drama" isn't kept on its own.
        QTest::newRow("genre not text") << R"({"id":1,"k":"movie","t":"a","g":["Drama",3]})";
        QTest::newRow("genres not a list") << R"({"id":1,"k":"movie","t":"a","g":"Drama"})";
        QTest::newRow("cast entry not an object") << R"({"id":1,"k":"movie","t":"a","c":["A"]})";
        // Inside a cast entry "c" is the character, while in the outer record it is the cast list.
        // The entry fails because its "n" is missing.
        QTest::newRow("cast name missing") << R"({"id":1,"k":"movie","t":"a","c":[{"c":"King"}]})";
        QTest::newRow("full not a flag") << R"({"id":1,"k":"movie","t":"a","f":"yes"})";
        QTest::newRow("runtime text") << R"({"id":1,"k":"movie","t":"a","rt":"60"})";
        QTest::newRow("languages not text") << R"({"id":1,"k":"movie","t":"a","lg":[1]})";
    }
    void badRecordsThrow()
    {
        QFETCH(QString, json);
        // Every row is an object at its top level, so object() loses nothing here.
        QVERIFY_THROWS_EXCEPTION(RecordFormatError, TmdbInfo::fromJson(QJsonDocument::fromJson(json.toUtf8()).object()));
    }
};
LURO_TEST(TestTmdbInfo)

class TestProgrammeTimes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // isOnAt() compares exact times with the start included and the end excluded, while
    // progressAt() works in whole seconds and stays between 0 and 1. The rows near the edges keep
    // the two from being mixed up.
    void onAndProgress_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("t");
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("progress");
        const QDateTime s = at("20:00:00"), e = at("21:00:00");
        QTest::newRow("a second before") << s << e << at("19:59:59") << false << 0.0;
        // Less than a whole second away, which must not be rounded to the start: the programme is
        // still off.
        QTest::newRow("half a second before") << s << e << at("19:59:59.500") << false << 0.0;
        QTest::newRow("at the start") << s << e << s << true << 0.0;
        QTest::newRow("half way") << s << e << at("20:30:00") << true << 0.5;
        // 1.999 seconds count as 1 of 3600, so the progress is 1/3600.
        QTest::newRow("whole seconds only") << s << e << at("20:00:01.999") << true << 1.0 / 3600;
        QTest::newRow("last moment") << s << e << at("20:59:59.999") << true << 3599.0 / 3600;
        // The end is excluded, so of two programmes back to back only the later one is on at the
        // moment they meet.
        QTest::newRow("at the end") << s << e << e << false << 1.0;
        QTest::newRow("after the end") << s << e << at("23:00:00") << false << 1.0;
        // A length of zero must not end up as a divisor, so the progress is a plain 0.0.
        QTest::newRow("no length") << s << s << s << false << 0.0;
        // 900 ms hold no whole second, so the progress stays 0.0 although the programme is on at
        // 500 ms.
        QTest::newRow("under a second") << s << at("20:00:00.900") << at("20:00:00.500") << true << 0.0;
        QTest::newRow("end before start") << e << s << at("20:30:00") << false << 0.0;
    }
    void onAndProgress()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, t);
        QFETCH(bool, on);
        QFETCH(double, progress);
        const EpgProgramme p{.title = QStringLiteral("News"), .start = start, .end = end};
        QCOMPARE(p.isOnAt(t), on);
        // QCOMPARE allows doubles a small relative tolerance, which absorbs rounding in 1/3600 but
        // leaves no room around an expected 0.0.
        QCOMPARE(p.progressAt(t), progress);
    }

    // A programme with a length is exactly one of past, now and future; one without is never on.
    void pastNowFuture()
    {
        const EpgProgramme p{.title = QStringLiteral("News"), .start = at("20:00:00"), .end = at("21:00:00")};
        const EpgProgramme empty{.title = QStringLiteral("Gap"), .start = at("20:00:00"), .end = at("20:00:00")};
        ManualClock clock;
        struct Case { const char *time; bool past, now, future; };
        // The edges belong to the later state: 19:59:59.999 is still future and 20:00:00 is now,
        // 20:59:59.999 is still now and 21:00:00 is past.
        for (const Case &c : {Case{"19:59:59.999", false, false, true}, Case{"20:00:00", false, true, false},
                              Case{"20:59:59.999", false, true, false}, Case{"21:00:00", true, false, false}}) {
            clock.set(at(c.time));
            QCOMPARE(p.isPast(clock), c.past);
            QCOMPARE(p.isNow(clock), c.now);
            QCOMPARE(p.isFuture(clock), c.future);
            // The second case falls exactly on this programme's start and end, the one moment at
            // which a check that included the end would call it on.
            QVERIFY(!empty.isNow(clock));
        }
    }
};
LURO_TEST(TestProgrammeTimes)

class TestTimeAndDateTexts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The clock choice is global and would carry over into later tests. This runs after each data
    // row as well.
    void cleanup() { setUse24HourClock(true); }

    void hhmmText_data()
    {
        QTest::addColumn<bool>("clock24");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("text");
        // Hour 0 is written as 12 on the 12-hour clock.
        QTest::newRow("12h just after midnight") << false << "00:05" << "12:05am";
        // Only the 24-hour form pads the hour, so 07:05 gives "7:05am" here but "07:05" there;
        // minutes have two digits in both.
        QTest::newRow("12h morning") << false << "07:05" << "7:05am";
        QTest::newRow("12h noon") << false << "12:00" << "12:00pm";
        QTest::newRow("12h afternoon") << false << "13:07" << "1:07pm";
        QTest::newRow("12h last minute") << false << "23:59" << "11:59pm";
        QTest::newRow("24h just after midnight") << true << "00:05" << "00:05";
        QTest::newRow("24h morning") << true << "07:05" << "07:05";
        QTest::newRow("24h evening") << true << "19:30" << "19:30";
    }
    void hhmmText()
    {
        QFETCH(bool, clock24);
        QFETCH(QString, time);
        QFETCH(QString, text);
        setUse24HourClock(clock24);
        QCOMPARE(hhmm(QDateTime(QDate(2024, 3, 7), QTime::fromString(time, QStringLiteral("HH:mm")))), text);
    }

    void prettyDateText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("withYear");
        QTest::addColumn<QString>("text"); // null: no result
        // Month names go through the translation table, so these expected texts need English as
        // the current language.
        QTest::newRow("date") << "2024-03-07" << true << "7 Mar 2024";
        QTest::newRow("without year") << "2024-03-07" << false << "7 Mar";
        QTest::newRow("two-digit day") << "2023-12-25" << true << "25 Dec 2023";
        // The date isn't converted to local time. East of UTC, 23:30Z may already fall on 1
        // February, yet the result stays 31 January.
        QTest::newRow("utc date-time") << "2024-01-31T23:30:00Z" << true << "31 Jan 2024";
        QTest::newRow("fraction") << "2024-06-01T08:00:00.123456" << true << "1 Jun 2024";
        // In UTC this is 04:30 on 8 March, but the written day, the 7th, is the one shown.
        QTest::newRow("space and offset, date as written") << "2024-03-07 23:30:00-05:00" << true << "7 Mar 2024";
        QTest::newRow("basic form") << "20240307" << true << "7 Mar 2024";
        QTest::newRow("empty") << "" << true << QString();
        QTest::newRow("words") << "soon" << true << QString();
        QTest::newRow("year only") << "2024" << true << QString();
        QTest::newRow("month 13") << "2024-13-01" << true << QString();
        // The calendar is checked and not only the digits: February 2024 has 29 days, and the 30th
        // isn't carried over into March.
        QTest::newRow("30 February") << "2024-02-30" << true << QString();
        QTest::newRow("single digits") << "2024-3-7" << true << QString();
        QTest::newRow("trailing text") << "2024-03-07 tbc" << true << QString();
        // The time part has to be valid even though it is never shown, so a bad hour refuses a
        // good date.
        QTest::newRow("hour 25") << "2024-03-07T25:00:00" << true << QString();
    }
    void prettyDateText()
    {
        QFETCH(QString, input);
        QFETCH(bool, withYear);
        QFETCH(QString, text);
        // The column holds a plain QString, so a null one stands for nullopt. isEmpty() would also
        // turn an expected empty text into no result.
        const std::optional<QString> expected = text.isNull() ? std::nullopt : std::optional<QString>(text);
        QCOMPARE(prettyDate(input, withYear), expected);
    }

    // A missing date gives no text, so an optional field can be passed in without a check first.
    void prettyDateOfNothing() { QCOMPARE(prettyDate(std::nullopt), std::nullopt); }
};
LURO_TEST(TestTimeAndDateTexts)

#include "tst_media.moc"
