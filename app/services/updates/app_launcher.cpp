/*
 * Opens web addresses through the registered link launcher and maps outside apps onto that path.
 * An app is recognised by its package ids, not by its display name, and anything unrecognised is
 * reported as unsupported.
 */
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
    return QUrl(QStringLiteral("https://www.netflix.com/browse"));
}

bool AppLauncher::openLink(const QString &link)
{
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return false;
    auto *links = PlatformServices::get<LinkLauncher>(PlatformServices::Slot::LinkLauncher);
    return links && links->openUrl(url);
}

LaunchResult AppLauncher::open(const ExternalApp &app)
{
    if (!isNetflix(app))
        return LaunchResult::unsupported;
    return openLink(netflixPage().toString()) ? LaunchResult::opened : LaunchResult::unsupported;
}
