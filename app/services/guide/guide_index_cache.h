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

// The full guide's cache file of one source: a named store file in a binary form of its own,
// each distinct text and list of categories stored once and every programme as a fixed-size row
// of their numbers, so that reading it back is little more than copying. The text is encoded and
// decoded by the callers' background workers; the file goes through the store backend, whose
// writes of one name run one after another and replace the file atomically.
//
// All numbers are little-endian:
//   "LGUIDE" 0x00 0x02            the form's mark and its version (2); a file of another form
//                                 (the version-1 JSON text of earlier releases) is no cache
//   at: i64                       milliseconds since 1970 when the file was encoded
//   texts, lists, rows: u32 each  how many of each follow
//   each text: u32 size, then     UTF-8 bytes; with the top bit of size set, that many UTF-16
//                                 units instead (a text that is not well-formed UTF-16 or that
//                                 opens with U+FEFF)
//   each list: u32 count, then    that many text numbers
//   each row: u32 channel, u32 title, u32 desc (0xFFFFFFFF: none), u32 cats (a list number),
//             i64 start, i64 stop
// and nothing after the last row.
class GuideCache
{
public:
    GuideCache() = delete;

    // "guide_" and the FNV-1a 32-bit hash of the cache id's UTF-8 bytes in lower-case hex
    // without leading zeros ("abc" gives "guide_1a47e90b"). Any thread.
    static QString cacheName(const QString &cacheId);

    // The file's bytes; texts and category lists in the order the rows first name them. Any
    // thread.
    static QByteArray encode(const GProgList &progs, qint64 atMs);
    // The programmes whose stop is after windowStart, each equal to the one encoded, texts that
    // repeat as one shared copy; or none for anything that is not a whole file of this form.
    // Any thread.
    static std::optional<CachedGuide> decode(const QByteArray &bytes, qint64 windowStart);

    // The stored bytes, or none when there is no file, it is shorter than 10 bytes or it cannot
    // be read. Never throws. UI thread.
    static QCoro::Task<std::optional<QByteArray>> readBytes(QString name);
    // Writes the bytes; a failure is swallowed and leaves the old file. UI thread.
    static QCoro::Task<void> writeText(QString name, QByteArray text);
};
