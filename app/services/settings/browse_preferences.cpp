// The channel-list, home and film-and-series view preference keys.
#include "services/settings/browse_preferences.h"

#include "services/settings/settings_errors.h"

#include <algorithm>

namespace {

// Gives value back when it equals one of the allowed literals, else the fallback, so an unknown
// stored text never reaches the caller. The match is exact and case-sensitive: "Walnut" does not
// match u"walnut". The fallback itself is not checked against the list.
QString oneOf(const QString &value, std::initializer_list<const char16_t *> allowed, const QString &fallback)
{
    for (const char16_t *candidate : allowed) {
        if (value == QStringView(candidate))
            return value;
    }
    return fallback;
}

const QString kGroupOrder = QStringLiteral("groupOrder");
// The group id follows the colon directly. resetOrders finds the keys by this prefix, so any other
// preference whose key began with it would be removed too.
const QString kChannelOrderPrefix = QStringLiteral("chOrder:");

// The three default cards in cascadeHomeCards must stay in this list, or the setter would refuse
// the very cards the getter hands out.
const QStringList &homeCardIds()
{
    static const QStringList ids{QStringLiteral("up_next"), QStringLiteral("continue"),   QStringLiteral("teams"),
                                 QStringLiteral("recent"),  QStringLiteral("recordings"), QStringLiteral("reminders"),
                                 QStringLiteral("my_list"), QStringLiteral("hidden")};
    return ids;
}

// Only the length and the membership of each id count; order is free and a repeated id passes. The
// getter and the setter share this test, so a list that was accepted can be read back.
bool validHomeCards(const QStringList &cards)
{
    return cards.size() == 3
        && std::all_of(cards.begin(), cards.end(), [](const QString &card) { return homeCardIds().contains(card); });
}

bool isPresentation(const QString &value)
{
    return value == u"standard" || value == u"cards" || value == u"shelf" || value == u"max";
}

} // namespace

// These names are what gets stored. Renaming one makes choices saved under the old name read as
// newest.
QString vodSortName(VodSort sort)
{
    switch (sort) {
    case VodSort::newest:
        return QStringLiteral("newest");
    case VodSort::added:
        return QStringLiteral("added");
    case VodSort::az:
        return QStringLiteral("az");
    case VodSort::rating:
        return QStringLiteral("rating");
    }
    return QStringLiteral("newest");
}

// Compares against vodSortName, so both directions share one spelling. A new enumerator must be
// added to this list as well, or it would be stored under its name and read back as newest.
VodSort vodSortFromName(const QString &name)
{
    for (VodSort sort : {VodSort::newest, VodSort::added, VodSort::az, VodSort::rating}) {
        if (vodSortName(sort) == name)
            return sort;
    }
    return VodSort::newest;
}

// The kind goes into the key unchecked; for kind "movie" and a profile part of "7" the key is
// "cascadePresentation_movie_7".
QString BrowsePreferences::cascadePresentationKey(const QString &kind) const
{
    return QStringLiteral("cascadePresentation_") + kind + u'_' + m_prefs.profilePart();
}

QString BrowsePreferences::cascadeHomeCardsKey() const
{
    return QStringLiteral("cascadeHomeCards_") + m_prefs.profilePart();
}

// ---- Live channel lists and orders ----------------------------------------------------------

bool BrowsePreferences::liveCascade() const { return boolOr(QStringLiteral("liveCascade"), true); }
QCoro::Task<bool> BrowsePreferences::setLiveCascade(bool on) { return put(QStringLiteral("liveCascade"), on); }
QString BrowsePreferences::liveView() const { return textOr(QStringLiteral("liveView"), QStringLiteral("list")); }
QCoro::Task<bool> BrowsePreferences::setLiveView(QString view) { return put(QStringLiteral("liveView"), std::move(view)); }
QString BrowsePreferences::groupStyle() const { return textOr(QStringLiteral("groupStyle"), QStringLiteral("tiles")); }
QString BrowsePreferences::channelStyle() const { return textOr(QStringLiteral("channelStyle"), QStringLiteral("list")); }
bool BrowsePreferences::showChannelNumbers() const { return boolOr(QStringLiteral("chNumbers"), true); }
QCoro::Task<bool> BrowsePreferences::setShowChannelNumbers(bool on) { return put(QStringLiteral("chNumbers"), on); }
TextSet BrowsePreferences::hiddenChannels() const { return setOf(QStringLiteral("hiddenChannels")); }
QCoro::Task<bool> BrowsePreferences::setHiddenChannels(TextSet channels) { return put(QStringLiteral("hiddenChannels"), channels.values()); }
TextSet BrowsePreferences::hiddenGroups() const { return setOf(QStringLiteral("hiddenGroups")); }
QCoro::Task<bool> BrowsePreferences::setHiddenGroups(TextSet groups) { return put(QStringLiteral("hiddenGroups"), groups.values()); }
TextSet BrowsePreferences::lockedGroups() const { return setOf(QStringLiteral("lockedGroups")); }
QCoro::Task<bool> BrowsePreferences::setLockedGroups(TextSet groups) { return put(QStringLiteral("lockedGroups"), groups.values()); }
TextSet BrowsePreferences::seenExtraGroups() const { return setOf(QStringLiteral("seenExtraGroups")); }
QCoro::Task<bool> BrowsePreferences::setSeenExtraGroups(TextSet groups) { return put(QStringLiteral("seenExtraGroups"), groups.values()); }
// A missing order and an empty one look the same to the caller.
QStringList BrowsePreferences::groupOrder() const { return list(kGroupOrder).value_or(QStringList()); }
QCoro::Task<bool> BrowsePreferences::setGroupOrder(QStringList groupIds) { return put(kGroupOrder, std::move(groupIds)); }
QStringList BrowsePreferences::channelOrder(const QString &groupId) const { return list(kChannelOrderPrefix + groupId).value_or(QStringList()); }

