#pragma once

#include "services/sources/catalog_provider.h"

#include <QCoro/QCoroTask>

// A live-only source serving the groups and channels a test or benchmark sets; films and series
// are empty. A channel's link points at a closed loopback port unless a subclass says otherwise.
// UI thread only.
class LiveTestSource : public CatalogProvider
{
public:
    explicit LiveTestSource(const QString &name) : cache(name), m_label(name) {}

    QList<Category> groups;
    QList<MediaItem> channels;
    QString cache; // the catalogue cache's name

    QString label() const override { return m_label; }
    QString cacheId() const override { return cache; }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? groups : QList<Category>();
    }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override
    {
        co_return kind == MediaKind::live ? channels : QList<MediaItem>();
    }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QString liveUrl(const MediaItem &c) const override { return QStringLiteral("http://127.0.0.1:9/live/") + c.id(); }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

private:
    QString m_label;
};
