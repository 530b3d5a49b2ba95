/*
 * Checks the rules behind recordings as plain values in and out, with no window, stream or
 * account: the stored JSON, ids, conflicts, space, file names, series titles and stream addresses.
 * Several rules lean on one another: ids are built from the channel key with the start or the
 * normalised title, conflicts skip an entry with the same id, and a file name that is taken gets a
 * number. The tests share no state, and the small helpers at the top build their input on one
 * fixed day, so any of them can run alone.
 */
#include "support/test_registry.h"

#include "services/recording/desktop_recorder.h"
#include "services/recording/program_recorder.h"

#include <QJsonDocument>
#include <QTest>

namespace {

QDateTime at(int hour, int minute)
{
    // Local time on a fixed day. File names show this local time, while expected milliseconds are
    // worked out from the same value, so the tests do not depend on the time zone.
    return QDateTime(QDate(2026, 3, 1), QTime(hour, minute));
}

ScheduledRecording slot(const QString &id, QDateTime start, QDateTime end)
{
    // The id also makes the channel key and the file name, so slots with different ids clash in
    // time only, never in channel or file. Title, folder and series keep their defaults.
    return ScheduledRecording{.id = id, .channelKey = QStringLiteral("live:") + id, .start = start, .end = end,
                              .file = id + QStringLiteral(".ts")};
}

QJsonValue parse(const char *json)
{
    // Text that does not parse gives an empty object, which is refused as well for its missing
    // keys. A bad example therefore has to be valid JSON, or it passes without testing what it is
    // meant to.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

QStringList idsOf(const QList<ScheduledRecording> &list)
{
    QStringList ids;
    for (const ScheduledRecording &r : list)
        ids << r.id;
    return ids;
}

} // namespace

class TestRecordingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void scheduledJson()
    {
        const ScheduledRecording full{.id = "rec-1-2", .channelKey = "live:7", .title = "Quiz · City TV",
                                      .start = at(17, 0), .end = at(18, 0), .file = "Quiz-202603011700.ts",
                                      .folder = "/rec", .series = QStringLiteral("series-1-2")};
        const QJsonObject json = full.toJson();
        QCOMPARE(json.value("start").toDouble(), double(at(17, 0).toMSecsSinceEpoch()));
        QCOMPARE(json.value("series").toString(), QStringLiteral("series-1-2"));
        const auto back = ScheduledRecording::fromJson(json);
        QVERIFY(back);
        QCOMPARE(back->toJson(), json);
        ScheduledRecording single = full;
        single.series.reset();
        // An unset series has to leave the key out altogether: a null in its place would be
        // refused on reading, as the list below shows.
        QVERIFY(!single.toJson().contains("series"));

        // Only the four required keys: the rest read as empty.
        const auto bare = ScheduledRecording::fromJson(parse(R"({"id":"a","file":"f.ts","start":1,"end":2})"));
        QVERIFY(bare && bare->channelKey.isEmpty() && bare->folder.isEmpty() && !bare->series);
        // Two kinds of fault are covered. A required key is missing or has the wrong type, with a
        // time as text or with a fraction refused too; or an optional key is there but is not a
        // string. Leaving an optional key out is fine, null is not.
        for (const char *bad : {R"({"file":"f.ts","start":1,"end":2})", R"({"id":"a","start":1,"end":2})",
                                R"({"id":"a","file":"f.ts","start":"1","end":2})",
                                R"({"id":"a","file":"f.ts","start":1.5,"end":2})",
                                R"({"id":"a","file":"f.ts","start":1,"end":2,"ch":7})",
                                R"({"id":"a","file":"f.ts","start":1,"end":2,"series":null})",
                                R"({"id":3,"file":"f.ts","start":1,"end":2})"})
            QVERIFY2(!ScheduledRecording::fromJson(parse(bad)), bad);
        QVERIFY(!ScheduledRecording::fromJson(QJsonValue(QStringLiteral("text"))));
    }

