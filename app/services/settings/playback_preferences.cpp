// The player's preference keys.
#include "services/settings/playback_preferences.h"

#include "services/settings/playback_settings.h"

#include <algorithm>

// ---- Playback -------------------------------------------------------------------------------

bool PlaybackPreferences::hardwareDecoding() const { return boolOr(QStringLiteral("hwdec"), true); }
// Written as given. The matching getter treats a missing key as on, so storing false is what turns
// hardware decoding off.
QCoro::Task<bool> PlaybackPreferences::setHardwareDecoding(bool on) { return put(QStringLiteral("hwdec"), on); }
// 30 seconds when nothing is stored. No range is applied here or in the setter, so code using the
// value must cope with any int.
int PlaybackPreferences::bufferSeconds() const { return toInt(intOr(QStringLiteral("bufferSecs"), 30)); }
QCoro::Task<bool> PlaybackPreferences::setBufferSeconds(int seconds) { return put(QStringLiteral("bufferSecs"), qint64(seconds)); }
// 0 minutes when nothing is stored; like the buffer length, it is not limited to a range here.
int PlaybackPreferences::liveRewindMinutes() const { return toInt(intOr(QStringLiteral("liveRewindMins"), 0)); }
QCoro::Task<bool> PlaybackPreferences::setLiveRewindMinutes(int minutes) { return put(QStringLiteral("liveRewindMins"), qint64(minutes)); }
bool PlaybackPreferences::matchFrameRate() const { return boolOr(QStringLiteral("matchFps"), false); }
QCoro::Task<bool> PlaybackPreferences::setMatchFrameRate(bool on) { return put(QStringLiteral("matchFps"), on); }
bool PlaybackPreferences::audioPassthrough() const { return boolOr(QStringLiteral("passthrough"), false); }
QCoro::Task<bool> PlaybackPreferences::setAudioPassthrough(bool on) { return put(QStringLiteral("passthrough"), on); }
// The text is passed on unchecked, so the reader must handle values it does not know; "contain"
// stands in for a missing one.
QString PlaybackPreferences::videoFit() const { return textOr(QStringLiteral("videoFit"), QStringLiteral("contain")); }
QCoro::Task<bool> PlaybackPreferences::setVideoFit(QString fit) { return put(QStringLiteral("videoFit"), std::move(fit)); }
// Clamped on reading as well as on writing, so a value that reached the store another way still
// stays in range: a stored 3.5 reads as 2.0.
double PlaybackPreferences::audioDelay() const { return std::clamp(doubleOr(QStringLiteral("audioDelay"), 0), -2.0, 2.0); }
QCoro::Task<bool> PlaybackPreferences::setAudioDelay(double seconds) { return put(QStringLiteral("audioDelay"), std::clamp(seconds, -2.0, 2.0)); }
// On unless false is stored, as are autoBackup and carryOn below; matchFrameRate and
// audioPassthrough start off.
bool PlaybackPreferences::pipOnLeave() const { return boolOr(QStringLiteral("pipOnLeave"), true); }
QCoro::Task<bool> PlaybackPreferences::setPipOnLeave(bool on) { return put(QStringLiteral("pipOnLeave"), on); }
QString PlaybackPreferences::externalPlayer() const { return textOr(QStringLiteral("externalPlayer"), QString()); }
QCoro::Task<bool> PlaybackPreferences::setExternalPlayer(QString player) { return put(QStringLiteral("externalPlayer"), std::move(player)); }
// The default is filled in on reading and not stored, so a changed defaultUserAgent reaches
// everyone who has not set their own.
QString PlaybackPreferences::userAgent() const { return textOr(QStringLiteral("userAgent"), defaultUserAgent()); }
QCoro::Task<bool> PlaybackPreferences::setUserAgent(QString agent) { return put(QStringLiteral("userAgent"), std::move(agent)); }
QString PlaybackPreferences::liveFormat() const { return textOr(QStringLiteral("liveFormat"), QStringLiteral("ts")); }
QCoro::Task<bool> PlaybackPreferences::setLiveFormat(QString format) { return put(QStringLiteral("liveFormat"), std::move(format)); }
// Off until true is stored. The value also travels in playbackSettings, so a change made here does
// not alter a copy taken earlier.
bool PlaybackPreferences::allowInvalidHomeCertificates() const { return boolOr(QStringLiteral("allowInvalidHomeCertificates"), false); }
QCoro::Task<bool> PlaybackPreferences::setAllowInvalidHomeCertificates(bool on) { return put(QStringLiteral("allowInvalidHomeCertificates"), on); }
bool PlaybackPreferences::autoBackup() const { return boolOr(QStringLiteral("autoBackup"), true); }
QCoro::Task<bool> PlaybackPreferences::setAutoBackup(bool on) { return put(QStringLiteral("autoBackup"), on); }
bool PlaybackPreferences::carryOn() const { return boolOr(QStringLiteral("carryOn"), true); }
QCoro::Task<bool> PlaybackPreferences::setCarryOn(bool on) { return put(QStringLiteral("carryOn"), on); }
// Empty when no channel was stored, which the caller must handle before using the key.
std::optional<QString> PlaybackPreferences::lastChannel() const { return text(QStringLiteral("lastChannel")); }
QCoro::Task<bool> PlaybackPreferences::setLastChannel(QString itemKey) { return put(QStringLiteral("lastChannel"), std::move(itemKey)); }
// "home" when nothing is stored; other texts are returned as they are, without a check.
QString PlaybackPreferences::startup() const { return textOr(QStringLiteral("startup"), QStringLiteral("home")); }
QCoro::Task<bool> PlaybackPreferences::setStartup(QString startup) { return put(QStringLiteral("startup"), std::move(startup)); }

