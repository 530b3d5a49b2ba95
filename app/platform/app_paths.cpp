#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString ensured(const QString &path)
{
    QDir().mkpath(path);
    return path;
}

QString &assetRootValue()
{
    static QString root = QStringLiteral(LURO_ASSET_DIR);
    return root;
}

} // namespace

namespace AppPaths {

QString applicationSupport()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/LuroPlayer"));
}

QString storeFolder()
{
    return ensured(applicationSupport() + QStringLiteral("/luro"));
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
