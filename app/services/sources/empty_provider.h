#pragma once

#include "services/sources/catalog_provider.h"

// The source of a user who runs without any: no account, empty lists, no addresses. Never
// fails. UI thread only.
class EmptyProvider final : public CatalogProvider
{
public:
    QString label() const override;
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
};
