#include "ui/screens/settings/settings_screen.h"

#include "ui/screens/settings/general_sections.h"

#include "services/sources/demo_provider.h"
#include "state/app_state.h"
#include "state/sources.h"

// The sections in build order. Each section's rows come from its builder below; a section whose
// rows are not built yet shows a short note.
namespace {

bool sectionAlways(const SettingsScreen &)
{
    return true;
}

bool outsideKidsMode(const SettingsScreen &screen)
{
    return !screen.state().kidsMode();
}

bool notTheExamples(const SettingsScreen &screen)
{
    return !dynamic_cast<const DemoProvider *>(screen.state().sources().provider().get());
}

// Privacy shows while the crash reports go to a secure (https) address.
bool secureCrashEndpoint(const SettingsScreen &screen)
{
    return GeneralSections::privacyShown(screen);
}

QList<QWidget *> quickSetUpRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Quick set-up")); }
QList<QWidget *> accountRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Account")); }
QList<QWidget *> profilesRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Profiles")); }
QList<QWidget *> languageRows(SettingsScreen &s) { return GeneralSections::languageRows(s); }
QList<QWidget *> accessibilityRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Accessibility")); }
QList<QWidget *> sendToTvRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Send to TV")); }
QList<QWidget *> helpRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Help & guides")); }
QList<QWidget *> displayRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Display")); }
QList<QWidget *> playerRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Player")); }
QList<QWidget *> liveTvRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Live TV")); }
QList<QWidget *> kidsModeRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Kids mode")); }
QList<QWidget *> parentalLockRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Parental lock")); }
QList<QWidget *> cabinetRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Collector's Cabinet")); }
QList<QWidget *> artworkRows(SettingsScreen &s) { return GeneralSections::artworkRows(s); }
QList<QWidget *> libraryRows(SettingsScreen &s) { return GeneralSections::libraryRows(s); }
QList<QWidget *> feedbackRows(SettingsScreen &s) { return GeneralSections::feedbackRows(s); }
QList<QWidget *> privacyRows(SettingsScreen &s) { return GeneralSections::privacyRows(s); }
QList<QWidget *> legalRows(SettingsScreen &s) { return GeneralSections::legalRows(s); }
QList<QWidget *> recordingRows(SettingsScreen &s) { return GeneralSections::recordingRows(s); }
QList<QWidget *> storageSectionRows(SettingsScreen &s) { return s.storageRows(); }

} // namespace

QList<SettingsSectionEntry> SettingsScreen::sectionTable()
{
    return {
        {QStringLiteral("Quick set-up"), sectionAlways, quickSetUpRows},
        {QStringLiteral("Account"), sectionAlways, accountRows},
        {QStringLiteral("Profiles"), outsideKidsMode, profilesRows},
        {QStringLiteral("Language & region"), sectionAlways, languageRows},
        {QStringLiteral("Accessibility"), sectionAlways, accessibilityRows},
        {QStringLiteral("Send to TV"), notTheExamples, sendToTvRows},
        {QStringLiteral("Help & guides"), sectionAlways, helpRows},
        {QStringLiteral("Display"), sectionAlways, displayRows},
        {QStringLiteral("Player"), sectionAlways, playerRows},
        {QStringLiteral("Live TV"), sectionAlways, liveTvRows},
        {QStringLiteral("Kids mode"), sectionAlways, kidsModeRows},
        {QStringLiteral("Parental lock"), sectionAlways, parentalLockRows},
        {QStringLiteral("Collector's Cabinet"), outsideKidsMode, cabinetRows},
        {QStringLiteral("Artwork & info"), sectionAlways, artworkRows},
        {QStringLiteral("Library"), sectionAlways, libraryRows},
        {QStringLiteral("Feedback"), sectionAlways, feedbackRows},
        {QStringLiteral("Privacy"), secureCrashEndpoint, privacyRows},
        {QStringLiteral("Legal"), sectionAlways, legalRows},
        {QStringLiteral("Recording"), sectionAlways, recordingRows},
        {QStringLiteral("Storage"), sectionAlways, storageSectionRows},
    };
}
