/*
 * Checks when reminders fall due, how reminders and smart recordings are stored and expire, and
 * which programmes a series rule sends to the recorder. Time is moved by hand through the rig's
 * clock and timers, so programme starts are chosen relative to that clock. Reminders and smart
 * recordings are loaded with their init call before a test toggles them. To play a second run of
 * the program, a test fills a store with one rig, flushes it, lets that rig go and opens another
 * on the same home.
 */
#include "playback_source.h"
#include "state/catalogues.h"
#include "state/reminders.h"
#include "state_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/guide/epg_service.h"
#include "services/storage/kv_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Kind live and id 1 together make the channel key live:1, which the ids, the stored records and
// the series rules below rely on.
MediaItem newsChannel(bool catchup = true, int days = 7)
{
    return MediaItem({.id = QStringLiteral("1"), .kind = MediaKind::live, .name = QStringLiteral("News"),
                      .hasCatchup = catchup, .catchupDays = days});
}

// Every programme is marked as archived, so when a smart recording is refused here the cause is
// the channel or the time. The end is counted in seconds: 30 minutes gives start plus 1800.
EpgProgramme programme(const QDateTime &start, const QString &title = QStringLiteral("Headlines"), int minutes = 30)
{
    return EpgProgramme{.title = title, .start = start, .end = start.addSecs(minutes * 60), .hasArchive = true};
}

// Builds the expected id by hand, from the channel key and the start in milliseconds. A start
// 1700000600 s after the epoch gives live:1@1700000600000. With a guide correction set, pass the
// source's start and not the shown one.
QString idAt(const QDateTime &start)
{
    return QStringLiteral("live:1@") + QString::number(start.toMSecsSinceEpoch());
}

// Returns an empty optional when nothing is due, so a test can compare with idAt in one step
// without first checking for a value.
std::optional<QString> dueId(StateRig &rig)
{
    const std::optional<Reminder> &due = rig->reminders().dueReminder().value();
    return due ? std::optional<QString>(due->id) : std::nullopt;
}

// The cast is to a reference, so a rig holding some other scheduler throws std::bad_cast instead
// of giving a null pointer.
FakeReminderScheduler &scheduler(StateRig &rig)
{
    return dynamic_cast<FakeReminderScheduler &>(rig->reminderScheduler());
}

// Gives access to the fake's rules and scripted outcomes, to be set before a refresh, and to its
// calls and recordings, to be read after it.
FakeRecorder &recorder(StateRig &rig)
{
    return dynamic_cast<FakeRecorder &>(rig->recorder());
}

