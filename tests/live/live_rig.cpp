/*
 * Builds the state, window and page stack that tests of live pages run in, with a source that
 * answers from fixed lists and a host that writes down what it is asked. A test fills the
 * catalogue directly with apply(), or goes through a source and its loading with activate(). It
 * then calls show() and reads the host's `calls` to see what the page did.
 */
#include "live_rig.h"

#include "support/test_state.h"

#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QLayout>
#include <QVBoxLayout>

// `fail` is read on each call, so a test can turn failure on or off between loads. The error
// reaches whoever awaits the task.
QCoro::Task<QList<Category>> FixedLiveSource::categories(MediaKind kind)
{
    if (fail)
        throw LuroError(QStringLiteral("Exception: The server did not answer."));
    co_return kind == MediaKind::live ? groups : QList<Category>();
}

QCoro::Task<QList<MediaItem>> FixedLiveSource::items(MediaKind kind)
{
    if (fail)
        throw LuroError(QStringLiteral("Exception: The server did not answer."));
    co_return kind == MediaKind::live ? channels : QList<MediaItem>();
}

QCoro::Task<void> RecordingHost::pushPlayer(PlayerPage page, FadeRoute)
{
    QStringList keys;
    for (const Playable &playable : std::as_const(page.playlist))
        keys << playable.key;
    // A start index of 1 with keys a and b gives "player:1:a,b".
    calls << QStringLiteral("player:%1:%2").arg(page.startIndex).arg(keys.join(QLatin1Char(',')));
    players << page;
    // Runs before the task ends, so the caller is still waiting for the player to close.
    if (whilePlaying)
        whilePlaying();
    co_return;
}

void RecordingHost::pushDetail(MediaItem item, FadeRoute)
{
    calls << QStringLiteral("detail:") + item.key();
}

QStringList RecordingHost::messages() const
{
    QStringList out;
    for (const QString &call : calls) {
        // "message:" is 8 characters long, so mid(8) leaves just the text: "message:Saved" gives
        // "Saved".
        if (call.startsWith(QLatin1String("message:")))
            out << call.mid(8);
    }
    return out;
}

QString RecordingHost::lastMessage() const
{
    const QStringList all = messages();
    return all.isEmpty() ? QString() : all.last();
}

MediaItem liveChannel(const QString &id, const QString &name, std::optional<QString> group, bool catchup,
                      std::optional<QString> icon)
{
    return MediaItem({.id = id,
                      .kind = MediaKind::live,
                      .name = name,
                      .categoryId = std::move(group),
                      .icon = std::move(icon),
                      .hasCatchup = catchup});
}

Category liveGroup(const QString &id, const QString &name)
{
    return Category{id, name, MediaKind::live};
}

QList<Category> sampleGroups()
{
    return {liveGroup("news", "News"), liveGroup("sport", "Sport"), liveGroup("late", "Late")};
}

QList<MediaItem> sampleChannels()
{
    // The groups are interleaved, so picking by group differs from taking a run: news is channels
    // 1 and 3.
    return {liveChannel("1", "World News", "news", true), liveChannel("2", "Sky Sports", "sport"),
            liveChannel("3", "Local News", "news"), liveChannel("4", "Late One", "late", true),
            liveChannel("5", "Golf Live", "sport"), liveChannel("6", "Loose Channel", std::nullopt)};
}

LiveRig::LiveRig(QSizeF window, FormFactor form) : kit(form, window)
{
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers);
    // The scope refers to the state, so the state is made first. The host, page stack and first
    // page belong to the scope's widget tree, and their plain pointers end with it.
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    host = new RecordingHost;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(host);
    column->addWidget(nav);
    scope->layout()->addWidget(host);
    root = new QWidget;
    nav->setRoot(root);
}

LiveRig::~LiveRig()
{
    // Widgets go before the state they use. Pending saves are awaited while the state and the
    // preferences folder still exist, and the last settle runs what the teardown left queued.
    scope.reset();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
}

void LiveRig::apply(const QList<Category> &groups, const QList<MediaItem> &channels)
{
    state->catalogues().applyCatalog(MediaKind::live, groups, channels);
}

// The lists are set before activation because loading reads them. The source is returned so a test
// can change it later, for example to make the next listing fail.
std::shared_ptr<FixedLiveSource> LiveRig::activate(const QList<Category> &groups, const QList<MediaItem> &channels)
{
    auto source = std::make_shared<FixedLiveSource>();
    source->groups = groups;
    source->channels = channels;
    awaitTask(state->sources().activate(source, false));
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
    return source;
}

void LiveRig::setPin(const QString &pin)
{
    awaitTask(state->settings().grownUpsPin().setPin(pin));
}

void LiveRig::show()
{
    scope->show();
    KitTest::activate(scope.get());
    settle();
}

void LiveRig::settle()
{
    // Timer work comes first, as it may post events that the next line then delivers.
    ManualTimers::settle();
    QCoreApplication::processEvents();
}
