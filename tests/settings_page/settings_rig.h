#pragma once

#include "support/await.h"
#include "support/fake_services.h"
#include "support/fake_xtream_server.h"
#include "support/kit_test.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/settings/settings_screen.h"
#include "ui/screens/settings/tabbed_settings.h"

#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class SettingsListRow;

// The settings page's world: a state over fresh settings (in a temporary file) with the update
// fake, under an AppScope holding a page stack with a plain first page, in a window of the given
// size; the page is pushed over it or shown as the first page. UI thread only.
struct SettingsRig
{
    KitTest::Environment kit;
    QTemporaryDir preferences;
    ManualClock clock;
    ManualTimers timers{clock};
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    FakeUpdates *updates = nullptr;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppScope> scope;
    Navigator *nav = nullptr;
    QWidget *root = nullptr;
    QPointer<SettingsScreen> screen;

    // adjust, when given, changes the state's parts before the state is made.
    explicit SettingsRig(QSizeF window = QSizeF(1280, 720), FormFactor form = FormFactor::desktop,
                         const std::function<void(AppStateParts &)> &adjust = {});
    ~SettingsRig();

    // Pushes the page (shown at once) with the sections given.
    SettingsScreen *open(SettingsScreenArgs args = {},
                         QList<SettingsSectionEntry> sections = SettingsScreen::sectionTable());
    void show();
    void settle();
    TabbedSettings &areas() const { return *screen->areas(); }
    // The row of a title anywhere on the page, or null.
    SettingsListRow *row(const QString &title) const;
    // The names of the sections in an area, in order.
    QStringList sectionsOf(const QString &area) const;
    // Opens the area of the name; false when there is none.
    bool openArea(const QString &area);
    // Signs in to the fake panel as the live source and loads its channels.
    void signIn(FakeXtreamServer &panel);
    void setBool(const QString &key, bool on);
};

// A section table of a few sections whose rows are made with the page's builders: "Player"
// (the advanced "Play videos with" and "Hardware decoding" and the plain "Picture-in-picture")
// and "Display" (a plain "24-hour clock"), then the program's own "Storage".
QList<SettingsSectionEntry> sampleSections(QStringList *writes);
// The program's sections with "Player" and "Display" those of sampleSections.
QList<SettingsSectionEntry> everySampleSection();
