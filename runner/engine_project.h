#pragma once

#include <QString>
#include <QStringList>

// What the program hands the application library at start: where its data lies beside the program
// and the arguments it was started with. Made once by the program; UI thread.
struct EngineProject {
    QString assetFolder;     // "data/assets" beside the program
    QString icuDataPath;     // "data/icudtl.dat" beside the program
    QString libraryPath;     // "data/app.so" beside the program
    QStringList arguments;   // the process arguments without the program name
};

// The project for a program living in programDir. The data paths are resolved against the
// program's own folder, never the working folder, so a start from a shortcut or from another
// folder finds them.
EngineProject engineProjectFor(const QString &programDir, const QStringList &arguments = {});

// Makes the project's asset folder the application's asset root when it exists; otherwise the
// root stays as it was. Returns whether it was taken.
bool useProjectAssets(const EngineProject &project);
