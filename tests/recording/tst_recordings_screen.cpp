/*
 * Drives the recordings page with key presses and reads back what a user would meet: the lines and
 * their order, the focus, dialogs, messages and some colours of the drawn page. A test first fills
 * the sources (schedule, series rules, smart recordings kept with the reminders, files in the
 * recording folder), then opens the page, which reads them as it loads. ScreenRig holds the app,
 * the page host and the helpers that turn the page into comparable text. Loading, focus moves and
 * reloads go on after the call or key press that began them, so checks on them wait with the QTRY
 * forms.
 */
#include "recorder_app_rig.h"

#include "support/screenshots.h"
#include "support/test_registry.h"

#include "i18n.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/library_store.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/player/player_page_host.h"
#include "ui/screens/recordings/recording_rows.h"
#include "ui/screens/recordings/recordings_screen.h"
#include "ui/screens/recordings/recordings_texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// The recordings page as the program opens it: pushed in a fade over the page host's first page,
// inside an arrow-key group under the state's scope; player pages use the rig's engines.
struct ScreenRig
{
    RecorderAppRig app;
    PlayerPageHost *pages = nullptr;
    QPushButton *opener = nullptr;
    MediaItem city = RecorderAppRig::channel("1", "City TV HD");
    MediaItem news = RecorderAppRig::channel("2", "News Two");
    // The tests take their smart recordings from this channel. Its archive reaches three days,
    // hence "ready until 4 Mar" for a programme of 1 March.
    MediaItem replay = PlayerRig::channel("3", "Replay Three", true);

    explicit ScreenRig(QSize size = QSize(1280, 720))
    {
        // The unit scale is settled for this window size before a page is built; allSectionsByKeys
        // measures icon places in the same units.
        app.rig.kit.ui().resolve(QSizeF(size));
        app.rig.useChannels({city, news, replay});
        PlayerPageHost::Handlers handlers;
        // The handler keeps the address of this rig, so the rig has to stay where it was made.
        handlers.playerOptions = [this] { return app.rig.options(); };
        pages = new PlayerPageHost(nullptr, handlers);
        auto *first = new QWidget;
        TvFocusPolicy::markScope(first);
        opener = new QPushButton(QStringLiteral("Open"), first);
        opener->setObjectName(QStringLiteral("opener"));
        // The root page stays at the bottom of the navigator, so a depth of 1 tells the tests that
        // the recordings page has closed.
        pages->navigator()->setRoot(first);
        app.rig.scope->layout()->addWidget(new TvGroup(pages, app.rig.scope));
        app.rig.scope->resize(size);
        KitTest::activate(app.rig.scope);
    }
    // Runs before the members are destroyed, so the pages are closed and pending work is done
    // while the app they use is still there.
    ~ScreenRig()
    {
        pages->navigator()->popToFirst();
        RecorderAppRig::settle();
    }

    // Starts the opening and does not wait for it. The page is on top of the navigator when this
    // returns, but its lists are still loading; spinnerThenNothing relies on that. Gives null if
    // another page is on top.
    RecordingsScreen *open()
    {
        detach(openRecordings(opener), QStringLiteral("test"));
        auto *screen = qobject_cast<RecordingsScreen *>(pages->navigator()->top());
        return screen;
    }
    // On a time-out it warns and goes on, so the test's own comparison fails with a hint in the
    // log. A null page is passed on as it is.
    RecordingsScreen *openLoaded()
    {
        RecordingsScreen *screen = open();
        if (screen && !QTest::qWaitFor([screen] { return screen->loaded(); }, 5000))
            qWarning("the recordings page did not load");
        RecorderAppRig::settle();
        return screen;
    }
    RecordingsScreen *screen() const { return qobject_cast<RecordingsScreen *>(pages->navigator()->top()); }

