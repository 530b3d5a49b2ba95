// The looks, screen, region and language preference keys.
#include "services/settings/look_preferences.h"

#include "services/region.h"

namespace {

const QString kLook = QStringLiteral("look");
const QString kFlatMode = QStringLiteral("flatMode");
const QString kLookBeforeFlat = QStringLiteral("lookBeforeFlat");

// The one test for a valid look, used on reading and on writing; a new look must be added here or
// it turns into "classic".
bool isLook(const QString &look)
{
    return look == u"classic" || look == u"glass" || look == u"flat";
}

// Waits for both tasks before combining them, so the second is still awaited when the first
// reports false.
QCoro::Task<bool> both(QCoro::Task<bool> first, QCoro::Task<bool> second)
{
    const bool a = co_await std::move(first);
    const bool b = co_await std::move(second);
    co_return a && b;
}

} // namespace

// Compares whole key names. It also holds "kidsTheme", which KidsPreferences writes;
// "lookBeforeFlat" is not among them, as look() does not depend on it.
bool LookPreferences::isThemeKey(const QString &key)
{
    static const QStringList keys{kLook, kFlatMode, QStringLiteral("palette"), QStringLiteral("highlight"),
                                  QStringLiteral("a11yContrast"), QStringLiteral("a11yColourSafe"),
                                  QStringLiteral("kidsTheme")};
    return keys.contains(key);
}

// ---- Looks and screen -----------------------------------------------------------------------

QString LookPreferences::look() const
{
    // A valid "look" wins. When it is missing or unknown, the "flatMode" switch decides between
    // "flat" and "classic".
    const QString stored = textOr(kLook, QString());
    if (isLook(stored))
        return stored;
    return boolOr(kFlatMode, false) ? QStringLiteral("flat") : QStringLiteral("classic");
}

QCoro::Task<bool> LookPreferences::setLook(QString look)
{
    // The look is put before "flatMode" is dropped, so look() does not fall back to "classic"
    // between the two steps.
    auto written = put(kLook, isLook(look) ? look : QStringLiteral("classic"));
    auto removed = drop(kFlatMode);
    return both(std::move(written), std::move(removed));
}

QCoro::Task<bool> LookPreferences::setFlatMode(bool on)
{
    // Read before anything is written, since setLook changes what look() returns.
    const QString current = look();
    if (on) {
        bool ok = true;
        // The look is remembered only when coming from another one. Otherwise switching on twice
        // would overwrite a remembered "glass" with "flat", and switching off could not bring
        // "glass" back.
        if (current != u"flat") {
            auto remembered = put(kLookBeforeFlat, current);
            ok = co_await std::move(remembered);
        }
        auto flat = setLook(QStringLiteral("flat"));
        const bool set = co_await std::move(flat);
        // Flat is set even when remembering the earlier look failed; the result is then false
        // although the look has changed.
        co_return ok && set;
    }
    // Switching off when the look is not flat writes nothing and counts as success, so a chosen
    // "glass" is left alone.
    if (current != u"flat")
        co_return true;
    QString before = textOr(kLookBeforeFlat, QString());
    // A missing, unknown or "flat" memory becomes "classic"; restoring "flat" would leave flat
    // mode on.
    if (!isLook(before) || before == u"flat")
        before = QStringLiteral("classic");
    auto restored = setLook(before);
    co_return co_await std::move(restored);
}

QString LookPreferences::palette() const { return textOr(QStringLiteral("palette"), QStringLiteral("luro_onyx")); }
QCoro::Task<bool> LookPreferences::setPalette(QString palette) { return put(QStringLiteral("palette"), std::move(palette)); }
QString LookPreferences::highlight() const { return textOr(QStringLiteral("highlight"), QString()); }
QCoro::Task<bool> LookPreferences::setHighlight(QString highlight) { return put(QStringLiteral("highlight"), std::move(highlight)); }
bool LookPreferences::highContrast() const { return boolOr(QStringLiteral("a11yContrast"), false); }
QCoro::Task<bool> LookPreferences::setHighContrast(bool on) { return put(QStringLiteral("a11yContrast"), on); }
bool LookPreferences::colourSafe() const { return boolOr(QStringLiteral("a11yColourSafe"), false); }
QCoro::Task<bool> LookPreferences::setColourSafe(bool on) { return put(QStringLiteral("a11yColourSafe"), on); }
// With nothing stored, the empty text passes through interfaceSizeFromName and gives the standard
// size.
InterfaceSize LookPreferences::interfaceSize() const { return interfaceSizeFromName(textOr(QStringLiteral("interfaceSize"), QString())); }
QCoro::Task<bool> LookPreferences::setInterfaceSize(InterfaceSize size) { return put(QStringLiteral("interfaceSize"), interfaceSizeName(size)); }
// Until a choice is stored, the region decides, so changing the region can change the clock style;
// after setClock24 the stored value holds.
bool LookPreferences::clock24() const { return boolOr(QStringLiteral("clock24"), regionInfo().clock24); }
QCoro::Task<bool> LookPreferences::setClock24(bool on) { return put(QStringLiteral("clock24"), on); }
bool LookPreferences::showAdvanced() const { return boolOr(QStringLiteral("showAdvanced"), false); }
QCoro::Task<bool> LookPreferences::setShowAdvanced(bool on) { return put(QStringLiteral("showAdvanced"), on); }
bool LookPreferences::easyRemote() const { return boolOr(QStringLiteral("a11yEasyRemote"), false); }
QCoro::Task<bool> LookPreferences::setEasyRemote(bool on) { return put(QStringLiteral("a11yEasyRemote"), on); }

// ---- Region and language --------------------------------------------------------------------

std::optional<QString> LookPreferences::region() const { return text(QStringLiteral("region")); }
const Region &LookPreferences::regionInfo() const { return storedRegion(); }
QCoro::Task<bool> LookPreferences::setRegion(QString code) { return put(QStringLiteral("region"), std::move(code)); }
// No default: an empty optional tells the caller that no language was stored.
std::optional<QString> LookPreferences::language() const { return text(QStringLiteral("language")); }
QCoro::Task<bool> LookPreferences::setLanguage(QString code) { return put(QStringLiteral("language"), std::move(code)); }

// Either flag is enough, so someone with only "noticeAccepted" stored counts as asked.
// markLanguageAsked writes only the first.
bool LookPreferences::languageAsked() const
{
    return boolOr(QStringLiteral("languageAsked"), false) || boolOr(QStringLiteral("noticeAccepted"), false);
}

QCoro::Task<bool> LookPreferences::markLanguageAsked() { return put(QStringLiteral("languageAsked"), true); }
