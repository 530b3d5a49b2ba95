#pragma once

#include "services/recording/recording_records.h"
#include "ui/screens/recordings/recording_rows.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class Spinner;
class VirtualList;
struct SmartRecording;

// The page of everything recorded or about to be: the series rules, the scheduled recordings
// (those downloading now with the record dot), the smart recordings the source keeps as catch-up
// and the files of the recording folder, each section a heading over a rounded panel of rows in
// one centred column. A row's OK plays, cancels or, for a series, cancels the series; its delete
// button (Right from the row) cancels or deletes. The three recorder lists are read when the
// page is made and after each cancel or delete; every change of the state builds the rows again.
// Rows are made only for what is in view. Back (the key or the arrow) pops it. Made under the
// state's scope. UI thread only.
class RecordingsScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit RecordingsScreen(QWidget *parent = nullptr);
    ~RecordingsScreen() override;

    // Whether the first load has finished.
    bool loaded() const { return m_files.has_value(); }
    const std::vector<RecordingsLine> &lines() const { return m_lines; }
    VirtualList *list() const { return m_list; }
    QWidget *backButton() const;
    // The row tiles made so far (built and pooled).
    int rowsBuilt() const;

    // Reads the three lists again and builds the rows.
    QCoro::Task<void> load();

public Q_SLOTS:
    // Builds the rows from the lists and the state's smart recordings.
    void refresh();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void addSection(const QString &heading, std::vector<RecordingsLine> rows);
    bool isRow(int index) const;
    int firstRow() const;
    void focusFirstRow();
    void leave();
    void startLoad();
    void cancelRecording(ScheduledRecording recording);
    void cancelSeries(SeriesRecordingRule rule);
    void deleteFile(Recording recording);
    void playFile(const Recording &recording);
    void playSmart(SmartRecording recording);

    QCoro::Task<void> askCancel(ScheduledRecording recording);
    QCoro::Task<void> askCancelSeries(SeriesRecordingRule rule);
    QCoro::Task<void> askDelete(Recording recording);
    QCoro::Task<void> openSmart(SmartRecording recording);

    std::optional<QList<Recording>> m_files;
    QList<ScheduledRecording> m_scheduled;
    QList<SeriesRecordingRule> m_series;
    std::vector<RecordingsLine> m_lines;
    bool m_subscribed = false;
    bool m_focusFirst = true;
    quint64 m_loads = 0;
    QPushButton *m_back;
    Spinner *m_spinner;
    QLabel *m_empty;
    VirtualList *m_list;
};

// The recordings page, pushed above the page of the context in a fade; completes when it has
// been closed.
QCoro::Task<void> openRecordings(QWidget *context);
