#pragma once

#include "luro_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

class QIODevice;

// Reads and writes of the application's own small files (preferences, store files, the artwork
// index). Blocking; any thread (background workers, and the UI thread only at quit).

// A local file could not be read or written; the message names the file and the reason.
class LocalFileError : public LuroError
{
public:
    using LuroError::LuroError;
};

// A local file larger than the reader's cap: it is reported and left unread.
class LocalFileTooLargeError : public LocalFileError
{
public:
    using LocalFileError::LocalFileError;
};

enum class FileAccess {
    Private, // the file 0600, missing folders 0700: files that may hold logins
    Shared,  // the usual permissions
};

// The whole file, at most maxBytes of it: a longer file raises LocalFileTooLargeError before
// anything is read (and so does one that grows past the cap while it is read). Raises
// LocalFileError for a missing or unreadable file.
QByteArray readLocalFile(const QString &path, qint64 maxBytes);

// Replaces the file at once with the bytes: they go to a temporary file beside it, reach the
// disk and take its place in one rename (QSaveFile), so a reader sees the old file or the new
// one, never a part, also where the target exists. Missing folders are made. Raises
// LocalFileError, leaving the old file as it was.
void writeLocalFileAtomically(const QString &path, QByteArrayView bytes, FileAccess access = FileAccess::Private);
// The same for content written piece by piece: write puts it into the temporary file; a write
// that fails there fails the whole, and the old file stays.
void writeLocalFileAtomically(const QString &path, const std::function<void(QIODevice &)> &write,
                              FileAccess access = FileAccess::Private);
// The same for a writer that goes on after a failure: logs it ("<owner>: <reason>") and gives false.
bool writeLocalFileOrLog(const QString &path, QByteArrayView bytes, FileAccess access, const char *owner);
