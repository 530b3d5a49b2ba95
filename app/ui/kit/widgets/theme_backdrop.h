#pragma once

#include "ui/kit/theme/n3.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <variant>

// The application background for the theme in force: the panel style's texture, gradient or
// plain colour (the flat look always the plain colour). A plain painter.
struct ThemeBackdropPainter
{
    PanelStyle style = PanelStyle::flat; // already the flat one in the flat look
    bool glassy = false;
    QColor bg;
    QColor surface2;
    QColor accentDeep;

    // The painter for the theme in force now.
    static ThemeBackdropPainter current();
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ThemeBackdropPainter &old) const;
    bool operator==(const ThemeBackdropPainter &) const = default;
};

// A widget that paints a backdrop into a cached picture of its size, so that the pages above
// it do not repaint it. UI thread only.
class BackdropLayer : public QWidget
{
    Q_OBJECT
public:
    explicit BackdropLayer(QWidget *parent = nullptr);

protected:
    // Paints the backdrop; the layer caches the result until invalidate() or a resize.
    virtual void paintBackdrop(QPainter &painter, QSizeF size) const = 0;
    // Whether the backdrop is worth a picture of the whole layer; one that is only fills is
    // painted straight where it is exposed.
    virtual bool worthKeeping() const { return true; }
    void invalidate();
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_cache;
};

// The background behind the shell's pages, reaching into the TV-safe margin; the child lies over
// it. It follows the theme's changes. UI thread only.
class ThemeBackdrop final : public QWidget
{
    Q_OBJECT
public:
    explicit ThemeBackdrop(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    QWidget *background() const { return m_background; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_background;
    QWidget *m_bleed;
    QWidget *m_child;
};

// A photographic backdrop: an asset picture covering the box, cropped by the alignment, under a
// scrim (a colour or a gradient); an empty box under the scrim when the picture is missing.
// UI thread only.
class StillBackdrop final : public BackdropLayer
{
    Q_OBJECT
public:
    // A gradient from the top left corner to the bottom right one.
    struct Diagonal
    {
        QGradientStops stops;
    };
    using Scrim = std::variant<QColor, QGradientStops, Diagonal>; // plain stops run top to bottom

    StillBackdrop(QString assetPath, Qt::Alignment alignment, Scrim scrim, QWidget *parent = nullptr);
    // The widget to place: the backdrop reaching into the TV-safe margin.
    QWidget *placed() { return m_placed; }

protected:
    void paintBackdrop(QPainter &painter, QSizeF size) const override;
    bool worthKeeping() const override { return !picture().isNull(); }

private:
    const QImage &picture() const;

    QString m_asset;
    Qt::Alignment m_alignment;
    Scrim m_scrim;
    QWidget *m_placed;
};
