#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

// The recording's file could not be made, written or closed.
class RecordFileError : public LuroError
{
public:
    RecordFileError(const QString &file, const QString &why);
};

// A recording's file opened for appending, whose writes run on a background worker so that a
// drive that holds writes back (as Linux does when much is waiting to reach the disk) never
// holds up the UI thread. Writes are unbuffered and one at a time; closing waits for a write
// under way, so the file keeps every chunk handed to it. UI thread only.
class RecordFile
{
public:
    // Makes the folder and opens the file; raises RecordFileError.
    explicit RecordFile(const QString &path);
    // Closes it, after a write under way.
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    // Appends the chunk on a worker and completes once it is written; raises RecordFileError for
    // a failed or short write, or a file already closed. One write at a time.
    QCoro::Task<void> write(QByteArray chunk);
    // Flushes and closes; raises RecordFileError when either fails. Closing again does nothing.
    void close();

private:
    struct Device;
    QString m_path;
    std::shared_ptr<Device> m_device;
};
