/*
 * Builds an app state whose recorder downloads from the fake stream server, and lets a test read
 * and work the dialogs that recording brings up. The constructor hands the player rig a factory
 * that moves the recorder into the state's parts; only a plain pointer to it is kept here. A test
 * serves a stream, schedules a programme and moves the manual clock, and settle() gives queued
 * work its turns.
 */
#include "recorder_app_rig.h"

#include "platform/detach.h"
#include "services/storage/kv_store.h"
#include "ui/kit/widgets/overlay_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace {

QCoro::Task<qint64> answerBytes(qint64 bytes)
{
    co_return bytes;
}

QCoro::Task<std::optional<QString>> answerUrl(QString url)
{
    co_return url;
}

// Owns both the task and a share of the slot, so the answer has somewhere to go even if the test
// has dropped its own pointer.
QCoro::Task<void> keep(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> out)
{
    const bool answer = co_await std::move(task);
    *out = answer;
}

} // namespace

std::shared_ptr<std::optional<bool>> started(QCoro::Task<bool> task)
{
    // Stays empty until the task ends, which lets a test tell no answer yet from an answer of
    // false.
    auto out = std::make_shared<std::optional<bool>>();
    detach(keep(std::move(task), out), QStringLiteral("test flow"));
    return out;
}

RecorderAppRig::RecorderAppRig()
    : folder(dir.path() + QStringLiteral("/Recordings")), rig([this](AppStateParts &parts) {
          // Runs while rig itself is being constructed: folder and recorder are declared before
          // rig and so already exist, and recorder is set once rig is built.
          ProgramRecorder::Options options;
          options.engine.clock = &rig.clock;
          options.engine.timers = &rig.timers;
          options.engine.defaultFolder = folder;
          options.engine.separator = QLatin1Char('/');
          // Reads free at each question, so a test can change it after construction.
          options.engine.freeBytes = [this](QString) { return answerBytes(free); };
          auto made = std::make_unique<ProgramRecorder>(std::move(options));
          recorder = made.get();
          parts.recorder = std::move(made);
      })
{
    rig.clock.set(at(17, 0));
    const QString base = rig.server.url("/live/").toString();
    // Takes what follows the first colon of the key: "live:7" is fetched from /live/7.ts.
    recorder->setUrlFor([base](QString key) { return answerUrl(base + key.section(QLatin1Char(':'), 1) + QStringLiteral(".ts")); });
}

RecorderAppRig::~RecorderAppRig()
{
    // The destructor's body runs before the members are destroyed, so delayed store writes are
    // made while the recorder still exists.
    KvStore::flushAllNow();
}

MediaItem RecorderAppRig::channel(const QString &id, const QString &name)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = name, .categoryId = QStringLiteral("g1")});
}

EpgProgramme RecorderAppRig::programme(const QString &title, QDateTime start, QDateTime end)
{
    EpgProgramme p;
    p.title = title;
    p.start = std::move(start);
    p.end = std::move(end);
    return p;
}

RecordOutcome RecorderAppRig::schedule(const MediaItem &channel, const EpgProgramme &programme, int allowed)
{
    ScheduledRecording recording{.id = RecordingIds::recordingId(channel.key(), programme.start),
                                 .channelKey = channel.key(),
                                 .title = programme.title + QStringLiteral(" · ") + channel.name(),
                                 .start = programme.start,
                                 .end = programme.end,
                                 .file = DesktopRecorder::fileName(programme.title + u' ' + channel.name(), programme.start),
                                 .folder = folder};
    auto out = awaitTask(recorder->schedule(recording, allowed));
    rig.timers.advance(std::chrono::milliseconds(0)); // a start that has come fires now
    return out.ok() ? *out.value : RecordOutcome::conflict;
}

void RecorderAppRig::serveStalling(const QString &id, qsizetype bytes)
{
    FakePlayerServer::Route route;
    route.body = PlayerFixtures::files().live;
    route.stallAfter = bytes;
    rig.server.serve("/live/" + id.toUtf8() + ".ts", route);
}

void RecorderAppRig::settle()
{
    // Work done in one round may queue more, so there are several; a chain longer than four rounds
    // is not waited for.
    for (int i = 0; i < 4; ++i) {
        ManualTimers::settle();
        QCoreApplication::processEvents();
    }
}

OverlayDialog *RecorderAppRig::dialog() const
{
    const QList<OverlayDialog *> all = QApplication::activeWindow()
                                           ? QApplication::activeWindow()->findChildren<OverlayDialog *>()
                                           : rig.scope->findChildren<OverlayDialog *>();
    for (OverlayDialog *d : all) {
        if (d->isVisible())
            return d;
    }
    return nullptr;
}

QString RecorderAppRig::dialogTitle() const
{
    OverlayDialog *d = dialog();
    return d ? d->findChild<QLabel *>(QStringLiteral("dialog-title"))->text() : QString();
}

QString RecorderAppRig::dialogText() const
{
    OverlayDialog *d = dialog();
    return d ? d->findChild<QLabel *>(QStringLiteral("dialog-text"))->text() : QString();
}

QList<QPushButton *> RecorderAppRig::dialogButtons() const
{
    OverlayDialog *d = dialog();
    if (!d)
        return {};
    QList<QPushButton *> buttons = d->findChildren<QPushButton *>();
    // findChildren follows the object tree, not the layout, so the order on screen comes from the
    // global x positions.
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    return buttons;
}

void RecorderAppRig::press(Qt::Key key)
{
    QWidget *to = QApplication::focusWidget();
    if (!to)
        to = QApplication::activeWindow();
    QVERIFY(to);
    QTest::keyClick(to, key);
    settle();
}
