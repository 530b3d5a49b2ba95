/*
 * Builds the player's folder paths, creating and restricting its private folders on each request,
 * while the documents and temporary paths are only returned.
 */
#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The player's own folders hold logins and stream addresses: owner only.
QString ensuredPrivate(const QString &path)
{
    QDir().mkpath(path);
    // Must follow mkpath, since the folder has to exist; on Unix a folder without the execute
    // right cannot be entered.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString &assetRootValue()
{
    // Created on first use and returned by reference, so a root set later applies to the next
    // asset path.
    static QString root = QStringLiteral(LURO_ASSET_DIR);
    return root;
}

} // namespace

namespace AppPaths {

QString applicationSupport()
{
    return ensuredPrivate(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/LuroPlayer"));
}

QString storeFolder()
{
    return ensuredPrivate(applicationSupport() + QStringLiteral("/luro"));
}

QString documents()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Luro");
}

QString temporary()
{
    return QDir::tempPath();
}

QString assetRoot()
{
    return assetRootValue();
}

void setAssetRoot(const QString &path)
{
    assetRootValue() = path;
}

QString asset(const QString &relativePath)
{
    return assetRootValue() + u'/' + relativePath;
}

} // namespace AppPaths
