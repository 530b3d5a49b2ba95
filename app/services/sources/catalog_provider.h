#pragma once

#include "models/media.h"
#include "platform/cancel_token.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// The account of a source as it states it. Only status is always there.
struct AccountInfo
{
    QString status{};                         // "Active", "Playlist ready", "Demo mode" or the portal's word
    std::optional<QDateTime> expiry{};        // end of the subscription, local time
    std::optional<qint64> maxConnections{};   // streams allowed at once
    std::optional<qint64> activeConnections{}; // streams open now
    std::optional<std::chrono::milliseconds> clockOffset{}; // device clock minus the source's clock
};

// The past programmes of one channel on one day, read-only. available is true when the source
// answered the archive request, even with no rows. It reads as a programme list wherever one is
// expected; there is no way to change it after it is made. Any thread.
class ArchiveGuideRows
{
public:
    ArchiveGuideRows() = default; // no rows, not available
    ArchiveGuideRows(QList<EpgProgramme> rows, bool available) : m_rows(std::move(rows)), m_available(available) {}

    const QList<EpgProgramme> &rows() const { return m_rows; }
    bool available() const { return m_available; }

    qsizetype size() const { return m_rows.size(); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    const EpgProgramme &at(qsizetype i) const { return m_rows.at(i); }
    const EpgProgramme &operator[](qsizetype i) const { return m_rows.at(i); }
    QList<EpgProgramme>::const_iterator begin() const { return m_rows.cbegin(); }
    QList<EpgProgramme>::const_iterator end() const { return m_rows.cend(); }
    // A copy of the rows; changing the copy leaves these rows as they are.
    operator QList<EpgProgramme>() const { return m_rows; }

private:
    QList<EpgProgramme> m_rows;
    bool m_available = false;
};

// The one interface of every catalogue source: Xtream and Stalker portals, playlists, media
// servers, merged live accounts, the demo and the empty source.
//
// UI thread only. Asynchronous operations are coroutines; several may run at once. They fail
// with the source's own errors (LuroError and its kinds, HttpError); a refused sign-in is an
// error type of its own per source.
//
// The work of a source stops with it: cancel(), or destroying the source, aborts every request
// made with cancelToken() and the operations in flight fail with CancelledError. A source passes
// cancelToken() to each request (boundedProviderGet's last argument) and, after each await,
// checks its copy of the token before it touches the object again (see CancelToken).
//
// Only the resolve* and refreshLiveUrl operations may contact the source to find an address;
// liveUrl, movieUrl, episodeUrl, catchupUrl and xmltvUrl answer at once from what it holds. An
// empty address means there is none.
class CatalogProvider
{
public:
    CatalogProvider() = default;
    CatalogProvider(const CatalogProvider &) = delete;
    CatalogProvider &operator=(const CatalogProvider &) = delete;
    virtual ~CatalogProvider();

    // Stops the work in flight; operations started afterwards run as usual.
    void cancel() { m_work.restart(); }
    // The token of the work in flight: cancelled by cancel() and when the source goes.
    CancelToken cancelToken() const { return m_work.token(); }

    // The source's name shown to the user.
    virtual QString label() const = 0;
    // The key of its cached catalogues; label() unless the source has a better one.
    virtual QString cacheId() const;
    // The account, or none; also the sign-in check.
    virtual QCoro::Task<std::optional<AccountInfo>> account() = 0;
    virtual QCoro::Task<QList<Category>> categories(MediaKind kind) = 0;
    virtual QCoro::Task<QList<MediaItem>> items(MediaKind kind) = 0;
    // In season order, then episode order.
    virtual QCoro::Task<QList<Episode>> episodes(MediaItem series) = 0;
    // The next categories() and items() read fresh data. Default: nothing to do.
    virtual QCoro::Task<void> refreshCatalog();

    virtual QString liveUrl(const MediaItem &channel) const = 0;
    virtual QString movieUrl(const MediaItem &film) const = 0;
    virtual QString episodeUrl(const Episode &episode) const = 0;
    // The address that replays one programme of a channel; default none (no catch-up).
    virtual std::optional<QString> catchupUrl(const MediaItem &channel, const EpgProgramme &programme) const;
    // The source's full XMLTV guide; default none.
    virtual std::optional<QString> xmltvUrl() const;
    // Request headers sent with every stream address of this source; default none. Read again
    // for every playable.
    virtual QMap<QString, QString> playbackHeaders() const;

    // Default: liveUrl().
    virtual QCoro::Task<QString> resolveLiveUrl(MediaItem channel);
    // Default: the playable's own url.
    virtual QCoro::Task<QString> resolveVodUrl(Playable playable);
    // Default: catchupUrl().
    virtual QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem channel, EpgProgramme programme);
    // The address a recording opens. Default: resolveLiveUrl().
    virtual QCoro::Task<QString> resolveRecordingUrl(MediaItem channel);
    // A description from which a scheduled recording can get a fresh address later without this
    // object; default none.
    virtual std::optional<QMap<QString, QString>> recordingResolver(const MediaItem &channel) const;
    // Like resolveLiveUrl() but never from a remembered link. Default: resolveLiveUrl().
    virtual QCoro::Task<QString> refreshLiveUrl(MediaItem channel);

    // Now-and-next entries; only their emptiness is read. Default: none.
    virtual QCoro::Task<QList<EpgEntry>> shortEpg(MediaItem channel);
    // Programmes ordered by start. Default: none.
    virtual QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel);
    // The past programmes of the day's date. Default: no rows, not available.
    virtual QCoro::Task<ArchiveGuideRows> archiveEpg(MediaItem channel, QDateTime day);

private:
    CancelSource m_work;
};
