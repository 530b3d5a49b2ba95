// The Kids-mode preference keys.
#include "services/settings/kids_preferences.h"

// ---- Kids mode ------------------------------------------------------------------------------

bool KidsPreferences::kidsMode() const { return boolOr(QStringLiteral("kidsMode"), false); }
// Returns the task of put as it is, so this is no coroutine itself; the one-line setters below
// work the same way, and the caller gets the store's outcome directly.
QCoro::Task<bool> KidsPreferences::setKidsMode(bool on) { return put(QStringLiteral("kidsMode"), on); }

// Two stored names are translated on every read and the stored text stays as it was, so code that
// reads the key directly can still meet "kids_rainbow" or "kids_jurassic". Any other stored text
// is returned unchecked, even a name no theme has.
QString KidsPreferences::kidsTheme() const
{
    const QString stored = textOr(QStringLiteral("kidsTheme"), QStringLiteral("kids_space"));
    if (stored == u"kids_rainbow")
        return QStringLiteral("kids_storybook");
    if (stored == u"kids_jurassic")
        return QStringLiteral("kids_dinosaur");
    return stored;
}

QCoro::Task<bool> KidsPreferences::setKidsTheme(QString theme) { return put(QStringLiteral("kidsTheme"), std::move(theme)); }
// Has no default: a missing palette stays distinct from a stored one, and the caller must handle
// the empty optional.
std::optional<QString> KidsPreferences::kidsPrevPalette() const { return text(QStringLiteral("kidsPrevPalette")); }
QCoro::Task<bool> KidsPreferences::setKidsPrevPalette(QString palette) { return put(QStringLiteral("kidsPrevPalette"), std::move(palette)); }
TextSet KidsPreferences::kidChannels() const { return setOf(QStringLiteral("kidChannels")); }
QStringList KidsPreferences::kidChannelList() const { return list(QStringLiteral("kidChannels")).value_or(QStringList()); }
// Replaces the whole stored list, so a caller that adds one channel must pass the existing ones
// too.
QCoro::Task<bool> KidsPreferences::setKidChannels(TextSet channels) { return put(QStringLiteral("kidChannels"), channels.values()); }
TextSet KidsPreferences::kidVodGroups() const { return setOf(QStringLiteral("kidVodGroups")); }
QCoro::Task<bool> KidsPreferences::setKidVodGroups(TextSet groups) { return put(QStringLiteral("kidVodGroups"), groups.values()); }
// The length is fitted on reading, so a missing, shorter or longer stored list still gives 6
// entries; setKidsPicks writes the list as it comes.
QStringList KidsPreferences::kidsPicks() const { return fixedLength(list(QStringLiteral("kidsPicks")).value_or(QStringList()), 6); }
QCoro::Task<bool> KidsPreferences::setKidsPicks(QStringList picks) { return put(QStringLiteral("kidsPicks"), std::move(picks)); }

// The tiles come back in the fixed order of the list below, whatever the stored order; unknown
// names are dropped and duplicates collapse. Stored "sport", "live" gives "live", "recent".
QStringList KidsPreferences::kidsTiles() const
{
    const QStringList all{QStringLiteral("live"), QStringLiteral("vod"), QStringLiteral("fav"), QStringLiteral("recent")};
    const std::optional<QStringList> stored = list(QStringLiteral("kidsTiles"));
    // Nothing stored means all four tiles, while a stored empty list means none, so the two must
    // not be merged with value_or.
    if (!stored)
        return all;
    QStringList tiles;
    for (const QString &tile : all) {
        // A stored "sport" also counts as "recent"; with both stored, the tile is still added
        // once, because the loop runs over the fixed names.
        if (stored->contains(tile) || (tile == u"recent" && stored->contains(QStringLiteral("sport"))))
            tiles.append(tile);
    }
    return tiles;
}

QCoro::Task<bool> KidsPreferences::setKidsTiles(QStringList tiles) { return put(QStringLiteral("kidsTiles"), std::move(tiles)); }

// Three states: on, off and never chosen. A default here would hide the last one from the caller.
std::optional<bool> KidsPreferences::kidsYoutube() const
{
    return m_prefs.optionalBool(QStringLiteral("kidsYoutube"));
}

QCoro::Task<bool> KidsPreferences::setKidsYoutube(bool on) { return put(QStringLiteral("kidsYoutube"), on); }
bool KidsPreferences::kidsPinOffered() const { return boolOr(QStringLiteral("kidsPinOffered"), false); }
QCoro::Task<bool> KidsPreferences::setKidsPinOffered(bool offered) { return put(QStringLiteral("kidsPinOffered"), offered); }
// On until false is stored, unlike the other switches here, which start off.
bool KidsPreferences::kidsDeviceLock() const { return boolOr(QStringLiteral("kidsDeviceLock"), true); }
bool KidsPreferences::kidsRecentSplit() const { return boolOr(QStringLiteral("kidsRecentSplitV1"), false); }
QCoro::Task<bool> KidsPreferences::markKidsRecentSplit() { return put(QStringLiteral("kidsRecentSplitV1"), true); }

// ---- Per profile-and-account scope ----------------------------------------------------------

QStringList KidsPreferences::kidsPlaylistPicks(const QString &scope) const { return list(QStringLiteral("kidsPlaylistPicks:") + scope).value_or(QStringList()); }
// The scope is part of the key, so each profile and account has its own entry: scope "a|b" is kept
// under "kidsPlaylistPicks:a|b". Getter and setter must build the key alike, or stored picks are
// no longer found.
QCoro::Task<bool> KidsPreferences::setKidsPlaylistPicks(QString scope, QStringList picks) { return put(QStringLiteral("kidsPlaylistPicks:") + scope, std::move(picks)); }
QStringList KidsPreferences::kidsStartersSeen(const QString &scope) const { return list(QStringLiteral("kidsStartersSeen:") + scope).value_or(QStringList()); }
QCoro::Task<bool> KidsPreferences::setKidsStartersSeen(QString scope, QStringList seen) { return put(QStringLiteral("kidsStartersSeen:") + scope, std::move(seen)); }
QStringList KidsPreferences::kidsHiddenShows(const QString &scope) const { return list(QStringLiteral("kidsHiddenShows:") + scope).value_or(QStringList()); }
QCoro::Task<bool> KidsPreferences::setKidsHiddenShows(QString scope, QStringList shows) { return put(QStringLiteral("kidsHiddenShows:") + scope, std::move(shows)); }
QStringList KidsPreferences::kidsVideoShows(const QString &scope) const { return list(QStringLiteral("kidsVideoShows:") + scope).value_or(QStringList()); }
QCoro::Task<bool> KidsPreferences::setKidsVideoShows(QString scope, QStringList shows) { return put(QStringLiteral("kidsVideoShows:") + scope, std::move(shows)); }
