#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files of the whole-profile backup: the automatic file "luro-master-profile.luro" in the
// folder "Luro" of the documents folder, and files the user picks. Each operation reports
// failure by its result and never throws; they block on the disk, so callers run them on a
// background worker. Any thread.
namespace BackupPlatformIo {

// How the backup folder is shown to the user.
QString place();
// The folder of the automatic file.
QString backupFolder();
QString automaticFilePath();

// Writes the automatic file atomically (the folder is made first; the old file stays whole
// until the new one is on disk); false on any error.
bool writeAutomatic(const QByteArray &bytes);
// The automatic file when it exists and is at most 20,000,000 bytes long.
std::optional<QByteArray> readAutomatic();
// True also when there was no file.
bool deleteAutomatic();
// A file of at most 20,000,000 bytes.
std::optional<QByteArray> readCapped(const QString &path);

} // namespace BackupPlatformIo
