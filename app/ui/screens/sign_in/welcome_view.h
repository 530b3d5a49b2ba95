#pragma once

#include "services/backup/found_backup.h"

#include <QWidget>

#include <functional>

class LoginScreen;
class PageButton;
class QLabel;
class QVBoxLayout;
class SignInServices;
class WelcomeRestore;
class Wordmark;

// The card of the automatic backup found on the device: "Would you like to load your master
// profile?", when it was saved and whose login it holds (no user name and no profile names under
// the household lock), and "Yes, load master profile", "Choose a different backup" and "No, start
// fresh". Drawn on the surface colour with an accent edge. UI thread only.
class BackupCard final : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> load;
        std::function<void()> chooseOther;
        std::function<void()> startFresh;
    };

    BackupCard(const FoundBackup &found, bool householdLocked, Actions actions, QWidget *parent = nullptr);

    // The card's text for a backup: when it was saved and whose login, or that it is locked.
    static QString cardText(const FoundBackup &found, bool householdLocked);
    // "Profiles: …", or empty when there are none to show.
    static QString profilesText(const FoundBackup &found, bool householdLocked);

    void setBusy(bool busy);

    PageButton *load;
    PageButton *chooseOther;
    PageButton *startFresh;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The welcome view of the sign-in page: the wordmark, the backup card when a backup was found,
// "Welcome. How would you like to start?", "Start free", "Load master profile" (where automatic
// backups exist and none was found) and the page's message or the start-up's. Back twice within
// 2 seconds ends the program. UI thread only.
class WelcomeView final : public QWidget
{
    Q_OBJECT
public:
    WelcomeView(LoginScreen &page, SignInServices &services);

    BackupCard *card() const { return m_card; }
    PageButton *start;
    PageButton *loadMaster;
    QLabel *message;

    void sync();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuildCard();
    void focusCard();

    LoginScreen &m_page;
    SignInServices &m_services;
    WelcomeRestore &m_flows;
    QVBoxLayout *m_lines;
    BackupCard *m_card = nullptr;
    bool m_cardLocked = false;
};
