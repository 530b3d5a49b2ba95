#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

class AppState;
class QLabel;
class QPushButton;
class QScrollArea;
struct WatchHistoryEntry;

// The viewing time of a history row: local day/month/four-digit year, two spaces and the 24-hour
// time, whatever the clock setting ("5/3/2024  09:07").
QString historyTime(qint64 updatedMs);

// The page of what the current profile has watched, latest first, each entry with its "Hide from
// history" button (the rows themselves take no focus). It is built again from the library on
// every notice of it, a profile switch included; rows are made as the view or the focus comes
// near them. Back (the key or the arrow) pops it. Made under the state's scope. UI thread only.
class WatchHistoryScreen final : public QWidget
{
    Q_OBJECT
public:
    explicit WatchHistoryScreen(QWidget *parent = nullptr);
    ~WatchHistoryScreen() override;

    // The entries listed, and the rows built so far.
    int entryCount() const { return int(m_entries.size()); }
    int rowsBuilt() const { return int(m_rows.size()); }
    QWidget *backButton() const;

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void grow(int upTo);
    void growIfNear();
    QWidget *makeRow(int index);
    void leave();

    QList<WatchHistoryEntry> m_entries;
    QList<QWidget *> m_rows;
    QPushButton *m_back;
    QWidget *m_bar = nullptr;
    QScrollArea *m_scroll;
    QWidget *m_list;
    QLabel *m_empty;
    int m_rowHeight = 0;
    int m_rowGap = 0;
};

// Pushes the watch history page above the page of the context.
QCoro::Task<void> openWatchHistory(QWidget *context);
