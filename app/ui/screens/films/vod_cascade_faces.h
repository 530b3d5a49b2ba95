#pragma once

#include "models/media.h"
#include "ui/kit/widgets/icon_glyph.h"

#include <QColor>
#include <QLinearGradient>
#include <QPointer>
#include <QPointF>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>

class NetImage;
class QLabel;
class QVariantAnimation;

// The painted looks of the Zodovad view of films and series: its fixed palette, the picture
// every look paints by itself, the group and "View" rows, the title rows, cards and shelf covers,
// and the shelf's plank. Each face is the content of a focus tile (or a plain widget) and draws
// only what it is given. UI thread only.
namespace VodPalette {
constexpr QRgb kText = 0xFFF3F7F8;
constexpr QRgb kMuted = 0xFFB8C3C8;
constexpr QRgb kAccent = 0xFF62E0D0;
constexpr QRgb kQuietBorder = 0xFF3B4A51;
constexpr QRgb kDivider = 0x70425159;
constexpr QRgb kPlaceholder = 0xFF10262C;
inline QColor of(QRgb value, qreal opacity = 1)
{
    QColor c = QColor::fromRgba(value);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}
// The film or TV icon of a kind.
Glyph kindGlyph(MediaKind kind);
// A top-to-bottom darkening of a box: black at each (position, opacity) stop.
QLinearGradient shade(const QRectF &box, std::initializer_list<std::pair<qreal, qreal>> stops);
// A centred label in the muted colour ("Nothing here yet", "Choose a title").
QLabel *mutedLabel(const QString &text, const QString &objectName);
} // namespace VodPalette

// A picture loaded through a hidden NetImage of its owner and painted by the owner: cover fit at
// an alignment (x and y in −1..1), clipped to a corner radius; the kind's placeholder while it is
// missing. It repaints its owner when the picture arrives.
class VodPicture final
{
public:
    explicit VodPicture(QWidget *owner);

    void set(const std::optional<QString> &url, QSize size);
    bool has() const;
    QImage picture() const;
    void paint(QPainter &painter, const QRectF &box, qreal radius, QPointF alignment, MediaKind kind,
               qreal iconSize = 0) const;
    // The placeholder alone: the placeholder colour with the kind's icon, centred.
    static void paintNoPicture(QPainter &painter, const QRectF &box, qreal radius, MediaKind kind, qreal iconSize = 0);

private:
    NetImage *m_loader;
};

// A face's drawing kept as a picture of the face's size, so that a face that only moves (its list
// scrolled) or lies under a repainted layer is copied, not drawn again. It is drawn afresh after
// drop() or when the face's size or the stamp (what else the drawing shows, such as the key of
// its picture) changes.
class VodKeptDrawing final
{
public:
    void drop() { m_current = false; }
    void paint(QWidget &face, qint64 stamp, const std::function<void(QPainter &)> &draw);

private:
    QPixmap m_picture; // drawn again in place while the size stays
    qint64 m_stamp = 0;
    bool m_current = false;
};

// A group row or the "View" tile of the browse column.
struct VodGroupLook
{
    Glyph icon;
    QString name;
    Glyph trailing;     // the chevron of the current group, the expand-more of the "View" tile
    bool current = false;
    bool selected = false; // decorated as the selected row
    bool phonePortrait = false;
    bool viewTile = false;
};

class VodGroupFace final : public QWidget
{
    Q_OBJECT
public:
    explicit VodGroupFace(QWidget *parent = nullptr);
    void set(VodGroupLook look);
    void setLit(bool lit);
    const VodGroupLook &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &painter) const;

    VodGroupLook m_look;
    bool m_lit = false;
    VodKeptDrawing m_drawn;
};

// What a title row, card or shelf cover shows.
struct VodTitleLook
{
    MediaItem item;
    QString title;
    QString facts;
    bool current = false;  // the current title
    bool selected = false; // the current title while the titles are active
    bool phonePortrait = false;
    bool card = false; // the cards look
};

// The standard row (cover, title, facts) or the card (picture, gradient, title, facts).
class VodTitleFace final : public QWidget
{
    Q_OBJECT
public:
    explicit VodTitleFace(QWidget *parent = nullptr);
    void set(VodTitleLook look);
    void setLit(bool lit);
    const VodTitleLook &look() const { return m_look; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF coverBox() const;
    void load();
    void paintFace(QPainter &painter) const;

    VodTitleLook m_look;
    bool m_lit = false;
    VodPicture m_picture;
    VodKeptDrawing m_drawn;
};

// A cover of the shelf strip: C high and 2C/3 wide at the bottom left of its slot, growing to
// 1.07 about its bottom centre while focused or current (140 ms; at once when animations are off).
class VodCoverFace final : public QWidget
{
    Q_OBJECT
public:
    explicit VodCoverFace(QWidget *parent = nullptr);
    void set(VodTitleLook look, QSizeF cover);
    void setLit(bool lit);
    const VodTitleLook &look() const { return m_look; }
    qreal grown() const { return m_grow; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void growTo(bool on);
    void paintFace(QPainter &painter) const;

    VodTitleLook m_look;
    QSizeF m_cover;
    bool m_lit = false;
    qreal m_grow = 1;
    QVariantAnimation *m_anim;
    VodPicture m_picture;
    VodKeptDrawing m_drawn;
};

// The shelf's plank under the covers: an accent gradient bar with a glow (none when flat).
class VodPlank final : public QWidget
{
    Q_OBJECT
public:
    explicit VodPlank(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
