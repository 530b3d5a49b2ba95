/*
 * Works out the texts and rows of the account and help sections and runs the sign-out. The texts
 * are read from AppState when the rows are built and do not follow it afterwards, which is why
 * openFilmLogin() refreshes the screen once its page is closed. Whether the source is a
 * DemoProvider decides both which rows there are and which way signOut() goes. The rows' actions
 * hold the screen in a QPointer and start their coroutines through detach(), so a screen that has
 * gone must be expected at each step.
 */
#include "ui/screens/settings/account_section.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/home/home_header_dialogs.h"
#include "ui/screens/home/users_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/connection_health_screen.h"
#include "ui/screens/settings/guide_screens.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/sign_in/vod_login_screen.h"

namespace AccountSection {

QString date(const QDate &day)
{
    return QStringLiteral("%1/%2/%3").arg(day.day(), 2, 10, QLatin1Char('0')).arg(day.month(), 2, 10, QLatin1Char('0')).arg(day.year());
}

// Without a source the cast of a null pointer gives null, so being signed out does not count as
// showing the examples.
bool showingExamples(const AppState &state)
{
    return dynamic_cast<const DemoProvider *>(state.sources().provider().get()) != nullptr;
}

// The order matters: a missing source is ruled out before its label is read, and the examples are
// told apart before any account details are looked at.
AccountRowText accountRow(const AppState &state)
{
    const std::shared_ptr<CatalogProvider> &source = state.sources().provider();
    if (!source)
        return {Luro::tr(QStringLiteral("Not signed in")), {}};
    if (showingExamples(state))
        return {Luro::tr(QStringLiteral("Demo mode - sample content only")),
                Luro::tr(QStringLiteral("Nothing here is real. Leave demo mode to sign in to your own provider."))};
    AccountRowText text;
    text.title = state.sources().username().value_or(QString()) + QStringLiteral(" · ") + source->label();
    const std::optional<AccountInfo> &account = state.sources().accountInfo();
    // Without account details the row still has its title, and the subtitle stays empty.
    if (!account)
        return text;
    // Only the parts that are known are joined, so no separator is left over: "Active · Expires
    // 05/03/2026 · 1/2 connections", or just "Active".
    QStringList parts;
    if (!account->status.isEmpty())
        parts << Luro::tr(account->status);
    if (account->expiry)
        parts << Luro::tr(QStringLiteral("Expires {0}"), {date(account->expiry->date())});
    // The limit decides whether connections are shown at all; an unknown number in use counts as
    // 0.
    if (account->maxConnections)
        parts << Luro::tr(QStringLiteral("{0}/{1} connections"),
                          {QString::number(account->activeConnections.value_or(0)), QString::number(*account->maxConnections)});
    text.subtitle = parts.join(QStringLiteral(" · "));
    return text;
}

QString tvAccountsLine(const AppState &state)
{
    // The extras leave out the main account, so two extras read as "3 accounts".
    const qsizetype extras = state.accounts().liveExtras().size();
    if (extras == 0)
        return Luro::tr(QStringLiteral("Add another account: its channels join your list"));
    return Luro::tr(QStringLiteral("{0} accounts · see each one's expiry, add or remove"), {QString::number(extras + 1)});
}

QString filmLoginLine(const AppState &state)
{
    const QString mode = state.settings().setup().vodMode();
    if (mode == u"same")
        return Luro::tr(QStringLiteral("Same as Live TV"));
    if (mode == u"off")
        return Luro::tr(QStringLiteral("Switched off - Live TV only"));
    // Any value other than the three known modes, an empty one included, reads as not set up.
    if (mode != u"separate")
        return Luro::tr(QStringLiteral("Not set up yet"));
    QString line = Luro::tr(QStringLiteral("Separate login"));
    // The account details may be missing, and then the line is "Separate login" alone. With them
    // it reads like "Separate login · Active · Expires 05/03/2026".
    if (const std::optional<AccountInfo> &film = state.accounts().vodAccountInfo()) {
        line += QStringLiteral(" · ") + Luro::tr(film->status);
        if (film->expiry)
            line += QStringLiteral(" · ") + Luro::tr(QStringLiteral("Expires {0}"), {date(film->expiry->date())});
    }
    return line;
}

QString usersLine(const AppState &state)
{
    const qsizetype saved = state.accounts().savedAccounts().size();
    // A single saved user leaves nothing to switch to, so one and none both give the invitation to
    // add a login.
    if (saved > 1)
        return Luro::tr(QStringLiteral("{0} saved users — switch or add"), {QString::number(saved)});
    return Luro::tr(QStringLiteral("Add another login to this device"));
}

// The screen and the state can both go during any wait, so each is checked again after a co_await
// before it is used.
QCoro::Task<void> signOut(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    // Held apart from the screen, because the fallback sign-out below needs only the state and
    // goes on when the screen has closed.
    QPointer<AppState> state = &screen->state();
    if (showingExamples(*state)) {
        // A co_await is not allowed inside a catch block, so the failure is noted here and the
        // sign-out follows after it.
        bool left = true;
        try {
            auto leaving = state->sources().leaveExamples();
            co_await std::move(leaving);
        } catch (...) {
            left = false;
        }
        if (!left && state) {
            auto out = state->accounts().logout();
            co_await std::move(out);
        }
        co_return;
    }

    auto asking = DeleteUserQuestion::askBeforeSignOut(screen);
    const std::optional<bool> removeMaster = co_await std::move(asking);
    // No answer means the question was dismissed, and nothing is signed out. An answer of false
    // goes on.
    if (!removeMaster || !screen || !state)
        co_return;
    // Passes at once when no grown-ups PIN is set.
    auto pinAsked = askPin(screen);
    const bool allowed = co_await std::move(pinAsked);
    if (!allowed || !screen || !state)
        co_return;
    bool done = false;
    try {
        // The argument is the opposite of the answer: a yes to removing the master copy passes
        // false.
        auto forgetting = state->accounts().signOutAndForget(!*removeMaster);
        done = co_await std::move(forgetting);
    } catch (...) {
        // An exception counts the same as a result of false, and both lead to the message below.
        done = false;
    }
    // Only the screen is needed here, to carry the message; without it the failure passes in
    // silence.
    if (!done && screen)
        SnackBar::show(screen, Luro::tr(QStringLiteral("The master profile could not be removed. Check device storage "
                                                       "permissions and try again.")));
}

} // namespace AccountSection

