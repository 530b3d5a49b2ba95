#pragma once

#include "services/settings/interface_size.h"
#include "services/settings/preference_access.h"

struct Region;

// The looks, the screen and the region and language preferences. Part of the settings store;
// getters apply their defaults, setters complete with the preferences store's outcome (true:
// stored). UI thread only.
class LookPreferences final : public PreferenceGroup
{
public:
    using PreferenceGroup::PreferenceGroup;

    // The keys whose change alters the app-wide theme.
    static bool isThemeKey(const QString &key);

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
    // Writes "languageAsked" true.
    QCoro::Task<bool> markLanguageAsked();
};
