// luro-bench-zap URL [URL2] [--zaps N]
//
// One engine tuned as the full-screen player on a live channel, drawing on the software
// surface, opens URL and then zaps N times (alternating with URL2 when given). Prints one JSON
// line: {"first_open_ms": process start to the first drawn frame, "zap_median_ms",
// "zap_p90_ms": open to the first drawn frame of that open}. Addresses must be loopback
// (127.0.0.1, ::1, localhost) or a file path.
#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "services/settings/playback_settings.h"

#include <QCoro/QCoroSignal>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto kFrameTimeout = 20s;

// Milliseconds the process had been running when main began (0 where that is unknown).
double msBeforeMain()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Fields after the command name; the start time is field 22 of the whole line.
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    if (fields.size() < 20)
        return 0;
    const double startSeconds = std::stod(fields[19]) / double(::sysconf(_SC_CLK_TCK));
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return std::max(0.0, (nowSeconds - startSeconds) * 1000.0);
}

// Reports the first frame drawn for the file started after arm(): the first one after the
// start that differs from the picture shown at the start (the old picture may be drawn again
// once more).
class FrameWatch final : public QObject
{
    Q_OBJECT
public:
    FrameWatch(MediaEngine *engine, VideoController *video, const QElapsedTimer *clock) : m_clock(clock)
    {
        connect(engine, &MediaEngine::fileStarted, this, [this, video] {
            if (m_waitingStart) {
                m_waitingStart = false;
                m_waitingFrame = true;
                m_before = video->frame();
            }
        });
        connect(video, &VideoController::frameRendered, this, [this, video] {
            if (!m_waitingFrame || (!m_before.isNull() && video->frame() == m_before))
                return;
            m_waitingFrame = false;
            m_before = QImage();
            m_seenAt = m_clock->nsecsElapsed();
            Q_EMIT seen(*m_seenAt);
        });
    }

    void arm()
    {
        m_waitingStart = true;
        m_waitingFrame = false;
        m_seenAt.reset();
    }
    std::optional<qint64> seenAt() const { return m_seenAt; }

Q_SIGNALS:
    void seen(qint64 atNs);

private:
    const QElapsedTimer *m_clock;
    bool m_waitingStart = false;
    bool m_waitingFrame = false;
    std::optional<qint64> m_seenAt;
    QImage m_before;
};

struct Options
{
    QStringList addresses;
    int zaps = 10;
};

std::optional<MediaOpenRequest> requestFor(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        const QString host = url.host();
        if (host != QLatin1String("localhost") && !QHostAddress(host).isLoopback())
            return std::nullopt;
        return MediaOpenRequest{address, {}, std::nullopt, true, MediaOrigin::remote};
    }
    if (url.scheme().size() <= 1 && QFileInfo(address).isFile())
        return MediaOpenRequest{QFileInfo(address).absoluteFilePath(), {}, std::nullopt, true, MediaOrigin::local};
    return std::nullopt;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const double rank = p * double(values.size() - 1);
    const auto low = static_cast<std::size_t>(std::floor(rank));
    const auto high = static_cast<std::size_t>(std::ceil(rank));
    return values[low] + (values[high] - values[low]) * (rank - double(low));
}

QString jsonNumber(double value)
{
    return std::isfinite(value) ? QString::number(value, 'f', 1) : QStringLiteral("null");
}

QCoro::Task<int> run(Options options, const QElapsedTimer *clock, double beforeMainMs)
{
    std::vector<MediaOpenRequest> requests;
    for (const QString &address : options.addresses) {
        auto request = requestFor(address);
        if (!request) {
            std::fprintf(stderr, "luro-bench-zap: not a loopback address or file: %s\n", qPrintable(address));
            co_return 2;
        }
        requests.push_back(*request);
    }

    MediaEngineConfig config;
    config.logLevel = QStringLiteral("fatal");
    // As the mpv command it is measured against: no sound device (a machine without one would
    // spend each open probing for it).
    config.audioOutput = QStringLiteral("null");
    MediaEngine engine(config);
    if (engine.isReleased()) {
        std::fprintf(stderr, "luro-bench-zap: the engine could not be made\n");
        co_return 1;
    }
    auto video = videoControllerFor(&engine, true);
    FrameWatch watch(&engine, video.get(), clock);
    const PlaybackSettings settings;
    QCoro::Task<bool> tuning = tunePlayer(&engine, TuneRequest::fullScreen(settings, false, true, std::nullopt));
    co_await std::move(tuning);

    std::optional<double> firstOpenMs;
    std::vector<double> zaps;
    for (int i = 0; i <= options.zaps; ++i) {
        // Open 0 is the first open of URL; the zaps go to URL2 and back, or to URL again.
        const MediaOpenRequest &request = requests[std::size_t(i) % requests.size()];
        const qint64 openedAt = clock->nsecsElapsed();
        watch.arm();
        QCoro::Task<void> policy = applyPlaybackCertificatePolicy(&engine, request.address, false);
        co_await std::move(policy);
        QCoro::Task<void> open = engine.open(request);
        co_await std::move(open);
        if (!watch.seenAt()) {
            auto frame = qCoro(&watch, &FrameWatch::seen, kFrameTimeout);
            co_await frame;
        }
        if (!watch.seenAt()) {
            std::fprintf(stderr, "luro-bench-zap: no frame within %lld s of opening %s\n",
                         static_cast<long long>(kFrameTimeout.count()), qPrintable(request.address));
            co_return 1;
        }
        if (i == 0)
            firstOpenMs = beforeMainMs + double(*watch.seenAt()) / 1e6;
        else
            zaps.push_back(double(*watch.seenAt() - openedAt) / 1e6);
    }
    QCoro::Task<void> release = engine.release();
    co_await std::move(release);

    std::printf("{\"first_open_ms\": %s, \"zap_median_ms\": %s, \"zap_p90_ms\": %s}\n",
                qPrintable(jsonNumber(*firstOpenMs)), qPrintable(jsonNumber(percentile(zaps, 0.5))),
                qPrintable(jsonNumber(percentile(zaps, 0.9))));
    std::fflush(stdout);
    co_return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    const double beforeMainMs = msBeforeMain();
    // Always the software surface.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    Options options;
    QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--zaps") && i + 1 < args.size()) {
            bool ok = false;
            options.zaps = args[++i].toInt(&ok);
            if (!ok)
                options.zaps = -1;
        } else {
            options.addresses << args[i];
        }
    }
    if (options.addresses.isEmpty() || options.addresses.size() > 2 || options.zaps < 0) {
        std::fprintf(stderr, "usage: luro-bench-zap URL [URL2] [--zaps N]\n");
        return 2;
    }

    int code = 1;
    QTimer::singleShot(0, &app, [&] {
        [](Options o, const QElapsedTimer *c, double before, int *out) -> QCoro::Task<void> {
            QCoro::Task<int> bench = run(std::move(o), c, before);
            *out = co_await std::move(bench);
            QCoreApplication::exit(0);
        }(options, &clock, beforeMainMs, &code);
    });
    app.exec();
    MediaEngine::waitForReleases();
    return code;
}

#include "zap.moc"
