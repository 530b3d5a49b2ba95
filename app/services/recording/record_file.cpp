#include "services/recording/record_file.h"

#include "platform/background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

RecordFileError::RecordFileError(const QString &file, const QString &why)
    : LuroError(QStringLiteral("Cannot write the recording ") + QFileInfo(file).fileName() + QStringLiteral(": ")
                + why)
{
}

// The file as the UI thread and the worker writing it share it: the lock is held for one write
// or for the close.
struct RecordFile::Device
{
    QMutex lock;
    QFile file;
};

RecordFile::RecordFile(const QString &path) : m_path(path), m_device(std::make_shared<Device>())
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw RecordFileError(path, QStringLiteral("its folder cannot be made"));
    m_device->file.setFileName(path);
    // Unbuffered: every chunk reaches the file as it is written, and nothing waits in memory
    // when the program ends.
    if (!m_device->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        throw RecordFileError(path, m_device->file.errorString());
}

RecordFile::~RecordFile()
{
    const QMutexLocker hold(&m_device->lock);
    m_device->file.close();
}

QCoro::Task<void> RecordFile::write(QByteArray chunk)
{
    auto job = [device = m_device, chunk = std::move(chunk)]() -> QString {
        const QMutexLocker hold(&device->lock);
        if (!device->file.isOpen())
            return QStringLiteral("the file is closed");
        if (device->file.write(chunk) != chunk.size())
            return device->file.errorString();
        return {};
    };
    const QString path = m_path; // the file may be gone when the write ends
    auto writing = runInBackground(std::move(job));
    const QString failure = co_await std::move(writing);
    if (!failure.isEmpty())
        throw RecordFileError(path, failure);
}

void RecordFile::close()
{
    const QMutexLocker hold(&m_device->lock);
    QFile &file = m_device->file;
    if (!file.isOpen())
        return;
    const bool flushed = file.flush();
    file.close();
    if (!flushed || file.error() != QFileDevice::NoError)
        throw RecordFileError(m_path, file.errorString());
}
