/*
 * Groups the settings sections into a fixed table of areas and answers lookups by section title or
 * area name. Section lookups first map a title to the one used inside its area; icon and
 * description lookups go through the area's position. The back controller, separate from the
 * table, keeps a single step with a ticket that tells whose step it is.
 */
#include "ui/screens/settings/settings_areas.h"

const QList<SettingsAreaInfo> &settingsAreas()
{
    static const QList<SettingsAreaInfo> areas{
        {QStringLiteral("Quick set-up"), QStringLiteral("auto_awesome"),
         QStringLiteral("Let Luro choose the everyday settings for you"), {QStringLiteral("Quick set-up")}},
        {QStringLiteral("Accounts & profiles"), QStringLiteral("people_alt"),
         QStringLiteral("Media sources, saved users and who is watching"),
         {QStringLiteral("Account"), QStringLiteral("Profiles")}},
        {QStringLiteral("Language & accessibility"), QStringLiteral("accessibility_new"),
         QStringLiteral("Language, text, contrast, subtitles and sound"),
         {QStringLiteral("Language & region"), QStringLiteral("Accessibility")}},
        {QStringLiteral("Watching & playback"), QStringLiteral("play_circle"),
         QStringLiteral("Home, Zodovad, Live TV, picture and sound"),
         {QStringLiteral("Display"), QStringLiteral("Player"), QStringLiteral("Live TV"),
          QStringLiteral("Collector's Cabinet"), QStringLiteral("Artwork & info")}},
        {QStringLiteral("Kids & parental controls"), QStringLiteral("child_care"),
         QStringLiteral("Kids mode, allowed content and the grown-ups PIN"),
         {QStringLiteral("Kids mode"), QStringLiteral("Grown-ups PIN")}},
        {QStringLiteral("Devices & storage"), QStringLiteral("devices"),
         QStringLiteral("Send to TV, recording, downloads and saved space"),
         {QStringLiteral("Send to TV"), QStringLiteral("Library"), QStringLiteral("Recording"), QStringLiteral("Cache")}},
        {QStringLiteral("Help, support & about"), QStringLiteral("help_outline"),
         QStringLiteral("Run a check, follow a guide or contact Luro"),
         {QStringLiteral("Guides"), QStringLiteral("Feedback"), QStringLiteral("Privacy"), QStringLiteral("Legal"),
          QStringLiteral("About")}},
    };
    return areas;
}

QString settingsTitleInArea(const QString &sectionTitle)
{
    if (sectionTitle == u"Parental lock")
        return QStringLiteral("Grown-ups PIN");
    if (sectionTitle == u"Storage")
        return QStringLiteral("Cache");
    if (sectionTitle == u"Help & guides")
        return QStringLiteral("Guides");
    return sectionTitle;
}

// Searches with the mapped title but falls back to the title as given. "Storage" becomes "Cache"
// and is found under "Devices & storage"; an unlisted title comes back unchanged.
QString settingsAreaFor(const QString &sectionTitle)
{
    const QString inArea = settingsTitleInArea(sectionTitle);
    for (const SettingsAreaInfo &area : settingsAreas()) {
        if (area.sections.contains(inArea))
            return area.name;
    }
    return sectionTitle;
}

int settingsAreaPosition(const QString &areaName)
{
    const QList<SettingsAreaInfo> &areas = settingsAreas();
    for (int i = 0; i < areas.size(); ++i) {
        if (areas[i].name == areaName)
            return i;
    }
    // One past the last index, 6, so unknown names sort behind the known areas. The icon and
    // description lookups compare it with the table's size, so it has to change whenever an area
    // is added or removed.
    return 7;
}

QString settingsAreaIcon(const QString &areaName)
{
    const int at = settingsAreaPosition(areaName);
    return at < settingsAreas().size() ? settingsAreas()[at].icon : QStringLiteral("settings");
}

QString settingsAreaDescription(const QString &areaName)
{
    const int at = settingsAreaPosition(areaName);
    return at < settingsAreas().size() ? settingsAreas()[at].description : QString();
}

int SettingsBackController::add(Step step)
{
    // A new step replaces the one before it. Tickets count up from 1, which leaves 0 to mean an
    // empty slot.
    m_step = std::move(step);
    m_ticket = ++m_next;
    return m_ticket;
}

void SettingsBackController::remove(int ticket)
{
    // An older view may sign off after a newer one has registered. If the first got ticket 1 and
    // the second 2, remove(1) does nothing and the second view's step stays.
    if (ticket != m_ticket || !m_step)
        return;
    m_step = nullptr;
    m_ticket = 0;
}

bool SettingsBackController::handleBack() const
{
    return m_step ? m_step() : false;
}
