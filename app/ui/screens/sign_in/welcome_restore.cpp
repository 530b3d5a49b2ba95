/*
 * Runs the backup and start flows of the sign-in page as coroutines, with one object per page
 * obtained through of(). searchAtStart() fills m_found and announces it by signal; findBackup(),
 * pickProtectedBackup() and loadMaster() each obtain a backup in their own way and pass it to
 * loadBackup(), which does the unlocking and restoring. Messages and the busy state are kept by
 * the page, and the flows that load a backup refuse to begin while it is busy.
 */
#include "ui/screens/sign_in/welcome_restore.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/backup/backup_exception.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "state/friendly_error.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_services.h"

namespace {

// The function may be called after the page has gone and then shows nothing. It holds the services
// by reference, so they must outlive it.
std::function<void(const QString &)> snackOn(QPointer<LoginScreen> page, SignInServices &services)
{
    return [page, &services](const QString &text) {
        if (page)
            services.showSnack(page, text);
    };
}

} // namespace

WelcomeRestore::WelcomeRestore(LoginScreen &page, SignInServices &services)
    : QObject(&page), m_page(&page), m_services(services)
{
    setObjectName(QStringLiteral("welcome-restore"));
}

// The object name set in the constructor is the lookup key. If the two names differed, each call
// would make another object with its own found backup and exit arming.
WelcomeRestore &WelcomeRestore::of(LoginScreen &page, SignInServices &services)
{
    if (auto *flows = page.findChild<WelcomeRestore *>(QStringLiteral("welcome-restore"), Qt::FindDirectChildrenOnly))
        return *flows;
    return *new WelcomeRestore(page, services);
}

AppState &WelcomeRestore::state() const
{
    return AppScope::read(m_page);
}

void WelcomeRestore::searchAtStart()
{
    if (m_searched || !m_page || m_page->adding() || !state().backups().supported())
        return;
    // Set before the search begins, so a second call during the wait starts nothing. A call turned
    // away above leaves it false, and a later one may still search.
    m_searched = true;
    detach(search(), QStringLiteral("Backup search"));
}

QCoro::Task<void> WelcomeRestore::search()
{
    QPointer<WelcomeRestore> self(this);
    auto finding = state().backups().findBackup();
    std::optional<FoundBackup> found = co_await std::move(finding);
    if (!self || !m_page || !found)
        co_return;
    // Stored before the signals, so that their receivers already see it in foundBackup().
    m_found = std::move(found);
    Q_EMIT changed();
    Q_EMIT backupFound();
}

QCoro::Task<void> WelcomeRestore::beginFree()
{
    QPointer<WelcomeRestore> self(this);
    AppState &app = state();
    // A layout chosen earlier is kept; the first-run home is applied only when there is none.
    if (!app.settings().browse().dashboardLayoutChosen()) {
        auto home = m_services.applyFirstRunHome(app);
        co_await std::move(home);
        if (!self || !m_page)
            co_return;
    }
    auto done = app.settings().setup().setProfileSetupDone(true);
    co_await std::move(done);
    if (self && m_page)
        m_page->showSourceChoice();
}

// Rethrows the failure to sort it by type: a BackupException brings its own message, anything else
// goes through friendlyError().
void WelcomeRestore::showFailure(std::exception_ptr failure)
{
    if (!m_page)
        return;
    try {
        std::rethrow_exception(failure);
    } catch (const BackupException &error) {
        m_page->setMessage(Luro::tr(error.message()));
    } catch (...) {
        m_page->setMessage(friendlyError(std::current_exception()));
    }
}

QCoro::Task<void> WelcomeRestore::findBackup()
{
    if (!m_page || m_page->busy())
        co_return;
    QPointer<WelcomeRestore> self(this);
    m_page->setMessage(std::nullopt);
    std::optional<FoundBackup> found;
    try {
        auto finding = state().backups().findBackup();
        found = co_await std::move(finding);
        if (!self || !m_page)
            co_return;
        // The chooser opens only when the search came back empty. A search that throws ends in the
        // message below instead, and a chooser that returns nothing ends the flow silently.
        if (!found) {
            auto picking = state().backups().pickBackup();
            found = co_await std::move(picking);
        }
    } catch (...) {
        if (self)
            showFailure(std::current_exception());
        co_return;
    }
    if (!self || !m_page || !found)
        co_return;
    auto loading = loadBackup(std::move(*found));
    co_await std::move(loading);
}

