#pragma once

#include "platform/prefs/preferences_store.h"
#include "platform/secure/secure_store.h"
#include "services/async_lane.h"
#include "services/settings/saved_account.h"
#include "services/settings/text_set.h"
#include "ui/ui_scale.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class Clock;
struct PlaybackSettings;
struct Region;

// The order of films and series; stored by name.
enum class VodSort { newest, added, az, rating };
QString vodSortName(VodSort sort);
// Any other text reads as newest.
VodSort vodSortFromName(const QString &name);

// What one grown-ups PIN check found.
struct PinCheckResult
{
    enum class Outcome {
        noPin,  // no PIN is set: let the user through; no record was touched
        locked, // a lock-out runs: refused without looking at the PIN
        right,  // the failures were reset
        wrong,  // counted; lockedUntil is set when this wrong entry locks
    };
    Outcome outcome = Outcome::noPin;
    qint64 fails = 0;                     // wrong entries in a row after the check
    std::optional<QDateTime> lockedUntil; // local time; while locked, the lock-out's end

    bool allowed() const { return outcome == Outcome::noPin || outcome == Outcome::right; }
};

// The typed settings of the player over two stores: the preferences file (typed values under
// text keys) and the secure store (sign-ins, the movie-database key, the grown-ups PIN). One
// store lives as long as the process; init() is the first step of the boot and nothing reads a
// preference before it has finished. Getters are synchronous and apply their defaults, which are
// never written back; a missing key or a value of another type gives the default. Setters
// complete with the preferences store's outcome (true: stored). The store notifies nobody.
//
// Secrets never go to the preferences file and never to a log.
//
// UI thread only.
class SettingsStore
{
public:
    // The longest lock-out a wrong PIN earns.
    static constexpr qint64 kLongestPinLockMs = 600'000;

    explicit SettingsStore(std::shared_ptr<SecureStore> secure, const Clock &clock,
                           QString preferencesPath = PreferencesStore::defaultPath());
    SettingsStore(const SettingsStore &) = delete;
    SettingsStore &operator=(const SettingsStore &) = delete;
    ~SettingsStore();

    // ---- Start-up, migrations and profile scope ----------------------------------------------

    // Opens the preferences file, runs the start-up migrations in order, installs the stored
    // interface size as Ui's source and sets ready.
    QCoro::Task<void> init();
    // The one-time film-order migration; the boot calls it after init.
    QCoro::Task<void> latestFirstOnce();
    bool ready() const { return m_ready; }

    // The opened preferences store (null before init), for the parts that own their own keys
    // and the whole-profile backup, which copies every key.
    std::shared_ptr<PreferencesStore> preferences() const { return m_prefs; }
    SecureStore &secureStore() const { return *m_secure; }

    std::optional<QString> currentProfile() const;
    QCoro::Task<bool> setCurrentProfile(QString id);
    // Removes every preference that belongsToProfile gives to the profile, one after the other;
    // true when every removal was stored.
    QCoro::Task<bool> forgetProfile(QString profileId);
    static bool belongsToProfile(const QString &key, const QString &profileId);

    // The six per-scope prefixes (each ends in ":").
    static const QStringList &scopePrefixes();

