/*
 * Lists the sections of the settings screen in one table. Each entry joins a title, a test that
 * looks at the screen and says whether the section shows, and a function that makes the section's
 * rows for that screen. sectionTable only names these tests and builders; it neither tests nor
 * builds anything itself. Some builders are thin wrappers defined here, and the others come from
 * the included section headers.
 */
#include "ui/screens/settings/settings_screen.h"

#include "ui/screens/settings/account_section.h"
#include "ui/screens/settings/display_section.h"
#include "ui/screens/settings/general_sections.h"
#include "ui/screens/settings/kids_lock_sections.h"
#include "ui/screens/settings/player_live_sections.h"
#include "ui/screens/settings/quick_setup.h"
#include "ui/screens/settings/send_to_tv_section.h"

#include "services/sources/demo_provider.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/screens/profiles/profiles_section.h"

// The sections in build order. Each section's rows come from its builder below; a section whose
// rows are not built yet shows a short note.
namespace {

bool sectionAlways(const SettingsScreen &)
{
    return true;
}

bool outsideKidsMode(const SettingsScreen &screen)
{
    // Asked anew at each call, so the answer follows the mode at that moment, not at the time the
    // table was made.
    return !screen.state().kidsMode();
}

bool notTheExamples(const SettingsScreen &screen)
{
    // The cast gives null both for another kind of provider and when there is no provider, so the
    // section shows in both cases and hides only for a DemoProvider or a class derived from it.
    return !dynamic_cast<const DemoProvider *>(screen.state().sources().provider().get());
}

// Privacy shows while the crash reports go to a secure (https) address.
bool secureCrashEndpoint(const SettingsScreen &screen)
{
    return GeneralSections::privacyShown(screen);
}

// The GeneralSections:: prefix is needed in these wrappers: without it the name would find the
// wrapper itself and the call would never end.
QList<QWidget *> languageRows(SettingsScreen &s) { return GeneralSections::languageRows(s); }
QList<QWidget *> artworkRows(SettingsScreen &s) { return GeneralSections::artworkRows(s); }
QList<QWidget *> libraryRows(SettingsScreen &s) { return GeneralSections::libraryRows(s); }
QList<QWidget *> feedbackRows(SettingsScreen &s) { return GeneralSections::feedbackRows(s); }
QList<QWidget *> privacyRows(SettingsScreen &s) { return GeneralSections::privacyRows(s); }
QList<QWidget *> legalRows(SettingsScreen &s) { return GeneralSections::legalRows(s); }
QList<QWidget *> recordingRows(SettingsScreen &s) { return GeneralSections::recordingRows(s); }
// storageRows is called on the screen object, so it needs this wrapper to have the same form as
// the other row builders.
QList<QWidget *> storageSectionRows(SettingsScreen &s) { return s.storageRows(); }

} // namespace

QList<SettingsSectionEntry> SettingsScreen::sectionTable()
{
    return {
        {QStringLiteral("Quick set-up"), sectionAlways, quickSetUpSectionRows},
        {QStringLiteral("Account"), sectionAlways, accountSectionRows},
        {QStringLiteral("Profiles"), outsideKidsMode, profilesSectionRows},
        {QStringLiteral("Language & region"), sectionAlways, languageRows},
        {QStringLiteral("Accessibility"), sectionAlways, accessibilitySectionRows},
        {QStringLiteral("Send to TV"), notTheExamples, sendToTvSectionRows},
        {QStringLiteral("Help & guides"), sectionAlways, helpSectionRows},
        {QStringLiteral("Display"), sectionAlways, displaySectionRows},
        {QStringLiteral("Player"), sectionAlways, playerSectionRows},
        {QStringLiteral("Live TV"), sectionAlways, liveTvSectionRows},
        {QStringLiteral("Kids mode"), sectionAlways, kidsModeSectionRows},
        {QStringLiteral("Parental lock"), sectionAlways, parentalLockSectionRows},
        {QStringLiteral("Collector's Cabinet"), outsideKidsMode, cabinetSectionRows},
        {QStringLiteral("Artwork & info"), sectionAlways, artworkRows},
        {QStringLiteral("Library"), sectionAlways, libraryRows},
        {QStringLiteral("Feedback"), sectionAlways, feedbackRows},
        {QStringLiteral("Privacy"), secureCrashEndpoint, privacyRows},
        {QStringLiteral("Legal"), sectionAlways, legalRows},
        {QStringLiteral("Recording"), sectionAlways, recordingRows},
        {QStringLiteral("Storage"), sectionAlways, storageSectionRows},
    };
}
