/*
 * Fetches the update manifest on a schedule, keeps the offer picked from it, and downloads and
 * starts that offer's installer. Control runs from start to the timer loop, then through check to
 * fetchAndApply, which checks a signed manifest against the stored floor before its offer is held.
 * download and install each ask _authorized again, because an offer can expire or be superseded
 * while it waits. They share m_downloads, so install accepts just a path that download recorded.
 * Call start first: it supplies the preferences and makes the downloader, without which download
 * returns none.
 */
#include "services/updates/signed_update_service.h"

#include "platform/app_paths.h"
#include "platform/background.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "platform/seal/signature.h"
#include "platform/timers.h"
#include "services/updates/build_identity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Written by later and read by shouldAnnounce. These names are the stored keys, so renaming one
// loses a postponement already saved.
const QString kLaterBuild = QStringLiteral("updLaterBuild");
const QString kLaterAt = QStringLiteral("updLaterAt");

struct FileDigest
{
    // Stays -1 when the file cannot be read, which matches no offered size, so install needs no
    // separate error path.
    qint64 size = -1;
    QString sha256;
};

// The file's length and SHA-256 as they are on disk now. Runs on a worker.
FileDigest digestOnDisk(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 digest;
    qint64 size = 0;
    // The file passes through one reused 1 MiB buffer, so memory use does not grow with the
    // installer's size.
    QByteArray buffer(1024 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 read = file.read(buffer.data(), buffer.size());
        if (read < 0)
            return {};
        if (read == 0)
            break;
        digest.add(buffer.constData(), read);
        size += read;
    }
    return {size, digest.finish()};
}

// Ends the program once the installer has had its moment; the default is the application's
// orderly exit, so the stores still flush.
QCoro::Task<void> quitAfter(Timers &timers, std::chrono::milliseconds delay, std::function<void(int)> quit,
                            CancelToken alive)
{
    // quit and alive are parameters by value and live in the coroutine's frame after install has
    // returned; timers is a reference and must outlive the wait.
    auto pause = timers.sleep(delay);
    co_await std::move(pause);
    // Cancelling the token during the pause throws here, and the program is then not ended.
    alive.throwIfCancelled();
    if (quit)
        quit(0);
    else
        QCoreApplication::exit(0);
}

QByteArray userAgent()
{
    return QByteArrayLiteral("LuroPlayer/") + QByteArray::number(kBuildIdentity.build);
}

} // namespace

HttpLimits updateCheckLimits()
{
    HttpLimits limits;
    limits.maxBytes = SignedUpdateService::kMaxManifestBytes;
    limits.connectTimeout = std::chrono::seconds(20);
    limits.headTimeout = std::chrono::seconds(20);
    limits.idleTimeout = std::chrono::seconds(20);
    // A server that drips its bytes would otherwise hold the check, and everyone waiting on it.
    limits.totalTimeout = std::chrono::seconds(60);
    return limits;
}

std::unique_ptr<SignedUpdateService> programUpdateService()
{
    SignedUpdateOptions options;
    if (const auto *site = PlatformServices::get<UpdateSite>(PlatformServices::Slot::UpdateSite)) {
        options.origin = site->origin();
        options.authorities = site->authorities();
    }
    return std::make_unique<SignedUpdateService>(std::move(options));
}

// The system clock and timers stand in until start, so both pointers are usable from construction
// on.
SignedUpdateService::SignedUpdateService(Options options, QObject *parent)
    : UpdateService(parent), m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_timers(m_options.timers ? m_options.timers : &Timers::system()),
      m_launcher(m_options.launcher ? m_options.launcher : std::make_shared<ProcessInstallerLauncher>())
{
}

SignedUpdateService::~SignedUpdateService()
{
    m_timerLife.cancel();
    m_life.cancel();
}

// Made anew on each call, so it follows the clock and preferences that start puts in place.
UpdateTrust SignedUpdateService::trust() const
{
    return UpdateTrust(*m_clock, m_prefs);
}

