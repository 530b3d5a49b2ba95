// luro-bench-record [--seconds N] [--streams N]: the recorder copying live streams into files.
// A loopback server on a thread of its own sends each stream as fast as the recorder reads it
// (one endless body of a known byte pattern); the recorder downloads N streams (default 4) for
// N seconds (default 60) with its real limits, clock, timers and free-space question. Then 500
// episodes are scheduled as the series refresh schedules them (all asked at once, the outcomes
// awaited in order of start), and isScheduled is asked 100,000 times. One JSON line:
//   {"mb_per_s", "bytes_lost", "rss_growth_mb", "ui_block_ms", "schedule_500_ms", "is_scheduled_us"}
// mb_per_s: MiB written per second, all streams together; bytes_lost: bytes of the files that
// are not the server's bytes in their place (a chunk read and not written shifts every byte after
// it); rss_growth_mb: resident memory at its highest while recording less after the first
// seconds; ui_block_ms: the longest gap between two ticks of a 1 ms timer while recording.
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/recording/program_recorder.h"
#include "source_load.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype kPatternBytes = 1'048'583; // not a multiple of any read size
constexpr qsizetype kPiece = 256 * 1024;

const QByteArray &pattern()
{
    static const QByteArray bytes = [] {
        QByteArray out(kPatternBytes + kPiece, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qsizetype i = 0; i < kPatternBytes; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            out[i] = char(x & 0xff);
        }
        for (qsizetype i = 0; i < kPiece; ++i)
            out[kPatternBytes + i] = out[i];
        return out;
    }();
    return bytes;
}

// Serves every request with one endless 200 body of the pattern, keeping a few pieces queued
// on the socket.
class FlatOutServer final : public QObject
{
public:
    void start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost, 0);
        port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    if (socket->property("answered").toBool() || !socket->readAll().contains("\r\n\r\n"))
                        return;
                    socket->setProperty("answered", true);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nConnection: close\r\n\r\n");
                    feed(socket);
                });
                connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { feed(socket); });
            }
        });
    }
    quint16 port = 0;

private:
    static void feed(QTcpSocket *socket)
    {
        qint64 offset = socket->property("offset").toLongLong();
        while (socket->bytesToWrite() < 4 * kPiece) {
            const qsizetype at = qsizetype(offset % kPatternBytes);
            socket->write(pattern().constData() + at, kPiece);
            offset += kPiece;
        }
        socket->setProperty("offset", offset);
    }
    QTcpServer *m_server = nullptr;
};

double rssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Bytes of the file that differ from the pattern at their place.
qint64 misplacedBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 wrong = 0;
    qint64 offset = 0;
    for (;;) {
        const QByteArray piece = file.read(4 * 1024 * 1024);
        if (piece.isEmpty())
            break;
        for (qsizetype i = 0; i < piece.size(); ++i) {
            if (piece[i] != pattern()[qsizetype((offset + i) % kPatternBytes)])
                ++wrong;
        }
        offset += piece.size();
    }
    return wrong;
}

QCoro::Task<std::optional<QString>> address(QString url)
{
    co_return url;
}

