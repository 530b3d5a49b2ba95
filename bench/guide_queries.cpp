// The three questions of the full-guide index over a large guide, and prints one JSON line:
//
//   luro-bench-guide-queries [--now EPOCH] [--digest] FILE
//
// FILE is bench/make_guide.py --channels 10000 --days 2 (about 350,000 programmes in the index's
// window, all kept: the download's programme cap is raised), served on loopback; the catalogue
// is its 10,000 channels followed by 190,000 more without programmes (200,000 channels, as a
// large panel has). In UTC, on a clock standing at --now (default 1699992000, 20:00 on the
// guide's first evening), the index loads the guide, writes its cache file and then answers,
// with the event loop running:
//   picks_ms:         top picks with the "GB" region's inputs, 20 favourite and 10 recent channels,
//                     from the question to the notice that the list is in place,
//   sport_ms:         the sport list, the same way,
//   search_p50_ms, search_p99_ms: 100 searches of one to three title words, question to answer,
//   cached_answer_us: the slower of the medians of 1,000 cached top-picks and sport answers,
//   longest_stall_ms: the longest the event loop went without a turn during all of these.
//   sport_page_ms:    the Sport screen over the sport list, offscreen at 1920x1080, from its making
//                     to its first painted frame with the tiles (the state's own index, read from
//                     the cache file the load wrote),
//   sport_key_move_p99_ms: 200 arrow moves through its tiles (Down to the end, then back), each
//                     timed as the key press, the focus move and the repaint it causes.
//
// --digest adds to stderr a SHA-256 of every answer (the picks, the sport list and each search's
// hits with their channels, texts, times and kinds), to tell that a change left them as they were.

#include "bench_catalog.h"
#include "guide_load.h"

#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/guide/guide_index.h"
#include "services/guide/guide_index_cache.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_backend_io.h"
#include "services/region.h"
#include "state/absent_services.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/sport/sport_screen.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLayout>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace GuideBench;