namespace {

// Pushes a page over the screen with the fade route; completes when it has been popped.
QCoro::Task<void> openFaded(QPointer<QWidget> from, QWidget *page, QString name)
{
    // Takes the page over from the caller. When the screen has gone or has no navigator, nobody
    // else would own the page, so it is deleted.
    Navigator *nav = from ? Navigator::of(from) : nullptr;
    if (!nav) {
        delete page;
        co_return;
    }
    auto pushing = nav->push(page, fadeRoute(name));
    co_await std::move(pushing);
}

// Can be called with a screen that has gone: openFaded() then deletes the login page and nothing
// is refreshed.
QCoro::Task<void> openFilmLogin(QPointer<SettingsScreen> screen)
{
    auto opening = openFaded(screen.data(), new VodLoginScreen(false, false), QStringLiteral("VodLoginScreen"));
    co_await std::move(opening);
    // The row's subtitle was worked out before the login page opened, so the rows have to be built
    // again to show a changed login.
    if (screen)
        screen->refresh();
}

} // namespace

// The state decides the rows: a real source gives all five, no source leaves out "TV accounts",
// and the examples leave only the account row and "Leave demo mode".
QList<QWidget *> accountSectionRows(SettingsScreen &screen)
{
    using Trailing = SettingsListRow::Trailing;
    SettingsRowKit &kit = screen.rows();
    const AppState &state = screen.state();
    const bool examples = AccountSection::showingExamples(state);
    const QPointer<SettingsScreen> self = &screen;
    QList<QWidget *> rows;

    const AccountRowText account = AccountSection::accountRow(state);
    // The text given here is a fixed name; the title and subtitle shown depend on the state and
    // are set just after.
    SettingsListRow *accountRow = kit.plain(QStringLiteral("account_circle"), QStringLiteral("account"), {}, {}, Trailing::none);
    accountRow->setTitle(account.title);
    accountRow->setSubtitle(account.subtitle);
    rows << accountRow;

    if (state.sources().provider() && !examples) {
        SettingsListRow *tv = kit.plain(QStringLiteral("live_tv"), QStringLiteral("TV accounts"), {}, [self] {
            // The dialog is opened on the screen itself, so the screen must still be there.
            if (self)
                detach(showLiveAccountsDialog(self), QStringLiteral("TV accounts"));
        });
        tv->setSubtitle(AccountSection::tvAccountsLine(state));
        rows << tv;
    }
    if (!examples) {
        SettingsListRow *film = kit.plain(QStringLiteral("movie"), QStringLiteral("Movies & TV Shows login"), {}, [self] {
            // Needs no check of the screen, since openFilmLogin() copes with a null one.
            detach(openFilmLogin(self), QStringLiteral("Movies & TV Shows login"));
        });
        film->setSubtitle(AccountSection::filmLoginLine(state));
        rows << film;
        SettingsListRow *users = kit.plain(QStringLiteral("group"), QStringLiteral("Users"), {}, [self] {
            if (self)
                detach(showUsersDialog(self), QStringLiteral("Users"));
        });
        users->setSubtitle(AccountSection::usersLine(state));
        rows << users;
    }
    const QString out = examples ? QStringLiteral("Leave demo mode") : QStringLiteral("Sign out");
    SettingsListRow *signOut = kit.plain(QStringLiteral("logout"), QStringLiteral("sign-out"), {}, [self] {
        detach(AccountSection::signOut(self), QStringLiteral("Sign out"));
    }, Trailing::chevron, N3::danger());
    // The title differs between the examples and a real account, while the object name stays the
    // same for both.
    signOut->setTitle(out);
    signOut->setObjectName(QStringLiteral("settings-row-sign-out"));
    rows << signOut;
    return rows;
}

