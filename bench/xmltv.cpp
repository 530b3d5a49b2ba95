// Parses and classifies an XMLTV guide through the download job's own pipeline and prints one
// JSON line of figures. Without --file it first writes a generated guide to a temporary file.
//
//   luro-bench-xmltv [--file guide.xml[.gz]] [--programmes N] [--gzip] [--keep-all] [--chunk BYTES]
//
// The generated guide is read with a 36-hour window in its middle and half of its channels
// wanted, as the index asks; --keep-all takes every programme (up to the programme cap).

#include "services/guide/guide_smarts.h"
#include "services/guide/xmltv_ingest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr qint64 kBase = 1'700'000'000; // the generated guide starts here
constexpr int kChannels = 500;

double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

QByteArray stamp(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

QString channelName(int c)
{
    static const char *const kNames[] = {"Sky Sports Premier League %1", "BBC One HD %1", "ESPN %1", "Classic Movies %1",
                                         "Racing TV %1", "Channel %1", "Eurosport %1", "News %1 FHD"};
    return QString::fromLatin1(kNames[c % 8]).arg(c);
}

// A guide of `count` half-hour programmes over kChannels channels, written as it is made.
bool generate(const QString &path, qsizetype count)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    static const char *const kTitles[] = {"Arsenal v Chelsea", "Live: Six Nations Rugby (New)", "Off Air",
                                          "The Masters", "Casablanca", "Weather", "NFL Sunday Night Football",
                                          "Caf\xC3\xA9 Society \xE2\x80\x93 Episode", "Tom &amp; Jerry",
                                          "<![CDATA[Q&A]]>", "Formula 1: Monaco Grand Prix", "Evening News"};
    static const char *const kCats[] = {"Sports", "Movie", "News", "Drama", "Football", "Documentary"};
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n<tv generator-info-name=\"bench\">\n";
    for (int c = 0; c < kChannels; ++c)
        doc += "  <channel id=\"Ch" + QByteArray::number(c) + ".bench\"><display-name>" + channelName(c).toUtf8()
            + "</display-name></channel>\n";
    const qsizetype perChannel = std::max<qsizetype>(1, count / kChannels);
    for (qsizetype i = 0; i < count; ++i) {
        const int c = int(i % kChannels);
        const qint64 start = kBase + (i / kChannels) * 1800;
        doc += "  <programme start=\"" + stamp(start) + "\" stop=\"" + stamp(start + 1800) + "\" channel=\"Ch"
            + QByteArray::number(c) + ".bench\" vps-start=\"" + stamp(start - 60) + "\">\n    <title lang=\"en\">"
            + kTitles[(i * 7 + c) % 12] + "</title>\n    <sub-title lang=\"en\">Part " + QByteArray::number(i % 9)
            + "</sub-title>\n    <desc lang=\"en\">";
        for (int k = 0; k < 1 + int(i % 4); ++k)
            doc += "A programme about things that happen, told at some length so that the description is realistic. ";
        doc += "</desc>\n    <credits><presenter>Someone</presenter></credits>\n    <category lang=\"en\">";
        doc += kCats[i % 6];
        doc += "</category>\n    <category lang=\"en\">";
        doc += kCats[(i / 3) % 6];
        doc += "</category>\n    <episode-num system=\"xmltv_ns\">1.";
        doc += QByteArray::number(i % perChannel) + ".</episode-num>\n  </programme>\n";
        if (doc.size() > (1 << 20)) {
            if (out.write(doc) != doc.size())
                return false;
            doc.clear();
        }
    }
    doc += "</tv>\n";
    return out.write(doc) == doc.size();
}

