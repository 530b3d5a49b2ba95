#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <array>
#include <memory>
#include <optional>

class QSslCertificate;
class QWidget;

// One native service that the program registers with the application library.
class PlatformService
{
public:
    virtual ~PlatformService() = default;
    virtual QString name() const = 0;
    // An absent service answers every call with "not available".
    virtual bool isAbsent() const { return false; }
};

class FileChooser : public PlatformService
{
public:
    // Lets the user pick one existing file, without blocking the event loop. Completes with the
    // chosen file's path, or an empty text when the user cancelled or the parent went away.
    // nameFilters are Qt name filters such as "Playlists (*.m3u *.m3u8)"; the chooser opens in
    // startFolder when one is given. UI thread only.
    virtual QCoro::Task<QString> chooseFile(QWidget *parent, QString title, QStringList nameFilters,
                                            QString startFolder = {}) = 0;
};

class FolderChooser : public PlatformService
{
public:
    // Lets the user pick one folder, without blocking the event loop; the confirm button reads
    // confirmLabel (already translated). Completes with the folder's path, or none when the user
    // cancelled or the parent went away. UI thread only.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QWidget *parent, QString confirmLabel,
                                                             QString startFolder = {}) = 0;
};

class LinkLauncher : public PlatformService
{
public:
    // Opens a web address in the system browser; false when it could not be opened. UI thread only.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The networks of the phone set-up: this device's home network and the maker's relay. Without
// it the set-up reaches neither.
class SetupNetwork : public PlatformService
{
public:
    // The relay base address (https) on the maker's web service.
    virtual QString relayBase() const = 0;
    // The home IPv4 address of this device, or none. UI thread only.
    virtual QCoro::Task<std::optional<QString>> homeAddress() = 0;
};

// The maker's web service that the update service checks and downloads from. Without it the
// program looks for no new version.
class UpdateSite : public PlatformService
{
public:
    // The https origin (scheme, host and port, no path).
    virtual QUrl origin() const = 0;
    // The authorities trusted for it besides the system's.
    virtual QList<QSslCertificate> authorities() const = 0;
};

namespace PlatformServices {
enum class Slot {
    FileChooser,
    SecureStorage,
    MediaEngine,
    VideoOutput,
    LinkLauncher,
    SetupNetwork,
    UpdateSite,
    FolderChooser,
};
} // namespace PlatformServices

// The services the program hands the application library, one per slot. The program makes one
// registry, fills it before the root view is made and keeps it for its whole run; the functions
// of PlatformServices read the newest living registry (nothing while there is none), so a test
// that makes its own sees only what it registered there. UI thread only.
class ServiceRegistry
{
public:
    ServiceRegistry();
    ~ServiceRegistry();
    ServiceRegistry(const ServiceRegistry &) = delete;
    ServiceRegistry &operator=(const ServiceRegistry &) = delete;

    void registerService(PlatformServices::Slot slot, std::shared_ptr<PlatformService> service);
    PlatformService *service(PlatformServices::Slot slot) const;
    // The names of the registered services, in slot order, for the about page and logs.
    QStringList registeredNames() const;

private:
    std::array<std::shared_ptr<PlatformService>, 8> m_services;
};

// The read view of the newest registry. UI thread only.
namespace PlatformServices {

// The service in the slot, or null when there is none (or no registry).
PlatformService *service(Slot slot);

template<typename T>
T *get(Slot slot)
{
    return dynamic_cast<T *>(service(slot));
}

QStringList registeredNames();

// A named absent service, for a slot whose native side is not part of this build.
std::shared_ptr<PlatformService> absent(const QString &name);

} // namespace PlatformServices