// The connection check is opened only while the screen is there. The two guide pages are made
// first and handed to openFaded(), which deletes them if the screen has gone.
QList<QWidget *> helpSectionRows(SettingsScreen &screen)
{
    using Trailing = SettingsListRow::Trailing;
    SettingsRowKit &kit = screen.rows();
    const QPointer<SettingsScreen> self = &screen;
    return {
        kit.plain(QStringLiteral("troubleshoot"), QStringLiteral("Something's wrong?"),
                  QStringLiteral("Check your media source, channels, playback and programme guide"),
                  [self] {
                      if (self)
                          detach(ConnectionHealthScreen::open(self), QStringLiteral("Connection check"));
                  },
                  Trailing::chevron, N3::accent()),
        kit.plain(QStringLiteral("menu_book"), QStringLiteral("Guides"), QStringLiteral("Step-by-step help for every part of Luro"),
                  [self] { detach(openFaded(self.data(), new GuidesScreen, QStringLiteral("GuidesScreen")), QStringLiteral("Guides")); }),
        kit.plain(QStringLiteral("info"), QStringLiteral("More information on any setting"),
                  QStringLiteral("Highlight a setting and press the Menu (☰) button on your remote, or tap the ⓘ beside it"),
                  [self] {
                      detach(openFaded(self.data(), new GuideScreen(QStringLiteral("remote")), QStringLiteral("GuideScreen")),
                             QStringLiteral("Guide"));
                  },
                  Trailing::none),
    };
}
