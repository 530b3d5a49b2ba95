#pragma once

#include "services/sources/connection_check.h"
#include "services/sources/provider_config.h"
#include "ui/screens/sign_in/login_inputs.h"
#include "ui/screens/sign_in/phone_setup_panel.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class AppState;
class LoginScreen;
class Profile;
class QWidget;

// What the sign-in page uses of the flows and pages that live elsewhere: the PIN prompt, the
// snack bar, the welcome view with its backup restore, the phone set-up panel, reading pictures
// and files, the connection check page, the film-and-series step and the first set-up. The
// program's one implementation forwards to those that exist. UI thread only.
class SignInServices
{
public:
    virtual ~SignInServices() = default;

    // The PIN prompt for the household PIN; true when the right PIN was typed.
    virtual QCoro::Task<bool> askPin(QWidget *context, QString pin) = 0;
    // A short notice at the foot of the window.
    virtual void showSnack(QWidget *context, const QString &text) = 0;
    // A notice at the foot of the window for the given time; it takes the place of the one shown.
    virtual void showSnackFor(QWidget *context, const QString &text, std::chrono::milliseconds shown) = 0;
    // Ends the program: the welcome view's second Back.
    virtual void exitProgram() = 0;
    // The welcome view of a page not opened to add something; showSourceChoice is its start
    // button's way on to the source choice.
    virtual QWidget *makeWelcomeView(LoginScreen &page, std::function<void()> showSourceChoice) = 0;
    // The form's "Load master profile".
    virtual QCoro::Task<void> loadMasterProfile(LoginScreen &page) = 0;
    // The phone set-up panel beside a wide Xtream form, or null when there is none.
    virtual QWidget *makePhoneSetupPanel(LoginScreen &page, bool featured, bool offerHomeWifi) = 0;
    // "Use a picture of your details or a set-up code".
    virtual QCoro::Task<void> chooseCodePicture(LoginScreen &page) = 0;
    // "Choose a playlist or login file".
    virtual QCoro::Task<void> pickPlaylist(LoginScreen &page) = 0;
    // The connection check page for the source whose sign-in failed.
    virtual QCoro::Task<void> openConnectionHealth(QWidget *context, ConnectionChecker::Limits limits,
                                                   ProviderConfig config) = 0;
    // The film-and-series step; true when it answered that a source was set up.
    enum class VodStep { libraryOnly, afterSignIn };
    virtual QCoro::Task<bool> vodLogin(QWidget *context, VodStep step) = 0;
    // The home of the first run (basic quick set-up values and the pathway layout).
    virtual QCoro::Task<void> applyFirstRunHome(AppState &state) = 0;
    // The steps of the first set-up after a first sign-in.
    virtual QCoro::Task<void> firstSetupSteps(QWidget *context) = 0;
    // The profile dialog for a profile, or for a new one (none); returns when it closes.
    virtual QCoro::Task<void> showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun) = 0;
    // The message a failed start-up left, or none.
    virtual std::optional<QString> bootError(const AppState &state) = 0;
};

// The sign-in services of the program: the PIN prompt, a snack bar of its own, the welcome view
// with the backup restore, the connection check page, the film-and-series step, the picture and
// file inputs, the phone set-up panel, the first set-up, the profile dialog and the start-up's
// message. Not built yet: the home of the first run does nothing. Tests override what they steer.
class ProgramSignInServices : public SignInServices
{
public:
    QCoro::Task<bool> askPin(QWidget *context, QString pin) override;
    void showSnack(QWidget *context, const QString &text) override;
    void showSnackFor(QWidget *context, const QString &text, std::chrono::milliseconds shown) override;
    void exitProgram() override;
    QWidget *makeWelcomeView(LoginScreen &page, std::function<void()> showSourceChoice) override;
    QCoro::Task<void> loadMasterProfile(LoginScreen &page) override;
    QWidget *makePhoneSetupPanel(LoginScreen &page, bool featured, bool offerHomeWifi) override;
    QCoro::Task<void> chooseCodePicture(LoginScreen &page) override;
    QCoro::Task<void> pickPlaylist(LoginScreen &page) override;
    QCoro::Task<void> openConnectionHealth(QWidget *context, ConnectionChecker::Limits limits,
                                           ProviderConfig config) override;
    QCoro::Task<bool> vodLogin(QWidget *context, VodStep step) override;
    QCoro::Task<void> applyFirstRunHome(AppState &state) override;
    QCoro::Task<void> firstSetupSteps(QWidget *context) override;
    QCoro::Task<void> showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun) override;
    std::optional<QString> bootError(const AppState &state) override;

    // What the picture and file inputs use; tests give their own chooser and recogniser.
    void setLoginInputPlatform(LoginInputPlatform platform) { m_inputs = std::move(platform); }
    // What the phone set-up panel uses; tests give a loopback relay, timers and a home address.
    void setPhoneSetupPlatform(PhoneSetupPanelPlatform platform) { m_phone = std::move(platform); }

private:
    LoginInputPlatform m_inputs;
    PhoneSetupPanelPlatform m_phone;
};
