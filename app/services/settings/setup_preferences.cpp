// The source-mode, first-run and home-network link preference keys.
#include "services/settings/setup_preferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// Gives set-up and home-network settings their preference keys and defaults, reading through
// boolOr and textOr and writing through put, whose result says whether the value was stored. Most
// members are plain pairs of getter and setter. The list of linked homes is the exception: it is
// one JSON object held as text, written and scanned by hand so that the order of its keys
// survives. unlockSavedAccounts also differs, because it takes its change back when the write
// fails.
const QString kLocked = QStringLiteral("savedAccountsLocked");

} // namespace

// ---- Sources and examples -------------------------------------------------------------------

bool SetupPreferences::demoMode() const { return boolOr(QStringLiteral("demo"), false); }
QCoro::Task<bool> SetupPreferences::setDemoMode(bool on) { return put(QStringLiteral("demo"), on); }
bool SetupPreferences::examplesKept() const { return boolOr(QStringLiteral("examplesKept"), false); }
QCoro::Task<bool> SetupPreferences::setExamplesKept(bool kept) { return put(QStringLiteral("examplesKept"), kept); }
bool SetupPreferences::examplesHidden() const { return boolOr(QStringLiteral("examplesHidden"), false); }
QCoro::Task<bool> SetupPreferences::setExamplesHidden(bool hidden) { return put(QStringLiteral("examplesHidden"), hidden); }
bool SetupPreferences::noSourceMode() const { return boolOr(QStringLiteral("noSourceMode"), false); }
QCoro::Task<bool> SetupPreferences::setNoSourceMode(bool on) { return put(QStringLiteral("noSourceMode"), on); }
QCoro::Task<bool> SetupPreferences::leaveStartModes()
{
    // The three flags are cleared one after another, and a failure does not stop the rest; the
    // result is true only if all were stored. The examplesHidden flag is left as it is.
    auto demo = setDemoMode(false);
    const bool demoStored = co_await std::move(demo);
    auto kept = setExamplesKept(false);
    const bool keptStored = co_await std::move(kept);
    auto noSource = setNoSourceMode(false);
    const bool noSourceStored = co_await std::move(noSource);
    co_return demoStored && keptStored && noSourceStored;
}
QCoro::Task<bool> SetupPreferences::markLiveOffMain() { return put(QStringLiteral("liveUsesMain"), false); }
QString SetupPreferences::vodMode() const { return textOr(QStringLiteral("vodMode"), QString()); }
QCoro::Task<bool> SetupPreferences::setVodMode(QString mode) { return put(QStringLiteral("vodMode"), std::move(mode)); }
bool SetupPreferences::keepMasterBackup() const { return boolOr(QStringLiteral("keepMasterBackup"), false); }
QCoro::Task<bool> SetupPreferences::setKeepMasterBackup(bool keep) { return put(QStringLiteral("keepMasterBackup"), keep); }
bool SetupPreferences::savedAccountsLocked() const { return boolOr(kLocked, false); }

QCoro::Task<bool> SetupPreferences::unlockSavedAccounts()
{
    // Must be read before the put, which changes the value in memory at once.
    const bool before = savedAccountsLocked();
    auto unlock = put(kLocked, false);
    if (co_await std::move(unlock))
        co_return true;
    // The value is visible in memory even when its write failed: put the old one back.
    auto restore = put(kLocked, before);
    // The outcome of the restore is ignored, because the unlock has failed either way.
    co_await std::move(restore);
    co_return false;
}

// ---- Start-up and first run -----------------------------------------------------------------

bool SetupPreferences::noticeAccepted() const { return boolOr(QStringLiteral("noticeAccepted"), false); }
// This can only set the flag; no argument allows it to be cleared again.
QCoro::Task<bool> SetupPreferences::acceptNotice() { return put(QStringLiteral("noticeAccepted"), true); }
bool SetupPreferences::firstSetupOwed() const { return boolOr(QStringLiteral("firstSetupOwed"), false); }
QCoro::Task<bool> SetupPreferences::markFirstSetupOwed() { return put(QStringLiteral("firstSetupOwed"), true); }
bool SetupPreferences::profileSetupDone() const { return boolOr(QStringLiteral("profileSetupDone"), false); }
QCoro::Task<bool> SetupPreferences::setProfileSetupDone(bool done) { return put(QStringLiteral("profileSetupDone"), done); }

// ---- Home-network link and phone remote -----------------------------------------------------

QString SetupPreferences::linkId() const { return textOr(QStringLiteral("linkId"), QString()); }
QCoro::Task<bool> SetupPreferences::setLinkId(QString id) { return put(QStringLiteral("linkId"), std::move(id)); }
QString SetupPreferences::linkName() const { return textOr(QStringLiteral("linkName"), QString()); }
// Outer spaces are trimmed from the name, whereas setLinkId stores its text exactly as given.
QCoro::Task<bool> SetupPreferences::setLinkName(QString name) { return put(QStringLiteral("linkName"), name.trimmed()); }
// The caller chooses what applies while nothing is stored; a stored value wins over it.
bool SetupPreferences::linkReceive(bool defaultValue) const { return boolOr(QStringLiteral("linkReceive"), defaultValue); }
QCoro::Task<bool> SetupPreferences::setLinkReceive(bool on) { return put(QStringLiteral("linkReceive"), on); }

