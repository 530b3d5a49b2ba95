#pragma once

#include "state_rig.h"

#include "support/fake_link.h"

#include "services/sources/catalog_provider.h"
#include "services/storage/library_store.h"
#include "state/app_state.h"

#include <QObject>

#include <memory>

// A film-and-series source of two films ("movie:1", "movie:2") and one series ("series:9"),
// whose lists wait for release() while held.
class Shelf final : public QObject, public CatalogProvider
{
    Q_OBJECT
public:
    explicit Shelf(QString cache = QStringLiteral("shelf-account")) : m_cache(std::move(cache)) {}
    bool hold = false;
    void release() { Q_EMIT released(); }

    QString label() const override { return QStringLiteral("Shelf"); }
    QString cacheId() const override { return m_cache; }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>(); }
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QString liveUrl(const MediaItem &) const override { return {}; }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

Q_SIGNALS:
    void released();

private:
    QString m_cache;
};

// The state rig with the fake link, its profile stores open (the profile "Me"), the shelf as its
// film-and-series source and, unless told otherwise, both catalogues loaded.
struct CarryRig : StateRig
{
    FakeLink *link = nullptr;
    std::shared_ptr<Shelf> shelf = std::make_shared<Shelf>();

    explicit CarryRig(bool loadCatalogues = true);
    ~CarryRig();

    // A resume point of an item ("ep:" keys for episodes) at the position, updated at the time.
    static ResumeEntry point(const QString &key, qint64 positionMs, qint64 updatedMs, qint64 durationMs = 3'600'000);
    // The reply of a device that accepts a request with the entries, for this rig's source.
    QByteArray offering(const QList<ResumeEntry> &entries, QString source = {}) const;
    QString source() const;
    QString profileName() const;
};
