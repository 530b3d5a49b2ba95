#pragma once

#include <QColor>
#include <QGradientStops>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointF>
#include <QString>

#include <chrono>
#include <optional>

class QPainter;
class QPainterPath;
class QRectF;

// How a scheme draws its panels. Index order matters (stored nowhere, but compared by callers).
enum class PanelStyle { flat, carbon, steel, glass };
// "PanelStyle." and the value's name.
QString panelStyleText(PanelStyle style);

// One colour scheme. Colours are 0xAARRGGBB.
struct Palette
{
    QString id;
    QString name;
    QRgb bg;
    QRgb surface;
    QRgb surface2;
    QRgb line;
    QRgb accent;
    QRgb accentDeep;
    QRgb onAccent;
    bool kids;
    PanelStyle style;
    QRgb text;
    QRgb muted;

    // The scheme keeps its own accent whatever highlight is chosen: the Kids looks do.
    bool fixedAccent() const { return kids; }
};

// A row of the highlight table; no colour means the scheme's own accent.
struct Highlight
{
    QString key;
    QString name;
    std::optional<QRgb> colour;
};

// One side of a border; width 0 draws nothing.
struct BorderSide
{
    QColor color = Qt::transparent;
    qreal width = 0;
    bool operator==(const BorderSide &) const = default;
    static BorderSide lerp(const BorderSide &a, const BorderSide &b, qreal t);
};

// A soft shadow behind a rounded box: blur is the blur radius in logical pixels (the Gaussian's
// sigma is blur × 0.57735 + 0.5), spread grows the box before blurring.
struct BoxShadowSpec
{
    QColor color;
    QPointF offset;
    qreal blur = 0;
    qreal spread = 0;
    bool operator==(const BoxShadowSpec &) const = default;
};

// The decoration of a panel: fill (one colour or a top-left to bottom-right gradient), border on
// all sides, corner radius and an optional shadow.
struct PanelDecoration
{
    QGradientStops fill; // a single stop is a solid fill
    BorderSide border;
    qreal radius = 0;
    std::optional<BoxShadowSpec> shadow;

    bool isGradient() const { return fill.size() > 1; }
    void paint(QPainter &painter, const QRectF &box) const;
};

// The outline of every themed text input: a rounded box of one radius on all corners.
class BoxInputBorder
{
public:
    BoxInputBorder(BorderSide side, qreal radius) : m_side(side), m_radius(radius) {}

    const BorderSide &side() const { return m_side; }
    qreal radius() const { return m_radius; }

    void paint(QPainter &painter, const QRectF &rect) const;
    QPainterPath outerPath(const QRectF &rect) const;
    BoxInputBorder scale(qreal t) const;
    // Interpolation from or to another box border: the sides are mixed, this border's radius kept.
    BoxInputBorder lerpFrom(const BoxInputBorder &from, qreal t) const;
    BoxInputBorder lerpTo(const BoxInputBorder &to, qreal t) const;
    BoxInputBorder copyWith(std::optional<BorderSide> side = std::nullopt) const;

    bool operator==(const BoxInputBorder &) const = default;

private:
    BorderSide m_side;
    qreal m_radius;
};

// What the standard controls look like under the active theme.
struct N3Theme
{
    QPalette palette;
    QString styleSheet;
    QColor focusColour;
    QColor hoverColour;
    QColor dividerColour;
    qreal listRowRadius;
    QColor selectedRowFill;
    QColor inputFill;
    BoxInputBorder inputBorder;
    BoxInputBorder focusedInputBorder;
    QColor noticeBackground;
    QColor noticeText;
    QColor noticeAction;
    qreal noticeRadius;
    std::optional<qreal> noticeWidth; // none: the full width (phones)
};

// The switches the app-wide theme is derived from: the active scheme (an index into
// N3::palettes()), the highlight colour, the looks and the accessibility switches.
struct ThemeSwitches
{
    int palette = 0;
    std::optional<QColor> highlight;
    bool flat = false;
    bool glass = false;
    bool highContrast = false;
    bool colourSafe = false;

    bool operator==(const ThemeSwitches &) const = default;
};

// The one owner of the theme's switches, written by the application state. While an owner
// lives, N3 reads the newest one; when it goes, the one made before it again, or the start
// values. changed() follows every change of the switches. UI thread only.
class ThemeState final : public QObject
{
    Q_OBJECT
public:
    explicit ThemeState(QObject *parent = nullptr);
    ~ThemeState() override;

    // The owner N3 reads, or null.
    static ThemeState *current();

    // Makes a scheme active: "luro_glass" means "luro_glass_carbon"; an unknown id the first scheme.
    void use(const QString &id);
    void setHighlight(std::optional<QColor> colour);
    void setFlat(bool on);
    void setGlass(bool on);
    void setHighContrast(bool on);
    void setColourSafe(bool on);

    const ThemeSwitches &switches() const { return m_switches; }

Q_SIGNALS:
    void changed();

private:
    void update(const ThemeSwitches &switches);

    ThemeSwitches m_switches;
};

// The one app-wide theme: every colour, panel decoration and animation time derived from the
// switches of the current ThemeState (the start values while there is none). A read view: it
// keeps no state of its own. UI thread only.
class N3
{
public:
    static const QList<Palette> &palettes();
    static const QList<Highlight> &highlights();

    static const ThemeSwitches &switches();
    static const Palette &palette();
    static std::optional<QColor> highlight() { return switches().highlight; }
    static bool flat() { return switches().flat; }
    static bool glass() { return switches().glass; }
    static bool highContrast() { return switches().highContrast; }
    static bool colourSafe() { return switches().colourSafe; }

    static QColor bg();
    static QColor surface();
    static QColor surface2();
    static QColor text();
    static QColor accent();
    static QColor accentDeep();
    static QColor onAccent();
    static QColor muted();
    static QColor line();
    static QColor danger();
    static QColor gold();
    static QColor ink(qreal opacity);
    static QColor fill(qreal opacity = 1);
    static bool glassy();
    static std::optional<BorderSide> glassEdge();
    static PanelStyle style();
    static std::chrono::milliseconds anim();
    static std::chrono::milliseconds animSlow();

    static PanelDecoration panel(bool lit = false, qreal radius = 14);
    static N3Theme theme();

    static bool readable(const QColor &a, const QColor &b);

    // Colour helpers: linear ARGB mix by p towards b; WCAG 2 luminance and contrast ratio.
    static QColor mix(const QColor &a, const QColor &b, qreal p);
    static QColor withOpacity(const QColor &c, qreal opacity);
    static double luminance(const QColor &c);
    static double contrast(const QColor &a, const QColor &b);

private:
    static std::optional<QColor> highlightInForce();
};
