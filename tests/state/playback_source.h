#pragma once

#include "services/sources/catalog_provider.h"

#include <QHash>
#include <QStringList>

// A source that forms addresses from ids and writes every request for one into `asked`
// ("live:<id>", "refresh:<id>", "vod:<url>", "catchup:<id>@<ms>", "record:<id>", "epg:<id>").
// Ids listed in `noLink` get no address. UI thread only.
class PlaybackSource final : public CatalogProvider
{
public:
    QStringList asked;
    QStringList noLink;
    QHash<QString, QList<EpgProgramme>> guides; // by channel id
    bool failGuide = false;
    QMap<QString, QString> headers{{QStringLiteral("User-Agent"), QStringLiteral("LuroTest/1")}};

    QString label() const override { return QStringLiteral("playback"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>(); }
    QCoro::Task<QList<MediaItem>> items(MediaKind) override { co_return QList<MediaItem>(); }
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    QMap<QString, QString> playbackHeaders() const override { return headers; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> refreshLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> resolveVodUrl(Playable playable) override;
    QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem channel, EpgProgramme programme) override;
    QCoro::Task<QString> resolveRecordingUrl(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;

    QHash<QString, QList<Episode>> seriesEpisodes; // by series id
    QStringList failingSeries;                      // episodes() throws for these ids
    bool slowEpisodes = false;                      // episodes() answers on a later turn
};

