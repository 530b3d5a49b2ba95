/*
 * Derives the data paths from the program's folder as plain text, without looking at the disk;
 * only the asset folder is checked, when it is offered as the asset root.
 */
#include "engine_project.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDataFolder = QStringLiteral("data");

QString besideProgram(const QDir &programDir, const QString &name)
{
    // For "/opt/luro" and "app.so" this gives "/opt/luro/data/app.so".
    return QDir::cleanPath(programDir.absoluteFilePath(kDataFolder + u'/' + name));
}

} // namespace

EngineProject engineProjectFor(const QString &programDir, const QStringList &arguments)
{
    const QDir dir(programDir);
    return EngineProject{
        besideProgram(dir, QStringLiteral("assets")),
        besideProgram(dir, QStringLiteral("icudtl.dat")),
        besideProgram(dir, QStringLiteral("app.so")),
        arguments,
    };
}

bool useProjectAssets(const EngineProject &project)
{
    if (!QFileInfo(project.assetFolder).isDir())
        return false;
    AppPaths::setAssetRoot(project.assetFolder);
    return true;
}
