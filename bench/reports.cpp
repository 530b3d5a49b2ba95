// luro-bench-reports
//
// The crash reporter's and the video-site readers' costs on the UI thread, each the median of
// 21 runs, printed as one JSON line:
//   scrub_ms:  scrubReport on a 10,000-character stack against the login values of 60 accounts
//              (user name, password and host each), with addresses, keys and e-mails in it,
//   record_ms: one record() of such an error with 20 reports (of full length) already queued:
//              scrub, cut, queue read, trim and the queue's write handed to the store,
//   feed_ms:   parseYouTubePlaylistFeed on a feed of 5,000 entries with entities, just under
//              2 MiB (its size on stderr).
#include "platform/prefs/preferences_store.h"
#include "platform/timers.h"
#include "services/updates/maker_crash_reporter.h"
#include "services/updates/report_scrubber.h"
#include "services/updates/youtube_feed.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int kRuns = 21;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QStringList loginValues()
{
    QStringList out;
    for (int i = 0; i < 60; ++i)
        out << QStringLiteral("user%1x").arg(i) << QStringLiteral("pass word %1!").arg(i)
            << QStringLiteral("tv%1.example.net").arg(i);
    return out;
}

QString stack()
{
    QString out;
    int i = 0;
    while (out.size() < 10'000) {
        out += QStringLiteral("#%1 open (http://tv%2.example.net:8080/live/user%2x/pass/%1.ts) at player.cpp:%1\n").arg(i).arg(i % 60);
        out += QStringLiteral("#%1 reply token=abc%1 for ann%1@mail.example from 10.0.%2.1:8080\n").arg(i).arg(i % 250);
        out += QStringLiteral("#%1 GET /movie/user%2x/pass%20word/%1.mkv \"password\": \"x\" Bearer eyJa.eyJb.c%1\n").arg(i).arg(i % 60);
        ++i;
    }
    return out.left(10'000);
}

QString feed()
{
    QString out = QStringLiteral("<?xml version=\"1.0\"?><feed><title>A list &amp; more</title><author><name>Ch</name></author>\n");
    const QString pad(150, QLatin1Char(' '));
    for (int i = 0; i < 5000; ++i) {
        const QString id = QStringLiteral("v%1").arg(i, 10, 10, QLatin1Char('0'));
        out += QStringLiteral("<entry><id>yt:video:%1</id><yt:videoId>%1</yt:videoId><title>Song %2 &quot;live&quot; &amp; "
                              "more | part two</title><link rel=\"alternate\" href=\"https://www.youtube.com/watch?v=%1\"/>"
                              "<author><name>Channel &lt;%2&gt;</name></author>%3</entry>\n")
                   .arg(id)
                   .arg(i)
                   .arg(pad);
    }
    return out;
}

template<typename Run>
double timeMs(Run &&run)
{
    QList<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms << timer.nsecsElapsed() / 1e6;
    }
    return median(ms);
}

QCoro::Task<std::shared_ptr<PreferencesStore>> openStore(QString path)
{
    co_return co_await PreferencesStore::open(std::move(path));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList logins = loginValues();
    const QString text = stack();
    const QString feedText = feed();

    volatile qsizetype sink = 0;
    const double scrubMs = timeMs([&] { sink = sink + scrubReport(text, logins).size(); });

    QTemporaryDir folder;
    auto opening = openStore(folder.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<PreferencesStore> prefs = QCoro::waitFor(std::move(opening));
    QList<CrashReport> full;
    for (int i = 0; i < 20; ++i)
        full << CrashReport{"luro", "1.0.75", 93, true, "windows", "windows", "", "0123456789abcdef",
                            QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), "async",
                            QString(2000, QLatin1Char('m')), QString(8000, QLatin1Char('s'))};
    const QString queue = QString::fromUtf8(crashQueueText(full));
    CrashReporterOptions options;
    options.endpoint = QUrl(QStringLiteral("https://127.0.0.1:9/api/crash")); // never reached: the send waits 20 s
    QList<double> recordRuns;
    for (int i = 0; i < kRuns; ++i) {
        QCoro::waitFor(prefs->setString(QStringLiteral("crashQueue"), queue));
        MakerCrashReporter reporter(options);
        reporter.setSecrets([&logins] { return QList<QStringList>{logins}; });
        QCoro::waitFor(reporter.start({prefs, nullptr, nullptr}));
        const auto error = std::make_exception_ptr(std::runtime_error(QStringLiteral("failure %1").arg(i).toStdString()));
        QElapsedTimer timer;
        timer.start();
        reporter.record(error, text, QStringLiteral("async"));
        recordRuns << timer.nsecsElapsed() / 1e6;
    }
    const double recordMs = median(recordRuns);

    const double feedMs = timeMs([&] { sink = sink + parseYouTubePlaylistFeed(feedText).videos.size(); });
    std::fprintf(stderr, "feed of %lld bytes\n", static_cast<long long>(feedText.toUtf8().size()));
    std::printf("{\"scrub_ms\": %.3f, \"record_ms\": %.3f, \"feed_ms\": %.3f}\n", scrubMs, recordMs, feedMs);
    return 0;
}