    // ---- Playback ----------------------------------------------------------------------------
    bool hardwareDecoding() const;
    QCoro::Task<bool> setHardwareDecoding(bool on);
    int bufferSeconds() const;
    QCoro::Task<bool> setBufferSeconds(int seconds);
    int liveRewindMinutes() const;
    QCoro::Task<bool> setLiveRewindMinutes(int minutes);
    bool matchFrameRate() const;
    QCoro::Task<bool> setMatchFrameRate(bool on);
    bool audioPassthrough() const;
    QCoro::Task<bool> setAudioPassthrough(bool on);
    QString videoFit() const;
    QCoro::Task<bool> setVideoFit(QString fit);
    double audioDelay() const; // -2..2
    QCoro::Task<bool> setAudioDelay(double seconds);
    bool pipOnLeave() const;
    QCoro::Task<bool> setPipOnLeave(bool on);
    QString externalPlayer() const;
    QCoro::Task<bool> setExternalPlayer(QString player);
    QString userAgent() const;
    QCoro::Task<bool> setUserAgent(QString agent);
    QString liveFormat() const;
    QCoro::Task<bool> setLiveFormat(QString format);
    bool allowInvalidHomeCertificates() const;
    QCoro::Task<bool> setAllowInvalidHomeCertificates(bool on);
    bool autoBackup() const;
    QCoro::Task<bool> setAutoBackup(bool on);
    bool carryOn() const;
    QCoro::Task<bool> setCarryOn(bool on);
    std::optional<QString> lastChannel() const;
    QCoro::Task<bool> setLastChannel(QString itemKey);
    QString startup() const;
    QCoro::Task<bool> setStartup(QString startup);

    // The settings the engine tuning reads, from the keys above.
    PlaybackSettings playbackSettings() const;
    // The Xtream source's default User-Agent, the default of userAgent().
    static QString defaultUserAgent();

    // ---- Subtitles and sound -----------------------------------------------------------------
    bool subtitlesAuto() const;
    QCoro::Task<bool> setSubtitlesAuto(bool on);
    QString subtitleSize() const;
    QCoro::Task<bool> setSubtitleSize(QString size);
    bool subtitleBox() const;
    QCoro::Task<bool> setSubtitleBox(bool on);
    bool subtitleYellow() const;
    QCoro::Task<bool> setSubtitleYellow(bool on);
    bool monoAudio() const;
    QCoro::Task<bool> setMonoAudio(bool on);
    bool clearSpeech() const;
    QCoro::Task<bool> setClearSpeech(bool on);
    double audioBalance() const; // -1..1
    QCoro::Task<bool> setAudioBalance(double balance);

    // ---- Looks and screen --------------------------------------------------------------------
    // "classic", "glass" or "flat".
    QString look() const;
    // Writes the look ("classic" for anything but the three), then removes "flatMode".
    QCoro::Task<bool> setLook(QString look);
    bool flatMode() const { return look() == u"flat"; }
    QCoro::Task<bool> setFlatMode(bool on);
    QString palette() const;
    QCoro::Task<bool> setPalette(QString palette);
    QString highlight() const;
    QCoro::Task<bool> setHighlight(QString highlight);
    bool highContrast() const;
    QCoro::Task<bool> setHighContrast(bool on);
    bool colourSafe() const;
    QCoro::Task<bool> setColourSafe(bool on);
    InterfaceSize interfaceSize() const;
    QCoro::Task<bool> setInterfaceSize(InterfaceSize size);
    bool clock24() const;
    QCoro::Task<bool> setClock24(bool on);
    bool showAdvanced() const;
    QCoro::Task<bool> setShowAdvanced(bool on);
    bool easyRemote() const;
    QCoro::Task<bool> setEasyRemote(bool on);

    // ---- Region and language -----------------------------------------------------------------
    std::optional<QString> region() const;
    // The region of the stored code, of "GB" when none is stored.
    const Region &regionInfo() const;
    QCoro::Task<bool> setRegion(QString code);
    std::optional<QString> language() const;
    QCoro::Task<bool> setLanguage(QString code);
    // "languageAsked", else "noticeAccepted".
    bool languageAsked() const;
    QCoro::Task<bool> setLanguageAsked();

    // ---- Guide, top picks and sport ----------------------------------------------------------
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
    QStringList picksInterests() const;
    QCoro::Task<bool> setPicksInterests(QStringList interests);
    // Per profile.
    TextSet myTeams() const;
    // Stored sorted.
    QCoro::Task<bool> setMyTeams(TextSet teams);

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
    // Removes "groupOrder" and then every "chOrder:" key.
    QCoro::Task<bool> resetOrders();

