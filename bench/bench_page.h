#pragma once

// What the page benchmarks share: the page stack's host, a paint counter, waits on the loop.

#include "support/fake_tmdb_server.h"

#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"

#include "bench_loop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace BenchPage {

inline double ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The page stack's host: a player page closes at once; the last one's playlist size is kept.
class Host final : public QWidget, public PageHost
{
public:
    int players = 0;
    qsizetype lastPlaylist = 0;
    QCoro::Task<void> pushPlayer(PlayerPage page, FadeRoute) override
    {
        ++players;
        lastPlaylist = page.playlist.size();
        co_return;
    }
    void pushDetail(MediaItem, FadeRoute) override {}
    void showMessage(QString) override {}
};

// A page stack in the scope: the host with its navigator over an empty root page. The scope
// owns them.
inline std::pair<Host *, Navigator *> stackIn(AppScope &scope)
{
    auto *host = new Host;
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    auto *nav = new Navigator(host);
    column->addWidget(nav);
    scope.layout()->addWidget(host);
    nav->setRoot(new QWidget);
    return {host, nav};
}

// A fake server made, served and read on a thread of its own, so that making its replies (the
// image host's pictures) does not take the page's thread, as a real server would not.
template<typename Server>
class ServedApart
{
public:
    ServedApart()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        call([this] { m_server.emplace(); });
    }
    ~ServedApart()
    {
        call([this] { m_server.reset(); });
        QMetaObject::invokeMethod(&m_context, [this] { m_context.moveToThread(QCoreApplication::instance()->thread()); },
                                  Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServedApart(const ServedApart &) = delete;
    ServedApart &operator=(const ServedApart &) = delete;

    // What does not change once it serves (its addresses).
    const Server &operator*() const { return *m_server; }
    const Server *operator->() const { return &*m_server; }

    // Runs `read` on the server's thread and hands back its answer.
    template<typename Read>
    auto call(Read read)
    {
        using Answer = decltype(read());
        if constexpr (std::is_void_v<Answer>) {
            QMetaObject::invokeMethod(&m_context, read, Qt::BlockingQueuedConnection);
        } else {
            Answer answer{};
            QMetaObject::invokeMethod(&m_context, [&] { answer = read(); }, Qt::BlockingQueuedConnection);
            return answer;
        }
    }

private:
    QThread m_thread;
    QObject m_context;
    std::optional<Server> m_server;
};

// Counts the paints of a widget.
class PaintCounter final : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Presses and releases a key on the widget that has the focus.
inline void press(int key)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(focus, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(QApplication::focusWidget(), &up);
}

using BenchLoop::drainReadyEvents;

inline QCoro::Task<void> pause(int msecs)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(msecs);
    co_await timer;
}

// Runs the loop until the condition holds or the deadline passes.
inline QCoro::Task<bool> until(std::function<bool()> done, int timeoutMs = 10'000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            co_return false;
        QCoreApplication::processEvents();
        auto wait = pause(0);
        co_await std::move(wait);
    }
    co_return true;
}

// A state over fresh settings in the folder whose movie-database client talks to the fake.
inline AppStateParts partsOver(const QTemporaryDir &folder, const FakeTmdbServer &tmdb)
{
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    TmdbClientOptions options;
    options.apiBase = tmdb.apiBase();
    options.imageBase = tmdb.imageBase();
    MovieDatabase::useProgramParts(parts, options);
    return parts;
}

// Opens the settings and stores a movie-database key, so that lookups run.
inline QCoro::Task<void> withKey(AppState &state)
{
    auto init = state.settings().init();
    co_await std::move(init);
    auto key = state.settings().signIns().setTmdbOverride(QStringLiteral("0123456789abcdef0123456789abcdef"));
    co_await std::move(key);
    auto tmdbInit = state.movieDatabase().initTmdb();
    co_await std::move(tmdbInit);
}

// The program around a page benchmark: a fresh data folder and home, the offscreen platform
// unless another is set, and the run started once the loop turns; it ends the loop itself.
inline int main(int argc, char **argv, QCoro::Task<void> (*run)())
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task, run] { task.emplace(run()); });
    return QApplication::exec();
}

} // namespace BenchPage
