#include "services/guide/guide_index_cache.h"

#include "platform/json_scanner.h"
#include "platform/json_writer.h"
#include "services/storage/cache_file.h"
#include "services/storage/kv_backend_io.h"

#include <QByteArrayView>
#include <QHash>

#include <cmath>
#include <vector>

namespace {

using JsonScan::Scalar;
using JsonScan::Scanner;

// Content that is JSON but not a guide: the read gives none.
struct IndexRefused
{
};

// A number beyond the range of doubles is refused, as a JSON document refuses it.
std::optional<double> numberOf(const Scalar &s)
{
    if (s.type != Scalar::Number)
        return std::nullopt;
    const std::optional<double> d = JsonScan::numberValue(s);
    if (!d)
        throw IndexRefused{};
    return d;
}

// A whole number JSON holds exactly (|n| <= 2^53).
std::optional<qint64> exactCachedInteger(const Scalar &s)
{
    const std::optional<double> d = numberOf(s);
    if (!d || *d != std::trunc(*d) || std::abs(*d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(*d);
}

// Any value that is not read: it must still be JSON, and so must its numbers.
void skip(Scanner &scan, int depth)
{
    numberOf(scan.value(depth));
}

// The texts of one cache file, one copy each: channel references, titles, descriptions and
// lists of categories repeat across thousands of rows. Keyed by their spans in the file's text.
class TextTable
{
public:
    QString text(const Scalar &s)
    {
        if (s.type != Scalar::String)
            throw IndexRefused{};
        if (s.escaped)
            return JsonScan::decodeString(s);
        const auto it = m_known.constFind(s.raw());
        if (it != m_known.cend())
            return *it;
        return *m_known.insert(s.raw(), JsonScan::decodeString(s));
    }

    // A list of texts at its opening bracket.
    QStringList texts(Scanner &scan, int depth)
    {
        if (scan.peek() != '[')
            throw IndexRefused{};
        m_items.clear();
        m_key.clear();
        scan.list(depth, [&] {
            const Scalar s = scan.value(depth + 1);
            if (s.type != Scalar::String)
                throw IndexRefused{};
            m_items.push_back(s);
            // No text holds a raw control character, so a 0 byte ends each one.
            m_key.append(s.raw()).append('\0');
        });
        if (const auto it = m_lists.constFind(m_key); it != m_lists.cend())
            return *it;
        QStringList list;
        list.reserve(qsizetype(m_items.size()));
        for (const Scalar &s : m_items)
            list.append(text(s));
        m_lists.insert(m_key, list);
        return list;
    }

private:
    QHash<QByteArrayView, QString> m_known;
    QHash<QByteArray, QStringList> m_lists;
    std::vector<Scalar> m_items; // the list being read
    QByteArray m_key;            // its spans
};

// One row, [channel, title, desc, start, stop, cats, ...], at its opening bracket.
GProg readRow(Scanner &scan, TextTable &texts)
{
    if (scan.peek() != '[')
        throw IndexRefused{};
    GProg prog;
    int at = 0;
    std::optional<qint64> start, stop;
    scan.list(3, [&] {
        switch (at++) {
        case 0:
            prog.channel = texts.text(scan.value(4));
            break;
        case 1:
            prog.title = texts.text(scan.value(4));
            break;
        case 2: {
            const Scalar desc = scan.value(4);
            if (desc.type != Scalar::Null)
                prog.desc = texts.text(desc);
            break;
        }
        case 3:
            start = exactCachedInteger(scan.value(4));
            break;
        case 4:
            stop = exactCachedInteger(scan.value(4));
            break;
        case 5:
            prog.cats = texts.texts(scan, 4);
            break;
        default:
            skip(scan, 4);
            break;
        }
    });
    if (at < 6 || !start || !stop)
        throw IndexRefused{};
    prog.start = *start;
    prog.stop = *stop;
    return prog;
}

// The rows of a "p" list, at its opening bracket, without those that end by the window start.
GProgList readRows(Scanner &scan, qint64 windowStart, qsizetype textSize)
{
    if (scan.peek() != '[')
        throw IndexRefused{};
    GProgList rows;
    // About the rows of a guide of that size, so that the list seldom grows.
    rows.reserve(textSize / 100);
    TextTable texts;
    scan.list(1, [&] {
        GProg prog = readRow(scan, texts);
        if (prog.stop > windowStart)
            rows.append(std::move(prog));
    });
    return rows;
}

CachedGuide readGuide(QByteArrayView text, qint64 windowStart)
{
    Scanner scan(text.begin(), text.end());
    scan.skipBlanks();
    if (scan.peek() != '{')
        throw IndexRefused{};
    // A name given twice counts with its last value, as in a JSON document.
    std::optional<qint64> version, at;
    std::optional<GProgList> rows;
    scan.members(0, [&](const Scalar &name) {
        if (name.is("v")) {
            version = exactCachedInteger(scan.value(1));
        } else if (name.is("at")) {
            at = exactCachedInteger(scan.value(1));
        } else if (name.is("p")) {
            rows = readRows(scan, windowStart, text.size());
        } else {
            skip(scan, 1);
        }
    });
    scan.expectEnd();
    if (version != 1 || !at || !CacheFile::isValidAt(*at) || !rows)
        throw IndexRefused{};
    return CachedGuide{std::move(*rows), *at};
}

} // namespace

QString GuideCache::cacheName(const QString &cacheId)
{
    return CacheFile::name(u"guide_", cacheId);
}

QByteArray GuideCache::encode(const GProgList &progs, qint64 atMs)
{
    JsonWriter out;
    const QByteArray head = CacheFile::head(atMs);
    out.raw(std::string_view(head.constData(), size_t(head.size())));
    out.raw(",\"p\":[");
    for (qsizetype n = 0; n < progs.size(); ++n) {
        const GProg &prog = progs[n];
        out.raw(n == 0 ? "[" : ",[");
        out.string(prog.channel);
        out.raw(',');
        out.string(prog.title);
        out.raw(',');
        if (prog.desc)
            out.string(*prog.desc);
        else
            out.raw("null");
        out.raw(',');
        out.integer(prog.start);
        out.raw(',');
        out.integer(prog.stop);
        out.raw(",[");
        for (qsizetype c = 0; c < prog.cats.size(); ++c) {
            if (c != 0)
                out.raw(',');
            out.string(prog.cats[c]);
        }
        out.raw("]]");
    }
    out.raw("]}");
    return out.take();
}

std::optional<CachedGuide> GuideCache::decode(const QByteArray &text, qint64 windowStart)
{
    QByteArrayView view(text);
    // A byte-order mark, which a text decoder drops.
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    try {
        return readGuide(view, windowStart);
    } catch (const JsonScan::SyntaxError &) {
    } catch (const IndexRefused &) {
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> GuideCache::readBytes(QString name)
{
    return CacheFile::readBytes(std::move(name));
}

QCoro::Task<void> GuideCache::writeText(QString name, QByteArray text)
{
    try {
        co_await writeBackendBytes(std::move(name), std::move(text));
    } catch (...) {
        // A cache that cannot be written keeps its previous file; nobody is told.
    }
}
