#pragma once

#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <functional>

class ParentAlertsTile;
class QLabel;
class QPushButton;

// What the parent panel runs.
struct RemoteParentActions
{
    std::function<void()> onUnlock;
    std::function<void(bool allow)> onAnswer;
    std::function<void()> onLock;
    std::function<void()> onAddContent;
};

// The phone remote's parent panel over a paired TV's status: "Add content", the parent-alerts
// row, the error of the last parent command, the line of the child's open request and, while one
// is open, "Unlock parent controls" or "Allow" and "Not now", then "Lock parent controls". It is
// rebuilt in place on every status change. UI thread only.
class RemoteParentControls final : public QWidget
{
    Q_OBJECT
public:
    explicit RemoteParentControls(RemoteParentActions actions, QWidget *parent = nullptr);

    void setStatus(const QJsonObject &status);

    QPushButton *addContentButton() const { return m_add; }
    QPushButton *unlockButton() const { return m_unlock; }
    QPushButton *allowButton() const { return m_allow; }
    QPushButton *notNowButton() const { return m_notNow; }
    QPushButton *lockButton() const { return m_lock; }
    ParentAlertsTile *alertsTile() const { return m_alerts; }
    // The error line (empty when hidden), the status line and the request's note (the locked
    // line is shown above it while "locked").
    QString errorText() const;
    QString statusLine() const;
    QString requestNote() const;
    bool showsLockedLine() const;
    QWidget *firstFocus() const;

private:
    RemoteParentActions m_actions;
    QPushButton *m_add;
    ParentAlertsTile *m_alerts;
    QLabel *m_error;
    QLabel *m_status;
    QLabel *m_lockedLine;
    QLabel *m_note;
    QPushButton *m_unlock;
    QPushButton *m_allow;
    QPushButton *m_notNow;
    QPushButton *m_lock;
};
