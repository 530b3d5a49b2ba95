// luro-bench-film-home
//
// The film home offscreen at 1920×1080 over 50,000 films and 10,000 series in 360 categories
// from the loopback Xtream panel, with their covers on the movie-database fake's image host,
// 20 resume points and the fake's upcoming films. Prints one JSON line:
//   open_ms:          the page made, pushed and shown until its first paint,
//   rebuild_ms:       the median of 30 state notices, each with a paint of the whole page,
//   key_move_p99_ms:  the 99th percentile of 120 Down and Right keys along the rows, each until
//                     the paint it asks for is done (what it changed; a scroll or a focus ring
//                     still moving paints in frames of its own afterwards),
//   images_on_open:   pictures asked of the image host by the opened page (bounded by the cards
//                     near view),
//   lookups_on_open:  movie-database requests started by the opened page (likewise).
// stderr: a paint of the whole page alone, the median key, the pixels a key painted, and the
// frames painted between the keys (the scrolls and focus rings moving).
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
#include <QPaintEvent>
#include <QRegion>
#include <QScrollArea>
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
using BenchPage::until;

constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kFilmCategories = 240;
constexpr int kSeriesCategories = 120;


// The window pixels painted inside a page (the page's content is opaque and covers the page, so
// the page itself paints nothing once it shows).
class PaintedPixels final : public QObject
{
public:
    explicit PaintedPixels(QWidget *page) : m_page(page) {}
    int paints = 0;
    QRegion region;
    qint64 pixels() const
    {
        qint64 n = 0;
        for (const QRect &r : region)
            n += qint64(r.width()) * r.height();
        return n;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        if (w != m_page && !m_page->isAncestorOf(w))
            return false;
        ++paints;
        region += static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(w->window(), QPoint(0, 0)));
        return false;
    }

private:
    QWidget *m_page;
};

// Delivers the window's update requests itself and times each paint while recording.
class FrameTimer final : public QObject
{
public:
    explicit FrameTimer(QWidget *window) : m_window(window) { window->installEventFilter(this); }
    bool recording = false;
    std::vector<double> frames;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window || event->type() != QEvent::UpdateRequest || m_inside)
            return false;
        m_inside = true;
        QElapsedTimer t;
        t.start();
        QCoreApplication::sendEvent(m_window, event);
        if (recording)
            frames.push_back(ms(t));
        m_inside = false;
        return true;
    }

private:
    QWidget *m_window;
    bool m_inside = false;
};

double percentile(std::vector<double> values, double at)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(double(values.size()) * at))];
}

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
    QElapsedTimer t;
    t.start();
    auto *home = new HomeScreen([](int) {}, [](MediaKind) {}, nav);
    PaintedPixels paints(home);
    qApp->installEventFilter(&paints);
    auto pushed = nav->push(home);
    auto painted = until([&] { return paints.paints > 0; });
    co_await std::move(painted);
    const double openMs = ms(t);
    auto settle = pause(1500);
    co_await std::move(settle);
    const qsizetype images = imagesAsked() - imagesBefore;
    const qsizetype lookups = lookupsAsked() - lookupsBefore;

    // The whole page painted again: its content's part in view, with the parts that paint their
    // whole box (the rows' bands), which a repaint of the content alone leaves as they are.
    const auto repaintPage = [home] {
        QWidget *content = home->scroll()->widget();
        content->update();
        for (QWidget *part : content->findChildren<QWidget *>()) {
            if (part->testAttribute(Qt::WA_OpaquePaintEvent))
                part->update();
        }
        QCoreApplication::sendPostedEvents(home->window(), QEvent::UpdateRequest);
    };
    std::vector<double> rebuilds;
    for (int n = 0; n < 30; ++n) {
        t.start();
        state.notifyListeners();
        repaintPage();
        rebuilds.push_back(ms(t));
        auto gap = pause(2);
        co_await std::move(gap);
    }
    std::sort(rebuilds.begin(), rebuilds.end());

    // Down into the rows, then along and down them.
    std::vector<double> moves;
    std::vector<qint64> pixels;
    auto focused = until([&] { return home->isAncestorOf(QApplication::focusWidget()); }, 5'000);
    co_await std::move(focused);
    FrameTimer frames(home->window());
    for (int n = 0; n < 120; ++n) {
        const int keyCode = n % 4 == 3 ? Qt::Key_Down : Qt::Key_Right;
        paints.region = QRegion();
        t.start();
        press(keyCode);
        QCoreApplication::sendPostedEvents(home->window(), QEvent::UpdateRequest);
        moves.push_back(ms(t));
        pixels.push_back(paints.pixels());
        frames.recording = true;
        auto gap = pause(2);
        co_await std::move(gap);
        frames.recording = false;
    }
    std::sort(moves.begin(), moves.end());
    std::sort(pixels.begin(), pixels.end());
    // What a paint of the whole page costs by itself (stderr only).
    std::vector<double> paintsAlone;
    for (int n = 0; n < 10; ++n) {
        t.start();
        repaintPage();
        paintsAlone.push_back(ms(t));
    }
    std::sort(paintsAlone.begin(), paintsAlone.end());
    std::fprintf(stderr, "a paint alone %.2f ms, key moves median %.2f ms, pixels painted by a key median %lld, 99th %lld\n",
                 paintsAlone[5], moves[moves.size() / 2], static_cast<long long>(pixels[pixels.size() / 2]),
                 static_cast<long long>(pixels[std::min(pixels.size() - 1, size_t(double(pixels.size()) * 0.99))]));
    std::fprintf(stderr, "frames between the keys %zu: median %.2f ms, 99th %.2f ms, worst %.2f ms\n", frames.frames.size(),
                 percentile(frames.frames, 0.5), percentile(frames.frames, 0.99), percentile(frames.frames, 1.0));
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
