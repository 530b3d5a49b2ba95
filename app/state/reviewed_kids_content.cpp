/*
 * Adapts the free functions and static classes for kids videos, shows and links to the KidsContent
 * interface. Discovery entries are converted to plain ReviewedKidsVideo values on the way out, and
 * calls about a child's shows pass on the settings store with the caller's scope. The object holds
 * only a reference to that store, which must outlive it and its running tasks.
 */
#include "state/reviewed_kids_content.h"

#include "services/kids/kids_discovery.h"
#include "services/kids/kids_shows.h"
#include "services/updates/youtube_links.h"

namespace {

QList<ReviewedKidsVideo> videosOf(const KidsDiscoveryList &entries)
{
    QList<ReviewedKidsVideo> out;
    out.reserve(entries.size());
    // The values are filled by position, so this order must follow the field order of
    // ReviewedKidsVideo; most are texts, and a swap could compile unnoticed.
    for (const KidsDiscoveryEntry &entry : entries)
        out << ReviewedKidsVideo{entry.title(), entry.id(), entry.region(), entry.language(), entry.source(), entry.age()};
    return out;
}

} // namespace

QList<ReviewedKidsVideo> ReviewedKidsContent::forLocale(const QString &region, const QString &language) const
{
    return videosOf(KidsDiscovery::forLocale(region, language));
}

QList<ReviewedKidsVideo> ReviewedKidsContent::allReviewed() const
{
    return videosOf(KidsDiscovery::all());
}

std::optional<QString> ReviewedKidsContent::showChannel(const QString &) const
{
    return std::nullopt;
}

QCoro::Task<bool> ReviewedKidsContent::setShown(QString scope, QString show, bool on)
{
    auto storing = KidsShows::setShown(m_settings, std::move(scope), std::move(show), on);
    co_return co_await std::move(storing);
}

QList<ReviewedKidsVideo> ReviewedKidsContent::notYetGiven(const QString &scope, const QString &show, const QString &region,
                                                          const QString &language) const
{
    return videosOf(KidsShows::notYetGiven(m_settings, scope, show, region, language));
}

QCoro::Task<void> ReviewedKidsContent::name(QString scope, QString videoId, QString show)
{
    auto storing = KidsShows::name(m_settings, std::move(scope), std::move(videoId), std::move(show));
    co_await std::move(storing);
}

QHash<QString, QString> ReviewedKidsContent::named(const QString &scope) const
{
    return KidsShows::named(m_settings, scope).names;
}

QString ReviewedKidsContent::showOf(const QString &storedLink, const QHash<QString, QString> &filed) const
{
    // showOf in KidsShows wants the ids as a separate list beside the names, so it is rebuilt from
    // the map's keys. A link that belongs to no show gives an empty string.
    KidsNamedShows named;
    named.ids = filed.keys();
    named.names = filed;
    return KidsShows::showOf(storedLink, named).value_or(QString());
}

bool ReviewedKidsContent::youtubeOn(const QString &scope) const
{
    return KidsShows::youtubeOn(m_settings, scope);
}

QCoro::Task<YouTubeLinkResult> ReviewedKidsContent::lookUpChannelVideos(QString)
{
    // The answer is given at once, without a request, and the channel id is ignored.
    co_return YouTubeLinkResult{{}, {}, YouTubeLinkProblem::offline};
}

bool ReviewedKidsContent::isYouTubeVideoId(const QString &value) const
{
    // The leading :: picks the free function; without it the name would find this method and call
    // itself without end. The two methods below need it for the same reason.
    return ::isYouTubeVideoId(value);
}

QString ReviewedKidsContent::cleanYouTubeTitle(const QString &value) const
{
    return ::cleanYouTubeTitle(value);
}

std::optional<QString> ReviewedKidsContent::youtubeVideoId(const QString &address) const
{
    return ::youtubeVideoId(address);
}

std::pair<QString, QString> ReviewedKidsContent::parseLink(const QString &stored) const
{
    const KidsLink link = KidsLink::parse(stored);
    return {link.url(), link.name()};
}
