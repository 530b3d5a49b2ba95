#include "register_plugins.h"

#include "platform/desktop_services.h"
#include "platform/media/media_services.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "platform/platform_services.h"

#include <memory>

void registerPlugins()
{
    using PlatformServices::Slot;
    PlatformServices::registerService(Slot::FileChooser, std::make_shared<QtFileChooser>());
    PlatformServices::registerService(
        Slot::SecureStorage, std::make_shared<SecureStorageService>(std::make_shared<KeychainSecureStore>()));
    PlatformServices::registerService(Slot::MediaEngine, std::make_shared<MediaEngineService>());
    PlatformServices::registerService(Slot::VideoOutput, std::make_shared<VideoOutputService>());
    PlatformServices::registerService(Slot::LinkLauncher, std::make_shared<DesktopLinkLauncher>());
}