    // ---- Home and film-and-series views ------------------------------------------------------
    QString dashboardLayout() const;
    QCoro::Task<bool> setDashboardLayout(QString layout);
    bool dashboardLayoutChosen() const;
    QCoro::Task<bool> clearDashboardLayoutChoice();
    // Always 12 entries.
    QStringList dashSlots() const;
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

    // ---- Kids mode ---------------------------------------------------------------------------
    bool kidsMode() const;
    QCoro::Task<bool> setKidsMode(bool on);
    QString kidsTheme() const;
    QCoro::Task<bool> setKidsTheme(QString theme);
    std::optional<QString> kidsPrevPalette() const;
    QCoro::Task<bool> setKidsPrevPalette(QString palette);
    TextSet kidChannels() const;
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
    QCoro::Task<bool> setKidsRecentSplit();

    // ---- Per profile-and-account scope (scope: profile id "|" account id) --------------------
    TextSet remoteVodPicks(const QString &scope) const;
    QCoro::Task<bool> setRemoteVodPicks(QString scope, TextSet picks);
    TextSet remoteCategoryPicks(const QString &scope) const;
    QCoro::Task<bool> setRemoteCategoryPicks(QString scope, TextSet picks);
    QStringList kidsPlaylistPicks(const QString &scope) const;
    QCoro::Task<bool> setKidsPlaylistPicks(QString scope, QStringList picks);
    QStringList kidsStartersSeen(const QString &scope) const;
    QCoro::Task<bool> setKidsStartersSeen(QString scope, QStringList seen);
    QStringList kidsHiddenShows(const QString &scope) const;
    QCoro::Task<bool> setKidsHiddenShows(QString scope, QStringList shows);
    QStringList kidsVideoShows(const QString &scope) const;
    QCoro::Task<bool> setKidsVideoShows(QString scope, QStringList shows);

    // ---- Home-network link and phone remote --------------------------------------------------
    QString linkName() const;
    // Trims the name.
    QCoro::Task<bool> setLinkName(QString name);
    bool linkReceive(bool defaultValue) const;
    QCoro::Task<bool> setLinkReceive(bool on);
    // Network identity -> home name. Never fails; empty before init.
    QMap<QString, QString> linkHomes() const;
    QCoro::Task<bool> setLinkHomes(QMap<QString, QString> homes);
    bool phoneRemoteEnabled() const;
    QCoro::Task<bool> setPhoneRemoteEnabled(bool on);
    bool remoteGuidePending() const;
    QCoro::Task<bool> setRemoteGuidePending(bool pending);

    // ---- Recording ---------------------------------------------------------------------------
    std::optional<QString> recordFolder() const;
    // Nothing removes the key.
    QCoro::Task<bool> setRecordFolder(std::optional<QString> folder);

    // ---- Sources and examples ----------------------------------------------------------------
    bool demoMode() const;
    QCoro::Task<bool> setDemoMode(bool on);
    bool examplesKept() const;
    QCoro::Task<bool> setExamplesKept(bool kept);
    bool examplesHidden() const;
    QCoro::Task<bool> setExamplesHidden(bool hidden);
    bool noSourceMode() const;
    QCoro::Task<bool> setNoSourceMode(bool on);
    // Writes false.
    QCoro::Task<bool> setLiveUsesMain();
    // "", "same", "separate", "library" or "off".
    QString vodMode() const;
    QCoro::Task<bool> setVodMode(QString mode);
    // The household lock.
    bool savedAccountsLocked() const;
    // Only ever unlocks: writes false; when that write is not stored, the earlier value is
    // written back and the result is false (callers then stop what they were doing).
    QCoro::Task<bool> setSavedAccountsLocked();

    // ---- Start-up and first run --------------------------------------------------------------
    bool noticeAccepted() const;
    QCoro::Task<bool> setNoticeAccepted();
    bool firstSetupOwed() const;
    QCoro::Task<bool> setFirstSetupOwed();
    bool profileSetupDone() const;
    QCoro::Task<bool> setProfileSetupDone(bool done);

