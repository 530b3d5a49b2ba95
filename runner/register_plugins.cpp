#include "register_plugins.h"

#include "platform/desktop_services.h"
#include "platform/platform_services.h"

#include <memory>

void registerPlugins()
{
    using PlatformServices::Slot;
    PlatformServices::registerService(Slot::FileChooser, std::make_shared<QtFileChooser>());
    PlatformServices::registerService(Slot::SecureStorage,
                                      PlatformServices::standIn(QStringLiteral("Secure storage (not in this build yet)")));
    PlatformServices::registerService(Slot::MediaEngine,
                                      PlatformServices::standIn(QStringLiteral("Media engine (not in this build yet)")));
    PlatformServices::registerService(Slot::VideoOutput,
                                      PlatformServices::standIn(QStringLiteral("Video output (not in this build yet)")));
    PlatformServices::registerService(Slot::LinkLauncher, std::make_shared<DesktopLinkLauncher>());
}