    // Adds a smart recording of the replay channel.
    void keepSmart(const QString &title, QDateTime start, QDateTime end)
    {
        app.state().reminders().toggleSmartRecording(replay, RecorderAppRig::programme(title, start, end));
    }
    // A recording made by the recorder: the stream downloads from the server, then the
    // recording is cancelled and the file keeps what it got.
    QString recordedFile(const MediaItem &channel, const QString &title, qsizetype bytes)
    {
        // The stream is served before the recording is scheduled, because the programme starts at
        // the current time and its download begins at once. It stalls after the given bytes, so
        // the size comes to rest at a known value.
        app.serveStalling(channel.id(), bytes);
        const EpgProgramme p = RecorderAppRig::programme(title, app.rig.clock.now(), app.rig.clock.now().addSecs(3600));
        if (app.schedule(channel, p) != RecordOutcome::scheduled)
            return {};
        const QString file = app.folder + u'/' + DesktopRecorder::fileName(title + u' ' + channel.name(), p.start);
        // The cancel further down would cut the file short if it came before the last byte. An
        // empty path tells the caller that no recording came about.
        if (!QTest::qWaitFor([&] { return QFileInfo(file).size() == bytes; }, 5000))
            return {};
        const QList<ScheduledRecording> list = *awaitTask(app.recorder->scheduled()).value;
        // Other recordings may be in the schedule; channel key and start pick out this one.
        for (const ScheduledRecording &r : list) {
            if (r.start == p.start && r.channelKey == channel.key())
                awaitTask(app.recorder->cancel(r));
        }
        return file;
    }
    // Gives the page as text: a heading as it is, a row indented by two spaces with its subtitle
    // after a bar, other lines left out. If the recordings page is not on top the list is empty,
    // so a comparison fails instead of crashing.
    QStringList texts() const
    {
        QStringList out;
        if (RecordingsScreen *s = screen()) {
            for (const RecordingsLine &line : s->lines()) {
                if (line.kind == RecordingsLine::Kind::heading)
                    out << line.title;
                else if (line.kind == RecordingsLine::Kind::row)
                    out << QStringLiteral("  ") + line.title + QStringLiteral(" | ") + line.subtitle;
            }
        }
        return out;
    }
    static QString focusName()
    {
        QWidget *f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    // Null while the focus is not on a row, so tests wait for it to be set before they use it.
    static RecordingsLineTile *focusedRow() { return qobject_cast<RecordingsLineTile *>(QApplication::focusWidget()); }
    QString snack() const
    {
        SnackBar *bar = SnackBar::current(app.rig.scope);
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    QImage shoot(const QString &name) const
    {
        RecorderAppRig::settle();
        QTest::qWait(50);
        const QImage shot = app.rig.scope->grab().toImage();
        shot.save(QDir(Screenshots::dir()).filePath(name + QStringLiteral(".png")));
        return shot;
    }
};

// Whether a pixel of the area (device pixels of the shot) is near the colour.
bool anyNear(const QImage &shot, const QRect &area, const QColor &colour)
{
    // The area may reach past the picture, and those pixels are skipped. A default QRect has its
    // right and bottom at -1, so neither loop runs and the answer is false; that is how a row
    // without a tile fails its colour check.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (shot.rect().contains(x, y) && Screenshots::near(shot.pixelColor(x, y), colour, 30))
                return true;
        }
    }
    return false;
}

// Null for a row that has no tile. The list makes tiles for what is in view, so a line can be in
// lines() and still not be found here.
RecordingsLineTile *tileOf(RecordingsScreen *screen, const QString &key)
{
    return screen->findChild<RecordingsLineTile *>(QStringLiteral("recordings-row-") + key);
}

} // namespace

class TestRecordingsScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LURO_REQUIRE_PLAYER_FIXTURES(); }

    void timeTexts()
    {
        const QDateTime start = RecorderAppRig::at(17, 0);
        QCOMPARE(RecordingsTexts::when(start), QStringLiteral("1 Mar 17:00"));
        // The programme runs from 17:00 to 18:00 and the text depends on where now falls: a minute
        // before the start it waits, a minute after it is on, at 19:00 it is in the archive. The
        // last day is the start plus the archive days: 7 gives 8 March, while 0 counts as 1 and
        // gives 2 March.
        SmartRecording s{.id = "x", .channelKey = "live:3", .title = "Film", .start = start, .end = start.addSecs(3600),
                         .archiveDays = 0};
        QCOMPARE(RecordingsTexts::smartStatus(s, start.addSecs(-60)), QStringLiteral("Waiting: 1 Mar 17:00"));
        QCOMPARE(RecordingsTexts::smartStatus(s, start.addSecs(60)), QStringLiteral("On now, ready at 18:00"));
        // Archive days below one keep it for a day.
        QCOMPARE(RecordingsTexts::smartStatus(s, start.addSecs(7200)), QStringLiteral("1 Mar 17:00 · ready until 2 Mar"));
        s.archiveDays = 7;
        QCOMPARE(RecordingsTexts::smartStatus(s, start.addSecs(7200)), QStringLiteral("1 Mar 17:00 · ready until 8 Mar"));
        QCOMPARE(RecordingsTexts::label("From catch-up"), QStringLiteral("FROM CATCH-UP"));
    }

    // The spinner while the lists load, then "Nothing recorded yet." with the focus on the back
    // arrow; Back closes the page.
    void spinnerThenNothing()
    {
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            ScreenRig r(size);
            RecordingsScreen *screen = r.open();
            QVERIFY(screen);
            QCOMPARE(screen->property("route").toString(), QStringLiteral("RecordingsScreen"));
            // This holds because the event loop has not run since open() returned; a wait before
            // this line would give the lists time to finish.
            QVERIFY(!screen->loaded());
            QVERIFY(screen->findChild<QWidget *>("recordings-spinner")->isVisibleTo(screen));
            QTRY_VERIFY(screen->loaded());
            RecorderAppRig::settle();
            QVERIFY(!screen->findChild<QWidget *>("recordings-spinner")->isVisibleTo(screen));
            auto *empty = screen->findChild<QLabel *>("recordings-empty");
            QVERIFY(empty->isVisibleTo(screen));
            QCOMPARE(empty->text(), QStringLiteral("Nothing recorded yet."));
            QTRY_COMPARE(ScreenRig::focusName(), QStringLiteral("recordings-back"));
            const QImage shot = r.shoot(QStringLiteral("recordings-empty-%1").arg(size.width()));
            const QRect text(empty->mapTo(r.app.rig.scope, QPoint()), empty->size());
            QVERIFY(anyNear(shot, text, N3::muted()));
            RecorderAppRig::press(Qt::Key_Escape);
            QTRY_COMPARE(r.pages->navigator()->depth(), 1);
        }
    }

    // With only smart recordings, "From catch-up" is the one section and its row takes the
    // focus; its title carries the channel's name.
    void onlySmartRecordings()
    {
        ScreenRig r;
        // The programme ended at 16:30 and the rig's clock stands at 17:00, so the row reads as
        // ready, not as waiting or on now.
        r.keepSmart("Late Film", RecorderAppRig::at(15, 0), RecorderAppRig::at(16, 30));
        RecordingsScreen *screen = r.openLoaded();
        QCOMPARE(r.texts(), (QStringList{"FROM CATCH-UP", "  Late Film · Replay Three | 1 Mar 15:00 · ready until 4 Mar"}));
        QTRY_VERIFY(ScreenRig::focusedRow());
        QCOMPARE(ScreenRig::focusedRow()->line().title, QStringLiteral("Late Film · Replay Three"));
        QVERIFY(screen);
    }

    // An unreadable schedule store reads as no recordings; the other sections still show.
    void unreadableListIsEmpty()
    {
        ScreenRig r;
        QFile broken(storeFilePath(QStringLiteral("rec_sched_v1")));
        QDir().mkpath(QFileInfo(broken).path());
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{not json");
        // Closed here, so that the broken bytes are in the file before the recorder reads it.
        broken.close();
        // The recorder does report the failure; it is the page that turns it into an empty list.
        // Without this check the test would also pass with a store that can be read.
        QVERIFY(!awaitTask(r.app.recorder->scheduled()).ok());
        r.keepSmart("Late Film", RecorderAppRig::at(15, 0), RecorderAppRig::at(16, 30));
        r.openLoaded();
        QCOMPARE(r.texts(), (QStringList{"FROM CATCH-UP", "  Late Film · Replay Three | 1 Mar 15:00 · ready until 4 Mar"}));
    }

    // A recording downloading now shows the record dot and its end; one that waits, the clock
    // and its times. The page holds no timer: the one that starts meanwhile moves only at the
    // next build.
    void recordingNowAndWaiting()
    {
        ScreenRig r;
        // The stream has to be there first: Evening News starts at 17:00, the time on the rig's
        // clock, so its download begins as soon as it is scheduled.
        r.app.serveStalling("2", 32 * 1024);
        QCOMPARE(r.app.schedule(r.news, RecorderAppRig::programme("Evening News", RecorderAppRig::at(17, 0), RecorderAppRig::at(18, 30))),
                 RecordOutcome::scheduled);
        QCOMPARE(r.app.schedule(r.city, RecorderAppRig::programme("The Quiz Hour", RecorderAppRig::at(19, 0), RecorderAppRig::at(20, 0)), 2),
                 RecordOutcome::scheduled);
        RecordingsScreen *screen = r.openLoaded();
        // The growing file is under "On this device" too.
        QCOMPARE(r.texts().mid(0, 3), (QStringList{"SCHEDULED", "  Evening News · News Two | Recording now, until 18:30",
                                                   "  The Quiz Hour · City TV HD | 1 Mar 19:00 – 20:00"}));
        // The row under this heading is not compared, since its text holds the time and size of a
        // file that is still being written.
        QCOMPARE(r.texts().at(3), QStringLiteral("ON THIS DEVICE"));
        QCOMPARE(screen->lines().at(1).icon, RecordingIcon::recordingNow);
        QCOMPARE(screen->lines().at(2).icon, RecordingIcon::waiting);
        r.app.rig.clock.set(RecorderAppRig::at(19, 5));
        QCOMPARE(screen->lines().at(2).icon, RecordingIcon::waiting);
        screen->refresh();
        QCOMPARE(screen->lines().at(2).icon, RecordingIcon::recordingNow);
    }

    // Cancelling a recording that downloads asks first ("Keep it" has the focus); yes stops it,
    // and after the reload its file is listed under "On this device".
    void cancelADownload()
    {
        ScreenRig r;
        r.app.serveStalling("2", 48 * 1024);
        QCOMPARE(r.app.schedule(r.news, RecorderAppRig::programme("Evening News", RecorderAppRig::at(17, 0), RecorderAppRig::at(18, 30))),
                 RecordOutcome::scheduled);
        const QString file = r.app.folder + "/Evening-News-News-Two-202603011700.ts";
        // Waits until the server has sent all it will send. The same size is expected at the end,
        // which shows that cancelling leaves the bytes already recorded in place.
        QTRY_COMPARE(QFileInfo(file).size(), qint64(48 * 1024));
        r.openLoaded();
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Cancel this recording?"));
        QCOMPARE(r.app.dialogText(), QStringLiteral("Evening News · News Two\n1 Mar 17:00 – 18:30"));
        QList<QPushButton *> buttons = r.app.dialogButtons();
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Keep it"));
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Cancel recording"));
        QVERIFY(buttons.at(0)->hasFocus());
        RecorderAppRig::press(Qt::Key_Return); // keep it
        QVERIFY(!r.app.dialog());
        // Keeping the recording must not disturb the download: its job is still in the engine.
        QCOMPARE(r.app.recorder->engine().jobs().size(), 1);

        // The delete button of the row asks the same.
        QTRY_VERIFY(ScreenRig::focusedRow());
        // Right moves inside the row: the tile stays the focused widget, and binFocused tells that
        // its delete button is now the target of Return.
        RecorderAppRig::press(Qt::Key_Right);
        QVERIFY(ScreenRig::focusedRow()->binFocused());
        QCOMPARE(ScreenRig::focusedRow()->toolTip(), QStringLiteral("Cancel recording"));
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Cancel this recording?"));
        // From "Keep it", which has the focus when the dialog opens, over to "Cancel recording".
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        // Four lines become two: the heading "SCHEDULED" goes with its last row, and the heading
        // and row of the file stay.
        QTRY_COMPARE(r.texts().size(), 2);
        // The time is read from the file, as the system's clock stamps it and not the rig's. 48 KB
        // shows as "0 MB".
        QCOMPARE(r.texts(), (QStringList{"ON THIS DEVICE", "  Evening News · News Two | "
                                                            + RecordingsTexts::when(QFileInfo(file).lastModified()) + " · 0 MB"}));
        QVERIFY(r.app.recorder->engine().jobs().isEmpty());
        QCOMPARE(QFileInfo(file).size(), qint64(48 * 1024));
    }

    // Changing the recording folder hides the files of the old one at the next load.
    void changedFolderHidesOldFiles()
    {
        ScreenRig r;
        QVERIFY(!r.recordedFile(r.news, "Evening News", 16 * 1024).isEmpty());
        r.openLoaded();
        QCOMPARE(r.texts().size(), 2);
        r.pages->navigator()->popToFirst();
        RecorderAppRig::settle();
        QTemporaryDir other;
        // The old folder keeps its file. The page lists the folder that is set when it loads, and
        // that one is empty.
        QVERIFY(awaitTask(r.app.state().settings().playback().setRecordFolder(other.path())).ok());
        r.openLoaded();
        QVERIFY(r.screen()->findChild<QLabel *>("recordings-empty")->isVisibleTo(r.screen()));
    }

    // Cancelling a series asks with its title; yes removes the rule and its recordings.
    void cancelASeries()
    {
        ScreenRig r;
        // The rule takes the title without its season and episode mark, so both the row and the
        // question say "Harbour Lights".
        const SeriesRecordingRule rule = SeriesRecordingRule::fromProgramme("live:1", r.app.folder, "Harbour Lights S02E11");
        QVERIFY(awaitTask(r.app.recorder->saveSeriesRule(rule)).ok());
        r.openLoaded();
        QCOMPARE(r.texts(), (QStringList{"SERIES RECORDINGS",
                                         "  Harbour Lights | Future matching episodes will be recorded automatically"}));
        QCOMPARE(r.screen()->lines().at(1).icon, RecordingIcon::series);
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Cancel this series recording?"));
        QCOMPARE(r.app.dialogText(),
                 QStringLiteral("Future episodes of Harbour Lights will not be recorded. Recordings already made are kept."));
        QCOMPARE(r.app.dialogButtons().at(1)->text(), QStringLiteral("Cancel series"));
        RecorderAppRig::press(Qt::Key_Escape); // dismissed: no
        QVERIFY(!awaitTask(r.app.recorder->seriesRules()).value->isEmpty());
        QTRY_VERIFY(ScreenRig::focusedRow());
        QTRY_VERIFY(!ScreenRig::focusedRow()->isPressed()); // its press flash is over
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Cancel this series recording?"));
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        // The rule was the one thing listed, so without it the page goes back to its empty text.
        QTRY_VERIFY(r.screen()->findChild<QLabel *>("recordings-empty")->isVisibleTo(r.screen()));
        QVERIFY(awaitTask(r.app.recorder->seriesRules()).value->isEmpty());
    }

    // Deleting a file asks first; a file the system refuses to delete gives the message and
    // the list is read again.
    void deleteAFile()
    {
        ScreenRig r;
        const QString file = r.recordedFile(r.news, "Evening News", 16 * 1024);
        r.openLoaded();
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Right);
        QCOMPARE(ScreenRig::focusedRow()->toolTip(), QStringLiteral("Delete"));
        RecorderAppRig::press(Qt::Key_Return);
        QCOMPARE(r.app.dialogTitle(), QStringLiteral("Delete this recording?"));
        QCOMPARE(r.app.dialogText(), "Evening News · News Two\n" + RecordingsTexts::when(QFileInfo(file).lastModified()) + " · 0 MB");
        QCOMPARE(r.app.dialogButtons().at(0)->text(), QStringLiteral("Cancel"));
        QCOMPARE(r.app.dialogButtons().at(1)->text(), QStringLiteral("Delete"));

        // The recording folder changed while the page was open: the file is no longer one of its
        // folder, so it is not deleted; the reload lists the new folder's (none).
        QTemporaryDir other;
        // The question is already open when the folder changes, so a check made on opening it
        // would have passed. The refusal has to come from a check made after the answer, against
        // the folder set by then.
        QVERIFY(awaitTask(r.app.state().settings().playback().setRecordFolder(other.path())).ok());
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_COMPARE(r.snack(), QStringLiteral("Couldn't delete it. Try again."));
        QVERIFY(QFileInfo::exists(file));
        QTRY_VERIFY(r.screen()->findChild<QLabel *>("recordings-empty")->isVisibleTo(r.screen()));
        // Without a folder in the settings the default one is used again, and the file is in it.
        QVERIFY(awaitTask(r.app.state().settings().playback().setRecordFolder(std::nullopt)).ok());
        // Nothing on the page asks for a reload here, so the test does it. The focus stays on the
        // back arrow, where the empty list had put it, and Down has to bring it to the new row.
        QVERIFY(awaitTask(r.screen()->load()).ok());
        QTRY_COMPARE(ScreenRig::focusName(), QStringLiteral("recordings-back"));
        RecorderAppRig::press(Qt::Key_Down); // from the back arrow to the row

        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(!QFileInfo::exists(file));
        QTRY_VERIFY(r.screen()->findChild<QLabel *>("recordings-empty")->isVisibleTo(r.screen()));
    }

    // A smart recording goes from its delete button at once, without a question.
    void removeASmartRecording()
    {
        ScreenRig r;
        r.keepSmart("Late Film", RecorderAppRig::at(15, 0), RecorderAppRig::at(16, 30));
        r.openLoaded();
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Right);
        RecorderAppRig::press(Qt::Key_Return);
        QVERIFY(!r.app.dialog());
        // The reminders have changed by the time the key press returns, so a plain check is
        // enough; the page follows later and is waited for.
        QVERIFY(r.app.state().reminders().smartRecordings().isEmpty());
        QTRY_VERIFY(r.screen()->findChild<QLabel *>("recordings-empty")->isVisibleTo(r.screen()));
    }

    // OK on a file plays it on the real player as a file of this device, from its start and
    // without keeping a resume point.
    void playAFile()
    {
        ScreenRig r;
        const QString file = r.recordedFile(r.news, "Evening News", 200 * 1024);
        r.openLoaded();
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<PlayerScreen *>(r.pages->navigator()->top()));
        auto *player = qobject_cast<PlayerScreen *>(r.pages->navigator()->top());
        // A reference into the player, good while its page is open. That is why the key is copied
        // before Escape closes the page and the library is asked about it.
        const Playable &entry = player->core().current();
        QCOMPARE(entry.url, QFileInfo(file).absoluteFilePath());
        QCOMPARE(entry.key, "rec:" + entry.url);
        QVERIFY(entry.localFile);
        QVERIFY(!entry.isLive);
        QCOMPARE(entry.title, QStringLiteral("Evening News · News Two"));
        QVERIFY(!player->core().page().startAt);
        // A position past 0 shows that the real player has got going with the file. Starting and
        // closing it take real time, hence the longer limits of 10 and 30 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(player->core().position() > 0ms, 10'000);
        QVERIFY(!player->core().error());
        const QString key = entry.key;
        RecorderAppRig::press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<RecordingsScreen *>(r.pages->navigator()->top()), 30'000);
        QVERIFY(!r.app.state().library().resume(key));
    }

    // A smart recording plays from the archive; one still on, or of a channel no longer in the
    // list, gives its message.
    void playSmartRecordings()
    {
        ScreenRig r;
        // Served under the id of the replay channel, "3", and before a row is pressed, because the
        // player asks for it at once.
        r.app.rig.server.serve("/archive/3.ts", PlayerRig::liveRoute());
        r.keepSmart("Late Film", RecorderAppRig::at(15, 0), RecorderAppRig::at(16, 30));
        // At 17:00 on the rig's clock Late Film is over and On Now has half an hour to go. The
        // later start is listed first, so On Now gets the focus and Late Film is one Down away.
        r.keepSmart("On Now", RecorderAppRig::at(16, 45), RecorderAppRig::at(17, 30));
        r.openLoaded();
        QCOMPARE(r.texts(), (QStringList{"FROM CATCH-UP", "  On Now · Replay Three | On now, ready at 17:30",
                                         "  Late Film · Replay Three | 1 Mar 15:00 · ready until 4 Mar"}));
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_COMPARE(r.snack(), QStringLiteral("It can be watched once it has been on."));
        RecorderAppRig::press(Qt::Key_Down);
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<PlayerScreen *>(r.pages->navigator()->top()));
        auto *player = qobject_cast<PlayerScreen *>(r.pages->navigator()->top());
        QVERIFY(player->core().current().url.contains(QStringLiteral("/archive/3")));
        QVERIFY(!player->core().current().localFile);
        // Back leaves the player (a first Back may only wake its controls).
        for (int i = 0; i < 3 && !qobject_cast<RecordingsScreen *>(r.pages->navigator()->top()); ++i) {
            // The loop stops as soon as the recordings page is back on top; one Escape more would
            // close that page as well.
            RecorderAppRig::press(Qt::Key_Escape);
            QTest::qWaitFor([&] { return qobject_cast<RecordingsScreen *>(r.pages->navigator()->top()) != nullptr; }, 10'000);
        }
        QVERIFY(qobject_cast<RecordingsScreen *>(r.pages->navigator()->top()));

        // The channel leaves the list while its smart recordings stay, so the row can still be
        // pressed but there is no channel left to play it from.
        r.app.rig.useChannels({r.city, r.news});
        RecorderAppRig::settle();
        QTRY_VERIFY(ScreenRig::focusedRow());
        RecorderAppRig::press(Qt::Key_Return);
        QTRY_COMPARE(r.snack(), QStringLiteral("This channel isn't in your list any more."));
    }

    // All four sections in order, walked by the keys; the pictures at both sizes show the
    // record dot in the danger colour, the amber replay icon and the accent headings; rows are
    // made only for what is in view.
    void allSectionsByKeys()
    {
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            for (const bool colourSafe : {false, true}) {
                ScreenRig r(size);
                // Chosen before the page opens, so that its icons are drawn with these colours
                // from the start.
                r.app.rig.kit.theme().setColourSafe(colourSafe);
                // With the 40 files made below and the one that is still growing, this comes to 42
                // rows under "ON THIS DEVICE".
                QVERIFY(!r.recordedFile(r.city, "Morning Show", 16 * 1024).isEmpty());
                for (int i = 0; i < 40; ++i) {
                    QFile f(r.app.folder + QStringLiteral("/Old-Show-%1-202602011700.ts").arg(i, 2, 10, QLatin1Char('0')));
                    QVERIFY(f.open(QIODevice::WriteOnly));
                    f.write(QByteArray(1024, 'x'));
                }
                r.app.serveStalling("2", 16 * 1024);
                QCOMPARE(r.app.schedule(r.news, RecorderAppRig::programme("Evening News", RecorderAppRig::at(17, 0),
                                                                           RecorderAppRig::at(18, 30))),
                         RecordOutcome::scheduled);
                QVERIFY(awaitTask(r.app.recorder->saveSeriesRule(
                                      SeriesRecordingRule::fromProgramme("live:1", r.app.folder, "Harbour Lights")))
                            .ok());
                r.keepSmart("Late Film", RecorderAppRig::at(15, 0), RecorderAppRig::at(16, 30));
                RecordingsScreen *screen = r.openLoaded();
                QStringList headings;
                for (const RecordingsLine &line : screen->lines()) {
                    if (line.kind == RecordingsLine::Kind::heading)
                        headings << line.title;
                }
                QCOMPARE(headings, (QStringList{"SERIES RECORDINGS", "SCHEDULED", "FROM CATCH-UP", "ON THIS DEVICE"}));
                QTRY_COMPARE(ScreenRig::focusName(), QStringLiteral("recordings-row-") + screen->lines().at(1).key);

                const QString tag = QStringLiteral("%1%2").arg(size.width()).arg(colourSafe ? "-colour-safe" : "");
                const QImage shot = r.shoot(QStringLiteral("recordings-sections-") + tag);
                const qreal dpr = shot.devicePixelRatio();
                // Gives the place of a row's icon in the shot: it starts 18 units into the row, is
                // 30 wide and reaches 14 above and below the middle. Widget positions are logical,
                // so they are multiplied by the shot's device pixel ratio.
                const auto iconArea = [&](const QString &key) {
                    RecordingsLineTile *tile = tileOf(screen, key);
                    if (!tile)
                        return QRect();
                    const QPoint at = tile->mapTo(r.app.rig.scope, QPoint(0, 0));
                    return QRect(QPointF(at.x() + Ui::u(18), at.y() + tile->height() / 2.0 - Ui::u(14)).toPoint() * dpr,
                                 QSize(qRound(Ui::u(30) * dpr), qRound(Ui::u(28) * dpr)));
                };
                QVERIFY(anyNear(shot, iconArea(screen->lines().at(3).key), N3::danger()));
                // The colour-safe theme draws this icon in blue instead of amber, so the expected
                // value depends on the round. The danger and accent colours are asked from N3 and
                // need no such choice.
                QVERIFY(anyNear(shot, iconArea(screen->lines().at(5).key),
                                colourSafe ? QColor::fromRgba(0xFF56B4E9) : QColor::fromRgba(0xFFF5B83D)));
                QVERIFY(anyNear(shot, iconArea(screen->lines().at(1).key), N3::accent()));
                const auto *heading = screen->findChild<RecordingsLineTile *>(QStringLiteral("recordings-heading"));
                QVERIFY(heading);
                const QPoint hat = heading->mapTo(r.app.rig.scope, QPoint(0, 0));
                QVERIFY(anyNear(shot, QRect(hat * dpr, heading->size() * dpr), N3::accent()));

                // Down through every row, the headings passed over; the rows made stay bounded.
                QStringList walked{ScreenRig::focusName()};
                // 45 rows take 44 presses to reach the last, and one more that leaves the focus
                // where it is and ends the loop. 50 leaves room for that and still stops a walk
                // that goes round in circles.
                for (int i = 0; i < 50; ++i) {
                    RecorderAppRig::press(Qt::Key_Down);
                    if (ScreenRig::focusName() == walked.last())
                        break;
                    walked << ScreenRig::focusName();
                }
                QVERIFY2(walked.size() == 45, qPrintable(walked.join(u'\n'))); // 1 series, 1 scheduled, 1 smart, 42 files (the growing one too)
                // The focus was on 45 rows, yet fewer than 30 were built: a list that made a tile
                // for every line would fail here.
                QVERIFY2(screen->rowsBuilt() < 30, qPrintable(QString::number(screen->rowsBuilt())));
                r.shoot(QStringLiteral("recordings-end-") + tag);
                // 44 presses lead back to the first row and one more to the back arrow, again
                // within the 50 allowed.
                for (int i = 0; i < 50 && ScreenRig::focusName() != QStringLiteral("recordings-back"); ++i)
                    RecorderAppRig::press(Qt::Key_Up);
                QCOMPARE(ScreenRig::focusName(), QStringLiteral("recordings-back"));
                RecorderAppRig::press(Qt::Key_Down);
                QVERIFY(ScreenRig::focusedRow());
                RecorderAppRig::press(Qt::Key_Escape);
                QTRY_COMPARE(r.pages->navigator()->depth(), 1);
            }
        }
    }
};

LURO_TEST(TestRecordingsScreen)

#include "tst_recordings_screen.moc"
