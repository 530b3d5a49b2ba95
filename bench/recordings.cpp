// luro-bench-recordings: the recordings page over a full recorder. A folder holds 2,000 ".ts"
// files, the schedule 300 recordings, 50 series rules and the state 200 smart recordings, all
// written by one run of the state and read back by a fresh one, as at a program start. The page
// is opened offscreen at 1920x1080 and the focus moved down through it. One JSON line:
//   {"load_ms", "open_ms", "key_move_p99_ms", "rows_built"}
// load_ms: from the page's push until its three lists are read and its rows set; open_ms: from
// then until the first paint of the window; key_move_p99_ms: a Down key up to the repaint;
// rows_built: the row tiles the page made.

#include "bench_catalog.h"
#include "bench_page.h"
#include "platform/detach.h"
#include "platform/secure/memory_secure_store.h"
#include "services/recording/program_recorder.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/recordings/recordings_screen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Divides nanoseconds so that fractions survive: 2,500,000 ns gives 2.5, where elapsed() would
// give whole milliseconds.
double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Answers -1 for any folder without looking at the disk, so the free space of the machine running
// the bench stays out of the run.
QCoro::Task<qint64> noFigure(QString)
{
    co_return -1;
}

// Two calls with the same root share the preferences file and the Recordings folder, which is how
// the second state finds what the first one wrote. The secure store is a new one in memory each
// time, so nothing put there carries over.
std::unique_ptr<AppState> makeState(const QString &root)
{
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = root + QStringLiteral("/preferences.json");
    ProgramRecorder::Options options;
    options.engine.defaultFolder = root + QStringLiteral("/Recordings");
    options.engine.freeBytes = noFigure;
    parts.recorder = std::make_unique<ProgramRecorder>(std::move(options));
    return std::make_unique<AppState>(std::move(parts));
}

// The state is local to the coroutine, so it is gone by the time the caller's co_await returns and
// never overlaps the fresh one. The root is taken by value because the body runs on across
// suspensions.
QCoro::Task<void> fill(QString root)
{
    std::unique_ptr<AppState> state = makeState(root);
    auto init = state->settings().init();
    co_await std::move(init);
    const QString folder = root + QStringLiteral("/Recordings");
    // QFile does not create missing directories, so the folder has to exist before the first file
    // is opened.
    QDir().mkpath(folder);
    const QDateTime base = QDateTime::currentDateTime().addDays(-30);
    for (int i = 0; i < 2000; ++i) {
        // One file per hour from 30 days ago: number 720 bears about the present hour and number
        // 1999 lies some 53 days ahead. The running number keeps names distinct even if a clock
        // change repeats an hour.
        QFile file(folder + QStringLiteral("/Show-%1-City-TV-HD-%2.ts").arg(i).arg(base.addSecs(i * 3600).toString(QStringLiteral("yyyyMMddHHmm"))));
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray(188 * (1 + i % 7), 'G'));
    }
    DesktopRecorder &recorder = state->recorder();
    const QDateTime soon = QDateTime::currentDateTime().addDays(1);
    for (int i = 0; i < 300; ++i) {
        const MediaItem channel({.id = QString::number(i % 40), .kind = MediaKind::live, .name = QStringLiteral("Channel %1").arg(i % 40)});
        // Half-hour programmes start every ten minutes from tomorrow, so up to three overlap.
        // Numbers 0, 1 and 2 do, on channels 0, 1 and 2; channel 0 comes round again only with
        // number 40, 400 minutes later.
        const EpgProgramme programme{.title = QStringLiteral("Programme %1").arg(i), .start = soon.addSecs(i * 600),
                                     .end = soon.addSecs(i * 600 + 1800)};
        auto scheduling = recorder.schedule(Reminders::fileRecording(channel, programme, folder), 1000);
        co_await std::move(scheduling);
    }
    for (int i = 0; i < 50; ++i) {
        auto saving = recorder.saveSeriesRule(
            SeriesRecordingRule::fromProgramme(QStringLiteral("live:%1").arg(i), folder, QStringLiteral("Series %1 S01E01").arg(i)));
        co_await std::move(saving);
    }
    auto smart = state->reminders().initSmartRecordings();
    co_await std::move(smart);
    const QDateTime past = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 200; ++i) {
        const MediaItem channel({.id = QString::number(i % 20), .kind = MediaKind::live, .name = QStringLiteral("Replay %1").arg(i % 20),
                                 .hasCatchup = true, .catchupDays = 7});
        // The last programme starts 59,700 s after the first and ends about seven hours before
        // now, so all are over yet well inside the seven catch-up days. Each has its own title and
        // start, so no programme is toggled twice.
        state->reminders().toggleSmartRecording(
            channel, EpgProgramme{.title = QStringLiteral("Kept %1").arg(i), .start = past.addSecs(i * 300), .end = past.addSecs(i * 300 + 1200)});
    }
    // The toggles above are not awaited, so pending writes are pushed out here, before this state
    // goes away and the next one reads the files.
    KvStore::flushAllNow();
    auto waiting = state->backup().waitForSaves();
    co_await std::move(waiting);
}

QCoro::Task<void> run()
{
    QTemporaryDir root;
    UiScale ui;
    ui.pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
    ThemeState theme;
    auto filling = fill(root.path());
    co_await std::move(filling);

    std::unique_ptr<AppState> state = makeState(root.path());
    auto init = state->settings().init();
    co_await std::move(init);
    auto smart = state->reminders().initSmartRecordings();
    co_await std::move(smart);
    AppScope scope(*state);
    scope.resize(1920, 1080);
    auto *nav = new Navigator;
    scope.layout()->addWidget(nav);
    auto *first = new QWidget;
    nav->setRoot(first);
    scope.show();
    // Lets the work of showing the window finish before the clock starts.
    QCoreApplication::processEvents();

    QElapsedTimer t;
    t.start();
    auto *page = new RecordingsScreen;
    detach(nav->push(page), QStringLiteral("Recordings page"));
    // Polls in short slices because the push is not awaited. After 60 s it gives up and the run
    // goes on, so a load_ms near 60,000 means the page never reported itself loaded.
    while (!page->loaded() && t.elapsed() < 60'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const double loadMs = msOf(t);
    t.restart();
    // repaint() draws before it returns, whereas update() would only queue the paint and leave it
    // out of the figure.
    scope.repaint();
    const double openMs = msOf(t);
    QCoreApplication::processEvents();

    QList<double> moves;
    for (int i = 0; i < 400; ++i) {
        // Read anew each round, since the previous key may have moved the focus.
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        t.restart();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        // The press may already have moved the focus, so the release goes to the widget holding it
        // now, or to the old one if none does.
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : focus, &release);
        scope.repaint();
        moves << msOf(t);
        // Runs after the time is taken, so work the key merely queued is not counted in that move.
        QCoreApplication::processEvents();
    }

    std::printf("{\"load_ms\":%.2f,\"open_ms\":%.2f,\"key_move_p99_ms\":%.3f,\"rows_built\":%d}\n", loadMs, openMs,
                BenchCatalog::percentile(moves, 0.99), page->rowsBuilt());
    std::fflush(stdout);
    nav->popToFirst();
    QCoreApplication::processEvents();
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
