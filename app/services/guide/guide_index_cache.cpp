/*
 * Turns a programme list into a compact byte form and back, and passes those bytes to and from the
 * store. Encoding goes over the programmes first to number their texts and category lists, then
 * writes both tables ahead of the rows that refer to them. Reading follows the same order: it
 * fills the tables, then builds the rows from them, so repeated texts share one QString buffer.
 * Lengths, counts and numbers are checked before use, and one mismatch rejects the whole file. The
 * two directions must change together, field by field.
 */
#include "services/guide/guide_index_cache.h"

#include "services/storage/cache_file.h"
#include "services/storage/kv_backend_io.h"

#include <QByteArrayView>
#include <QHash>
#include <QtEndian>

#include <vector>

namespace {

constexpr char kMark[8] = {'L', 'G', 'U', 'I', 'D', 'E', '\0', '\x02'};
constexpr quint32 kUtf16Form = 0x8000'0000u;
constexpr quint32 kNoText = 0xFFFF'FFFFu;
// Four u32 numbers and two i64 times make 32 bytes. The reader checks the file's length against
// this, so it must match the row loops on both sides.
constexpr qsizetype kRowBytes = 4 * 4 + 2 * 8;

// A row as numbers, before it is written.
struct RowNumbers
{
    // Rows wait in this form because the tables come before them in the file and are complete only
    // after the last programme.
    quint32 channel, title, desc, cats;
    qint64 start, stop;
};

class Writer
{
public:
    void bytes(const void *data, qsizetype size) { m_out.append(static_cast<const char *>(data), size); }
    void u32(quint32 n)
    {
        const quint32 le = qToLittleEndian(n);
        bytes(&le, sizeof le);
    }
    void i64(qint64 n)
    {
        const qint64 le = qToLittleEndian(n);
        bytes(&le, sizeof le);
    }
    // UTF-8 holds no lone surrogate, and QString::fromUtf8 drops an opening U+FEFF: such texts
    // go as UTF-16.
    void text(const QString &text)
    {
        if (text.isValidUtf16() && !text.startsWith(QChar(0xFEFF))) {
            const QByteArray utf8 = text.toUtf8();
            u32(quint32(utf8.size()));
            bytes(utf8.constData(), utf8.size());
            return;
        }
        // The size counts UTF-16 units, not bytes: a single lone surrogate 0xD800 goes out as
        // 0x80000001 and then the bytes 00 D8.
        u32(kUtf16Form | quint32(text.size()));
        const qsizetype at = m_out.size();
        // Growing the buffer may move it, so the target pointer is taken after the resize.
        m_out.resize(at + 2 * text.size());
        qToLittleEndian<quint16>(text.utf16(), text.size(), m_out.data() + at);
    }
    void reserve(qsizetype size) { m_out.reserve(size); }
    QByteArray take() { return std::move(m_out); }

private:
    QByteArray m_out;
};

// Reads the file front to back; a read past its end gives zeros and fails the whole read.
class Reader
{
public:
    // Holds a view, not a copy: the bytes must outlive the reader.
    explicit Reader(QByteArrayView in) : m_p(in.data()), m_end(in.data() + in.size()) {}