void fail(const char *message)
{
    std::fprintf(stderr, "luro-bench-xmltv: %s\n", message);
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString file;
    qsizetype programmes = 300'000;
    qsizetype chunk = 256 * 1024;
    bool gzip = false;
    bool keepAll = false;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == u"--file" && !args.isEmpty())
            file = args.takeFirst();
        else if (a == u"--programmes" && !args.isEmpty())
            programmes = args.takeFirst().toLongLong();
        else if (a == u"--chunk" && !args.isEmpty())
            chunk = std::max<qsizetype>(1, args.takeFirst().toLongLong());
        else if (a == u"--gzip")
            gzip = true;
        else if (a == u"--keep-all")
            keepAll = true;
        else
            fail("usage: luro-bench-xmltv [--file guide.xml[.gz]] [--programmes N] [--gzip] [--keep-all] [--chunk BYTES]");
    }

    QTemporaryDir dir;
    qint64 windowStart = 0, windowEnd = std::numeric_limits<qint64>::max();
    QSet<QString> filter;
    GuideNames names;
    if (file.isEmpty()) {
        file = dir.filePath(QStringLiteral("guide.xml"));
        if (!generate(file, programmes))
            fail("cannot write the generated guide");
        if (!keepAll) {
            const qint64 span = (programmes / kChannels) * 1800;
            windowStart = kBase + span / 2 - 6 * 3600;
            windowEnd = windowStart + 36 * 3600;
            for (int c = 0; c < kChannels; c += 2)
                filter.insert(QStringLiteral("ch%1.bench").arg(c));
        }
        for (int c = 0; c < kChannels; ++c)
            names.insert(QStringLiteral("ch%1.bench").arg(c), channelName(c));
        if (gzip) {
            if (QProcess::execute(QStringLiteral("gzip"), {QStringLiteral("-6"), file}) != 0)
                fail("gzip failed");
            file += QStringLiteral(".gz");
        }
    }

    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        fail("cannot open the guide");
    const qint64 bytes = in.size();

    // Baseline in the same run: reading the file and decoding it as UTF-8, nothing else.
    QElapsedTimer timer;
    timer.start();
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        QByteArray buffer(chunk, Qt::Uninitialized);
        qint64 chars = 0;
        for (qint64 n; (n = in.read(buffer.data(), chunk)) > 0;)
            chars += QString(decoder(QByteArrayView(buffer.constData(), n))).size();
        Q_UNUSED(chars);
    }
    const double baselineSeconds = timer.nsecsElapsed() / 1e9;
    in.seek(0);

    timer.restart();
    XmltvIngest ingest(windowStart, windowEnd, filter);
    QByteArray buffer(chunk, Qt::Uninitialized);
    for (qint64 n; (n = in.read(buffer.data(), chunk)) > 0;) {
        if (!ingest.add(QByteArrayView(buffer.constData(), n)))
            break;
    }
    GProgList progs = ingest.finish();
    const double parseSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    const GuideClassification classes = classifyGuide(progs, names);
    const double classifySeconds = timer.nsecsElapsed() / 1e9;
    qsizetype sport = 0;
    for (quint8 kind : classes.sportKinds)
        sport += kind != 0;

    QJsonObject figures{
        {QStringLiteral("file_mb"), bytes / 1048576.0},
        {QStringLiteral("decoded_mchars"), ingest.decodedChars() / 1e6},
        {QStringLiteral("gzip"), ingest.compressed()},
        {QStringLiteral("programmes"), file.startsWith(dir.path()) ? double(programmes) : -1.0},
        {QStringLiteral("kept"), double(progs.size())},
        {QStringLiteral("sport"), double(sport)},
        {QStringLiteral("parse_seconds"), parseSeconds},
        {QStringLiteral("classify_seconds"), classifySeconds},
        {QStringLiteral("seconds"), parseSeconds + classifySeconds},
        {QStringLiteral("mb_per_s"), ingest.bytesIn() / 1048576.0 / parseSeconds}, // of the bytes read
        {QStringLiteral("mchars_per_s"), ingest.decodedChars() / 1e6 / parseSeconds},
        {QStringLiteral("baseline_decode_seconds"), baselineSeconds},
        {QStringLiteral("ratio_to_decode"), parseSeconds / baselineSeconds},
        {QStringLiteral("peak_mb"), peakMb()},
    };
    std::printf("%s\n", QJsonDocument(figures).toJson(QJsonDocument::Compact).constData());
    return 0;
}
