#pragma once

#include "services/settings/preference_access.h"

// The order of films and series; stored by name.
enum class VodSort { newest, added, az, rating };
QString vodSortName(VodSort sort);
// Any other text reads as newest.
VodSort vodSortFromName(const QString &name);

// How channels, the home screen and the films and series are laid out and ordered, with the
// remote-library picks of one profile and account. Part of the settings store; getters apply
// their defaults, setters complete with the preferences store's outcome (true: stored).
// UI thread only.
class BrowsePreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    // ---- Live channel lists and orders -------------------------------------------------------
    bool liveCascade() const;
    QCoro::Task<bool> setLiveCascade(bool on);
    QString liveView() const;
    QCoro::Task<bool> setLiveView(QString view);
    QString groupStyle() const;
    QString channelStyle() const;
    bool showChannelNumbers() const;
    QCoro::Task<bool> setShowChannelNumbers(bool on);
    TextSet hiddenChannels() const;
    QCoro::Task<bool> setHiddenChannels(TextSet channels);
    TextSet hiddenGroups() const;
    QCoro::Task<bool> setHiddenGroups(TextSet groups);
    TextSet lockedGroups() const;
    QCoro::Task<bool> setLockedGroups(TextSet groups);
    TextSet seenExtraGroups() const;
    QCoro::Task<bool> setSeenExtraGroups(TextSet groups);
    QStringList groupOrder() const;
    QCoro::Task<bool> setGroupOrder(QStringList groupIds);
    QStringList channelOrder(const QString &groupId) const;
    // An empty list removes the group's key.
    QCoro::Task<bool> setChannelOrder(QString groupId, QStringList channelKeys);
    // Removes "groupOrder" and every "chOrder:" key in one write.
    QCoro::Task<bool> resetOrders();

    // ---- Home and film-and-series views ------------------------------------------------------
    QString dashboardLayout() const;
    QCoro::Task<bool> setDashboardLayout(QString layout);
    bool dashboardLayoutChosen() const;
    QCoro::Task<bool> clearDashboardLayoutChoice();
    // Always 12 entries.
    QStringList dashSlots() const;
    // The twelve slots of a fresh home: ten pages, then two empty slots.
    static QStringList defaultDashSlots();
    QCoro::Task<bool> setDashSlots(QStringList slotIds);
    // Per profile; always 3 known card ids.
    QStringList cascadeHomeCards() const;
    // Throws SettingsArgumentError "Invalid Zodovad Home cards" (nothing written) unless the list
    // has exactly 3 known card ids.
    QCoro::Task<bool> setCascadeHomeCards(QStringList cards);
    // Per profile; kind "movie" or "series".
    QString cascadePresentation(const QString &kind) const;
    // Throws SettingsArgumentError "Invalid Zodovad presentation" for another kind or value.
    QCoro::Task<bool> setCascadePresentation(QString kind, QString presentation);
    QString movieBrowseView() const;
    QCoro::Task<bool> setMovieBrowseView(QString view);
    QString seriesBrowseView() const;
    QCoro::Task<bool> setSeriesBrowseView(QString view);
    QString cabinetStyle() const;
    QCoro::Task<bool> setCabinetStyle(QString style);
    QString cabinetSkin() const;
    QCoro::Task<bool> setCabinetSkin(QString skin);
    QString cabinetRoom() const;
    QCoro::Task<bool> setCabinetRoom(QString room);
    VodSort vodSort() const;
    QCoro::Task<bool> setVodSort(VodSort sort);
    QString appMode() const;
    QCoro::Task<bool> setAppMode(QString mode);

    // ---- Remote-library picks (scope: profile id "|" account id) -----------------------------
    TextSet remoteVodPicks(const QString &scope) const;
    QCoro::Task<bool> setRemoteVodPicks(QString scope, TextSet picks);
    TextSet remoteCategoryPicks(const QString &scope) const;
    QCoro::Task<bool> setRemoteCategoryPicks(QString scope, TextSet picks);

    // The per-profile keys.
    QString cascadePresentationKey(const QString &kind) const;
    QString cascadeHomeCardsKey() const;
};