QDateTime SignedUpdateService::trustedNow() const
{
    return trust().trustedNow();
}

ManifestFloor SignedUpdateService::_manifestFloor() const
{
    return trust().floor();
}

// start removes this folder with all its contents, so nothing that must last between runs may be
// kept here.
QString SignedUpdateService::downloadFolder() const
{
    const QString base = m_options.applicationSupport.isEmpty() ? AppPaths::applicationSupport()
                                                                : m_options.applicationSupport;
    return QDir(base).filePath(QStringLiteral("updates"));
}

// The name is fixed, so a later download goes to the same path and replaces the earlier record in
// m_downloads.
QString SignedUpdateService::installerPath() const
{
    return QDir(downloadFolder()).filePath(QStringLiteral("LuroPlayer-Setup.exe"));
}

QCoro::Task<void> SignedUpdateService::start(Host host)
{
    m_prefs = std::move(host.preferences);
    m_recorderBusy = std::move(host.recorderBusy);
    // A clock given in the options wins over the host's; the system's remains when neither is
    // given. The timers follow the same rule, and must be settled before the downloader and the
    // loop take them.
    if (!m_options.clock && host.clock)
        m_clock = host.clock;
    if (!m_options.timers && host.timers)
        m_timers = host.timers;
    // The installers lie on the site the manifest comes from, trusted the same way.
    InstallerDownloadOptions download = m_options.download;
    download.authorities.append(m_options.authorities);
    m_downloader.emplace(m_http, *m_timers, std::move(download), m_life.token());
    // The worker gets its own copy of the path and so never touches the service.
    const QString folder = downloadFolder();
    // An installer left by the previous run goes; nobody waits for it but a download.
    m_clearing = QtConcurrent::run(&backgroundPool(), [folder] { return QDir(folder).removeRecursively(); });
    Q_EMIT offerChanged();
    detach(runTimers(), QStringLiteral("Update timers"));
    co_return;
}

QCoro::Task<void> SignedUpdateService::runTimers()
{
    // This token belongs to the schedule alone: dispose stops the loop without cancelling a check
    // or download under way.
    const CancelToken alive = m_timerLife.token();
    auto first = m_timers->sleep(m_options.firstCheck);
    co_await std::move(first);
    alive.throwIfCancelled();
    detach(check(), QStringLiteral("Update check"));
    // The periodic checks count from the start, not from the first check.
    std::chrono::milliseconds wait = m_options.period - m_options.firstCheck;
    for (;;) {
        auto next = m_timers->sleep(wait);
        co_await std::move(next);
        alive.throwIfCancelled();
        detach(check(), QStringLiteral("Update check"));
        // With the defaults the checks fall 15 s after start, then at 12 hours (a wait of
        // 43,200,000 - 15,000 = 43,185,000 ms), then every 12 hours. They are detached, so a slow
        // check does not shift the next one.
        wait = m_options.period;
    }
}

// Callers that arrive during a check share its outcome instead of sending a second request.
// m_running must be filled before runCheck is detached, because runCheck reads it at once.
QCoro::Task<void> SignedUpdateService::check()
{
    const bool joining = m_running.has_value();
    if (!joining)
        m_running.emplace();
    // A copy, since runCheck empties m_running before the waiters resume.
    const SharedOutcome<> running = *m_running;
    if (!joining)
        detach(runCheck(), QStringLiteral("Update check"));
    try {
        auto wait = running.wait();
        co_await wait;
    } catch (...) {
        // The service went while the check ran.
    }
}