    bool ok() const { return m_ok; }
    qsizetype remaining() const { return m_end - m_p; }
    QByteArrayView bytes(qsizetype size)
    {
        if (size > remaining()) {
            // The flag is never set back, so a caller may do several reads and check ok() once
            // after them.
            m_ok = false;
            m_p = m_end;
            return {};
        }
        const QByteArrayView out(m_p, size);
        m_p += size;
        return out;
    }
    quint32 u32()
    {
        const QByteArrayView b = bytes(4);
        return b.isEmpty() ? 0 : qFromLittleEndian<quint32>(b.data());
    }
    qint64 i64()
    {
        const QByteArrayView b = bytes(8);
        return b.isEmpty() ? 0 : qFromLittleEndian<qint64>(b.data());
    }
    // A count of items of at least `least` bytes each that the rest of the file can hold.
    std::optional<quint32> count(qsizetype least)
    {
        const quint32 n = u32();
        // Dividing what remains, instead of multiplying the count, cannot overflow. With 40 bytes
        // left and items of 4, a count of 10 passes and 11 fails.
        if (!m_ok || qsizetype(n) > remaining() / least)
            return std::nullopt;
        return n;
    }
    std::optional<QString> text()
    {
        const quint32 head = u32();
        const qsizetype size = head & ~kUtf16Form;
        if (!(head & kUtf16Form)) {
            const QByteArrayView utf8 = bytes(size);
            // An empty text is a valid read of zero bytes, so failure is told by the flag and not
            // by an empty view.
            return m_ok ? std::optional(QString::fromUtf8(utf8)) : std::nullopt;
        }
        const QByteArrayView units = bytes(2 * size);
        if (!m_ok)
            return std::nullopt;
        QString out(size, Qt::Uninitialized);
        qFromLittleEndian<quint16>(units.data(), size, out.data());
        return out;
    }

private:
    const char *m_p;
    const char *const m_end;
    bool m_ok = true;
};

// Numbers each distinct value in the order it is first given.
template<typename T>
class Numbering
{
public:
    quint32 of(const T &value)
    {
        if (const auto it = m_numbers.constFind(value); it != m_numbers.cend())
            return *it;
        const auto number = quint32(m_values.size());
        m_numbers.insert(value, number);
        m_values.push_back(value);
        return number;
    }
    // In number order.
    const std::vector<T> &values() const { return m_values; }

private:
    QHash<T, quint32> m_numbers;
    std::vector<T> m_values;
};

std::optional<CachedGuide> read(QByteArrayView file, qint64 windowStart)
{
    Reader in(file);
    // A file shorter than the mark gives an empty view here, which differs from the mark as well.
    if (in.bytes(sizeof kMark) != QByteArrayView(kMark, sizeof kMark))
        return std::nullopt;
    CachedGuide out;
    out.atMs = in.i64();
    const quint32 textCount = in.u32();
    const quint32 listCount = in.u32();
    const quint32 rowCount = in.u32();
    // Each text and each list takes at least its 4-byte size, which bounds both counts before
    // memory is reserved for them.
    if (!in.ok() || !CacheFile::isValidAt(out.atMs) || qsizetype(textCount) > in.remaining() / 4
        || qsizetype(listCount) > in.remaining() / 4)
        return std::nullopt;

    std::vector<QString> texts;
    texts.reserve(textCount);
    for (quint32 i = 0; i < textCount; ++i) {
        std::optional<QString> text = in.text();
        if (!text)
            return std::nullopt;
        texts.push_back(std::move(*text));
    }
    std::vector<QStringList> lists;
    lists.reserve(listCount);
    for (quint32 i = 0; i < listCount; ++i) {
        const std::optional<quint32> size = in.count(4);
        if (!size)
            return std::nullopt;
        QStringList list;
        list.reserve(*size);
        for (quint32 c = 0; c < *size; ++c) {
            const quint32 id = in.u32();
            // The count check above has shown that these numbers are there to read, so just their
            // range is left to test.
            if (id >= textCount)
                return std::nullopt;
            list.append(texts[id]);
        }
        lists.push_back(std::move(list));
    }

    // The rows must fill the rest exactly. This rejects cut-off files and trailing bytes, bounds
    // the reservation below and lets the row loop read without checking for the end.
    if (!in.ok() || in.remaining() != qsizetype(rowCount) * kRowBytes)
        return std::nullopt;
    out.progs.reserve(rowCount);
    for (quint32 i = 0; i < rowCount; ++i) {
        // The variables of one declaration are initialised from left to right, so these reads keep
        // the file's field order.
        const quint32 channel = in.u32(), title = in.u32(), desc = in.u32(), cats = in.u32();
        const qint64 start = in.i64(), stop = in.i64();
        if (channel >= textCount || title >= textCount || (desc >= textCount && desc != kNoText) || cats >= listCount)
            return std::nullopt;
        // Comes after the range checks, so a bad number rejects the file even in a row that would
        // be dropped. A stop equal to windowStart is dropped too.
        if (stop <= windowStart)
            continue;
        out.progs.append(GProg{texts[channel], texts[title],
                               desc == kNoText ? std::nullopt : std::optional(texts[desc]), start, stop, lists[cats]});
    }
    return out;
}

} // namespace

QString GuideCache::cacheName(const QString &cacheId)
{
    return CacheFile::name(u"guide_", cacheId);
}

QByteArray GuideCache::encode(const GProgList &progs, qint64 atMs)
{
    Numbering<QString> texts;
    Numbering<QStringList> lists;
    std::vector<RowNumbers> rows;
    rows.reserve(size_t(progs.size()));
    for (const GProg &prog : progs) {
        const quint32 channel = texts.of(prog.channel);
        const quint32 title = texts.of(prog.title);
        const quint32 desc = prog.desc ? texts.of(*prog.desc) : kNoText;
        // Categories must get their numbers in this pass: a text first numbered while the lists
        // are written would be missing from the table already written. For channel "a", title
        // "News", no description and category "News", the texts are numbered 0, 1 and 1.
        for (const QString &cat : prog.cats)
            texts.of(cat);
        rows.push_back(RowNumbers{channel, title, desc, lists.of(prog.cats), prog.start, prog.stop});
    }

    Writer out;
    // A starting guess of 72 bytes a row, to save regrowth; the buffer still grows when the texts
    // need more.
    out.reserve(qsizetype(rows.size()) * (kRowBytes + 40));
    out.bytes(kMark, sizeof kMark);
    out.i64(atMs);
    out.u32(quint32(texts.values().size()));
    out.u32(quint32(lists.values().size()));
    out.u32(quint32(rows.size()));
    for (const QString &text : texts.values())
        out.text(text);
    for (const QStringList &list : lists.values()) {
        out.u32(quint32(list.size()));
        for (const QString &cat : list)
            out.u32(texts.of(cat));
    }
    for (const RowNumbers &row : rows) {
        out.u32(row.channel);
        out.u32(row.title);
        out.u32(row.desc);
        out.u32(row.cats);
        out.i64(row.start);
        out.i64(row.stop);
    }
    return out.take();
}

std::optional<CachedGuide> GuideCache::decode(const QByteArray &bytes, qint64 windowStart)
{
    return read(bytes, windowStart);
}

QCoro::Task<std::optional<QByteArray>> GuideCache::readBytes(QString name)
{
    return CacheFile::readBytes(std::move(name));
}

// Both arguments are taken by value so that they live in the coroutine while the write is awaited.
QCoro::Task<void> GuideCache::writeText(QString name, QByteArray text)
{
    try {
        co_await writeBackendBytes(std::move(name), std::move(text));
    } catch (...) {
        // A cache that cannot be written keeps its previous file; nobody is told.
    }
}
