// luro-bench-start: times the player's start. The program starts itself again as the player (the
// same window, services and root view as LuroPlayer) and measures, from the moment it started that
// process, when the window is first painted and when the media engine's library, loaded in the
// background after that, is ready. Run it under Xvfb (xvfb-run) or with QT_QPA_PLATFORM=offscreen.
// One line of figures: {"first_window_ms", "engine_loaded_ms", "window_rss_mb", "runs"}, medians.

#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"

#include "platform/media/mpv_library.h"
#include "platform/platform_services.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

namespace {

const char kChildFlag[] = "--as-player";

double residentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Reports the first paint of any widget of the window on standard output.
class FirstPaint final : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            seen = true;
            std::printf("window %.1f\n", residentMb());
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

int runAsPlayer(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    app.installEventFilter(&firstPaint);
    const EngineProject project = engineProjectFor(QCoreApplication::applicationDirPath(), {});
    useProjectAssets(project);
    ServiceRegistry services;
    registerPlugins(services);
    HostWindow window(project);
    if (!window.create(QStringLiteral("Luro Player"), QRect(10, 10, 1280, 720)))
        return 1;
    window.showWithContent();
    QTimer::singleShot(0, &app, [] { MpvLibrary::preloadInBackground(); });

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (firstPaint.seen && MpvLibrary::isLoaded()) {
            std::printf("engine\n");
            std::fflush(stdout);
            app.quit();
        }
    });
    poll.start(2);
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    return app.exec();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runAsPlayer(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = 7;
    std::vector<double> window, engine, rss;
    for (int run = 0; run < runs; ++run) {
        QProcess player;
        player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        player.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        while (player.state() != QProcess::NotRunning || player.canReadLine()) {
            if (!player.canReadLine() && !player.waitForReadyRead(20000))
                break;
            while (player.canReadLine()) {
                const QByteArray line = player.readLine().trimmed();
                if (line.startsWith("window ")) {
                    window.push_back(clock.nsecsElapsed() / 1e6);
                    rss.push_back(line.mid(7).toDouble());
                } else if (line == "engine") {
                    engine.push_back(clock.nsecsElapsed() / 1e6);
                }
            }
        }
        player.waitForFinished(20000);
    }
    const QJsonObject figures{{"first_window_ms", qRound(median(window))},
                              {"engine_loaded_ms", qRound(median(engine))},
                              {"window_rss_mb", qRound(median(rss))},
                              {"runs", runs}};
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return window.size() == runs ? 0 : 1;
}
