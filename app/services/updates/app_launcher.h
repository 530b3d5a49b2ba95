#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// An outside app: its display name, its Android package ids and an optional store or web link.
struct ExternalApp
{
    QString name;
    QStringList packages;
    std::optional<QUrl> link;

    bool operator==(const ExternalApp &) const = default;
};

// An app whose name and only package id are the package id, without a link.
ExternalApp appFromPackage(const QString &package);

enum class LaunchResult { opened, sentToStore, unsupported };

// Starts outside apps. On this desktop platform only Netflix is handled, by opening its web
// page through the registered link launcher; every other app, and a page the launcher could not
// open, is unsupported. UI thread only.
class AppLauncher
{
public:
    AppLauncher() = delete;

    static LaunchResult open(const ExternalApp &app);
    // Opens an http or https address (trimmed) in the system browser through the registered
    // link launcher; false for any other text, without a launcher or when it could not open it.
    static bool openLink(const QString &link);
    // Package id to app name of the video players installed: none can be asked for here.
    static QMap<QString, QString> installedPlayers() { return {}; }
    // The web page Netflix opens on.
    static QUrl netflixPage();
};
