// Draws the two brand pictures of the start-up mark into assets/brand/:
//   luro_icon_tactile.png   the play mark on a rounded tile with a soft bevel (256 x 256)
//   luro_wordmark_plain.png the words "Luro Player" in white on a clear ground (160 high)
// Build and run once after changing the drawing:
//   g++ -std=c++20 -fPIC scripts/make-brand.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/make-brand
//   QT_QPA_PLATFORM=offscreen /tmp/make-brand assets/brand
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");

    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient fill(0, 0, 0, 256);
        fill.setColorAt(0, QColor(0x2B, 0x6C, 0xF0));
        fill.setColorAt(1, QColor(0x7A, 0x2F, 0xD8));
        QPainterPath tile;
        tile.addRoundedRect(QRectF(4, 4, 248, 248), 58, 58);
        p.fillPath(tile, fill);
        QLinearGradient bevel(0, 4, 0, 252);
        bevel.setColorAt(0, QColor(255, 255, 255, 70));
        bevel.setColorAt(0.5, QColor(255, 255, 255, 0));
        bevel.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillPath(tile, bevel);
        QPainterPath play;
        play.moveTo(100, 72);
        play.lineTo(100, 184);
        play.lineTo(192, 128);
        play.closeSubpath();
        p.fillPath(play, Qt::white);
    }
    icon.save(out + QStringLiteral("/luro_icon_tactile.png"));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(118);
    const QString words = QStringLiteral("Luro Player");
    const QFontMetricsF metrics(font);
    QImage word(qCeil(metrics.horizontalAdvance(words)) + 8, 160, QImage::Format_ARGB32_Premultiplied);
    word.fill(Qt::transparent);
    {
        QPainter p(&word);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(4, 0, word.width() - 8, word.height()), Qt::AlignCenter, words);
    }
    word.save(out + QStringLiteral("/luro_wordmark_plain.png"));
    return 0;
}
