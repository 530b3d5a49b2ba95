/*
 * Saves, finds, opens and restores the whole-profile backup. save waits for its turn in m_saves,
 * then saveInTurn collects, compares, seals and writes. find and pick read bytes from different
 * places and hand them to openBytes; a locked result must go through unlockPasswordCopy before
 * restore accepts it. The object may go during an await, so save, remove, find and pick take a
 * token from m_lifetime beforehand and test it before they use members again.
 */
#include "services/backup/profile_backup.h"

#include "platform/background.h"
#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "platform/program_restart.h"
#include "platform/seal/user_seal.h"
#include "platform/secure/secure_store.h"
#include "services/backup/backup_content.h"
#include "services/backup/backup_formats.h"
#include "services/backup/backup_platform_io.h"
#include "services/storage/kv_backend_io.h"

#include <QDebug>

namespace {

const QString kAskedStorage = QStringLiteral("backupAskedStorage");
// A household is signed in while either entry exists.
const QStringList kSignInEntries = {QStringLiteral("provider_source"), QStringLiteral("xtream")};

// Which of two opened password copies is the newer one of the household.
bool newerCopy(const QJsonObject &candidate, const QJsonObject &chosen)
{
    // A missing sequence counts as 0. Sequence 3 beats 2 even with an earlier saved time; with
    // equal sequences the later time wins, and a full tie gives false, which keeps the copy chosen
    // first.
    const double candidateSequence = candidate.value(QLatin1String("protectedSequence")).toDouble(0);
    const double chosenSequence = chosen.value(QLatin1String("protectedSequence")).toDouble(0);
    if (candidateSequence != chosenSequence)
        return candidateSequence > chosenSequence;
    return candidate.value(QLatin1String("saved")).toDouble(0) > chosen.value(QLatin1String("saved")).toDouble(0);
}

} // namespace

QString ProfileBackup::noFileChooserMessage()
{
    return QStringLiteral("This device has no file browser to choose the backup with.");
}

QString ProfileBackup::cannotOpenMessage()
{
    return QStringLiteral(
        "This backup can't be opened here. It was made by an older copy of Luro or on another device, and a "
        "backup only opens in the copy of Luro that made it.");
}

QString ProfileBackup::lockedMessage()
{
    return QStringLiteral("Unlock this backup before restoring it");
}

QString ProfileBackup::unsupportedMessage()
{
    return QStringLiteral(
        "Automatic backups need the system's secure storage, which isn't available on this device.");
}

// Fills in the platform parts the caller left out. m_supported is only a first guess from the
// presence of a secure store, until checkDevice asks the seal.
ProfileBackup::ProfileBackup(std::shared_ptr<SecureStore> secure, PreferencesSource preferences, const Clock &clock,
                             Platform platform)
    : m_secure(std::move(secure))
    , m_preferences(std::move(preferences))
    , m_clock(clock)
    , m_platform(std::move(platform))
    , m_supported(m_secure != nullptr)
{
    // The parameter has been moved from by now, so the member is passed on.
    if (!m_platform.seal)
        m_platform.seal = UserSeal::forThisUser(m_secure, BackupFormats::sealPurpose());
    if (!m_platform.chooser)
        m_platform.chooser = PlatformServices::get<FileChooser>(PlatformServices::Slot::FileChooser);
    if (!m_platform.restart)
        m_platform.restart = std::make_shared<ProcessRestart>();
}

ProfileBackup::~ProfileBackup() = default;

QCoro::Task<void> ProfileBackup::checkDevice()
{
    auto asking = m_platform.seal->available();
    m_supported = co_await std::move(asking);
    if (!m_supported)
        qWarning().noquote() << "ProfileBackup: no secure storage, so no automatic backups on this device";
}

QCoro::Task<QJsonObject> ProfileBackup::collect()
{
    auto collecting = BackupContent::collect(m_preferences(), m_secure, m_clock.nowMs());
    co_return co_await std::move(collecting);
}

