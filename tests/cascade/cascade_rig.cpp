/*
 * Builds a live-TV cascade view on real app state fed by a scripted source and player, so that
 * tests can drive it by key and read back what it asked for. The rig's constructor makes the state
 * and the widget tree, activate() or apply() fills the catalogue, and open() puts the view into
 * the navigator's root. The source logs link requests, the player logs playlists and the view's
 * callbacks log actions. Calls that return tasks are awaited and open(), key() and answerPin()
 * settle, so a test can check results straight after them.
 */
#include "cascade_rig.h"

#include "services/settings/browse_preferences.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"
#include "support/test_env.h"
#include "support/test_state.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

void CascadeSource::openGate()
{
    // Cleared before the wake, because each woken request tests it again and would otherwise go
    // back to waiting. Later requests then pass straight through until a test sets it again.
    holdResolve = false;
    m_gate->wakeAll();
}

QString CascadeSource::liveUrl(const MediaItem &c) const
{
    // A set url serves every channel alike; without one the id ends the link, so channels stay
    // distinguishable.
    return url.isEmpty() ? QStringLiteral("http://127.0.0.1:9/live/") + c.id() : url;
}

QCoro::Task<QString> CascadeSource::resolveLiveUrl(MediaItem channel)
{
    // Logged before the wait, so a test can see a request that is still held.
    asked << QStringLiteral("live:") + channel.id();
    // This local copy keeps the wait list alive while the coroutine is suspended.
    const std::shared_ptr<WaitList> gate = m_gate;
    while (holdResolve) {
        auto turn = gate->wait();
        // A wait that yields false ends the request with an empty link, the same answer a channel
        // in noLink gets.
        if (!co_await turn)
            co_return QString();
    }
    co_return noLink.contains(channel.id()) ? QString() : liveUrl(channel);
}

QCoro::Task<void> CascadePlayer::openPlayer(QWidget *, LivePlaylist playlist)
{
    played << playlist;
    // An index past the end, or a key the catalogue doesn't know, still counts as played but marks
    // nothing watched.
    if (state && playlist.index < playlist.items.size()) {
        if (const std::optional<MediaItem> item = state->catalogues().byKey(playlist.items[playlist.index].key))
            state->playables().markWatched(*item);
    }
    // Runs after the watched mark, so the callback sees the updated state.
    if (onPlayer)
        onPlayer();
    co_return;
}

MediaItem cascadeChannel(const QString &id, const QString &name, std::optional<QString> group, bool catchup)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = name, .categoryId = std::move(group), .hasCatchup = catchup});
}

QList<Category> cascadeGroups()
{
    return {Category{"news", "News", MediaKind::live}, Category{"sport", "Sport", MediaKind::live},
            Category{"late", "Late", MediaKind::live}};
}

QList<MediaItem> cascadeChannels()
{
    // Uneven groups: three channels in news, two in sport, one in late.
    return {cascadeChannel("1", "World News", "news"), cascadeChannel("2", "Local News", "news"),
            cascadeChannel("3", "Night News", "news"), cascadeChannel("4", "Sky Sports", "sport"),
            cascadeChannel("5", "Golf Live", "sport"), cascadeChannel("6", "Late One", "late")};
}

CascadeRig::CascadeRig(QSizeF window, FormFactor form) : kit(form, window)
{
    LiveCascadeView::forgetRemembered();
    TestEnv::freshHome();
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers);
    services.state = state.get();
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    host = new CascadeHost;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    nav = new Navigator(host);
    column->addWidget(nav);
    scope->layout()->addWidget(host);
    root = new QWidget;
    auto *box = new QVBoxLayout(root);
    box->setContentsMargins(0, 0, 0, 0);
    nav->setRoot(root);
}

CascadeRig::~CascadeRig()
{
    if (view) {
        // The preview is stopped while its widgets still exist. After that the scope goes before
        // the state it refers to, and pending saves finish before the state is destroyed.
        if (LivePreview *preview = view->preview())
            awaitTask(preview->stop());
    }
    scope.reset();
    awaitTask(state->backup().waitForSaves());
    state.reset();
    ManualTimers::settle();
    LiveCascadeView::forgetRemembered();
}

void CascadeRig::apply(const QList<Category> &groups, const QList<MediaItem> &channels)
{
    state->catalogues().applyCatalog(MediaKind::live, groups, channels);
}

std::shared_ptr<CascadeSource> CascadeRig::activate(const QList<Category> &groups, const QList<MediaItem> &channels,
                                                    QString url)
{
    auto source = std::make_shared<CascadeSource>();
    source->groups = groups;
    source->channels = channels;
    source->url = std::move(url);
    awaitTask(state->sources().activate(source, false));
    awaitTask(state->catalogues().ensureLoaded(MediaKind::live));
    return source;
}

void CascadeRig::setPin(const QString &pin)
{
    awaitTask(state->settings().grownUpsPin().setPin(pin));
}

void CascadeRig::lockGroups(const QStringList &ids)
{
    awaitTask(state->settings().browse().setLockedGroups(TextSet::fromList(ids)));
    // Sent once the new locks are stored, so listeners that read them get the new set.
    state->notifyListeners();
}

LiveCascadeView *CascadeRig::open(std::optional<QString> group, LiveCascadeView::Parts parts)
{
    LiveViewActions acts;
    acts.back = [this] { actions << QStringLiteral("back"); };
    acts.openGuide = [this] { actions << QStringLiteral("guide"); };
    acts.pickView = [this] { actions << QStringLiteral("view"); };
    // Only an unset output is replaced; a test's own choice stands.
    if (!parts.preview.audioOutput.size())
        parts.preview.audioOutput = QStringLiteral("null");
    view = new LiveCascadeView(services, std::move(group), std::move(acts), std::move(parts), root);
    root->layout()->addWidget(view);
    scope->show();
    KitTest::activate(scope.get());
    settle();
    // The second pass runs timers started by events that the first pass handled.
    settle();
    return view;
}

void CascadeRig::settle()
{
    ManualTimers::settle();
    QCoreApplication::processEvents();
}

void CascadeRig::key(int k)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : scope.get(), Qt::Key(k));
    settle();
}

QString CascadeRig::focused() const
{
    // Climbs from the focused widget to the nearest named ancestor; empty if nothing has focus or
    // no name is found.
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (!w->objectName().isEmpty())
            return w->objectName();
    }
    return {};
}

void answerPin(CascadeRig &rig, std::optional<QString> typed)
{
    PinDialog *dialog = nullptr;
    // On a timeout QTRY_VERIFY returns from the enclosing function, here just the lambda, hence
    // the null check after it.
    [&] { QTRY_VERIFY((dialog = rig.nav->findChild<PinDialog *>()) != nullptr); }();
    if (!dialog)
        return;
    // No value cancels the dialog, while an empty string is still entered and submitted.
    if (typed) {
        dialog->field()->setText(*typed);
        dialog->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
    } else {
        dialog->findChild<QPushButton *>(QStringLiteral("pin-cancel"))->click();
    }
    rig.settle();
}
