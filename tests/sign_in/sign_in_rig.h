#pragma once

#include "support/await.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include "services/storage/profile_store.h"
#include "state/viewers.h"

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

// The program's sign-in services with what a test wants to see and steer: the PIN prompt's answer, the
// snack bars, the connection checks and film steps asked for, the program's end, and the profile
// dialog (which adds a profile while addsLeft says so).
class RecordingSignInServices final : public ProgramSignInServices
{
public:
    std::optional<bool> pinAnswer; // none: no prompt is expected
    std::optional<QString> bootErrorText; // what a failed start-up left
    QStringList askedPins;
    QStringList snacks;
    QList<ProviderConfig> checked;
    QList<VodStep> vodSteps;
    bool vodAnswer = false;
    int firstRunHomes = 0;
    int firstSetups = 0;
    bool realFirstSetup = false; // the program's first set-up runs instead of being counted
    int exits = 0;
    struct EditorCall
    {
        std::optional<QString> profileId; // none: a new profile
        bool firstRun = false;
    };
    QList<EditorCall> editorCalls;
    int addsLeft = 0; // the next new-profile dialogs that add a profile

    QCoro::Task<bool> askPin(QWidget *, QString pin) override
    {
        askedPins << pin;
        co_return pinAnswer.value_or(false);
    }
    void showSnack(QWidget *context, const QString &text) override
    {
        snacks << text;
        ProgramSignInServices::showSnack(context, text);
    }
    void showSnackFor(QWidget *context, const QString &text, std::chrono::milliseconds shown) override
    {
        snacks << text;
        ProgramSignInServices::showSnackFor(context, text, shown);
    }
    void exitProgram() override { ++exits; }
    QCoro::Task<void> showProfileEditor(QWidget *context, std::optional<Profile> profile, bool firstRun) override
    {
        recordEditor(profile, firstRun);
        if (profile || addsLeft <= 0)
            co_return;
        --addsLeft;
        auto adding = AppScope::read(context).viewers().addProfile(1, false, QStringLiteral("Person %1").arg(editorCalls.size()));
        co_await std::move(adding);
    }
    QCoro::Task<void> openConnectionHealth(QWidget *, ConnectionChecker::Limits, ProviderConfig config) override
    {
        checked << config;
        co_return;
    }
    QCoro::Task<bool> vodLogin(QWidget *, VodStep step) override
    {
        vodSteps << step;
        co_return vodAnswer;
    }
    QCoro::Task<void> applyFirstRunHome(AppState &) override
    {
        ++firstRunHomes;
        co_return;
    }
    QCoro::Task<void> firstSetupSteps(QWidget *context) override
    {
        ++firstSetups;
        if (realFirstSetup) {
            auto steps = ProgramSignInServices::firstSetupSteps(context);
            co_await std::move(steps);
        }
    }
    std::optional<QString> bootError(const AppState &) override { return bootErrorText; }

private:
    void recordEditor(const std::optional<Profile> &profile, bool firstRun)
    {
        EditorCall call;
        if (profile)
            call.profileId = profile->id();
        call.firstRun = firstRun;
        editorCalls.append(call);
    }
};

// A state object over fresh settings with an in-memory secure store, under an AppScope with a
// Navigator, in a window of the given size.
struct SignInRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AppState> state;
    RecordingSignInServices services;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;

    // parts: changes to the state's parts (the backup's file chooser and restart, ...).
    explicit SignInRig(FormFactor form = FormFactor::desktop, QSize window = QSize(1280, 720),
                       const std::function<void(AppStateParts &)> &parts = {});
    ~SignInRig();

    // The page as the root view shows it (no flags) or pushed with flags; shown and settled.
    LoginScreen *openPage(LoginScreen::Flags flags = {});
    // An empty first page, shown and active, for pages a test pushes above it.
    void showEmptyStack();
    // Lets queued work and the fake servers' replies run until the condition holds (at most a
    // few seconds of real time).
    static bool waitFor(const std::function<bool()> &condition, int ms = 8000);
    static void settle();
};

// What the root view does when the first-run notice is accepted: "noticeAccepted",
// "remoteGuidePending" and "firstSetupOwed" set, then the state's listeners told.
QCoro::Task<void> acceptNotice(AppState &state);
bool noticeAccepted(const AppState &state);

// Types text into a field's editor as keys.
void typeInto(QWidget *field, const QString &text);
// Types into the focused text field as the user would: on a TV OK opens it first.
void typeHere(const QString &text);
// Presses the key on whatever has focus, then lets the page settle.
void press(Qt::Key key);
// Presses the focused text field's action key (Return); on a TV OK opens a closed field first.
void actionKey();
// Whether the focus is on the widget with the key (objectName) or inside it.
bool focusIsIn(const QString &key);
// Whether some pixel of the picture inside the widget's box is near the colour.
bool colourInside(const QImage &shot, const QWidget *window, const QWidget *widget, const QColor &colour,
                  int tolerance = 30);
// Lets the window settle and saves its picture as <name>.png in the screenshot folder.
QImage shoot(QWidget *window, const QString &name);
