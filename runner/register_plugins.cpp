/*
 * Makes one implementation for each platform slot it fills and hands it to the registry through a
 * shared pointer. Code elsewhere finds a service by its slot, as the window does with the video
 * output and main with the media engine.
 */
#include "register_plugins.h"

#include "platform/desktop_services.h"
#include "platform/media/media_services.h"
#include "platform/secure/keychain_secure_store.h"
#include "platform/secure/secure_storage_service.h"
#include "platform/platform_services.h"
#include "services/signin/system_setup_network.h"
#include "services/updates/maker_update_site.h"

#include <memory>

void registerPlugins(ServiceRegistry &services)
{
    using PlatformServices::Slot;
    services.registerService(Slot::FileChooser, std::make_shared<QtFileChooser>());
    // The keychain store is handed to the storage service, and the slot holds that service, not
    // the store.
    services.registerService(Slot::SecureStorage,
                             std::make_shared<SecureStorageService>(std::make_shared<KeychainSecureStore>()));
    services.registerService(Slot::MediaEngine, std::make_shared<MediaEngineService>());
    services.registerService(Slot::VideoOutput, std::make_shared<VideoOutputService>());
    services.registerService(Slot::LinkLauncher, std::make_shared<DesktopLinkLauncher>());
    services.registerService(Slot::SetupNetwork, std::make_shared<SystemSetupNetwork>());
    services.registerService(Slot::UpdateSite, std::make_shared<MakerUpdateSite>());
    services.registerService(Slot::FolderChooser, std::make_shared<QtFolderChooser>());
}
