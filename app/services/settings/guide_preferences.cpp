// The guide, top-picks and sport preference keys.
#include "services/settings/guide_preferences.h"

#include "services/region.h"

// ---- Guide, top picks and sport -------------------------------------------------------------

int GuidePreferences::epgOffsetMins() const { return toInt(intOr(QStringLiteral("epgOffset"), 0)); }
// Widened to qint64 to match the integer that epgOffsetMins reads back and narrows through toInt.
QCoro::Task<bool> GuidePreferences::setEpgOffsetMins(int minutes) { return put(QStringLiteral("epgOffset"), qint64(minutes)); }
bool GuidePreferences::epgOffsetByLuro() const { return boolOr(QStringLiteral("epgOffsetByLuro"), false); }
QCoro::Task<bool> GuidePreferences::setEpgOffsetByLuro(bool on) { return put(QStringLiteral("epgOffsetByLuro"), on); }

// Keeps "nothing declined yet" apart from a declined offer of 0 minutes, which a plain default of
// 0 would merge.
std::optional<int> GuidePreferences::epgOfferDeclined() const
{
    const std::optional<qint64> stored = m_prefs.optionalInt(QStringLiteral("epgOfferDeclined"));
    return stored ? std::optional<int>(toInt(*stored)) : std::nullopt;
}

QCoro::Task<bool> GuidePreferences::setEpgOfferDeclined(int minutes) { return put(QStringLiteral("epgOfferDeclined"), qint64(minutes)); }
bool GuidePreferences::noSpoilers() const { return boolOr(QStringLiteral("noSpoilers"), false); }
QCoro::Task<bool> GuidePreferences::setNoSpoilers(bool on) { return put(QStringLiteral("noSpoilers"), on); }
QString GuidePreferences::picksSource() const { return textOr(QStringLiteral("picksSource"), QStringLiteral("all")); }
QCoro::Task<bool> GuidePreferences::setPicksSource(QString source) { return put(QStringLiteral("picksSource"), std::move(source)); }
TextSet GuidePreferences::picksChannels() const { return setOf(QStringLiteral("picksChannels")); }
QCoro::Task<bool> GuidePreferences::setPicksChannels(TextSet channels) { return put(QStringLiteral("picksChannels"), channels.values()); }
TextSet GuidePreferences::picksCategories() const { return setOf(QStringLiteral("picksCategories")); }
QCoro::Task<bool> GuidePreferences::setPicksCategories(TextSet categories) { return put(QStringLiteral("picksCategories"), categories.values()); }
// The region's interests stand in only when the list is absent. They are looked up at each call
// and not stored, so until the user saves a list the result follows the stored region.
QStringList GuidePreferences::picksInterests() const { return list(QStringLiteral("picksInterests")).value_or(storedRegion().interests); }
QCoro::Task<bool> GuidePreferences::setPicksInterests(QStringList interests) { return put(QStringLiteral("picksInterests"), std::move(interests)); }
TextSet GuidePreferences::myTeams() const { return setOf(myTeamsKey()); }

QCoro::Task<bool> GuidePreferences::setMyTeams(TextSet teams)
{
    QStringList sorted = teams.values();
    // Makes the same teams give the same stored list, whatever order values() returns them in. The
    // sort is case-sensitive, so "Zebras" comes before "ajax".
    sorted.sort();
    return put(myTeamsKey(), std::move(sorted));
}

// Getter and setter both build the key here, so they address the same profile's entry; a profile
// part of "7" gives "myTeams_7".
QString GuidePreferences::myTeamsKey() const
{
    return QStringLiteral("myTeams_") + m_prefs.profilePart();
}
