#pragma once

#include "services/storage/kv_backend_io.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// Small helpers over the store folder of the test's fresh HOME.
namespace StoreFiles {

inline QString path(const QString &name)
{
    return storeFilePath(name);
}

inline bool exists(const QString &name)
{
    return QFile::exists(path(name));
}

inline QByteArray read(const QString &name)
{
    QFile f(path(name));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

inline void write(const QString &name, const QByteArray &bytes)
{
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

// A folder where the store file should be makes every write of that name fail.
inline void blockWrites(const QString &name)
{
    QFile::remove(path(name));
    QDir().mkpath(path(name));
}

inline void unblockWrites(const QString &name)
{
    QDir(path(name)).removeRecursively();
}

} // namespace StoreFiles