    void seriesJson()
    {
        const SeriesRecordingRule rule = SeriesRecordingRule::fromProgramme("live:7", "/rec", "Harbour Lights S02E11 - The Storm");
        const QJsonObject json = rule.toJson();
        // QJsonObject gives its keys in sorted order, so the list here is alphabetical whatever
        // order toJson() writes them in.
        QCOMPARE(json.keys(), (QStringList{"ch", "folder", "id", "key", "title"}));
        QCOMPARE(SeriesRecordingRule::fromJson(json)->toJson(), json);
        // A rule without title and folder still loads, and its key then serves as the title. The
        // channel has no such fallback, so a rule without "ch" is refused.
        const auto old = SeriesRecordingRule::fromJson(parse(R"({"id":"s","ch":"live:1","key":"quiz night"})"));
        QVERIFY(old);
        QCOMPARE(old->title, QStringLiteral("quiz night"));
        QVERIFY(!SeriesRecordingRule::fromJson(parse(R"({"id":"s","key":"quiz"})")));
        QVERIFY(!SeriesRecordingRule::fromJson(parse(R"({"id":"s","ch":"live:1","key":"q","title":5})")));
    }

    void ids()
    {
        const QDateTime start = at(17, 0);
        QCOMPARE(RecordingIds::stringHash(QString()), QStringLiteral("14695981039346656037"));
        // Title and end play no part in the id, so a programme that is renamed or runs longer
        // keeps it. The mark holds the same two facts with the channel key in plain form.
        QCOMPARE(RecordingIds::recordingId("live:7", start),
                 "rec-" + RecordingIds::stringHash("live:7") + "-" + QString::number(start.toMSecsSinceEpoch()));
        QCOMPARE(RecordingIds::mark("live:7", start), "live:7@" + QString::number(start.toMSecsSinceEpoch()));
        // Two channel keys whose 32-bit hashes collide keep apart.
        QVERIFY(RecordingIds::stringHash("live:x153088") != RecordingIds::stringHash("live:x1483706"));
        const SeriesRecordingRule rule = SeriesRecordingRule::fromProgramme("live:7", "", "Quiz");
        // The hash is taken of the normalised title, "quiz" and not "Quiz", so spellings that
        // differ only in case give one rule per channel.
        QCOMPARE(rule.id, "series-" + RecordingIds::stringHash("live:7") + "-" + RecordingIds::stringHash("quiz"));
    }

    void conflicts_data()
    {
        QTest::addColumn<int>("allowed");
        QTest::addColumn<QStringList>("blocking");
        QTest::newRow("two at once") << 2 << QStringList();
        QTest::newRow("one at once") << 1 << QStringList{"a", "b"};
        QTest::newRow("none given reads as one") << 0 << QStringList{"a", "b"};
    }
    void conflicts()
    {
        QFETCH(int, allowed);
        QFETCH(QStringList, blocking);
        // The list is out of order on purpose of the check: the result has to come back by start,
        // a before b. c begins at 21:00, after the new one ends at 20:30, and never blocks.
        const QList<ScheduledRecording> list{slot("b", at(20, 0), at(21, 0)), slot("a", at(19, 0), at(20, 0)),
                                             slot("c", at(21, 0), at(22, 0))};
        const ScheduledRecording fresh = slot("new", at(19, 30), at(20, 30));
        // With two allowed, a and b do not add up, since a ends at 20:00 just as b starts. If
        // touching ends counted as overlap, three would run at 20:00 and the first row would fail.
        QCOMPARE(idsOf(DesktopRecorder::conflictsFor(fresh, list, allowed)), blocking);
        // A recording never blocks itself.
        QVERIFY(DesktopRecorder::conflictsFor(list[1], list, 1).isEmpty());
    }

    void conflictsInsideOneStretch()
    {
        // Two others both running at 19:45 block a third at two at once; each alone does not.
        const QList<ScheduledRecording> list{slot("a", at(19, 0), at(20, 0)), slot("b", at(19, 40), at(19, 50))};
        // What counts is the busiest moment, not the start of the new recording. At 19:30 only a
        // runs beside it, which two allow, but from 19:40 to 19:50 b makes it three.
        QCOMPARE(idsOf(DesktopRecorder::conflictsFor(slot("new", at(19, 30), at(20, 30)), list, 2)),
                 (QStringList{"a", "b"}));
        // From 19:55 b is over, so a and the new recording are two and fit.
        QVERIFY(DesktopRecorder::conflictsFor(slot("new", at(19, 55), at(20, 30)), list, 2).isEmpty());
    }

