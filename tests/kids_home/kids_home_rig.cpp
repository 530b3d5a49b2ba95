/*
 * Builds an application state on fake services, puts a page stack in a window over it, and gives
 * tests short calls to sign in, fill catalogues, set kids' preferences and show pages. Tasks
 * started by the helpers are awaited before they return, so a test can read the outcome on its
 * next line. Changes to the preferences that open pages must notice end in a notification and a
 * settle. Teardown runs the other way round: widgets first, then pending saves, then the state.
 */
#include "kids_home_rig.h"

#include "support/test_state.h"

#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QCoreApplication>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QByteArray kGroups = R"([
 {"category_id":"1","category_name":"UK | Kids","parent_id":0},
 {"category_id":"2","category_name":"News","parent_id":0},
 {"category_id":"3","category_name":"Toons","parent_id":0}])";

// Tests name these by key, "live:" and the stream_id. Other tests count on there being five rows
// and on 203 and 205 sharing group "2", so a row added here changes what they expect.
const QByteArray kChannels = R"([
 {"num":1,"name":"UK | CBeebies","stream_type":"live","stream_id":201,"stream_icon":"","category_id":"1"},
 {"num":2,"name":"Nick Jr","stream_type":"live","stream_id":202,"stream_icon":"","category_id":"1"},
 {"num":3,"name":"World News","stream_type":"live","stream_id":203,"stream_icon":"","category_id":"2"},
 {"num":4,"name":"FR: Cartoon Club","stream_type":"live","stream_id":204,"stream_icon":"","category_id":"3"},
 {"num":5,"name":"Late Film","stream_type":"live","stream_id":205,"stream_icon":"","category_id":"2"}])";

} // namespace

// The start index comes first, as text, so one list comparison checks both start and order: start
// 1 with keys a and b gives "1", "a", "b". With no player opened the list is empty.
QStringList PlayHost::lastKeys() const
{
    if (players.isEmpty())
        return {};
    QStringList keys{QString::number(players.last().startIndex)};
    for (const Playable &playable : players.last().playlist)
        keys << playable.key;
    return keys;
}

KidsHomeRig::KidsHomeRig(QSizeF window) : kit(FormFactor::desktop, window)
{
    registry.registerService(PlatformServices::Slot::LinkLauncher, launcher);
    state = makeTestState(dir.filePath(QStringLiteral("preferences.json")), secure, clock, timers);
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    host = new PlayHost;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(host);
    column->addWidget(nav);
    // Adding to the layout makes the scope the host's parent, so `host` and `nav` are plain
    // pointers that must not be used once the scope is gone.
    scope->layout()->addWidget(host);
}

KidsHomeRig::~KidsHomeRig()
{
    // The scope was built on the state, so it has to go while the state still exists; the saves
    // are awaited through the state before that is freed too.
    scope.reset();
    ManualTimers::settle();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

void KidsHomeRig::signIn(FakeXtreamServer &panel, bool load)
{
    // Both replies are set before the source is activated, so no request can reach the panel
    // without them.
    panel.setReply(QStringLiteral("get_live_categories"), kGroups);
    panel.setReply(QStringLiteral("get_live_streams"), kChannels);
    const ProviderConfig config = ProviderConfig::xtream(panel.server(), panel.username(), panel.password());
    state->sources().setConfig(config);
    awaitTask(state->sources().activate(state->sources().providerFor(config), false));
    if (load)
        awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
}

void KidsHomeRig::giveFilms()
{
    const auto film = [](const QString &id, const QString &name, const QString &group) {
        return MediaItem({.id = id, .kind = MediaKind::movie, .name = name, .categoryId = group});
    };
    state->catalogues().applyCatalog(
        MediaKind::movie,
        {Category{QStringLiteral("10"), QStringLiteral("Cartoon Films"), MediaKind::movie},
         Category{QStringLiteral("11"), QStringLiteral("Thrillers"), MediaKind::movie}},
        {film(QStringLiteral("1"), QStringLiteral("Dragon Days"), QStringLiteral("10")),
         film(QStringLiteral("2"), QStringLiteral("Moon Pals"), QStringLiteral("10")),
         film(QStringLiteral("3"), QStringLiteral("Night Chase"), QStringLiteral("11")),
         film(QStringLiteral("4"), QStringLiteral("Cold Case"), QStringLiteral("11"))});
}

void KidsHomeRig::kidsOn(bool on)
{
    KidsPreferences &kids = state->settings().kids();
    // The lists are written whatever `on` is: kidsOn(false) leaves the mode off but the channels
    // and film group allowed.
    awaitTask(kids.setKidChannels(TextSet{QStringLiteral("live:201"), QStringLiteral("live:202"), QStringLiteral("live:204")}));
    awaitTask(kids.setKidVodGroups(TextSet{QStringLiteral("movie:10")}));
    awaitTask(kids.setKidsMode(on));
    notify();
}

void KidsHomeRig::setPicks(const QStringList &picks)
{
    awaitTask(state->settings().kids().setKidsPicks(picks));
    notify();
}

void KidsHomeRig::setPin(const QString &pin)
{
    awaitTask(state->settings().grownUpsPin().setPin(pin));
}

void KidsHomeRig::resume(const QString &key, const QString &title, qint64 updatedMs, qint64 durationMs)
{
    ResumeEntry entry;
    entry.key = key;
    entry.itemKey = key;
    entry.title = title;
    // Half way through when the length is known, so 600'000 gives 300'000; a zero or negative
    // length gets a fixed position above zero.
    entry.positionMs = durationMs > 0 ? durationMs / 2 : 120'000;
    entry.durationMs = durationMs;
    entry.updatedMs = updatedMs;
    state->library().saveProgress(entry);
    settle();
}

void KidsHomeRig::show(QWidget *page)
{
    nav->setRoot(page);
    scope->show();
    // Qt reports keyboard focus only in an active window, so tests that check focus depend on
    // this.
    KitTest::activate(scope.get());
    settle();
}

void KidsHomeRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void KidsHomeRig::notify()
{
    state->notifyListeners();
    settle();
}

PinDialog *KidsHomeRig::pinPrompt() const
{
    // A dismissed dialog can still be found under the scope, so being found is not enough.
    for (PinDialog *d : scope->findChildren<PinDialog *>()) {
        if (!d->isDismissed())
            return d;
    }
    return nullptr;
}