namespace {

constexpr int kCatalogue = 200'000;
constexpr int kSearches = 100;
constexpr int kCachedAnswers = 1'000;

// Title words of bench/make_guide.py's default guide, and a few that stand in several titles.
const char *const kWords[] = {"Secret", "Garden", "Night", "Island", "Kitchen", "Murder", "House",  "River",
                              "Empire", "Wild",   "Planet", "Street", "Doctor", "Hunters", "Road",  "Summer",
                              "Winter", "Family", "Coast", "Lost",   "Arsenal", "Chelsea", "Leeds", "Celtic",
                              "Rangers", "Ajax",  "live",   "news",  "racing",  "grand prix", "review", "v"};

QStringList queries()
{
    QRandomGenerator random(20231114);
    QStringList out;
    for (int i = 0; i < kSearches; ++i) {
        QStringList words;
        const int count = 1 + int(random.bounded(3));
        for (int w = 0; w < count; ++w)
            words.append(QString::fromLatin1(kWords[random.bounded(int(std::size(kWords)))]));
        out.append(words.join(u' '));
    }
    return out;
}

void addHits(QCryptographicHash &hash, const QList<GuideHit> &hits)
{
    for (const GuideHit &hit : hits) {
        const QString row = hit.channel.key() + u'\x1f' + hit.prog.title + u'\x1f' + hit.prog.desc.value_or(u"-"_qs)
            + u'\x1f' + QString::number(hit.prog.start) + u'\x1f' + QString::number(hit.prog.stop) + u'\x1f'
            + hit.sport.value_or(u"-"_qs) + u'\x1f' + QString::number(hit.offset.count()) + u'\n';
        hash.addData(row.toUtf8());
    }
    hash.addData("\x1d");
}

double median(QList<double> values)
{
    return percentile(std::move(values), 0.5);
}

struct SportPageFigures
{
    double pageMs = 0;
    double keyMoveP99Ms = 0;
    double keyMoveMedianMs = 0;
    qsizetype hits = 0;
    qsizetype tiles = 0;
};

// The Sport screen of a state whose index reads the guide from the cache file of `source`.
SportPageFigures sportPage(std::shared_ptr<CatalogProvider> source, const QList<MediaItem> &channels,
                           const Clock &clock)
{
    const BenchCatalog::FullHdScreen screen;
    QTemporaryDir home;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = home.filePath(QStringLiteral("preferences.json"));
    parts.clock = &clock;
    parts.crashReporter = std::make_unique<AbsentCrashReporter>();
    parts.metadata = std::make_unique<AbsentMetadata>();
    AppState state(std::move(parts));
    runUntilDone(state.settings().init());
    GuideIndex &guide = state.guide();
    runUntilDone(guide.ensure(std::move(source), channels));
    guide.sport();
    while (guide.sportBusy() || !guide.sportComputed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    SportPageFigures out;
    out.hits = guide.sport().size();
    AppScope scope(state);
    scope.resize(1920, 1080);
    scope.show();
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    auto *page = new SportScreen(&scope);
    scope.layout()->addWidget(page);
    page->show();
    // The page builds on the turn after it is made and paints on the next.
    while (page->tiles().isEmpty() && timer.elapsed() < 10'000)
        QCoreApplication::processEvents();
    scope.grab();
    out.pageMs = timer.nsecsElapsed() / 1e6;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    if (page->tiles().isEmpty())
        return out;

    page->tiles().first()->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    QList<double> moves;
    int key = Qt::Key_Down;
    while (moves.size() < 200) {
        QWidget *from = QApplication::focusWidget();
        timer.restart();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(from, &press);
        QCoreApplication::processEvents(); // the repaint of what changed
        moves.append(timer.nsecsElapsed() / 1e6);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
        // At an end of the list, back the other way.
        if (QApplication::focusWidget() == from || !qobject_cast<GuideHitTile *>(QApplication::focusWidget()))
            key = key == Qt::Key_Down ? Qt::Key_Up : Qt::Key_Down;
    }
    out.keyMoveP99Ms = percentile(moves, 0.99);
    out.keyMoveMedianMs = median(moves);
    out.tiles = page->tiles().size();
    delete page;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("TZ", "UTC");
    QTemporaryDir data;
    if (!data.isValid())
        fail("cannot make a temporary folder");
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Arguments arguments = argumentsOf(app.arguments().mid(1), 1'699'992'000);
    const qint64 now = arguments.now;
    const QString &file = arguments.file;
    const bool digest = arguments.digest;

    QList<MediaItem> channels = channelsOf(file);
    if (channels.isEmpty())
        fail("the guide names no channels");
    for (qsizetype i = channels.size(); i < kCatalogue; ++i) {
        channels.append(MediaItem({.id = QString::number(i + 1), .kind = MediaKind::live,
                                   .name = QStringLiteral("Extra %1").arg(i + 1), .categoryId = u"extra"_qs,
                                   .epgChannelId = QStringLiteral("extra.%1").arg(i + 1)}));
    }
    FileServer server(file);
    auto source = std::make_shared<GuideOnlySource>(QStringLiteral("http://127.0.0.1:%1/guide.xml").arg(server.port()));
    ManualClock clock(QDateTime::fromSecsSinceEpoch(now));
    // The download's programme cap would stop at 150,000: the whole window is kept here.
    GuideIndex::Limits limits;
    limits.download.caps.maxProgrammes = 10'000'000;
    GuideIndex index({}, clock, limits);
    runUntilDone(index.ensure(source, channels));
    if (index.progs().isEmpty())
        fail(qPrintable(u"no programmes in the window: "_qs + index.error().value_or(QString())));
    // The load's cache write runs on after it: the questions are timed once it is done.
    const QString cachePath = storeFilePath(GuideCache::cacheName(source->cacheId()));
    while (!QFileInfo::exists(cachePath))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    const Region &region = Region::of(u"GB"_qs);
    TextSet favourites, recent;
    for (int i = 0; i < 20; ++i)
        favourites.insert(channels.at(i * 487).key());
    for (int i = 0; i < 10; ++i)
        recent.insert(channels.at(i * 911 + 3).key());
    const auto askPicks = [&] {
        return index.topPicks(region.bigMatch, region.sport, {}, {}, favourites, region.ownWords, region.interests,
                              recent, u"all"_qs);
    };
    const auto settle = [](const std::function<bool()> &busy) {
        while (busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    // One meter per question, so that stderr tells which one stalled.
    StallMeter stalls, picksStalls, sportStalls, searchStalls, cachedStalls;
    stalls.start();
    picksStalls.start();
    QElapsedTimer timer;
    timer.start();
    askPicks();
    settle([&] { return index.picksBusy(); });
    const double picksMs = timer.nsecsElapsed() / 1e6;
    picksStalls.stop();

    sportStalls.start();
    timer.restart();
    index.sport();
    settle([&] { return index.sportBusy(); });
    const double sportMs = timer.nsecsElapsed() / 1e6;
    sportStalls.stop();

    QCryptographicHash answers(QCryptographicHash::Sha256);
    QList<double> searches;
    qsizetype found = 0;
    const QStringList asked = queries();
    QList<QList<GuideHit>> searchAnswers;
    searchStalls.start();
    for (const QString &query : asked) {
        timer.restart();
        QList<GuideHit> answer;
        auto searching = [&]() -> QCoro::Task<void> {
            QCoro::Task<QList<GuideHit>> task = index.searchAsync(query);
            answer = co_await std::move(task);
        };
        runUntilDone(searching());
        searches.append(timer.nsecsElapsed() / 1e6);
        found += answer.size();
        searchAnswers.append(std::move(answer));
    }

    searchStalls.stop();

    QList<double> picksCalls, sportCalls;
    cachedStalls.start();
    for (int i = 0; i < kCachedAnswers; ++i) {
        timer.restart();
        askPicks();
        picksCalls.append(timer.nsecsElapsed() / 1e3);
        timer.restart();
        index.sport();
        sportCalls.append(timer.nsecsElapsed() / 1e3);
    }
    cachedStalls.stop();
    stalls.stop();
    if (index.picksBusy() || index.sportBusy())
        fail("a cached answer started a computation");

    const QList<GuideHit> picks = askPicks();
    const QList<GuideHit> sport = index.sport();
    const SportPageFigures sportScreen = sportPage(source, channels, clock);
    std::fprintf(stderr,
                 "channels %lld, sport rows %lld, picks %lld, sport hits %lld, search hits %lld; cached picks "
                 "median %.1f us, sport %.1f us; longest stalls: picks %.1f ms, sport %.1f ms, search %.1f ms, "
                 "cached answers %.1f ms; Sport screen over %lld hits, key move median %.2f ms, %lld tiles built after the moves\n",
                 qint64(channels.size()), qint64(index.sportIdx().size()), qint64(picks.size()), qint64(sport.size()),
                 qint64(found), median(picksCalls), median(sportCalls), picksStalls.worstMs(), sportStalls.worstMs(),
                 searchStalls.worstMs(), cachedStalls.worstMs(), qint64(sportScreen.hits), sportScreen.keyMoveMedianMs, qint64(sportScreen.tiles));
    std::printf("{\"programmes\":%lld,\"picks_ms\":%.1f,\"sport_ms\":%.1f,\"search_p50_ms\":%.2f,"
                "\"search_p99_ms\":%.2f,\"cached_answer_us\":%.2f,\"longest_stall_ms\":%.1f,\"sport_page_ms\":%.1f,"
                "\"sport_key_move_p99_ms\":%.2f}\n",
                qint64(index.progs().size()), picksMs, sportMs, median(searches), percentile(searches, 0.99),
                std::max(median(picksCalls), median(sportCalls)),
                stalls.worstMs(), sportScreen.pageMs, sportScreen.keyMoveP99Ms);
    if (digest) {
        addHits(answers, picks);
        addHits(answers, sport);
        for (const QList<GuideHit> &answer : std::as_const(searchAnswers))
            addHits(answers, answer);
        std::fprintf(stderr, "digest %s\n", answers.result().toHex().constData());
    }
    return 0;
}
