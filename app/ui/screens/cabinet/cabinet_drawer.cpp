/*
 * Draws the fronts of the wooden and the glass drawer. Each drawer is a focus tile whose content
 * is a face widget; the face builds its lines (a pull or an icon, the label, the count) from the
 * drawer at each paint, and the column helpers scale them as one block into the content box.
 * contentScale() runs the same lines and box through the same helper, so it reports the factor
 * used for drawing. A change of focus repaints the face, which picks its colours by it.
 */
#include "ui/screens/cabinet/cabinet_drawer.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/theme/shadow.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QFont drawerFont(double px, int weight, double spacing = 0)
{
    QFont f;
    // Qt refuses a pixel size of 0, so a tiny scale still gives 1.
    f.setPixelSize(qMax(1, qRound(px)));
    f.setWeight(QFont::Weight(weight));
    if (spacing > 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return f;
}

// The factor that fits content of that natural size into the box, never above 1.
double fitScale(QSizeF natural, QSizeF box)
{
    // With a zero side there is no ratio to take; returning 1 also keeps the divisions below away
    // from zero.
    if (natural.isEmpty() || box.isEmpty())
        return 1;
    return std::min({1.0, box.width() / natural.width(), box.height() / natural.height()});
}

// A column of lines: what each draws and how high it is, centred in the box and scaled to fit.
struct Line
{
    double width;
    double height;
    std::function<void(QPainter &, const QRectF &)> draw;
};

// One line of text in one colour, never wrapped or cut.
Line textLine(const QFont &font, const QString &text, const QColor &colour)
{
    const QFontMetricsF metrics(font);
    return {metrics.horizontalAdvance(text), metrics.height(), [font, text, colour](QPainter &p, const QRectF &r) {
                p.setFont(font);
                p.setPen(colour);
                p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, text);
            }};
}

// Measures the column unscaled: the widest line by the sum of heights plus one gap. Lines of 5, 15
// and 13 with a gap of 4 are 37 high, so a box 30 high gives about 0.81 if the width allows.
double columnScale(const std::vector<Line> &lines, double gap, const QRectF &box)
{
    double w = 0, h = gap;
    for (const Line &l : lines) {
        w = std::max(w, l.width);
        h += l.height;
    }
    return fitScale(QSizeF(w, h), box.size());
}

// Draws the lines one under the other, a gap after the first, centred in the box at columnScale.
void paintColumn(QPainter &p, const QRectF &box, const std::vector<Line> &lines, double gapAfterFirst)
{
    double h = gapAfterFirst;
    for (const Line &l : lines)
        h += l.height;
    const double s = columnScale(lines, gapAfterFirst, box);
    p.save();
    // With the origin in the middle of the box, the scale shrinks the column around its centre,
    // and the lines can be placed at their natural sizes from -h / 2 down.
    p.translate(box.center());
    p.scale(s, s);
    double y = -h / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        lines[i].draw(p, QRectF(-lines[i].width / 2, y, lines[i].width, lines[i].height));
        // The first line is the pull or the icon; label and count follow each other without a gap.
        y += lines[i].height + (i == 0 ? gapAfterFirst : 0);
    }
    p.restore();
}

// The front of a wooden drawer.
class DrawerFace final : public QWidget
{
public:
    explicit DrawerFace(const CabinetDrawer &drawer) : m_drawer(drawer) {}

    // The content box inside the face and the natural lines of the content.
    QRectF contentBox() const
    {
        const double u = Ui::scale();
        // 3u to the inner panel, 1 for its drawn side, then 4u at the sides and 3u above and
        // below. At u = 1 that takes 8 and 7 from the edges: a 100 by 50 face leaves 84 by 36.
        return QRectF(rect()).adjusted(3 * u + 1 + 4 * u, 3 * u + 1 + 3 * u, -(3 * u + 1 + 4 * u), -(3 * u + 1 + 3 * u));
    }

    // The draw functions outlive this call, so they hold copies of the scale and the metal colour,
    // not references.
    std::vector<Line> lines() const
    {
        const double u = Ui::scale();
        const CabinetSkin &skin = m_drawer.skin();
        const QColor metal = cabinetColour(skin.metal);
        return {
            {44 * u, 5 * u,
             [u, metal](QPainter &p, const QRectF &r) {
                 Shadow::paint(p, r, 3 * u, BoxShadowSpec{cabinetColour(0x99000000), QPointF(0, 2 * u), 2 * u});
                 QLinearGradient g(r.topLeft(), r.bottomLeft());
                 g.setColorAt(0, N3::mix(metal, Qt::white, 0.5));
                 g.setColorAt(0.5, metal);
                 g.setColorAt(1, N3::mix(metal, Qt::black, 0.45));
                 QPainterPath path;
                 path.addRoundedRect(r, 3 * u, 3 * u);
                 p.fillPath(path, g);
             }},
            textLine(drawerFont(12.5 * u, 900), m_drawer.label(), cabinetColour(0xFFF2F4F7)),
            textLine(drawerFont(11 * u, 800), QString::number(m_drawer.count()), cabinetColour(skin.glow)),
        };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        const CabinetSkin &skin = m_drawer.skin();
        const bool focused = m_drawer.isFocusedTile();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in, the one-pixel outline falls on whole pixels instead of being smeared
        // over two.
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(face.topLeft(), face.bottomLeft());
        g.setColorAt(0, cabinetColour(focused ? skin.trim : skin.unitTop));
        g.setColorAt(1, cabinetColour(focused ? skin.unitTop : skin.unitBottom));
        p.setBrush(g);
        p.setPen(QPen(focused ? cabinetColour(skin.glow) : cabinetColour(0x33000000), 1));
        p.drawRoundedRect(face, 6 * u, 6 * u);

        // The inner panel lit from the top left: four one-pixel sides.
        const QRectF inner = QRectF(rect()).adjusted(3 * u, 3 * u, -3 * u, -3 * u);
        // Smoothing is off for the sides, so they stay one sharp pixel each when 3u is a fraction.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(inner.left(), inner.top(), inner.width(), 1), cabinetColour(0x2EFFFFFF));
        p.fillRect(QRectF(inner.right() - 1, inner.top(), 1, inner.height()), cabinetColour(0x59000000));
        p.fillRect(QRectF(inner.left(), inner.bottom() - 1, inner.width(), 1), cabinetColour(0x73000000));
        p.fillRect(QRectF(inner.left(), inner.top(), 1, inner.height()), cabinetColour(0x1FFFFFFF));
        p.setRenderHint(QPainter::Antialiasing);
        // The gap must stay the one contentScale() measures with, or the reported factor differs
        // from the drawn one.
        paintColumn(p, contentBox(), lines(), 4 * u);
    }

private:
    const CabinetDrawer &m_drawer;
};

