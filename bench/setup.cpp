// luro-bench-setup: the local set-up page under a phone's load, over loopback. 40 "details" posts,
// then one 20 MiB picture (a 48 MP JPEG with a set-up code in it), sent from a client thread
// while the UI thread's timer ticks are watched. One JSON line:
// {"details_p50_ms", "picture_ms", "ui_block_ms", "peak_mb"}.
#include "platform/qr_image.h"
#include "platform/timers.h"
#include "services/signin/local_setup_server.h"
#include "support/fixed_recognizer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kCap = 20'971'520;

QCoro::Task<std::optional<QString>> loopbackHome()
{
    co_return QStringLiteral("127.0.0.1");
}

QCoro::Task<bool> taken(SetupCode)
{
    co_return true;
}

// A 8000 x 6000 photo of noise with the code in a corner, as a JPEG of at most 20 MiB.
QByteArray bigPicture(const QString &code)
{
    QImage photo(8000, 6000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<quint32 *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = 0xff000000u | (random.generate() & 0x003f3f3fu) | 0x00a0a0a0u;
    }
    QPainter painter(&photo);
    painter.drawImage(QRect(300, 300, 2400, 2400), QrImage::code(code, 2400));
    painter.end();
    for (int quality = 97; quality > 40; quality -= 4) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPG", quality);
        if (bytes.size() <= kCap)
            return bytes;
    }
    return {};
}

// One POST on a new connection; the milliseconds to the whole reply, or -1.
double post(quint16 port, const QByteArray &path, const QByteArray &body)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return -1;
    socket.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + QByteArray::number(body.size())
                 + "\r\nConnection: close\r\n\r\n");
    // The body goes in pieces as the connection takes them, as a phone sends it; the whole body
    // written at once would have this thread copy 20 MiB into the socket's buffer first.
    constexpr qsizetype kPiece = 64 * 1024;
    for (qsizetype at = 0; at < body.size(); at += kPiece) {
        socket.write(body.constData() + at, std::min(kPiece, body.size() - at));
        while (socket.bytesToWrite() > 0)
            if (!socket.waitForBytesWritten(60'000))
                return -1;
    }
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(60'000))
            return -1;
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(60'000))
        reply += socket.readAll();
    reply += socket.readAll();
    return reply.startsWith("HTTP/1.1 200") ? double(clock.nsecsElapsed()) / 1e6 : -1;
}

// Runs the UI thread's event loop, which sleeps between events as the program's does, until the
// client's work on a thread of its own has ended.
template <typename Work>
void whileClientRuns(Work work)
{
    QEventLoop loop;
    std::thread client([&] {
        work();
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    client.join();
}

double peakMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray picture = bigPicture(QStringLiteral("http://192.168.1.20:8080/get.php?username=ann&password=pw"));
    if (picture.isEmpty()) {
        std::fprintf(stderr, "could not make the picture\n");
        return 1;
    }
    std::fprintf(stderr, "picture: %lld bytes\n", static_cast<long long>(picture.size()));

    LocalSetupWords words;
    words.sent = QStringLiteral("Sent. Look at your TV.");
    LocalSetupPlatform platform;
    platform.homeAddress = [] { return loopbackHome(); };
    platform.bindAddress = QHostAddress(QHostAddress::LocalHost);
    platform.recognizer = std::make_shared<FixedRecognizer>();
    LocalSetupServer server([](SetupCode code) { return taken(std::move(code)); }, words, std::chrono::seconds(600),
                            platform);
    const std::optional<QString> address = QCoro::waitFor(server.start());
    if (!address)
        return 1;
    const QUrl url(*address);
    const quint16 port = quint16(url.port());
    const QByteArray base = url.path().toLatin1();

    // The UI thread's longest gap between two ticks of a 1 ms timer while the phone sends.
    QElapsedTimer ticks;
    ticks.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = ticks.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });

    std::vector<double> details;
    double pictureMs = -1;
    lastTick = ticks.nsecsElapsed();
    tick.start();
    whileClientRuns([&] {
        const QByteArray body = R"({"server":"http://192.168.1.20:8080","username":"ann","password":"pw","name":"Ann"})";
        for (int i = 0; i < 40; ++i)
            details.push_back(post(port, base + "/details", body));
    });

    // The run's POST count allows 40: a second run takes the picture.
    const std::optional<QString> second = QCoro::waitFor(server.start());
    if (!second)
        return 1;
    const QUrl secondUrl(*second);
    whileClientRuns([&] {
        pictureMs = post(quint16(secondUrl.port()), secondUrl.path().toLatin1() + "/picture", picture);
    });
    tick.stop();

    std::sort(details.begin(), details.end());
    const double p50 = details.empty() ? -1 : details[details.size() / 2];
    std::printf("{\"details_p50_ms\":%.2f,\"picture_ms\":%.1f,\"ui_block_ms\":%.1f,\"peak_mb\":%.1f}\n", p50, pictureMs,
                double(longestGap) / 1e6, peakMb());
    return 0;
}
