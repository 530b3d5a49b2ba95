#include "engine_project.h"

#include <QDir>

namespace {

const QString kDataFolder = QStringLiteral("data");

QString besideProgram(const QDir &programDir, const QString &name)
{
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
