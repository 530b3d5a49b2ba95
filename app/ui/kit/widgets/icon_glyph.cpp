/*
 * Loads the icon font and draws glyphs from it by name, onto a given painter or into a new pixmap.
 * Both ways of drawing go through paint(), which gets its font from font(), and that loads the
 * shipped file first. A separate lookup swaps arrows for right-to-left layouts.
 */
#include "ui/kit/widgets/icon_glyph.h"

#include <QHash>

#include "platform/app_paths.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>

namespace {

const QString kFamily = QStringLiteral("Material Icons");
const QString kFontAsset = QStringLiteral("fonts/MaterialIcons-Regular.ttf");

} // namespace

bool IconGlyphs::loadShippedFont()
{
    // The static runs the load once and keeps its result, so a failed load is not tried again.
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(AppPaths::asset(kFontAsset));
        // addApplicationFont returns -1 on failure; the family check also rejects a file that
        // holds some other font.
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(kFamily);
    }();
    return loaded;
}

bool IconGlyphs::available()
{
    static const bool found = loadShippedFont() || QFontDatabase::families().contains(kFamily);
    return found;
}

QFont IconGlyphs::font(double pixelSize)
{
    loadShippedFont();
    QFont f(kFamily);
    // QFont needs a pixel size above zero, so 0.3, which rounds to 0, becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    // Without merging, Qt does not take missing characters from another font.
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

void IconGlyphs::paint(QPainter &painter, const QRectF &box, const Glyph &glyph, const QColor &colour)
{
    if (glyph.isNull())
        return;
    // A box of 40 by 24 gets a 24 pixel glyph, centred.
    const double side = qMin(box.width(), box.height());
    painter.save();
    painter.setFont(font(side));
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, glyph.name);
    painter.restore();
}

Glyph IconGlyphs::along(const Glyph &glyph, bool rightToLeft)
{
    if (!rightToLeft)
        return glyph;
    // Each pair is listed in both directions because the lookup goes by key only.
    static const QHash<QString, QString> turned{
        {QStringLiteral("arrow_back"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow_forward"), QStringLiteral("arrow_back")},
        {QStringLiteral("chevron_left"), QStringLiteral("chevron_right")},
        {QStringLiteral("chevron_right"), QStringLiteral("chevron_left")},
        {QStringLiteral("arrow_back_ios"), QStringLiteral("arrow_forward_ios")},
        {QStringLiteral("arrow_forward_ios"), QStringLiteral("arrow_back_ios")},
        {QStringLiteral("navigate_before"), QStringLiteral("navigate_next")},
        {QStringLiteral("navigate_next"), QStringLiteral("navigate_before")},
    };
    const auto it = turned.constFind(glyph.name);
    return it == turned.constEnd() ? glyph : Glyph{*it, glyph.style};
}

QPixmap IconGlyphs::pixmap(const Glyph &glyph, const QColor &colour, qreal side)
{
    // With side 24 and ratio 1.5 the pixmap holds 36 by 36 device pixels, while painting still
    // uses 24 by 24 coordinates.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap picture((QSizeF(side, side) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    // A new QPixmap starts with undefined contents.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    paint(p, QRectF(0, 0, side, side), glyph, colour);
    p.end();
    return picture;
}
