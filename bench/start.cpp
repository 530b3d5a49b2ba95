// luro-bench-start: starts the player as LuroPlayer does (the same window, services and root view)
// and times the way to its first window: from the process start to the first paint of the window,
// then to the media engine's library being loaded in the background. Ends by closing the window.
// Run it under Xvfb (xvfb-run) or with QT_QPA_PLATFORM=offscreen.

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "platform/media/mpv_library.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Milliseconds since the kernel started this process, from /proc/self/stat's start time.
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // After the command name: state is field 3; start time is field 22.
    for (int i = 3; i < 22 && fields >> field; ++i) {
    }
    unsigned long long startTicks = 0;
    fields >> startTicks;
    timespec uptime{};
    clock_gettime(CLOCK_BOOTTIME, &uptime);
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (uptime.tv_sec + uptime.tv_nsec / 1e9 - startTicks / ticks) * 1000.0;
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

class FirstPaint final : public QObject
{
public:
    double atMs = -1;
    double mbAtPaint = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && atMs < 0) {
            atMs = msSinceProcessStart();
            mbAtPaint = peakMb();
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char **argv)
{
    const double atMain = msSinceProcessStart();
    QApplication app(argc, argv);
    const EngineProject project = engineProjectFor(QCoreApplication::applicationDirPath(), {});
    useProjectAssets(project);
    registerPlugins();

    HostWindow window(project);
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    if (!window.create(QStringLiteral("Luro Player"), QRect(10, 10, 1280, 720)))
        return 1;
    window.showWithContent();
    MpvLibrary::preloadInBackground();

    double engineMs = -1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (engineMs < 0 && MpvLibrary::isLoaded())
            engineMs = msSinceProcessStart();
        if (firstPaint.atMs >= 0 && engineMs >= 0)
            app.quit();
    });
    poll.start(5);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();

    const QJsonObject figures{{"to_main_ms", qRound(atMain)},
                              {"first_window_ms", qRound(firstPaint.atMs)},
                              {"first_window_mb", qRound(firstPaint.mbAtPaint)},
                              {"engine_loaded_ms", qRound(engineMs)},
                              {"peak_mb", qRound(peakMb())}};
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return firstPaint.atMs >= 0 ? 0 : 1;
}
