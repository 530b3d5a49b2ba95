/*
 * Keeps the current list of reviewed videos for the process and answers lookups on it. join()
 * builds an immutable bundle without touching shared state, so a worker can run it; setJoined()
 * then swaps the bundle in and raises the generation. Readers take their lists from that bundle,
 * and forLocale() keeps its picks until it sees another generation.
 */
#include "services/kids/kids_discovery.h"

#include "services/kids/kids_built_in_list.h"
#include "services/kids/kids_content.h"
#include "services/updates/youtube_links.h"

#include <QHash>
#include <QSet>

namespace {

// The process-wide downloaded list, made whole on any thread and swapped in on the UI thread,
// and the locale picks kept for it.
struct DiscoveryCache
{
    // Starts as the join of an empty list, not as null, because the readers dereference it without
    // a check.
    std::shared_ptr<const KidsDiscoveryJoin> join = KidsDiscovery::join({});
    quint64 generation = 0;

    // Differs from the starting generation 0, so the first forLocale() call already sets the picks
    // up for the current list.
    quint64 localeGeneration = ~quint64(0);
    QHash<QString, KidsDiscoveryList> byLocale; // region "|" language
};

DiscoveryCache &discoveryCache()
{
    static DiscoveryCache instance;
    return instance;
}

// Compares exactly; forLocale() has already brought region and language to the case the rows use.
KidsDiscoveryList pickLocale(const KidsDiscoveryList &all, const QString &region, const QString &language)
{
    KidsDiscoveryList picked;
    for (const KidsDiscoveryEntry &entry : all) {
        if (entry.region() != region || entry.language() != language)
            continue;
        // The reader takes the id back from the watch address exactly when it has the id's form.
        if (!isYouTubeVideoId(entry.id()))
            continue;
        picked.append(entry);
    }
    return picked;
}

} // namespace

KidsDiscoveryEntry::KidsDiscoveryEntry(QString title, QString id, QString region, QString language,
                                       QString reviewed, QString source, QString age)
    : m_title(std::move(title)), m_id(std::move(id)), m_region(std::move(region)), m_language(std::move(language)),
      m_reviewed(std::move(reviewed)), m_source(std::move(source)), m_age(std::move(age))
{
}

QString KidsDiscoveryEntry::url() const
{
    return youtubeWatchUrl(m_id);
}

QString KidsDiscoveryEntry::stored() const
{
    return storedVideoLink(m_id, m_title);
}

// Hashes the same three members that operator== compares; equal keys must give equal hashes.
size_t qHash(const KidsEntryKey &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.id, key.region, key.language);
}

std::shared_ptr<const KidsDiscoveryJoin> KidsDiscovery::join(KidsDiscoveryList remote)
{
    return join(std::move(remote), false);
}

std::shared_ptr<const KidsDiscoveryJoin> KidsDiscovery::join(KidsDiscoveryList remote, bool remoteUnique)
{
    auto made = std::make_shared<KidsDiscoveryJoin>();
    const KidsDiscoveryList &builtIn = KidsBuiltInList::rows();
    QSet<KidsEntryKey> seen;
    const auto add = [&](const KidsDiscoveryEntry &entry, bool known) {
        if (!known) {
            // An unchanged size after the insert shows a repeat, which takes one lookup instead of
            // two. The first entry of a key is the one kept.
            const qsizetype before = seen.size();
            seen.insert(entry.key());
            if (seen.size() == before)
                return;
        } else if (seen.contains(entry.key())) {
            // A known-unique entry is looked up but not inserted, so the set holds just the
            // built-in keys and stays small.
            return;
        }
        made->all.append(entry);
    };
    if (remoteUnique && builtIn.isEmpty()) {
        // With nothing to compare against, the list is taken over as a shared copy without
        // visiting its entries.
        made->all = remote;
    } else {
        made->all.reserve(builtIn.size() + remote.size());
        seen.reserve(remoteUnique ? builtIn.size() : builtIn.size() + remote.size());
        for (const KidsDiscoveryEntry &entry : builtIn)
            add(entry, false);
        // A list without repeats of its own only needs checking against the built-in rows.
        for (const KidsDiscoveryEntry &entry : remote)
            add(entry, remoteUnique);
    }
    made->shows.reserve(made->all.size());
    // insert() overwrites, so an id listed for both GB and US keeps the show of the later row.
    for (const KidsDiscoveryEntry &entry : made->all)
        made->shows.insert(entry.id(), entry.source());
    // Moved last, since the steps above still read it.
    made->remote = std::move(remote);
    return made;
}

