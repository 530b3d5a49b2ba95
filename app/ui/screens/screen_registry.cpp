/*
 * Finds the maker stored for a page and calls it, or falls back to a pending page. The program's
 * table is filled once by the families' registration functions and afterwards handed out as const.
 */
#include "ui/screens/screen_registry.h"

#include "i18n.h"
#include "ui/kit/widgets/pending_page.h"

void ScreenRegistry::add(DestPage page, DestinationMaker make)
{
    // A second entry for the same page replaces the first, so the later registration wins.
    m_destinations[page] = std::move(make);
}

void ScreenRegistry::add(RootScreen page, RootMaker make)
{
    m_rootPages[page] = std::move(make);
}

QWidget *ScreenRegistry::make(DestPage page, ShellServices &services, const ShellPageOps &ops) const
{
    const auto it = m_destinations.find(page);
    if (it != m_destinations.end())
        return it->second(services, ops);
    // This page has no parent, so the caller must take it over.
    return new PendingPage(destinationPageName(page), Luro::tr(destinationPageTitle(page)));
}

QWidget *ScreenRegistry::make(RootScreen page, const RootScreenArgs &args) const
{
    const auto it = m_rootPages.find(page);
    if (it != m_rootPages.end())
        return it->second(args);
    return new PendingPage(QString(), QString(), QString(), {}, args.parent);
}

const ScreenRegistry &programScreens()
{
    // Built on the first call; a registration function must not call programScreens() itself, as
    // the static is still being initialised.
    static const ScreenRegistry screens = [] {
        ScreenRegistry made;
        registerRootScreens(made);
        registerSignInScreens(made);
        registerShellScreens(made);
        registerLiveScreens(made);
        registerHomeScreens(made);
        registerSportScreens(made);
        registerFilmScreens(made);
        registerSearchScreens(made);
        registerProfileScreens(made);
        registerRecordingsScreens(made);
        return made;
    }();
    return screens;
}
