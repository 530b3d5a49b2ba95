#include "services/kids/signed_kids_catalogue.h"

#include "platform/background.h"
#include "platform/clock.h"
#include "platform/local_file.h"
#include "platform/platform_services.h"
#include "platform/prefs/preferences_store.h"
#include "services/kids/kids_discovery.h"
#include "services/updates/installer_download.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// What the stored envelope gave: its list, nothing stored, or a file that is no JSON object.
struct StoredKidsList
{
    enum class Kind { Absent, NotAnObject, Refused, Verified };
    Kind kind = Kind::Absent;
    qint64 sequence = 0;
    std::shared_ptr<const KidsDiscoveryJoin> joined;
};

// A verified list joined with the built-in rows, on the worker that checked it.
struct CheckedKidsList
{
    qint64 sequence = 0;
    std::shared_ptr<const KidsDiscoveryJoin> joined;
};

std::optional<CheckedKidsList> checkKidsList(const QByteArray &bytes, const TrustedKeys &keys, const QDateTime &now,
                                             qint64 minimumSequence)
{
    std::optional<KidsVerifiedList> list = KidsListManifest::verifyText(bytes, keys, now, minimumSequence);
    if (!list)
        return std::nullopt;
    return CheckedKidsList{list->sequence, KidsDiscovery::join(std::move(list->entries), true)};
}

// On a worker: reads, decodes and checks the stored envelope; a file that is no JSON object is
// removed there and then, so one damaged file never stops the list from refreshing.
StoredKidsList readStoredKidsList(const QString &path, const TrustedKeys &keys, const QDateTime &now)
{
    if (!QFileInfo::exists(path))
        return {};
    QByteArray bytes;
    try {
        bytes = readLocalFile(path, SignedKidsCatalogue::kMaxBodyBytes);
    } catch (const LocalFileTooLargeError &) {
        QFile::remove(path);
        return {StoredKidsList::Kind::NotAnObject, 0, nullptr};
    } catch (const LocalFileError &) {
        return {};
    }
    if (!KidsListManifest::isJsonObject(bytes)) {
        QFile::remove(path);
        return {StoredKidsList::Kind::NotAnObject, 0, nullptr};
    }
    std::optional<CheckedKidsList> list = checkKidsList(bytes, keys, now, 0);
    if (!list)
        return {StoredKidsList::Kind::Refused, 0, nullptr};
    return {StoredKidsList::Kind::Verified, list->sequence, std::move(list->joined)};
}

// The body of the download, read under the caps; none for an answer that does not count as a
// check (oversize). Raises HttpError for no answer at all.
struct KidsListAnswer
{
    int status = 0;
    std::optional<QByteArray> body;
};

QCoro::Task<KidsListAnswer> fetchKidsList(HttpClient &http, const SignedKidsCatalogueOptions &options, const CancelToken &alive)
{
    HttpRequest request = makerSiteRequest(options.origin.resolved(QUrl(QStringLiteral("/kids-videos.json"))),
                                           options.limits, options.authorities, alive);
    const std::unique_ptr<HttpStream> stream = http.open(std::move(request));
    const HttpHead head = co_await stream->head();
    alive.throwIfCancelled();
    if (head.status != 200)
        co_return KidsListAnswer{head.status, std::nullopt};
    const qint64 cap = options.limits.maxBytes;
    if (head.contentLength > cap)
        co_return KidsListAnswer{0, std::nullopt};
    QByteArray body;
    try {
        while (std::optional<QByteArray> chunk = co_await stream->nextChunk()) {
            alive.throwIfCancelled();
            if (body.size() + chunk->size() > cap) {
                stream->abort();
                co_return KidsListAnswer{0, std::nullopt};
            }
            body.append(*chunk);
        }
    } catch (const HttpError &error) {
        if (error.kind() != HttpError::Kind::TooLarge)
            throw;
        co_return KidsListAnswer{0, std::nullopt};
    }
    alive.throwIfCancelled();
    co_return KidsListAnswer{200, std::move(body)};
}

