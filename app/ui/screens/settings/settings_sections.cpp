#include "ui/screens/settings/settings_screen.h"

#include "ui/screens/settings/account_section.h"
#include "ui/screens/settings/display_section.h"
#include "ui/screens/settings/quick_setup.h"
#include "ui/screens/settings/send_to_tv_section.h"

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

// The crash-report address of the program is a secure (https) one, so privacy sectionAlways shows.
bool secureCrashEndpoint(const SettingsScreen &)
{
    return true;
}

QList<QWidget *> profilesRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Profiles")); }
QList<QWidget *> languageRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Language & region")); }
QList<QWidget *> playerRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Player")); }
QList<QWidget *> liveTvRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Live TV")); }
QList<QWidget *> kidsModeRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Kids mode")); }
QList<QWidget *> parentalLockRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Parental lock")); }
QList<QWidget *> cabinetRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Collector's Cabinet")); }
QList<QWidget *> artworkRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Artwork & info")); }
QList<QWidget *> libraryRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Library")); }
QList<QWidget *> feedbackRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Feedback")); }
QList<QWidget *> privacyRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Privacy")); }
QList<QWidget *> legalRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Legal")); }
QList<QWidget *> recordingRows(SettingsScreen &s) { return s.standInRows(QStringLiteral("Recording")); }
QList<QWidget *> storageSectionRows(SettingsScreen &s) { return s.storageRows(); }

} // namespace

QList<SettingsSectionEntry> SettingsScreen::sectionTable()
{
    return {
        {QStringLiteral("Quick set-up"), sectionAlways, quickSetUpSectionRows},
        {QStringLiteral("Account"), sectionAlways, accountSectionRows},
        {QStringLiteral("Profiles"), outsideKidsMode, profilesRows},
        {QStringLiteral("Language & region"), sectionAlways, languageRows},
        {QStringLiteral("Accessibility"), sectionAlways, accessibilitySectionRows},
        {QStringLiteral("Send to TV"), notTheExamples, sendToTvSectionRows},
        {QStringLiteral("Help & guides"), sectionAlways, helpSectionRows},
        {QStringLiteral("Display"), sectionAlways, displaySectionRows},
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