QCoro::Task<bool> ProfileBackup::save(bool ask, bool askOnce)
{
    if (!m_supported)
        co_return false;
    // Taken before the first await, while the object is sure to exist.
    const CancelToken alive = m_lifetime.token();
    // Counted before queueing, so waitForSaves also sees saves that have not had their turn.
    ++m_savesInProgress;
    bool written = false;
    {
        AsyncLane::Turn turn = co_await m_saves.enter();
        if (alive.cancelled())
            co_return false;
        try {
            auto saving = saveInTurn(ask, askOnce, alive);
            written = co_await std::move(saving);
        } catch (const CancelledError &) {
            // Leaves the count alone, because the object that holds it may be gone.
            co_return false;
        } catch (const std::exception &error) {
            qWarning().noquote() << "ProfileBackup: the backup was not saved:" << error.what();
        }
    }
    --m_savesInProgress;
    co_return written;
}

// ask forces a write even when nothing has changed; askOnce does the same, but just until
// kAskedStorage is stored as true. Cancellation leaves as CancelledError, which save turns into
// false.
QCoro::Task<bool> ProfileBackup::saveInTurn(bool ask, bool askOnce, CancelToken alive)
{
    // This reference keeps the store alive during the reads even if the object goes.
    const std::shared_ptr<SecureStore> secure = m_secure;
    bool signedIn = false;
    for (const QString &entry : kSignInEntries) {
        auto reading = secure->read(entry);
        const SecureRead read = co_await std::move(reading);
        alive.throwIfCancelled();
        signedIn = signedIn || read.found();
    }
    // Without a sign-in nothing is written, so an existing backup file stays as it is.
    if (!signedIn)
        co_return false;

    const std::shared_ptr<PreferencesStore> preferences = m_preferences();
    if (askOnce && preferences && preferences->getBool(kAskedStorage) != true) {
        auto marking = preferences->setBool(kAskedStorage, true);
        co_await std::move(marking);
        alive.throwIfCancelled();
        ask = true;
    }

    auto collecting = collect();
    const QJsonObject content = co_await std::move(collecting);
    alive.throwIfCancelled();
    auto print = [content] { return BackupContent::fingerprint(content); };
    auto printing = runInBackground(std::move(print));
    const QByteArray fingerprint = co_await std::move(printing);
    alive.throwIfCancelled();
    // The fingerprint ignores the time of collecting, so a repeated save of unchanged data stops
    // here and still reports true. An empty m_lastWritten, as after remove, equals no fingerprint
    // and lets the save go on.
    if (!ask && m_lastWritten == fingerprint)
        co_return true;

    // sealAutomatic takes the seal by reference, so this shared pointer keeps it alive until the
    // await is over.
    const std::shared_ptr<UserSeal> seal = m_platform.seal;
    auto sealing = BackupFormats::sealAutomatic(content, *seal);
    const std::optional<QByteArray> sealed = co_await std::move(sealing);
    alive.throwIfCancelled();
    if (!sealed)
        co_return false;
    auto job = [bytes = *sealed] { return BackupPlatformIo::writeAutomatic(bytes); };
    auto writing = runInBackground(std::move(job));
    const bool written = co_await std::move(writing);
    alive.throwIfCancelled();
    // Remembered only after a successful write; otherwise the next save of the same data would be
    // skipped although the file lacks it.
    if (written)
        m_lastWritten = fingerprint;
    co_return written;
}

QCoro::Task<void> ProfileBackup::waitForSaves()
{
    // One turn may not be enough: further saves can queue meanwhile, and a save lowers the count
    // only after the block holding its turn has ended. The turn is given back at once, so that it
    // holds up no other save.
    while (m_savesInProgress > 0) {
        AsyncLane::Turn turn = co_await m_saves.enter();
        turn.release();
    }
}

QCoro::Task<bool> ProfileBackup::remove()
{
    if (!m_supported)
        co_return true;
    const CancelToken alive = m_lifetime.token();
    auto job = [] { return BackupPlatformIo::deleteAutomatic(); };
    auto deleting = runInBackground(std::move(job));
    const bool deleted = co_await std::move(deleting);
    // Forgetting the fingerprint makes the next save write again even when nothing has changed
    // since.
    if (deleted && !alive.cancelled())
        m_lastWritten.reset();
    co_return deleted;
}

