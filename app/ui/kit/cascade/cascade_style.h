#pragma once

#include "ui/kit/theme/n3.h"

#include <QColor>
#include <QGradientStops>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPainter;

// The decoration of a cascade panel, row or frame: a fill (one colour or a top-left to
// bottom-right gradient), a border, a corner radius and shadows drawn in order. A value.
struct CascadeDecoration
{
    QGradientStops fill; // empty: no fill; one stop: a solid fill
    BorderSide border;
    qreal radius = 0;
    std::vector<BoxShadowSpec> shadows;

    void paint(QPainter &painter, const QRectF &box) const;
    // The same drawing of a box of that size at (0, 0), clipped to the box, kept in the pixmap
    // cache under the decoration's values: rows that change state often draw it as one picture.
    QPixmap picture(QSize box, qreal dpr) const;
    bool operator==(const CascadeDecoration &) const = default;
};

// The looks every cascade layout shares: the fixed accent (it does not follow the highlight
// colour) and the decorations of shell, panels, rows and frames. Lengths are scaled by the
// interface scale unless a comment says otherwise. UI thread only.
namespace Zodovad {

constexpr QRgb kAccent = 0xFF62E0D0;
constexpr QRgb kHeading = 0xFFF3F7F8;
constexpr QRgb kSecondary = 0xFFB8C3C8;
constexpr QRgb kOnAccent = 0xFF04201C;
constexpr QRgb kQuietBorder = 0x665A6B73;
constexpr QRgb kPanelBorder = 0x663E4C53;
constexpr QRgb kShellBorder = 0xFF3B4A51;
constexpr QRgb kMutedGrey = 0xFF839198;

inline QColor accent() { return QColor::fromRgba(kAccent); }
inline QColor argb(QRgb value) { return QColor::fromRgba(value); }

CascadeDecoration panel(bool focused);
CascadeDecoration row(bool focused, bool selected);
// Empty in the flat look.
std::vector<BoxShadowSpec> glow();
CascadeDecoration shell();
CascadeDecoration frame();

// A column heading: 22, weight 900, one line with an ellipsis.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
// The "You are here" pill (object name "cascade-you-are-here").
QWidget *hereTag(const QString &text, QWidget *parent = nullptr);
// The step trail (object name "cascade-steps"); the pills are "cascade-step-<i>" and the
// current one "cascade-step-now".
QWidget *steps(const QStringList &labels, int current, const std::optional<QString> &trailing,
               QWidget *parent = nullptr);

} // namespace Zodovad

// A widget that paints one cascade decoration over its whole box (children on top).
class KeptUnderlay;

class CascadeSurface : public QWidget
{
    Q_OBJECT
public:
    explicit CascadeSurface(QWidget *parent = nullptr) : QWidget(parent) {}
    void setDecoration(CascadeDecoration decoration);
    const CascadeDecoration &decoration() const { return m_decoration; }
    // Keeps a picture of what lies under the surface with its decoration, so that changes of
    // its children leave the layers below undrawn (see KeptUnderlay): only for a surface whose
    // lower neighbours stay as they are.
    void keepUnderlay();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CascadeDecoration m_decoration;
    KeptUnderlay *m_underlay = nullptr;
};

// The thin progress bar: value (clamped to 0..1) in the accent over the quiet grey, rounded by
// its thickness (design units). UI thread only.
class CascadeBar final : public QWidget
{
    Q_OBJECT
public:
    CascadeBar(qreal value, qreal thickness, QWidget *parent = nullptr);
    void setValue(qreal value);
    qreal value() const { return m_value; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_value;
    qreal m_thickness;
};

class FocusTile;

enum class CascadeButtonKind { filled, accent, quiet };

// A cascade button: a focus tile without ring or growth (radius 11) drawing a 54-high row of an
// icon and a label in the colours of its kind; onFocus runs whenever it gains the focus.
// UI thread only.
class CascadeButton final : public QWidget
{
    Q_OBJECT
public:
    CascadeButton(QString label, QString icon, CascadeButtonKind kind, std::function<void()> onTap,
                  std::function<void()> onFocus = {}, QWidget *parent = nullptr);

    void setLabel(QString label, QString icon);
    QString label() const { return m_label; }
    CascadeButtonKind kind() const { return m_kind; }
    FocusTile *tile() const { return m_tile; }
    bool isFocusedButton() const;
    // What it draws now (tests read it): fill, border, label and icon colours.
    struct Look
    {
        QColor fill;
        BorderSide border;
        QColor label;
        QColor icon;
    };
    static Look lookOf(CascadeButtonKind kind, bool focused);

    QSize sizeHint() const override;

private:
    class Face;

    QString m_label;
    QString m_icon;
    CascadeButtonKind m_kind;
    FocusTile *m_tile;
    Face *m_face;
};
