#pragma once

#include "services/settings/preference_access.h"

// The guide, top-picks and sport preferences. Part of the settings store; getters apply their
// defaults, setters complete with the preferences store's outcome (true: stored). UI thread only.
class GuidePreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    int epgOffsetMins() const;
    QCoro::Task<bool> setEpgOffsetMins(int minutes);
    bool epgOffsetByLuro() const;
    QCoro::Task<bool> setEpgOffsetByLuro(bool on);
    std::optional<int> epgOfferDeclined() const;
    QCoro::Task<bool> setEpgOfferDeclined(int minutes);
    bool noSpoilers() const;
    QCoro::Task<bool> setNoSpoilers(bool on);
    QString picksSource() const;
    QCoro::Task<bool> setPicksSource(QString source);
    TextSet picksChannels() const;
    QCoro::Task<bool> setPicksChannels(TextSet channels);
    TextSet picksCategories() const;
    QCoro::Task<bool> setPicksCategories(TextSet categories);
    // The region's interests when none are stored.
    QStringList picksInterests() const;
    QCoro::Task<bool> setPicksInterests(QStringList interests);
    // Per profile.
    TextSet myTeams() const;
    // Stored sorted.
    QCoro::Task<bool> setMyTeams(TextSet teams);

    // The per-profile key of myTeams.
    QString myTeamsKey() const;
};
