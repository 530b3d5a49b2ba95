#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

// A rewind buffer on disk for the full-screen player on a live channel: planned by plan() and
// applied by tunePlayer(). Immutable. UI thread only.
class Timeshift
{
public:
    static constexpr qint64 kBytesPerMinute = 75LL * 1024 * 1024;
    static constexpr qint64 kMinFreeBytes = 400LL * 1024 * 1024;
    // The buffer folder in the temporary folder when there is no recording folder.
    static constexpr const char *kTempFolderName = "luro-timeshift";

    Timeshift(QString dir, qint64 bytes, int minutes) : m_dir(std::move(dir)), m_bytes(bytes), m_minutes(minutes) {}

    const QString &dir() const { return m_dir; }
    qint64 bytes() const { return m_bytes; }
    int minutes() const { return m_minutes; }

    // The properties that turn the buffer on, in the order they are set.
    QList<QPair<QString, QString>> gate() const;
    // The sizes of the buffer, in the order they are set.
    QList<QPair<QString, QString>> sizes() const;

    // Where a plan looks for room. Defaults: the drive's free bytes from the recorder and the
    // platform's temporary folder.
    struct Places
    {
        std::function<QCoro::Task<qint64>(QString)> freeBytesAt;
        QString tempFolder;
    };
    static Places defaultPlaces();

    // The buffer for `minutes` of rewind, or none. Never fails.
    static QCoro::Task<std::optional<Timeshift>> plan(int minutes, bool isTv, std::optional<QString> recordFolder,
                                                      Places places = defaultPlaces());
    // Whether a TV-class screen has a removable place for the buffer.
    static QCoro::Task<bool> tvHasStorage();

private:
    // Empties our own buffer folder, or makes it (for this user only). False when the path
    // holds something that is not ours.
    static bool fresh(const QString &path);

    QString m_dir;
    qint64 m_bytes;
    int m_minutes;
};
