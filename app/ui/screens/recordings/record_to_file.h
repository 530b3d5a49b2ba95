#pragma once

#include "models/media.h"
#include "ui/screens/guide_grid/guide_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AppState;
class QWidget;

// The yes-or-no dialog of recording: the title, the text in a box 520 wide, the no-button (plain,
// "Cancel" unless named) and, when a yes-text is given, the yes-button after it (filled, with the
// first focus; else the no-button has it). Texts come translated. Answers true for yes, false for
// no and none when dismissed.
QCoro::Task<std::optional<bool>> askRecording(QWidget *context, QString title, QString text,
                                              std::optional<QString> yes, QString no = {});

// A size as the recording messages give it: "245 MB" below a GiB, else "2.9 GB".
QString recordingSize(qint64 bytes);

// Recording a guide programme of a live channel to a file, with the notices and dialogs it
// takes: the single-stream notice, the channel check, a conflict with the recordings already
// scheduled (replacing them, when the user asks, only once the new one is known to fit the
// drive) and too little space. UI thread only.
class RecordToFile final : public QObject, public GuideRecorder
{
    Q_OBJECT
public:
    explicit RecordToFile(AppState &state, QObject *parent = nullptr);

    // True when the programme (and, for a series, its rule) is scheduled. Every wait is followed
    // by a look at the view: once it is gone the flow answers false, and what it stored stays.
    QCoro::Task<bool> recordToFile(QWidget *context, MediaItem channel, EpgProgramme programme,
                                   bool series) override;
    bool isScheduled(const QString &channelKey, const QDateTime &start) const override;

private:
    AppState &m_state;
};
