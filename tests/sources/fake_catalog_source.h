#pragma once

#include "services/sources/catalog_provider.h"

#include <QObject>
#include <QStringList>

#include <chrono>

// Opens every operation of a FakeCatalogSource that was told to hang.
class HoldGate : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// A catalogue source whose every answer a test sets: lists, addresses, guide, account, and for
// each step whether it answers, fails, times out or hangs until release(). It records what it
// was asked. UI thread only.
class FakeCatalogSource final : public CatalogProvider
{
public:
    enum class Outcome {
        answer,
        fail,    // LuroError "<name> failed"
        timeout, // the HTTP client's time-out
        hang,    // no answer until release()
    };

    explicit FakeCatalogSource(QString name = QStringLiteral("fake")) : m_name(std::move(name)) {}

    // What the source answers.
    QString cache;                    // cacheId; the name when empty
    std::optional<AccountInfo> accountInfo{AccountInfo{.status = QStringLiteral("Active")}};
    QList<Category> liveCategories;
    QList<MediaItem> liveChannels;
    QString address = QStringLiteral("http://fake.example/live/1.ts");
    int guideEntries = 1;
    Outcome accountOutcome = Outcome::answer;
    Outcome listOutcome = Outcome::answer;
    Outcome addressOutcome = Outcome::answer;
    Outcome guideOutcome = Outcome::answer;
    Outcome refreshOutcome = Outcome::answer;

    // What it was asked.
    int liveListRequests = 0;       // categories(live) and items(live) each count one
    int refreshes = 0;
    mutable QStringList askedIds;   // channel ids of every per-channel operation, in order

    // Lets every hanging operation end (with a failure).
    void release() { Q_EMIT m_gate.opened(); }

    QString label() const override { return m_name; }
    QString cacheId() const override { return cache.isEmpty() ? m_name : cache; }
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>(); }
    QCoro::Task<void> refreshCatalog() override;
    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<QList<EpgEntry>> shortEpg(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;

private:
    // Answers, or throws, or waits for the gate as the outcome says.
    QCoro::Task<void> play(Outcome outcome);

    QString m_name;
    HoldGate m_gate;
};

// A live channel of a fake source.
MediaItem liveChannel(const QString &id, const QString &name, const std::optional<QString> &group = std::nullopt);
Category liveGroup(const QString &id, const QString &name);
