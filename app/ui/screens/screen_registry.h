#pragma once

#include "ui/screens/shell/destinations.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <map>

class QWidget;
class ShellServices;
class SignInServices;
struct ShellPageOps;

// The pages of the root view (RootScreens), each made by one entry of the registry; the shell's
// destinations are named by DestPage.
enum class RootScreen { languageQuestion, firstRunNotice, signIn, whoIsWatching, shell, helpGuide };

// What a page of the root view is made with: the program's services (they outlive every page),
// its parent (under the root's AppScope, so the page reads the state from it) and what its opener
// hands on.
struct RootScreenArgs
{
    ShellServices &shell;
    SignInServices &signIn;
    QWidget *parent = nullptr;
    QString guideId{};                           // a help guide: the guide it shows
    std::function<QCoro::Task<void>()> accept{}; // the first-run notice: what accepting it does
};

// The one table from every destination and every page of the root view to the function that
// makes its page. Each screen family fills its own entries, one line per screen, in the
// registration function of its folder (registerLiveScreens in live/live_screens.cpp, ...); a
// destination nobody registered shows a pending page under the destination's name and title.
// UI thread only.
class ScreenRegistry
{
public:
    // A destination's page, made by the shell over its services with the shell's operations.
    using DestinationMaker = std::function<QWidget *(ShellServices &services, const ShellPageOps &ops)>;
    using RootMaker = std::function<QWidget *(const RootScreenArgs &args)>;

    void add(DestPage page, DestinationMaker make);
    void add(RootScreen page, RootMaker make);

    QWidget *make(DestPage page, ShellServices &services, const ShellPageOps &ops) const;
    // A root page nobody registered is a pending page without a name.
    QWidget *make(RootScreen page, const RootScreenArgs &args) const;

private:
    std::map<DestPage, DestinationMaker> m_destinations;
    std::map<RootScreen, RootMaker> m_rootPages;
};

// The program's screens: every family's entries, made once.
const ScreenRegistry &programScreens();

// The families' entries, each in its family's folder.
void registerRootScreens(ScreenRegistry &screens);
void registerSignInScreens(ScreenRegistry &screens);
void registerShellScreens(ScreenRegistry &screens);
void registerLiveScreens(ScreenRegistry &screens);
void registerHomeScreens(ScreenRegistry &screens);
void registerSportScreens(ScreenRegistry &screens);
void registerFilmScreens(ScreenRegistry &screens);
void registerSearchScreens(ScreenRegistry &screens);
void registerProfileScreens(ScreenRegistry &screens);
void registerRecordingsScreens(ScreenRegistry &screens);
