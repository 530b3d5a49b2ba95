#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/widgets/kept_underlay.h"

#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// A gradient under a see-through frame under a see-through surface holding a square that moves:
// the stack a scrolled list sits in.
class Stack final : public QWidget
{
public:
    class Gradient final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            QLinearGradient g(0, 0, width(), height());
            g.setColorAt(0, QColor(200, 40, 40));
            g.setColorAt(1, QColor(40, 40, 200));
            p.fillRect(rect(), g);
        }
    };

    class Frame final : public QWidget
    {
    public:
        using QWidget::QWidget;
        int paints = 0;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            ++paints;
            QPainter(this).fillRect(rect(), QColor(0, 255, 0, 90));
        }
    };

    // A see-through child, as a list's rows are: it fills a rounded box of its own.
    class Square final : public QWidget
    {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(255, 255, 255, 200));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
    };

    explicit Stack(bool keep)
    {
        resize(320, 220);
        auto *gradient = new Gradient(this);
        gradient->setGeometry(rect());
        frame = new Frame(this);
        frame->setGeometry(10, 10, 300, 200);
        surface = new CascadeSurface(frame);
        CascadeDecoration look;
        look.fill = {{0.0, QColor(255, 255, 255, 60)}};
        look.border = BorderSide{QColor(255, 255, 0, 160), 2};
        look.radius = 14;
        surface->setDecoration(look);
        surface->setGeometry(30, 30, 220, 140);
        if (keep)
            surface->keepUnderlay();
        square = new Square(surface);
        square->setGeometry(20, 20, 30, 30);
    }

    // What the window shows now: its drawing as the screen has it.
    QImage shown() { return screen()->grabWindow(winId()).toImage().convertToFormat(QImage::Format_RGB32); }
    const KeptUnderlay *underlay() const { return surface->findChild<KeptUnderlay *>(); }

    Frame *frame;
    CascadeSurface *surface;
    QWidget *square;
};

// Whether two drawings show the same: a gradient drawn over other clips may round a channel
// the other way, so channels may differ by 2.
bool alike(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 || std::abs(qBlue(p) - qBlue(q)) > 2)
                return false;
        }
    }
    return true;
}

// Lets the window paint what it was asked to.
void settle()
{
    QTest::qWait(20);
    QCoreApplication::processEvents();
}

} // namespace

class TestKeptUnderlay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void theLayersBelowAreSkippedAndTheWindowLooksTheSame()
    {
        Stack kept(true);
        Stack plain(false);
        KitTest::activate(&kept);
        KitTest::activate(&plain);
        QTRY_VERIFY(kept.underlay()->kept());
        QVERIFY(kept.surface->testAttribute(Qt::WA_OpaquePaintEvent));

        // The square moving inside the surface draws no frame under it, yet the window shows
        // what a plain stack shows, wherever the square goes.
        const int framePaints = kept.frame->paints;
        for (const QPoint to : {QPoint(120, 60), QPoint(0, 0), QPoint(190, 110)}) {
            kept.square->move(to);
            plain.square->move(to);
            settle();
            QVERIFY(alike(kept.shown(), plain.shown()));
        }
        QCOMPARE(kept.frame->paints, framePaints);
    }

    void aChangeBelowOrOfTheSurfaceTakesAFreshPicture()
    {
        Stack kept(true);
        Stack plain(false);
        KitTest::activate(&kept);
        KitTest::activate(&plain);
        QTRY_VERIFY(kept.underlay()->kept());

        const auto both = [&](const auto &change) {
            change(kept);
            change(plain);
            settle();
            QVERIFY(alike(kept.shown(), plain.shown()));
        };
        // The surface moves over another part of the gradient; then its frame moves.
        both([](Stack &s) { s.surface->move(50, 40); });
        QTRY_VERIFY(kept.underlay()->kept());
        both([](Stack &s) { s.frame->move(0, 0); });
        both([](Stack &s) { s.square->move(100, 50); });
        // A new decoration, and a resize.
        both([](Stack &s) {
            CascadeDecoration look = s.surface->decoration();
            look.fill = {{0.0, QColor(0, 0, 0, 120)}};
            s.surface->setDecoration(look);
        });
        both([](Stack &s) { s.surface->resize(180, 120); });
        both([](Stack &s) { s.square->move(10, 70); });
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestKeptUnderlay)

#include "tst_kept_underlay.moc"
