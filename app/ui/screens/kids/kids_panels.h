#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

// The shadow that keeps a text readable on any scene: black at 60 % under a light colour, white
// at 80 % under a dark one, blurred 10.
QColor kidsLegibilityShadow(const QColor &text);

// A one-line text over a soft blurred shadow, cut with an ellipsis; the shadow is drawn once per
// text, size and colours. Passes the mouse on. UI thread only.
class KidsShadowLabel final : public QWidget
{
    Q_OBJECT
public:
    KidsShadowLabel(QFont font, QColor colour, QColor shadow, qreal blur, QWidget *parent = nullptr);

    void setText(const QString &text);
    const QString &text() const { return m_text; }
    void setAlignment(Qt::Alignment alignment);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QFont m_font;
    QColor m_colour;
    QColor m_shadow;
    qreal m_blur;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QPixmap m_drawn;
};

// A glass panel of the look (its panel tint) that holds a centred text in the look's panel
// text colour, or any child laid in it. UI thread only.
class KidsGlassPanel final : public QWidget
{
    Q_OBJECT
public:
    KidsGlassPanel(const KidsSkin &skin, qreal radius, QWidget *parent = nullptr);

    // Shows a centred wrapped text; empty: none.
    void setText(const QString &text, qreal size, int weight = 700, qreal opacity = 1.0);
    const QString &text() const { return m_text; }
    // The panel's opacity; none: by the tint's luminance.
    void setAlpha(std::optional<qreal> alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KidsSkin m_skin;
    qreal m_radius;
    std::optional<qreal> m_alpha;
    QString m_text;
    qreal m_size = 16;
    int m_weight = 700;
    qreal m_opacity = 1.0;
};

class QScrollArea;
class QVBoxLayout;

// Makes a see-through, focus-less vertical page of a scroll area (no sideways bar) and gives
// it its column, 24u at the sides, 12u above and 24u below, 10u between rows; the column's rows
// move focus by the arrow-key rule.
QVBoxLayout *kidsScrollColumn(QScrollArea *page);
