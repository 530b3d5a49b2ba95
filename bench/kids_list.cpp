// luro-bench-kids-list: the stored reviewed-video list loaded at start, and the lookups a paired
// phone's status poll makes, offscreen.
//
// A list of 50,000 videos signed with a key of the benchmark's own, its envelope just under the
// 8,388,608-byte cap, stored beside the preferences with a check made a minute ago (so no
// download is tried).
//
//   videos:        the entries of the list in use afterwards
//   check_ms:      SignedKidsCatalogue.start until it ends: the stored list read, decoded,
//                  verified and parsed on a worker and made the list in use
//   ui_block_ms:   the longest gap between two ticks of a 1 ms timer on the UI thread meanwhile
//   for_locale_ms: KidsDiscovery.forLocale("GB", "en") after its first call (mean of 200)
//   show_rows_ms:  kidsShowRows for a child with 300 saved links after the first call (mean of 200)
//   peak_mb:       the process's peak resident memory
#include "bench_memory.h"
#include "support/update_signing.h"

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "platform/secure/memory_secure_store.h"
#include "services/kids/kids_discovery.h"
#include "services/kids/kids_list_manifest.h"
#include "services/kids/kids_show_rows.h"
#include "services/kids/signed_kids_catalogue.h"
#include "services/maker_site.h"
#include "services/settings/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <cstdio>
#include <optional>

namespace {

constexpr int kVideos = 50'000;
constexpr qint64 kNowSeconds = 1'800'000'000;
const QString kScope = QStringLiteral("kid|account");

QString videoId(int n)
{
    return QStringLiteral("bv%1").arg(n, 9, 10, QLatin1Char('0'));
}

// The payload of the list: regions and shows spread over the videos, titles padded so that the
// envelope ends just under the cap.
QByteArray payloadJson(int titleChars)
{
    static const char *const regions[][2] = {{"GB", "en"}, {"US", "en"}, {"GB", "en"}, {"US", "en"}, {"DE", "de"}};
    QJsonArray videos;
    for (int i = 0; i < kVideos; ++i) {
        const auto &locale = regions[i % 5];
        QString title = QStringLiteral("Ep %1 ").arg(i);
        title += QString(qMax<qsizetype>(0, titleChars - title.size()), QLatin1Char('x'));
        QJsonObject video{{QStringLiteral("id"), videoId(i)},
                          {QStringLiteral("region"), QLatin1String(locale[0])},
                          {QStringLiteral("language"), QLatin1String(locale[1])},
                          {QStringLiteral("reviewed"), QStringLiteral("2026-11-02")},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("source"), QStringLiteral("Show %1").arg(i % 200)}};
        // Most rows leave the age band to its default, as the list's shape allows.
        if (i % 10 == 0)
            video.insert(QStringLiteral("age"), QStringLiteral("3\u20137"));
        videos.append(video);
    }
    const QJsonObject payload{{QStringLiteral("issuer"), MakerSite::issuer()},
                              {QStringLiteral("audience"), KidsListManifest::audience()},
                              {QStringLiteral("sequence"), 4},
                              {QStringLiteral("issued_at"), kNowSeconds - 60},
                              {QStringLiteral("expires_at"), kNowSeconds + 86'400},
                              {QStringLiteral("videos"), videos}};
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

QByteArray envelopeNearCap(const TestSigner &signer)
{
    // Four base64 characters for every three payload bytes: the title length is tuned until the
    // envelope is within a few kilobytes under the cap.
    const qsizetype target = (SignedKidsCatalogue::kMaxBodyBytes - 4096) / 4 * 3;
    int titleChars = 10;
    QByteArray payload = payloadJson(titleChars);
    for (int round = 0; round < 4 && (payload.size() > target || target - payload.size() > kVideos); ++round) {
        titleChars += int((target - payload.size()) / kVideos);
        payload = payloadJson(titleChars);
    }
    if (payload.size() > target)
        qFatal("the list does not fit under the cap");
    const QString text = base64Url(payload);
    const QJsonObject envelope{{QStringLiteral("schema"), KidsListManifest::schema()},
                               {QStringLiteral("key_id"), QStringLiteral("bench")},
                               {QStringLiteral("payload"), text},
                               {QStringLiteral("signature"), base64Url(signer.sign(KidsListManifest::signedText(text)))}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

template <typename F>
double meanMs(int runs, F work)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        work();
    return double(timer.nsecsElapsed()) / 1e6 / runs;
}

QCoro::Task<void> run()
{
    QTemporaryDir dir;
    const TestSigner signer;
    const QByteArray envelope = envelopeNearCap(signer);
    ManualClock clock(QDateTime::fromSecsSinceEpoch(kNowSeconds, Qt::UTC));
    SettingsStore settings(std::make_shared<MemorySecureStore>(), clock, dir.filePath(QStringLiteral("preferences.json")));
    auto init = settings.init();
    co_await std::move(init);
    std::shared_ptr<PreferencesStore> prefs = settings.preferences();
    QFile file(SignedKidsCatalogue::envelopePathBeside(prefs->filePath()));
    if (!file.open(QIODevice::WriteOnly) || file.write(envelope) != envelope.size())
        qFatal("cannot store the list");
    file.close();
    auto checked = prefs->setInt(SignedKidsCatalogue::checkedKey(), (kNowSeconds - 60) * 1000);
    co_await std::move(checked);
    QStringList links;
    for (int i = 0; i < 300; ++i) {
        const QString id = i % 3 ? videoId(i * 5) : QStringLiteral("own%1").arg(i, 8, 10, QLatin1Char('0'));
        links << QStringLiteral("link:https://www.youtube.com/watch?v=%1|Video %2").arg(id).arg(i);
    }
    auto picks = settings.kids().setKidsPlaylistPicks(kScope, links);
    co_await std::move(picks);

    SignedKidsCatalogueOptions options;
    options.keys.put(QStringLiteral("bench"), signer.publicKey());
    SignedKidsCatalogue catalogue(std::move(options));

    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGapNs = qMax(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });
    ticker.start(1);
    sinceTick.start();
    QElapsedTimer check;
    check.start();
    auto start = catalogue.start(KidsCatalogue::Host{prefs, &clock});
    co_await std::move(start);
    const double checkMs = double(check.nsecsElapsed()) / 1e6;
    ticker.stop();

    KidsDiscovery::forLocale(QStringLiteral("GB"), QStringLiteral("en"));
    const double forLocaleMs = meanMs(200, [] { KidsDiscovery::forLocale(QStringLiteral("GB"), QStringLiteral("en")); });
    kidsShowRows(settings, kScope, QStringLiteral("GB"), QStringLiteral("en"));
    const double showRowsMs = meanMs(200, [&] { kidsShowRows(settings, kScope, QStringLiteral("GB"), QStringLiteral("en")); });

    std::printf("{\"videos\":%lld,\"envelope_bytes\":%lld,\"check_ms\":%.1f,\"ui_block_ms\":%.1f,"
                "\"for_locale_ms\":%.3f,\"show_rows_ms\":%.3f,\"peak_mb\":%.1f}\n",
                qlonglong(KidsDiscovery::remote().size()), qlonglong(envelope.size()), checkMs,
                double(longestGapNs) / 1e6, forLocaleMs, showRowsMs, BenchMemory::peakMb());
    std::fflush(stdout);
}

QCoro::Task<void> runAndQuit()
{
    auto running = run();
    co_await std::move(running);
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&] { task.emplace(runAndQuit()); });
    return QCoreApplication::exec();
}
