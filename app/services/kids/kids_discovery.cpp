#include "services/kids/kids_discovery.h"

#include "services/kids/kids_built_in_list.h"
#include "services/updates/youtube_links.h"

#include <QHash>
#include <QSet>

namespace {

// The process-wide downloaded list, made whole on any thread and swapped in on the UI thread,
// and the locale picks kept for it.
struct DiscoveryCache
{
    std::shared_ptr<const KidsDiscoveryJoin> join = KidsDiscovery::join({});
    quint64 generation = 0;

    quint64 localeGeneration = ~quint64(0);
    QHash<QString, KidsDiscoveryList> byLocale; // region "|" language
};

DiscoveryCache &discoveryCache()
{
    static DiscoveryCache instance;
    return instance;
}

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
    QString name = m_title;
    name.replace(QLatin1Char('|'), QLatin1Char(' '));
    return QStringLiteral("link:") + url() + QLatin1Char('|') + name;
}

QString KidsDiscoveryEntry::identity() const
{
    return m_id + QLatin1Char('|') + m_region + QLatin1Char('|') + m_language;
}

std::shared_ptr<const KidsDiscoveryJoin> KidsDiscovery::join(KidsDiscoveryList remote)
{
    auto made = std::make_shared<KidsDiscoveryJoin>();
    const KidsDiscoveryList &builtIn = KidsBuiltInList::rows();
    QSet<QString> seen;
    made->all.reserve(builtIn.size() + remote.size());
    seen.reserve(builtIn.size() + remote.size());
    for (const KidsDiscoveryList *half : {&builtIn, static_cast<const KidsDiscoveryList *>(&remote)}) {
        for (const KidsDiscoveryEntry &entry : *half) {
            QString identity = entry.identity();
            if (seen.contains(identity))
                continue;
            seen.insert(std::move(identity));
            made->all.append(entry);
        }
    }
    made->watchLinks.reserve(made->all.size());
    made->shows.reserve(made->all.size());
    for (const KidsDiscoveryEntry &entry : made->all) {
        made->watchLinks.insert(QStringLiteral("link:") + entry.url());
        made->shows.insert(entry.id(), entry.source());
    }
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
    c.byLocale.insert(key, picked);
    return picked;
}

int KidsDiscovery::ownCount(const QStringList &links)
{
    const QSet<QString> &watchLinks = discoveryCache().join->watchLinks;
    int own = 0;
    for (const QString &link : links) {
        const qsizetype bar = link.indexOf(QLatin1Char('|'));
        if (!watchLinks.contains(bar < 0 ? link : link.left(bar)))
            ++own;
    }
    return own;
}
