#pragma once

#include "models/media.h"
#include "services/guide/guide_index.h"
#include "services/storage/library_store.h"

#include <QList>

class AppState;
class DashLiveFacts;

// What the home's layouts are made from, gathered anew on every build: the guide's sport list
// and top picks kept to the live channels shown, and the viewer's catch-up in progress, recent
// and favourite channels.
struct HomeInputs
{
    QList<GuideHit> sport;
    int sportOnNow = 0; // the hits of the sport list on now
    QList<GuideHit> picks;
    QList<ResumeEntry> catchupInProgress;
    QList<MediaItem> recentChannels;
    QList<MediaItem> favouriteChannels;

    static HomeInputs gather(AppState &state, const DashLiveFacts &live);
};
