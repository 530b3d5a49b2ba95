/*
 * Gives screenshot tests a folder, a colour comparison and a check of a window's shown pixels
 * against a new rendering. Pictures are saved only when that check finds differing pixels.
 */
#include "support/screenshots.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace Screenshots {

QString dir()
{
    const QString given = qEnvironmentVariable("LURO_SHOT_DIR");
    const QString path = given.isEmpty() ? QDir::tempPath() + QStringLiteral("/luro-ui-shots") : given;
    QDir().mkpath(path);
    return path;
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    // The bound is exclusive: at a tolerance of 40, channels 39 apart match and 40 apart do not.
    return std::abs(a.red() - b.red()) < tolerance && std::abs(a.green() - b.green()) < tolerance
        && std::abs(a.blue() - b.blue()) < tolerance;
}

int unlikeAFreshDrawing(QWidget *window, const QString &name)
{
    // Delivers pending repaints first, or the screen could still hold older pixels.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    // grabWindow() reads the screen while grab() renders the widget anew. Both become 32-bit RGB
    // so that their rows can be read as QRgb.
    const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != fresh.size())
        return -1;
    int differ = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x) {
            // A pixel counts once, however many of its channels differ.
            differ += std::abs(qRed(a[x]) - qRed(b[x])) > 2 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 2
                || std::abs(qBlue(a[x]) - qBlue(b[x])) > 2;
        }
    }
    if (differ > 0) {
        shown.save(dir() + QLatin1Char('/') + name + QStringLiteral("-shown.png"));
        fresh.save(dir() + QLatin1Char('/') + name + QStringLiteral("-drawn.png"));
    }
    return differ;
}

} // namespace Screenshots
