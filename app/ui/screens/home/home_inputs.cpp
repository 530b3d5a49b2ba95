#include "ui/screens/home/home_inputs.h"

#include "state/app_state.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "ui/screens/home/dash_slots.h"

#include <algorithm>

namespace {

QList<GuideHit> onLiveChannels(QList<GuideHit> hits, const DashLiveFacts &live)
{
    hits.removeIf([&live](const GuideHit &hit) { return !live.contains(hit.channel); });
    return hits;
}

} // namespace

HomeInputs HomeInputs::gather(AppState &state, const DashLiveFacts &live)
{
    HomeInputs in;
    in.sport = onLiveChannels(state.guide().sport(), live);
    in.sportOnNow = int(std::count_if(in.sport.cbegin(), in.sport.cend(), [](const GuideHit &hit) { return hit.isNow(); }));
    in.picks = onLiveChannels(state.guideAccess().topPicks(), live);
    in.catchupInProgress = state.library().catchupInProgress();
    in.recentChannels = state.liveLists().recentChannels();
    in.favouriteChannels = state.liveLists().favouriteChannels();
    return in;
}
