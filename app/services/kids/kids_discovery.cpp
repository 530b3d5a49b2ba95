#include "services/kids/kids_discovery.h"

#include "services/kids/kids_built_in_list.h"
#include "services/updates/youtube_links.h"

#include <QHash>
#include <QSet>

namespace {

// The process-wide downloaded list and what is made from it, rebuilt when it is replaced.
struct DiscoveryCache
{
    KidsDiscoveryList remote;
    quint64 generation = 0;

    quint64 allGeneration = ~quint64(0);
    KidsDiscoveryList all;
    QSet<QString> watchLinks; // "link:" + url of every entry of all

    quint64 localeGeneration = ~quint64(0);
    QHash<QString, KidsDiscoveryList> byLocale; // region "|" language

    void ensureAll()
    {
        if (allGeneration == generation)
            return;
        KidsDiscoveryList joined;
        QSet<QString> seen;
        const KidsDiscoveryList &builtIn = KidsBuiltInList::rows();
        joined.reserve(builtIn.size() + remote.size());
        seen.reserve(builtIn.size() + remote.size());
        for (const KidsDiscoveryList *half : {&builtIn, static_cast<const KidsDiscoveryList *>(&remote)}) {
            for (const KidsDiscoveryEntry &entry : *half) {
                const QString identity = entry.identity();
                if (seen.contains(identity))
                    continue;
                seen.insert(identity);
                joined.append(entry);
            }
        }
        QSet<QString> links;
        links.reserve(joined.size());
        for (const KidsDiscoveryEntry &entry : joined)
            links.insert(QStringLiteral("link:") + entry.url());
        all = std::move(joined);
        watchLinks = std::move(links);
        allGeneration = generation;
    }
};

DiscoveryCache &cache()
{
    static DiscoveryCache instance;
    return instance;
}

KidsDiscoveryList pick(const KidsDiscoveryList &all, const QString &region, const QString &language)
{
    KidsDiscoveryList picked;
    for (const KidsDiscoveryEntry &entry : all) {
        if (entry.region() != region || entry.language() != language)
            continue;
        if (youtubeVideoId(entry.url()) != entry.id())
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

KidsDiscoveryList KidsDiscovery::remote()
{
    return cache().remote;
}

void KidsDiscovery::setRemote(KidsDiscoveryList entries)
{
    DiscoveryCache &c = cache();
    c.remote = std::move(entries);
    ++c.generation;
}

quint64 KidsDiscovery::generation()
{
    return cache().generation;
}

KidsDiscoveryList KidsDiscovery::all()
{
    DiscoveryCache &c = cache();
    c.ensureAll();
    return c.all;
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
    DiscoveryCache &c = cache();
    c.ensureAll();
    if (c.localeGeneration != c.generation) {
        c.byLocale.clear();
        c.localeGeneration = c.generation;
    }
    const QString key = upperRegion + QLatin1Char('|') + lowerLanguage;
    const auto found = c.byLocale.constFind(key);
    if (found != c.byLocale.constEnd())
        return *found;
    KidsDiscoveryList picked = pick(c.all, upperRegion, lowerLanguage);
    if (picked.isEmpty()) {
        if (const std::optional<QString> home = homeRegion(upperRegion, lowerLanguage))
            picked = pick(c.all, *home, lowerLanguage);
    }
    c.byLocale.insert(key, picked);
    return picked;
}

int KidsDiscovery::ownCount(const QStringList &links)
{
    DiscoveryCache &c = cache();
    c.ensureAll();
    int own = 0;
    for (const QString &link : links) {
        const qsizetype bar = link.indexOf(QLatin1Char('|'));
        if (!c.watchLinks.contains(bar < 0 ? link : link.left(bar)))
            ++own;
    }
    return own;
}
