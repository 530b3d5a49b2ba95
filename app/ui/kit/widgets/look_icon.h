#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QTransform>
#include <QWidget>

#include <optional>

class QVariantAnimation;

// The short move a glass picture plays when its icon becomes active.
enum class IconMove { bob, wiggle, turn, twinkle };

// The glass picture name of a glyph, or none.
std::optional<QString> glassIconFor(const Glyph &glyph);
// The move of a picture name.
IconMove moveFor(const QString &pictureName);

// The move at v (0..1 over its run) for a picture of the side: a transform about the picture's
// centre (the picture drawn at 0,0 size × size) and an opacity.
struct IconPose
{
    QTransform transform;
    double opacity = 1;
};
IconPose iconPose(IconMove move, double v, double size);

// The icon of a navigation destination: the plain glyph, or, while glass drawing applies and the
// glyph has a glass picture, that picture with its move each time the icon becomes active.
// UI thread only.
class LookIcon final : public QWidget
{
    Q_OBJECT
public:
    explicit LookIcon(QWidget *parent = nullptr);

    // "assets/look/glass/" + the picture name + ".webp" below the assets folder, or none.
    static std::optional<QString> assetFor(const Glyph &glyph);

    void setIcon(const Glyph &glyph);
    void setIconSize(double size);
    void setColor(std::optional<QColor> colour);
    // A change from false to true starts the move (glass only); to false resets it.
    void setActive(bool active);

    const Glyph &icon() const { return m_icon; }
    bool isMoving() const;
    // Whether the glass picture is drawn now (else the plain glyph).
    bool drawsPicture() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Glyph m_icon;
    double m_size = 24;
    std::optional<QColor> m_colour;
    bool m_active = false;
    QVariantAnimation *m_move;
};
