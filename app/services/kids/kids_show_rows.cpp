/*
 * Builds what a paired phone is told about one child's shows from the saved links, the hidden
 * names and the reviewed videos of a locale. The short kidsShowRows takes region and language from
 * the settings and hands them to the longer one, which lists the child's own shows first and fills
 * up with reviewed shows counted by a helper that caches its result. kidsStarterVideos walks the
 * same reviewed videos singly and marks those that pass the child's filter now.
 */
#include "services/kids/kids_show_rows.h"

#include "i18n.h"
#include "services/region.h"
#include "services/kids/kids_discovery.h"
#include "services/kids/kids_shows.h"
#include "services/settings/settings_store.h"

#include <QHash>
#include <QSet>

namespace {

struct ReviewedShowCount
{
    QString name;
    int videos = 0;
};

// The reviewed videos of the locale counted by show, in first-seen order; kept until the
// downloaded list, the region or the language changes (a phone asks every few seconds).
const QList<ReviewedShowCount> &reviewedShows(const QString &region, const QString &language)
{
    struct Cache
    {
        quint64 generation = ~quint64(0);
        QString region;
        QString language;
        QList<ReviewedShowCount> shows;
    };
    // Holds one locale at a time, and callers get a reference into it: a call with another region,
    // language or generation replaces the list behind an earlier reference. Nothing locks it, so
    // calls must stay on one thread.
    static Cache cache;
    const quint64 generation = KidsDiscovery::generation();
    if (cache.generation == generation && cache.region == region && cache.language == language)
        return cache.shows;
    QList<ReviewedShowCount> shows;
    // Maps a source to its position in shows, so sources A, B, A give A with 2 and B with 1, in
    // that order.
    QHash<QString, qsizetype> where;
    for (const KidsDiscoveryEntry &entry : KidsDiscovery::forLocale(region, language)) {
        const auto found = where.constFind(entry.source());
        if (found == where.constEnd()) {
            where.insert(entry.source(), shows.size());
            shows.append(ReviewedShowCount{entry.source(), 1});
        } else {
            ++shows[*found].videos;
        }
    }
    cache = Cache{generation, region, language, std::move(shows)};
    return cache.shows;
}

QString localeRegion(const SettingsStore &settings)
{
    return settings.looks().regionInfo().code;
}

QString localeLanguage(const SettingsStore &settings)
{
    return settings.looks().language().value_or(I18n::current());
}

} // namespace

QJsonObject KidsShowRow::toJson() const
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("videos"), videos}, {QStringLiteral("on"), on}};
}

QList<KidsShowRow> kidsShowRows(const SettingsStore &settings, const QString &scope)
{
    return kidsShowRows(settings, scope, localeRegion(settings), localeLanguage(settings));
}

QJsonArray kidsStarterVideos(const SettingsStore &settings, const QString &scope)
{
    const QStringList visibleList = KidsShows::visible(settings, scope);
    const QSet<QString> visible(visibleList.begin(), visibleList.end());
    QJsonArray videos;
    for (const KidsDiscoveryEntry &entry : KidsDiscovery::forLocale(localeRegion(settings), localeLanguage(settings))) {
        // "added" compares the whole saved text, not the video id, and a saved link that is
        // filtered out counts as not added.
        videos.append(QJsonObject{{QStringLiteral("id"), entry.id()},
                                  {QStringLiteral("title"), entry.title()},
                                  {QStringLiteral("age"), entry.age()},
                                  {QStringLiteral("source"), entry.source()},
                                  {QStringLiteral("added"), visible.contains(entry.stored())}});
    }
    return videos;
}

QList<KidsShowRow> kidsShowRows(const SettingsStore &settings, const QString &scope, const QString &region,
                                const QString &language)
{
    const QStringList hiddenList = settings.kids().kidsHiddenShows(scope);
    const QSet<QString> hidden(hiddenList.begin(), hiddenList.end());
    QList<KidsShowRow> rows;
    QSet<QString> own;
    for (const KidsShow &show : KidsShows::all(settings, scope)) {
        // all() does not filter, so a hidden show keeps its row and full count and is only marked
        // off.
        rows.append(KidsShowRow{show.name, !hidden.contains(show.name), int(show.links.size())});
        own.insert(show.name);
    }
    for (const ReviewedShowCount &show : reviewedShows(region, language)) {
        // Own names win: if the child has A with 2 links and the reviewed list has A with 5 and B
        // with 3, the rows are A with 2 and B with 3, off.
        if (!own.contains(show.name))
            rows.append(KidsShowRow{show.name, false, show.videos});
    }
    return rows;
}
