#pragma once

#include "services/sources/catalog_provider.h"
#include "services/sources/media_server_exception.h"
#include "services/sources/provider_config.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <memory>

namespace MediaServerReply {
struct Catalogue;
}

// The caps of the media-server source; tests lower them.
struct MediaServerLimits
{
    qint64 maxBytes = 33'554'432;                // 32 MiB, each reply (a page of items)
    std::chrono::milliseconds requestTime{30'000};
    std::chrono::milliseconds signInTime{20'000};
    int pageSize = 400;
    int maxItems = 20'000; // pages start below this index
};

// The source of a Jellyfin or Emby home media server: films and series through its JSON web
// API with the access token of a sign-in; no live channels and no guide. The configuration's
// kind picks the form of the authorisation headers.
//
// The films and the series are each loaded page by page once and shared by every caller during
// and after the load; a failed load is forgotten, so the next call loads again. Every reply is
// capped at 32 MiB and 30 seconds; item pages, and other replies over 200,000 bytes, are read on a
// background worker.
// Failures are MediaServerException with the sentence for the user, except a reply of status
// 200 that is not UTF-8 JSON (FormatError).
//
// UI thread only. Loads in progress hold only shared state, so the source may be destroyed
// while one runs; that, or cancel(), aborts its requests and its operations end with
// CancelledError.
class JellyfinProvider final : public CatalogProvider
{
public:
    using Limits = MediaServerLimits;

    // config is of kind jellyfin or emby.
    explicit JellyfinProvider(ProviderConfig config, Limits limits = {});
    ~JellyfinProvider() override;

    // Signs in by name and password (POST "/Users/AuthenticateByName") with a client of its own
    // and gives the configuration with the server's token and user id.
    static QCoro::Task<ProviderConfig> signIn(ProviderKind kind, QString address, QString username,
                                              QString password, Limits limits = {});

    const ProviderConfig &config() const { return m_config; }

    QString label() const override;   // the configuration's default name: the server's host
    QString cacheId() const override; // the configuration's id
    // "Active" after the user's record was read.
    QCoro::Task<std::optional<AccountInfo>> account() override;
    // Genres of the loaded items, sorted by name; "Other" last. Live: none, without a request.
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    // The next items() and categories() load again; a load in progress ends for its callers.
    QCoro::Task<void> refreshCatalog() override;

    QString liveUrl(const MediaItem &channel) const override; // always empty
    // server + "/Videos/" + id + "/stream?static=true"; the token goes in playbackHeaders.
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    // The request headers with the token, without "Accept".
    QMap<QString, QString> playbackHeaders() const override;

    struct State; // shared with loads in progress

private:
    // The shared load of a kind's items and genres, started when there is none.
    QCoro::Task<MediaServerReply::Catalogue> catalogue(MediaKind kind);
    QString streamAddress(const QString &id) const;

    const ProviderConfig m_config;
    const Limits m_limits;
    std::shared_ptr<State> m_state;
};