QCoro::Task<void> SignedUpdateService::runCheck()
{
    // Taken before the first wait: the service may be destroyed during the fetch, and members may
    // be touched afterwards only if this token is not cancelled.
    const CancelToken alive = m_life.token();
    SharedOutcome<> running = *m_running;
    bool answered = false;
    try {
        auto fetch = fetchAndApply();
        answered = co_await std::move(fetch);
    } catch (...) {
        answered = false;
    }
    if (!alive.cancelled()) {
        m_answered = answered;
        // Emptied before the waiters are released, so one that calls check again starts a new
        // check instead of joining the finished one.
        m_running.reset();
    }
    // Reached after a failed fetch too; waiters learn that the check ended, and lastCheckAnswered
    // tells how.
    running.succeed();
}

QCoro::Task<bool> SignedUpdateService::fetchAndApply()
{
    const CancelToken alive = m_life.token();
    // Without an update site nobody is asked.
    if (!m_options.origin.isValid() || m_options.origin.scheme() != QLatin1String("https"))
        co_return false;
    HttpRequest request = makerSiteRequest(m_options.origin.resolved(QUrl(QStringLiteral("/version.json"))),
                                           m_options.checkLimits, m_options.authorities, alive);
    request.headers.append({QByteArrayLiteral("User-Agent"), userAgent()});
    const std::unique_ptr<HttpStream> stream = m_http.open(std::move(request));
    const HttpHead head = co_await stream->head();
    alive.throwIfCancelled();
    // A negative length counts as 0 here, and the running total below then enforces the cap.
    if (head.status != 200 || qMax<qint64>(head.contentLength, 0) > kMaxManifestBytes)
        co_return false;
    QByteArray body;
    while (std::optional<QByteArray> chunk = co_await stream->nextChunk()) {
        alive.throwIfCancelled();
        // Tested before appending, so the body never grows past 131,072 bytes whatever length the
        // head announced.
        if (body.size() + chunk->size() > kMaxManifestBytes)
            co_return false;
        body.append(*chunk);
    }
    alive.throwIfCancelled();

    const std::optional<QJsonObject> object = UpdateManifest::jsonObject(body);
    if (!object)
        co_return false;
    // Either field is enough to demand verification. An envelope that has lost one of the two thus
    // fails in verify instead of passing as an unsigned manifest.
    const bool isSigned = object->contains(QStringLiteral("schema")) || object->contains(QStringLiteral("signature"));
    // A malformed stored state throws here, and runCheck turns that into an unanswered check.
    const ManifestFloor floor = _manifestFloor();
    QJsonObject payload = *object;
    std::shared_ptr<const VerifiedUpdateManifest> manifest;
    if (isSigned) {
        std::optional<VerifiedUpdateManifest> verified =
            UpdateManifest::verify(*object, m_options.keys, trustedNow(), floor.digest, floor.sequence,
                                   MakerSite::issuer(m_options.origin));
        if (!verified)
            co_return false;
        manifest = std::make_shared<const VerifiedUpdateManifest>(std::move(*verified));
        payload = manifest->payload();
        // The manifest is recorded before its offer is shown. If storing fails the check ends
        // unanswered and the former offer stays.
        UpdateTrust store = trust();
        auto accept = store.accept(*manifest);
        const bool stored = co_await std::move(accept);
        alive.throwIfCancelled();
        if (!stored)
            co_return false;
    }
    // For an unsigned answer manifest is null, and canInstall refuses an offer without one. When
    // nothing is picked, the former offer is kept and the check still counts as answered.
    if (std::optional<UpdateInfo> picked = pick(payload, manifest, m_options.origin))
        m_offer = std::move(picked);
    Q_EMIT offerChanged();
    co_return true;
}

bool SignedUpdateService::_authorized(const UpdateInfo &info) const
{
    try {
        // canInstall comes first because it proves the manifest is not null. The expiry must then
        // hold by the device clock and by the trusted clock; an exception counts as a refusal.
        return info.canInstall(*m_clock) && info.manifest->expiresAt() > trustedNow() && trust().admits(*info.manifest);
    } catch (...) {
        return false;
    }
}