QCoro::Task<void> WelcomeRestore::pickProtectedBackup()
{
    if (!m_page || m_page->busy())
        co_return;
    QPointer<WelcomeRestore> self(this);
    std::optional<FoundBackup> found;
    try {
        auto picking = state().backups().pickBackup();
        found = co_await std::move(picking);
    } catch (...) {
        if (self)
            showFailure(std::current_exception());
        co_return;
    }
    if (!self || !m_page || !found)
        co_return;
    auto loading = loadBackup(std::move(*found));
    co_await std::move(loading);
}

// Each question can end the flow: the household, the backup's password, then its PIN. The page
// turns busy only after the last one, so stopping earlier leaves nothing to reset.
QCoro::Task<void> WelcomeRestore::loadBackup(FoundBackup found)
{
    if (!m_page || m_page->busy())
        co_return;
    QPointer<WelcomeRestore> self(this);
    // Local copies, because members cannot be read once this object has gone. The steps after the
    // restore use only these.
    QPointer<LoginScreen> page = m_page;
    SignInServices &services = m_services;
    AppState &app = state();

    auto household = page->unlockHousehold();
    const bool unlocked = co_await std::move(household);
    if (!unlocked || !self || !page)
        co_return;
    auto opening = unlockBackupCopy(page, app, std::move(found), snackOn(page, services));
    std::optional<FoundBackup> open = co_await std::move(opening);
    if (!open || !self || !page)
        co_return;
    if (const std::optional<QString> pin = open->pin()) {
        // The PIN asked for is the backup's own, not this device's.
        auto asking = services.askPin(page, *pin);
        const bool right = co_await std::move(asking);
        if (!right || !self || !page)
            co_return;
    }
    page->setMessage(std::nullopt);
    page->setBusy(true);
    // Read before the restore, which moves the backup away. The login stays in the form if the
    // restore fails.
    if (const std::optional<XtreamCredentials> login = open->login()) {
        page->serverAddress().setText(login->server);
        page->form()->username->setText(login->username);
        page->form()->password->setText(login->password);
    }
    try {
        auto restoring = app.backups().restoreBackup(std::move(*open));
        co_await std::move(restoring);
    } catch (...) {
        if (page)
            page->setMessage(friendlyError(std::current_exception()));
    }
    if (page)
        page->setBusy(false);
}

QCoro::Task<void> WelcomeRestore::loadMaster()
{
    if (m_found) {
        // Passes a copy, so the found backup remains and can be loaded again after a failure or a
        // refused question.
        auto loading = loadBackup(*m_found);
        co_await std::move(loading);
        co_return;
    }
    auto finding = findBackup();
    co_await std::move(finding);
}

void WelcomeRestore::startFresh()
{
    if (!m_found)
        return;
    m_found.reset();
    Q_EMIT changed();
}

// The first press arms and starts a timer numbered 1. A second press within 2000 ms exits;
// otherwise the timer finds 1 still current and disarms.
void WelcomeRestore::backKey()
{
    if (m_exitArmed) {
        m_services.exitProgram();
        return;
    }
    m_exitArmed = true;
    m_services.showSnackFor(m_page, Luro::tr(QStringLiteral("Press Esc again to exit")), kExitArmed);
    detach(disarmLater(++m_exitGeneration), QStringLiteral("Exit arming"));
    Q_EMIT changed();
}

QCoro::Task<void> WelcomeRestore::disarmLater(quint64 generation)
{
    QPointer<WelcomeRestore> self(this);
    auto wait = state().timers().sleep(kExitArmed);
    co_await std::move(wait);
    // Only the timer of the latest arming may disarm; one with an older number does nothing.
    if (!self || m_exitGeneration != generation)
        co_return;
    m_exitArmed = false;
    Q_EMIT changed();
}
