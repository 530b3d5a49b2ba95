/*
 * Decides whether an offer can be installed; an expiry equal to now already fails.
 */
#include "services/updates/update_info.h"

#include "platform/clock.h"
#include "services/updates/update_manifest.h"

bool UpdateInfo::canInstall(const Clock &deviceClock) const
{
    return sha256 && size && manifest && manifest->expiresAt() > deviceClock.now();
}