    // ---- Sign-ins in the secure store --------------------------------------------------------
    // Loads never fail: what cannot be read gives nothing (or an empty list). Whether the last
    // read of an entry failed in the secure store itself (as opposed to the entry being missing)
    // is told by lastReadFailed(entry). Saves and removals throw SecureStoreError when the
    // secure store does not take them.

    QCoro::Task<std::optional<ProviderConfig>> loadProviderConfig();
    // Writes "provider_source" and then "xtream" (removed for other kinds); nothing removes both.
    QCoro::Task<void> saveProviderConfig(std::optional<ProviderConfig> config);
    QCoro::Task<std::optional<XtreamCredentials>> loadCredentials();
    QCoro::Task<void> saveCredentials(std::optional<XtreamCredentials> login);
    // Removes "xtream_live".
    QCoro::Task<void> saveLiveCredentials();
    QCoro::Task<std::optional<XtreamCredentials>> loadVodCredentials();
    QCoro::Task<void> saveVodCredentials(std::optional<XtreamCredentials> login);
    // Only a library kind (jellyfin, emby, plex, local) reads back.
    QCoro::Task<std::optional<ProviderConfig>> loadVodSource();
    QCoro::Task<void> saveVodSource(std::optional<ProviderConfig> config);

    // The readable accounts in stored order. An element that cannot be read is left out of the
    // list but kept as it was stored, and every later save writes it back unchanged.
    QCoro::Task<QList<SavedAccount>> loadAccounts();
    // Writes the list plus the kept unreadable elements; removes the entry when both are empty.
    // Throws SecureEntryUnreadError (nothing written) unless the entry's last read succeeded.
    QCoro::Task<void> saveAccounts(QList<SavedAccount> accounts);
    // Removes "accounts" with any unreadable elements (forgetting every sign-in).
    QCoro::Task<void> forgetAccounts();
    // The extra TV accounts, each with its number (LiveAccountNumbers); accounts stored before
    // they carried numbers get their position and are written back so.
    QCoro::Task<QList<SavedAccount>> loadLiveExtras();
    // Numbers the accounts that have none, writes them and gives them back as stored; the
    // highest number given is kept in the preference "liveAccountNumber".
    QCoro::Task<QList<SavedAccount>> saveLiveExtras(QList<SavedAccount> accounts);
    QCoro::Task<void> forgetLiveExtras();

    // The stored key trimmed; empty when none. Throws SecureStoreError when the read fails.
    QCoro::Task<QString> tmdbToken();
    // Trims; an empty text removes the entry.
    QCoro::Task<void> setTmdbOverride(QString token);

    // Whether the last read of a secure entry failed in the secure store (the entry may exist).
    bool lastReadFailed(const QString &entry) const;

    // ---- Grown-ups PIN -----------------------------------------------------------------------
    // Throws SecureStoreError when the read fails.
    QCoro::Task<std::optional<QString>> pin();
    // A non-empty text is stored; the empty text or nothing removes the PIN.
    QCoro::Task<void> setPin(std::optional<QString> pin);
    qint64 pinFails() const;
    // The lock-out's end in local time. An end further away than the longest lock-out (a clock
    // set back, an edited file) counts as the longest lock-out from now and is stored so.
    std::optional<QDateTime> pinLockedUntil() const;
    // Writes "pinFails", then the end in whole milliseconds (or removes it when there is none).
    QCoro::Task<bool> setPinLock(qint64 fails, std::optional<QDateTime> lockedUntil);
    // The shared lock-out rule applied to one typed PIN: no PIN lets through; a running
    // lock-out refuses; a right PIN resets the count; a wrong one counts and from the fifth in
    // a row locks for 30 s doubling up to 600 s. Throws SecureStoreError when the PIN cannot be
    // read. Run it through serialisePinCheck where checks may overlap.
    QCoro::Task<PinCheckResult> checkPin(QString typed);

    // Runs check() once every earlier check given here has finished (successfully or not) and
    // gives its result or failure.
    template<typename Check>
    auto serialisePinCheck(Check check) -> std::invoke_result_t<Check &>;

