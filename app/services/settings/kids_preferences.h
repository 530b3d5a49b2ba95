#pragma once

#include "services/settings/preference_access.h"

// The Kids-mode preferences: the switch, looks, chosen channels, groups, picks and tiles, and
// the kids lists of one profile and account. The time records are KidsTimeRecords. Part of the
// settings store; getters apply their defaults, setters complete with the preferences store's
// outcome (true: stored). UI thread only.
class KidsPreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    bool kidsMode() const;
    QCoro::Task<bool> setKidsMode(bool on);
    QString kidsTheme() const;
    QCoro::Task<bool> setKidsTheme(QString theme);
    std::optional<QString> kidsPrevPalette() const;
    QCoro::Task<bool> setKidsPrevPalette(QString palette);
    TextSet kidChannels() const;
    // The same as stored, duplicates and all.
    QStringList kidChannelList() const;
    QCoro::Task<bool> setKidChannels(TextSet channels);
    TextSet kidVodGroups() const;
    QCoro::Task<bool> setKidVodGroups(TextSet groups);
    // Always 6 entries.
    QStringList kidsPicks() const;
    QCoro::Task<bool> setKidsPicks(QStringList picks);
    QStringList kidsTiles() const;
    QCoro::Task<bool> setKidsTiles(QStringList tiles);
    std::optional<bool> kidsYoutube() const;
    QCoro::Task<bool> setKidsYoutube(bool on);
    bool kidsPinOffered() const;
    QCoro::Task<bool> setKidsPinOffered(bool offered);
    bool kidsDeviceLock() const;
    bool kidsRecentSplit() const;
    // Writes the marker "kidsRecentSplitV1" true.
    QCoro::Task<bool> markKidsRecentSplit();

    // ---- Per profile-and-account scope (scope: profile id "|" account id) --------------------
    QStringList kidsPlaylistPicks(const QString &scope) const;
    QCoro::Task<bool> setKidsPlaylistPicks(QString scope, QStringList picks);
    QStringList kidsStartersSeen(const QString &scope) const;
    QCoro::Task<bool> setKidsStartersSeen(QString scope, QStringList seen);
    QStringList kidsHiddenShows(const QString &scope) const;
    QCoro::Task<bool> setKidsHiddenShows(QString scope, QStringList shows);
    QStringList kidsVideoShows(const QString &scope) const;
    QCoro::Task<bool> setKidsVideoShows(QString scope, QStringList shows);
};
