#pragma once

#include "platform/clock.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/provider_config.h"
#include "platform/async_wait.h"
#include "services/sources/stalker_auth_exception.h"
#include "services/sources/stalker_portal.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The catalogue source of a Stalker-style middleware portal (StalkerPortal for the protocol).
//
// Listings carry stream commands, not addresses: the commands of channels, films and episodes
// are kept, and a command becomes a play link by the portal's create_link when something is
// about to play or record. Fresh links are reused for 240 seconds; every link the portal hands
// out must pass the play-link rule (StalkerPlayLink), every plain address the stream scheme
// rule. The guide of all channels is downloaded once and shared for a quarter of an hour;
// archive guides are kept per channel and day (at most 128). Nothing is written to disk.
//
// Live categories whose id is one of the built-in groups' are left out. Replies over 200,000
// bytes are parsed and mapped on a background worker.
//
// UI thread only. Asynchronous operations use the source object until they complete.
class StalkerProvider final : public CatalogProvider
{
public:
    using Limits = StalkerLimits;

    static constexpr qint64 kLinkReuseSeconds = 240;
    static constexpr qsizetype kMaxArchiveGuides = 128;

    // config is of kind stalker. The clock (link reuse, guide expiry, listing deadlines) must
    // outlive the source.
    explicit StalkerProvider(ProviderConfig config, const Clock &clock = Clock::system(), Limits limits = {});
    ~StalkerProvider() override;

    const ProviderConfig &config() const { return m_portal.config(); }
    QString portalUrl() const { return m_portal.portalUrl(); }

    QString label() const override;   // the configuration's default name
    QString cacheId() const override; // the configuration's id
    // The profile; status "Active" for "1". StalkerAuthException when the portal refuses.
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;

    // The kept command made plain, without asking the portal; empty when it is not an address
    // the player may open.
    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;

    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> refreshLiveUrl(MediaItem channel) override;
    QCoro::Task<QString> resolveVodUrl(Playable playable) override;
    QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem channel, EpgProgramme programme) override;
    QCoro::Task<QString> resolveRecordingUrl(MediaItem channel) override;
    // {"kind": "stalker", "portal", "mac", "cmd"}; none for a channel without a command.
    std::optional<QMap<QString, QString>> recordingResolver(const MediaItem &channel) const override;

    QCoro::Task<QList<EpgEntry>> shortEpg(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;
    // Never fails: an archive the portal does not give is empty and not available.
    QCoro::Task<ArchiveGuideRows> archiveEpg(MediaItem channel, QDateTime day) override;

    using GuideRows = QHash<QString, QList<QJsonObject>>;

private:
    struct Link
    {
        QString url;
        QDateTime created;
    };
    struct ArchiveEntry
    {
        QString key;
        ArchiveGuideRows rows;
        QDateTime expiry;
    };

    QCoro::Task<QList<Category>> fetchCategories(MediaKind kind, PortalListing *listing);
    QCoro::Task<QList<MediaItem>> vodItems(MediaKind kind);
    QCoro::Task<QString> createLink(QString type, PortalParams params);
    // The link in the map when it is younger than the reuse time.
    std::optional<QString> freshLink(const QHash<QString, Link> &links, const QString &key) const;
    QString liveCommand(const MediaItem &channel) const;
    QString validated(const QString &address) const;

    QCoro::Task<QList<EpgProgramme>> shortGuide(MediaItem channel);
    QCoro::Task<GuideRows> bulkGuide();
    QCoro::Task<void> runBulkGuide(SharedOutcome<GuideRows> load);
    QCoro::Task<GuideRows> fetchBulkGuide();
    QCoro::Task<void> runArchive(MediaItem channel, QString day, QString key,
                                 SharedOutcome<ArchiveGuideRows> load);
    QCoro::Task<ArchiveGuideRows> fetchArchive(MediaItem channel, QString day);

    StalkerPortal m_portal;
    const Clock &m_clock;

    QHash<QString, QString> m_liveCommands;
    QHash<QString, QString> m_filmCommands;
    QHash<QString, QString> m_episodeCommands;
    QHash<QString, QString> m_episodeIdsByKey; // resume key ("ep:" series key ":" id) -> episode id
    QHash<QString, Link> m_liveLinks;
    QHash<QString, Link> m_vodLinks;
    QHash<QString, Link> m_catchupLinks;

    std::optional<GuideRows> m_bulkGuide;
    std::optional<QDateTime> m_bulkGuideExpiry;
    std::optional<SharedOutcome<GuideRows>> m_bulkGuideLoad;
    std::vector<ArchiveEntry> m_archiveGuides; // oldest first
    QHash<QString, SharedOutcome<ArchiveGuideRows>> m_archiveLoads;
};
