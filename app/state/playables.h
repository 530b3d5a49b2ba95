#pragma once

#include "models/media.h"
#include "services/playback/player_start_settings.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AppState;
struct ResumeEntry;
struct GuideHit;

// What the player plays: a playable for every kind of entry (channels, films, episodes, the
// catch-up archive), the addresses the recorder uses, the backup streams of a channel that
// drops, and what a full-screen player page starts with and stores (its sound and picture size).
// Nothing here changes what a screen shows, so it tells no listener.
//
// UI thread only.
class Playables final : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kCatchupWindow = std::chrono::minutes(3);
    // Duplicate keys (base names, "epg:" guide ids) to the channels sharing them, for a list.
    using DuplicateMap = QHash<QString, QList<MediaItem>>;

    explicit Playables(AppState &state);
    ~Playables() override;

    // The channel with the live source's address (or resolvedUrl); does not wait.
    Playable livePlayable(const MediaItem &channel, const std::optional<QString> &resolvedUrl = std::nullopt) const;
    // Throws StateError "The provider did not return a play link." when there is no address.
    QCoro::Task<Playable> resolveLivePlayable(MediaItem channel);
    // A freshly asked address (a backup copy, a preview retry); the same error.
    QCoro::Task<Playable> refreshLivePlayable(MediaItem channel);
    // Every channel as a playable and the start's index; only the start entry is resolved.
    QCoro::Task<QPair<QList<Playable>, int>> resolveLivePlaylist(QList<MediaItem> channels, MediaItem start);
    Playable moviePlayable(const MediaItem &film) const;
    Playable episodePlayable(const MediaItem &series, const Episode &episode) const;
    // The catch-up resume point as one playable with the live source's login put back into its
    // address; none when the address needs a login this source cannot give (none, or another
    // server's).
    std::optional<Playable> catchupResumePlayable(const ResumeEntry &entry) const;
    QCoro::Task<Playable> resolveVodPlayable(Playable playable);
    // None when the source gives no archive address.
    QCoro::Task<std::optional<Playable>> resolveCatchupPlayable(MediaItem channel, EpgProgramme programme);
    // The archive of a past guide hit's programme, or none; never fails.
    QCoro::Task<std::optional<Playable>> catchupForHit(GuideHit hit);
    QCoro::Task<QString> resolveRecordingUrl(MediaItem channel);
    std::optional<QMap<QString, QString>> recordingResolver(const MediaItem &channel) const;
    // Records the channel as watched and as the last channel (not awaited).
    void markWatched(const MediaItem &channel);
    // The item key of a resume or history key: the series of an episode key, else the key.
    static QString itemKeyForResume(const QString &key);
    // 4 full HD, 3 ultra HD, 2 HD, 1 no mark, 0 SD.
    static int channelQuality(const QString &name);
    // The name reduced to what copies of one channel share ("UK: BBC One FHD" -> "bbc one").
    static QString channelBaseName(const QString &name);

    // ---- Backup streams ----
    // The channel's copies in other accounts, then its duplicates best quality first; only
    // channels that may be played now (the Kids set, the locked groups).
    QList<MediaItem> backupsFor(const MediaItem &channel);
    static DuplicateMap buildDuplicates(const QList<MediaItem> &channels);
    // Whether the duplicate map of the current live catalogue is ready.
    bool duplicatesReady() const { return m_dupes.has_value(); }
    // Keeps a map made on a worker for the current live catalogue, unless one is made already.
    void offerDuplicates(DuplicateMap map);
    // Forgets the map (the live catalogue changed).
    void forgetDuplicates() { m_dupes.reset(); }

    // ---- Player page ----
    // What a full-screen player page starts with, read once when it starts.
    PlayerStartSettings playerStartSettings() const;
    // The process-wide player sound ("playerVolume", "playerMuted").
    PlayerVolumePreferences playerVolume() const;
    // Stores the player sound; not awaited, a failed write changes nothing.
    void storePlayerVolume(double volume, bool muted);
    // Stores the picture size ("videoFit"); not awaited.
    void storeVideoFit(QString fit);

private:
    AppState &m_state;
    std::optional<DuplicateMap> m_dupes;
};
