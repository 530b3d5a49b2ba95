#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <memory>

class QWidget;

// One native service that the program registers with the application library.
class PlatformService
{
public:
    virtual ~PlatformService() = default;
    virtual QString name() const = 0;
    // A stand-in answers every call with "not available".
    virtual bool isStandIn() const { return false; }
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

class LinkLauncher : public PlatformService
{
public:
    // Opens a web address in the system browser; false when it could not be opened. UI thread only.
    virtual bool openUrl(const QUrl &url) = 0;
};

// The services the program hands the application library, in their registration order.
// Filled once by the program before the root view is made. UI thread only.
namespace PlatformServices {

enum class Slot { FileChooser, SecureStorage, MediaEngine, VideoOutput, LinkLauncher };

void registerService(Slot slot, std::shared_ptr<PlatformService> service);
PlatformService *service(Slot slot);

template<typename T>
T *get(Slot slot)
{
    return dynamic_cast<T *>(service(slot));
}

// The names of the registered services, in slot order, for the about page and logs.
QStringList registeredNames();

// A named placeholder for a service whose subsystem is not part of this build yet.
std::shared_ptr<PlatformService> standIn(const QString &name);

} // namespace PlatformServices