namespace {

// The JSON text of one string: quoted and escaped.
QByteArray jsonString(const QString &text)
{
    // The text is serialised as a one-element array and the two brackets are cut off, which leaves
    // the escaping to Qt: a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The end of the string token that starts at `from` (on its opening quote): one past its closing
// quote.
qsizetype jsonStringEnd(const QByteArray &text, qsizetype from)
{
    for (qsizetype i = from + 1; i < text.size(); ++i) {
        // A backslash skips the byte after it, so an escaped quote does not end the token: for
        // "a\"b" from 0, the quote at 3 is passed over, the one at 5 closes, and the result is 6.
        // Without a closing quote the result is the end of the text.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return text.size();
}

qsizetype skipJsonSpace(const QByteArray &text, qsizetype at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

QString jsonStringAt(const QByteArray &text, qsizetype from, qsizetype end)
{
    // The token, quotes included, is wrapped in an array so that Qt undoes its escapes.
    return QJsonDocument::fromJson('[' + text.mid(from, end - from) + ']').array().at(0).toString();
}

} // namespace

QList<std::pair<QString, QString>> SetupPreferences::linkHomesInOrder() const
{
    // The one getter that may run before init: it then gives its empty default.
    if (!m_prefs.store())
        return {};
    const std::optional<QString> stored = m_prefs.text(QStringLiteral("linkHomes"));
    if (!stored)
        return {};
    const QByteArray text = stored->toUtf8();
    // Parsing first proves that the text is well-formed JSON, which the simple scan below relies
    // on.
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return {};
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string empties the whole result, since the scan expects a quoted
        // token after each colon.
        if (!it.value().isString())
            return {};
    }
    // A valid object of texts: its keys are read again in the order the text holds them (the
    // object sorts them). A key given twice keeps its first place and its last value.
    QList<std::pair<QString, QString>> homes;
    // Steps over the opening brace to the first key. For an empty object this lands on the closing
    // brace and the loop does not run.
    qsizetype at = skipJsonSpace(text, skipJsonSpace(text, 0) + 1);
    // Traced on {"b":"X","a":"Y"}: the key runs from 1 to 4, the value from 5 to 8, and the comma
    // at 8 moves the scan to 9. The result is b, then a, where QJsonObject would give a first.
    while (at < text.size() && text[at] == '"') {
        const qsizetype keyEnd = jsonStringEnd(text, at);
        const QString key = jsonStringAt(text, at, keyEnd);
        const qsizetype valueStart = skipJsonSpace(text, skipJsonSpace(text, keyEnd) + 1);
        const qsizetype valueEnd = jsonStringEnd(text, valueStart);
        const QString value = jsonStringAt(text, valueStart, valueEnd);
        auto known = std::find_if(homes.begin(), homes.end(), [&](const auto &home) { return home.first == key; });
        // With a = 1, b = 2, a = 3 in the text, the result is a = 3, then b = 2.
        if (known != homes.end())
            known->second = value;
        else
            homes.append({key, value});
        at = skipJsonSpace(text, valueEnd);
        // After the last pair there is no comma, so the position stays on the closing brace and
        // ends the loop.
        if (at < text.size() && text[at] == ',')
            at = skipJsonSpace(text, at + 1);
    }
    return homes;
}

QMap<QString, QString> SetupPreferences::linkHomes() const
{
    QMap<QString, QString> homes;
    // The map sorts by key, so callers that need the stored order must use linkHomesInOrder.
    for (const auto &[key, name] : linkHomesInOrder())
        homes.insert(key, name);
    return homes;
}

QCoro::Task<bool> SetupPreferences::setLinkHomes(QList<std::pair<QString, QString>> homes)
{
    // Assembled as text because a QJsonObject would sort the keys and lose the caller's order. An
    // empty list is stored as {}, which reads back as no homes.
    QByteArray text = "{";
    for (const auto &[key, name] : homes) {
        // A size above 1 means that a pair already follows the brace, so a comma is due.
        if (text.size() > 1)
            text += ',';
        text += jsonString(key) + ':' + jsonString(name);
    }
    text += '}';
    return put(QStringLiteral("linkHomes"), QString::fromUtf8(text));
}

// On by default, unlike the other fixed-default flags here: it counts as enabled until false is
// stored.
bool SetupPreferences::phoneRemoteEnabled() const { return boolOr(QStringLiteral("phoneRemoteEnabled"), true); }
QCoro::Task<bool> SetupPreferences::setPhoneRemoteEnabled(bool on) { return put(QStringLiteral("phoneRemoteEnabled"), on); }
bool SetupPreferences::remoteGuidePending() const { return boolOr(QStringLiteral("remoteGuidePending"), false); }
QCoro::Task<bool> SetupPreferences::setRemoteGuidePending(bool pending) { return put(QStringLiteral("remoteGuidePending"), pending); }
