/*
 * Checks the theme's colours, panel decorations, layout measures and shadow drawing against fixed
 * values and against slower reference renderings. The colour and measure tests set the
 * environment's theme and scale objects and then read the result through N3 and Layout, whose
 * answers therefore depend on state that a test has to set for itself. The shadow tests draw the
 * same picture in two ways and compare them pixel by pixel, exactly or within a small tolerance,
 * so that a faster way may stand in for a direct one only if it looks the same.
 */
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"

#include <QPainterPath>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <optional>

#include <cmath>
#include <limits>
#include <vector>

using namespace std::chrono_literals;

class TestTheme : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A new environment for each test keeps a switch such as glass or high contrast from reaching
    // the next one.
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void palettesAreTheTable()
    {
        const auto &list = N3::palettes();
        QCOMPARE(list.size(), 10);
        QCOMPARE(list.first().id, QStringLiteral("luro_onyx"));
        int kids = 0;
        for (const Palette &p : list) {
            kids += p.kids ? 1 : 0;
            for (QRgb c : {p.bg, p.surface, p.surface2, p.line, p.accent, p.accentDeep, p.onAccent, p.text, p.muted})
                QCOMPARE(qAlpha(c), 255);
        }
        QCOMPARE(kids, 4);
        QCOMPARE(N3::highlights().size(), 11);
        QCOMPARE(panelStyleText(PanelStyle::steel), QStringLiteral("PanelStyle.steel"));
    }

    void use_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("active");
        QTest::newRow("alias") << "luro_glass" << "luro_glass_carbon";
        QTest::newRow("empty") << "" << "luro_onyx";
        QTest::newRow("unknown") << "nope" << "luro_onyx";
        QTest::newRow("kids") << "kids_dinosaur" << "kids_dinosaur";
        QTest::newRow("steel") << "luro_steel" << "luro_steel";
    }
    void use()
    {
        QFETCH(QString, id);
        QFETCH(QString, active);
        // Starts from a palette that no row expects. If use left an unknown id without effect,
        // midnight would stay active and the fallback rows would fail, whereas a start from the
        // default would hide that.
        m_env->theme().use(QStringLiteral("luro_midnight"));
        m_env->theme().use(id);
        QCOMPARE(N3::palette().id, active);
    }

    void highlightDerivations()
    {
        m_env->theme().use(QStringLiteral("luro_onyx"));
        m_env->theme().setHighlight(QColor::fromRgba(0xFFCBD5E1)); // silver
        QCOMPARE(N3::accent().rgba(), 0xFFCBD5E1u);
        QCOMPARE(N3::onAccent().rgba(), 0xFF0B0C10u);
        // Each channel halves and rounds up: 0xCB is 203, half is 101.5, giving 102 or 0x66; 213
        // gives 107 or 0x6B and 225 gives 113 or 0x71.
        QCOMPARE(N3::accentDeep().rgba(), QColor(0x66, 0x6B, 0x71).rgba()); // 50 % towards black
        m_env->theme().setHighlight(QColor::fromRgba(0xFFA78BFA)); // purple
        QCOMPARE(N3::onAccent().rgba(), 0xFFFFFFFFu);

        // A kids scheme ignores the highlight and never draws glass.
        m_env->theme().use(QStringLiteral("kids_space"));
        m_env->theme().setHighlight(QColor::fromRgba(0xFFF87171));
        m_env->theme().setGlass(true);
        QCOMPARE(N3::accent().rgba(), 0xFF4FD8FFu);
        QCOMPARE(N3::accentDeep().rgba(), 0xFF0B3ECBu);
        QCOMPARE(N3::onAccent().rgba(), 0xFF041226u);
        QVERIFY(!N3::glassy());
        QVERIFY(!N3::glassEdge());
    }

    void accessibilitySwitches()
    {
        // Taken before a switch is touched, so the later comparisons also show that turning high
        // contrast off brings the first values back.
        const QColor muted = N3::muted(), line = N3::line(), danger = N3::danger(), gold = N3::gold();
        m_env->theme().setHighContrast(true);
        // High contrast mixes muted and line with the text colour, at 0.55 and 0.45, and leaves
        // danger alone.
        QCOMPARE(N3::muted(), N3::mix(muted, N3::text(), 0.55));
        QCOMPARE(N3::line(), N3::mix(line, N3::text(), 0.45));
        QCOMPARE(N3::danger(), danger);
        QCOMPARE(N3::accent().rgba(), 0xFF5BD6C2u);
        m_env->theme().setHighContrast(false);
        m_env->theme().setColourSafe(true);
        QCOMPARE(N3::danger().rgba(), 0xFFFF9F43u);
        QCOMPARE(N3::gold().rgba(), 0xFF56B4E9u);
        QCOMPARE(N3::muted(), muted);
        QCOMPARE(N3::line(), line);
        QVERIFY(gold != N3::gold());
    }

    void glassAndFlat()
    {
        m_env->theme().use(QStringLiteral("luro_glass_cobalt"));
        m_env->theme().setGlass(true);
        QVERIFY(N3::glassy());
        QCOMPARE(N3::style(), PanelStyle::glass);
        // Glass overrides the opacity that was asked for: 0.3 becomes 0.72, an alpha of 184. In
        // the flat look further down the asked 0.3 counts again.
        QCOMPARE(N3::fill(0.3).alpha(), qRound(0.72 * 255));
        QVERIFY(N3::panel().shadow);
        QCOMPARE(N3::panel(true).fill.size(), 3);
        const auto edge = N3::glassEdge();
        QVERIFY(edge);
        QCOMPARE(edge->width, 1.0);

        m_env->theme().setFlat(true); // flat wins over glass
        QVERIFY(!N3::glassy());
        QCOMPARE(N3::anim(), 0ms);
        QCOMPARE(N3::animSlow(), 0ms);
        const PanelDecoration flat = N3::panel(true);
        QCOMPARE(flat.fill.size(), 1);
        QCOMPARE(flat.fill.first().second, N3::surface2());
        QVERIFY(!flat.shadow);
        QCOMPARE(N3::fill(0.3).alpha(), qRound(0.3 * 255));

        // The flat look with carbon: flat panels while the style still answers carbon.
        m_env->theme().setGlass(false);
        m_env->theme().use(QStringLiteral("luro_carbon"));
        QCOMPARE(N3::style(), PanelStyle::carbon);
        QVERIFY(!N3::panel().shadow);
        m_env->theme().setFlat(false);
        const PanelDecoration carbon = N3::panel();
        QCOMPARE(carbon.fill.size(), 3);
        QCOMPARE(carbon.fill[1].first, 0.5);
        // Reading through shadow needs it to be set, which leaving the flat look has just brought
        // back.
        QCOMPARE(carbon.shadow->offset, QPointF(-1, -1));
    }

    void panelScalesRadiusAndFlatBorder()
    {
        m_env->ui().pretend(FormFactor::desktop, 1.5, QSizeF(1920, 1080));
        // A radius of 10 at scale 1.5 gives 15; the border grows with the scale too, so callers
        // pass unscaled numbers.
        const PanelDecoration d = N3::panel(false, 10);
        QCOMPARE(d.radius, 15.0);
        QCOMPARE(d.border.width, 1.5);
        QCOMPARE(N3::anim(), 160ms);
        m_env->ui().pretend(FormFactor::tv, 1, QSizeF(1920, 1080));
        QCOMPARE(N3::anim(), 80ms);
        QCOMPARE(N3::animSlow(), 120ms);
    }

    void themeData()
    {
        m_env->theme().use(QStringLiteral("luro_onyx"));
        N3Theme t = N3::theme();
        QCOMPARE(t.focusColour, N3::withOpacity(N3::accent(), 0.22));
        QCOMPARE(t.noticeAction, N3::accent()); // mint on surface2 is readable
        QCOMPARE(t.focusedInputBorder.side().width, 1.25);
        QVERIFY(t.noticeWidth);
        QCOMPARE(*t.noticeWidth, 640.0);
        m_env->ui().pretend(FormFactor::phone, 1, QSizeF(400, 800));
        QVERIFY(!N3::theme().noticeWidth);
        m_env->ui().pretend(FormFactor::desktop, 1, QSizeF(500, 800));
        // 500 less 32 gives 468, narrower than the 640 found at first; a phone sets no width at
        // all.
        QCOMPARE(*N3::theme().noticeWidth, 468.0);
        // An unreadable accent leaves the notice action in the text colour.
        m_env->ui().pretend(FormFactor::desktop, 1, QSizeF(1280, 800));
        m_env->theme().setHighlight(N3::surface2());
        QCOMPARE(N3::theme().noticeAction, N3::text());
        QVERIFY(N3::theme().styleSheet.contains(QStringLiteral("QLineEdit")));
    }

    void contrast()
    {
        // White on black is (1 + 0.05) / (0 + 0.05) = 21 in the WCAG formula. Grey 0x76 on white
        // comes to about 4.54, close above the 4.5 that WCAG asks of normal text, while the two
        // greys below come to about 1.24.
        QVERIFY(std::abs(N3::contrast(Qt::white, Qt::black) - 21.0) < 1e-9);
        QVERIFY(N3::readable(Qt::white, QColor(0x76, 0x76, 0x76)));
        QVERIFY(!N3::readable(QColor(0x80, 0x80, 0x80), QColor(0x90, 0x90, 0x90)));
    }

    void boxInputBorder()
    {
        const BoxInputBorder b(BorderSide{Qt::red, 2}, 12);
        const BoxInputBorder s = b.scale(2);
        QCOMPARE(s.radius(), 24.0);
        QCOMPARE(s.side().width, 4.0);
        const BoxInputBorder other(BorderSide{Qt::blue, 4}, 30);
        const BoxInputBorder mid = b.lerpTo(other, 0.5);
        // Blending keeps the radius of the border it is called on, 12, and moves just the side:
        // halfway between widths 2 and 4 is 3. With lerpFrom at 1.0 the side is that of the called
        // border itself.
        QCOMPARE(mid.radius(), 12.0);
        QCOMPARE(mid.side().width, 3.0);
        QCOMPARE(b.lerpFrom(other, 1.0).side(), b.side());
        QCOMPARE(b.copyWith().side(), b.side());
        QCOMPARE(b.copyWith(BorderSide{Qt::green, 1}).radius(), 12.0);

        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        b.paint(p, QRectF(0, 0, 40, 40));
        BoxInputBorder(BorderSide{Qt::red, 0}, 12).paint(p, QRectF(0, 0, 40, 40));
        p.end();
        // A stroke of 2 held inside the box covers rows 0 and 1 in full. Centred on the edge it
        // would reach row 0 alone, and row 1 would stay clear.
        QCOMPARE(QColor(img.pixel(20, 1)).red(), 255); // stroke inside the edge
        QCOMPARE(qAlpha(img.pixel(20, 20)), 0);
        QCOMPARE(b.outerPath(QRectF(0, 0, 40, 40)).boundingRect(), QRectF(0, 0, 40, 40));
    }

    void layoutMetrics_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<double>("gutter");
        QTest::addColumn<double>("poster");
        // The poster width is a share of the page width held between 90 and 168. Below 840 the
        // rows fit a division by 3.9: 599.9 gives 153.8, 839.9 gives 215.4 and is cut to 168, 300
        // gives 76.9 and is raised to 90. The neighbours of 600 and 840 pin down on which side
        // each switch falls.
        QTest::newRow("599.9") << 599.9 << true << false << 16.0 << std::min(168.0, 599.9 / 3.9);
        QTest::newRow("600") << 600.0 << false << false << 32.0 << std::min(168.0, 600 / 3.9);
        QTest::newRow("839.9") << 839.9 << false << false << 32.0 << 168.0;
        QTest::newRow("840") << 840.0 << false << true << 32.0 << 100.0;
        QTest::newRow("300") << 300.0 << true << false << 16.0 << 90.0;
        QTest::newRow("1920") << 1920.0 << false << true << 32.0 << 168.0;
        // Comparisons with NaN are false, so it counts neither as compact nor as wide, and the
        // poster has to fall back to the lower bound instead of passing NaN on.
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << false << false << 32.0 << 90.0;
    }
    void layoutMetrics()
    {
        QFETCH(double, w);
        QFETCH(bool, compact);
        QFETCH(bool, wide);
        QFETCH(double, gutter);
        QFETCH(double, poster);
        QCOMPARE(Layout::compactAt(w), compact);
        QCOMPARE(Layout::wideAt(w), wide);
        QCOMPARE(Layout::gutterAt(w), gutter);
        QVERIFY(std::abs(Layout::posterWidthAt(w) - poster) < 1e-9);
    }
    void layoutScalesAfterClamping()
    {
        m_env->ui().pretend(FormFactor::desktop, 2, QSizeF(3840, 2160));
        // The logical 1920 is held to 168 first and then doubled to 336. Scaled first and held
        // afterwards, it would stop at 168.
        QCOMPARE(Layout::posterWidthAt(1920), 336.0);
        QCOMPARE(Layout::focusRing(), 1.25);
        QWidget w;
        w.resize(1100, 400);
        // 1100 pixels at scale 2 are 550 logical ones, which is below 600 and so compact, although
        // the raw width would count as wide.
        QCOMPARE(Layout::logicalWidth(&w), 550.0);
        QVERIFY(Layout::compact(&w));
        m_env->ui().pretend(FormFactor::tv, 2, QSizeF(3840, 2160));
        QCOMPARE(Layout::focusRing(), 3.0);
    }

    void shadowIsCachedAndSoft()
    {
        const QPixmap a = Shadow::boxShadow(QSize(40, 20), 6, 8, Qt::black);
        const QPixmap b = Shadow::boxShadow(QSize(40, 20), 6, 8, Qt::black);
        // Equal cache keys mean that both pixmaps share one set of pixels, so the second call did
        // not draw again.
        QCOMPARE(a.cacheKey(), b.cacheKey());
        const int reach = Shadow::reachOf(8);
        QCOMPARE(a.size(), QSize(40 + 2 * reach, 20 + 2 * reach));
        const QImage img = a.toImage();
        const int centre = qAlpha(img.pixel(a.width() / 2, a.height() / 2));
        // Two pixels outside the box's left edge, since the picture carries a margin of reach on
        // every side; (0, 0) is the far corner of that margin, where the blur must have all but
        // died out so that no hard edge shows.
        const int edge = qAlpha(img.pixel(reach - 2, a.height() / 2));
        const int far = qAlpha(img.pixel(0, 0));
        QVERIFY(centre > edge);
        QVERIFY(edge > far);
        QVERIFY(far < 8);
    }

    // The blur gives, pixel for pixel, the plain two-pass sum of its taps, whatever the picture:
    // a shadow box (clear rows and repeated rows), noise narrower than the kernel, one pixel.
    void blurIsTheDirectSum_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<double>("sigma");
        QImage box(90, 70, QImage::Format_ARGB32_Premultiplied);
        box.fill(Qt::transparent);
        {
            QPainter p(&box);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 200, 90));
            p.drawRoundedRect(QRectF(25, 25, 40, 20), 7, 7);
        }
        QTest::newRow("shadow box") << box << Shadow::sigmaFor(14);
        QImage noise(5, 33, QImage::Format_ARGB32_Premultiplied);
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on every
        // run and platform.
        quint32 seed = 7;
        for (int y = 0; y < noise.height(); ++y) {
            for (int x = 0; x < noise.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int a = int(seed >> 24);
                // Red, green and blue never exceed alpha, as premultiplied pixels require: red is
                // a share of a, green its half, blue a itself.
                noise.setPixel(x, y, qRgba(a * int((seed >> 16) & 0xff) / 255, a / 2, a, a));
            }
        }
        // Sigma 4.2 gives a kernel reaching 13 pixels each way, 27 taps over a picture 5 wide, so
        // the horizontal taps fall off both sides at every pixel.
        QTest::newRow("noise narrower than the kernel") << noise << 4.2;
        QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
        dot.fill(qRgba(255, 255, 255, 255));
        QTest::newRow("one pixel") << dot << 3.0;
    }

    void blurIsTheDirectSum()
    {
        QFETCH(QImage, image);
        QFETCH(double, sigma);
        // The kernel reaches three sigma and its weights are summed first, then divided by the
        // sum, so that together they make 1 and a picture keeps its brightness away from the
        // edges.
        const int r = int(std::ceil(3 * sigma));
        std::vector<float> k;
        double total = 0;
        for (int i = -r; i <= r; ++i)
            total += std::exp(-(i * i) / (2 * sigma * sigma));
        for (int i = -r; i <= r; ++i)
            k.push_back(float(std::exp(-(i * i) / (2 * sigma * sigma)) / total));
        const auto pass = [&](const QImage &src, bool horizontal) {
            QImage out(src.size(), QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < src.height(); ++y) {
                for (int x = 0; x < src.width(); ++x) {
                    float sum[4] = {0, 0, 0, 0};
                    for (int i = -r; i <= r; ++i) {
                        const int sx = horizontal ? x + i : x;
                        const int sy = horizontal ? y : y + i;
                        // A tap outside the picture counts as clear and the others are not
                        // weighted up for it, so colour fades towards the border.
                        if (sx < 0 || sy < 0 || sx >= src.width() || sy >= src.height())
                            continue;
                        const QRgb p = src.pixel(sx, sy);
                        const float f = k[size_t(i + r)];
                        sum[0] += f * float(qAlpha(p));
                        sum[1] += f * float(qRed(p));
                        sum[2] += f * float(qGreen(p));
                        sum[3] += f * float(qBlue(p));
                    }
                    // Adding 0.5 rounds to the nearest whole value, and each pass stores 8 bits.
                    // An exact comparison therefore depends on the rounding between the passes and
                    // on the horizontal pass going first.
                    out.setPixel(x, y, qRgba(int(sum[1] + 0.5f), int(sum[2] + 0.5f), int(sum[3] + 0.5f), int(sum[0] + 0.5f)));
                }
            }
            return out;
        };
        const QImage expected = pass(pass(image, true), false);
        const QImage blurred = Shadow::gaussianBlur(image, sigma);
        QCOMPARE(blurred.size(), image.size());
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (blurred.pixel(x, y) != expected.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }

    // Blurring only the coverage of a one-colour picture gives the four-channel blur's pixels,
    // to within rounding.
    void colourBlurIsTheBlurOfEachChannel_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<double>("sigma");
        QTest::newRow("opaque") << QColor(20, 200, 90) << Shadow::sigmaFor(14);
        QTest::newRow("translucent") << QColor(250, 30, 120, 90) << Shadow::sigmaFor(6);
        QTest::newRow("no blur") << QColor(Qt::white) << 0.0;
    }

    void colourBlurIsTheBlurOfEachChannel()
    {
        QFETCH(QColor, colour);
        QFETCH(double, sigma);
        QImage drawn(90, 70, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            QPainter p(&drawn);
            p.setRenderHint(QPainter::Antialiasing);
            // Outline, fill and line use the same colour, as colourBlur needs: it is given the one
            // colour and takes just the coverage from the picture. Where they overlap in the
            // translucent row, the coverage still varies.
            p.setPen(QPen(colour, 3));
            p.setBrush(colour);
            p.drawRoundedRect(QRectF(25.5, 25, 40, 20), 7, 7);
            p.drawLine(QPointF(2, 60), QPointF(80, 4));
        }
        const QImage expected = Shadow::gaussianBlur(drawn, sigma);
        const QImage blurred = Shadow::colourBlur(drawn, sigma, colour);
        QCOMPARE(blurred.size(), drawn.size());
        QCOMPARE(blurred.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = blurred.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                const int most = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                           std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                if (most > 1)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is off by %3").arg(x).arg(y).arg(most)));
            }
        }
    }

    // A shadow drawn in pieces from a shorter box's picture looks like the picture of the whole box.
    void shadowPiecesLookLikeTheWholeBox_data()
    {
        QTest::addColumn<QSize>("box");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("blur");
        QTest::newRow("wide and low") << QSize(342, 72) << 12.0 << 18.0;
        QTest::newRow("narrow and tall") << QSize(40, 300) << 6.0 << 10.0;
        QTest::newRow("large both ways") << QSize(260, 200) << 18.0 << 28.0;
        QTest::newRow("just long enough for pieces") << QSize(47, 47) << 12.0 << 5.0;
        QTest::newRow("too short for pieces") << QSize(20, 20) << 6.0 << 8.0;
    }

    void shadowPiecesLookLikeTheWholeBox()
    {
        QFETCH(QSize, box);
        QFETCH(double, radius);
        QFETCH(double, blur);
        const int reach = Shadow::reachOf(blur);
        // Ten pixels of white remain around the shadow on each side, so a piece laid too far out
        // would be seen as well.
        const QSize canvas = box + QSize(2 * reach + 20, 2 * reach + 20);
        const auto blank = [&] {
            QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            return image;
        };
        QImage pieces = blank();
        {
            QPainter p(&pieces);
            // The box goes at reach + 10, while the picture of the whole box includes its margin
            // and therefore goes at 10; both then cover the same place.
            Shadow::paint(p, QRectF(QPointF(reach + 10, reach + 10), QSizeF(box)), radius, {QColor(0, 0, 0, 200), {}, blur, 0});
        }
        QImage whole = blank();
        {
            QPainter p(&whole);
            // Black at an opacity of 200 / 255 matches the shadow colour's alpha of 200.
            p.setOpacity(200 / 255.0);
            p.drawPixmap(10, 10, Shadow::boxShadow(box, radius, blur, Qt::black));
        }
        int most = 0;
        for (int y = 0; y < canvas.height(); ++y) {
            for (int x = 0; x < canvas.width(); ++x)
                most = std::max(most, std::abs(qGray(pieces.pixel(x, y)) - qGray(whole.pixel(x, y))));
        }
        QVERIFY2(most <= 1, qPrintable(QStringLiteral("off by %1").arg(most)));
        QCOMPARE(qGray(pieces.pixel(canvas.width() / 2, canvas.height() / 2)), qGray(whole.pixel(canvas.width() / 2, canvas.height() / 2)));
    }

    // A panel (shadow, fill and border) drawn from its cached picture looks like the panel drawn
    // directly (a view transform
    // of no effect takes the direct way), at whole and fractional places, on a dense screen, under
    // an opacity and a clip.
    void cachedPanelLooksLikeTheDirectOne_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<double>("dpr");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("whole pixels") << QPointF(10, 12) << 1.0 << 1.0 << false;
        QTest::newRow("fractional place") << QPointF(10.3, 12.7) << 1.0 << 1.0 << false;
        QTest::newRow("dense screen") << QPointF(10.25, 12.5) << 2.0 << 1.0 << false;
        QTest::newRow("opacity and clip") << QPointF(11, 9) << 1.0 << 0.5 << true;
    }
    void cachedPanelLooksLikeTheDirectOne()
    {
        QFETCH(QPointF, at);
        QFETCH(double, dpr);
        QFETCH(double, opacity);
        QFETCH(bool, clipped);
        PanelDecoration panel;
        // QColor built from a bare number ignores the top byte and is opaque, so these stops have
        // full alpha.
        panel.fill = {{0, QColor(0x2A68C7)}, {0.6, QColor(0x15366F)}, {1, QColor(0x70D7FF)}};
        panel.border = BorderSide{QColor(255, 255, 255, 90), 1.5};
        panel.radius = 14;
        panel.shadow = BoxShadowSpec{QColor(255, 200, 0, 160), QPointF(0, 4), 10, 1};
        const QRectF box(at + QPointF(10, 10), QSizeF(160.5, 100));
        // The direct way draws the panel whole, then lays it over at the opacity, as the picture is.
        const auto paint = [&](bool direct) {
            QImage layer(QSize(220, 160) * dpr, QImage::Format_ARGB32_Premultiplied);
            layer.setDevicePixelRatio(dpr);
            layer.fill(direct ? Qt::transparent : Qt::black);
            {
                QPainter p(&layer);
                if (direct) {
                    // Window and viewport are equal, so the mapping changes nothing, but setting
                    // them turns the view transform on, and that sends the panel the direct way.
                    p.setWindow(0, 0, 220, 160);
                    p.setViewport(0, 0, 220, 160);
                }
                if (p.viewTransformEnabled() != direct)
                    qFatal("the direct way needs a view transform, the cached one none");
                if (!direct)
                    p.setOpacity(opacity);
                if (clipped)
                    p.setClipRect(QRect(40, 30, 90, 200));
                panel.paint(p, box);
            }
            // An opacity set on the direct painter would act on shadow, fill and border one by one
            // and let the shadow show through the fill. The finished layer is therefore blended as
            // a whole.
            if (!direct)
                return layer;
            QImage image(layer.size(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::black);
            QPainter p(&image);
            p.setOpacity(opacity);
            p.drawImage(QPoint(0, 0), layer);
            return image;
        };
        const QImage cached = paint(false);
        const QImage again = paint(false); // from the cache now
        const QImage direct = paint(true);
        QCOMPARE(again, cached);
        int most = 0;
        for (int y = 0; y < direct.height(); ++y) {
            for (int x = 0; x < direct.width(); ++x) {
                const QRgb a = cached.pixel(x, y), b = direct.pixel(x, y);
                most = std::max({most, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            }
        }
        QVERIFY2(most <= 12, qPrintable(QStringLiteral("off by %1").arg(most)));
        const QPoint middle = (box.center() * dpr).toPoint();
        // Guards against two empty pictures agreeing: the backdrop is black, so the centre of the
        // box must have gained some colour.
        QVERIFY(cached.pixel(middle) != qRgb(0, 0, 0));
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestTheme)

#include "tst_theme.moc"
