/*
 * Builds a settings page over test state, drives it and takes it down again for the tests. The
 * constructor makes the state first, then a scope over that state, then the page stack inside the
 * scope. Opening pushes a page on the stack and shows it, and the lookups by row, area and section
 * read that live page. Calls that change something end by settling timers and events, so a test
 * can check the result on its next line. The two section builders at the end supply rows whose
 * writes go to a list instead of the settings.
 */
#include "settings_rig.h"

#include "support/test_state.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/screens/settings/settings_rows.h"

#include <QCoreApplication>
#include <QVBoxLayout>

SettingsRig::SettingsRig(QSizeF window, FormFactor form, const std::function<void(AppStateParts &)> &adjust)
    : kit(form, window)
{
    // The lambda holds adjust, a constructor parameter, by reference, so it may run only while the
    // constructor is running.
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers,
                          [this, &adjust](AppStateParts &parts) {
                              auto fake = std::make_unique<FakeUpdates>();
                              // The plain pointer is taken before the move, because fake is null
                              // afterwards. The parts own the object; updates only points at it.
                              updates = fake.get();
                              parts.updates = std::move(fake);
                              // An empty std::function must not be called, as it would throw.
                              // adjust runs after the fake is in place, so it sees the parts as
                              // the rig has set them.
                              if (adjust)
                                  adjust(parts);
                          });
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    nav = new Navigator;
    scope->layout()->addWidget(nav);
    root = new QWidget;
    root->setObjectName(QStringLiteral("first-page"));
    nav->setRoot(root);
}

SettingsRig::~SettingsRig()
{
    // The widgets go before the state they were built over. Pending timers then run, and the saves
    // are awaited while the state still exists and the temporary directory is still there, since
    // members are destroyed after this body.
    scope.reset();
    ManualTimers::settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

SettingsScreen *SettingsRig::open(SettingsScreenArgs args, QList<SettingsSectionEntry> sections)
{
    screen = new SettingsScreen(std::move(args), std::move(sections));
    // The push is not awaited, so open returns with the page still on the stack. The QPointer
    // turns null once the page is deleted.
    detach(nav->push(screen), QStringLiteral("Settings page"));
    show();
    return screen;
}

void SettingsRig::show()
{
    scope->show();
    KitTest::activate(scope.get());
    settle();
}

void SettingsRig::settle()
{
    // Timers go first, so that events they post are handled by the pass that follows.
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

SettingsListRow *SettingsRig::row(const QString &title) const
{
    // The search goes through all descendants by object name, such as "settings-row-Hardware
    // decoding". Hidden rows are found too, so a result does not mean the row is visible.
    return screen ? screen->findChild<SettingsListRow *>(QStringLiteral("settings-row-") + title) : nullptr;
}

QStringList SettingsRig::sectionsOf(const QString &area) const
{
    // An unknown area gives an empty list. The page must be open, because areas() dereferences
    // screen.
    QStringList names;
    for (const SettingsTab &tab : areas().tabs()) {
        if (tab.name != area)
            continue;
        for (const SettingsSection &section : tab.items)
            names << section.title;
    }
    return names;
}

bool SettingsRig::openArea(const QString &area)
{
    const QList<SettingsTab> &tabs = areas().tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].name == area) {
            // Opening goes by index, and the loop ends right after it, so the list is not read
            // again once the page has changed.
            areas().openArea(i);
            settle();
            return true;
        }
    }
    return false;
}

void SettingsRig::signIn(FakeXtreamServer &panel)
{
    // The order matters: the provider is looked up from this same config and activated, and the
    // live catalogue is loaded after that.
    const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
    state->sources().setConfig(config);
    awaitTask(state->sources().activate(state->sources().providerFor(config), false));
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
}

void SettingsRig::setBool(const QString &key, bool on)
{
    // Two keys are known. Another key writes nothing, yet listeners are still told and the page
    // settles.
    if (key == u"showAdvanced")
        awaitTask(state->settings().looks().setShowAdvanced(on));
    else if (key == u"kidsMode")
        awaitTask(state->settings().kids().setKidsMode(on));
    state->notifyListeners();
    settle();
}

namespace {

// The text is taken by value, so the coroutine keeps its own copy. A null list drops the note.
QCoro::Task<void> noted(QStringList *writes, QString what)
{
    if (writes)
        *writes << what;
    co_return;
}

} // namespace

QList<SettingsSectionEntry> sampleSections(QStringList *writes)
{
    auto shown = [](const SettingsScreen &) { return true; };
    QList<SettingsSectionEntry> sections;
    // The builder runs later, when a page asks for its rows, so the list behind writes must
    // outlive that page. Switches note 1 or 0: turning hardware decoding off adds "hwdec=0".
    sections << SettingsSectionEntry{QStringLiteral("Player"), shown, [writes](SettingsScreen &s) {
        SettingsRowKit &kit = s.rows();
        return QList<QWidget *>{
            kit.choice(QStringLiteral("open_in_new"),
                       [writes](QString v) { return noted(writes, QStringLiteral("player=") + v); }, s.playerOptions(),
                       QStringLiteral("Play videos with"), QString()),
            kit.switchRow(QStringLiteral("memory"),
                          [writes](bool on) { return noted(writes, QStringLiteral("hwdec=%1").arg(on)); },
                          QStringLiteral("Hardware decoding"), true),
            kit.switchRow(QStringLiteral("picture_in_picture"),
                          [writes](bool on) { return noted(writes, QStringLiteral("pip=%1").arg(on)); },
                          QStringLiteral("Picture-in-picture"), false),
        };
    }};
    sections << SettingsSectionEntry{QStringLiteral("Display"), shown, [writes](SettingsScreen &s) {
        return QList<QWidget *>{s.rows().switchRow(
            QStringLiteral("schedule"), [writes](bool on) { return noted(writes, QStringLiteral("clock=%1").arg(on)); },
            QStringLiteral("24-hour clock"), false)};
    }};
    // The entry is copied whole from the program's table, so it keeps its own condition and
    // builder.
    for (const SettingsSectionEntry &entry : SettingsScreen::sectionTable()) {
        if (entry.title == u"Storage")
            sections << entry;
    }
    return sections;
}

QList<SettingsSectionEntry> everySampleSection()
{
    const QList<SettingsSectionEntry> samples = sampleSections(nullptr);
    QList<SettingsSectionEntry> sections = SettingsScreen::sectionTable();
    // Entries are replaced in place, so the program's order stays. A sample whose title is not in
    // the table would be left out.
    for (SettingsSectionEntry &entry : sections) {
        for (const SettingsSectionEntry &sample : samples) {
            if (sample.title == entry.title)
                entry = sample;
        }
    }
    return sections;
}
