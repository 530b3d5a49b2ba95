#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/test_registry.h"

#include "platform/app_paths.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QScrollBar>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QBackingStore>
#include <QDir>
#include <QPainterPath>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVariantAnimation>

#include <optional>

using namespace std::chrono_literals;

namespace {

QWidget *solid(const QColor &c, QSize size = QSize(100, 60))
{
    auto *w = new QWidget;
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    w->setFixedSize(size);
    return w;
}

using KitTest::activate;

void key(QWidget *w, QEvent::Type type, int k, bool repeat = false)
{
    QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
    QApplication::sendEvent(w, &e);
}

// Counts the keys that reach a widget (those the tile passes on).
class KeySink : public QObject
{
public:
    int presses = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++presses;
        return false;
    }
};

// A rounded card with a title, as the screens' cards draw themselves.
class DemoCard : public QWidget
{
public:
    explicit DemoCard(QString title) : m_title(std::move(title)) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        N3::panel(FocusTile::tileOf(this) && FocusTile::tileOf(this)->isLit(), 10).paint(p, QRectF(rect()));
        QFont f = font();
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.setPen(N3::text());
        p.drawText(rect(), Qt::AlignCenter, m_title);
    }

private:
    QString m_title;
};

// How many pixels of the window as its backing store holds them (drawn by the repaints so far)
// differ from a fresh drawing of it by more than `within` in a channel; -1 without a store.
int stalePixels(QWidget *window, int within = 2)
{
    QApplication::processEvents();
    const QImage *store = dynamic_cast<QImage *>(window->backingStore()->paintDevice());
    if (!store)
        return -1;
    const QImage shown = store->copy(window->rect()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int off = 0;
    for (int y = 0; y < fresh.height(); ++y) {
        for (int x = 0; x < fresh.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
            off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))}) > within;
        }
    }
    return off;
}

// Pictures with detail everywhere, so that one scaled to the wrong size shows.
void writePictures(const QString &root, int count)
{
    QDir().mkpath(root + QStringLiteral("/tiles"));
    for (int i = 0; i < count; ++i) {
        QImage img(320, 200, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, qRgb((x * 7 + i * 60) % 256, (y * 5) % 256, ((x ^ y) * 3) % 256));
        img.save(root + QStringLiteral("/tiles/p%1.png").arg(i), "PNG");
    }
}

struct Fixture
{
    QWidget window;
    FocusTile *tile;
    QWidget *other;
    int taps = 0;
    int menus = 0;

    explicit Fixture(bool withMenu)
    {
        window.resize(400, 200);
        tile = new FocusTile(&window);
        tile->setContent(solid(Qt::red));
        tile->setGeometry(20, 20, 100, 60);
        tile->setOnTap([this] { ++taps; });
        if (withMenu)
            tile->setOnMenu([this] { ++menus; });
        other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(200, 20, 50, 50);
    }
};

} // namespace