QCoro::Task<std::optional<QString>> SignedUpdateService::download(UpdateInfo info, Progress onProgress)
{
    const CancelToken alive = m_life.token();
    try {
        if (!m_downloader || !_authorized(info))
            co_return std::nullopt;
        // Without this wait the removal begun in start could delete the installer while it is
        // being written.
        if (m_clearing.isRunning()) {
            QFuture<bool> clearing = m_clearing;
            co_await clearing;
            alive.throwIfCancelled();
        }
        // The removal takes the folder itself away too, so it has to be made again.
        if (!QDir().mkpath(downloadFolder()))
            co_return std::nullopt;
        auto fetch = m_downloader->run(info, installerPath(), std::move(onProgress));
        std::optional<QString> file = co_await std::move(fetch);
        alive.throwIfCancelled();
        // Keyed by absolute path, the form install looks up, with the offer whose size and digest
        // the file must match.
        if (file)
            m_downloads.insert(QFileInfo(*file).absoluteFilePath(), info);
        co_return file;
    } catch (...) {
        co_return std::nullopt;
    }
}

// Checks run from the record to the file and then the recorder, which is asked after the hashing
// because a recording may begin during that wait. Every failure, exceptions included, gives the
// same result.
QCoro::Task<UpdateResult> SignedUpdateService::install(QString file)
{
    const CancelToken alive = m_life.token();
    try {
        const QString path = QFileInfo(file).absoluteFilePath();
        const auto found = m_downloads.constFind(path);
        if (found == m_downloads.constEnd())
            co_return UpdateResult::failed;
        // Copied out, because another download may change the hash during the wait below and leave
        // the iterator dangling.
        const UpdateInfo info = *found;
        if (!_authorized(info))
            co_return UpdateResult::failed;
        auto reading = runInBackground([path] { return digestOnDisk(path); });
        const FileDigest onDisk = co_await std::move(reading);
        alive.throwIfCancelled();
        if (onDisk.size != info.size || onDisk.sha256 != info.sha256)
            co_return UpdateResult::failed;
        // Ending the program now would cut a running recording short.
        if (m_recorderBusy && m_recorderBusy())
            co_return UpdateResult::failed;
        if (!m_launcher->launch(path, InstallerLauncher::switches()))
            co_return UpdateResult::failed;
        // Detached, so the caller gets its result at once and the program ends after quitDelay,
        // 600 ms by default.
        detach(quitAfter(*m_timers, m_options.quitDelay, m_options.quit, alive), QStringLiteral("Update install"));
        co_return UpdateResult::started;
    } catch (...) {
        co_return UpdateResult::failed;
    }
}

QCoro::Task<void> SignedUpdateService::later(UpdateInfo info)
{
    if (!m_prefs)
        co_return;
    const std::shared_ptr<PreferencesStore> store = m_prefs;
    // Read before the writes, so the quiet time counts from the user's choice and not from the end
    // of storing.
    const qint64 now = m_clock->nowMs();
    auto build = store->setInt(kLaterBuild, info.build);
    co_await std::move(build);
    auto at = store->setInt(kLaterAt, now);
    co_await std::move(at);
}

bool SignedUpdateService::shouldAnnounce(const UpdateInfo &info) const
{
    if (m_announced)
        return false;
    const qint64 laterBuild = m_prefs ? m_prefs->getInt(kLaterBuild).value_or(0) : 0;
    const qint64 laterAt = m_prefs ? m_prefs->getInt(kLaterAt).value_or(0) : 0;
    // Quiet holds for the postponed build alone and up to and including 72,000,000 ms; one
    // millisecond later, or for another build, it may be announced. With nothing stored both
    // values are 0.
    return !(laterBuild == info.build && m_clock->nowMs() - laterAt <= kLaterQuietMs);
}

// m_life is left alone, so a check, a download or a pending quit still runs to its end, but no
// signal reaches a listener.
void SignedUpdateService::dispose()
{
    m_timerLife.cancel();
    blockSignals(true);
}
