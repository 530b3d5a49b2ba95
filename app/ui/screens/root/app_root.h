#pragma once

#include "ui/screens/root/root_screens.h"

#include <QPointer>
#include <QWidget>

class AppState;

// The pages the root can show.
enum class RootPage { splash, bootFailed, languageQuestion, firstRunNotice, signIn, whoIsWatching, shell };

// The page for the state as it is now: the splash while booting; the failed start (until it is
// tried again); while signed out the language question, then the first-run notice, then
// sign-in; when ready the profile chooser until a profile is chosen, then the shell.
RootPage rootPageFor(const AppState &state);

// The navigator's first page: it shows the page of rootPageFor and picks again on every change
// of the state, making a page only when the choice changes, so focus and scroll positions
// survive other changes. It must be made under an AppScope. UI thread only.
class AppRoot final : public QWidget
{
    Q_OBJECT
public:
    AppRoot(const RootScreens &screens, QWidget *parent);

    RootPage page() const { return m_page; }
    QWidget *current() const { return m_current; }

public Q_SLOTS:
    void refresh();

private:
    QWidget *make(RootPage page);

    const RootScreens &m_screens;
    RootPage m_page = RootPage::splash;
    bool m_shown = false;
    QPointer<QWidget> m_current;
};