QCoro::Task<bool> BrowsePreferences::setChannelOrder(QString groupId, QStringList channelKeys)
{
    // Dropping the key leaves channelOrder with the same empty result and avoids keeping an entry
    // for a group that has no order of its own.
    if (channelKeys.isEmpty())
        return drop(kChannelOrderPrefix + groupId);
    return put(kChannelOrderPrefix + groupId, std::move(channelKeys));
}

// Collects the keys first and removes them together afterwards. With "groupOrder", "chOrder:a" and
// "liveView" stored, the first two go and "liveView" stays.
QCoro::Task<bool> BrowsePreferences::resetOrders()
{
    QStringList keys{kGroupOrder};
    for (const QString &key : m_prefs.keys()) {
        if (key.startsWith(kChannelOrderPrefix))
            keys << key;
    }
    return dropAll(keys);
}

// ---- Home and film-and-series views ---------------------------------------------------------

QString BrowsePreferences::dashboardLayout() const { return textOr(QStringLiteral("dashboardLayout"), QStringLiteral("pathway")); }
QCoro::Task<bool> BrowsePreferences::setDashboardLayout(QString layout) { return put(QStringLiteral("dashboardLayout"), std::move(layout)); }
// Looks at whether the key exists, not at its value: storing "pathway" counts as a choice although
// dashboardLayout would return the same text without it.
bool BrowsePreferences::dashboardLayoutChosen() const { return has(QStringLiteral("dashboardLayout")); }
// Removes the key instead of writing the default, since a written default would still count as
// chosen.
QCoro::Task<bool> BrowsePreferences::clearDashboardLayoutChoice() { return drop(QStringLiteral("dashboardLayout")); }

QStringList BrowsePreferences::dashSlots() const
{
    const QStringList stored = list(QStringLiteral("dashSlots")).value_or(QStringList());
    // An empty stored list reads like a missing one and gives the default slots; a list with
    // entries is brought to twelve here because the setter stores whatever length it is given.
    if (stored.isEmpty())
        return defaultDashSlots();
    return fixedLength(stored, 12);
}

// Position is meaning here: each entry fills the slot of its index, and empty texts hold the last
// two places. Keep the count at twelve, because dashSlots returns this list without passing it
// through fixedLength.
QStringList BrowsePreferences::defaultDashSlots()
{
    return {QStringLiteral("live"),  QStringLiteral("guide"),     QStringLiteral("sport"),  QStringLiteral("catchup"),
            QStringLiteral("fav"),   QStringLiteral("multiview"), QStringLiteral("movies"), QStringLiteral("search"),
            QStringLiteral("kids"),  QStringLiteral("settings"),  QString(),                QString()};
}

QCoro::Task<bool> BrowsePreferences::setDashSlots(QStringList slotIds) { return put(QStringLiteral("dashSlots"), std::move(slotIds)); }

// There is no partial repair: two known cards and one unknown id give the three defaults, not the
// two good cards plus a filler.
QStringList BrowsePreferences::cascadeHomeCards() const
{
    const QStringList stored = list(cascadeHomeCardsKey()).value_or(QStringList());
    if (validHomeCards(stored))
        return stored;
    return {QStringLiteral("up_next"), QStringLiteral("continue"), QStringLiteral("teams")};
}

// Being a coroutine, it keeps the exception in the returned task, so the caller meets it when
// awaiting, not at the call.
QCoro::Task<bool> BrowsePreferences::setCascadeHomeCards(QStringList cards)
{
    if (!validHomeCards(cards))
        throw SettingsArgumentError(QStringLiteral("Invalid Zodovad Home cards"));
    // The key is built before the wait, so a change of profile while the write runs does not
    // redirect it.
    auto written = put(cascadeHomeCardsKey(), std::move(cards));
    co_return co_await std::move(written);
}

