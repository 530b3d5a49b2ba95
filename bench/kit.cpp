// Renders a TV grid of 60 focus tiles with artwork offscreen at 1920×1080 and at 3840×2160, moves
// the focus 200 times with the arrow keys and times the repaint after each move; then scrolls a
// virtual list of 10,000 rows from top to bottom. Prints its figures and one JSON line at the end.
//
//   luro-bench-kit [--look glass|carbon|flat] [--animated]
//
// --animated lets the theme's animations run and times every frame until they settle, then pushes
// a page of the same tiles in the fade route and pops it again ten times at 1920×1080, timing
// every frame of the fades; by default a move is timed as the key press, the focus move and the
// one repaint of its final look.
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <numeric>
#include <vector>

namespace {

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// Generated artwork written as assets, so the cards go through NetImage's real decode path.
void writeArtwork(const QString &root, int count)
{
    QDir().mkpath(root + QStringLiteral("/bench"));
    for (int i = 0; i < count; ++i) {
        QImage img(640, 360, QImage::Format_RGB32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(0, 0, 640, 360);
        g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 120) % 360, 200, 70));
        p.fillRect(img.rect(), g);
        p.setPen(Qt::NoPen);
        for (int c = 0; c < 6; ++c) {
            p.setBrush(QColor(255, 255, 255, 30 + c * 8));
            p.drawEllipse(QPointF(80 + c * 97, 60 + (c * 53 + i * 11) % 240), 40 + c * 6, 40 + c * 6);
        }
        QFont f;
        f.setPixelSize(72);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(img.rect(), Qt::AlignCenter, QString::number(i + 1));
        p.end();
        img.save(root + QStringLiteral("/bench/art%1.png").arg(i), "PNG");
    }
}

