// Ingests an XMLTV guide file (.xml, or gzip data known by its magic number) through the
// download's own inflater, parser and classifier and prints one JSON line of figures:
//
//   luro-bench-xmltv [--all] [--now EPOCH] [--threads N] [--digest] FILE
//
// Without --all the index's window applies (six hours before --now, default the clock, to thirty
// hours after) with the programme cap; --all keeps every channel and every time and lifts the
// programme cap. Every channel is wanted either way; a channel's display name for the classifier
// is its guide id with dots read as blanks. The file goes to the ingest in 256 KiB pieces from
// one thread, as the download hands over its body: that thread inflates, decodes and cuts while
// the ingest's own threads (--threads, default one fewer than the cores, at most three) read the
// programmes and their classifier facts.
//
// --digest adds to stderr a SHA-256 of every record with its kind and score, computed after the
// figures, to tell that a change left the results as they were.
//
// Figures: programmes kept, distinct channels among them, parse_s (reading, inflating, decoding
// and parsing), classify_s, seconds (the whole ingest) and cap (which cap stopped reading:
// "size", "programmes", or null).

#include "guide_digest.h"

#include "services/guide/guide_smarts.h"
#include "services/guide/xmltv_ingest.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <limits>

namespace {

constexpr qint64 kReadBytes = 256 * 1024;

[[noreturn]] void fail(const char *message)
{
    std::fprintf(stderr, "luro-bench-xmltv: %s\n", message);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool all = false;
    bool digest = false;
    int threads = 0;
    qint64 now = QDateTime::currentSecsSinceEpoch();
    QString file;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == u"--all")
            all = true;
        else if (a == u"--digest")
            digest = true;
        else if (a == u"--now" && !args.isEmpty())
            now = args.takeFirst().toLongLong(&ok);
        else if (a == u"--threads" && !args.isEmpty())
            threads = args.takeFirst().toInt(&ok);
        else if (file.isEmpty() && !a.startsWith(u"--"))
            file = a;
        else
            ok = false;
        if (!ok || threads < 0 || threads > 8)
            fail("usage: luro-bench-xmltv [--all] [--now EPOCH] [--threads 1..8] [--digest] FILE");
    }
    if (file.isEmpty())
        fail("usage: luro-bench-xmltv [--all] [--now EPOCH] [--threads 1..8] [--digest] FILE");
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
    ingest.setReadingThreads(threads);
    QByteArray buffer(kReadBytes, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), kReadBytes)) > 0;) {
        if (!ingest.add(QByteArrayView(buffer.constData(), n)))
            break;
    }
    const bool corrupt = ingest.stopReason() == XmltvIngest::Stop::BadCompression;
    const GProgList progs = ingest.finish();
    const double parseSeconds = timer.nsecsElapsed() / 1e9;

    QElapsedTimer classifyTimer;
    classifyTimer.start();
    GuideNames names;
    const QString *last = nullptr;
    for (const GProg &prog : progs) {
        // Channel references are interned: one text per channel.
        if ((!last || last->constData() != prog.channel.constData()) && !names.contains(prog.channel))
            names.insert(prog.channel, QString(prog.channel).replace(u'.', u' '));
        last = &prog.channel;
    }
    const GuideClassification classes = classifyGuide(progs, names, ingest.textFacts());
    const double classifySeconds = classifyTimer.nsecsElapsed() / 1e9;
    const double seconds = timer.nsecsElapsed() / 1e9;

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
    if (digest)
        std::fprintf(stderr, "digest %s\n", guideDigest(progs, classes).constData());
    return 0;
}
