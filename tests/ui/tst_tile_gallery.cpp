#include "support/kit_test.h"
#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;

namespace {

// A card as the screens draw one: artwork above, a title on the panel below; darker while pressed.
class GalleryCard : public QWidget
{
public:
    GalleryCard(QString title, QColor art) : m_title(std::move(title)), m_art(art) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const FocusTile *tile = FocusTile::tileOf(this);
        const bool lit = tile && tile->isLit();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        N3::panel(lit || FocusTile::pressedOf(this), 10).paint(p, box);
        QPainterPath clip;
        clip.addRoundedRect(box, 10, 10);
        p.setClipPath(clip);
        const QRectF art(0, 0, box.width(), box.height() * 0.66);
        QLinearGradient g(art.topLeft(), art.bottomRight());
        g.setColorAt(0, m_art.lighter(140));
        g.setColorAt(1, m_art.darker(160));
        p.fillRect(art, g);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 60));
        p.drawEllipse(QPointF(art.width() * 0.72, art.height() * 0.4), art.height() * 0.24, art.height() * 0.24);
        if (FocusTile::pressedOf(this))
            p.fillRect(box, QColor(0, 0, 0, 70));
        p.setClipping(false);
        QFont f = font();
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(lit ? N3::text() : N3::muted());
        p.drawText(QRectF(12, art.bottom(), box.width() - 24, box.height() - art.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   m_title);
    }

private:
    QString m_title;
    QColor m_art;
};

} // namespace

// Writes PNG pictures of a tile gallery (idle, hovered, focused, pressed) in each panel style to
// LURO_SHOT_DIR, or "luro-ui-shots" in the temporary folder, and checks what they must show.
class TestTileGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { m_env.emplace(FormFactor::tv, QSizeF(1920, 1080)); }
    void cleanup() { m_env.reset(); }

    void gallery_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("glass");
        QTest::addColumn<bool>("flatLook");
        QTest::addColumn<int>("style");
        QTest::newRow("flat") << "luro_onyx" << false << false << int(PanelStyle::flat);
        QTest::newRow("carbon") << "luro_carbon" << false << false << int(PanelStyle::carbon);
        QTest::newRow("steel") << "luro_steel" << false << false << int(PanelStyle::steel);
        QTest::newRow("glass") << "luro_glass_cobalt" << true << false << int(PanelStyle::glass);
        QTest::newRow("flat look") << "luro_carbon" << false << true << int(PanelStyle::carbon);
    }
    void gallery()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, glass);
        QFETCH(bool, flatLook);
        QFETCH(int, style);
        ManualAnimationClock clock;
        m_env->theme().use(scheme);
        m_env->theme().setGlass(glass);
        m_env->theme().setFlat(flatLook);
        QCOMPARE(int(N3::style()), style);

        QWidget window;

        KitTest::onBackground(window, QSize(900, 300));
        const QStringList names{QStringLiteral("Idle"), QStringLiteral("Hovered"), QStringLiteral("Focused"),
                                QStringLiteral("Pressed")};
        const QList<QColor> arts{QColor(0x3b82f6), QColor(0xe11d48), QColor(0x10b981), QColor(0xf59e0b)};
        QList<FocusTile *> tiles;
        for (int i = 0; i < 4; ++i) {
            auto *tile = new FocusTile(&window);
            tile->setContent(new GalleryCard(names[i], arts[i]));
            tile->setFocusedScale(1.06);
            tile->setQuickFlash(i == 3); // re-pressed below to hold its flash for the picture
            tile->setGeometry(40 + i * 215, 70, 180, 170);
            tiles << tile;
        }
        FocusTile *idle = tiles[0], *hovered = tiles[1], *focused = tiles[2], *pressed = tiles[3];
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));

        focused->setFocus(Qt::TabFocusReason);
        QPointF inside(10, 10);
        QEnterEvent enter(inside, inside, hovered->mapToGlobal(inside));
        QApplication::sendEvent(hovered, &enter);
        const qreal grown = flatLook ? 1.0 : 1.06;
        clock.advance(700ms); // growing, hovering and the glass sheen's one sweep (650 ms) are over
        QCOMPARE(focused->currentScale(), grown);
        QCOMPARE(hovered->currentScale(), flatLook ? 1.0 : 1.03);
        pressed->activate();
        clock.advance(85ms); // past the theme's 80 ms ring and glow animation, within the 90 ms flash
        QVERIFY(pressed->isPressed());
        const QImage shot = window.grab().toImage();
        const QString file = Screenshots::dir() + QStringLiteral("/tiles-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
        QVERIFY(shot.save(file));

        const QColor ring = N3::accent();
        const QColor bg = N3::bg();
        const int ringWidth = 3;
        auto leftEdge = [&](FocusTile *t, int outside) {
            const QRect r = t->contentRectInHost();
            return shot.pixelColor(r.left() - outside, r.center().y());
        };
        // Ring on the focused and the pressed tile only, drawn outside the content.
        QVERIFY2(Screenshots::near(leftEdge(focused, 1), ring), qPrintable(leftEdge(focused, 1).name()));
        QVERIFY2(Screenshots::near(leftEdge(pressed, 1), ring), qPrintable(leftEdge(pressed, 1).name()));
        QVERIFY2(Screenshots::near(leftEdge(idle, 1), bg, 8), qPrintable(leftEdge(idle, 1).name()));
        QVERIFY2(Screenshots::near(leftEdge(hovered, 1), bg, 8), qPrintable(leftEdge(hovered, 1).name()));
        // A glow beyond the ring, except in the flat look: compared with the idle tile's surroundings.
        const QColor beyond = leftEdge(focused, ringWidth + 1);
        const QColor plain = leftEdge(idle, ringWidth + 1);
        if (flatLook)
            QCOMPARE(beyond, plain);
        else
            QVERIFY2(beyond != plain, qPrintable(beyond.name() + QLatin1Char(' ') + plain.name()));
        // The focused tile grew about its centre; the hovered one a little less.
        QCOMPARE(focused->contentRectInHost().width(), qRound(180 * grown));
        QCOMPARE(idle->contentRectInHost().width(), 180);
    }

private:
    std::optional<KitTest::Environment> m_env;
};
LURO_TEST(TestTileGallery)

#include "tst_tile_gallery.moc"
