#pragma once

#include <QList>
#include <QString>

#include <functional>

// One of the seven areas the settings are grouped into: its name, card icon (a rounded glyph
// name), description and the titles (as the area shows them) of its sections, in order.
struct SettingsAreaInfo
{
    QString name;
    QString icon;
    QString description;
    QStringList sections;
};

// The fixed areas in their display order.
const QList<SettingsAreaInfo> &settingsAreas();
// The area name of a section title; a title outside the table is its own area name.
QString settingsAreaFor(const QString &sectionTitle);
// The title a section's card shows inside its area: three sections are named for what they hold
// there; any other title stays.
QString settingsTitleInArea(const QString &sectionTitle);
// The position of an area in the display order; 7 for a name outside it.
int settingsAreaPosition(const QString &areaName);
// The card icon of an area; "settings" for a name outside the table.
QString settingsAreaIcon(const QString &areaName);
// The description of an area; empty for a name outside the table.
QString settingsAreaDescription(const QString &areaName);

// The one slot through which the shell asks the settings page it hosts to step back inside
// itself: it holds the back step of the page's area view that registered last. UI thread only.
class SettingsBackController
{
public:
    using Step = std::function<bool()>;

    // Registers a back step; the answer is the registration's ticket.
    int add(Step step);
    // Empties the slot when it still holds the registration of this ticket.
    void remove(int ticket);
    // Runs the registered step: true when it closed a section or area; false with an empty slot.
    bool handleBack() const;
    bool isEmpty() const { return !m_step; }

private:
    Step m_step;
    int m_ticket = 0;
    int m_next = 0;
};
