#pragma once

#include "services/sources/catalog_provider.h"
#include "services/sources/m3u_parser.h"
#include "services/sources/provider_config.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

// Reads a playlist's whole text: address, request headers, byte cap. loadSourceText by default.
using PlaylistLoader = std::function<QCoro::Task<QString>(QString address, QMap<QString, QString> headers, qint64 maxBytes)>;

// The catalogue source of an M3U, M3U8 or JSON playlist at a web address or in a local file. The
// playlist is read and parsed once and every operation is answered from it; all callers during
// a read share that read, and a refresh reads it again, keeping the last good playlist when the
// new read fails. Texts over 200,000 characters are parsed on a background worker; with the
// default loader a local file is read and parsed piece by piece on one (see parseLocalFile).
//
// UI thread only. Reads in progress hold only shared state, so the source may be destroyed
// while one runs.
class M3uProvider final : public CatalogProvider
{
public:
    static constexpr qsizetype kParseInPlaceMaxChars = 200'000;

    M3uProvider(ProviderConfig config, QString userAgent, PlaylistLoader loader = {});
    ~M3uProvider() override;

    // The address a configured playlist is read from: a Windows drive path (C:\TV\a.m3u or
    // C:/TV/a.m3u) as a file address; an address with a scheme as it is; anything else as a
    // file path ("\" separators read as "/").
    static QUrl playlistAddress(const QString &configured);

    // A local playlist file read and parsed as the source reads one: piece by piece, never
    // holding the whole text, with the loader's checks and file errors (readLocalSourcePieces)
    // and then the parser's. address is the file's address, as for parseM3u. Blocking; any thread.
    static M3uPlaylist parseLocalFile(const QString &path, const QUrl &address,
                                      const std::optional<QString> &guideOverride = std::nullopt);

    const ProviderConfig &config() const { return m_config; }

    QString label() const override;   // the configuration's default name
    QString cacheId() const override; // the configuration's id, "m3u|" and the address
    // Waits for the playlist; status "Playlist ready".
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    // The episodes stored under the series' id; none for anything else.
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    // Reads and parses the playlist again; a refresh in progress is shared. On failure the last
    // good playlist stays in use and the error reaches this caller only.
    QCoro::Task<void> refreshCatalog() override;

    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    // The configured guide address, else the last parsed playlist's, else none.
    std::optional<QString> xmltvUrl() const override;

    struct State; // shared with reads in progress

private:
    QCoro::Task<std::shared_ptr<const M3uPlaylist>> playlist();

    ProviderConfig m_config;
    QString m_userAgent;
    PlaylistLoader m_loader;
    bool m_defaultLoader; // local files are then read by parseLocalFile
    std::shared_ptr<State> m_state;
};