KidsDiscoveryList KidsDiscovery::remote()
{
    return discoveryCache().join->remote;
}

void KidsDiscovery::setRemote(KidsDiscoveryList entries)
{
    setJoined(join(std::move(entries)));
}

// The bundle must not be null. Locale picks are not cleared here; the new generation makes the
// next forLocale() do it.
void KidsDiscovery::setJoined(std::shared_ptr<const KidsDiscoveryJoin> joined)
{
    DiscoveryCache &c = discoveryCache();
    c.join = std::move(joined);
    ++c.generation;
}

quint64 KidsDiscovery::generation()
{
    return discoveryCache().generation;
}

KidsDiscoveryList KidsDiscovery::all()
{
    return discoveryCache().join->all;
}

// The reference points into the current bundle, so it must not be kept across setJoined() or
// setRemote().
const QHash<QString, QString> &KidsDiscovery::reviewedShows()
{
    return discoveryCache().join->shows;
}

std::optional<QString> KidsDiscovery::homeRegion(const QString &region, const QString &language)
{
    if (language == QLatin1String("ar"))
        return QStringLiteral("*");
    if (language == QLatin1String("en"))
        return region == QLatin1String("US") || region == QLatin1String("CA") ? QStringLiteral("US")
                                                                               : QStringLiteral("GB");
    return std::nullopt;
}

// For "ca" and "EN" the key is "CA|en"; when no row has region CA, homeRegion() gives "US" and
// those rows are the answer.
KidsDiscoveryList KidsDiscovery::forLocale(const QString &region, const QString &language)
{
    const QString upperRegion = region.toUpper();
    const QString lowerLanguage = language.toLower();
    DiscoveryCache &c = discoveryCache();
    if (c.localeGeneration != c.generation) {
        c.byLocale.clear();
        c.localeGeneration = c.generation;
    }
    const QString key = upperRegion + QLatin1Char('|') + lowerLanguage;
    const auto found = c.byLocale.constFind(key);
    if (found != c.byLocale.constEnd())
        return *found;
    const KidsDiscoveryList &all = c.join->all;
    KidsDiscoveryList picked = pickLocale(all, upperRegion, lowerLanguage);
    if (picked.isEmpty()) {
        if (const std::optional<QString> home = homeRegion(upperRegion, lowerLanguage))
            picked = pickLocale(all, *home, lowerLanguage);
    }
    // Stored under the region asked for, even when the pick is empty, so a locale without videos
    // is not searched again.
    c.byLocale.insert(key, picked);
    return picked;
}

int KidsDiscovery::ownCount(const QStringList &links)
{
    // "link:" and a watch address of an entry: the watch prefix and an id of the list.
    const QString prefix = QStringLiteral("link:") + youtubeWatchUrl(QString());
    const QHash<QString, QString> &reviewed = discoveryCache().join->shows;
    int own = 0;
    for (const QString &link : links) {
        // Only the part before the first "|" is compared, so a changed title does not matter. A
        // link without "|" is taken whole.
        const qsizetype bar = link.indexOf(QLatin1Char('|'));
        const QStringView address = bar < 0 ? QStringView(link) : QStringView(link).left(bar);
        // What follows the prefix must be exactly a reviewed id; an address with anything after
        // the id counts as own.
        if (!address.startsWith(prefix) || !reviewed.contains(address.mid(prefix.size()).toString()))
            ++own;
    }
    return own;
}
