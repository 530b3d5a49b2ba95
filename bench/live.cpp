// Times the Live TV page over a large live catalogue, offscreen: 200,000 channels in 2,000
// groups. page_build_ms is the first page made over the loaded catalogue until it has painted,
// in the channel view the program starts with (the cascade), its group lists and counts made
// from nothing; group_switch_ms the median of selecting another provider group in that view
// and painting; badge_ms_per_1000 the median time to
// make 1,000 channel badges of channels not classified before. Prints
// {"page_build_ms","group_switch_ms","badge_ms_per_1000"}; warm figures go to stderr.

#include "bench_catalog.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "services/sources/catalog_provider.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/live/shared/channel_badge.h"
#include "ui/screens/root/program_shell_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// These two fix the size of a group: 200,000 / 2,000 = 100 channels. run() compares the last
// selected group with that quotient before it prints its figures, so a new pair must divide
// evenly.
constexpr int kChannels = 200'000;
constexpr int kGroups = 2'000;

const char *const kGroupWords[] = {"Sports", "News", "Movies", "Kids", "Music", "Documentary", "Entertainment", "Local"};
const char *const kNameWords[] = {"Arena", "Plus", "One", "Prime", "Max", "Gold", "Select", "Extra", "World", "Live"};

using BenchSource = BenchCatalog::Source;
using BenchCatalog::median;
using BenchCatalog::msOf;
using BenchCatalog::threadCpuMs;

std::shared_ptr<BenchSource> makeSource()
{
    auto source = std::make_shared<BenchSource>();
    for (int g = 0; g < kGroups; ++g)
        source->groups.append(Category{QString::number(g),
                                       QStringLiteral("UK| %1 %2").arg(QString::fromLatin1(kGroupWords[g % 8])).arg(g),
                                       MediaKind::live});
    source->channels.reserve(kChannels);
    // The remainder deals the channels out in turn, so a group's channels lie 2,000 apart in the
    // list: group 5 gets channels 5, 2005, 4005 and so on up to 198005, 100 in all.
    for (int n = 0; n < kChannels; ++n)
        source->channels.append(MediaItem({.id = QString::number(n),
                                           .kind = MediaKind::live,
                                           .name = QStringLiteral("UK: %1 %2 HD").arg(QString::fromLatin1(kNameWords[n % 10])).arg(n),
                                           .categoryId = QString::number(n % kGroups),
                                           .hasCatchup = n % 7 == 0}));
    return source;
}