// A poster card: artwork through NetImage above a title on the theme's panel.
class Card : public QWidget
{
public:
    Card(const QString &title, const QString &art, int decodeWidth) : m_title(title)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_image = new NetImage;
        m_image->setFit(NetImage::Fit::cover);
        m_image->setDecodeWidth(decodeWidth);
        m_image->setUrl(art);
        layout->addWidget(m_image, 3);
        layout->addStretch(1);
    }
    NetImage *image() const { return m_image; }
    void setTitle(const QString &title)
    {
        m_title = title;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const FocusTile *tile = FocusTile::tileOf(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        N3::panel(tile && tile->isLit(), 10).paint(p, QRectF(rect()));
        QFont f = font();
        f.setPixelSize(int(Ui::u(16)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(tile && tile->isLit() ? N3::text() : N3::muted());
        const int top = m_image->geometry().bottom();
        p.drawText(QRect(int(Ui::u(12)), top, width() - int(Ui::u(24)), height() - top), Qt::AlignVCenter, m_title);
    }

private:
    QString m_title;
    NetImage *m_image;
};

struct Stats
{
    double mean = 0;
    double worst = 0;
    double median = 0;
    std::size_t over8 = 0; // how many took longer than 8 ms
};

Stats statsOf(std::vector<double> v)
{
    Stats s;
    if (v.empty())
        return s;
    s.mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    s.worst = *std::max_element(v.begin(), v.end());
    s.over8 = std::size_t(std::count_if(v.begin(), v.end(), [](double ms) { return ms > 8; }));
    std::sort(v.begin(), v.end());
    s.median = v[v.size() / 2];
    return s;
}

void waitForPictures(const QList<Card *> &cards)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20'000) {
        bool all = true;
        for (Card *c : cards)
            all = all && c->image()->hasPicture();
        if (all)
            return;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    std::fprintf(stderr, "artwork did not load\n");
}

bool animating(const FocusTile *a, const FocusTile *b, qreal grown)
{
    auto settled = [grown](const FocusTile *t) {
        const qreal target = t->isFocusedTile() ? grown : 1.0;
        return std::abs(t->currentScale() - target) < 1e-6;
    };
    return !settled(a) || !settled(b);
}

// 60 tiles with artwork laid out as a TV grid on a screen of that many pixels.
QWidget *tileGrid(QSize screen, QList<FocusTile *> *tiles, QList<Card *> *cards)
{
    const double scale = screen.width() / 1920.0;
    auto *grid = new QWidget;
    QPalette pal = grid->palette();
    pal.setColor(QPalette::Window, N3::bg());
    grid->setPalette(pal);
    grid->setAutoFillBackground(true);
    const int cols = 10, rows = 6;
    const int gap = int(Ui::u(24));
    const QMarginsF safe = Ui::tvSafe();
    const int left = int(safe.left() * scale) + gap, top = int(safe.top() * scale) + gap;
    const int w = (screen.width() - 2 * left - (cols - 1) * gap) / cols;
    const int h = (screen.height() - 2 * top - (rows - 1) * gap) / rows;
    for (int i = 0; i < cols * rows; ++i) {
        auto *tile = new FocusTile(grid);
        auto *card = new Card(QStringLiteral("Channel %1").arg(i + 1), QStringLiteral("asset:bench/art%1.png").arg(i % 30),
                              int(std::lround(2 * w / scale)));
        tile->setContent(card);
        tile->setFocusedScale(1.06);
        tile->setGeometry(left + (i % cols) * (w + gap), top + (i / cols) * (h + gap), w, h);
        *tiles << tile;
        *cards << card;
    }
    return grid;
}

// Counts the paint events of every widget and the pixels they cover.
class PaintCount final : public QObject
{
public:
    int paints = 0;
    qint64 pixels = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

// The UI thread's CPU time and the times it was made to give up its core, to tell a frame that
// was slow for its work from one that waited for the machine.
struct ThreadClock
{
    double cpuMs = 0;
    long preempted = 0;

    static ThreadClock now()
    {
        ThreadClock c;
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        c.cpuMs = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        c.preempted = usage.ru_nivcsw;
        return c;
    }
};

// The frames of a kind: how long each took, and the UI thread's CPU time in each.
struct Frames
{
    std::vector<double> ms;
    std::vector<double> cpuMs;
};

// A frame over 8 ms, told on stderr: where it came (which move or fade, which frame of it), what
// it painted, the UI thread's CPU time in it and how often it lost its core.
void tellSlowFrame(const char *what, int which, int frame, double ms, int paints, qint64 pixels, const ThreadClock &from,
                   const ThreadClock &to)
{
    if (ms <= 8)
        return;
    std::fprintf(stderr, "slow frame: %s %d, frame %d: %.2f ms (UI thread CPU %.2f ms, preempted %ld times), %d paints, %lld pixels\n",
                 what, which, frame, ms, to.cpuMs - from.cpuMs, to.preempted - from.preempted, paints,
                 static_cast<long long>(pixels));
}

// Every frame until the animations of the window settle (or a second passes): each turn of the
// loop that drew something (the turns between two animation steps draw nothing and are left out).
void timeFrames(const std::function<bool()> &running, Frames *frames, const char *what, int which)
{
    PaintCount count;
    qApp->installEventFilter(&count);
    QElapsedTimer guard;
    guard.start();
    int drawn = 0;
    while (running() && guard.elapsed() < 1000) {
        QThread::msleep(1);
        const int before = count.paints;
        const qint64 pixelsBefore = count.pixels;
        const ThreadClock clock = ThreadClock::now();
        QElapsedTimer frame;
        frame.start();
        QApplication::processEvents();
        if (count.paints > before) {
            const double ms = double(frame.nsecsElapsed()) / 1e6;
            const ThreadClock after = ThreadClock::now();
            frames->ms.push_back(ms);
            frames->cpuMs.push_back(after.cpuMs - clock.cpuMs);
            tellSlowFrame(what, which, drawn++, ms, count.paints - before, count.pixels - pixelsBefore, clock, after);
        }
    }
    qApp->removeEventFilter(&count);
}

// 60 tiles on a screen of that many pixels (interface scale: width / 1920); 200 arrow-key moves.
Stats focusMoves(QSize screen, bool animated, Frames *frames)
{
    const double scale = screen.width() / 1920.0;
    UiScale::current()->pretend(FormFactor::tv, scale, QSizeF(1920, 1080));
    QWidget window;
    window.resize(screen);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, N3::bg());
    window.setPalette(pal);
    window.setAutoFillBackground(true);

    const int cols = 10, rows = 6;
    QList<FocusTile *> tiles;
    QList<Card *> cards;
    QWidget *grid = tileGrid(screen, &tiles, &cards);
    auto *group = new TvGroup(grid, &window);
    group->setGeometry(window.rect());
    window.show();
    QApplication::setActiveWindow(&window);
    waitForPictures(cards);
    tiles.first()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 50; ++i) {
        QApplication::processEvents();
        QThread::msleep(2);
    }

    // A snake through the grid: along a row, one step down (or up at the bottom), back along it.
    std::vector<int> keys;
    for (int r = 0, c = 0, h = 1, v = 1; keys.size() < 200;) {
        if (c + h >= 0 && c + h < cols) {
            keys.push_back(h > 0 ? Qt::Key_Right : Qt::Key_Left);
            c += h;
        } else {
            if (r + v < 0 || r + v >= rows)
                v = -v;
            keys.push_back(v > 0 ? Qt::Key_Down : Qt::Key_Up);
            r += v;
            h = -h;
        }
    }
    std::vector<double> moves;
    const char *what = screen.width() > 1920 ? "2160 move" : "1080 move";
    for (int key : keys) {
        auto *from = qobject_cast<FocusTile *>(QApplication::focusWidget());
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        QApplication::processEvents(); // the repaint of what changed
        moves.push_back(double(t.nsecsElapsed()) / 1e6);
        auto *to = qobject_cast<FocusTile *>(QApplication::focusWidget());
        if (animated && from && to) {
            const qreal grown = N3::flat() ? 1.0 : 1.06;
            timeFrames([&] { return animating(from, to, grown); }, frames, what, int(moves.size()));
        }
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
    return statsOf(moves);
}

// A page of 60 tiles pushed over another in the fade route and popped again, ten times: the push
// and the pop themselves (each takes the picture of the page it leaves) and every frame of the
// fades.
void pageFades(QSize screen, Frames *frames, std::vector<double> *changes)
{
    const double scale = screen.width() / 1920.0;
    UiScale::current()->pretend(FormFactor::tv, scale, QSizeF(1920, 1080));
    QWidget window;
    window.resize(screen);
    auto *column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto *nav = new Navigator;
    column->addWidget(nav);
    QList<FocusTile *> tiles;
    QList<Card *> cards;
    nav->setRoot(tileGrid(screen, &tiles, &cards));
    window.show();
    QApplication::setActiveWindow(&window);
    waitForPictures(cards);
    tiles.first()->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 10; ++i) {
        QList<FocusTile *> pageTiles;
        QList<Card *> pageCards;
        QWidget *page = tileGrid(screen, &pageTiles, &pageCards);
        QElapsedTimer t;
        t.start();
        detach(nav->push(page, fadeRoute(QStringLiteral("BenchPage"))), QStringLiteral("Bench page"));
        changes->push_back(double(t.nsecsElapsed()) / 1e6);
        timeFrames([nav] { return nav->isFading(); }, frames, "fade in", i);
        waitForPictures(pageCards);
        t.restart();
        nav->pop();
        changes->push_back(double(t.nsecsElapsed()) / 1e6);
        timeFrames([nav] { return nav->isFading(); }, frames, "fade out", i);
    }
}