// A missing value and an unknown one both end as "standard". The kind is not checked, so an
// unsupported kind is not refused here as it is in the setter.
QString BrowsePreferences::cascadePresentation(const QString &kind) const
{
    const QString stored = textOr(cascadePresentationKey(kind), QString());
    return isPresentation(stored) ? stored : QStringLiteral("standard");
}

QCoro::Task<bool> BrowsePreferences::setCascadePresentation(QString kind, QString presentation)
{
    // Kind and value are both checked before the key is built, so a refused call leaves the stored
    // presentation as it was. Kind "film" throws even with the valid value "shelf".
    if ((kind != u"movie" && kind != u"series") || !isPresentation(presentation))
        throw SettingsArgumentError(QStringLiteral("Invalid Zodovad presentation"));
    auto written = put(cascadePresentationKey(kind), std::move(presentation));
    co_return co_await std::move(written);
}

QString BrowsePreferences::movieBrowseView() const { return textOr(QStringLiteral("movieBrowseView"), QStringLiteral("cabinet")); }
QCoro::Task<bool> BrowsePreferences::setMovieBrowseView(QString view) { return put(QStringLiteral("movieBrowseView"), std::move(view)); }
QString BrowsePreferences::seriesBrowseView() const { return textOr(QStringLiteral("seriesBrowseView"), QStringLiteral("cabinet")); }
QCoro::Task<bool> BrowsePreferences::setSeriesBrowseView(QString view) { return put(QStringLiteral("seriesBrowseView"), std::move(view)); }

QString BrowsePreferences::cabinetStyle() const
{
    const QString stored = textOr(QStringLiteral("cabinetStyle"), QString());
    // "reel" is read as "flip". This must come before oneOf, whose list lacks "reel" and would
    // turn it into "shelves". The stored text is not rewritten.
    if (stored == u"reel")
        return QStringLiteral("flip");
    return oneOf(stored, {u"shelves", u"flip", u"holo"}, QStringLiteral("shelves"));
}

// Stores the text as given; cabinetStyle filters it on reading, so an unknown style is kept but
// shows as "shelves".
QCoro::Task<bool> BrowsePreferences::setCabinetStyle(QString style) { return put(QStringLiteral("cabinetStyle"), std::move(style)); }

QString BrowsePreferences::cabinetSkin() const
{
    return oneOf(textOr(QStringLiteral("cabinetSkin"), QString()), {u"walnut", u"modern", u"cyber", u"carbon", u"space"},
                 QStringLiteral("walnut"));
}

QCoro::Task<bool> BrowsePreferences::setCabinetSkin(QString skin) { return put(QStringLiteral("cabinetSkin"), std::move(skin)); }
QString BrowsePreferences::cabinetRoom() const { return textOr(QStringLiteral("cabinetRoom"), QString()); }
QCoro::Task<bool> BrowsePreferences::setCabinetRoom(QString room) { return put(QStringLiteral("cabinetRoom"), std::move(room)); }
VodSort BrowsePreferences::vodSort() const { return vodSortFromName(textOr(QStringLiteral("vodSort"), QString())); }
// Stored by name, not by number, so reordering the enumerators does not change what a saved choice
// means.
QCoro::Task<bool> BrowsePreferences::setVodSort(VodSort sort) { return put(QStringLiteral("vodSort"), vodSortName(sort)); }
QString BrowsePreferences::appMode() const { return textOr(QStringLiteral("appMode"), QStringLiteral("live")); }
QCoro::Task<bool> BrowsePreferences::setAppMode(QString mode) { return put(QStringLiteral("appMode"), std::move(mode)); }

// ---- Remote-library picks -------------------------------------------------------------------


TextSet BrowsePreferences::remoteVodPicks(const QString &scope) const { return setOf(QStringLiteral("remoteVodPicks:") + scope); }
// The scope is appended as given, so "p1|a2" yields "remoteVodPicks:p1|a2" and each scope keeps
// its own set. The getter must be passed the identical text to find it.
QCoro::Task<bool> BrowsePreferences::setRemoteVodPicks(QString scope, TextSet picks) { return put(QStringLiteral("remoteVodPicks:") + scope, picks.values()); }
TextSet BrowsePreferences::remoteCategoryPicks(const QString &scope) const { return setOf(QStringLiteral("remoteCategoryPicks:") + scope); }
// Uses its own prefix, so replacing the category picks of a scope leaves its film and series picks
// alone.
QCoro::Task<bool> BrowsePreferences::setRemoteCategoryPicks(QString scope, TextSet picks) { return put(QStringLiteral("remoteCategoryPicks:") + scope, picks.values()); }
