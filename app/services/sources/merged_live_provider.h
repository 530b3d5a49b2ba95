#pragma once

#include "platform/clock.h"
#include "services/settings/text_set.h"
#include "services/sources/catalog_provider.h"

#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <utility>

// One extra TV account of a merged live list: its stable number (stored with the account, never
// reused, so that its channel ids keep naming it), its name and its source.
struct MergedLiveExtra
{
    int number = 0;
    QString name;
    std::shared_ptr<CatalogProvider> source;
};

// The live source over the main source and the extra TV accounts: one channel list in which
// each channel stands once, the other accounts' copies of a channel kept as its spares, and
// every per-channel operation routed back to the account the channel came from. Films, series
// and the account are the main source's.
//
// Channels and groups of the extra numbered n carry the id n "~" and their id in that account;
// those of the main source keep theirs. A merge asks every account at once and is reused for 30
// seconds from its start; an account that fails is left out and named in down().
//
// UI thread only. A merge in progress holds only shared state and the sources, so the merged
// source may be destroyed while one runs.
class MergedLiveProvider final : public CatalogProvider
{
public:
    using Extra = MergedLiveExtra;
    static constexpr std::chrono::seconds kReuse{30};

    // extras in the order of the saved extra accounts. The clock must outlive the source.
    MergedLiveProvider(std::shared_ptr<CatalogProvider> primary, QList<Extra> extras, QString primaryName,
                       const Clock &clock = Clock::system());
    ~MergedLiveProvider() override;

    QString label() const override;
    // The main source's cache id and each extra's, joined by "+".
    QString cacheId() const override;
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    // Refreshes every account at once; when all succeed the next request merges anew. The first
    // failure, in account order, is raised after all have ended.
    QCoro::Task<void> refreshCatalog() override;

    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    std::optional<QString> xmltvUrl() const override;
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override;
    QCoro::Task<std::optional<QString>> resolveCatchupUrl(MediaItem channel, EpgProgramme programme) override;
    QCoro::Task<QString> resolveRecordingUrl(MediaItem channel) override;
    std::optional<QMap<QString, QString>> recordingResolver(const MediaItem &channel) const override;
    QCoro::Task<QString> refreshLiveUrl(MediaItem channel) override;
    QCoro::Task<QList<EpgEntry>> shortEpg(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;
    QCoro::Task<ArchiveGuideRows> archiveEpg(MediaItem channel, QDateTime day) override;

    // The number before the first "~" of the item's id (after at least one character), else 0.
    // A number that is no extra's stands for the main source.
    static int sourceOf(const MediaItem &item);
    // The name of the extra the item comes from; "" for the main source.
    QString accountOf(const MediaItem &item) const;
    // The copies of the channel in other accounts, in merge order.
    QList<MediaItem> sparesFor(const MediaItem &channel) const;
    // The accounts whose live lists failed in the last merge that got an answer.
    TextSet down() const;
    // Forgets the merged list: the next request merges anew.
    void reload();

    // The name lower-cased, one leading country prefix ("uk:", "US | ") removed, then every run
    // of characters other than a-z and 0-9 removed. Empty for a name without such characters.
    static QString channelIdentity(const QString &name);
    // The name lower-cased with every run of characters other than a-z and 0-9 removed.
    static QString groupIdentity(const QString &name);

    // Groups of extra accounts ("~" in the id) not seen before join the seen set and, when the
    // user locks any group already, the locked set. Sets without change come back as they were.
    struct GroupLocks
    {
        TextSet locked;
        TextSet seen;
    };
    static GroupLocks lockNewGroups(const QList<Category> &categories, const TextSet &locked, const TextSet &seen);

    struct State; // shared with merges in progress

private:
    // The account that owns the channel and the channel as that account knows it.
    std::pair<std::shared_ptr<CatalogProvider>, MediaItem> route(const MediaItem &channel) const;
    const Extra *extraOf(const MediaItem &item) const;

    const std::shared_ptr<CatalogProvider> m_primary;
    const QList<Extra> m_extras;
    const QString m_primaryName;
    const Clock &m_clock;
    std::shared_ptr<State> m_state;
};
