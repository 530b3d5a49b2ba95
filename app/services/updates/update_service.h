#pragma once

#include "services/maker_site.h"
#include "services/updates/update_info.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class PreferencesStore;
class Timers;

// The self-update service: created by the state object, which listens to its notice. The base
// is a service that never finds an offer; UI thread only.
class UpdateService : public QObject
{
    Q_OBJECT
public:
    // What the service runs on, handed over by the boot sequence.
    struct Host
    {
        std::shared_ptr<PreferencesStore> preferences; // the settings store's one store
        std::function<bool()> recorderBusy;            // a recording is running; none: never
        const Clock *clock = nullptr;                  // the state's; none: the system clock
        Timers *timers = nullptr;                      // the state's; none: the event loop's
    };
    using Progress = std::function<void(double fraction)>;

    using QObject::QObject;
    // Loads its preferences and schedules its checks.
    virtual QCoro::Task<void> start(Host host) = 0;

    // Looks for a newer version, or joins the look already running. Never fails.
    virtual QCoro::Task<void> check();
    // The current offer; replaced by every check that finds one, never cleared.
    virtual std::optional<UpdateInfo> offer() const { return std::nullopt; }
    // Whether the last check that ended got a manifest it could read.
    virtual bool lastCheckAnswered() const { return false; }
    // The verified installer file, or none.
    virtual QCoro::Task<std::optional<QString>> download(UpdateInfo info, Progress onProgress);
    // Starts a file this service downloaded in this run and ends the program.
    virtual QCoro::Task<UpdateResult> install(QString file);
    // Postpones the build.
    virtual QCoro::Task<void> later(UpdateInfo info);
    virtual bool shouldAnnounce(const UpdateInfo &) const { return false; }
    // The offer was shown in this run.
    virtual void announced() {}
    // Stops the timers.
    virtual void dispose() {}

    // The offer a manifest's payload gives (verified, or the whole unsigned object), or none.
    static std::optional<UpdateInfo> pick(const QJsonObject &payload,
                                          std::shared_ptr<const VerifiedUpdateManifest> manifest,
                                          const QUrl &origin = MakerSite::origin());
    // An https address on the maker's host (bare or "www."), on the origin's port, without
    // user information.
    static bool isOurDownload(const QString &address, const QUrl &origin = MakerSite::origin());

Q_SIGNALS:
    // The offer of a new version changed.
    void offerChanged();
};
