#pragma once

#include "services/guide/guide_index.h"
#include "services/settings/text_set.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The filters of the Sport screen.
struct SportFilters
{
    QString sport = allSports();
    bool liveOnly = false;
    bool myTeams = false;

    // The chip that filters nothing out.
    static QString allSports() { return QStringLiteral("All"); }
};

// What the Sport screen shows of the sport hits under its filters: the sport chips ("All", then
// the sport names that occur, in their fixed order), the chosen sport (back to "All" when its
// chip has gone), the hits that pass the filters split into those on now and those still to
// come (those over are in neither), and the channels the player zaps through. A plain value.
struct SportListing
{
    QStringList chips;
    QString sport;
    QList<GuideHit> shown;
    QList<GuideHit> onNow;
    QList<GuideHit> comingUp;
    QList<MediaItem> zapList;

    // keptAway: the channels the player must not zap to (a lock the guide's map predates).
    static SportListing of(const QList<GuideHit> &hits, const SportFilters &filters, const TextSet &teams,
                           const std::function<bool(const MediaItem &)> &keptAway);
};

// The sport names of the guide's sport list in chip order.
const QStringList &sportNames();

// The channels Match day opens: those of the hits on now (only the followed teams' matches when
// any team is followed), in order, each once, none kept away, at most `most`.
QList<MediaItem> matchDayChannels(const QList<GuideHit> &hits, const TextSet &teams, int most,
                                  const std::function<bool(const MediaItem &)> &keptAway);

// Every team name found in the hits' titles, each once, sorted by their lower-case forms.
QStringList teamNamesIn(const QList<GuideHit> &hits);
