#pragma once

#include "services/backup/found_backup.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class AppState;
class LoginScreen;
class SignInServices;

// The welcome view's flows on one sign-in page: the search for the automatic backup when the
// page starts, "Start free", finding or picking a backup and loading it (the form's "Load master
// profile" too), and the Back key of the welcome view, which ends the program when pressed twice
// within 2 seconds. A child of its page, so it goes with it; every step after a wait checks that
// the page still exists. UI thread only.
class WelcomeRestore final : public QObject
{
    Q_OBJECT
public:
    // How long the second Back may wait.
    static constexpr std::chrono::milliseconds kExitArmed{2000};

    // The page's flows, made on first use. The services must outlive the page.
    static WelcomeRestore &of(LoginScreen &page, SignInServices &services);

    const std::optional<FoundBackup> &foundBackup() const { return m_found; }
    bool exitArmed() const { return m_exitArmed; }

    // The search at start, once: not on a page that adds something, nor where automatic backups
    // do not exist. A backup found while the page lives becomes the found backup.
    void searchAtStart();
    // "Start free": the first run's home when no layout was chosen yet, the profile set-up marked
    // done, then the source choice.
    QCoro::Task<void> beginFree();
    // "Load master profile" without a found backup: the automatic backup, else the file chooser.
    QCoro::Task<void> findBackup();
    // "Choose a different backup": the file chooser.
    QCoro::Task<void> pickProtectedBackup();
    // The household unlocked, the backup's password copies opened, its own PIN asked, the form
    // filled from its login, then the restore, which starts the program again.
    QCoro::Task<void> loadBackup(FoundBackup found);
    // The form's "Load master profile": the found backup, else findBackup().
    QCoro::Task<void> loadMaster();
    // "No, start fresh": the card goes.
    void startFresh();
    // Back on the welcome view: the program ends when armed, else it arms for 2 seconds.
    void backKey();

Q_SIGNALS:
    // The found backup or the exit arming changed.
    void changed();
    // The search at start found a backup; its card's load button takes the focus.
    void backupFound();

private:
    WelcomeRestore(LoginScreen &page, SignInServices &services);
    AppState &state() const;
    QCoro::Task<void> search();
    QCoro::Task<void> disarmLater(quint64 generation);
    // The message of a failure to find or pick a backup.
    void showFailure(std::exception_ptr failure);

    QPointer<LoginScreen> m_page;
    SignInServices &m_services;
    std::optional<FoundBackup> m_found;
    bool m_searched = false;
    bool m_exitArmed = false;
    quint64 m_exitGeneration = 0;
};
