#pragma once

#include "services/sources/provider_config.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class AppState;
class LoginForm;
class QLabel;
class QStackedLayout;
class ServerAddress;
class SignInServices;
class SourceChoiceView;

// The page on which the user connects a source: the welcome view, the source choice ("My TV
// service", "My media server at home", "See examples", "Not now") and the sign-in form for an
// Xtream-style address and login, a playlist link with an optional guide address, or a portal
// with a device MAC. The root view shows it without flags while signed out; other screens push
// it to add a source or an extra TV account, and then it closes itself when done.
//
// Every flow keeps the page busy while it runs (a second one does not start) and checks after
// each wait that the page still exists. Made under an AppScope. UI thread only.
class LoginScreen final : public QWidget
{
    Q_OBJECT
public:
    struct Flags
    {
        bool addingSource = false;      // a source is added while the app is in use
        bool addingLiveAccount = false; // an extra TV account joins the live list
        bool startAtSourceChoice = false;
    };
    enum class View { welcome, sourceChoice, form };

    // The services must outlive the page; parent must lie under an AppScope.
    LoginScreen(SignInServices &services, Flags flags, QWidget *parent);
    ~LoginScreen() override;

    const Flags &flags() const { return m_flags; }
    bool adding() const { return m_flags.addingSource || m_flags.addingLiveAccount; }
    View view() const;
    ProviderKind kind() const { return m_kind; }
    bool showAllKinds() const { return m_showAllKinds; }
    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }
    // The page's own message; the form shows the boot error when there is none.
    const std::optional<QString> &message() const { return m_message; }
    // The source whose sign-in failed last; "Check this connection" checks it.
    const std::optional<ProviderConfig> &checkConfig() const { return m_checkConfig; }
    ServerAddress &serverAddress() const { return *m_address; }
    LoginForm *form() const { return m_form; }

    // The sign-in flow with the form's inputs, or with a preset that replaces them. Reports
    // through the message and the snack bar, never to the caller.
    QCoro::Task<void> signIn(std::optional<ProviderConfig> preset = std::nullopt);
    // True when the caller may go on: the household is not locked, or its PIN was typed and the
    // lock is cleared.
    QCoro::Task<bool> unlockHousehold();
    void selectProviderKind(ProviderKind kind);
    // Switches to the playlist form when the server box holds a playlist link.
    void recogniseSource();
    void clearDetails();
    void backFromProvider();
    void showSourceChoice();
    void openForm();
    QCoro::Task<void> seeExamples();
    QCoro::Task<void> skipSource();
    QCoro::Task<void> openMediaServer();
    // "Check this connection": the connection check of the source whose sign-in failed.
    QCoro::Task<void> checkConnection();
    void togglePassword();
    void setPasswordHidden(bool hidden);
    // Marks a flow of the page as running (a second one does not start) or ended.
    void setBusy(bool on);
    // Unfolds the kind selector.
    void showKinds();
    void setMessage(std::optional<QString> message);
    // Clears the page's own message (an input changed since it was given); the boot error stays.
    void dropMessage();
    // Closes a page pushed to add something.
    void closePage();

public Q_SLOTS:
    void refresh();

Q_SIGNALS:
    // The page has shown a change of its state (busy, message, view).
    void refreshed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &state() const;
    // The configuration the form describes; none (with the message set) when something is
    // missing. Raises FormatError for a bad MAC or a bad login file.
    QCoro::Task<std::optional<ProviderConfig>> formConfig();
    void focusFirst();
    void ensureWelcome();

    SignInServices &m_services;
    const Flags m_flags;
    bool m_welcome;
    bool m_chooseSource;
    bool m_cameFromChoice = false;
    ProviderKind m_kind = ProviderKind::xtream;
    bool m_showAllKinds = false;
    bool m_busy = false;
    bool m_passwordHidden = true;
    std::optional<QString> m_message;
    std::optional<ProviderConfig> m_checkConfig;
    ServerAddress *m_address;

    QStackedLayout *m_views;
    QPointer<QWidget> m_welcomeView;
    SourceChoiceView *m_choice;
    LoginForm *m_form;
    QWidget *m_formPage;
    bool m_subscribed = false;
    std::optional<View> m_shownView;
};
