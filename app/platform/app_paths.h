#pragma once

#include <QString>

// The folders the player keeps its files in. Any thread.
namespace AppPaths {

// The application-support folder (created on demand).
QString applicationSupport();

// The folder of the named JSON stores and caches: "luro" inside the application-support folder.
QString storeFolder();

// The folder "Luro" inside the user's documents folder (backups).
QString documents();

// The temporary folder.
QString temporary();

// Root of the shipped assets ("i18n/de.json" lives below it). The runner sets it to the
// "data/assets" folder beside the program; until then it is the source tree's assets folder.
QString assetRoot();
void setAssetRoot(const QString &path);
QString asset(const QString &relativePath);

} // namespace AppPaths
