#pragma once

#include "services/storage/profile_store.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class AppState;
class FocusTile;
class PageButton;
class QLabel;
class SettingsListRow;
class TvTextField;

// What the profile dialog works on, fixed when it opens.
struct ProfileEditorValues
{
    QString name;
    int colour = 0;
    bool kids = false;
    bool locked = false;
    bool pinSet = false;   // a grown-ups PIN is set
    bool current = false;  // the edited profile is the current one
    bool firstRun = false; // setting up the first profile after sign-in
};

// The profile dialog: adds a profile (none given), edits or deletes one, or sets up the first
// profile after sign-in. The name (at most 20 characters), eight colour swatches, "Kids profile"
// and, unless that is on, "Lock with the parental PIN" (changed only while a PIN is set); then
// "Delete profile" (an existing profile, not on the first run, while others exist), "Skip for
// now" or "Cancel", and "Save". Nothing is written before "Save" or a delete; every step after
// a wait ends quietly when the dialog has gone. UI thread only.
class ProfileEditor final : public OverlayBase
{
    Q_OBJECT
public:
    static constexpr int kNameLength = 20;

    // The values the dialog starts with for the profile (none: a new one).
    static ProfileEditorValues valuesFor(const AppState &state, const std::optional<Profile> &profile, bool firstRun,
                                         bool pinSet);

    ProfileEditor(AppState &state, std::optional<Profile> profile, ProfileEditorValues values,
                  QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack (or its window); completes when it closes.
    static QCoro::Task<void> open(QWidget *context, std::optional<Profile> profile, ProfileEditorValues values);

    const ProfileEditorValues &values() const { return m_values; }
    QString title() const;
    TvTextField *nameField() const { return m_name; }
    FocusTile *swatch(int index) const { return m_swatches.value(index); }
    SettingsListRow *kidsSwitch() const { return m_kidsRow; }
    SettingsListRow *lockSwitch() const { return m_lockRow; }
    // Null when the dialog offers no delete.
    PageButton *deleteButton() const { return m_delete; }
    PageButton *cancelButton() const { return m_cancel; }
    PageButton *saveButton() const { return m_save; }
    // What "Lock with the parental PIN" shows: on only with the locked flag and a PIN.
    bool lockShownOn() const { return m_values.locked && m_values.pinSet; }

    void chooseColour(int colour);
    void setKids(bool on);
    void setLocked(bool on);
    // "Save" and "Delete profile"; each does nothing while one of them runs.
    QCoro::Task<void> save();
    QCoro::Task<void> remove();
    void close();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    void sync();
    // Runs the steps unless they or others run already.
    QCoro::Task<void> runAlone(QCoro::Task<void> (ProfileEditor::*steps)());
    QCoro::Task<void> saveSteps();
    QCoro::Task<void> removeSteps();
    void failed(const QString &text);

    AppState &m_state;
    std::optional<Profile> m_profile;
    ProfileEditorValues m_values;
    TvTextField *m_name;
    QList<FocusTile *> m_swatches;
    SettingsListRow *m_kidsRow;
    SettingsListRow *m_lockRow;
    QWidget *m_lockLit;
    PageButton *m_delete = nullptr;
    PageButton *m_cancel;
    PageButton *m_save;
    bool m_busy = false;
};

// Opens the profile dialog for the profile (none: a new one) over the context's page stack and
// completes when it has closed. Opens nothing when the context has gone meanwhile.
QCoro::Task<void> showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun = false);

// A question before a destructive action: the safe choice ("<key>-no") has the focus, the action
// ("<key>-yes") is filled in the danger colour; the dialog is named "<key>-question". True for the
// action, false for the safe choice, none when closed otherwise. Texts already translated.
QCoro::Task<std::optional<bool>> askDestructive(QWidget *context, QString key, QString title, QString text,
                                                QString safe, QString action);

// Whether a grown-ups PIN is stored; false when it cannot be read.
QCoro::Task<bool> pinIsSet(AppState &state);

// Without a grown-ups PIN, and while the context is still shown, tells for 6 seconds how to set
// one so that children can't leave Kids mode.
QCoro::Task<void> warnIfNoPin(QWidget *context);