    void space()
    {
        // Each minute takes 45 MiB, with one minute and 200 MiB on top: 61 × 45 + 200 = 2945 MiB =
        // 3,088,056,320 bytes. Starting a minute later saves exactly 47,185,920 bytes.
        QCOMPARE(ProgramRecorder::neededBytes(at(17, 0), at(18, 0)), Q_INT64_C(3'088'056'320));
        QCOMPARE(ProgramRecorder::neededBytes(at(17, 1), at(18, 0)), Q_INT64_C(3'088'056'320) - 47'185'920);
        // Whole minutes, cut towards zero.
        QCOMPARE(ProgramRecorder::neededBytes(at(17, 0).addSecs(59), at(18, 0)),
                 ProgramRecorder::neededBytes(at(17, 1), at(18, 0)));
    }

    void names_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("example") << "The Quiz Hour City TV HD" << "The-Quiz-Hour-City-TV-HD-202603011700.ts";
        // When no usable character is left, "recording" stands in for the text. Cyrillic letters
        // are not kept either, so different titles can end up with one name and need the numbering
        // tested in secondName.
        QTest::newRow("symbols only") << "··· !! ???" << "recording-202603011700.ts";
        QTest::newRow("non-Latin") << "Новости Первый" << "recording-202603011700.ts";
        // The text is cut to 40 characters after the outer dashes are trimmed. Here the 40th is
        // the dash after "TV", and with the dash before the time it gives two in a row.
        QTest::newRow("dash at the cut stays") << "Harbour Lights S02E11 - The Storm City TV HD"
                                               << "Harbour-Lights-S02E11-The-Storm-City-TV--202603011700.ts";
        QTest::newRow("apostrophes") << "Grey’s Anatomy's End" << "Greys-Anatomys-End-202603011700.ts";
        QTest::newRow("edges") << "--Quiz--" << "Quiz-202603011700.ts";
    }
    void names()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(DesktopRecorder::fileName(text, at(17, 0)), file);
    }

    void secondName()
    {
        ScheduledRecording first = slot("a", at(17, 0), at(18, 0));
        first.file = DesktopRecorder::fileName("Quiz City", at(17, 0));
        ScheduledRecording second = slot("b", at(17, 0), at(18, 0));
        second.file = first.file;
        QList<ScheduledRecording> list{first};
        // The number goes between the text and the time. Both folders are empty here and stand for
        // "/rec", so the two recordings would write to the same file.
        QCOMPARE(ProgramRecorder::freeFileName(second, list, "/rec"), QStringLiteral("Quiz-City-2-202603011700.ts"));
        ScheduledRecording taken = second;
        taken.id = "c";
        taken.file = QStringLiteral("Quiz-City-2-202603011700.ts");
        list << taken;
        // Numbers are tried upwards until one is free: with the plain name and 2 both taken, 3 is
        // next.
        QCOMPARE(ProgramRecorder::freeFileName(second, list, "/rec"), QStringLiteral("Quiz-City-3-202603011700.ts"));
        // The same id keeps its name; another folder is no clash; an empty folder is the default.
        QCOMPARE(ProgramRecorder::freeFileName(first, list, "/rec"), first.file);
        second.folder = "/elsewhere";
        QCOMPARE(ProgramRecorder::freeFileName(second, list, "/rec"), first.file);
        second.folder = "/rec";
        QCOMPARE(ProgramRecorder::freeFileName(second, {first}, "/rec"), QStringLiteral("Quiz-City-2-202603011700.ts"));
    }

    void seriesTitles_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("key");
        // This row and the five after it write one series in different ways and must all give the
        // key "harbour lights", or its episodes would fall under separate rules. The shown title
        // keeps its own case.
        QTest::newRow("SxxEyy") << "Harbour Lights S02E11 - The Storm" << "Harbour Lights" << "harbour lights";
        QTest::newRow("colon episode") << "Harbour Lights: Episode 11" << "Harbour Lights" << "harbour lights";
        QTest::newRow("series n episode m") << "Harbour Lights Series 2 Episode 4 The Storm" << "Harbour Lights"
                                            << "harbour lights";
        QTest::newRow("dash season") << "Harbour Lights – Season 2 Episode 4" << "Harbour Lights" << "harbour lights";
        QTest::newRow("ep.") << "Harbour Lights - Ep. 7: Fog" << "Harbour Lights" << "harbour lights";
        QTest::newRow("case") << "harbour lights s2 e3" << "harbour lights" << "harbour lights";
        QTest::newRow("trailing colon") << "  Quiz Night:  " << "Quiz Night" << "quiz night";
        QTest::newRow("plain") << "QUIZ -- Night" << "QUIZ -- Night" << "quiz night";
        // The episode tail is cut only after a blank. Without one it is part of the name, and
        // stays in the key too.
        QTest::newRow("no tail without a blank") << "Harbour LightsS02E11" << "Harbour LightsS02E11"
                                                 << "harbour lightss02e11";
        // "Выпуск 3" is not recognised as an episode tail, so the number stays in the key. The
        // letters themselves are kept, as in the Japanese row, unlike in file names.
        QTest::newRow("Cyrillic") << "Новости: Выпуск 3" << "Новости: Выпуск 3" << "новости выпуск 3";
        QTest::newRow("Japanese") << "ニュース S01E02" << "ニュース" << "ニュース";
        QTest::newRow("symbols") << "★★★" << "★★★" << "";
    }
    void seriesTitles()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        QCOMPARE(SeriesRecordingRule::seriesDisplayTitle(title), shown);
        QCOMPARE(SeriesRecordingRule::normalizeSeriesTitle(title), key);
    }

