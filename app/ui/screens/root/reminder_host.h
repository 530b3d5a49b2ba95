#pragma once

#include "state/programme_marks.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AppState;
class QLabel;
class QPushButton;

// The layer over every page that shows a reminder when it becomes due: a card at the top right
// with "Starting at {time}" (or "Starting now"), the programme's title, its channel and the
// buttons Watch and Close. It closes itself after 40 s, with Close, Back or Escape (the focus
// goes back where it was) or with Watch, which opens the player on the channel. Watch is
// disabled for a channel that is no longer known, or that Kids mode or a locked group keeps
// away. It is driven by the state's due reminder alone, and must be made under an AppScope.
// UI thread only.
class ReminderHost final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kShownFor{40'000};

    explicit ReminderHost(QWidget *content, QWidget *parent = nullptr);
    ~ReminderHost() override;

    QWidget *content() const { return m_content; }
    QWidget *card() const { return m_card; }
    QPushButton *watchButton() const { return m_watch; }
    QPushButton *closeButton() const { return m_close; }
    const std::optional<Reminder> &shown() const { return m_shown; }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState *state();
    void onDue();
    void fill(const Reminder &reminder);
    // Closes the pop-up; with restore, the focus goes back to where it was before.
    void dismiss(bool restore = true);
    QCoro::Task<void> watch();
    QCoro::Task<void> closeLater(quint64 generation);
    // Whether Watch may open the channel: known, and in the live list or merely hidden there.
    bool watchable(const Reminder &reminder);
    QWidget *pageHost() const;
    void place();

    QWidget *m_content;
    QWidget *m_card;
    QLabel *m_when;
    QLabel *m_title;
    QLabel *m_channel;
    QPushButton *m_watch;
    QPushButton *m_close;
    AppState *m_state = nullptr;
    std::optional<Reminder> m_shown;
    QPointer<QWidget> m_before;
    quint64 m_timer = 0; // the running auto-close wait; moved on to cancel it
};
