/*
 * Turns the guide's sport hits into what the Sport screen shows, as plain functions without
 * widgets or stored state. The order of the hits is kept in every list of hits or channels made
 * here, while chips follow the fixed order of sportNames() and team names are sorted.
 */
#include "ui/screens/sport/sport_listing.h"

#include "services/guide/no_spoilers.h"

#include <QSet>

#include <algorithm>

// Built once, on the first call, and returned by reference. A hit whose sport is missing from this
// list gets no chip and is reached only under "All".
const QStringList &sportNames()
{
    static const QStringList names{
        QStringLiteral("Football"), QStringLiteral("F1 & Motorsport"), QStringLiteral("Boxing & UFC"),
        QStringLiteral("Rugby"),    QStringLiteral("Cricket"),         QStringLiteral("Darts & Snooker"),
        QStringLiteral("Golf"),     QStringLiteral("Tennis"),          QStringLiteral("NFL & US Sports"),
        QStringLiteral("Racing"),   QStringLiteral("Other sport"),
    };
    return names;
}

SportListing SportListing::of(const QList<GuideHit> &hits, const SportFilters &filters, const TextSet &teams,
                              const std::function<bool(const MediaItem &)> &keptAway)
{
    SportListing listing;
    QSet<QString> present;
    for (const GuideHit &hit : hits) {
        if (hit.sport)
            present.insert(*hit.sport);
    }
    listing.chips << SportFilters::allSports();
    for (const QString &name : sportNames()) {
        if (present.contains(name))
            listing.chips << name;
    }
    // Falls back when the chosen chip is gone: with only Golf and Tennis in the hits, a filter of
    // "Rugby" becomes "All". Everything below uses this value, not filters.sport.
    listing.sport = listing.chips.contains(filters.sport) ? filters.sport : SportFilters::allSports();
    const bool allSports = listing.sport == SportFilters::allSports();
    for (const GuideHit &hit : hits) {
        // hit.sport is optional, and an empty one differs from any name, so hits without a sport
        // drop out once a sport is chosen.
        if (!allSports && hit.sport != listing.sport)
            continue;
        if (filters.liveOnly && !hit.isLive())
            continue;
        if (filters.myTeams && !MyTeams::matches(hit.prog.title, teams))
            continue;
        listing.shown << hit;
        if (hit.isNow())
            listing.onNow << hit;
        else if (hit.isFuture())
            listing.comingUp << hit;
    }
    for (const GuideHit &hit : std::as_const(listing.onNow)) {
        // An empty keptAway function keeps nothing away; calling it unchecked would throw.
        if (!keptAway || !keptAway(hit.channel))
            listing.zapList << hit.channel;
    }
    return listing;
}

QList<MediaItem> matchDayChannels(const QList<GuideHit> &hits, const TextSet &teams, int most,
                                  const std::function<bool(const MediaItem &)> &keptAway)
{
    QList<MediaItem> channels;
    QSet<QString> taken;
    for (const GuideHit &hit : hits) {
        // Tested before a channel is added, so a limit of 0 gives an empty list.
        if (channels.size() >= most)
            break;
        if (!hit.isNow() || (!teams.isEmpty() && !MyTeams::matches(hit.prog.title, teams)))
            continue;
        if ((keptAway && keptAway(hit.channel)) || taken.contains(hit.channel.key()))
            continue;
        // Recorded only when the channel is taken, so two matching hits on one channel give one
        // entry, at the place of the first.
        taken.insert(hit.channel.key());
        channels << hit.channel;
    }
    return channels;
}

QStringList teamNamesIn(const QList<GuideHit> &hits)
{
    QStringList names;
    QSet<QString> seen;
    for (const GuideHit &hit : hits) {
        for (const QString &team : MyTeams::teamsIn(hit.prog.title)) {
            if (!seen.contains(team)) {
                seen.insert(team);
                names << team;
            }
        }
    }
    // Names that differ only in case count as two here, and the stable sort leaves them in the
    // order they were found.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}
