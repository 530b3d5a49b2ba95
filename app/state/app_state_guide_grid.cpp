// What the guide grid asks of the state beyond the guide itself.
#include "state/app_state.h"


#include <algorithm>

int AppState::guideCatchupDays()
{
    const quint64 version = catalogVersion(MediaKind::live);
    if (m_guideCatchupDays && m_guideCatchupDays->version == version)
        return m_guideCatchupDays->days;
    int days = 0;
    for (const MediaItem &channel : itemsOf(MediaKind::live)) {
        if (channel.hasCatchup())
            days = std::max(days, channel.catchupDays());
    }
    m_guideCatchupDays = CatchupDaysCache{version, days};
    return days;
}
