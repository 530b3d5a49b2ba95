#pragma once

#include "platform/async_wait.h"
#include "platform/cancel_token.h"
#include "platform/http/http_client.h"
#include "services/updates/installer_download.h"
#include "services/updates/installer_launcher.h"
#include "services/updates/update_manifest.h"
#include "services/updates/update_service.h"
#include "services/updates/update_trust.h"

#include <QFuture>
#include <QHash>
#include <QSslCertificate>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class Timers;

// The manifest check's caps: 128 KiB, 20 s to connect, for the head and between pieces, and 60 s
// for the whole exchange.
HttpLimits updateCheckLimits();

// What the service is made over; the defaults are the program's.
struct SignedUpdateOptions
{
    QUrl origin;                        // the update site's https origin; none: no check asks anyone
    QList<QSslCertificate> authorities; // trusted for the site besides the system's (a test's own)
    TrustedKeys keys = UpdateManifest::parseKeys();
    const Clock *clock = nullptr;       // none: the host's at start
    Timers *timers = nullptr;           // none: the host's at start
    std::shared_ptr<InstallerLauncher> launcher; // none: a detached process
    std::function<void(int code)> quit; // none: the application's orderly exit
    QString applicationSupport;         // none: AppPaths::applicationSupport()
    HttpLimits checkLimits = updateCheckLimits();
    InstallerDownloadOptions download;
    std::chrono::milliseconds firstCheck{15'000};
    std::chrono::milliseconds period{43'200'000};
    std::chrono::milliseconds quitDelay{600};
};

// The update service of the program: fetches the signed version manifest from the maker's
// site shortly after start and twice a day, holds the newest offer on the maker's own host,
// downloads its installer with size and digest checks, and starts it silently before the
// program ends. UI thread only.
class SignedUpdateService final : public UpdateService
{
    Q_OBJECT
public:
    using Options = SignedUpdateOptions;
    static constexpr qint64 kMaxManifestBytes = 131'072;
    static constexpr qint64 kLaterQuietMs = 72'000'000; // 20 hours

    explicit SignedUpdateService(Options options = {}, QObject *parent = nullptr);
    ~SignedUpdateService() override;

    QCoro::Task<void> start(Host host) override;
    QCoro::Task<void> check() override;
    std::optional<UpdateInfo> offer() const override { return m_offer; }
    bool lastCheckAnswered() const override { return m_answered; }
    QCoro::Task<std::optional<QString>> download(UpdateInfo info, Progress onProgress) override;
    QCoro::Task<UpdateResult> install(QString file) override;
    QCoro::Task<void> later(UpdateInfo info) override;
    bool shouldAnnounce(const UpdateInfo &info) const override;
    void announced() override { m_announced = true; }
    void dispose() override;

    QDateTime trustedNow() const;
    // Throws LuroError("Invalid update trust state") on a malformed stored state.
    ManifestFloor _manifestFloor() const;
    bool _authorized(const UpdateInfo &info) const;
    // The download folder and the installer file in it.
    QString downloadFolder() const;
    QString installerPath() const;

private:
    QCoro::Task<void> runCheck();
    QCoro::Task<bool> fetchAndApply();
    QCoro::Task<void> runTimers();
    UpdateTrust trust() const;

    const Options m_options;
    const Clock *m_clock;
    Timers *m_timers;
    std::shared_ptr<InstallerLauncher> m_launcher;
    HttpClient m_http;
    std::shared_ptr<PreferencesStore> m_prefs;
    std::function<bool()> m_recorderBusy;
    std::optional<SharedOutcome<>> m_running;
    std::optional<UpdateInfo> m_offer;
    QHash<QString, UpdateInfo> m_downloads;
    QFuture<bool> m_clearing; // the removal of the previous run's folder
    bool m_announced = false;
    bool m_answered = false;
    CancelSource m_life;
    CancelSource m_timerLife;
    std::optional<InstallerDownload> m_downloader; // made at start, over the timers then known
};

// The program's update service: over the update site of the platform services, asking nobody
// without one; its clock and timers are the state's.
std::unique_ptr<SignedUpdateService> programUpdateService();
