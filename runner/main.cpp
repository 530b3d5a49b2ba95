/*
 * Brings the program up in a fixed order: application object, project and asset root, services,
 * the window with its content, and last the event loop. The services are registered before the
 * window is created because its creation looks up the video output among them. Closing the window
 * ends the loop.
 */
#include "engine_project.h"
#include "host_window.h"
#include "register_plugins.h"
#include "runner_rules.h"

#include "platform/media/engine_heaps.h"
#include "platform/media/media_services.h"
#include "platform/platform_services.h"
#include "ui/screens/root/error_hooks.h"

#include <QApplication>
#include <QTimer>

#ifdef Q_OS_WIN
#include "windows/com_apartment.h"
#include "windows/win32_command_line.h"
#include "windows/win32_console.h"
#include "windows/windows_host.h"
#endif

namespace {

const RunnerRules::WindowFrame kWindowFrame{10, 10, 1280, 720};

QStringList programArguments()
{
#ifdef Q_OS_WIN
    QStringList arguments;
    for (const std::string &argument : Win32CommandLine::arguments())
        arguments << QString::fromStdString(argument);
    return arguments;
#else
    // Needs the application object, which main makes before calling this.
    return QCoreApplication::arguments().mid(1);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    EngineHeaps::limitArenas();
#ifdef Q_OS_WIN
    Win32Console::attach();
    const ComApartment apartment;
#endif
    // Errors thrown out of event handlers reach the program's error hooks, not the end of the process.
    LuroApplication app(argc, argv);

    const EngineProject project = engineProjectFor(QCoreApplication::applicationDirPath(), programArguments());
    useProjectAssets(project);

    // Declared before the window, so it is destroyed after it.
    ServiceRegistry services;
    registerPlugins(services);
    HostWindow window(project);
    const QRect frame(kWindowFrame.x, kWindowFrame.y, kWindowFrame.width, kWindowFrame.height);
    // Without a root view the program ends with code 1 before the window is shown.
    if (!window.create(QStringLiteral("Luro Player"), frame))
        return 1;
#ifdef Q_OS_WIN
    const WindowsHost windowsHost(window, kWindowFrame);
#endif
    QObject::connect(&window, &HostWindow::closed, &app, &QCoreApplication::quit);
    window.showWithContent();
    // The media engine's library is large: load it once the window is up, not before.
    QTimer::singleShot(0, &app, [] {
        // Runs only once the event loop turns; without a registered engine nothing is loaded.
        if (auto *engine = PlatformServices::get<MediaEngineService>(PlatformServices::Slot::MediaEngine))
            engine->preload();
    });
    app.exec();
    return 0;
}
