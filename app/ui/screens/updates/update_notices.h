#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class AppState;

// The layer around the navigation shell that shows the two one-time notices when they are due:
// the remote-key guide after a first set-up on a TV, then the offer of a new version. Neither
// shows during a first set-up, and the offer never while a recording runs; a check runs after
// the first frame and on every change of the update service's offer and of the accounts (where
// the first set-up is told). Must be made under an AppScope. UI thread only.
class UpdateNotices final : public QWidget
{
    Q_OBJECT
public:
    explicit UpdateNotices(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return m_content; }
    // True while a check is at work (a notice may be open).
    bool checking() const { return m_running; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState *state();
    void check();
    QCoro::Task<void> runCheck();

    QWidget *m_content;
    AppState *m_state = nullptr;
    bool m_running = false;
    bool m_firstShown = false;
};
