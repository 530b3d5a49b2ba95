#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <optional>

// What the cache files of catalogues and guides share: the name made from a source's cache id,
// the version-1 head {"v":1,"at":<ms>,...} and the reading of the stored text. Everything but
// readText is pure and may run on any thread; readText is started on the UI thread.
namespace CacheFile {

// Fewer bytes (or characters) are no cache file.
inline constexpr qsizetype kShortest = 10;

// The prefix followed by the FNV-1a 32-bit hash of the cache id's UTF-8 bytes in lower-case hex
// without leading zeros.
QString name(QStringView prefix, const QString &cacheId);

// The start of a cache text, `{"v":1,"at":<ms>`; the caller appends its own keys and the "}".
QByteArray head(qint64 atMs);

struct Opened
{
    QJsonObject object;
    qint64 atMs = 0;
};
// Whether an "at" time lies within the range of instants a date can hold.
bool isValidAt(qint64 atMs);

// The object of a version-1 cache text with a readable "at"; none for anything else.
std::optional<Opened> open(const QByteArray &text);

// The stored text, or none when the file is missing, shorter than 10 characters or unreadable.
// Never throws.
QCoro::Task<std::optional<QString>> readText(QString name);
// The stored bytes (not checked as UTF-8), under the same rules as readText.
QCoro::Task<std::optional<QByteArray>> readBytes(QString name);

} // namespace CacheFile
