// Ingests an XMLTV guide file (.xml, or gzip data known by its magic number) through the
// download's own inflater, parser and classifier and prints one JSON line of figures:
//
//   luro-bench-xmltv [--all] [--now EPOCH] [--threads 1|2] FILE
//
// Without --all the index's window applies (six hours before --now, default the clock, to thirty
// hours after) with the programme cap; --all keeps every channel and every time and lifts the
// programme cap. Every channel is wanted either way; a channel's display name for the classifier
// is its guide id with dots read as blanks. With two threads (the default) one thread reads and
// inflates while the other decodes and parses; --threads 1 does it all in one.
//
// Figures: programmes kept, distinct channels among them, parse_s (reading, inflating, decoding
// and parsing), classify_s, seconds (the whole ingest) and cap (which cap stopped reading:
// "size", "programmes", or null).

#include "services/guide/guide_smarts.h"
#include "services/guide/gzip_stream_inflater.h"
#include "services/guide/xmltv_ingest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace {

constexpr qint64 kReadBytes = 256 * 1024;

[[noreturn]] void fail(const char *message)
{
    std::fprintf(stderr, "luro-bench-xmltv: %s\n", message);
    std::exit(2);
}

// Slices of the plain document handed from the reading thread to the parsing one, at most
// kDepth at a time.
class SliceQueue
{
public:
    static constexpr size_t kDepth = 4;

    // False once the reader should stop.
    bool push(QByteArray slice)
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_slices.size() < kDepth || m_cancelled; });
        if (m_cancelled)
            return false;
        m_slices.push_back(std::move(slice));
        m_ready.notify_one();
        return true;
    }
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        m_ready.notify_one();
    }
    void cancel()
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
        m_room.notify_one();
    }
    // None at the end.
    std::optional<QByteArray> pop()
    {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_slices.empty() || m_closed; });
        if (m_slices.empty())
            return std::nullopt;
        QByteArray slice = std::move(m_slices.front());
        m_slices.pop_front();
        m_room.notify_one();
        return slice;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<QByteArray> m_slices;
    bool m_closed = false;
    bool m_cancelled = false;
};

// Reads the file and, when it is gzip data, inflates it; the plain bytes go to the queue.
// Sets `corrupt` when the compressed data turned out bad.
void readPlain(QFile &in, SliceQueue &queue, bool &corrupt)
{
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    qint64 n = in.read(buffer.data(), kReadBytes);
    if (n > 0 && GzipStreamInflater::looksLikeGzip(QByteArrayView(buffer.constData(), n))) {
        GzipStreamInflater inflater;
        QByteArray out;
        out.reserve(kReadBytes + GzipStreamInflater::kSliceBytes);
        bool goOn = true;
        const auto sink = [&](QByteArrayView slice) {
            out.append(slice.data(), slice.size());
            if (out.size() >= kReadBytes) {
                goOn = queue.push(std::exchange(out, {}));
                out.reserve(kReadBytes + GzipStreamInflater::kSliceBytes);
            }
            return goOn;
        };
        while (n > 0 && goOn && inflater.feed(QByteArrayView(buffer.constData(), n), sink))
            n = in.read(buffer.data(), kReadBytes);
        corrupt = inflater.failed();
        if (goOn && !out.isEmpty())
            queue.push(std::move(out));
    } else {
        while (n > 0 && queue.push(QByteArray(buffer.constData(), n)))
            n = in.read(buffer.data(), kReadBytes);
    }
    queue.close();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool all = false;
    int threads = 2;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    QString file;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == u"--all")
            all = true;
        else if (a == u"--now" && !args.isEmpty())
            now = args.takeFirst().toLongLong(&ok);
        else if (a == u"--threads" && !args.isEmpty())
            threads = args.takeFirst().toInt(&ok);
        else if (file.isEmpty() && !a.startsWith(u"--"))
            file = a;
        else
            ok = false;
        if (!ok || (threads != 1 && threads != 2))
            fail("usage: luro-bench-xmltv [--all] [--now EPOCH] [--threads 1|2] FILE");
    }
    if (file.isEmpty())
        fail("usage: luro-bench-xmltv [--all] [--now EPOCH] [--threads 1|2] FILE");
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail("cannot open the guide file");

    qint64 windowStart = now - 6 * 3600;
    qint64 windowEnd = now + 30 * 3600;
    XmltvIngest::Caps caps;
    if (all) {
        windowStart = std::numeric_limits<qint64>::min();
        windowEnd = std::numeric_limits<qint64>::max();
        caps.maxProgrammes = std::numeric_limits<qsizetype>::max();
    }

    QElapsedTimer timer;
    timer.start();
    XmltvIngest ingest(windowStart, windowEnd, {}, caps);
    bool corrupt = false;
    if (threads == 2) {
        SliceQueue queue;
        std::thread reader([&] { readPlain(in, queue, corrupt); });
        while (std::optional<QByteArray> slice = queue.pop()) {
            if (!ingest.add(*slice)) {
                queue.cancel();
                break;
            }
        }
        queue.cancel();
        reader.join();
    } else {
        QByteArray buffer(kReadBytes, Qt::Uninitialized);
        for (qint64 n; (n = in.read(buffer.data(), kReadBytes)) > 0;) {
            if (!ingest.add(QByteArrayView(buffer.constData(), n)))
                break;
        }
        corrupt = ingest.stopReason() == XmltvIngest::Stop::BadCompression;
    }
    const GProgList progs = ingest.finish();
    const double parseSeconds = timer.nsecsElapsed() / 1e9;

    QElapsedTimer classifyTimer;
    classifyTimer.start();
    GuideNames names;
    const QString *last = nullptr;
    for (const GProg &prog : progs) {
        if ((!last || *last != prog.channel) && !names.contains(prog.channel))
            names.insert(prog.channel, QString(prog.channel).replace(u'.', u' '));
        last = &prog.channel;
    }
    const GuideClassification classes = classifyGuide(progs, names);
    const double classifySeconds = classifyTimer.nsecsElapsed() / 1e9;
    const double seconds = timer.nsecsElapsed() / 1e9;
    Q_UNUSED(classes);

    QJsonValue cap = QJsonValue::Null;
    if (ingest.stopReason() == XmltvIngest::Stop::SizeCap)
        cap = QStringLiteral("size");
    else if (ingest.stopReason() == XmltvIngest::Stop::ProgrammeCap)
        cap = QStringLiteral("programmes");
    if (corrupt)
        std::fprintf(stderr, "luro-bench-xmltv: the compressed data is corrupt; figures are for what came before\n");

    const QJsonObject figures{
        {QStringLiteral("programmes"), double(progs.size())},
        {QStringLiteral("channels"), double(names.size())},
        {QStringLiteral("parse_s"), parseSeconds},
        {QStringLiteral("classify_s"), classifySeconds},
        {QStringLiteral("seconds"), seconds},
        {QStringLiteral("cap"), cap},
    };
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
