// luro-bench-film-home
//
// The film home offscreen at 1920×1080 over 50,000 films and 10,000 series in 360 categories
// from the loopback Xtream panel, with their covers on the movie-database fake's image host,
// 20 resume points and the fake's upcoming films. Prints one JSON line:
//   open_ms:          the page made, pushed and shown until its first paint,
//   rebuild_ms:       the median of 30 state notices, each until the page has painted again,
//   key_move_p99_ms:  the 99th percentile of 120 Down and Right keys along the rows, each until
//                     the page has painted again,
//   images_on_open:   pictures asked of the image host by the opened page (bounded by the cards
//                     near view),
//   lookups_on_open:  movie-database requests started by the opened page (likewise).
#include "bench_page.h"
#include "support/fake_tmdb_server.h"
#include "support/fake_xtream_server.h"

#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "services/sources/xtream_provider.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/movie_database.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/page_host.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/films/home_screen.h"
#include "ui/screens/films/media_row.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

using BenchPage::ms;
using BenchPage::pause;
using BenchPage::press;
using BenchPage::PaintCounter;
using BenchPage::until;

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kFilmCategories = 240;
constexpr int kSeriesCategories = 120;



// Categories of uneven sizes (the first ones largest), items spread over them in turn.
void serve(FakeXtreamServer &panel, const QString &picture, bool series)
{
    const int count = series ? kSeries : kFilms;
    const int categories = series ? kSeriesCategories : kFilmCategories;
    QJsonArray cats;
    for (int c = 0; c < categories; ++c)
        cats.append(QJsonObject{{QStringLiteral("category_id"), QString::number(series ? 10'000 + c : c)},
                                {QStringLiteral("category_name"), QStringLiteral("%1 %2").arg(series ? "Shows" : "Films").arg(c)},
                                {QStringLiteral("parent_id"), 0}});
    QJsonArray items;
    for (int n = 0; n < count; ++n) {
        // Category c gets about twice the items of category c + categories / 2.
        const int c = (n * 7 + n / 3) % categories;
        QJsonObject item{{QStringLiteral("name"), QStringLiteral("Title %1 (%2)").arg(n).arg(1980 + n % 45)},
                         {QStringLiteral("category_id"), QString::number(series ? 10'000 + c : c)},
                         {QStringLiteral("rating"), QString::number(5 + (n % 50) / 10.0)},
                         {QStringLiteral("added"), QString::number(1'600'000'000 + n * 60)}};
        item.insert(series ? QStringLiteral("series_id") : QStringLiteral("stream_id"), (series ? 1'000'000 : 1) + n);
        item.insert(series ? QStringLiteral("cover") : QStringLiteral("stream_icon"), picture.arg(n));
        items.append(item);
    }
    const QString prefix = series ? QStringLiteral("series") : QStringLiteral("vod");
    panel.setReply(QStringLiteral("get_%1_categories").arg(prefix), QJsonDocument(cats).toJson(QJsonDocument::Compact));
    panel.setReply(series ? QStringLiteral("get_series") : QStringLiteral("get_vod_streams"),
                   QJsonDocument(items).toJson(QJsonDocument::Compact));
}



QCoro::Task<void> run()
{
    UiScale scale;
    scale.pretend(FormFactor::desktop, 1.0, QSizeF(1920, 1080));
    QTemporaryDir folder;
    FakeXtreamServer panel;
    // The image host makes its pictures on a thread of its own, as a server elsewhere would.
    BenchPage::ServedApart<FakeTmdbServer> tmdb;
    const QString picture = tmdb->imageBase().toString() + QStringLiteral("/w342/cover%1.png");
    serve(panel, picture, false);
    serve(panel, picture, true);

    AppState state(BenchPage::partsOver(folder, *tmdb));
    auto keyed = BenchPage::withKey(state);
    co_await std::move(keyed);
    auto library = state.library().init();
    co_await std::move(library);
    auto cleared = state.library().clear();
    co_await std::move(cleared);
    state.sources().setVodSource(std::make_shared<XtreamProvider>(
        XtreamCredentials{panel.server(), panel.username(), panel.password()}));

    // The catalogues, the upcoming films and the resume points are there before the page opens.
    auto films = state.catalogues().ensureLoaded(MediaKind::movie);
    co_await std::move(films);
    auto series = state.catalogues().ensureLoaded(MediaKind::series);
    co_await std::move(series);
    auto upcoming = state.catalogues().ensureUpcoming();
    co_await std::move(upcoming);
    for (int n = 0; n < 20; ++n) {
        ResumeEntry entry;
        entry.key = QStringLiteral("movie:%1").arg(1 + n * 97);
        entry.itemKey = entry.key;
        entry.title = QStringLiteral("Title %1").arg(n * 97);
        entry.image = picture.arg(n * 97);
        entry.positionMs = 20 * 60'000;
        entry.durationMs = 90 * 60'000;
        entry.updatedMs = 1'700'000'000'000 + n;
        state.viewers().saveResumePoint(entry);
    }

    AppScope scope(state);
    scope.resize(1920, 1080);
    Navigator *nav = BenchPage::stackIn(scope).second;
    scope.show();
    auto shown = until([&] { return scope.isVisible(); });
    co_await std::move(shown);
    auto quiet = pause(300);
    co_await std::move(quiet);

    const auto imagesAsked = [&] { return tmdb.call([&] { return tmdb->imageRequests().size(); }); };
    const auto lookupsAsked = [&] { return tmdb.call([&] { return tmdb->requests().size(); }); };
    const qsizetype imagesBefore = imagesAsked();
    const qsizetype lookupsBefore = lookupsAsked();
    PaintCounter paints;
    QElapsedTimer t;
    t.start();
    auto *home = new HomeScreen([](int) {}, [](MediaKind) {}, nav);
    home->installEventFilter(&paints);
    auto pushed = nav->push(home);
    auto painted = until([&] { return paints.paints > 0; });
    co_await std::move(painted);
    const double openMs = ms(t);
    auto settle = pause(1500);
    co_await std::move(settle);
    const qsizetype images = imagesAsked() - imagesBefore;
    const qsizetype lookups = lookupsAsked() - lookupsBefore;

    std::vector<double> rebuilds;
    for (int n = 0; n < 30; ++n) {
        t.start();
        state.notifyListeners();
        home->repaint();
        rebuilds.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::sort(rebuilds.begin(), rebuilds.end());

    // Down into the rows, then along and down them.
    std::vector<double> moves;
    auto focused = until([&] { return home->isAncestorOf(QApplication::focusWidget()); }, 5'000);
    co_await std::move(focused);
    for (int n = 0; n < 120; ++n) {
        const int keyCode = n % 4 == 3 ? Qt::Key_Down : Qt::Key_Right;
        t.start();
        press(keyCode);
        home->repaint();
        moves.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::sort(moves.begin(), moves.end());
    // What a paint of the whole page costs by itself (stderr only).
    std::vector<double> paintsAlone;
    for (int n = 0; n < 10; ++n) {
        t.start();
        home->repaint();
        paintsAlone.push_back(ms(t));
    }
    std::sort(paintsAlone.begin(), paintsAlone.end());
    std::fprintf(stderr, "a paint alone %.2f ms, key moves median %.2f ms\n", paintsAlone[5], moves[moves.size() / 2]);
    const double p99 = moves[std::min(moves.size() - 1, size_t(double(moves.size()) * 0.99))];

    std::fprintf(stderr, "rows %lld, builds %d, focus %s\n", static_cast<long long>(home->rows().size()), home->builds(),
                 QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
    std::printf("{\"open_ms\":%.1f,\"rebuild_ms\":%.2f,\"key_move_p99_ms\":%.2f,\"images_on_open\":%lld,"
                "\"lookups_on_open\":%lld}\n",
                openMs, rebuilds[rebuilds.size() / 2], p99, static_cast<long long>(images), static_cast<long long>(lookups));
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
