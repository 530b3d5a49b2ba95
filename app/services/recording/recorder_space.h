#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// A place that can hold recordings or the rewind buffer.
struct RecordVolume
{
    QString path;
    QString label;          // shown for it: the path itself
    qint64 freeBytes = -1;  // free bytes of its drive, -1 without a figure
    bool removable = false; // never on this platform
};

// Drive free space and recording places. Process-wide operations, UI thread; the free-space
// question runs off the UI thread (a statfs on Linux, a child process on Windows).
namespace Recorder {

// Free bytes of the drive that holds the folder, -1 when there is no figure. Never fails.
QCoro::Task<qint64> freeBytesAt(QString path);
// The default recording folder: Documents/Luro/Recordings.
QString defaultWindowsFolder();
// One place: the given folder or the default one. Empty on failure.
QCoro::Task<QList<RecordVolume>> volumes(std::optional<QString> windowsFolder = std::nullopt);

// The drive letter of a path that starts with "X:" (a letter and a colon), or none (a network
// path, a Unix path, anything else).
std::optional<QChar> driveLetterOf(const QString &path);

// How long the child-process query may take before it counts as no figure.
inline constexpr std::chrono::milliseconds kFreeBytesTimeLimit{5000};
// The child-process query: runs the program without a shell and reads a decimal integer
// from its standard output; -1 when it cannot start, prints no integer or is still running
// after the limit (it is then killed).
QCoro::Task<qint64> freeBytesFromProcess(QString program, QStringList arguments,
                                         std::chrono::milliseconds limit = kFreeBytesTimeLimit);
// Runs a program with arguments and answers its free-byte figure; freeBytesFromProcess by default.
using FreeBytesRunner = std::function<QCoro::Task<qint64>(QString program, QStringList arguments)>;
// The Windows way: asks `powershell` for the free bytes of the path's drive; -1 for a path
// without a drive letter (the runner is then never started) or when the runner fails.
QCoro::Task<qint64> windowsFreeBytes(QString path, FreeBytesRunner runner = {});
// The arguments asking Windows PowerShell for a drive's free bytes.
QStringList powershellFreeArguments(QChar letter);
// A decimal integer from a child's output, trimmed; -1 when it is none.
qint64 parseFreeBytes(const QByteArray &output);

} // namespace Recorder
