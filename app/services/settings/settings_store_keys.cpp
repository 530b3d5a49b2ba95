// The typed preference keys of the settings store.
#include "services/settings/settings_store.h"

#include "services/playback/playback_settings.h"
#include "services/region.h"
#include "services/settings/settings_errors.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

namespace {

// Saturates instead of wrapping: 3000000000 comes back as 2147483647, where a plain cast would
// give -1294967296. The integer getters read 64-bit values and narrow them here, so a stored
// number beyond int range keeps its sign.
int toInt(qint64 value)
{
    // The explicit qint64 argument is needed because the two limits are ints; template deduction
    // from mixed argument types would not compile.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Matches exactly and with case, so "Flip" is not "flip". A value outside the list, the empty text
// included, gives the fallback. The getters use it to filter on reading, which means an unknown
// stored text is not rewritten.
QString oneOf(const QString &value, std::initializer_list<const char16_t *> allowed, const QString &fallback)
{
    for (const char16_t *candidate : allowed) {
        if (value == QStringView(candidate))
            return value;
    }
    return fallback;
}

// The first n entries, padded with empty texts to n.
QStringList fixedLength(QStringList entries, qsizetype n)
{
    if (entries.size() > n)
        entries.resize(n);
    // Runs only when the list was too short: three entries with n = 6 gain three empty texts,
    // while a list just cut to n skips the loop. Callers can therefore index 0 to n - 1 without a
    // size check.
    while (entries.size() < n)
        entries.append(QString());
    return entries;
}

// These keys are used in more than one place, so they are named once to keep reads, writes and
// removals on the same entry. Changing a text makes values saved under the old one unreachable.
const QString kLook = QStringLiteral("look");
const QString kFlatMode = QStringLiteral("flatMode");
// Holds the look to go back to when flat mode is switched off. Only setFlatMode() writes and reads
// it, and it stays stored after the look has been restored.
const QString kLookBeforeFlat = QStringLiteral("lookBeforeFlat");
const QString kGroupOrder = QStringLiteral("groupOrder");
// The group id is appended, so group "news" uses "chOrder:news". resetOrders() removes every key
// that starts with this prefix, so no unrelated preference may begin with it.
const QString kChannelOrderPrefix = QStringLiteral("chOrder:");
const QString kLocked = QStringLiteral("savedAccountsLocked");

// The gate for look names, both on reading and on writing. A new look has to be added here, or
// setLook() stores "classic" in its place and look() ignores it.
bool isLook(const QString &look)
{
    return look == u"classic" || look == u"glass" || look == u"flat";
}

// The ids a home card may have. validHomeCards() checks against this list when cards are read as
// well as when they are set, so removing an id makes a saved choice containing it fall back to the
// default cards.
const QStringList &homeCardIds()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so returning a reference to it is sound.
    static const QStringList ids{QStringLiteral("up_next"), QStringLiteral("continue"),   QStringLiteral("teams"),
                                 QStringLiteral("recent"),  QStringLiteral("recordings"), QStringLiteral("reminders"),
                                 QStringLiteral("my_list"), QStringLiteral("hidden")};
    return ids;
}

// Wants exactly three known ids. Order is kept and repeats are not checked, so "teams" three times
// passes, whereas two cards or one unknown id fail the whole list.
bool validHomeCards(const QStringList &cards)
{
    return cards.size() == 3
        && std::all_of(cards.begin(), cards.end(), [](const QString &card) { return homeCardIds().contains(card); });
}

// The allowed presentation names, shared by the getter, which replaces anything else with
// "standard", and the setter, which throws on anything else.
bool isPresentation(const QString &value)
{
    return value == u"standard" || value == u"cards" || value == u"shelf" || value == u"max";
}

// Joins two writes into one result that is true only if both succeeded. QCoro tasks start running
// when they are created, so both operations are already under way when they are handed in; this
// only collects their results.
QCoro::Task<bool> both(QCoro::Task<bool> first, QCoro::Task<bool> second)
{
    const bool a = co_await std::move(first);
    // Awaited before the results are combined. Writing the two awaits inside one && expression
    // would skip the second whenever the first gave false, and the caller would carry on without
    // waiting for it.
    const bool b = co_await std::move(second);
    co_return a && b;
}

} // namespace

