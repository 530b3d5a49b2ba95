/*
 * Answers each catalogue request with nothing: the account is absent, the lists and addresses are
 * empty, and only the label carries text. The coroutines reach co_return without awaiting
 * anything, so no request waits on a network.
 */
#include "services/sources/empty_provider.h"

QString EmptyProvider::label() const
{
    return QStringLiteral("No source");
}

QCoro::Task<std::optional<AccountInfo>> EmptyProvider::account()
{
    co_return std::nullopt;
}

QCoro::Task<QList<Category>> EmptyProvider::categories(MediaKind)
{
    co_return QList<Category>{};
}

QCoro::Task<QList<MediaItem>> EmptyProvider::items(MediaKind)
{
    co_return QList<MediaItem>{};
}

QCoro::Task<QList<Episode>> EmptyProvider::episodes(MediaItem)
{
    co_return QList<Episode>{};
}

QString EmptyProvider::liveUrl(const MediaItem &) const
{
    return {};
}

QString EmptyProvider::movieUrl(const MediaItem &) const
{
    return {};
}

QString EmptyProvider::episodeUrl(const Episode &) const
{
    return {};
}