// Also reaches playbackSettings through userAgent, so editing this text changes both.
QString PlaybackPreferences::defaultUserAgent()
{
    return QStringLiteral("LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19");
}

// Builds a copy of the current values; later changes to the preferences do not reach it, so it
// must be built again to pick them up. A new field of PlaybackSettings keeps its initial value
// until it is filled here.
PlaybackSettings PlaybackPreferences::playbackSettings() const
{
    PlaybackSettings settings;
    // Each field goes through its getter rather than the raw key, so defaults and limits are
    // already applied, such as the balance within -1..1.
    settings.hardwareDecoding = hardwareDecoding();
    settings.monoAudio = monoAudio();
    settings.clearSpeech = clearSpeech();
    settings.audioBalance = audioBalance();
    settings.userAgent = userAgent();
    settings.bufferSeconds = bufferSeconds();
    settings.liveRewindMinutes = liveRewindMinutes();
    // Has no default here: with no folder stored, that absence is handed on, and the choice of a
    // folder is left to the reader of the settings.
    settings.recordFolder = recordFolder();
    settings.allowInvalidHomeCertificates = allowInvalidHomeCertificates();
    return settings;
}

// ---- Subtitles and sound --------------------------------------------------------------------

bool PlaybackPreferences::subtitlesAuto() const { return boolOr(QStringLiteral("a11ySubsAuto"), false); }
QCoro::Task<bool> PlaybackPreferences::setSubtitlesAuto(bool on) { return put(QStringLiteral("a11ySubsAuto"), on); }
// "normal" when nothing is stored. Neither this nor the setter checks the text.
QString PlaybackPreferences::subtitleSize() const { return textOr(QStringLiteral("a11ySubSize"), QStringLiteral("normal")); }
QCoro::Task<bool> PlaybackPreferences::setSubtitleSize(QString size) { return put(QStringLiteral("a11ySubSize"), std::move(size)); }
bool PlaybackPreferences::subtitleBox() const { return boolOr(QStringLiteral("a11ySubBox"), false); }
QCoro::Task<bool> PlaybackPreferences::setSubtitleBox(bool on) { return put(QStringLiteral("a11ySubBox"), on); }
bool PlaybackPreferences::subtitleYellow() const { return boolOr(QStringLiteral("a11ySubYellow"), false); }
QCoro::Task<bool> PlaybackPreferences::setSubtitleYellow(bool on) { return put(QStringLiteral("a11ySubYellow"), on); }
bool PlaybackPreferences::monoAudio() const { return boolOr(QStringLiteral("a11yMono"), false); }
QCoro::Task<bool> PlaybackPreferences::setMonoAudio(bool on) { return put(QStringLiteral("a11yMono"), on); }
bool PlaybackPreferences::clearSpeech() const { return boolOr(QStringLiteral("a11yClearSpeech"), false); }
QCoro::Task<bool> PlaybackPreferences::setClearSpeech(bool on) { return put(QStringLiteral("a11yClearSpeech"), on); }
// Limited to -1..1 on reading too, so a stored 1.7 reads as 1.0; 0, the middle of the range, is
// used when nothing is stored.
double PlaybackPreferences::audioBalance() const { return std::clamp(doubleOr(QStringLiteral("a11yBalance"), 0), -1.0, 1.0); }
QCoro::Task<bool> PlaybackPreferences::setAudioBalance(double balance) { return put(QStringLiteral("a11yBalance"), std::clamp(balance, -1.0, 1.0)); }

// The two values are read independently, so one can be present without the other. No range is
// applied to the volume, unlike audioDelay and audioBalance.
PlayerVolumePreferences PlaybackPreferences::playerVolume() const
{
    return PlayerVolumePreferences{optionalDouble(QStringLiteral("playerVolume")), optionalBool(QStringLiteral("playerMuted"))};
}

QCoro::Task<bool> PlaybackPreferences::setPlayerVolume(double volume, bool muted)
{
    // Both values are in memory before the first wait, so nothing of this object is needed
    // after it.
    auto storingVolume = put(QStringLiteral("playerVolume"), volume);
    // Must stay above the first co_await. Moved below it, the mute would be written only once the
    // volume had finished, and this object would have to live until then.
    auto storingMute = put(QStringLiteral("playerMuted"), muted);
    const bool volumeStored = co_await std::move(storingVolume);
    const bool muteStored = co_await std::move(storingMute);
    // Both outcomes are known by now. If the volume was stored and the mute was not, the result is
    // false but the volume is not rolled back.
    co_return volumeStored && muteStored;
}

// ---- Recording ------------------------------------------------------------------------------

std::optional<QString> PlaybackPreferences::recordFolder() const { return text(QStringLiteral("recordFolder")); }

// Not a coroutine: one of two tasks is started and handed to the caller. Without a folder the key
// is removed instead of holding an empty text, so recordFolder() gives nothing again.
QCoro::Task<bool> PlaybackPreferences::setRecordFolder(std::optional<QString> folder)
{
    if (!folder)
        return drop(QStringLiteral("recordFolder"));
    // The folder is known to be present here, and being a by-value parameter it can be moved from
    // without touching the caller's copy.
    return put(QStringLiteral("recordFolder"), std::move(*folder));
}
