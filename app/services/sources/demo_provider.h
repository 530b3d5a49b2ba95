#pragma once

#include "platform/clock.h"
#include "services/sources/catalog_provider.h"

#include <QHash>
#include <QString>

#include <memory>

class TmdbClient;

// The built-in examples: twelve live channels in two groups with a generated guide and catch-up
// on every other channel, film and series shelves from The Movie Database when the user has a
// key (else from built-in titles with their own pictures), and episodes for every series. Every
// channel, film, episode and catch-up programme plays one public HLS test stream. Needs no
// account; the lists are made once per source.
//
// UI thread only.
class DemoProvider final : public CatalogProvider
{
public:
    // The public HLS test stream every example plays.
    static QString demoStream();

    // tmdb may be null (no key given). stream replaces demoStream (tests play a local one). The
    // clock must outlive the source.
    explicit DemoProvider(std::shared_ptr<TmdbClient> tmdb = nullptr, QString stream = demoStream(),
                          const Clock &clock = Clock::system());
    ~DemoProvider() override;

    QString label() const override; // "Demo catalogue"
    // Status "Demo mode".
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    // With a client, a failed list fails the kind's items and nothing is kept.
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    // Seasons 1 and 2 from the client for a series with a movie-database id (a failed season
    // ends the list there), else twelve made-up episodes.
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;

    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    // The stream for a channel with catch-up; none otherwise.
    std::optional<QString> catchupUrl(const MediaItem &channel, const EpgProgramme &programme) const override;
    // A made-up guide from 72 hours before today's local midnight to 24 hours from now, made
    // afresh on every call.
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;

private:
    QList<MediaItem> liveChannels() const;
    QList<MediaItem> builtInShelves(MediaKind kind) const;
    QCoro::Task<QList<MediaItem>> tmdbShelves(MediaKind kind);
    QCoro::Task<QList<Episode>> tmdbEpisodes(qint64 seriesId);

    const std::shared_ptr<TmdbClient> m_tmdb;
    const QString m_stream;
    const Clock &m_clock;
    QHash<MediaKind, QList<MediaItem>> m_cache;
};
