#include "services/backup/backup_platform_io.h"

#include "platform/app_paths.h"
#include "services/backup/backup_formats.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace BackupPlatformIo {

QString place()
{
    return QStringLiteral("Documents \u203A Luro");
}

QString backupFolder()
{
    return AppPaths::documents();
}

QString automaticFilePath()
{
    return backupFolder() + QStringLiteral("/luro-master-profile.luro");
}

bool writeAutomatic(const QByteArray &bytes)
{
    if (!QDir().mkpath(backupFolder()))
        return false;
    QSaveFile file(automaticFilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The sealed file is the user's own: nobody else needs to read it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

std::optional<QByteArray> readCapped(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > BackupFormats::kLargestFile)
        return std::nullopt;
    // Read one byte past the cap, so that a file that grew after the size check is refused too.
    QByteArray bytes = file.read(BackupFormats::kLargestFile + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > BackupFormats::kLargestFile)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readAutomatic()
{
    if (!QFileInfo(automaticFilePath()).isFile())
        return std::nullopt;
    return readCapped(automaticFilePath());
}

bool deleteAutomatic()
{
    const QString path = automaticFilePath();
    if (!QFileInfo::exists(path))
        return true;
    return QFile::remove(path);
}

} // namespace BackupPlatformIo
