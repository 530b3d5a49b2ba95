#include "ui/screens/root/app_root.h"

#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/first_run.h"
#include "state/viewers.h"
#include "ui/screens/root/boot_failed_page.h"
#include "ui/screens/root/splash.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The notice's accept: the settings of a first run, then the state's listeners told, which moves
// the root on to sign-in. Nothing when the root has gone meanwhile.
QCoro::Task<void> acceptNoticeUnder(QPointer<AppRoot> root)
{
    if (!root)
        co_return;
    auto accept = AppScope::read(root).firstRun().acceptFirstRunNotice();
    co_await std::move(accept);
}

} // namespace

RootPage rootPageFor(const AppState &state)
{
    switch (state.phase()) {
    case AppPhase::booting:
        return RootPage::splash;
    case AppPhase::loggedOut:
        // A start that failed is held here: its stores may not be open, and a sign-in on them
        // would lose every change.
        if (state.bootError() || !state.storesOpen())
            return RootPage::bootFailed;
        if (!state.firstRun().languageAsked())
            return RootPage::languageQuestion;
        if (!state.firstRun().noticeAccepted())
            return RootPage::firstRunNotice;
        return RootPage::signIn;
    case AppPhase::ready:
        return state.viewers().profileChosen() ? RootPage::shell : RootPage::whoIsWatching;
    }
    return RootPage::splash;
}

AppRoot::AppRoot(const RootScreens &screens, QWidget *parent) : QWidget(parent), m_screens(screens)
{
    setObjectName(QStringLiteral("appRoot"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    AppScope::of(this);
    refresh();
}

QWidget *AppRoot::make(RootPage page)
{
    switch (page) {
    case RootPage::splash:
        return new Splash(this);
    case RootPage::bootFailed:
        return new BootFailedPage(this);
    case RootPage::languageQuestion:
        return m_screens.languageQuestion(this);
    case RootPage::firstRunNotice: {
        QPointer<AppRoot> self(this);
        return m_screens.firstRunNotice([self] { return acceptNoticeUnder(self); }, this);
    }
    case RootPage::signIn:
        return m_screens.signIn(this);
    case RootPage::whoIsWatching:
        return m_screens.whoIsWatching(this);
    case RootPage::shell:
        return m_screens.updateNotices(m_screens.shell(this));
    }
    return new Splash(this);
}

void AppRoot::refresh()
{
    const RootPage wanted = rootPageFor(AppScope::read(this));
    if (m_shown && wanted == m_page && m_current)
        return;
    m_page = wanted;
    m_shown = true;
    QWidget *old = m_current;
    QWidget *page = make(wanted);
    // The page is placed before the old one goes, so the root is never empty for a frame.
    layout()->addWidget(page);
    m_current = page;
    page->show();
    if (old) {
        // Focus does not move on from a page that goes: Qt would hand it to the next control in
        // the tab order, which the new page never chose. The new page gives its first focus
        // itself, or the first arrow key finds one.
        if (QWidget *focus = QApplication::focusWidget(); focus && old->isAncestorOf(focus))
            focus->clearFocus();
        layout()->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
}
