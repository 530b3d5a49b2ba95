#pragma once

#include "services/guide/gprog.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A guide read back from its cache file: the programmes in file order and the time the file
// was encoded.
struct CachedGuide
{
    GProgList progs;
    qint64 atMs = 0; // milliseconds since 1970
};

// The full guide's cache file of one source: a named store file holding
// {"v":1,"at":<ms>,"p":[[channel, title, desc, start, stop, cats], ...]}. The text is encoded and
// decoded by the callers' background workers; the file goes through the store backend, whose
// writes of one name run one after another and replace the file atomically.
class GuideCache
{
public:
    GuideCache() = delete;

    // "guide_" and the FNV-1a 32-bit hash of the cache id's UTF-8 bytes in lower-case hex
    // without leading zeros ("abc" gives "guide_1a47e90b"). Any thread.
    static QString cacheName(const QString &cacheId);

    // The file text, keys in the order v, at, p, byte for byte as a compact JSON document
    // writes it. Any thread.
    static QByteArray encode(const GProgList &progs, qint64 atMs);
    // The programmes whose stop is after windowStart, or none for anything that is not a
    // version-1 guide text (UTF-8, a byte-order mark allowed) with well-formed rows. Read as it
    // is scanned, without a JSON document. Any thread.
    static std::optional<CachedGuide> decode(const QByteArray &text, qint64 windowStart);

    // The stored bytes (checked as UTF-8 by decode), or none when there is no file, it is
    // shorter than 10 bytes or it cannot be read. Never throws. UI thread.
    static QCoro::Task<std::optional<QByteArray>> readBytes(QString name);
    // Writes the text; a failure is swallowed and leaves the old file. UI thread.
    static QCoro::Task<void> writeText(QString name, QByteArray text);
};