QCoro::Task<void> refreshKidsList(SignedKidsCatalogueOptions options, KidsCatalogue::Host host, CancelToken alive)
{
    if (options.keys.entries().isEmpty() || !host.preferences)
        co_return;
    const Clock &clock = host.clock ? *host.clock : Clock::system();
    const std::shared_ptr<PreferencesStore> prefs = host.preferences;
    const QString path = options.envelopePath.isEmpty()
        ? SignedKidsCatalogue::envelopePathBeside(prefs->filePath())
        : options.envelopePath;

    const TrustedKeys keys = options.keys;
    const QDateTime storedNow = clock.now();
    auto load = runInBackground([path, keys, storedNow] { return readStoredKidsList(path, keys, storedNow); });
    StoredKidsList stored = co_await std::move(load);
    alive.throwIfCancelled();
    qint64 floor = 0;
    if (stored.kind == StoredKidsList::Kind::Verified) {
        floor = stored.sequence;
        KidsDiscovery::setJoined(std::move(stored.joined));
    } else if (stored.kind != StoredKidsList::Kind::Absent || !KidsDiscovery::remote().isEmpty()) {
        KidsDiscovery::setRemote({});
    }

    const qint64 checked = prefs->getInt(SignedKidsCatalogue::checkedKey()).value_or(0);
    const qint64 now = clock.nowMs();
    if (now - checked < options.checkPeriod.count() && now >= checked)
        co_return;
    if (!options.origin.isValid() || options.origin.scheme() != QLatin1String("https"))
        co_return;

    std::optional<KidsListAnswer> answer;
    {
        // The client lives only for the download, so it is closed on every way out of it.
        HttpClient http;
        auto get = fetchKidsList(http, options, alive);
        try {
            answer = co_await std::move(get);
        } catch (const HttpError &) {
            // No answer (no network, a time-out, a refusal): the next start tries again.
        }
    }
    alive.throwIfCancelled();
    if (!answer || answer->status == 0)
        co_return;

    auto mark = prefs->setInt(SignedKidsCatalogue::checkedKey(), now);
    co_await std::move(mark);
    alive.throwIfCancelled();
    if (!answer->body)
        co_return;

    const QByteArray body = std::move(*answer->body);
    const QDateTime checkNow = clock.now();
    auto verify = runInBackground([body, keys, checkNow, floor] { return checkKidsList(body, keys, checkNow, floor); });
    std::optional<CheckedKidsList> list = co_await std::move(verify);
    alive.throwIfCancelled();
    if (!list)
        co_return;
    auto write = runInBackground([path, body] { return writeLocalFileOrLog(path, body, FileAccess::Private, "Kids videos"); });
    co_await std::move(write);
    alive.throwIfCancelled();
    KidsDiscovery::setJoined(std::move(list->joined));
}

} // namespace

HttpLimits kidsListLimits()
{
    HttpLimits limits;
    limits.maxBytes = SignedKidsCatalogue::kMaxBodyBytes;
    limits.connectTimeout = std::chrono::seconds(20);
    limits.headTimeout = std::chrono::seconds(20);
    limits.idleTimeout = std::chrono::seconds(20);
    limits.totalTimeout = std::chrono::milliseconds(0);
    return limits;
}

QString SignedKidsCatalogue::checkedKey()
{
    return QStringLiteral("kidsCatalogueChecked");
}

QString SignedKidsCatalogue::envelopePathBeside(const QString &preferencesPath)
{
    return QFileInfo(preferencesPath).absoluteDir().filePath(QStringLiteral("kids-videos.json"));
}

SignedKidsCatalogue::SignedKidsCatalogue(Options options) : m_options(std::move(options))
{
}

SignedKidsCatalogue::~SignedKidsCatalogue() = default;

QCoro::Task<void> SignedKidsCatalogue::start(Host host)
{
    const CancelToken alive = m_life.token();
    try {
        auto run = refreshKidsList(m_options, std::move(host), alive);
        co_await std::move(run);
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // Nothing of the list ever reaches the user; the previous list stays in use.
        qDebug().noquote() << QStringLiteral("luro-kids: the video list was not refreshed");
    }
}

std::unique_ptr<KidsCatalogue> programKidsCatalogue()
{
    SignedKidsCatalogueOptions options;
    // The list lives on the maker's web service, the site the runner registers for the updates;
    // without one only the stored list is loaded.
    if (const auto *site = PlatformServices::get<UpdateSite>(PlatformServices::Slot::UpdateSite)) {
        options.origin = site->origin();
        options.authorities = site->authorities();
    }
    return std::make_unique<SignedKidsCatalogue>(std::move(options));
}
