/*
 * Takes one snapshot of what the home shows. Guide hits are cut down to the channels the live
 * facts contain, the sport hits on now are counted from that cut list, and the viewer's own lists
 * are taken over unfiltered.
 */
#include "ui/screens/home/home_inputs.h"

#include "state/app_state.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "ui/screens/home/dash_slots.h"

#include <algorithm>
#include <iterator>

namespace {

// Mostly every hit is on a channel shown: the guide's list is then handed on as it is, shared.
QList<GuideHit> onLiveChannels(const QList<GuideHit> &hits, const DashLiveFacts &live)
{
    const auto shown = [&live](const GuideHit &hit) { return live.contains(hit.channel); };
    // With hits A, B, X, C and only X not shown, the search stops at X: A and B are copied as a
    // block, then X is dropped and C tested.
    const auto firstOut = std::find_if_not(hits.cbegin(), hits.cend(), shown);
    if (firstOut == hits.cend())
        return hits;
    QList<GuideHit> kept(hits.cbegin(), firstOut);
    std::copy_if(firstOut, hits.cend(), std::back_inserter(kept), shown);
    return kept;
}

} // namespace

HomeInputs HomeInputs::gather(AppState &state, const DashLiveFacts &live)
{
    HomeInputs in;
    in.sport = onLiveChannels(state.guide().sport(), live);
    // Read once, so the whole list is judged at the same moment.
    const qint64 nowMs = state.clock().nowMs();
    in.sportOnNow = int(std::count_if(in.sport.cbegin(), in.sport.cend(),
                                      [nowMs](const GuideHit &hit) { return hit.isNowAt(nowMs); }));
    in.picks = onLiveChannels(state.guideAccess().topPicks(), live);
    in.catchupInProgress = state.library().catchupInProgress();
    in.recentChannels = state.liveLists().recentChannels();
    in.favouriteChannels = state.liveLists().favouriteChannels();
    return in;
}
