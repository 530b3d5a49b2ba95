#pragma once

#include "services/sources/catalog_provider.h"

#include <QHash>
#include <QList>
#include <QObject>

// Lets every hanging request of a ScriptedSource go on.
class ScriptGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A catalogue source whose lists a test sets per kind, with a script of failures: the first
// `failures` list requests fail with `failure`, and while `hold` is set every list request waits
// for release(). It counts what it is asked. UI thread only.
class ScriptedSource final : public CatalogProvider
{
public:
    enum class Failure { plain, refusedLogin, timeout, unreachable };

    explicit ScriptedSource(QString cache = QStringLiteral("scripted")) : m_cache(std::move(cache)) {}

    QHash<MediaKind, QList<Category>> categoryLists;
    QHash<MediaKind, QList<MediaItem>> itemLists;
    int failures = 0;
    Failure failure = Failure::plain;
    bool failRefresh = false;
    bool hold = false;

    int listRequests = 0; // categories() and items() each count one
    int refreshes = 0;

    void release() { Q_EMIT m_gate.opened(); }

    QString label() const override { return m_cache; }
    QString cacheId() const override { return m_cache; }
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QCoro::Task<void> refreshCatalog() override;
    QString liveUrl(const MediaItem &) const override { return {}; }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

private:
    QCoro::Task<void> step();

    QString m_cache;
    ScriptGate m_gate;
};

// An item of a test catalogue.
MediaItem testItem(MediaKind kind, const QString &id, const QString &name,
                   const std::optional<QString> &category = std::nullopt);