// Needed before a second rig reads the same store. A failed QVERIFY leaves only this helper: the
// test is marked as failed, but the caller runs on.
void flush(KvStore &store)
{
    QVERIFY(StateRig::run(store.flush()).ok());
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test and, for tests with data, before each row, so stored
    // entries do not pass from one row to the next.
    void init() { TestEnv::freshHome(); }

    // Checked every 20 s: due once the programme starts within 60 s.
    void dueAtTheCheck()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->reminders().initReminders()).ok());
        const QDateTime now = rig.clock.now();
        // At the first check, after 20 s, this programme is 59 s away and due while the next one
        // is 61 s away and not. At the second check, after 40 s, the later one is 41 s away and
        // falls due.
        const EpgProgramme soon = programme(now.addSecs(20 + 59));
        const EpgProgramme later = programme(now.addSecs(20 + 61));
        rig->reminders().toggleReminder(newsChannel(), soon);
        rig->reminders().toggleReminder(newsChannel(), later);
        QVERIFY(rig->reminders().hasReminder(newsChannel(), later));

        rig.timers.advance(20s);
        QCOMPARE(dueId(rig), idAt(soon.start));
        // Falling due takes a reminder out of the list and the store, so from then on it is only
        // found in dueReminder.
        QVERIFY(!rig->reminders().hasReminder(newsChannel(), soon));
        QVERIFY(rig->reminders().hasReminder(newsChannel(), later));
        rig.timers.advance(20s);
        QCOMPARE(dueId(rig), idAt(later.start));
        QVERIFY(rig->reminders().all().isEmpty());
        QVERIFY(rig->reminders().reminderStore().keys().isEmpty());
        // A reminder is handed to the scheduler when it is set and cancelled there when it goes
        // off in the program. The list is compared in order, so the call sequence counts too.
        QCOMPARE(scheduler(rig).calls, (QStringList{"schedule:" + idAt(soon.start), "schedule:" + idAt(later.start),
                                                    "cancel:" + idAt(soon.start), "cancel:" + idAt(later.start)}));
    }

    // After an hour away: a programme that began 20 minutes ago is dropped unseen, one that began
    // 10 minutes ago is shown.
    void lateReminders()
    {
        // Worked out from a new ManualClock, because the times are needed before the first rig
        // exists.
        const QDateTime back = ManualClock().now().addSecs(3600);
        {
            // The block ends the first run: this rig is gone before the second one opens the same
            // store.
            StateRig before;
            QVERIFY(StateRig::run(before->reminders().initReminders()).ok());
            // On the first run's clock both programmes still lie ahead, 40 and 50 minutes away.
            // They are late only for the second rig, whose clock is set an hour on.
            before->reminders().toggleReminder(newsChannel(), programme(back.addSecs(-20 * 60)));
            before->reminders().toggleReminder(newsChannel(), programme(back.addSecs(-10 * 60), QStringLiteral("Weather")));
            flush(before->reminders().reminderStore());
        }
        StateRig rig;
        rig.clock.set(back);
        QVERIFY(StateRig::run(rig->reminders().initReminders()).ok());
        // Loading keeps both entries, late or not. Which one is dropped and which is shown is
        // settled at the first check, 20 s later.
        QCOMPARE(rig->reminders().all().size(), 2);
        QSignalSpy published(&rig->reminders().dueReminder(), &DueReminder::changed);
        rig.timers.advance(20s);
        // One change for two late reminders: the dropped one never passes through dueReminder, not
        // even for a moment.
        QCOMPARE(published.size(), 1);
        QCOMPARE(rig->reminders().dueReminder().value()->title, QStringLiteral("Weather"));
        QVERIFY(rig->reminders().all().isEmpty());
    }

    void toggleTwiceLeavesNothing()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->reminders().initReminders()).ok());
        const EpgProgramme show = programme(rig.clock.now().addSecs(3600));
        QSignalSpy changed(rig.state.get(), &AppState::changed);
        rig->reminders().toggleReminder(newsChannel(), show);
        // The record keeps the channel key under c, the title under t and the start in
        // milliseconds under s. JSON numbers are read as doubles, which hold such values exactly,
        // so the cast back to qint64 loses nothing.
        const QJsonObject stored = rig->reminders().reminderStore().get(idAt(show.start)).toObject();
        QCOMPARE(stored.value("c").toString(), QStringLiteral("live:1"));
        QCOMPARE(stored.value("t").toString(), QStringLiteral("Headlines"));
        QCOMPARE(qint64(stored.value("s").toDouble()), show.start.toMSecsSinceEpoch());
        rig->reminders().toggleReminder(newsChannel(), show);
        QVERIFY(rig->reminders().reminderStore().keys().isEmpty());
        QVERIFY(!rig->reminders().hasReminder(newsChannel(), show));
        // One notification for setting the reminder and one for removing it.
        QCOMPARE(changed.size(), 2);
    }

    // A reminder stays the programme's when the guide correction changes: it can be turned off
    // and goes off at the programme's new time.
    void keptAcrossGuideCorrection()
    {
        StateRig rig;
        QVERIFY(StateRig::run(rig->reminders().initReminders()).ok());
        // The start as the source gives it. What the guide shows is this time plus the correction,
        // and the programmes passed in below carry the shown time.
        const QDateTime sourceStart = rig.clock.now().addSecs(2 * 3600);
        rig->epg().setOffset(60min);
        rig->reminders().toggleReminder(newsChannel(), programme(sourceStart.addSecs(3600)));
        // The programme was passed in an hour later than the source's start, yet its id is built
        // from the source's start. That is what lets it be found again under another correction.
        QCOMPARE(rig->reminders().all().first().id, idAt(sourceStart));

        rig->epg().setOffset(0min);
        const EpgProgramme shownNow = programme(sourceStart);
        QVERIFY(rig->reminders().hasReminder(newsChannel(), shownNow));
        QCOMPARE(rig->reminders().reminderTime(rig->reminders().all().first()), sourceStart);
        // Stops after 7140 s, which is the 357th check at 20 s each, with the programme exactly 60
        // s away. The limit therefore includes 60 s itself.
        rig.timers.advance(std::chrono::seconds(2 * 3600 - 60));
        QCOMPARE(dueId(rig), idAt(sourceStart));

        // Turning it off after the change works as well.
        rig->epg().setOffset(30min);
        // The source's start here is sourceStart plus 7200 s, shown 1800 s later now and 1800 s
        // earlier after the next change. Both shown times lead back to the same id, so the second
        // toggle removes the reminder instead of adding another.
        const EpgProgramme next = programme(sourceStart.addSecs(7200 + 1800));
        rig->reminders().toggleReminder(newsChannel(), next);
        rig->epg().setOffset(-30min);
        rig->reminders().toggleReminder(newsChannel(), programme(sourceStart.addSecs(7200 - 1800)));
        QVERIFY(rig->reminders().all().isEmpty());
        QVERIFY(rig->reminders().reminderStore().keys().isEmpty());
    }

    // Entries older versions wrote (keyed and timed as shown) are still found, shown and removed.
    void olderEntriesStayReadable()
    {
        const QDateTime start = ManualClock().now().addSecs(3600);
        {
            StateRig before;
            // Only the store is loaded, not the reminders, because the entry is written into it by
            // hand in its older form.
            QVERIFY(StateRig::run(before->reminders().reminderStore().load()).ok());
            before->reminders().reminderStore().put(idAt(start), QJsonObject{{"c", "live:1"}, {"t", "Old"}, {"s", start.toMSecsSinceEpoch()}});
            flush(before->reminders().reminderStore());
        }
        StateRig rig;
        QVERIFY(StateRig::run(rig->reminders().initReminders()).ok());
        rig->epg().setOffset(15min);
        // The correction of 15 minutes is not added: the time of an older entry is already the
        // shown one. An id built from the source's start would be 15 minutes off, so hasReminder
        // must also match the id made from the shown start.
        QCOMPARE(rig->reminders().reminderTime(rig->reminders().all().first()), start);
        QVERIFY(rig->reminders().hasReminder(newsChannel(), programme(start)));
        rig->reminders().toggleReminder(newsChannel(), programme(start));
        QVERIFY(rig->reminders().reminderStore().keys().isEmpty());
    }

    // Each pair of rows sits on both sides of a limit. Without catch-up days it lies between 23
    // and 25 hours; with 7 days, 144 hours are kept and 192 are not.
    void smartRecordingLifetime_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no catch-up days, 23 h") << 0 << 23 << true;
        QTest::newRow("no catch-up days, 25 h") << 0 << 25 << false;
        QTest::newRow("7 days, 6 days") << 7 << 6 * 24 << true;
        QTest::newRow("7 days, 8 days") << 7 << 8 * 24 << false;
    }
    void smartRecordingLifetime()
    {
        QFETCH(int, days);
        QFETCH(int, hoursAgo);
        QFETCH(bool, kept);
        const QDateTime now = ManualClock().now();
        {
            StateRig before;
            QVERIFY(StateRig::run(before->reminders().initSmartRecordings()).ok());
            before->reminders().toggleSmartRecording(newsChannel(true, days), programme(now.addSecs(-hoursAgo * 3600)));
            // A record with a number for its channel and no times. In every row the second rig
            // must leave it out and delete it from the store, or the counts below would be one too
            // high.
            before->reminders().smartRecordingStore().put(QStringLiteral("bad"), QJsonObject{{"c", 1}});
            flush(before->reminders().smartRecordingStore());
        }
        StateRig rig;
        QVERIFY(StateRig::run(rig->reminders().initSmartRecordings()).ok());
        QCOMPARE(rig->reminders().smartRecordings().size(), kept ? 1 : 0);
        QCOMPARE(rig->reminders().smartRecordingStore().keys().size(), kept ? 1 : 0);
        // The pruned store is written on a worker: it lands before the next row's fresh home.
        flush(rig->reminders().smartRecordingStore());
    }

    void smartRecordings()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        rig->catalogues().applyCatalog(MediaKind::live, {}, {newsChannel()});
        QVERIFY(StateRig::run(rig->reminders().initSmartRecordings()).ok());
        const QDateTime now = rig.clock.now();
        const EpgProgramme past = programme(now.addSecs(-3600));
        EpgProgramme coming = programme(now.addSecs(600));
        // These two are left empty by the helper. They are set here so the stored record below
        // also shows its ss and ac fields.
        coming.sourceStart = QStringLiteral("2023-11-14 22:23:20");
        coming.archiveCommand = QStringLiteral("auto://archive/1");

        QVERIFY(!rig->reminders().canSmartRecord(newsChannel(), past));
        QVERIFY(!rig->reminders().canSmartRecord(newsChannel(false), coming));
        QVERIFY(rig->reminders().canSmartRecord(newsChannel(), coming));

        // Toggling does not ask canSmartRecord, so the past programme is recorded although it was
        // refused above. That gives the test an ended recording to play.
        rig->reminders().toggleSmartRecording(newsChannel(), past);
        rig->reminders().toggleSmartRecording(newsChannel(), coming);
        QCOMPARE(rig->reminders().smartRecordings().first().id, idAt(coming.start)); // newest start first
        // Pins the stored form that later runs have to read. QJsonObject writes its keys in sorted
        // order, so the text can be compared as a whole; e is s plus 1800000 ms for the 30
        // minutes.
        QCOMPARE(QJsonDocument(rig->reminders().smartRecordingStore().get(idAt(coming.start)).toObject()).toJson(QJsonDocument::Compact),
                 QStringLiteral("{\"ac\":\"auto://archive/1\",\"ad\":7,\"c\":\"live:1\",\"e\":%1,\"s\":%2,"
                                "\"ss\":\"2023-11-14 22:23:20\",\"t\":\"Headlines\"}")
                     .arg(coming.end.toMSecsSinceEpoch())
                     .arg(coming.start.toMSecsSinceEpoch())
                     .toUtf8());

        // Not ended: nothing to play yet. Ended and gone from the guide: rebuilt from the record.
        QVERIFY(!StateRig::run(rig->reminders().smartPlayable(rig->reminders().smartRecordings().first())).value->has_value());
        const auto played = StateRig::run(rig->reminders().smartPlayable(rig->reminders().smartRecordings().last()));
        QVERIFY(played.ok() && played.value->has_value());
        QCOMPARE((*played.value)->url, QStringLiteral("http://127.0.0.1/archive/1/") + QString::number(past.start.toMSecsSinceEpoch()));

        // Recordings can be removed in two ways, by toggling the same channel and programme again
        // or by id; both must also clear the store.
        rig->reminders().toggleSmartRecording(newsChannel(), past);
        QVERIFY(!rig->reminders().isSmartRecorded(newsChannel(), past));
        rig->reminders().removeSmartRecording(idAt(coming.start));
        QVERIFY(rig->reminders().smartRecordings().isEmpty());
        QVERIFY(rig->reminders().smartRecordingStore().keys().isEmpty());
    }

    // Each coming episode of a rule is offered once; one the recorder refuses is offered again.
    void seriesRecordings()
    {
        StateRig rig;
        auto source = std::make_shared<PlaybackSource>();
        QVERIFY(rig.activate(source));
        const MediaItem news = newsChannel();
        rig->catalogues().applyCatalog(MediaKind::live, {}, {news});
        const QDateTime now = rig.clock.now();
        // Three titles match the rule once case and punctuation are set aside. This one is left
        // out because it has ended, Weather because of its title.
        const EpgProgramme ended = programme(now.addSecs(-7200), QStringLiteral("Quiz Night!"));
        const EpgProgramme first = programme(now.addSecs(3600), QStringLiteral("Quiz night"));
        const EpgProgramme other = programme(now.addSecs(5400), QStringLiteral("Weather"));
        const EpgProgramme second = programme(now.addSecs(7200), QStringLiteral("QUIZ -- Night"));
        source->guides.insert(QStringLiteral("1"), {ended, first, other, second});
        rig->epg().watch(news);
        // The guide arrives in its own time and the refresh works from what is already loaded, so
        // the test waits for it first.
        QTRY_VERIFY(rig->epg().peek(news).has_value());

        FakeRecorder &rec = recorder(rig);
        // The second rule names a channel that is not in the catalogue; it must lead to no call
        // and must not stop the first rule.
        rec.rules = {SeriesRecordingRule{QStringLiteral("r1"), QStringLiteral("live:1"), QStringLiteral("quiz night"), QStringLiteral("/tmp/rec")},
                     SeriesRecordingRule{QStringLiteral("r2"), QStringLiteral("live:404"), QStringLiteral("quiz night"), QStringLiteral("/tmp")}};
        // Only the first request has a scripted answer, a conflict. The request after it is
        // accepted, so two calls leave one recording.
        rec.outcomes = {RecordOutcome::conflict};
        QVERIFY(StateRig::run(rig->reminders().refreshSeriesRecordings()).ok());
        const QString firstId = Reminders::recordingId(QStringLiteral("live:1"), first.start);
        const QString secondId = Reminders::recordingId(QStringLiteral("live:1"), second.start);
        QCOMPARE(rec.calls, (QStringList{"schedule:" + firstId, "schedule:" + secondId}));
        QCOMPARE(rec.recordings.size(), 1);
        // The title keeps the programme's own spelling and adds the channel. In the file name,
        // runs of spaces and signs shrink to one hyphen each.
        QCOMPARE(rec.recordings.first().title, QStringLiteral("QUIZ -- Night · News"));
        QCOMPARE(rec.recordings.first().series, QStringLiteral("r1"));
        QCOMPARE(rec.recordings.first().folder, QStringLiteral("/tmp/rec"));
        QVERIFY(rec.recordings.first().file.startsWith(QStringLiteral("QUIZ-Night-News-")));

        rec.calls.clear();
        QVERIFY(rig->epg().peek(news).has_value());
        QVERIFY(StateRig::run(rig->reminders().refreshSeriesRecordings()).ok());
        // The second episode is already among the recordings and is not offered again. The refused
        // one is, and with no scripted answer left it is accepted.
        QCOMPARE(rec.calls, QStringList{"schedule:" + firstId});
        QCOMPARE(rec.recordings.size(), 2);
    }

    // The expected names show the rules: apostrophes vanish without a hyphen, text with nothing
    // usable becomes recording, and the cut at 40 applies to the text alone. Fifty letters
    // therefore give a name of 56 characters: 40, a hyphen, 12 digits for date and time, and the
    // ending.
    void recordingNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("apostrophes dropped") << "Grey's Anatomy · Channel 4" << "Greys-Anatomy-Channel-4-202603072015.ts";
        QTest::newRow("nothing left") << "··· !!" << "recording-202603072015.ts";
        QTest::newRow("cut at 40") << QString(50, QLatin1Char('a')) << QString(40, QLatin1Char('a')) + "-202603072015.ts";
    }
    void recordingNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(DesktopRecorder::fileName(text, QDateTime(QDate(2026, 3, 7), QTime(20, 15))), file);
    }
};

LURO_TEST(TestReminders)
#include "tst_reminders.moc"