// These names are the stored form of the sort order, so renaming one makes values already saved
// read back as newest.
QString vodSortName(VodSort sort)
{
    // There is no default case, which lets a compiler with switch warnings point out a new
    // enumerator. The return after the switch covers a value outside the enum.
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

// The reverse of vodSortName(), found by comparing the name of each sort, so the texts are written
// down only once. Unknown or empty text gives newest, which is also what vodSort() returns when
// nothing is stored.
VodSort vodSortFromName(const QString &name)
{
    // A new enumerator must be added to this list too. Otherwise setVodSort() would write its name
    // and vodSort() would still read it back as newest.
    for (VodSort sort : {VodSort::newest, VodSort::added, VodSort::az, VodSort::rating}) {
        if (vodSortName(sort) == name)
            return sort;
    }
    return VodSort::newest;
}

// ---- Playback --------------------------------------------------------------------------------

bool SettingsStore::hardwareDecoding() const { return boolOr(QStringLiteral("hwdec"), true); }
QCoro::Task<bool> SettingsStore::setHardwareDecoding(bool on) { return put(QStringLiteral("hwdec"), on); }
// 30 applies when nothing is stored. toInt() only limits the number to int range, so zero or a
// negative stored value reaches the caller as it is.
int SettingsStore::bufferSeconds() const { return toInt(intOr(QStringLiteral("bufferSecs"), 30)); }
// Widened to qint64 so that it is stored as the 64-bit integer the getter reads and narrows again;
// the other integer setters do the same.
QCoro::Task<bool> SettingsStore::setBufferSeconds(int seconds) { return put(QStringLiteral("bufferSecs"), qint64(seconds)); }
int SettingsStore::liveRewindMinutes() const { return toInt(intOr(QStringLiteral("liveRewindMins"), 0)); }
QCoro::Task<bool> SettingsStore::setLiveRewindMinutes(int minutes) { return put(QStringLiteral("liveRewindMins"), qint64(minutes)); }
bool SettingsStore::matchFrameRate() const { return boolOr(QStringLiteral("matchFps"), false); }
QCoro::Task<bool> SettingsStore::setMatchFrameRate(bool on) { return put(QStringLiteral("matchFps"), on); }
bool SettingsStore::audioPassthrough() const { return boolOr(QStringLiteral("passthrough"), false); }
QCoro::Task<bool> SettingsStore::setAudioPassthrough(bool on) { return put(QStringLiteral("passthrough"), on); }
// Returns stored text without checking it against a list; "contain" stands in only for a missing
// value. The same goes for the other plain text settings here, so callers must cope with unknown
// names.
QString SettingsStore::videoFit() const { return textOr(QStringLiteral("videoFit"), QStringLiteral("contain")); }
QCoro::Task<bool> SettingsStore::setVideoFit(QString fit) { return put(QStringLiteral("videoFit"), std::move(fit)); }
// Limited on reading as well as on writing, so a value that reached the preferences by another
// route still lands between -2 and 2 seconds: a stored 3.5 reads as 2.0.
double SettingsStore::audioDelay() const { return std::clamp(doubleOr(QStringLiteral("audioDelay"), 0), -2.0, 2.0); }
// Out-of-range input is not an error: -5 is stored as -2.0 and the result still reports only
// whether the write succeeded.
QCoro::Task<bool> SettingsStore::setAudioDelay(double seconds) { return put(QStringLiteral("audioDelay"), std::clamp(seconds, -2.0, 2.0)); }
bool SettingsStore::pipOnLeave() const { return boolOr(QStringLiteral("pipOnLeave"), true); }
QCoro::Task<bool> SettingsStore::setPipOnLeave(bool on) { return put(QStringLiteral("pipOnLeave"), on); }
QString SettingsStore::externalPlayer() const { return textOr(QStringLiteral("externalPlayer"), QString()); }
QCoro::Task<bool> SettingsStore::setExternalPlayer(QString player) { return put(QStringLiteral("externalPlayer"), std::move(player)); }
// The default is looked up on each read and not saved, so an installation that never set an agent
// follows a change to defaultUserAgent().
QString SettingsStore::userAgent() const { return textOr(QStringLiteral("userAgent"), defaultUserAgent()); }
QCoro::Task<bool> SettingsStore::setUserAgent(QString agent) { return put(QStringLiteral("userAgent"), std::move(agent)); }
QString SettingsStore::liveFormat() const { return textOr(QStringLiteral("liveFormat"), QStringLiteral("ts")); }
QCoro::Task<bool> SettingsStore::setLiveFormat(QString format) { return put(QStringLiteral("liveFormat"), std::move(format)); }
bool SettingsStore::allowInvalidHomeCertificates() const { return boolOr(QStringLiteral("allowInvalidHomeCertificates"), false); }
QCoro::Task<bool> SettingsStore::setAllowInvalidHomeCertificates(bool on) { return put(QStringLiteral("allowInvalidHomeCertificates"), on); }
bool SettingsStore::autoBackup() const { return boolOr(QStringLiteral("autoBackup"), true); }
QCoro::Task<bool> SettingsStore::setAutoBackup(bool on) { return put(QStringLiteral("autoBackup"), on); }
bool SettingsStore::carryOn() const { return boolOr(QStringLiteral("carryOn"), true); }
QCoro::Task<bool> SettingsStore::setCarryOn(bool on) { return put(QStringLiteral("carryOn"), on); }
// Has no default, so the caller can tell that no channel was ever stored. region(), language() and
// recordFolder() are optional for the same reason.
std::optional<QString> SettingsStore::lastChannel() const { return text(QStringLiteral("lastChannel")); }
QCoro::Task<bool> SettingsStore::setLastChannel(QString itemKey) { return put(QStringLiteral("lastChannel"), std::move(itemKey)); }
QString SettingsStore::startup() const { return textOr(QStringLiteral("startup"), QStringLiteral("home")); }
QCoro::Task<bool> SettingsStore::setStartup(QString startup) { return put(QStringLiteral("startup"), std::move(startup)); }

QString SettingsStore::defaultUserAgent()
{
    return QStringLiteral("LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19");
}

// Builds a snapshot by value: a later change to a preference does not reach a copy already handed
// out, and the caller has to ask again. Each field goes through its getter, so the defaults and
// limits applied there hold here too. Frame rate matching, passthrough, video fit, audio delay and
// live format are not filled in and must be read separately.
PlaybackSettings SettingsStore::playbackSettings() const
{
    PlaybackSettings settings;
    settings.hardwareDecoding = hardwareDecoding();
    settings.monoAudio = monoAudio();
    settings.clearSpeech = clearSpeech();
    settings.audioBalance = audioBalance();
    settings.userAgent = userAgent();
    settings.bufferSeconds = bufferSeconds();
    settings.liveRewindMinutes = liveRewindMinutes();
    settings.recordFolder = recordFolder();
    settings.allowInvalidHomeCertificates = allowInvalidHomeCertificates();
    return settings;
}

// ---- Subtitles and sound ---------------------------------------------------------------------

bool SettingsStore::subtitlesAuto() const { return boolOr(QStringLiteral("a11ySubsAuto"), false); }
QCoro::Task<bool> SettingsStore::setSubtitlesAuto(bool on) { return put(QStringLiteral("a11ySubsAuto"), on); }
QString SettingsStore::subtitleSize() const { return textOr(QStringLiteral("a11ySubSize"), QStringLiteral("normal")); }
QCoro::Task<bool> SettingsStore::setSubtitleSize(QString size) { return put(QStringLiteral("a11ySubSize"), std::move(size)); }
bool SettingsStore::subtitleBox() const { return boolOr(QStringLiteral("a11ySubBox"), false); }
QCoro::Task<bool> SettingsStore::setSubtitleBox(bool on) { return put(QStringLiteral("a11ySubBox"), on); }
bool SettingsStore::subtitleYellow() const { return boolOr(QStringLiteral("a11ySubYellow"), false); }
QCoro::Task<bool> SettingsStore::setSubtitleYellow(bool on) { return put(QStringLiteral("a11ySubYellow"), on); }
bool SettingsStore::monoAudio() const { return boolOr(QStringLiteral("a11yMono"), false); }
QCoro::Task<bool> SettingsStore::setMonoAudio(bool on) { return put(QStringLiteral("a11yMono"), on); }
bool SettingsStore::clearSpeech() const { return boolOr(QStringLiteral("a11yClearSpeech"), false); }
QCoro::Task<bool> SettingsStore::setClearSpeech(bool on) { return put(QStringLiteral("a11yClearSpeech"), on); }
// Kept within -1 to 1 on both reading and writing, with 0 when nothing is stored, in the same way
// as audioDelay().
double SettingsStore::audioBalance() const { return std::clamp(doubleOr(QStringLiteral("a11yBalance"), 0), -1.0, 1.0); }
QCoro::Task<bool> SettingsStore::setAudioBalance(double balance) { return put(QStringLiteral("a11yBalance"), std::clamp(balance, -1.0, 1.0)); }

// ---- Looks and screen ------------------------------------------------------------------------

QString SettingsStore::look() const
{
    // The empty default is not a valid look, so a missing value and an unknown one take the same
    // path to the fallback below.
    const QString stored = textOr(kLook, QString());
    if (isLook(stored))
        return stored;
    // With no valid look stored, the separate flat-mode flag decides. A store holding only
    // flatMode = true therefore reads as "flat", and one with neither key reads as "classic".
    return boolOr(kFlatMode, false) ? QStringLiteral("flat") : QStringLiteral("classic");
}

// Stores the look and removes the flat-mode flag, leaving one key in charge. An unknown name is
// stored as "classic" without an error. Should only the removal fail, the result is false, but
// look() still returns the new look because the stored name is checked first.
QCoro::Task<bool> SettingsStore::setLook(QString look)
{
    auto written = put(kLook, isLook(look) ? look : QStringLiteral("classic"));
    auto removed = drop(kFlatMode);
    return both(std::move(written), std::move(removed));
}

// Switches to the flat look and back while remembering what was there before. From "glass", on
// stores "glass" as the earlier look and sets "flat"; off then sets "glass" again.
QCoro::Task<bool> SettingsStore::setFlatMode(bool on)
{
    // Must be read before anything is written, since setLook() changes what look() returns.
    const QString current = look();
    if (on) {
        bool ok = true;
        // When the look is already flat, nothing is remembered. Switching on twice would otherwise
        // overwrite the earlier "glass" with "flat" and lose the way back.
        if (current != u"flat") {
            auto remembered = put(kLookBeforeFlat, current);
            ok = co_await std::move(remembered);
        }
        // Runs even when the look is already flat, because that may come only from the flat-mode
        // flag; setLook() then moves it to the look key. It also runs when remembering failed, in
        // which case the look changes but the result is false.
        auto flat = setLook(QStringLiteral("flat"));
        const bool set = co_await std::move(flat);
        co_return ok && set;
    }
    // Switching off when the look is not flat writes nothing and counts as success, so a look
    // chosen since then is left alone.
    if (current != u"flat")
        co_return true;
    QString before = textOr(kLookBeforeFlat, QString());
    // Nothing remembered, an unknown name or "flat" itself would not lead out of flat mode, so
    // "classic" is used instead.
    if (!isLook(before) || before == u"flat")
        before = QStringLiteral("classic");
    auto restored = setLook(before);
    co_return co_await std::move(restored);
}

QString SettingsStore::palette() const { return textOr(QStringLiteral("palette"), QStringLiteral("luro_onyx")); }
QCoro::Task<bool> SettingsStore::setPalette(QString palette) { return put(QStringLiteral("palette"), std::move(palette)); }
QString SettingsStore::highlight() const { return textOr(QStringLiteral("highlight"), QString()); }
QCoro::Task<bool> SettingsStore::setHighlight(QString highlight) { return put(QStringLiteral("highlight"), std::move(highlight)); }
bool SettingsStore::highContrast() const { return boolOr(QStringLiteral("a11yContrast"), false); }
QCoro::Task<bool> SettingsStore::setHighContrast(bool on) { return put(QStringLiteral("a11yContrast"), on); }
bool SettingsStore::colourSafe() const { return boolOr(QStringLiteral("a11yColourSafe"), false); }
QCoro::Task<bool> SettingsStore::setColourSafe(bool on) { return put(QStringLiteral("a11yColourSafe"), on); }
// With nothing stored, interfaceSizeFromName() receives an empty text, so the default size is
// decided there and not here.
InterfaceSize SettingsStore::interfaceSize() const { return interfaceSizeFromName(textOr(QStringLiteral("interfaceSize"), QString())); }
QCoro::Task<bool> SettingsStore::setInterfaceSize(InterfaceSize size) { return put(QStringLiteral("interfaceSize"), interfaceSizeName(size)); }
// Until a clock choice is stored the answer follows the region, so setRegion() can change it.
// After setClock24() the region no longer matters.
bool SettingsStore::clock24() const { return boolOr(QStringLiteral("clock24"), regionInfo().clock24); }
QCoro::Task<bool> SettingsStore::setClock24(bool on) { return put(QStringLiteral("clock24"), on); }
bool SettingsStore::showAdvanced() const { return boolOr(QStringLiteral("showAdvanced"), false); }
QCoro::Task<bool> SettingsStore::setShowAdvanced(bool on) { return put(QStringLiteral("showAdvanced"), on); }
bool SettingsStore::easyRemote() const { return boolOr(QStringLiteral("a11yEasyRemote"), false); }
QCoro::Task<bool> SettingsStore::setEasyRemote(bool on) { return put(QStringLiteral("a11yEasyRemote"), on); }

// ---- Region and language ---------------------------------------------------------------------

std::optional<QString> SettingsStore::region() const { return text(QStringLiteral("region")); }
// A missing region is treated as "GB" here, while region() itself still reports that none was
// chosen. The clock and top-pick defaults both come through this method.
const Region &SettingsStore::regionInfo() const { return Region::of(region().value_or(QStringLiteral("GB"))); }
QCoro::Task<bool> SettingsStore::setRegion(QString code) { return put(QStringLiteral("region"), std::move(code)); }
std::optional<QString> SettingsStore::language() const { return text(QStringLiteral("language")); }
QCoro::Task<bool> SettingsStore::setLanguage(QString code) { return put(QStringLiteral("language"), std::move(code)); }

// An accepted notice also counts as having been asked, so setNoticeAccepted() turns this true
// without the languageAsked key ever being written.
bool SettingsStore::languageAsked() const
{
    return boolOr(QStringLiteral("languageAsked"), false) || boolOr(QStringLiteral("noticeAccepted"), false);
}

QCoro::Task<bool> SettingsStore::setLanguageAsked() { return put(QStringLiteral("languageAsked"), true); }

// ---- Guide, top picks and sport --------------------------------------------------------------

int SettingsStore::epgOffsetMins() const { return toInt(intOr(QStringLiteral("epgOffset"), 0)); }
QCoro::Task<bool> SettingsStore::setEpgOffsetMins(int minutes) { return put(QStringLiteral("epgOffset"), qint64(minutes)); }
bool SettingsStore::epgOffsetByLuro() const { return boolOr(QStringLiteral("epgOffsetByLuro"), false); }
QCoro::Task<bool> SettingsStore::setEpgOffsetByLuro(bool on) { return put(QStringLiteral("epgOffsetByLuro"), on); }

// Keeps "no offer declined" apart from a declined offset of 0 minutes, which a getter with a
// default could not do. It reads m_prefs directly for that reason and so has to handle a null
// pointer itself.
std::optional<int> SettingsStore::epgOfferDeclined() const
{
    if (!m_prefs)
        return std::nullopt;
    const std::optional<qint64> stored = m_prefs->getInt(QStringLiteral("epgOfferDeclined"));
    return stored ? std::optional<int>(toInt(*stored)) : std::nullopt;
}

QCoro::Task<bool> SettingsStore::setEpgOfferDeclined(int minutes) { return put(QStringLiteral("epgOfferDeclined"), qint64(minutes)); }
bool SettingsStore::noSpoilers() const { return boolOr(QStringLiteral("noSpoilers"), false); }
QCoro::Task<bool> SettingsStore::setNoSpoilers(bool on) { return put(QStringLiteral("noSpoilers"), on); }
QString SettingsStore::picksSource() const { return textOr(QStringLiteral("picksSource"), QStringLiteral("all")); }
QCoro::Task<bool> SettingsStore::setPicksSource(QString source) { return put(QStringLiteral("picksSource"), std::move(source)); }
TextSet SettingsStore::picksChannels() const { return setOf(QStringLiteral("picksChannels")); }
QCoro::Task<bool> SettingsStore::setPicksChannels(TextSet channels) { return put(QStringLiteral("picksChannels"), channels.values()); }
TextSet SettingsStore::picksCategories() const { return setOf(QStringLiteral("picksCategories")); }
QCoro::Task<bool> SettingsStore::setPicksCategories(TextSet categories) { return put(QStringLiteral("picksCategories"), categories.values()); }
// The region's interests apply only while no list is stored, so they change with the region until
// setPicksInterests() is called.
QStringList SettingsStore::picksInterests() const { return list(QStringLiteral("picksInterests")).value_or(regionInfo().interests); }
QCoro::Task<bool> SettingsStore::setPicksInterests(QStringList interests) { return put(QStringLiteral("picksInterests"), std::move(interests)); }
TextSet SettingsStore::myTeams() const { return setOf(myTeamsKey()); }

// Sorting makes the stored list depend only on which teams are in the set and not on the order
// values() gives, so equal sets are written as the same list.
QCoro::Task<bool> SettingsStore::setMyTeams(TextSet teams)
{
    QStringList sorted = teams.values();
    sorted.sort();
    return put(myTeamsKey(), std::move(sorted));
}

// ---- Live channel lists and orders -----------------------------------------------------------

bool SettingsStore::liveCascade() const { return boolOr(QStringLiteral("liveCascade"), true); }
QCoro::Task<bool> SettingsStore::setLiveCascade(bool on) { return put(QStringLiteral("liveCascade"), on); }
QString SettingsStore::liveView() const { return textOr(QStringLiteral("liveView"), QStringLiteral("list")); }
QCoro::Task<bool> SettingsStore::setLiveView(QString view) { return put(QStringLiteral("liveView"), std::move(view)); }
QString SettingsStore::groupStyle() const { return textOr(QStringLiteral("groupStyle"), QStringLiteral("tiles")); }
QString SettingsStore::channelStyle() const { return textOr(QStringLiteral("channelStyle"), QStringLiteral("list")); }
bool SettingsStore::showChannelNumbers() const { return boolOr(QStringLiteral("chNumbers"), true); }
QCoro::Task<bool> SettingsStore::setShowChannelNumbers(bool on) { return put(QStringLiteral("chNumbers"), on); }
TextSet SettingsStore::hiddenChannels() const { return setOf(QStringLiteral("hiddenChannels")); }
QCoro::Task<bool> SettingsStore::setHiddenChannels(TextSet channels) { return put(QStringLiteral("hiddenChannels"), channels.values()); }
TextSet SettingsStore::hiddenGroups() const { return setOf(QStringLiteral("hiddenGroups")); }
QCoro::Task<bool> SettingsStore::setHiddenGroups(TextSet groups) { return put(QStringLiteral("hiddenGroups"), groups.values()); }
TextSet SettingsStore::lockedGroups() const { return setOf(QStringLiteral("lockedGroups")); }
QCoro::Task<bool> SettingsStore::setLockedGroups(TextSet groups) { return put(QStringLiteral("lockedGroups"), groups.values()); }
TextSet SettingsStore::seenExtraGroups() const { return setOf(QStringLiteral("seenExtraGroups")); }
QCoro::Task<bool> SettingsStore::setSeenExtraGroups(TextSet groups) { return put(QStringLiteral("seenExtraGroups"), groups.values()); }
QStringList SettingsStore::groupOrder() const { return list(kGroupOrder).value_or(QStringList()); }
QCoro::Task<bool> SettingsStore::setGroupOrder(QStringList groupIds) { return put(kGroupOrder, std::move(groupIds)); }
// An empty result means no order is stored for this group. Keys are built as in setChannelOrder(),
// so the id must be exactly the same text in both.
QStringList SettingsStore::channelOrder(const QString &groupId) const { return list(kChannelOrderPrefix + groupId).value_or(QStringList()); }

// An empty list removes the key instead of storing an empty value. channelOrder() returns an empty
// list either way, but this leaves no leftover entry for resetOrders() to find.
QCoro::Task<bool> SettingsStore::setChannelOrder(QString groupId, QStringList channelKeys)
{
    if (channelKeys.isEmpty())
        return drop(kChannelOrderPrefix + groupId);
    return put(kChannelOrderPrefix + groupId, std::move(channelKeys));
}

// Removes the group order and every per-group channel order. One failed removal does not stop the
// rest; it only makes the final result false, so some orders may be gone even when false is
// returned.
QCoro::Task<bool> SettingsStore::resetOrders()
{
    auto groups = drop(kGroupOrder);
    bool ok = co_await std::move(groups);
    // The loop goes over its own list of keys because each drop() changes the stored preferences
    // and each await lets other code run meanwhile. Without preferences the list is empty and the
    // loop does nothing.
    const QStringList keys = m_prefs ? m_prefs->keys() : QStringList();
    for (const QString &key : keys) {
        if (!key.startsWith(kChannelOrderPrefix))
            continue;
        auto removal = drop(key);
        if (!co_await std::move(removal))
            ok = false;
    }
    co_return ok;
}

// ---- Home and film-and-series views ----------------------------------------------------------

QString SettingsStore::dashboardLayout() const { return textOr(QStringLiteral("dashboardLayout"), QStringLiteral("pathway")); }
QCoro::Task<bool> SettingsStore::setDashboardLayout(QString layout) { return put(QStringLiteral("dashboardLayout"), std::move(layout)); }
// Tells a stored layout from the default: dashboardLayout() returns "pathway" both when it was
// chosen and when nothing was. clearDashboardLayoutChoice() removes the key, which makes this
// false again.
bool SettingsStore::dashboardLayoutChosen() const { return has(QStringLiteral("dashboardLayout")); }
QCoro::Task<bool> SettingsStore::clearDashboardLayoutChoice() { return drop(QStringLiteral("dashboardLayout")); }

// Returns twelve entries whatever is stored; an empty text is a slot without a tile. One stored id
// gives that id and eleven empty slots, and fifteen are cut to the first twelve.
QStringList SettingsStore::dashSlots() const
{
    const QStringList stored = list(QStringLiteral("dashSlots")).value_or(QStringList());
    // An empty list counts as no choice and brings back the defaults. Twelve empty texts are not
    // an empty list, so a dashboard with every slot cleared stays cleared.
    if (stored.isEmpty()) {
        return {QStringLiteral("live"),  QStringLiteral("guide"),     QStringLiteral("sport"),  QStringLiteral("catchup"),
                QStringLiteral("fav"),   QStringLiteral("multiview"), QStringLiteral("movies"), QStringLiteral("search"),
                QStringLiteral("kids"),  QStringLiteral("settings"),  QString(),                QString()};
    }
    return fixedLength(stored, 12);
}

QCoro::Task<bool> SettingsStore::setDashSlots(QStringList slotIds) { return put(QStringLiteral("dashSlots"), std::move(slotIds)); }

// One bad entry discards the whole stored choice: with two good cards and one unknown id, all
// three defaults are returned.
QStringList SettingsStore::cascadeHomeCards() const
{
    const QStringList stored = list(cascadeHomeCardsKey()).value_or(QStringList());
    if (validHomeCards(stored))
        return stored;
    return {QStringLiteral("up_next"), QStringLiteral("continue"), QStringLiteral("teams")};
}

// Being a coroutine, it does not throw at the call itself: the exception is kept in the task and
// comes out when the caller awaits it. A caller that drops the task never learns that the cards
// were refused. Nothing is written in that case.
QCoro::Task<bool> SettingsStore::setCascadeHomeCards(QStringList cards)
{
    if (!validHomeCards(cards))
        throw SettingsArgumentError(QStringLiteral("Invalid Zodovad Home cards"));
    auto written = put(cascadeHomeCardsKey(), std::move(cards));
    co_return co_await std::move(written);
}

// The kind is not checked here; a kind without a stored value simply gives "standard". Only the
// setter insists on "movie" or "series".
QString SettingsStore::cascadePresentation(const QString &kind) const
{
    const QString stored = textOr(cascadePresentationKey(kind), QString());
    return isPresentation(stored) ? stored : QStringLiteral("standard");
}

// Refuses both an unknown kind and an unknown presentation before writing, so no stray key is
// made. As in setCascadeHomeCards(), the error appears when the task is awaited.
QCoro::Task<bool> SettingsStore::setCascadePresentation(QString kind, QString presentation)
{
    if ((kind != u"movie" && kind != u"series") || !isPresentation(presentation))
        throw SettingsArgumentError(QStringLiteral("Invalid Zodovad presentation"));
    auto written = put(cascadePresentationKey(kind), std::move(presentation));
    co_return co_await std::move(written);
}

QString SettingsStore::movieBrowseView() const { return textOr(QStringLiteral("movieBrowseView"), QStringLiteral("cabinet")); }
QCoro::Task<bool> SettingsStore::setMovieBrowseView(QString view) { return put(QStringLiteral("movieBrowseView"), std::move(view)); }
QString SettingsStore::seriesBrowseView() const { return textOr(QStringLiteral("seriesBrowseView"), QStringLiteral("cabinet")); }
QCoro::Task<bool> SettingsStore::setSeriesBrowseView(QString view) { return put(QStringLiteral("seriesBrowseView"), std::move(view)); }

QString SettingsStore::cabinetStyle() const
{
    const QString stored = textOr(QStringLiteral("cabinetStyle"), QString());
    // A stored "reel" is shown as "flip". This has to come before oneOf(), which does not know
    // "reel" and would turn it into "shelves".
    if (stored == u"reel")
        return QStringLiteral("flip");
    return oneOf(stored, {u"shelves", u"flip", u"holo"}, QStringLiteral("shelves"));
}

// Stores the text unchecked; cabinetStyle() does the filtering. An unknown style is thus written
// successfully and then read back as "shelves". The skin setter and getter divide the work in the
// same way.
QCoro::Task<bool> SettingsStore::setCabinetStyle(QString style) { return put(QStringLiteral("cabinetStyle"), std::move(style)); }

QString SettingsStore::cabinetSkin() const
{
    return oneOf(textOr(QStringLiteral("cabinetSkin"), QString()), {u"walnut", u"modern", u"cyber", u"carbon", u"space"},
                 QStringLiteral("walnut"));
}

QCoro::Task<bool> SettingsStore::setCabinetSkin(QString skin) { return put(QStringLiteral("cabinetSkin"), std::move(skin)); }
QString SettingsStore::cabinetRoom() const { return textOr(QStringLiteral("cabinetRoom"), QString()); }
QCoro::Task<bool> SettingsStore::setCabinetRoom(QString room) { return put(QStringLiteral("cabinetRoom"), std::move(room)); }
VodSort SettingsStore::vodSort() const { return vodSortFromName(textOr(QStringLiteral("vodSort"), QString())); }
QCoro::Task<bool> SettingsStore::setVodSort(VodSort sort) { return put(QStringLiteral("vodSort"), vodSortName(sort)); }
QString SettingsStore::appMode() const { return textOr(QStringLiteral("appMode"), QStringLiteral("live")); }
QCoro::Task<bool> SettingsStore::setAppMode(QString mode) { return put(QStringLiteral("appMode"), std::move(mode)); }

// ---- Kids mode -------------------------------------------------------------------------------

bool SettingsStore::kidsMode() const { return boolOr(QStringLiteral("kidsMode"), false); }
QCoro::Task<bool> SettingsStore::setKidsMode(bool on) { return put(QStringLiteral("kidsMode"), on); }

// Two stored names are translated on reading and the preference itself is left as it was. Other
// names pass through unchecked, so the caller may receive a theme it does not know.
QString SettingsStore::kidsTheme() const
{
    const QString stored = textOr(QStringLiteral("kidsTheme"), QStringLiteral("kids_space"));
    if (stored == u"kids_rainbow")
        return QStringLiteral("kids_storybook");
    if (stored == u"kids_jurassic")
        return QStringLiteral("kids_dinosaur");
    return stored;
}

QCoro::Task<bool> SettingsStore::setKidsTheme(QString theme) { return put(QStringLiteral("kidsTheme"), std::move(theme)); }
std::optional<QString> SettingsStore::kidsPrevPalette() const { return text(QStringLiteral("kidsPrevPalette")); }
QCoro::Task<bool> SettingsStore::setKidsPrevPalette(QString palette) { return put(QStringLiteral("kidsPrevPalette"), std::move(palette)); }
TextSet SettingsStore::kidChannels() const { return setOf(QStringLiteral("kidChannels")); }
QCoro::Task<bool> SettingsStore::setKidChannels(TextSet channels) { return put(QStringLiteral("kidChannels"), channels.values()); }
TextSet SettingsStore::kidVodGroups() const { return setOf(QStringLiteral("kidVodGroups")); }
QCoro::Task<bool> SettingsStore::setKidVodGroups(TextSet groups) { return put(QStringLiteral("kidVodGroups"), groups.values()); }
// Gives six entries, with empty texts for unused places: two stored picks are followed by four
// empty ones. The setter stores the list at the length it is given.
QStringList SettingsStore::kidsPicks() const { return fixedLength(list(QStringLiteral("kidsPicks")).value_or(QStringList()), 6); }
QCoro::Task<bool> SettingsStore::setKidsPicks(QStringList picks) { return put(QStringLiteral("kidsPicks"), std::move(picks)); }

// With no stored list all four tiles are returned. Otherwise the result follows the fixed order
// here, not the stored one, and unknown or repeated ids disappear: "sport", "live" becomes "live",
// "recent".
QStringList SettingsStore::kidsTiles() const
{
    const QStringList all{QStringLiteral("live"), QStringLiteral("vod"), QStringLiteral("fav"), QStringLiteral("recent")};
    const std::optional<QStringList> stored = list(QStringLiteral("kidsTiles"));
    // Only a missing list means all tiles. A stored list that matches nothing gives no tiles at
    // all, unlike dashSlots(), where an empty list restores the defaults.
    if (!stored)
        return all;
    QStringList tiles;
    for (const QString &tile : all) {
        // A stored "sport" also switches on "recent". Because the loop visits each tile once, a
        // list with both "sport" and "recent" still yields a single "recent".
        if (stored->contains(tile) || (tile == u"recent" && stored->contains(QStringLiteral("sport"))))
            tiles.append(tile);
    }
    return tiles;
}

QCoro::Task<bool> SettingsStore::setKidsTiles(QStringList tiles) { return put(QStringLiteral("kidsTiles"), std::move(tiles)); }

// Has three states: on, off and never decided. Callers must not treat an empty optional as off
// without meaning to.
std::optional<bool> SettingsStore::kidsYoutube() const
{
    return m_prefs ? m_prefs->getBool(QStringLiteral("kidsYoutube")) : std::nullopt;
}

QCoro::Task<bool> SettingsStore::setKidsYoutube(bool on) { return put(QStringLiteral("kidsYoutube"), on); }
bool SettingsStore::kidsPinOffered() const { return boolOr(QStringLiteral("kidsPinOffered"), false); }
QCoro::Task<bool> SettingsStore::setKidsPinOffered(bool offered) { return put(QStringLiteral("kidsPinOffered"), offered); }
bool SettingsStore::kidsDeviceLock() const { return boolOr(QStringLiteral("kidsDeviceLock"), true); }
bool SettingsStore::kidsRecentSplit() const { return boolOr(QStringLiteral("kidsRecentSplitV1"), false); }
// Takes no value because the flag only goes one way through this method: once stored,
// kidsRecentSplit() stays true until the key is changed by other means.
QCoro::Task<bool> SettingsStore::setKidsRecentSplit() { return put(QStringLiteral("kidsRecentSplitV1"), true); }

// ---- Per profile-and-account scope -----------------------------------------------------------

TextSet SettingsStore::remoteVodPicks(const QString &scope) const { return setOf(QStringLiteral("remoteVodPicks:") + scope); }
QCoro::Task<bool> SettingsStore::setRemoteVodPicks(QString scope, TextSet picks) { return put(QStringLiteral("remoteVodPicks:") + scope, picks.values()); }
TextSet SettingsStore::remoteCategoryPicks(const QString &scope) const { return setOf(QStringLiteral("remoteCategoryPicks:") + scope); }
QCoro::Task<bool> SettingsStore::setRemoteCategoryPicks(QString scope, TextSet picks) { return put(QStringLiteral("remoteCategoryPicks:") + scope, picks.values()); }
QStringList SettingsStore::kidsPlaylistPicks(const QString &scope) const { return list(QStringLiteral("kidsPlaylistPicks:") + scope).value_or(QStringList()); }
QCoro::Task<bool> SettingsStore::setKidsPlaylistPicks(QString scope, QStringList picks) { return put(QStringLiteral("kidsPlaylistPicks:") + scope, std::move(picks)); }
QStringList SettingsStore::kidsStartersSeen(const QString &scope) const { return list(QStringLiteral("kidsStartersSeen:") + scope).value_or(QStringList()); }
QCoro::Task<bool> SettingsStore::setKidsStartersSeen(QString scope, QStringList seen) { return put(QStringLiteral("kidsStartersSeen:") + scope, std::move(seen)); }
QStringList SettingsStore::kidsHiddenShows(const QString &scope) const { return list(QStringLiteral("kidsHiddenShows:") + scope).value_or(QStringList()); }
QCoro::Task<bool> SettingsStore::setKidsHiddenShows(QString scope, QStringList shows) { return put(QStringLiteral("kidsHiddenShows:") + scope, std::move(shows)); }
QStringList SettingsStore::kidsVideoShows(const QString &scope) const { return list(QStringLiteral("kidsVideoShows:") + scope).value_or(QStringList()); }
QCoro::Task<bool> SettingsStore::setKidsVideoShows(QString scope, QStringList shows) { return put(QStringLiteral("kidsVideoShows:") + scope, std::move(shows)); }

// ---- Home-network link and phone remote ------------------------------------------------------

QString SettingsStore::linkName() const { return textOr(QStringLiteral("linkName"), QString()); }
// Surrounding white space is removed first, so a name made only of spaces is stored as empty,
// which linkName() also returns when no name was set.
QCoro::Task<bool> SettingsStore::setLinkName(QString name) { return put(QStringLiteral("linkName"), name.trimmed()); }
// The caller supplies the default, and it is not saved. Callers passing different defaults get
// different answers until setLinkReceive() has stored a choice.
bool SettingsStore::linkReceive(bool defaultValue) const { return boolOr(QStringLiteral("linkReceive"), defaultValue); }
QCoro::Task<bool> SettingsStore::setLinkReceive(bool on) { return put(QStringLiteral("linkReceive"), on); }

// Reads the map back from the JSON object text that setLinkHomes() writes. No preferences, no
// stored value, text that does not parse and JSON of another kind all give an empty map, so the
// caller cannot tell them apart.
QMap<QString, QString> SettingsStore::linkHomes() const
{
    if (!m_prefs)
        return {};
    const std::optional<QString> stored = m_prefs->getString(QStringLiteral("linkHomes"));
    if (!stored)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
    if (!doc.isObject())
        return {};
    QMap<QString, QString> homes;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string discards the whole map, not just that entry:
        // {"a":"x","b":1} gives an empty map and not one holding "a".
        if (!it.value().isString())
            return {};
        homes.insert(it.key(), it.value().toString());
    }
    return homes;
}

