/*
 * Gives the optional parts of a catalogue source their default answers, so that a source overrides
 * just what it supports. Recording and refreshing both go through the virtual resolveLiveUrl, so
 * overriding that one changes all three. The guide, catch-up and header defaults answer with
 * nothing and send no request.
 */
#include "services/sources/catalog_provider.h"

CatalogProvider::~CatalogProvider() = default;

QString CatalogProvider::cacheId() const
{
    return label();
}

QCoro::Task<void> CatalogProvider::refreshCatalog()
{
    co_return;
}

std::optional<QString> CatalogProvider::catchupUrl(const MediaItem &, const EpgProgramme &) const
{
    return std::nullopt;
}

std::optional<QString> CatalogProvider::xmltvUrl() const
{
    return std::nullopt;
}

QMap<QString, QString> CatalogProvider::playbackHeaders() const
{
    return {};
}

QCoro::Task<QString> CatalogProvider::resolveLiveUrl(MediaItem channel)
{
    // The channel is a by-value parameter, so the coroutine frame owns it; a reference could
    // outlive the caller's object in an override that suspends.
    co_return liveUrl(channel);
}

QCoro::Task<QString> CatalogProvider::resolveVodUrl(Playable playable)
{
    co_return playable.url;
}

QCoro::Task<std::optional<QString>> CatalogProvider::resolveCatchupUrl(MediaItem channel, EpgProgramme programme)
{
    co_return catchupUrl(channel, programme);
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QString> CatalogProvider::resolveRecordingUrl(MediaItem channel)
{
    QCoro::Task<QString> live = resolveLiveUrl(std::move(channel));
    co_return co_await std::move(live);
}

std::optional<QMap<QString, QString>> CatalogProvider::recordingResolver(const MediaItem &) const
{
    return std::nullopt;
}

QCoro::Task<QString> CatalogProvider::refreshLiveUrl(MediaItem channel)
{
    QCoro::Task<QString> live = resolveLiveUrl(std::move(channel));
    co_return co_await std::move(live);
}

QCoro::Task<QList<EpgEntry>> CatalogProvider::shortEpg(MediaItem)
{
    co_return QList<EpgEntry>{};
}

QCoro::Task<QList<EpgProgramme>> CatalogProvider::epg(MediaItem)
{
    co_return QList<EpgProgramme>{};
}

QCoro::Task<ArchiveGuideRows> CatalogProvider::archiveEpg(MediaItem, QDateTime)
{
    // Default rows are marked not available, which differs from a source that answered with an
    // empty day.
    co_return ArchiveGuideRows();
}
