#include "services/updates/app_launcher.h"

#include "platform/platform_services.h"

namespace {

bool isNetflix(const ExternalApp &app)
{
    return app.packages.contains(QLatin1String("com.netflix.mediaclient"))
        || app.packages.contains(QLatin1String("com.netflix.ninja"));
}

} // namespace

ExternalApp appFromPackage(const QString &package)
{
    return ExternalApp{package, {package}, std::nullopt};
}

QUrl AppLauncher::netflixPage()
{
    return QUrl(QStringLiteral("https://www.netflix.com/"));
}

LaunchResult AppLauncher::open(const ExternalApp &app)
{
    if (!isNetflix(app))
        return LaunchResult::unsupported;
    auto *links = PlatformServices::get<LinkLauncher>(PlatformServices::Slot::LinkLauncher);
    return links && links->openUrl(netflixPage()) ? LaunchResult::opened : LaunchResult::unsupported;
}