    // ---- Kids time records -------------------------------------------------------------------
    int kidsDailyMinutes() const;
    // Clamped to 0..1440.
    QCoro::Task<bool> setKidsDailyMinutes(int minutes);
    // Seconds of Kids mode counted on now's local day.
    int kidsSecondsToday(const QDateTime &now) const;
    // Counts 60 more seconds on now's local day; a new day starts from nothing.
    QCoro::Task<bool> addKidsUsage(QDateTime now);
    std::optional<QDateTime> kidsBonusUntil() const;
    // Minutes clamped to 1..120, added to a running bonus or to now.
    QCoro::Task<bool> giveKidsBonus(int minutes);
    int kidsBedtimeMinute() const;
    std::optional<QDateTime> kidsBedtimeDeadline() const;
    // Clamped to -1..1439; below 0 turns bedtime off.
    QCoro::Task<bool> setKidsBedtimeMinute(int minute);
    // Video ids marked gone within the last 7 days.
    QSet<QString> kidsGoneVideos() const;

    // "yyyy-MM-dd" of the time's own calendar date.
    static QString localDay(const QDateTime &time);
    // The stored form of a local date and time: ISO 8601 with milliseconds, no zone.
    static QString isoLocal(const QDateTime &time);
    // Reads isoLocal's form (and any ISO 8601 date-time) as local time; nothing when it does not parse.
    static std::optional<QDateTime> parseIsoLocal(const QString &text);

private:
    enum class ReadState { unread, read, failed };
    struct ListEntry
    {
        ReadState state = ReadState::unread;
        QJsonArray unreadable; // elements kept as stored
    };

    // Typed reads with the default; a missing store, key or type gives the default.
    bool boolOr(const QString &key, bool fallback) const;
    qint64 intOr(const QString &key, qint64 fallback) const;
    double doubleOr(const QString &key, double fallback) const;
    QString textOr(const QString &key, const QString &fallback) const;
    std::optional<QString> text(const QString &key) const;
    std::optional<QStringList> list(const QString &key) const;
    TextSet setOf(const QString &key) const;
    bool has(const QString &key) const;

    QCoro::Task<bool> put(const QString &key, PreferenceValue value);
    QCoro::Task<bool> drop(const QString &key);

    // Per-profile keys.
    QString profilePart() const;
    QString cascadePresentationKey(const QString &kind) const;
    QString cascadeHomeCardsKey() const;
    QString myTeamsKey() const;

    QCoro::Task<void> runStartupMigrations();

    // Secure store steps.
    QCoro::Task<SecureRead> readEntry(QString entry);
    QCoro::Task<void> writeEntry(QString entry, QString value);
    QCoro::Task<void> removeEntry(QString entry);
    QCoro::Task<std::optional<XtreamCredentials>> loadLogin(QString entry);
    QCoro::Task<void> saveLogin(QString entry, std::optional<XtreamCredentials> login);
    QCoro::Task<QList<SavedAccount>> loadAccountList(QString entry);
    QCoro::Task<void> saveAccountList(QString entry, QList<SavedAccount> accounts);
    QCoro::Task<void> forgetAccountList(QString entry);

    std::shared_ptr<SecureStore> m_secure;
    const Clock &m_clock;
    QString m_preferencesPath;
    std::shared_ptr<PreferencesStore> m_prefs;
    bool m_ready = false;
    AsyncLane m_pinChecks;
    QMap<QString, bool> m_readFailed;        // secure entry -> its last read failed
    QMap<QString, ListEntry> m_accountLists; // "accounts", "live_more"
};

template<typename Check>
auto SettingsStore::serialisePinCheck(Check check) -> std::invoke_result_t<Check &>
{
    using Result = typename std::invoke_result_t<Check &>::value_type;
    const AsyncLane lane = m_pinChecks;
    AsyncLane::Turn turn = co_await lane.enter();
    auto running = check();
    if constexpr (std::is_void_v<Result>)
        co_await std::move(running);
    else
        co_return co_await std::move(running);
}
