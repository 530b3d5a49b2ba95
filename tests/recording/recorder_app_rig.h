#pragma once

#include "player_rig.h"

#include "support/await.h"

#include "services/recording/program_recorder.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class OverlayDialog;
class QPushButton;

// A state over the fake player server (the player page's rig) whose recorder is the program's
// own on the rig's clock and timers: it records channel "n" from "/live/n.ts" of the server into
// a temporary folder (the default folder), and is told the free space the test sets. The clock
// stands at 17:00 on 1 March 2026. UI thread only.
struct RecorderAppRig
{
    QTemporaryDir dir;
    QString folder;
    qint64 free = -1;
    ProgramRecorder *recorder = nullptr;
    PlayerRig rig;

    RecorderAppRig();
    ~RecorderAppRig();

    static QDateTime at(int h, int m) { return QDateTime(QDate(2026, 3, 1), QTime(h, m)); }
    AppState &state() const { return *rig.state; }
    static MediaItem channel(const QString &id, const QString &name);
    static EpgProgramme programme(const QString &title, QDateTime start, QDateTime end);
    // Schedules a recording of the programme on the channel into the default folder.
    RecordOutcome schedule(const MediaItem &channel, const EpgProgramme &programme, int allowed = 1);
    // The stream "/live/n.ts": `bytes` of the live fixture, then silence with the connection open.
    void serveStalling(const QString &id, qsizetype bytes);

    static void settle();
    // The dialog shown in the window, or null.
    OverlayDialog *dialog() const;
    QString dialogTitle() const;
    QString dialogText() const;
    // The dialog's buttons from left to right.
    QList<QPushButton *> dialogButtons() const;
    // Presses the key on the focused widget and lets the work it starts run.
    static void press(Qt::Key key);
};

// Runs the task without waiting, keeping its answer when it comes.
std::shared_ptr<std::optional<bool>> started(QCoro::Task<bool> task);
