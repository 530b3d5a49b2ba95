/*
 * Builds the world that the profile screen tests run in, and holds the steps those tests share.
 * The constructor opens the state first and then puts the window, the page stack and a first page
 * on top of it; the destructor takes them down in the opposite order. Tests fill the store, open a
 * page, and then drive it with settle() for work that is already due or waitFor() for work that
 * needs real time. The dialog finders look below the navigator and give only dialogs not yet
 * dismissed, so a closed dialog counts as no dialog.
 */
#include "profiles_rig.h"

#include "backup/password_copy.h"
#include "support/test_env.h"
#include "support/test_state.h"

#include "platform/detach.h"
#include "platform/seal/user_seal.h"
#include "services/backup/backup_platform_io.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "state/accounts.h"
#include "state/viewers.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/profiles/backup_password_dialog.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/who_is_watching_screen.h"
#include "ui/screens/settings/settings_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLayout>
#include <QTest>

// The member of this type is declared first in the rig and so is destroyed last: the backend is
// reopened only after the scope, the state and the temporary preferences folder are gone.
ProfilesRig::BackendReopen::~BackendReopen()
{
    reopenBackend();
}

namespace {

// A user seal that is not available, as on a device without a keyring.
class NoSeal final : public UserSeal
{
public:
    QCoro::Task<bool> available() override { co_return false; }
    QCoro::Task<std::optional<QByteArray>> seal(QByteArray) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QByteArray>> open(QByteArray) override { co_return std::nullopt; }
};

} // namespace

ProfilesRig::ProfilesRig(QSize window, bool sealWorks) : home(TestEnv::freshHome()), kit(FormFactor::desktop, QSizeF(window))
{
    // The scale follows the window width: 1280 gives 1.0, while 1920 and wider give 1.5.
    kit.ui().pretend(FormFactor::desktop, window.width() >= 1920 ? 1.5 : 1.0, QSizeF(window));
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers,
                          [this, sealWorks](AppStateParts &parts) {
                              if (!sealWorks)
                                  parts.backupPlatform.seal = std::make_shared<NoSeal>();
                              // The state gets a plain pointer here. The chooser is declared
                              // before the state in the rig, so it outlives it.
                              parts.backupPlatform.chooser = &chooser;
                              parts.backupPlatform.restart = restart;
                              // The flag is read at each call, not captured by value, so a test
                              // can switch failRestoreWrites on long after the rig was built.
                              parts.backupPlatform.writeGate = [this](const QString &) { return !failRestoreWrites; };
                          });
    // QVERIFY and QCOMPARE return from the enclosing function when they fail. Inside a lambda that
    // ends only the lambda, so the constructor still goes on to create the scope and the
    // navigator, which the destructor uses without a null check.
    [&] { QVERIFY(awaitTask(state->backup().checkDevice()).ok()); }();
    [&] { QCOMPARE(state->backup().supported(), sealWorks); }();
    [&] { QVERIFY(awaitTask(state->openProfileStores()).ok()); }();
    awaitTask(state->accounts().loadAccounts());
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window);
    scope->setAttribute(Qt::WA_StyledBackground);
    scope->setObjectName(QStringLiteral("shot-host"));
    scope->setStyleSheet(QStringLiteral("QWidget#shot-host{background:%1;}").arg(N3::bg().name()));
    // The scope owns the navigator as its parent, so nav and root dangle once the scope is reset.
    nav = new Navigator(scope.get());
    scope->layout()->addWidget(nav);
    root = new QWidget;
    root->setObjectName(QStringLiteral("first-page"));
    nav->setRoot(root);
}

ProfilesRig::~ProfilesRig()
{
    // Dialogs still open are answered, so the flows awaiting them end before the state goes.
    for (int i = 0; i < 6; ++i) {
        // One dialog is closed per round, then the flow behind it may run on and open the next
        // one, which the following round finds. The bound of six keeps a flow that asks again and
        // again from hanging the teardown.
        if (PinDialog *pin = pinDialog())
            pin->close(std::nullopt);
        else if (BackupPasswordDialog *password = passwordDialog())
            password->close(std::nullopt);
        else if (OverlayDialog *dialog = nav->findChild<OverlayDialog *>(); dialog && !dialog->isDismissed())
            dialog->close(std::nullopt);
        else if (ProfileEditor *open = editor())
            open->close();
        else
            break;
        settle();
    }
    for (int i = 0; i < 8 && nav->depth() > 1; ++i) {
        nav->pop();
        settle();
    }
    // The scope was built over a reference to the state, so it has to go first. Saves still under
    // way are then awaited while the state that runs them exists.
    scope.reset();
    settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    settle();
}

void ProfilesRig::show()
{
    scope->show();
    KitTest::activate(scope.get());
    settle();
}

// Two rounds, because an event handled in the first can start a timer that is due at once, and
// that timer can post further events.
void ProfilesRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