class GlassFace final : public QWidget
{
public:
    explicit GlassFace(const CabinetGlassDrawer &drawer, Glyph icon) : m_drawer(drawer), m_icon(std::move(icon)) {}

    QRectF contentBox() const
    {
        const double u = Ui::scale();
        // There is no inner panel here, so only the one-pixel outline comes off before the
        // padding: 5 and 4 from the edges at u = 1.
        return QRectF(rect()).adjusted(1 + 4 * u, 1 + 3 * u, -(1 + 4 * u), -(1 + 3 * u));
    }

    std::vector<Line> lines() const
    {
        const double u = Ui::scale();
        const bool focused = m_drawer.isFocusedTile();
        const QColor glass = cabinetColour(m_drawer.glass());
        const QColor iconColour = focused ? Qt::white : cabinetColour(0xFFB4BBC8);
        const Glyph icon = m_icon;
        return {
            {22 * u, 22 * u, [icon, iconColour](QPainter &p, const QRectF &r) { IconGlyphs::paint(p, r, icon, iconColour); }},
            textLine(drawerFont(11.5 * u, 900, 1), m_drawer.label().toUpper(), cabinetColour(0xFFF2F4F7)),
            textLine(drawerFont(11 * u, 900), QString::number(m_drawer.count()), glass),
        };
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double u = Ui::scale();
        const bool focused = m_drawer.isFocusedTile();
        const QColor glass = cabinetColour(m_drawer.glass());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient g(face.topLeft(), face.bottomLeft());
        g.setColorAt(0, focused ? N3::mix(cabinetColour(0xFF1A2130), glass, 0.3) : cabinetColour(0xFF171C26));
        g.setColorAt(1, cabinetColour(focused ? 0xFF10141C : 0xFF0C0F15));
        p.setBrush(g);
        p.setPen(QPen(focused ? glass : cabinetColour(0x33FFFFFF), 1));
        p.drawRoundedRect(face, 8 * u, 8 * u);
        paintColumn(p, contentBox(), lines(), 3 * u);
    }

private:
    const CabinetGlassDrawer &m_drawer;
    Glyph m_icon;
};

} // namespace

CabinetDrawer::CabinetDrawer(const CabinetSkin &skin, QString label, int count, std::function<void()> open, QWidget *parent)
    : FocusTile(parent), m_skin(&skin), m_label(std::move(label)), m_count(count)
{
    // The face keeps a reference to this drawer and reads it when painting; the members it reads
    // are set in the initialiser list above.
    setContent(new DrawerFace(*this));
    setOnTap(std::move(open));
    setRadius(Ui::u(6));
    setFocusedScale(1.03);
    setRing(true);
    setAutofocus(false);
    setAccessibleName(m_label + QStringLiteral(", ") + QString::number(m_count));
    // The face is the connection's context, so the connection ends with it.
    connect(this, &FocusTile::focusChanged, content(), [this] { content()->update(); });
}

double CabinetDrawer::contentScale() const
{
    // The cast holds because the constructor set a DrawerFace as the content; another kind of
    // content here would break it.
    const auto *face = static_cast<const DrawerFace *>(content());
    return columnScale(face->lines(), Ui::u(4), face->contentBox());
}

CabinetGlassDrawer::CabinetGlassDrawer(QRgb glass, Glyph icon, QString label, int count, std::function<void()> open,
                                       QWidget *parent)
    : FocusTile(parent), m_glass(glass), m_icon(icon), m_label(std::move(label)), m_count(count)
{
    // m_icon took its copy in the initialiser list, so the parameter can be moved on to the face.
    setContent(new GlassFace(*this, std::move(icon)));
    setOnTap(std::move(open));
    setRadius(Ui::u(8));
    setFocusedScale(1.03);
    setRing(true);
    setAutofocus(false);
    setAccessibleName(m_label + QStringLiteral(", ") + QString::number(m_count));
    connect(this, &FocusTile::focusChanged, content(), [this] { content()->update(); });
}

double CabinetGlassDrawer::contentScale() const
{
    const auto *face = static_cast<const GlassFace *>(content());
    return columnScale(face->lines(), Ui::u(3), face->contentBox());
}
