#pragma once

#include "services/settings/saved_account.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include <optional>

class AppState;
class FocusTile;
class PageButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class ServerAddress;
class ServerAddressField;
class SignInServices;
class TvTextField;

// "Users": every saved sign-in as one card (switch to it, edit it, delete it, show its Xtream
// password), "Close" and "Add user". It follows the state and shows every change at once. The
// list is empty while the household lock is on, while the examples run or before a source is
// active. Passwords shown stay shown only while the dialog is open. A second switch is refused
// while one runs. UI thread only.
class UsersDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // Shows the dialog over the context's page stack and completes when it has closed (for
    // "Add user", once the sign-in page has been pushed). The sign-in services serve that page
    // and must outlive it.
    static QCoro::Task<void> show(QWidget *context, SignInServices &signIn);

    UsersDialog(SignInServices &signIn, QWidget *parent = nullptr);

    // The accounts listed now (see the class comment).
    QList<SavedAccount> listed() const;
    const std::optional<QString> &switching() const { return m_switching; }
    const std::optional<QString> &error() const { return m_error; }
    const QSet<QString> &revealed() const { return m_revealed; }
    // The card of an account by its position in the list, or null.
    QWidget *card(int index) const;
    // The widget that takes the focus first.
    QWidget *firstFocus() const { return m_first; }

    void close();

    // The three account actions of a card, each checking after every wait that the dialog is
    // still open.
    QCoro::Task<void> switchTo(SavedAccount account);
    QCoro::Task<void> edit(SavedAccount account);
    QCoro::Task<void> remove(SavedAccount account);

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    AppState &state() const;
    QWidget *makeCard(const SavedAccount &account, int index, bool current, bool first, bool focusReveal);
    void toggleReveal(const QString &id);
    void addUser();

    SignInServices &m_signIn;
    std::optional<QString> m_switching;
    std::optional<QString> m_error;
    QSet<QString> m_revealed;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cards;
    QLabel *m_errorLabel;
    PageButton *m_addUser;
    QList<QWidget *> m_cardWidgets;
    QWidget *m_first = nullptr;
    bool m_built = false;
};

// "Edit user": the account's name, its source's address and login (per kind) and "Cancel" /
// "Save changes". Saving asks about plain HTTP first, then hands the new description to the state;
// the form closes when the state has stored it and shows the failure otherwise. Back closes it at
// any time; a save still running then completes without showing anything. UI thread only.
class UserEditForm final : public OverlayBase
{
    Q_OBJECT
public:
    // Completes when the form has closed.
    static QCoro::Task<void> open(QWidget *context, SavedAccount account);

    explicit UserEditForm(SavedAccount account, QWidget *parent = nullptr);
    ~UserEditForm() override;

    TvTextField *nameField() const { return m_name; }
    ServerAddressField *serverField() const { return m_serverField; }
    TvTextField *addressField() const { return m_address; }
    TvTextField *userField() const { return m_user; }
    TvTextField *passwordField() const { return m_password; }
    TvTextField *guideField() const { return m_guide; }
    TvTextField *macField() const { return m_mac; }
    PageButton *saveButton() const { return m_save; }
    PageButton *cancelButton() const { return m_cancel; }
    bool saving() const { return m_saving; }
    bool passwordHidden() const { return m_passwordHidden; }
    QString errorText() const;

    // The form's save action; does nothing while a save runs.
    void save();
    void close();

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    QCoro::Task<void> saveSteps();
    void setSaving(bool on);
    void setError(const QString &text);
    void flipPassword();

    SavedAccount m_account;
    ServerAddress *m_server = nullptr;
    TvTextField *m_name;
    ServerAddressField *m_serverField = nullptr;
    TvTextField *m_address = nullptr;
    TvTextField *m_user = nullptr;
    TvTextField *m_password = nullptr;
    QWidget *m_eye = nullptr;
    TvTextField *m_guide = nullptr;
    TvTextField *m_mac = nullptr;
    QLabel *m_error;
    PageButton *m_cancel;
    PageButton *m_save;
    bool m_saving = false;
    bool m_passwordHidden = true;
};

// "Delete your master profile too?" with what each answer does: "No, keep master" (focused first)
// or "Yes, delete master" on the danger colour; none when closed without an answer. UI thread only.
class DeleteUserQuestion final : public OverlayBase
{
    Q_OBJECT
public:
    // True for Yes, false for No, none without an answer. Asked before deleting the user of the
    // name...
    static QCoro::Task<std::optional<bool>> ask(QWidget *context, QString name);
    // ...or before signing out.
    static QCoro::Task<std::optional<bool>> askBeforeSignOut(QWidget *context);

    // text: what the answers do, translated.
    explicit DeleteUserQuestion(const QString &text, QWidget *parent = nullptr);

    void close(std::optional<bool> yes);

Q_SIGNALS:
    void answered(std::optional<bool> yes);

protected:
    void cancel() override { close(std::nullopt); }

private:
    static QCoro::Task<std::optional<bool>> askAbout(QWidget *context, QString explanation);

    PageButton *m_no;
};
