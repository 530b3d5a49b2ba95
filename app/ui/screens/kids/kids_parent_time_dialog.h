#pragma once

#include "ui/kit/widgets/overlay_base.h"
#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QPushButton;
class SettingsStore;

// The grown-ups dialog of Kids mode, drawn in the kids look over the page stack: "Add content"
// (only with an add-content action), "15 more minutes", "1 more hour", "Daily time limit" and
// "Bedtime" with their current values, "Leave Kids mode", and "Cancel". A bonus, a daily choice
// or a bedtime is stored, then the change action runs and the dialog closes: one change per
// opening. Dismissed choosers and a cancelled time picker leave it open with nothing stored.
// UI thread only.
class KidsParentTimeDialog final : public OverlayBase
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> changed;
        std::function<void()> leave;
        std::function<void()> addContent; // none: no "Add content" row
    };

    KidsParentTimeDialog(const KidsSkin &skin, SettingsStore &settings, Actions actions, QWidget *parent = nullptr);

    // Shows the dialog over the context and completes once it has closed.
    static QCoro::Task<void> open(QWidget *context, KidsSkin skin, SettingsStore &settings, Actions actions);

    // "1 hour"-free texts of the two values: "{0} minutes" or "Off", and "HH:mm" or "Off".
    static QString dailyText(int minutes);
    static QString bedtimeText(int minute);
    // The row of an element key ("kids-bonus-15", ...), or null.
    QPushButton *row(const QString &key) const;
    QWidget *firstFocus() const { return m_first; }
    // A store is under way; further presses wait for it.
    bool busy() const { return m_busy; }
    void close();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    QPushButton *addRow(class QVBoxLayout *list, const QString &key, const QString &title, const QString &value);
    void addDivider(class QVBoxLayout *list);
    QCoro::Task<void> store(QCoro::Task<bool> write);
    QCoro::Task<void> chooseDaily();
    QCoro::Task<void> chooseBedtime();

    KidsSkin m_skin;
    SettingsStore &m_settings;
    Actions m_actions;
    QWidget *m_first = nullptr;
    bool m_busy = false;
    bool m_compact = false;
};