// Replaces the whole map, so a caller adding one home must start from linkHomes() and pass
// everything back. An empty map is stored as "{}"; the key is not removed.
QCoro::Task<bool> SettingsStore::setLinkHomes(QMap<QString, QString> homes)
{
    QJsonObject object;
    for (auto it = homes.cbegin(); it != homes.cend(); ++it)
        object.insert(it.key(), it.value());
    return put(QStringLiteral("linkHomes"), QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

bool SettingsStore::phoneRemoteEnabled() const { return boolOr(QStringLiteral("phoneRemoteEnabled"), true); }
QCoro::Task<bool> SettingsStore::setPhoneRemoteEnabled(bool on) { return put(QStringLiteral("phoneRemoteEnabled"), on); }
bool SettingsStore::remoteGuidePending() const { return boolOr(QStringLiteral("remoteGuidePending"), false); }
QCoro::Task<bool> SettingsStore::setRemoteGuidePending(bool pending) { return put(QStringLiteral("remoteGuidePending"), pending); }

// ---- Recording -------------------------------------------------------------------------------

std::optional<QString> SettingsStore::recordFolder() const { return text(QStringLiteral("recordFolder")); }

// Passing no folder removes the key, so recordFolder() goes back to reporting none instead of an
// empty path.
QCoro::Task<bool> SettingsStore::setRecordFolder(std::optional<QString> folder)
{
    if (!folder)
        return drop(QStringLiteral("recordFolder"));
    return put(QStringLiteral("recordFolder"), std::move(*folder));
}

// ---- Sources and examples --------------------------------------------------------------------

bool SettingsStore::demoMode() const { return boolOr(QStringLiteral("demo"), false); }
QCoro::Task<bool> SettingsStore::setDemoMode(bool on) { return put(QStringLiteral("demo"), on); }
bool SettingsStore::examplesKept() const { return boolOr(QStringLiteral("examplesKept"), false); }
QCoro::Task<bool> SettingsStore::setExamplesKept(bool kept) { return put(QStringLiteral("examplesKept"), kept); }
bool SettingsStore::examplesHidden() const { return boolOr(QStringLiteral("examplesHidden"), false); }
QCoro::Task<bool> SettingsStore::setExamplesHidden(bool hidden) { return put(QStringLiteral("examplesHidden"), hidden); }
bool SettingsStore::noSourceMode() const { return boolOr(QStringLiteral("noSourceMode"), false); }
QCoro::Task<bool> SettingsStore::setNoSourceMode(bool on) { return put(QStringLiteral("noSourceMode"), on); }
QCoro::Task<bool> SettingsStore::setLiveUsesMain() { return put(QStringLiteral("liveUsesMain"), false); }
QString SettingsStore::vodMode() const { return textOr(QStringLiteral("vodMode"), QString()); }
QCoro::Task<bool> SettingsStore::setVodMode(QString mode) { return put(QStringLiteral("vodMode"), std::move(mode)); }
bool SettingsStore::savedAccountsLocked() const { return boolOr(kLocked, false); }

// Takes no argument and can only write false. The result is true when that write succeeded;
// otherwise the earlier value is put back and the result is false.
QCoro::Task<bool> SettingsStore::setSavedAccountsLocked()
{
    // Read before the first write, because afterwards the getter would already return the new
    // value and there would be nothing to restore.
    const bool before = savedAccountsLocked();
    auto unlock = put(kLocked, false);
    if (co_await std::move(unlock))
        co_return true;
    // The value is visible in memory even when its write failed: put the old one back.
    auto restore = put(kLocked, before);
    // The outcome of the restoring write is deliberately left out of the result, which is false in
    // any case. It is awaited so that the task finishes only after the old value has been put
    // back.
    co_await std::move(restore);
    co_return false;
}

// ---- Start-up and first run ------------------------------------------------------------------

bool SettingsStore::noticeAccepted() const { return boolOr(QStringLiteral("noticeAccepted"), false); }
QCoro::Task<bool> SettingsStore::setNoticeAccepted() { return put(QStringLiteral("noticeAccepted"), true); }
bool SettingsStore::firstSetupOwed() const { return boolOr(QStringLiteral("firstSetupOwed"), false); }
// Can only set the flag, unlike setProfileSetupDone(), which takes the value and can also clear
// it.
QCoro::Task<bool> SettingsStore::setFirstSetupOwed() { return put(QStringLiteral("firstSetupOwed"), true); }
bool SettingsStore::profileSetupDone() const { return boolOr(QStringLiteral("profileSetupDone"), false); }
QCoro::Task<bool> SettingsStore::setProfileSetupDone(bool done) { return put(QStringLiteral("profileSetupDone"), done); }
