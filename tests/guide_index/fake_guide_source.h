#pragma once

#include "luro_error.h"
#include "services/sources/catalog_provider.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

// A scripted catalogue source for the guide tests: short guides and archive days by channel id,
// an optional guide address, and requests that can be held until the test lets them go. Counts
// what it was asked and how many requests ran at once. UI thread only.
class FakeGuideSource final : public CatalogProvider
{
public:
    struct Held
    {
        QString id;
        std::shared_ptr<QTimer> wake;
    };

    QString id = QStringLiteral("fake|ann");
    std::optional<QString> guideUrl;
    QHash<QString, QList<EpgProgramme>> guides; // by channel id; a missing id fails the request
    QHash<QString, ArchiveGuideRows> days;      // by dayId(); a missing day fails the request
    bool holdGuides = false;      // every short-guide request waits for release()
    QSet<QString> holdGuideIds;   // only these channels' requests wait
    bool holdDays = false;

    QStringList guideCalls; // channel ids, in the order asked
    QStringList dayCalls;   // dayId()s, in the order asked
    int guidesInFlight = 0, mostGuidesInFlight = 0;
    int daysInFlight = 0, mostDaysInFlight = 0;
    QList<Held> held; // requests still held, oldest first

    ~FakeGuideSource() override { releaseAll(); }

    static QString dayId(const QString &channelId, QDate day) { return channelId + u'@' + day.toString(Qt::ISODate); }

    // Lets the held request of that channel (or day id) go; false when none is held.
    bool release(const QString &heldId)
    {
        for (qsizetype i = 0; i < held.size(); ++i) {
            if (held.at(i).id == heldId) {
                held.takeAt(i).wake->start(0);
                return true;
            }
        }
        return false;
    }
    void releaseAll()
    {
        for (const Held &h : std::exchange(held, {}))
            h.wake->start(0);
    }

    QString label() const override { return QStringLiteral("Fake"); }
    QString cacheId() const override { return id; }
    std::optional<QString> xmltvUrl() const override { return guideUrl; }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return {}; }
    QCoro::Task<QList<MediaItem>> items(MediaKind) override { co_return {}; }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return {}; }
    QString liveUrl(const MediaItem &) const override { return {}; }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override
    {
        const QString channelId = channel.id();
        guideCalls.append(channelId);
        mostGuidesInFlight = std::max(mostGuidesInFlight, ++guidesInFlight);
        if (holdGuides || holdGuideIds.contains(channelId))
            co_await hold(channelId);
        --guidesInFlight;
        const auto it = guides.constFind(channelId);
        if (it == guides.cend())
            throw LuroError(QStringLiteral("Provider returned 500"));
        co_return *it;
    }

    QCoro::Task<ArchiveGuideRows> archiveEpg(MediaItem channel, QDateTime day) override
    {
        const QString key = dayId(channel.id(), day.date());
        dayCalls.append(key);
        mostDaysInFlight = std::max(mostDaysInFlight, ++daysInFlight);
        if (holdDays)
            co_await hold(key);
        --daysInFlight;
        const auto it = days.constFind(key);
        if (it == days.cend())
            throw LuroError(QStringLiteral("Provider returned 500"));
        co_return *it;
    }

private:
    QCoro::Task<void> hold(QString heldId)
    {
        auto wake = std::make_shared<QTimer>();
        wake->setSingleShot(true);
        wake->start(std::chrono::hours(1));
        held.append({heldId, wake});
        co_await wake.get();
    }
};
