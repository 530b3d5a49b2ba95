/*
 * Runs the record-to-file flow from a view in the app rig to the recorder's stored schedule,
 * answering its dialogs by key press as a viewer would. Tests of the flow build a fresh FlowRig,
 * whose record() starts the flow and hands back an optional that stays empty while a dialog waits.
 * They therefore read the dialog first, answer it, wait for the optional to fill and only then
 * look at the schedule. The expected figures put the rig's clock at 17:00 on 1 March 2026, so a
 * programme from 17:00 downloads at once and one from 18:00 is only scheduled.
 */
#include "recorder_app_rig.h"

#include "support/fake_xtream_server.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "services/guide/epg_service.h"
#include "services/sources/provider_config.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "ui/screens/guide_grid/live_guide.h"
#include "ui/screens/guide_grid/programme_dialog.h"
#include "ui/screens/recordings/record_to_file.h"
#include "ui/screens/root/program_shell_services.h"

#include "support/live_test_source.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The account reply of the panel with the given "max_connections" (none: the field left out).
QByteArray accountWith(const FakeXtreamServer &panel, const QByteArray &most)
{
    // The fragment brings its own trailing comma, so the JSON stays valid when it is left out. The
    // count travels as a string, "1", not as a number.
    const QByteArray max = most.isEmpty() ? QByteArray() : R"("max_connections":")" + most + R"(",)";
    return R"({"user_info":{"username":")" + panel.username().toUtf8()
        + R"(","password":"hidden","auth":1,"status":"Active","exp_date":"1798761600","is_trial":"0",)"
          R"("active_cons":"0",)" + max + R"("allowed_output_formats":["ts"]},"server_info":{"url":"127.0.0.1",)"
          R"("port":"80","server_protocol":"http","timezone":"Europe\/London","timestamp_now":1767000000}})";
}

// A live source whose recording link cannot be made.
class NoRecordingLinkSource final : public LiveTestSource
{
public:
    NoRecordingLinkSource() : LiveTestSource(QStringLiteral("no-link")) {}
    QCoro::Task<QString> resolveRecordingUrl(MediaItem) override
    {
        // The co_return after the throw is never reached, but it makes this function a coroutine:
        // the exception is kept in the task and comes out where the task is awaited. Without it
        // the call itself would throw before there is a task.
        throw std::runtime_error("no recording link");
        co_return QString();
    }
};

// The flow over the rig, with a view of its own in the window.
struct FlowRig
{
    // The order of the members matters. The flow is built from app.state(), so app has to come
    // first, and destruction in reverse takes the flow down before the state it was given.
    RecorderAppRig app;
    QWidget *view = nullptr;
    RecordToFile flow{app.state()};
    MediaItem city = RecorderAppRig::channel(QStringLiteral("1"), QStringLiteral("City TV HD"));
    MediaItem news = RecorderAppRig::channel(QStringLiteral("2"), QStringLiteral("News Two"));

    FlowRig()
    {
        app.rig.useChannels({city, news});
        view = new QWidget;
        // Adding the view to the layout makes it a child of the scope widget, which then deletes
        // it. A test may delete it earlier, as Qt takes a deleted child off its parent's list.
        app.rig.scope->layout()->addWidget(view);
        KitTest::activate(app.rig.scope);
    }

    std::shared_ptr<std::optional<bool>> record(const MediaItem &channel, const EpgProgramme &programme, bool series = false)
    {
        // The flow is started but not awaited, and settle() lets it go as far as it can without
        // input. The result may still be empty then, so callers wait for has_value() before they
        // read **out: the first star is for the shared pointer, the second for the optional.
        auto out = started(flow.recordToFile(view, channel, programme, series));
        RecorderAppRig::settle();
        return out;
    }
    QStringList scheduledTitles()
    {
        QStringList titles;
        const QList<ScheduledRecording> list = *awaitTask(app.recorder->scheduled()).value;
        for (const ScheduledRecording &r : list)
            titles << r.title;
        return titles;
    }
    QString snack() const
    {
        // An empty text stands both for no bar and for a hidden one, so a message that has gone
        // away does not count as shown.
        SnackBar *bar = SnackBar::current(view);
        return bar && bar->isVisible() ? bar->text() : QString();
    }
};

} // namespace

class TestRecordToFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before every test function and every data row, so the requirement is
    // checked again for each row.
    void init() { LURO_REQUIRE_PLAYER_FIXTURES(); }

    // The single-stream notice comes for an account of exactly one connection; declining it or
    // dismissing it stores nothing. Two connections or none reported record without it.
    void singleStreamNoticeByConnections_data()
    {
        QTest::addColumn<QByteArray>("most"); // empty: none reported
        QTest::addColumn<int>("answer"); // 1 yes, 0 no, -1 dismissed (Back)
        QTest::addColumn<bool>("notice");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("one, recorded anyway") << QByteArray("1") << 1 << true << true;
        QTest::newRow("one, cancelled") << QByteArray("1") << 0 << true << false;
        QTest::newRow("one, dismissed") << QByteArray("1") << -1 << true << false;
        // No dialog asks in this row and the next, so their answer of 1 is not used.
        QTest::newRow("two") << QByteArray("2") << 1 << false << true;
        QTest::newRow("none reported") << QByteArray() << 1 << false << true;
    }
    void singleStreamNoticeByConnections()
    {
        QFETCH(QByteArray, most);
        QFETCH(int, answer);
        QFETCH(bool, notice);
        QFETCH(bool, recorded);
        FlowRig r;
        FakeXtreamServer panel;
        // The reply has to be in place before the login below, as the login is what brings the
        // connection count into the account info.
        panel.setReply(QString(), accountWith(panel, most));
        QVERIFY(awaitTask(r.app.state().accounts().loginSource(
                              ProviderConfig::xtream(panel.server(), panel.username(), panel.password())))
                    .ok());
        // The info is there in every row, also when the count was left out. "none reported"
        // therefore tests a known account without a limit, not a missing account.
        QCOMPARE(r.app.state().sources().accountInfo().has_value(), true);

        const EpgProgramme quiz = RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0));
        auto out = r.record(r.city, quiz);
        if (notice) {
            QCOMPARE(r.app.dialogTitle(), QStringLiteral("Your TV account allows one stream at a time"));
            QVERIFY(r.app.dialogText().startsWith(QStringLiteral("While Luro records, watching anything on this account")));
            const QList<QPushButton *> buttons = r.app.dialogButtons();
            QCOMPARE(buttons.size(), 2);
            QCOMPARE(buttons.at(0)->text(), QStringLiteral("Cancel"));
            QCOMPARE(buttons.at(1)->text(), QStringLiteral("Record anyway"));
            QVERIFY(buttons.at(1)->hasFocus()); // the yes-button has the first focus
            // "Record anyway" holds the focus, so Return alone means yes and Left moves to
            // "Cancel" first. Escape closes the dialog without a button and has to count as a no.
            if (answer == 0)
                RecorderAppRig::press(Qt::Key_Left);
            RecorderAppRig::press(answer < 0 ? Qt::Key_Escape : Qt::Key_Return);
        } else {
            QVERIFY(!r.app.dialog());
        }
        QTRY_VERIFY(out->has_value());
        QCOMPARE(**out, recorded);
        QCOMPARE(r.scheduledTitles(), recorded ? QStringList{"The Quiz Hour · City TV HD"} : QStringList());
        if (recorded) {
            const ScheduledRecording stored = awaitTask(r.app.recorder->scheduled()).value->first();
            // The id depends only on the channel key and the start, so the test can work it out
            // itself. The file name ends in the start: 18:00 on 1 March 2026 gives 202603011800.
            QCOMPARE(stored.id, RecordingIds::recordingId("live:1", quiz.start));
            QCOMPARE(stored.file, QStringLiteral("The-Quiz-Hour-City-TV-HD-202603011800.ts"));
            QCOMPARE(stored.folder, r.app.folder);
            QVERIFY(!stored.series);
            // Checked without a retry: once the task has ended, the flow's own answer must already
            // agree with the store.
            QVERIFY(r.flow.isScheduled("live:1", quiz.start));
        }
    }

    // A channel whose recording link fails: the message, false, nothing stored.
    void channelThatCannotOpen()
    {
        FlowRig r;
        auto source = std::make_shared<NoRecordingLinkSource>();
        // The source has to carry the channel and be active before the flow runs, as the link is
        // asked of the active source. The exception it throws must not leave the flow, but turn
        // into false and a message on the view.
        source->channels = {r.city};
        QVERIFY(awaitTask(r.app.state().sources().activate(source, false)).ok());
        auto out = r.record(r.city, RecorderAppRig::programme("Late Film", RecorderAppRig::at(22, 0), RecorderAppRig::at(23, 0)));
        QTRY_VERIFY(out->has_value());
        QVERIFY(!**out);
        QCOMPARE(r.snack(), QStringLiteral("Luro couldn't open this channel for recording."));
        QVERIFY(r.scheduledTitles().isEmpty());
    }

    // A conflict lists what blocks the new recording; "Keep existing" keeps it, and "Replace
    // existing" stops the one downloading now, whose file keeps its bytes, and records the new.
    void conflictKeepAndReplace()
    {
        FlowRig r;
        // Channel 2 sends 96 KiB and then stalls, so its job stays in the engine's list with a
        // file of known size for as long as the test needs it.
        r.app.serveStalling("2", 96 * 1024);
        const EpgProgramme evening = RecorderAppRig::programme("Evening News", RecorderAppRig::at(17, 0), RecorderAppRig::at(18, 30));
        // Starting at the rig's 17:00, this one is already downloading when the new recording is
        // asked for, and overlaps it from 18:00 to 18:30. No account info is set, which brings no
        // single-stream notice and still allows just one recording at a time.
        QCOMPARE(r.app.schedule(r.news, evening), RecordOutcome::scheduled);
        const QString running = RecordingIds::recordingId("live:2", evening.start);
        const QString file = r.app.folder + "/Evening-News-News-Two-202603011700.ts";
        // Both waits are needed. Only with the job running and all 96 KiB on disk can the size
        // check at the end show that replacing took nothing from the file.
        QTRY_VERIFY(r.app.recorder->engine().jobs().contains(running));
        QTRY_COMPARE(QFileInfo(file).size(), qint64(96 * 1024));

        const EpgProgramme quiz = RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0));
        auto kept = r.record(r.city, quiz);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Recording conflict"));
        QCOMPARE(r.app.dialogText(), QStringLiteral("Your account cannot record these at the same time:\n\n"
                                                    "• Evening News · News Two (17:00–18:30)"));
        QList<QPushButton *> buttons = r.app.dialogButtons();
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Keep existing"));
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Replace existing"));
        // "Replace existing" has the first focus, so Left is needed to reach "Keep existing". The
        // second round below presses Return alone.
        RecorderAppRig::press(Qt::Key_Left);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(kept->has_value());
        QVERIFY(!**kept);
        QCOMPARE(r.scheduledTitles(), QStringList{"Evening News · News Two"});
        QVERIFY(r.app.recorder->engine().jobs().contains(running));

        // Keeping the existing recording changed nothing in the schedule, so the same request runs
        // into the same conflict again.
        auto replaced = r.record(r.city, quiz);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Recording conflict"));
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(replaced->has_value());
        QVERIFY(**replaced);
        QCOMPARE(r.scheduledTitles(), QStringList{"The Quiz Hour · City TV HD"});
        // Replacing removes the job from the engine and the entry from the schedule, but the
        // partial file stays on disk.
        QVERIFY(!r.app.recorder->engine().jobs().contains(running));
        QCOMPARE(QFileInfo(file).size(), qint64(96 * 1024));
        QVERIFY(!r.app.dialog()); // no second dialog
    }

    // The schedule changed while the conflict dialog was open: after the replacement the new
    // recording still conflicts, and the flow answers false without a second dialog.
    void conflictLeftAfterTheReplacement()
    {
        FlowRig r;
        const MediaItem third = RecorderAppRig::channel("3", "Film Three");
        QCOMPARE(r.app.schedule(r.news, RecorderAppRig::programme("Match", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0))),
                 RecordOutcome::scheduled);
        auto out = r.record(r.city, RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0)));
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Recording conflict"));
        // Film overlaps Match from 18:30 to 19:00 and is still accepted, because this call passes
        // 2. The open dialog was built when only Match was in the way, so confirming it removes
        // Match and then runs into Film, which overlaps The Quiz Hour for the same half hour.
        QCOMPARE(r.app.schedule(third, RecorderAppRig::programme("Film", RecorderAppRig::at(18, 30), RecorderAppRig::at(20, 0)), 2),
                 RecordOutcome::scheduled);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(out->has_value());
        QVERIFY(!**out);
        QVERIFY(!r.app.dialog());
        // Match is not put back when the new recording fails, so Film alone is left.
        QCOMPARE(r.scheduledTitles(), QStringList{"Film · Film Three"});
    }

    // Too little space: the message with what the recording needs and what is free, and only
    // "OK". A programme already on is measured from now.
    void noSpaceMessage_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("needed");
        // 60 minutes count as 61 × 45 MiB + 200 MiB = 2945 MiB, which is about 2.88 GiB and shows
        // as 2.9 GB.
        QTest::newRow("before its start") << RecorderAppRig::at(18, 0) << QStringLiteral("2.9 GB");
        // 30 minutes left: 31 × 45 MiB + 200 MiB.
        QTest::newRow("already on") << RecorderAppRig::at(16, 30) << QStringLiteral("1.6 GB");
    }
    void noSpaceMessage()
    {
        QFETCH(QDateTime, start);
        QFETCH(QString, needed);
        FlowRig r;
        // 245 × 1,048,576 bytes, the "245 MB free" of the message. Even the shorter row needs 1595
        // MiB, so both are refused.
        r.app.free = 256'901'120;
        // Both rows last one hour. The second runs from 16:30 to 17:30, and at 17:00 only its
        // second half is left to record.
        auto out = r.record(r.city, RecorderAppRig::programme("The Quiz Hour", start, start.addSecs(3600)));
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Not enough space to record this"));
        QCOMPARE(r.app.dialogText(),
                 QStringLiteral("This needs about %1 and there is 245 MB free. Delete old recordings, or record to a USB "
                                "stick or SD card (Settings, Watching & playback, Record to).")
                     .arg(needed));
        const QList<QPushButton *> buttons = r.app.dialogButtons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("OK"));
        QVERIFY(buttons.at(0)->hasFocus());
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(out->has_value());
        QVERIFY(!**out);
        QVERIFY(r.scheduledTitles().isEmpty());
    }

    void sizes()
    {
        // Sizes divide by powers of 1024 though they are labelled MB and GB. 3,088,056,320 / 1024³
        // is 2.876, shown with one decimal, and 256,901,120 / 1024² is exactly 245, shown with
        // none.
        QCOMPARE(recordingSize(3'088'056'320), QStringLiteral("2.9 GB"));
        QCOMPARE(recordingSize(256'901'120), QStringLiteral("245 MB"));
    }

    // "Replace existing" when the new recording lacks the space: the no-space message, and the
    // recordings in the way stay, the running download too.
    void replacingWithoutSpaceKeepsTheExisting()
    {
        FlowRig r;
        r.app.serveStalling("2", 64 * 1024);
        const EpgProgramme evening = RecorderAppRig::programme("Evening News", RecorderAppRig::at(17, 0), RecorderAppRig::at(18, 30));
        QCOMPARE(r.app.schedule(r.news, evening), RecordOutcome::scheduled);
        const QString running = RecordingIds::recordingId("live:2", evening.start);
        QTRY_VERIFY(r.app.recorder->engine().jobs().contains(running));

        auto out = r.record(r.city, RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0)));
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Recording conflict"));
        // The space drops only while the conflict dialog is open, so it is the replacement that
        // meets the shortage and not the first attempt.
        r.app.free = 256'901'120;
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Not enough space to record this"));
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(out->has_value());
        QVERIFY(!**out);
        // This holds only if the space is checked before anything is cancelled. Stopping Evening
        // News first would lose it for a recording that cannot be stored.
        QCOMPARE(r.scheduledTitles(), QStringList{"Evening News · News Two"});
        QVERIFY(r.app.recorder->engine().jobs().contains(running));
    }

    // A series is stored only once its first recording is scheduled.
    void seriesRuleOnlyWithItsFirstRecording()
    {
        FlowRig r;
        // Match takes the one allowed place from 18:00 to 19:00, so the first episode conflicts
        // with it and the later one at 20:00 does not.
        QCOMPARE(r.app.schedule(r.news, RecorderAppRig::programme("Match", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0))),
                 RecordOutcome::scheduled);
        const EpgProgramme episode =
            RecorderAppRig::programme("Harbour Lights S02E11 - The Storm", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0));
        auto conflicted = r.record(r.city, episode, true);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Recording conflict"));
        RecorderAppRig::press(Qt::Key_Left);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(conflicted->has_value());
        QVERIFY(!**conflicted);
        QVERIFY(awaitTask(r.app.recorder->seriesRules()).value->isEmpty());

        const EpgProgramme later =
            RecorderAppRig::programme("Harbour Lights S02E12 - The Calm", RecorderAppRig::at(20, 0), RecorderAppRig::at(21, 0));
        auto recorded = r.record(r.city, later, true);
        QTRY_VERIFY(recorded->has_value());
        QVERIFY(**recorded);
        const QList<SeriesRecordingRule> rules = *awaitTask(r.app.recorder->seriesRules()).value;
        QCOMPARE(rules.size(), 1);
        // The rule's title is the programme title without its episode tail: "Harbour Lights S02E12
        // - The Calm" becomes "Harbour Lights".
        QCOMPARE(rules.first().title, QStringLiteral("Harbour Lights"));
        QCOMPARE(rules.first().folder, r.app.folder);
        const QList<ScheduledRecording> scheduled = *awaitTask(r.app.recorder->scheduled()).value;
        // Match was stored first and also starts earlier, so the episode is the last entry by
        // either order. It carries the rule's id, which ties it to its series.
        QCOMPARE(scheduled.last().series, std::optional<QString>(rules.first().id));
    }

    // The view goes while a dialog waits: false, and nothing is stored.
    void viewGoneDuringAWait()
    {
        FlowRig r;
        // Setting the info directly, without a login, is enough to bring up the single-stream
        // notice, and that is the dialog the flow waits in here.
        r.app.state().sources().setAccountInfo(AccountInfo{.maxConnections = 1});
        auto out = r.record(r.city, RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0)));
        QVERIFY(r.app.dialog());
        delete r.view;
        r.view = nullptr;
        // The dialog is still there after the view is deleted and can be answered. "yes" is the
        // answer that would record, so the false below comes from the missing view: after the wait
        // the flow has to look whether the view still exists before going on.
        r.app.dialog()->close(QStringLiteral("yes"));
        RecorderAppRig::settle();
        QTRY_VERIFY(out->has_value());
        QVERIFY(!**out);
        QVERIFY(r.scheduledTitles().isEmpty());
    }

    // "Record" in the guide on a channel without catch-up goes through the flow: the programme
    // is scheduled and the guide marks it.
    void guideRecordReachesTheFlow()
    {
        FlowRig r;
        const EpgProgramme quiz = RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(18, 0), RecorderAppRig::at(19, 0));
        r.app.rig.source->guide = {quiz};
        r.app.state().epg().setIndexLookup({});
        r.app.state().epg().setAwaitGuide({});
        ProgramShellServices shell;
        QWidget *page = LiveViews::guide(r.view, shell, {}, false);
        r.app.rig.scope->layout()->addWidget(page);
        RecorderAppRig::settle();
        auto *guide = qobject_cast<LiveGuide *>(page);
        QVERIFY(guide);
        // Detached because the activation waits for the programme dialog, which is closed further
        // down. Awaiting it here would never get that far.
        detach(guide->activate(r.city, quiz), QStringLiteral("test"));
        RecorderAppRig::settle();
        auto *choice = r.app.rig.scope->findChild<ProgrammeDialog *>();
        QVERIFY(choice);
        // Closing with this result takes the place of choosing "Record", and lets the waiting
        // activation go on into the flow.
        choice->close(QStringLiteral("record"));
        RecorderAppRig::settle();
        // The detached activation leaves no result to wait for, so the schedule and the message
        // are polled instead.
        QTRY_COMPARE(r.scheduledTitles(), QStringList{"The Quiz Hour · City TV HD"});
        QTRY_COMPARE(guide->snackText(), Luro::tr("Recording {0} at {1}. It will be in Recordings.", {quiz.title, Luro::ltrText(hhmm(quiz.start))}));
        bool marked = false;
        for (int row = 0; row < guide->channels().size(); ++row) {
            // One marked cell in any row is enough. The programme is tested before its title is
            // read, as a cell may have none.
            for (const GuideCell &cell : guide->grid()->cellsOf(row))
                marked = marked || (cell.programme && cell.programme->title == quiz.title && cell.recording);
        }
        QVERIFY(marked);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file,
// whose meta-object code has to be compiled along with it.
LURO_TEST(TestRecordToFile)

#include "tst_record_to_file.moc"