    void recordingTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("size");
        QTest::newRow("from the file") << "/rec/The-Quiz-Hour-City-TV-HD-202603011700.ts" << QVariant() << qint64(734) * 1'048'576
                                       << "The Quiz Hour City TV HD" << "734 MB";
        // A stored title of blanks counts as none, so the title comes from the file name. The
        // backslashes have to be split as a path on every platform. 1.5 MiB rounds up to 2 MB.
        QTest::newRow("blank stored title") << "C:\\rec\\Quiz-202603011700.ts" << QVariant(QStringLiteral("   "))
                                            << qint64(1'572'864) << "Quiz" << "2 MB";
        QTest::newRow("stored title") << "/rec/x.ts" << QVariant(QStringLiteral("Quiz · City")) << qint64(2'576'980'378)
                                      << "Quiz · City" << "2.4 GB";
    }
    void recordingTexts()
    {
        QFETCH(QString, path);
        QFETCH(QVariant, stored);
        QFETCH(qint64, bytes);
        QFETCH(QString, title);
        QFETCH(QString, size);
        Recording recording{.path = path, .bytes = bytes};
        // An invalid variant leaves storedTitle unset, which keeps "no title" apart from the row
        // with a blank one.
        if (stored.isValid())
            recording.storedTitle = stored.toString();
        QCOMPARE(recording.title(), title);
        QCOMPARE(recording.size(), size);
    }

    void tsUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("asked");
        // Only an address that ends in exactly ".m3u8" is changed. With a query after it or in
        // upper case it is passed on as it is.
        QTest::newRow("playlist") << "http://h/live/5.m3u8" << "http://h/live/5.ts";
        QTest::newRow("query left") << "http://h/live/5.m3u8?token=1" << "http://h/live/5.m3u8?token=1";
        QTest::newRow("stream") << "http://h/live/5.ts" << "http://h/live/5.ts";
        QTest::newRow("upper case left") << "http://h/live/5.M3U8" << "http://h/live/5.M3U8";
    }
    void tsUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, asked);
        QCOMPARE(DesktopRecorder::tsUrl(url), asked);
    }
};

LURO_TEST(TestRecordingRules)

#include "tst_recording_rules.moc"