// home is taken by value because main() passes a temporary; the coroutine's frame keeps its own
// copy across each co_await.
QCoro::Task<void> run(QString home)
{
    int exitCode = 1;
    try {
        AppStateParts parts;
        parts.secure = std::make_shared<MemorySecureStore>();
        parts.preferencesPath = home + QStringLiteral("/preferences.json");
        AppState state(std::move(parts));
        co_await state.settings().init();
        std::shared_ptr<BenchSource> source = makeSource();
        co_await state.sources().activate(source, false);
        QElapsedTimer sinceLoad;
        sinceLoad.start();
        co_await state.catalogues().ensureLoaded(MediaKind::live);
        // The locked ids 5 and 17 lie outside the ids selected below, which run from 100 to 840,
        // so the timed selections never meet a lock.
        TextSet locked;
        locked.insert(QStringLiteral("5"));
        locked.insert(QStringLiteral("17"));
        co_await state.settings().browse().setLockedGroups(locked);

        ProgramShellServices services;
        AppScope scope(state);
        scope.resize(1920, 1080);
        auto *nav = new Navigator(&scope);
        scope.layout()->addWidget(nav);
        scope.show();
        QApplication::processEvents();

        auto *root = new QWidget;
        auto *column = new QVBoxLayout(root);
        column->setContentsMargins(0, 0, 0, 0);
        nav->setRoot(root);
        LiveScreen *page = nullptr;
        // One build from construction to paint. The loop handles events until the page reports a
        // view key, and repaint() then paints at once instead of leaving a paint event for later,
        // outside the clock. The first call deletes a null pointer, which does nothing; each later
        // call also pays for destroying the page before it.
        const auto buildPage = [&] {
            delete page;
            page = new LiveScreen(services, [] {}, root);
            column->addWidget(page);
            page->show();
            while (page->viewKey().isEmpty())
                QApplication::processEvents();
            scope.repaint();
        };
        const double cpuBefore = threadCpuMs();
        const double pageBuild = msOf(buildPage);
        std::fprintf(stderr, "first page build: %.1f ms of the UI thread's processor time\n", threadCpuMs() - cpuBefore);
        QList<double> warm;
        for (int i = 0; i < 5; ++i)
            warm << msOf(buildPage);
        std::fprintf(stderr, "page build with the lists kept: %.1f ms\n", median(warm));

        // buildPage replaces the page each time, so the view is fetched after the last build; a
        // pointer taken earlier would dangle.
        auto *view = qobject_cast<LiveCascadeView *>(page->channelView());
        if (!view)
            throw std::runtime_error("the page does not show the cascade");
        // Finds the position by id, since setGroup() takes an index into the view's list, which
        // need not equal the number in the id. A group not in the list gives -1.
        const auto indexOf = [view](const QString &id) {
            const QList<LiveGroup> &groups = view->groups();
            const auto found = std::find_if(groups.cbegin(), groups.cend(), [&](const LiveGroup &g) { return g.id == id; });
            return found == groups.cend() ? -1 : int(found - groups.cbegin());
        };
        QList<double> switches;
        QList<double> switchCpu;
        // Selects ids 100, 137, 174 and so on to 840. The first switch goes to stderr alone, which
        // leaves 20 samples for the medians.
        for (int g = 0; g < 21; ++g) {
            const int index = indexOf(QString::number(100 + g * 37));
            if (index < 0)
                throw std::runtime_error("a provider group is missing from the cascade");
            const double cpuAt = threadCpuMs();
            const double ms = msOf([&] {
                // The task has to be finished when setGroup() returns: nothing here awaits it, so
                // a selection still pending would be painted and timed half done.
                QCoro::Task<void> selecting = view->setGroup(index);
                if (!selecting.isReady())
                    throw std::runtime_error("an unlocked group waits to be selected");
                scope.repaint();
            });
            if (g == 0) {
                std::fprintf(stderr, "first group switch: %.1f ms\n", ms);
            } else {
                switches << ms;
                switchCpu << threadCpuMs() - cpuAt;
            }
        }
        std::fprintf(stderr, "group switch: %.1f ms of processor time (median)\n", median(switchCpu));
        const qsizetype inGroup = view->channels().size();

        // Declared after scope, so it is destroyed first and takes itself off its parent's list of
        // children; the other way round scope would delete an object on the stack.
        QWidget holder(&scope);
        QList<double> badges;
        QList<ChannelCategory> kinds;
        // Batch 0 takes channels 0 to 999 and batch 4 channels 4000 to 4999, so no channel gets a
        // second badge. A batch is 1,000 badges, so its time is the figure without scaling.
        for (int batch = 0; batch < 5; ++batch) {
            badges << msOf([&] {
                for (int i = 0; i < 1000; ++i) {
                    auto *badge = new ChannelBadge(source->channels[batch * 1000 + i], 22, true, &holder);
                    kinds << badge->category();
                }
            });
            qDeleteAll(holder.findChildren<ChannelBadge *>(Qt::FindDirectChildrenOnly));
        }

        // The map's readiness is first looked at here, so the time printed next includes the
        // measurements above and is an upper bound when the map was ready sooner.
        while (!state.playables().duplicatesReady())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        std::fprintf(stderr, "backup-stream map ready %lld ms after the load began\n", qint64(sinceLoad.elapsed()));

        if (inGroup == kChannels / kGroups && kinds.size() == 5000) {
            std::printf("{\"page_build_ms\":%.1f,\"group_switch_ms\":%.2f,\"badge_ms_per_1000\":%.2f}\n", pageBuild,
                        median(switches), median(badges));
            exitCode = 0;
        } else {
            std::fprintf(stderr, "unexpected lists: %lld channels in a group\n", qint64(inGroup));
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    QCoreApplication::exit(exitCode);
}

} // namespace

int main(int argc, char **argv)
{
    // Set before QApplication is made, because the platform plugin is picked in its constructor. A
    // value already in the environment stays in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    UiScale ui;
    ThemeState theme;
    ui.setTimeScale(0.0);
    std::optional<QCoro::Task<void>> task;
    // exit() has no effect before the event loop runs, so run() starts from a zero timer, once
    // exec() has begun. The task is kept in main()'s optional and so outlives the timer's
    // callback.
    QTimer::singleShot(0, &app, [&task, &home] { task.emplace(run(home.path())); });
    return QApplication::exec();
}
