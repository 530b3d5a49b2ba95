/*
 * Finds the free bytes of the drive that holds a folder, with -1 standing for unknown, and names
 * the default recording folder. On Windows the path is cut down to its drive letter, a PowerShell
 * child is asked about it and its output is parsed; elsewhere QStorageInfo is asked on a
 * background worker. Either way the caller awaits the answer and its thread is not blocked.
 * Callers have to test for a negative figure before comparing it with a limit.
 */
#include "services/recording/recorder_space.h"

#include "platform/background.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <QPromise>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

namespace Recorder {

// "D:\TV" gives D, while "\\server\share" and "/home" give nothing, which windowsFreeBytes()
// answers with -1. Only the ASCII letters count, in either case.
std::optional<QChar> driveLetterOf(const QString &path)
{
    // Only "X:" goes into the child's command line: the letter is all of it that is used.
    if (path.size() < 2 || path.at(1) != QLatin1Char(':'))
        return std::nullopt;
    const char16_t c = path.at(0).unicode();
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return path.at(0);
    return std::nullopt;
}

// The letter is put into the command as it stands, so it must be one that driveLetterOf()
// accepted; D makes "(Get-PSDrive -Name D).Free".
QStringList powershellFreeArguments(QChar letter)
{
    return {QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
            QStringLiteral("(Get-PSDrive -Name ") + letter + QStringLiteral(").Free")};
}

qint64 parseFreeBytes(const QByteArray &output)
{
    const QByteArray text = output.trimmed();
    if (text.isEmpty())
        return -1;
    // toLongLong() would also take a sign, so the digits are checked first: "1024\r\n" gives 1024,
    // but "-5" and "1,024" give -1. A number too large for qint64 fails the conversion and gives
    // -1 as well.
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

// The process has no parent and is deleted by settle(). Its signals and the deadline need the
// event loop of the calling thread.
static QFuture<qint64> startFreeBytesProcess(const QString &program, const QStringList &arguments,
                                             std::chrono::milliseconds limit)
{
    auto promise = std::make_shared<QPromise<qint64>>();
    promise->start();
    QFuture<qint64> future = promise->future();
    auto *process = new QProcess;
    // The first outcome wins. A crash reports both an error and a finish, and a kill at the
    // deadline is followed by signals of its own; these later calls find the future finished and
    // change nothing.
    auto settle = [promise, process](qint64 value) {
        if (promise->future().isFinished())
            return;
        promise->addResult(value);
        promise->finish();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [process, settle] { settle(parseFreeBytes(process->readAllStandardOutput())); });
    // A program that cannot be started never emits finished(), so without this the answer would
    // wait for the deadline. Other errors are left to finished() or the deadline.
    QObject::connect(process, &QProcess::errorOccurred, process, [settle](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            settle(-1);
    });
    // A child that hangs would hold up whoever waits for the figure.
    auto *deadline = new QTimer(process);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, process, [process, settle] {
        process->kill();
        settle(-1);
    });
    // Error text stays out of standard output, where it would make the figure unreadable to
    // parseFreeBytes().
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments, QIODevice::ReadOnly);
    deadline->start(limit);
    return future;
}

QCoro::Task<qint64> freeBytesFromProcess(QString program, QStringList arguments, std::chrono::milliseconds limit)
{
    QFuture<qint64> answer = startFreeBytesProcess(program, arguments, limit);
    const qint64 free = co_await answer;
    co_return free;
}

// A runner, when given, takes the place of the real child process but gets the same program and
// arguments. Whatever either of them throws becomes -1.
QCoro::Task<qint64> windowsFreeBytes(QString path, FreeBytesRunner runner)
{
    const auto letter = driveLetterOf(path);
    if (!letter)
        co_return -1;
    QStringList arguments = powershellFreeArguments(*letter);
    try {
        if (!runner) {
            QCoro::Task<qint64> query = freeBytesFromProcess(QStringLiteral("powershell"), std::move(arguments));
            const qint64 free = co_await std::move(query);
            co_return free;
        }
        QCoro::Task<qint64> query = runner(QStringLiteral("powershell"), std::move(arguments));
        const qint64 free = co_await std::move(query);
        co_return free;
    } catch (...) {
        co_return -1;
    }
}

QCoro::Task<qint64> freeBytesAt(QString path)
{
#if defined(Q_OS_WIN)
    QCoro::Task<qint64> query = windowsFreeBytes(std::move(path));
    const qint64 free = co_await std::move(query);
    co_return free;
#else
    // Asking a slow or sleeping drive can block, so it is done on a worker; the path is copied
    // into the job.
    auto job = [path]() -> qint64 {
        if (path.isEmpty())
            return -1;
        QStorageInfo info(path);
        if (!info.isValid() || !info.isReady())
            return -1;
        // The bytes this user may use, which can be fewer than all the free ones where the file
        // system keeps a reserve.
        return info.bytesAvailable();
    };
    // The worker's future is made in a statement of its own: GCC 12 destroys a temporary
    // functor inside a co_await expression twice.
    QFuture<qint64> measured = QtConcurrent::run(&backgroundPool(), std::move(job));
    const qint64 free = co_await measured;
    co_return free;
#endif
}

// Only builds the path and makes no folder. RecordEngine falls back on it on every platform when
// its options name no folder.
QString defaultWindowsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QStringLiteral("Luro/Recordings"));
}

// The list holds one entry, for the given folder or the default one. An unknown figure still gives
// that entry, with -1 as its free bytes; only an exception gives an empty list.
QCoro::Task<QList<RecordVolume>> volumes(std::optional<QString> windowsFolder)
{
    try {
        // (No conditional expression with a text here: GCC 12 mishandles its temporary in a coroutine.)
        QString path = defaultWindowsFolder();
        if (windowsFolder)
            path = *windowsFolder;
        QCoro::Task<qint64> query = freeBytesAt(path);
        const qint64 free = co_await std::move(query);
        co_return QList<RecordVolume>{RecordVolume{path, path, free, false}};
    } catch (...) {
        co_return {};
    }
}

} // namespace Recorder
