#include "ui/kit/widgets/asset_picture.h"

#include "platform/app_paths.h"

#include <QHash>

const QImage &AssetPicture::of(const QString &path)
{
    static QHash<QString, QImage> cache; // by file path: a test may move the assets folder
    const QLatin1String prefix("assets/");
    const QString file = AppPaths::asset(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
    auto it = cache.find(file);
    if (it == cache.end())
        it = cache.insert(file, QImage(file));
    return *it;
}
