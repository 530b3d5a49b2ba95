#include "services/recording/recorder_space.h"

#include "platform/background.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>

namespace Recorder {

std::optional<QChar> driveLetterOf(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const char16_t c = path.at(0).unicode();
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return path.at(0);
    return std::nullopt;
}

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
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
    }
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : -1;
}

QCoro::Task<qint64> freeBytesFromProcess(QString program, QStringList arguments)
{
    try {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        auto wrapped = qCoro(process);
        if (!co_await wrapped.start(QIODevice::ReadOnly))
            co_return -1;
        co_await wrapped.waitForFinished(-1);
        co_return parseFreeBytes(process.readAllStandardOutput());
    } catch (...) {
        co_return -1;
    }
}

QCoro::Task<qint64> freeBytesAt(QString path)
{
#if defined(Q_OS_WIN)
    const auto letter = driveLetterOf(path);
    if (!letter)
        co_return -1;
    co_return co_await freeBytesFromProcess(QStringLiteral("powershell"), powershellFreeArguments(*letter));
#else
    try {
        co_return co_await runInBackground([path]() -> qint64 {
            if (path.isEmpty())
                return -1;
            QStorageInfo info(path);
            if (!info.isValid() || !info.isReady())
                return -1;
            return info.bytesAvailable();
        });
    } catch (...) {
        co_return -1;
    }
#endif
}

QString defaultWindowsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).filePath(QStringLiteral("Luro/Recordings"));
}

QCoro::Task<QList<RecordVolume>> volumes(std::optional<QString> windowsFolder)
{
    try {
        const QString path = windowsFolder ? *windowsFolder : defaultWindowsFolder();
        const qint64 free = co_await freeBytesAt(path);
        co_return QList<RecordVolume>{RecordVolume{path, path, free, false}};
    } catch (...) {
        co_return {};
    }
}

} // namespace Recorder