// A password copy is wrapped without being opened, since its password is still needed; other bytes
// must open as an automatic file or give nothing.
QCoro::Task<std::optional<FoundBackup>> ProfileBackup::openBytes(QByteArray bytes)
{
    if (BackupFormats::isPasswordCopy(bytes))
        co_return FoundBackup::locked({bytes});
    auto opening = BackupFormats::openAutomatic(std::move(bytes), *m_platform.seal);
    std::optional<QJsonObject> content = co_await std::move(opening);
    if (!content)
        co_return std::nullopt;
    co_return FoundBackup::unlocked(std::move(*content));
}

QCoro::Task<std::optional<FoundBackup>> ProfileBackup::find()
{
    if (!m_supported)
        co_return std::nullopt;
    // The object may go while the file is read.
    const CancelToken alive = m_lifetime.token();
    auto job = [] { return BackupPlatformIo::readAutomatic(); };
    auto reading = runInBackground(std::move(job));
    std::optional<QByteArray> bytes = co_await std::move(reading);
    // Checked before openBytes, which uses the seal of this object.
    if (!bytes || alive.cancelled())
        co_return std::nullopt;
    auto opening = openBytes(std::move(*bytes));
    co_return co_await std::move(opening);
}

// Gives nothing when no file was chosen or it can't be read within the size limit; throws when
// there is no file chooser or the file opens as neither format.
QCoro::Task<std::optional<FoundBackup>> ProfileBackup::pick()
{
    const CancelToken alive = m_lifetime.token();
    FileChooser *chooser = m_platform.chooser;
    if (!chooser || chooser->isAbsent())
        throw BackupException(noFileChooserMessage());
    auto choosing = chooser->chooseFile(nullptr, QStringLiteral("Choose a backup"),
                                        {QStringLiteral("Luro master profile (*.luro)")},
                                        BackupPlatformIo::backupFolder());
    const QString path = co_await std::move(choosing);
    if (path.isEmpty() || alive.cancelled())
        co_return std::nullopt;
    auto job = [path] { return BackupPlatformIo::readCapped(path); };
    auto reading = runInBackground(std::move(job));
    std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes || alive.cancelled())
        co_return std::nullopt;
    auto opening = openBytes(std::move(*bytes));
    std::optional<FoundBackup> found = co_await std::move(opening);
    if (!found)
        throw BackupException(cannotOpenMessage());
    co_return found;
}

// Tries the one password on each copy in turn. Copies it doesn't open are passed over, and
// newerCopy decides among the rest; a locked backup gives nothing only if none opened.
QCoro::Task<std::optional<FoundBackup>> ProfileBackup::unlockPasswordCopy(FoundBackup found, QString password)
{
    if (!found.isLocked())
        co_return found;
    std::optional<QJsonObject> chosen;
    for (const QByteArray &copy : found.lockedCopies()) {
        auto opening = BackupFormats::openWithPassword(copy, password);
        std::optional<QJsonObject> content = co_await std::move(opening);
        if (content && (!chosen || newerCopy(*content, *chosen)))
            chosen = std::move(content);
    }
    if (!chosen)
        co_return std::nullopt;
    co_return FoundBackup::unlocked(std::move(*chosen), password);
}

QCoro::Task<void> ProfileBackup::apply(QJsonObject content)
{
    // Content that yields no plan is refused before the transaction exists, so nothing has been
    // changed.
    std::optional<RestorePlan> plan = RestorePlan::from(content);
    if (!plan)
        throw BackupException(cannotOpenMessage());
    BackupRestore transaction(m_secure, m_preferences(), m_platform.writeGate);
    auto running = transaction.run(std::move(*plan));
    co_await std::move(running);
}

// Closes the store backend, applies the content, then restarts the program or, on failure, reopens
// the backend and passes the error on. The lock is checked first, so a refused backup leaves the
// backend open.
QCoro::Task<void> ProfileBackup::restore(FoundBackup found)
{
    if (found.isLocked())
        throw BackupException(lockedMessage());
    auto closing = closeBackend();
    co_await std::move(closing);
    // Carries the exception out of the handler, so that the backend is reopened before the caller
    // sees the error.
    std::exception_ptr failure;
    try {
        auto applying = apply(found.content());
        co_await std::move(applying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reopenBackend();
        std::rethrow_exception(failure);
    }
    // The stores of this run stay closed: the program ends without writing them back.
    m_platform.restart->restart();
}