// On stderr: the UI thread's CPU time in the frames (median, worst), and how many of those over
// 8 ms had under 8 ms of it: frames that waited for the machine rather than worked.
void tellCpu(const char *what, const Frames &frames)
{
    const Stats cpu = statsOf(frames.cpuMs);
    std::size_t waited = 0;
    for (std::size_t i = 0; i < frames.ms.size(); ++i)
        waited += frames.ms[i] > 8 && frames.cpuMs[i] <= 8;
    std::fprintf(stderr, "%s: UI thread CPU median %.2f ms, worst %.2f ms, %zu over 8 ms; of the %zu frames over 8 ms, %zu had under 8 ms of CPU\n",
                 what, cpu.median, cpu.worst, cpu.over8, statsOf(frames.ms).over8, waited);
}

struct ScrollFigures
{
    double seconds = 0;
    double peakMb = 0;
    double growthMb = 0;
    int mostBuilt = 0;
    int tiles = 0;
};

ScrollFigures scrollList()
{
    UiScale::current()->pretend(FormFactor::tv, 1, QSizeF(1920, 1080));
    VirtualList list;
    list.resize(1920, 1080);
    list.setFactory([] {
        auto *tile = new FocusTile;
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 6, 12, 6);
        auto *logo = new NetImage;
        logo->setFit(NetImage::Fit::contain);
        logo->setDecodeWidth(128);
        logo->setFixedWidth(96);
        logo->setObjectName(QStringLiteral("logo"));
        auto *name = new QLabel;
        name->setObjectName(QStringLiteral("name"));
        layout->addWidget(logo);
        layout->addWidget(name, 1);
        tile->setContent(row);
        return tile;
    });
    list.setBinder([](FocusTile *tile, int index) {
        tile->content()->findChild<NetImage *>(QStringLiteral("logo"))->setUrl(QStringLiteral("asset:bench/art%1.png").arg(index % 30));
        tile->content()->findChild<QLabel *>(QStringLiteral("name"))->setText(QStringLiteral("%1  Channel %1").arg(index + 1));
    });
    list.setUniformExtent(72);
    list.setCount(10'000);
    list.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();

    ScrollFigures out;
    const double before = statusMb("VmRSS:");
    double peak = before;
    QScrollBar *bar = list.verticalScrollBar();
    QElapsedTimer t;
    t.start();
    int steps = 0;
    for (int v = 0; v <= bar->maximum(); v += 120) {
        bar->setValue(v);
        QApplication::processEvents();
        out.mostBuilt = std::max(out.mostBuilt, list.builtCount());
        if (++steps % 50 == 0)
            peak = std::max(peak, statusMb("VmRSS:"));
    }
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    peak = std::max(peak, statusMb("VmRSS:"));
    out.peakMb = peak;
    out.growthMb = statusMb("VmRSS:") - before;
    out.tiles = list.tileCount();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UiScale ui;
    ThemeState theme;
    QString look = QStringLiteral("glass");
    bool animated = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--look") && i + 1 < args.size())
            look = args[++i];
        else if (args[i] == QLatin1String("--animated"))
            animated = true;
    }
    if (look == QLatin1String("glass")) {
        theme.use(QStringLiteral("luro_glass_cobalt"));
        theme.setGlass(true);
    } else if (look == QLatin1String("flat")) {
        theme.use(QStringLiteral("luro_carbon"));
        theme.setFlat(true);
    } else {
        theme.use(QStringLiteral("luro_carbon"));
    }
    ui.setTimeScale(animated ? 1.0 : 0.0);

    QTemporaryDir assets;
    writeArtwork(assets.path(), 30);
    AppPaths::setAssetRoot(assets.path());

    Frames frames1080, frames2160;
    const Stats hd = focusMoves(QSize(1920, 1080), animated, &frames1080);
    const Stats uhd = focusMoves(QSize(3840, 2160), animated, &frames2160);
    std::printf("look %s%s\n", qPrintable(look), animated ? ", animated" : "");
    std::printf("focus move + repaint 1920x1080: mean %.2f ms, median %.2f ms, worst %.2f ms\n", hd.mean, hd.median, hd.worst);
    std::printf("focus move + repaint 3840x2160: mean %.2f ms, median %.2f ms, worst %.2f ms\n", uhd.mean, uhd.median, uhd.worst);
    const Stats f1 = statsOf(frames1080.ms), f2 = statsOf(frames2160.ms);
    Frames fadeFrames;
    std::vector<double> fadeChanges;
    if (animated) {
        std::printf("animation frames 1080: %zu, mean %.2f ms, worst %.2f ms, %zu over 8 ms\n", frames1080.ms.size(), f1.mean,
                    f1.worst, f1.over8);
        std::printf("animation frames 2160: %zu, mean %.2f ms, worst %.2f ms, %zu over 8 ms\n", frames2160.ms.size(), f2.mean,
                    f2.worst, f2.over8);
        pageFades(QSize(1920, 1080), &fadeFrames, &fadeChanges);
    }
    const Stats fades = statsOf(fadeFrames.ms), pageChanges = statsOf(fadeChanges);
    if (animated) {
        tellCpu("animation frames 1080", frames1080);
        tellCpu("animation frames 2160", frames2160);
        tellCpu("page fade frames 1080", fadeFrames);
        std::printf("page fade frames 1080: %zu, mean %.2f ms, median %.2f ms, worst %.2f ms, %zu over 8 ms; push or pop "
                    "itself: median %.2f ms, worst %.2f ms\n",
                    fadeFrames.ms.size(), fades.mean, fades.median, fades.worst, fades.over8, pageChanges.median, pageChanges.worst);
    }

    const ScrollFigures scroll = scrollList();
    std::printf("virtual list of 10000 rows, top to bottom: %.2f s, peak RSS %.1f MB, growth %.1f MB, at most %d rows "
                "built, %d tiles made\n",
                scroll.seconds, scroll.peakMb, scroll.growthMb, scroll.mostBuilt, scroll.tiles);
    std::printf("{\"look\":\"%s\",\"animated\":%s,\"focus_mean_ms_1080\":%.3f,\"focus_worst_ms_1080\":%.3f,"
                "\"focus_mean_ms_2160\":%.3f,\"focus_worst_ms_2160\":%.3f,\"frame_mean_ms_1080\":%.3f,"
                "\"frame_worst_ms_1080\":%.3f,\"frame_mean_ms_2160\":%.3f,\"frame_worst_ms_2160\":%.3f,"
                "\"fade_frame_mean_ms_1080\":%.3f,\"fade_frame_worst_ms_1080\":%.3f,\"page_change_worst_ms_1080\":%.3f,"
                "\"scroll_10000_s\":%.3f,\"scroll_peak_mb\":%.1f,\"scroll_growth_mb\":%.1f,\"scroll_rows_built\":%d}\n",
                qPrintable(look), animated ? "true" : "false", hd.mean, hd.worst, uhd.mean, uhd.worst, f1.mean, f1.worst,
                f2.mean, f2.worst, fades.mean, fades.worst, pageChanges.worst, scroll.seconds, scroll.peakMb, scroll.growthMb, scroll.mostBuilt);
    return 0;
}