// The limit is real time, not the manual clock. The condition is tested before the limit, so one
// that already holds returns true even with ms at 0.
bool ProfilesRig::waitFor(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > ms)
            return false;
        ManualTimers::settle();
        QTest::qWait(5);
    }
    return true;
}

// For "k:Tom" the first two characters are cut and Tom is added as a kids profile; "Sam" is taken
// whole.
QList<Profile> ProfilesRig::addProfiles(const QStringList &names)
{
    for (const QString &spec : names) {
        const bool kids = spec.startsWith(u"k:");
        const bool locked = spec.startsWith(u"l:");
        const QString name = kids || locked ? spec.mid(2) : spec;
        clock.advance(std::chrono::seconds(1)); // the store orders by creation time
        // The first argument cycles through 0 to 7 with the number of profiles: with only "Me"
        // present it is 1, with eight present it is 0 again.
        const Awaited<std::optional<Profile>> added =
            awaitTask(state->viewers().addProfile(int(state->profiles().all().size()) % 8, kids, name));
        // The lock is set by a second save, since the add call takes only the kids flag. An add
        // that gave no profile is skipped.
        if (added.ok() && *added.value && locked) {
            ProfileChanges lock;
            lock.locked = true;
            awaitTask(state->viewers().saveProfile((*added.value)->copyWith(lock)));
        }
    }
    settle();
    return state->profiles().all();
}

// Returns a copy, so later changes in the store do not reach it. An unknown name aborts the whole
// test program.
Profile ProfilesRig::profile(const QString &name) const
{
    for (const Profile &p : state->profiles().all()) {
        if (p.name() == name)
            return p;
    }
    qFatal("no profile %s", qPrintable(name));
}

QStringList ProfilesRig::names() const
{
    QStringList all;
    for (const Profile &p : state->profiles().all())
        all << p.name();
    return all;
}

void ProfilesRig::setPin(const std::optional<QString> &pin)
{
    awaitTask(state->settings().grownUpsPin().setPin(pin));
}

void ProfilesRig::pick(const Profile &profile)
{
    awaitTask(state->viewers().pickProfile(profile));
    settle();
}

void ProfilesRig::signIn(FakeXtreamServer &panel)
{
    const Awaited<void> signedIn =
        awaitTask(state->accounts().loginSource(ProviderConfig::xtream(panel.server(), panel.username(), panel.password())));
    QVERIFY2(signedIn.ok(), qPrintable(signedIn.errorMessage()));
    QCOMPARE(state->phase(), AppPhase::ready);
    settle();
}

// The push is detached because its task would be awaited until the page closes.
WhoIsWatchingScreen *ProfilesRig::openChooser(bool manage)
{
    auto *screen = new WhoIsWatchingScreen(manage);
    detach(nav->push(screen), QStringLiteral("Chooser page"));
    show();
    return screen;
}

SettingsScreen *ProfilesRig::openSettings()
{
    auto *screen = new SettingsScreen;
    detach(nav->push(screen), QStringLiteral("Settings page"));
    show();
    return screen;
}

ProfileEditor *ProfilesRig::editor() const
{
    ProfileEditor *found = nav->findChild<ProfileEditor *>();
    return found && !found->isDismissed() ? found : nullptr;
}

PinDialog *ProfilesRig::pinDialog() const
{
    PinDialog *found = nav->findChild<PinDialog *>();
    return found && !found->isDismissed() ? found : nullptr;
}

BackupPasswordDialog *ProfilesRig::passwordDialog() const
{
    BackupPasswordDialog *found = nav->findChild<BackupPasswordDialog *>();
    return found && !found->isDismissed() ? found : nullptr;
}

OverlayDialog *ProfilesRig::question(const QString &key) const
{
    for (OverlayDialog *dialog : nav->findChildren<OverlayDialog *>(key)) {
        if (!dialog->isDismissed())
            return dialog;
    }
    return nullptr;
}

// The dialog is closed with the verdict itself and no digits are entered, so the result does not
// depend on which PIN was set.
bool ProfilesRig::answerPin(bool right)
{
    if (!waitFor([this] { return pinDialog() != nullptr; }))
        return false;
    pinDialog()->close(right);
    settle();
    return true;
}

QString ProfilesRig::snack() const
{
    const SnackBar *bar = SnackBar::current(scope.get());
    return bar ? bar->text() : QString();
}

// An older file of the same name is overwritten, and the path is returned even when the file could
// not be opened.
QString writePasswordCopy(const QJsonObject &content, const QString &password, const QString &name)
{
    QDir().mkpath(BackupPlatformIo::backupFolder());
    const QString path = BackupPlatformIo::backupFolder() + QStringLiteral("/") + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(passwordCopy(QJsonDocument(content).toJson(QJsonDocument::Compact), password));
    return path;
}
