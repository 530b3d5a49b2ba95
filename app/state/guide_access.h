#pragma once

#include "models/media.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class AppState;
class ListingNotifier;
struct GuideHit;

// What the screens ask of the programme guide through the state: the full-guide load of the live
// source, the programme on now, the guide time correction with its offer, and the spoiler switch.
// Its changes are also told through the state's changed().
//
// UI thread only.
class GuideAccess final : public QObject
{
    Q_OBJECT
public:
    // The pause between the live catalogue arriving and the full-guide load.
    static constexpr std::chrono::milliseconds kGuideDelay{8'000};
    // How many of the most recent channels top picks weigh.
    static constexpr qsizetype kPicksRecentChannels = 10;

    explicit GuideAccess(AppState &state);
    ~GuideAccess() override;

    // Loads or refreshes the full guide for the live source's channels.
    QCoro::Task<void> ensureGuide(bool force = false);
    // Loads the full guide after the pause, when the live catalogue is still that version.
    QCoro::Task<void> guideLater(quint64 version);
    // The largest catch-up days of the loaded live channels with catch-up (0 without any);
    // worked out once per live catalogue.
    int guideCatchupDays();
    // The full guide's top picks for the current profile: the region in force, the Top picks
    // settings, the favourite and the ten most recent channels. At once; the guide index
    // notifies when a recomputed list is in place.
    QList<GuideHit> topPicks();
    // The programme on now on the channel, or none; and the notifier of its listing.
    std::optional<EpgProgramme> programmeNow(const MediaItem &channel) const;
    ListingNotifier *watchListing(const MediaItem &channel);

    QCoro::Task<void> setEpgOffset(int minutes, bool byLuro = false);
    QCoro::Task<void> setNoSpoilers(bool on);
    // The whole-hour guide correction to offer, in minutes, or none.
    std::optional<int> guideTimeOffer() const;
    QCoro::Task<void> acceptGuideTimeOffer(int minutes);
    QCoro::Task<void> declineGuideTimeOffer(int minutes);
    // True when an automatic correction was removed because the source's clock is right again.
    QCoro::Task<bool> dropGuideCorrectionIfMended();

Q_SIGNALS:
    // The guide correction, its offer or the spoiler switch changed.
    void guideSettingsChanged();

private:
    void notify();

    struct CatchupDaysCache
    {
        quint64 version = 0; // of the live items it was made from
        int days = 0;
    };

    AppState &m_state;
    std::optional<CatchupDaysCache> m_guideCatchupDays;
};
