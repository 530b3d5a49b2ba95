#include "services/playback/timeshift.h"

#include "services/recording/recorder_space.h"

#include <QDir>
#include <QFileInfo>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

QList<QPair<QString, QString>> Timeshift::gate() const
{
    return {{QStringLiteral("cache-on-disk"), QStringLiteral("yes")}, {QStringLiteral("demuxer-cache-dir"), m_dir}};
}

QList<QPair<QString, QString>> Timeshift::sizes() const
{
    const QString bytes = QString::number(m_bytes);
    const QString secs = QString::number(static_cast<qint64>(m_minutes) * 60);
    return {{QStringLiteral("demuxer-max-bytes"), bytes},
            {QStringLiteral("demuxer-max-back-bytes"), bytes},
            {QStringLiteral("demuxer-readahead-secs"), secs},
            {QStringLiteral("cache-secs"), secs}};
}

Timeshift::Places Timeshift::defaultPlaces()
{
    return {[](QString path) { return Recorder::freeBytesAt(std::move(path)); }, QDir::tempPath()};
}

namespace {

// Whether this user owns the file (always on systems without owners in the file system).
bool ownedByUs(const QFileInfo &info)
{
#if defined(Q_OS_UNIX)
    return info.ownerId() == ::getuid();
#else
    Q_UNUSED(info);
    return true;
#endif
}

} // namespace

bool Timeshift::fresh(const QString &path)
{
    const QFileInfo folder(path);
    if (!folder.exists() && !folder.isSymLink()) {
        if (!QDir().mkpath(path))
            return false;
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return true;
    }
    // The temporary folder is shared: a link, a file or a folder of someone else under our
    // name is left alone, and so is anything inside that is not ours.
    if (folder.isSymLink() || !folder.isDir() || !ownedByUs(folder))
        return false;
    const auto entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!ownedByUs(entry))
            continue;
        // A failed deletion is skipped; a link goes, never what it points to.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
    return true;
}

QCoro::Task<std::optional<Timeshift>> Timeshift::plan(int minutes, bool isTv, std::optional<QString> recordFolder,
                                                       Places places)
{
    if (minutes <= 0)
        co_return std::nullopt;
    try {
        qint64 budget = static_cast<qint64>(minutes) * kBytesPerMinute;
        QString folder;
        if (recordFolder)
            folder = recordFolder->trimmed();
        if (!folder.isEmpty()) {
            if (!QFileInfo(folder).isDir())
                co_return std::nullopt;
            const QString dir = QDir(folder).filePath(QStringLiteral(".luro-rewind"));
            if (!QDir().mkpath(dir))
                co_return std::nullopt;
            qint64 free = -1;
            if (places.freeBytesAt) {
                QCoro::Task<qint64> query = places.freeBytesAt(dir);
                free = co_await std::move(query);
            }
            if (free >= 0)
                budget = free < kMinFreeBytes ? 0 : std::min(budget, free / 2);
            if (budget <= 0)
                co_return std::nullopt;
            co_return Timeshift(dir, budget, minutes);
        }
        if (isTv)
            co_return std::nullopt;
        // The temporary folder is emptied for the buffer, but its free space is never measured,
        // and without a figure there is no buffer.
        fresh(QDir(places.tempFolder).filePath(QLatin1String(kTempFolderName)));
        co_return std::nullopt;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> Timeshift::tvHasStorage()
{
    try {
        QCoro::Task<QList<RecordVolume>> listing = Recorder::volumes();
        const QList<RecordVolume> volumes = co_await std::move(listing);
        for (const RecordVolume &v : volumes) {
            if (v.removable)
                co_return true;
        }
    } catch (...) {
    }
    co_return false;
}
