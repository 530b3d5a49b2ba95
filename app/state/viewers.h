#pragma once

#include "models/media.h"

#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;
class Profile;
struct ResumeEntry;
struct WatchHistoryEntry;

// The viewer profiles and the current profile's library: picking, adding, changing and deleting
// profiles, and the resume points, history and favourite channels the player keeps. Its changes
// are also told through the state's changed().
//
// UI thread only.
class Viewers final : public QObject
{
    Q_OBJECT
public:
    // The most viewer profiles that can exist.
    static constexpr int kProfileLimit = 6;

    explicit Viewers(AppState &state);
    ~Viewers() override;

    int profileLimit() const { return kProfileLimit; }
    // How many profiles exist.
    int profileCount() const;
    // Counts the profile picks; a pick acts only while it is the latest.
    int profileGeneration() const { return m_profileGeneration; }
    bool profileUsable(const Profile &profile) const;
    // Makes the profile current and shows the shell; of overlapping picks only the latest acts.
    QCoro::Task<void> pickProfile(Profile profile);
    // None when no more profiles may be added.
    QCoro::Task<std::optional<Profile>> addProfile(int colour, bool kids, QString name);
    QCoro::Task<void> saveProfile(Profile profile);
    // False for the current or the only profile. Freezes the automatic backup first.
    QCoro::Task<bool> deleteProfile(Profile profile);
    // One fresh profile instead of all. Throws StateError when the automatic backup stays.
    QCoro::Task<Profile> deleteAllProfiles();
    void switchProfile();
    // Whether the profile in use was picked.
    bool profileChosen() const { return m_profileChosen; }
    // Sets that flag (no notice).
    void setProfileChosen(bool chosen) { m_profileChosen = chosen; }
    // Makes one fresh profile "Me" current and removes every other with its library.
    QCoro::Task<Profile> replaceProfilesWithFresh();

    // ---- The current profile's library ----
    void saveResumePoint(const ResumeEntry &entry);
    std::optional<ResumeEntry> resumePoint(const QString &key) const;
    // The episode of the list whose resume point was updated last (of equal times the earlier
    // in the list); none when no episode has a point with a time above 0.
    std::optional<qsizetype> latestEpisode(const QString &seriesKey, const QList<Episode> &episodes) const;
    bool inMyList(const QString &key) const;
    // The My List keys, newest added first.
    QStringList myList() const;
    // The resume points to continue: no catch-up, newest first, one per item, at most 20.
    QList<ResumeEntry> continueWatching() const;
    // Adds the key with the current time, or takes it off.
    void toggleMyList(const QString &key);
    void markPlayed(const WatchHistoryEntry &entry);
    // The current profile's watch history, latest viewing first.
    QList<WatchHistoryEntry> watchHistory() const;
    // Takes the entry of the key off the history (libraryChanged follows).
    void hideFromHistory(const QString &key);
    // Writes the current profile's library at once.
    QCoro::Task<void> flushLibrary();
    // Empties the current profile's resume points, My List, recent channels (Kids mode's too) and
    // watch history, each written at once; its favourite channels stay. Completes when written.
    QCoro::Task<void> clearLibrary();
    bool isFavouriteChannel(const QString &key) const;
    // True when the key is a favourite afterwards.
    bool toggleFavouriteChannel(const QString &key);

Q_SIGNALS:
    // A profile was picked, added, changed or removed.
    void profilesChanged();
    // A favourite channel was added or removed.
    void favouritesChanged();
    // Anything of the current profile's library changed: resume points, My List, history,
    // favourites, or the whole library with a profile switch.
    void libraryChanged();

private:
    void notify();
    QCoro::Task<void> forgetProfile(Profile profile);
    bool pickCurrent(int generation, const QString &profileId) const;

    AppState &m_state;
    int m_profileGeneration = 0;
    bool m_profileChosen = true;
};