QCoro::Task<void> runBench(int seconds, int streams, quint16 port, QString folder)
{
    ProgramRecorder::Options options;
    options.engine.defaultFolder = folder;
    ProgramRecorder recorder(options);
    recorder.setUrlFor([port](QString key) {
        return address(QStringLiteral("http://127.0.0.1:%1/%2.ts").arg(port).arg(key.mid(5)));
    });

    // The loop's longest gap, from half a second in until the downloads end.
    std::optional<BenchSource::LoopWatch> watch;

    const QDateTime start = QDateTime::currentDateTime();
    const QDateTime end = start.addSecs(seconds);
    QStringList files;
    for (int i = 0; i < streams; ++i) {
        const QString key = QStringLiteral("live:%1").arg(i + 1);
        ScheduledRecording recording{.id = RecordingIds::recordingId(key, start), .channelKey = key,
                                     .title = key, .start = start, .end = end,
                                     .file = DesktopRecorder::fileName(QStringLiteral("Stream %1").arg(i + 1), start)};
        auto schedule = recorder.schedule(recording, streams);
        const RecordOutcome outcome = co_await std::move(schedule);
        if (outcome != RecordOutcome::scheduled)
            std::fprintf(stderr, "stream %d not scheduled\n", i + 1);
        files << folder + QDir::separator() + recording.file;
    }

    double rssBase = 0;
    double rssTop = 0;
    QTimer sampler;
    sampler.setInterval(250);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const double rss = rssMb();
        if (QDateTime::currentDateTime() >= start.addSecs(std::min(3, seconds / 4))) {
            if (rssBase == 0)
                rssBase = rss;
            rssTop = std::max(rssTop, rss);
        }
    });
    sampler.start();
    QTimer::singleShot(500, [&] { watch.emplace(); });
    QElapsedTimer recording;
    recording.start();
    while (!recorder.busy() && recording.elapsed() < 5'000)
        co_await Timers::system().sleep(std::chrono::milliseconds(10));
    while (recorder.busy())
        co_await Timers::system().sleep(std::chrono::milliseconds(50));
    const double took = double(recording.nsecsElapsed()) / 1e9;
    const double longestGapMs = watch ? watch->longestMs() : 0;
    watch.reset();
    sampler.stop();

    qint64 total = 0;
    qint64 lost = 0;
    for (const QString &file : files) {
        total += QFileInfo(file).size();
        lost += misplacedBytes(file);
    }

    // 500 episodes of one series, half an hour each, from tomorrow on.
    const QDateTime first = start.addDays(1);
    QElapsedTimer scheduling;
    scheduling.start();
    std::vector<QCoro::Task<RecordOutcome>> episodes;
    for (int i = 0; i < 500; ++i) {
        const QDateTime at = first.addSecs(i * 1800);
        ScheduledRecording episode{.id = RecordingIds::recordingId(QStringLiteral("live:9"), at),
                                   .channelKey = QStringLiteral("live:9"),
                                   .title = QStringLiteral("Harbour Lights · City TV"),
                                   .start = at,
                                   .end = at.addSecs(1800),
                                   .file = DesktopRecorder::fileName(QStringLiteral("Harbour Lights City TV"), at),
                                   .series = QStringLiteral("series-1")};
        episodes.push_back(recorder.schedule(episode, 1));
    }
    int refused = 0;
    for (QCoro::Task<RecordOutcome> &episode : episodes) {
        const RecordOutcome outcome = co_await std::move(episode);
        refused += outcome == RecordOutcome::scheduled ? 0 : 1;
    }
    if (refused > 0)
        std::fprintf(stderr, "%d episodes not scheduled\n", refused);
    const double scheduleMs = double(scheduling.nsecsElapsed()) / 1e6;

    // The starts asked for are made first, as the guide holds its programmes' times: the lookup
    // alone is timed.
    const QString channel = QStringLiteral("live:9");
    QList<QDateTime> starts;
    for (int i = 0; i < 1000; ++i)
        starts << first.addSecs(i * 1800);
    QElapsedTimer asking;
    int hits = 0;
    asking.start();
    for (int i = 0; i < 100'000; ++i)
        hits += recorder.isScheduled(channel, starts[i % 1000]) ? 1 : 0;
    const double askUs = double(asking.nsecsElapsed()) / 1e3 / 100'000;
    std::fprintf(stderr, "recorded %.1f MiB in %.1f s, %d of 100000 lookups hit\n", double(total) / 1048576.0, took,
                 hits);

    std::printf("{\"mb_per_s\":%.1f,\"bytes_lost\":%lld,\"rss_growth_mb\":%.1f,\"ui_block_ms\":%.2f,"
                "\"schedule_500_ms\":%.1f,\"is_scheduled_us\":%.3f}\n",
                double(total) / 1048576.0 / took, qlonglong(lost), rssTop - rssBase, longestGapMs,
                scheduleMs, askUs);
    std::fflush(stdout);
}

QCoro::Task<void> main_(int seconds, int streams, quint16 port, QString folder)
{
    auto bench = runBench(seconds, streams, port, folder);
    co_await std::move(bench);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    int seconds = 60;
    int streams = 4;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--seconds"))
            seconds = std::max(1, args[i + 1].toInt());
        if (args[i] == QLatin1String("--streams"))
            streams = std::max(1, args[i + 1].toInt());
    }
    pattern();
    QThread serverThread;
    auto *server = new FlatOutServer;
    server->moveToThread(&serverThread);
    serverThread.start();
    QMetaObject::invokeMethod(server, [server] { server->start(); }, Qt::BlockingQueuedConnection);
    detach(main_(seconds, streams, server->port, data.path() + QStringLiteral("/Recordings")), QStringLiteral("bench"),
           [](const std::exception_ptr &) { QCoreApplication::exit(1); });
    const int code = QCoreApplication::exec();
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return code;
}