class TestFocusTile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every duration at its real length (hold 650 ms, flash 220 ms, quick flash 90 ms, sheen
    // 650 ms, the theme's animations 160 ms), on a clock the tests move by hand. The margins of a
    // few milliseconds below only allow for Qt starting its animation clock.
    void init()
    {
        m_env.emplace();
        m_clock.emplace();
    }
    void cleanup()
    {
        m_clock.reset();
        m_env.reset();
    }

    void durationsFollowTheTimeScale()
    {
        m_env->ui().setTimeScale(0.2);
        QCOMPARE(N3::anim(), 32ms);
        QCOMPARE(N3::animSlow(), 44ms);
        m_env->ui().setTimeScale(1);
        QCOMPARE(N3::anim(), 160ms);
        QCOMPARE(Ui::scaled(650ms), 650ms);
        m_env->theme().setFlat(true);
        m_env->ui().setTimeScale(0.2);
        QCOMPARE(N3::anim(), 0ms); // the flat look stays at zero
    }

    void okHeldWithoutMenuFiresOnce()
    {
        Fixture f(false);
        activate(&f.window);
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        for (int i = 0; i < 5; ++i) {
            key(f.tile, QEvent::KeyRelease, Qt::Key_Return, true);
            key(f.tile, QEvent::KeyPress, Qt::Key_Return, true);
        }
        key(f.tile, QEvent::KeyRelease, Qt::Key_Return);
        QCOMPARE(f.taps, 1);
        QVERIFY(f.tile->isPressed());
    }

    void holdToMenu()
    {
        Fixture f(true);
        activate(&f.window);
        f.tile->setFocus();
        m_clock->advance(200ms); // the focus animations are over

        // Released after 300 ms: one activation, on release.
        key(f.tile, QEvent::KeyPress, Qt::Key_Select);
        QVERIFY(f.tile->isHolding());
        m_clock->advance(300ms);
        QCOMPARE(f.taps, 0);
        key(f.tile, QEvent::KeyRelease, Qt::Key_Select);
        QCOMPARE(f.taps, 1);
        QCOMPARE(f.menus, 0);
        m_clock->advance(230ms); // the 220 ms flash
        QVERIFY(!f.tile->isPressed());

        // Held for 700 ms: the menu at 650 ms while still held, nothing on release; the repeats
        // in between are swallowed.
        key(f.tile, QEvent::KeyPress, Qt::Key_Select);
        for (int i = 0; i < 64; ++i) {
            key(f.tile, QEvent::KeyRelease, Qt::Key_Select, true);
            key(f.tile, QEvent::KeyPress, Qt::Key_Select, true);
            m_clock->advance(10ms);
        }
        QCOMPARE(f.menus, 0); // 640 ms
        m_clock->advance(20ms);
        QCOMPARE(f.menus, 1);
        m_clock->advance(40ms);
        key(f.tile, QEvent::KeyRelease, Qt::Key_Select);
        QCOMPARE(f.taps, 1);
        QCOMPARE(f.menus, 1);
        QVERIFY(!f.tile->isHolding());
    }

    void holdEndsWhenAMenuTakesTheFocus()
    {
        Fixture f(true);
        f.tile->setOnMenu([&f] {
            ++f.menus;
            f.other->setFocus(); // the menu overlay takes focus and will get the release
        });
        activate(&f.window);
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        m_clock->advance(660ms);
        QCOMPARE(f.menus, 1);
        QVERIFY(!f.tile->isHolding());
        key(f.other, QEvent::KeyRelease, Qt::Key_Return);

        // Back on the tile, the next OK works.
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        key(f.tile, QEvent::KeyRelease, Qt::Key_Return);
        QCOMPARE(f.taps, 1);
    }

    void holdEndsWhenTheTileIsHidden()
    {
        Fixture f(true);
        activate(&f.window);
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        QVERIFY(f.tile->isHolding());
        f.tile->hide();
        QVERIFY(!f.tile->isHolding());
        m_clock->advance(700ms); // past the hold time: no menu from a hidden tile
        QCOMPARE(f.menus, 0);
        f.tile->show();
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        key(f.tile, QEvent::KeyRelease, Qt::Key_Return);
        QCOMPARE(f.taps, 1);
    }

    void flash()
    {
        Fixture f(false);
        activate(&f.window);
        f.tile->setFocus();
        QVERIFY(!FocusTile::pressedOf(&f.window));
        QVERIFY(!FocusTile::pressedOf(f.tile->content()));
        key(f.tile, QEvent::KeyPress, Qt::Key_Select);
        QVERIFY(FocusTile::pressedOf(f.tile->content()));
        key(f.tile, QEvent::KeyPress, Qt::Key_Select); // during the 220 ms flash
        QCOMPARE(f.taps, 1);
        m_clock->advance(210ms);
        QVERIFY(f.tile->isPressed());
        m_clock->advance(20ms);
        QVERIFY(!f.tile->isPressed());
        key(f.tile, QEvent::KeyPress, Qt::Key_Select);
        QCOMPARE(f.taps, 2);

        FocusTile quick(&f.window);
        int quickTaps = 0;
        quick.setQuickFlash(true);
        quick.setOnTap([&] { ++quickTaps; });
        quick.activate();
        quick.activate();
        QCOMPARE(quickTaps, 2);
        QVERIFY(quick.isPressed());
        m_clock->advance(80ms);
        QVERIFY(quick.isPressed());
        m_clock->advance(20ms);
        QVERIFY(!quick.isPressed());
    }

    void sheenSweepsOnceOnFocus()
    {
        m_env->theme().setGlass(true);
        QVERIFY(N3::glassy());
        Fixture f(false);
        activate(&f.window);
        auto layers = [&] {
            QWidget *sheen = nullptr;
            for (QWidget *w : f.tile->skin()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (w != f.tile->content())
                    sheen = w;
            return sheen;
        };
        f.other->setFocus();
        QVERIFY(layers() && !layers()->isVisible());
        f.tile->setFocus();
        QVERIFY(layers()->isVisible());
        m_clock->advance(640ms);
        QVERIFY(layers()->isVisible()); // one sweep of 650 ms
        m_clock->advance(20ms);
        QVERIFY(!layers()->isVisible());
        f.other->setFocus();
        f.tile->setFocus(); // again on every gain
        QVERIFY(layers()->isVisible());
    }

    // Real time that passes between two tests' clocks, with no event loop turn to let Qt stop its
    // animation timer, must not reach the next test's animations.
    void clockTakesInNoRealTimeBetweenTests()
    {
        QVariantAnimation warm;
        warm.setDuration(100);
        warm.start();
        m_clock->advance(10ms);
        m_clock.reset();
        QThread::msleep(30); // under 50 ms: Qt would not catch the gap up on its own
        m_clock.emplace();
        QVariantAnimation sweep;
        sweep.setDuration(650);
        sweep.start();
        m_clock->advance(640ms);
        QCOMPARE(sweep.state(), QAbstractAnimation::Running);
        QCOMPARE(sweep.currentTime(), 640);
    }

    void withoutActionOrMenu()
    {
        Fixture f(true);
        f.tile->setOnTap(nullptr);
        KeySink sink;
        f.window.installEventFilter(&sink);
        activate(&f.window);
        f.tile->setFocus();
        key(f.tile, QEvent::KeyPress, Qt::Key_Return);
        key(f.tile, QEvent::KeyRelease, Qt::Key_Return);
        QTest::mouseClick(f.tile, Qt::LeftButton);
        QVERIFY(!f.tile->isPressed());
        QCOMPARE(f.taps, 0);
        QTest::keyClick(f.tile, Qt::Key_F10);
        QTest::keyClick(f.tile, Qt::Key_Menu);
        QCOMPARE(f.menus, 2);
        QCOMPARE(sink.presses, 0);

        // No menu action: the menu keys pass on.
        f.tile->setOnMenu(nullptr);
        QTest::keyClick(f.tile, Qt::Key_F10);
        QCOMPARE(sink.presses, 1);
        QTest::mouseClick(f.tile, Qt::RightButton);
    }

    void pointer()
    {
        Fixture f(true);
        activate(&f.window);
        QTest::mouseClick(f.tile, Qt::LeftButton);
        QCOMPARE(f.taps, 1);
        QTest::mouseClick(f.tile, Qt::RightButton);
        QCOMPARE(f.menus, 1);
        QCOMPARE(f.tile->cursor().shape(), Qt::PointingHandCursor);
        // Focus from a click does not scroll; the skin never takes the pointer.
        QVERIFY(f.tile->skin()->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void growsAboveNeighboursAndOutsideItsParent()
    {
        QWidget window;
        window.resize(300, 140);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::black);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        // The row is exactly as large as its tiles: anything outside it is the tiles' skin.
        auto *row = new QWidget(&window);
        row->setGeometry(20, 20, 202, 60);
        auto *a = new FocusTile(row);
        a->setContent(solid(Qt::red));
        a->setGeometry(0, 0, 100, 60);
        a->setFocusedScale(1.06);
        a->setRadius(0);
        auto *b = new FocusTile(row);
        b->setContent(solid(Qt::blue));
        b->setGeometry(102, 0, 100, 60);
        activate(&window);
        a->setFocus();
        m_clock->advance(300ms);
        QCOMPARE(a->currentScale(), 1.06);

        const QImage img = window.grab().toImage();
        const QColor ring = N3::accent();
        auto near = [](QColor x, QColor y) {
            return std::abs(x.red() - y.red()) < 24 && std::abs(x.green() - y.green()) < 24 && std::abs(x.blue() - y.blue()) < 24;
        };
        // Grown by 3 px on each side (106 × 63.6): red now covers the 2 px gap and the neighbour's first column.
        QVERIFY(near(img.pixelColor(20 + 102, 50), Qt::red));
        // The ring lies outside the grown content: over the neighbour, and above the row's top edge.
        QVERIFY2(near(img.pixelColor(20 + 103, 50), ring), qPrintable(img.pixelColor(123, 50).name()));
        QVERIFY2(near(img.pixelColor(60, 17), ring), qPrintable(img.pixelColor(60, 17).name()));
        QVERIFY(near(img.pixelColor(20 - 3 - 1, 50), ring));
        // The glow fades out beyond the ring.
        const QColor glow = img.pixelColor(20 - 3 - 4, 50);
        QVERIFY(glow != Qt::black && !near(glow, ring));
        QCOMPARE(a->contentRectInHost(), QRect(17, 18, 106, 64));

        // Focus moves on: the first shrinks back and loses its ring, the second grows.
        QTest::keyClick(a, Qt::Key_Right); // no group: nothing moves
        QVERIFY(a->hasFocus());
        TvFocusPolicy::inDirection(a, TvDirection::right);
        QVERIFY(b->hasFocus());
        m_clock->advance(300ms);
        QCOMPARE(a->currentScale(), 1.0);
        const QImage after = window.grab().toImage();
        QCOMPARE(after.pixelColor(20 - 3 - 1, 50), QColor(Qt::black));
    }

    // The kept pictures of a growing tile (its picture at each size, its ring) draw what a fresh
    // drawing of the window does, on every frame of moves there and back, in the looks that grow.
    void growingTilesDrawWhatAFreshDrawingDoes_data()
    {
        QTest::addColumn<bool>("glass");
        QTest::newRow("carbon") << false;
        QTest::newRow("glass") << true;
    }
    void growingTilesDrawWhatAFreshDrawingDoes()
    {
        QFETCH(bool, glass);
        if (glass) {
            m_env->theme().use(QStringLiteral("luro_glass_cobalt"));
            m_env->theme().setGlass(true);
        }
        QTemporaryDir assets;
        writePictures(assets.path(), 3);
        const QString oldRoot = AppPaths::assetRoot();
        AppPaths::setAssetRoot(assets.path());
        QWidget window;
        KitTest::onBackground(window, QSize(560, 220));
        QList<FocusTile *> tiles;
        QList<NetImage *> images;
        for (int i = 0; i < 3; ++i) {
            auto *tile = new FocusTile(&window);
            auto *image = new NetImage;
            image->setDecodeWidth(320);
            image->setFit(NetImage::Fit::fill);
            image->setUrl(QStringLiteral("asset:tiles/p%1.png").arg(i));
            tile->setContent(image);
            tile->setFocusedScale(1.06);
            tile->setGeometry(60 + i * 150, 60, 130, 100);
            tiles << tile;
            images << image;
        }
        activate(&window);
        QTRY_VERIFY(images[0]->hasPicture() && images[1]->hasPicture() && images[2]->hasPicture());
        m_clock->advance(300ms); // the pictures' fade in
        QCOMPARE(stalePixels(&window), 0);
        // How many pixels of a tile's picture as the window shows it differ from the picture
        // scaled afresh to the size it has now.
        auto offPicture = [&](int i) {
            const QRect box = tiles[i]->contentRectInHost();
            const QImage shown = window.grab(box).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage fresh =
                images[i]->picture().scaled(box.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
            int off = 0;
            for (int y = 0; y < box.height(); ++y)
                for (int x = 0; x < box.width(); ++x)
                    off += shown.pixel(x, y) != fresh.pixel(x, y);
            return off;
        };
        // There and back twice: the second time every size is drawn from what was kept. The
        // glass sheen sweeps over the picture for longer than the growth, and the glass glow of
        // the focused tile reaches over its neighbours' pictures: there only the focused tile's
        // picture is looked at, once the sweep is over.
        for (int step : {0, 1, 2, 1, 0, 1, 2}) {
            tiles[step]->setFocus(Qt::TabFocusReason);
            for (int frame = 0; frame < 12; ++frame) {
                m_clock->advance(16ms);
                const int off = stalePixels(&window);
                QVERIFY2(off == 0, qPrintable(QStringLiteral("tile %1, frame %2: %3 pixels").arg(step).arg(frame).arg(off)));
                for (int i = 0; i < 3 && !glass; ++i)
                    QVERIFY2(offPicture(i) == 0, qPrintable(QStringLiteral("tile %1, frame %2: picture of %3").arg(step).arg(frame).arg(i)));
            }
            QCOMPARE(tiles[step]->currentScale(), 1.06);
            m_clock->advance(700ms);
            for (int i = 0; i < 3; ++i)
                QVERIFY2((glass && i != step) || offPicture(i) == 0, qPrintable(QStringLiteral("after the move to %1: picture of %2, %3 pixels").arg(step).arg(i).arg(offPicture(i))));
        }
        AppPaths::setAssetRoot(oldRoot);
    }

    // The ring drawn from its kept picture is the band filled in the ring's colour, at any opacity.
    void keptRingIsTheFilledBand()
    {
        // Two sizes one after the other, as a growing tile draws them: each its own picture.
        for (const auto &[content, opacity] : {std::pair{QRectF(12, 10, 131, 97), 1.0}, std::pair{QRectF(12, 9, 131, 99), 0.37}}) {
            TileDecorationPainter d;
            d.content = content;
            d.radius = 10;
            d.ringWidth = 3;
            d.ring = N3::withOpacity(QColor(40, 160, 255), opacity);
            QImage kept(160, 130, QImage::Format_ARGB32_Premultiplied);
            kept.fill(QColor(20, 24, 30));
            QImage filled = kept;
            {
                QPainter p(&kept);
                d.paint(p, kept.size());
            }
            {
                QPainter p(&filled);
                p.setRenderHint(QPainter::Antialiasing);
                QPainterPath band;
                band.setFillRule(Qt::OddEvenFill);
                band.addRoundedRect(content.adjusted(-3, -3, 3, 3), 13, 13);
                band.addRoundedRect(d.content, 10, 10);
                p.fillPath(band, d.ring);
            }
            int worst = 0;
            for (int y = 0; y < kept.height(); ++y) {
                for (int x = 0; x < kept.width(); ++x) {
                    const QRgb a = kept.pixel(x, y), b = filled.pixel(x, y);
                    worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                      std::abs(qBlue(a) - qBlue(b))});
                }
            }
            QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        }
    }

    void flatLookKeepsOnlyTheRing()
    {
        m_env->theme().setFlat(true);
        QWidget window;
        window.resize(200, 120);
        auto *tile = new FocusTile(&window);
        tile->setContent(solid(Qt::red));
        tile->setGeometry(40, 30, 100, 60);
        tile->setFocusedScale(1.06);
        activate(&window);
        tile->setFocus();
        QCOMPARE(tile->currentScale(), 1.0); // at once and not grown
        const QImage img = window.grab().toImage();
        QCOMPARE(img.pixelColor(39, 60), N3::accent());
        QCOMPARE(img.pixelColor(35, 60), window.palette().color(QPalette::Window)); // no glow
    }

    void litFollowsFocusAndHover()
    {
        Fixture f(false);
        QList<bool> lit;
        connect(f.tile, &FocusTile::litChanged, this, [&](bool on) { lit << on; });
        QList<bool> told;
        f.tile->setOnFocus([&](bool on) { told << on; });
        activate(&f.window);
        f.tile->setFocus();
        f.other->setFocus();
        QCOMPARE(lit, (QList<bool>{true, false}));
        QCOMPARE(told, (QList<bool>{true, false}));
    }

    void revealsInScrollAreaOnKeyboardFocus()
    {
        QScrollArea area;
        area.setFrameShape(QFrame::NoFrame);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *content = new QWidget;
        content->resize(300, 1000);
        auto *tile = new FocusTile(content);
        tile->setGeometry(0, 600, 100, 60);
        area.setWidget(content);
        area.resize(300, 200);
        activate(&area);
        // The skin lives in the viewport and follows the scrolled content.
        QCOMPARE(tile->skin()->parentWidget(), area.viewport());
        tile->clearFocus();
        area.verticalScrollBar()->setValue(0);
        tile->setFocus(Qt::MouseFocusReason);
        m_clock->advance(300ms);
        QCOMPARE(area.verticalScrollBar()->value(), 0);
        tile->clearFocus();
        tile->setFocus(Qt::TabFocusReason);
        m_clock->advance(300ms);
        QCOMPARE(area.verticalScrollBar()->value(), 484);
        QCOMPARE(tile->skin()->geometry().center(), QRect(tile->mapTo(area.viewport(), QPoint()), tile->size()).center());
    }

    void ringWhenFocused()
    {
        QWidget window;
        auto *row = new QWidget;
        auto *field = new QWidget(row);
        field->setFocusPolicy(Qt::StrongFocus);
        field->setFixedSize(80, 30);
        auto *ring = new RingWhenFocused(row, &window);
        auto *other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        other->move(0, 100);
        activate(&window);
        other->setFocus();
        QVERIFY(!ring->isRingShown());
        field->setFocus();
        QVERIFY(ring->isRingShown());
        other->setFocus();
        QVERIFY(!ring->isRingShown());
        QCOMPARE(ring->focusPolicy(), Qt::NoFocus);

        // Going while its field has the focus, it takes no part in the focus move.
        field->setFocus();
        delete ring;
        other->setFocus();
        QCOMPARE(QApplication::focusWidget(), other);
    }

    void demoGrid()
    {
        // A small grid with one focused tile, rendered for a look (saved when LURO_SHOT_DIR is set).
        m_env->theme().use(QStringLiteral("luro_glass_cobalt"));
        m_env->theme().setGlass(qEnvironmentVariableIsSet("LURO_SHOT_GLASS"));
        if (qEnvironmentVariableIsSet("LURO_SHOT_TV"))
            m_env->ui().pretend(FormFactor::tv, 1, QSizeF(760, 420));
        QWidget window;
        KitTest::onBackground(window, QSize(760, 420));
        auto *grid = new QWidget(&window);
        grid->setGeometry(40, 40, 680, 340);
        const QStringList names{"News 24", "Sport One", "Cinema", "Kids", "Music Hits", "Docs", "Travel", "Nature"};
        QList<FocusTile *> tiles;
        for (int i = 0; i < names.size(); ++i) {
            auto *tile = new FocusTile(grid);
            tile->setContent(new DemoCard(names[i]));
            tile->setFocusedScale(1.06);
            tile->setGeometry((i % 4) * 172, (i / 4) * 172, 152, 152);
            tiles << tile;
        }
        activate(&window);
        tiles[5]->setFocus();
        m_clock->advance(300ms);
        QCOMPARE(tiles[5]->currentScale(), 1.06);
        const QImage img = window.grab().toImage();
        const QString dir = qEnvironmentVariable("LURO_SHOT_DIR");
        if (!dir.isEmpty())
            img.save(dir + QStringLiteral("/luro-tiles-demo.png"));
        const QRect r = tiles[5]->contentRectInHost();
        const QColor edge = img.pixelColor(r.left() - 1, r.center().y());
        QVERIFY2(std::abs(edge.green() - N3::accent().green()) < 40 && std::abs(edge.blue() - N3::accent().blue()) < 40,
                 qPrintable(edge.name()));
    }

private:
    std::optional<KitTest::Environment> m_env;
    std::optional<ManualAnimationClock> m_clock;
};
LURO_TEST(TestFocusTile)

#include "tst_focus_tile.moc"
