#pragma once

#include "models/media.h"
#include "ui/kit/widgets/painted_layer.h"
#include "ui/screens/cabinet/cabinet_holo_scene.h"
#include "ui/screens/cabinet/cabinet_stage_warp.h"

#include <QAbstractButton>
#include <QGraphicsEffect>
#include <QImage>
#include <QMatrix4x4>
#include <QPixmap>
#include <QRegion>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <memory>

class CabinetCase;
class NetImage;
struct CabinetSkin;

// The pieces the cabinet stage builds from. UI thread only.

// The 4 by 4 turn of a flat view about its own centre: the identity with a perspective entry
// (row 3, column 2), times a rotation about the vertical axis.
QMatrix4x4 cabinetTurn(double perspective, double radians);
// The matrix applied about the centre point, as a 2D projective transform.
QTransform cabinetTurnAbout(const QMatrix4x4 &m, QPointF centre);

// Draws its widget, children included, through a projective turn about the widget's centre and
// at an opacity. The widget's picture is kept until invalidate(): the owner says when what it
// shows has changed. The turned drawing is kept too, at the device's pixel ratio, until the
// turn, the opacity, the picture or what lies over it changes, so that a repaint around the
// widget only copies it.
class CabinetTurnEffect final : public QGraphicsEffect
{
public:
    void invalidate();
    // What lies over the picture changed: the turned drawing is made again.
    void overChanged();
    CabinetTurnEffect(QMatrix4x4 turn, double opacity, QObject *parent = nullptr);
    const QMatrix4x4 &turn() const { return m_turn; }
    // A new turn keeps the picture of the widget: only its drawing changes.
    void setTurn(const QMatrix4x4 &turn, double opacity);
    // Where a point of the widget's box is drawn, in the widget's coordinates.
    QTransform drawn(QRectF box) const;
    QRectF boundingRectFor(const QRectF &rect) const override;
    // Draws over the kept picture, in the widget's coordinates and through the same turn.
    void setOver(std::function<void(QPainter &)> over);

protected:
    void draw(QPainter *painter) override;

private:
    QMatrix4x4 m_turn;
    double m_opacity;
    CabinetWarpSource m_picture; // the widget's picture, in device pixels
    qreal m_pictureRatio = 1;
    QPoint m_offset;
    QRectF m_pictureOf;
    std::function<void(QPainter &)> m_over;
    QImage m_shown; // the turned drawing, its top left corner at m_shownAt
    QPointF m_shownAt;
};

// One cover of the stage: a case of the title, kept out of the focus order, with what lies over
// it: the dimming and the focus ring, or the glass of a ghost. The case's own look is painted
// inside the slot, so a turn effect on the slot turns all of it.
class CabinetStageSlot final : public QWidget
{
public:
    enum class Look { cover, ghost };
    CabinetStageSlot(const MediaItem &item, double width, double margin, Look look, std::function<void()> open,
                     QWidget *parent = nullptr);
    ~CabinetStageSlot() override;

    void setOver(bool dimmed, bool ring, QRgb glow, QRgb accent);
    CabinetCase *cover() const { return m_case; }
    double coverWidth() const { return m_width; }
    Look look() const { return m_look; }
    bool dimmed() const { return m_dimmed; }
    bool ring() const { return m_ring; }
    // Turns and scales the slot about its centre (its case drawn at scale times its width).
    void setTurn(const QMatrix4x4 &turn, double opacity);
    // The case's box as drawn, in the slot's parent's coordinates.
    QPolygonF shownCase() const;

private:
    struct Over;
    void changed();

    CabinetCase *m_case;
    std::unique_ptr<Over> m_over;
    double m_width;
    Look m_look;
    bool m_dimmed = false;
    bool m_ring = false;
};

// A single line (or a few lines) of text, cut with an ellipsis. Ignores the pointer.
class CabinetStageText final : public QWidget
{
public:
    struct Look
    {
        QRgb colour = 0xFFFFFFFF;
        double size = 12;
        int weight = 400;
        int lines = 1;
        double lineHeight = 1.2;
    };
    explicit CabinetStageText(QWidget *parent = nullptr);
    void set(const QString &text, const Look &look);
    QString text() const { return m_text; }
    QRgb colour() const { return m_look.colour; }
    // The height the text needs.
    double needed() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;
    QString m_text;
    Look m_look;
};

// A round arrow button of the stage, never in the focus order.
class CabinetStageArrow final : public QAbstractButton
{
public:
    CabinetStageArrow(bool next, QWidget *parent = nullptr);
    bool next() const { return m_next; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_next;
};

// One of the hologram room's layers kept in a picture: the painter over the stage area (canvas)
// drawn into this widget's box, which lies at origin in that area.
class HoloSceneLayer final : public PaintedLayer
{
public:
    explicit HoloSceneLayer(QWidget *parent = nullptr);
    void setScene(const HoloScene &scene, QSizeF canvas, QPointF origin);
    const HoloScene &scene() const { return m_scene; }

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;

private:
    HoloScene m_scene;
    QSizeF m_canvas;
    QPointF m_origin;
};

// A motion layer of the hologram room (1 or 2), painted afresh on every tick of the turn over
// the part of the stage area it draws in. Ignores the pointer.
class HoloMotionLayer final : public QWidget
{
public:
    explicit HoloMotionLayer(QWidget *parent = nullptr);
    void setScene(const HoloScene &scene);
    const HoloScene &scene() const { return m_scene; }
    // Asks for the repaint of one tick.
    void tick();
    int paints() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HoloScene m_scene;
    QRegion m_drawn; // what the last tick drew
    int m_paints = 0;
};

// The backdrop of the hologram style: the radial fill of the whole style, the scene picture in
// its place, the room painter's layer 0 over the stage area and the footer's accent line, kept
// in one picture, so that a frame of the turn copies one opaque picture under what moves.
class HoloBackdrop final : public PaintedLayer
{
public:
    struct Look
    {
        bool scene = false;
        QRectF plate;
        std::optional<double> lineY; // the footer's top edge when it has the line
        QRgb accent = 0;
        bool operator==(const Look &) const = default;
    };
    explicit HoloBackdrop(QWidget *parent = nullptr);
    void setLook(const Look &look);
    const Look &look() const { return m_look; }
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }
    // The room layer (layer 0) over the stage area at the top.
    void setRoom(const HoloScene &room, QSizeF area);
    const HoloScene &room() const { return m_room; }

protected:
    void paintLayer(QPainter &painter, QSizeF size) override;
    // Opaque: a repaint copies the changed part of the picture as it is.
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QImage m_picture;
    HoloScene m_room;
    QSizeF m_area;
};

// The title box of the hologram ("cabinet-hologram"): front, back and edge faces drawn once per
// change of what they show, turned in perspective on every tick. Faces lie in a box
// (bw + bd) by bh centred in this widget, which leaves room around it for the turn and growth.
class HoloBox final : public QWidget
{
    Q_OBJECT
public:
    struct Faces
    {
        MediaItem item;
        double bw = 0, bh = 0, bd = 0, u = 1;
        bool focused = false;
        QRgb accent = 0;
        QString backPicture;
    };
    explicit HoloBox(QWidget *parent = nullptr);
    void setFaces(Faces faces);
    void setPose(double angle, double eased);
    void setOnTap(std::function<void()> tap) { m_onTap = std::move(tap); }
    double angle() const { return m_angle; }
    double eased() const { return m_eased; }
    int faceRenders() const { return m_faceRenders; }
    // The transform that draws a face (0 front, 1 back, 2 left edge, 3 right edge).
    QTransform faceTransform(int face) const;
    // The box the four faces cover in this widget at the current pose.
    QRectF facesBounds() const;
    // The face pictures: front, back, edge; and the bytes they and the repaint's picture keep.
    QPixmap face(int which) const;
    qint64 faceBytes() const;
    bool hasFrontPicture() const;
    bool hasBackPicture() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void renderFaces();
    QImage paintFace(int which, double width) const;

    Faces m_faces;
    QString m_facesFor[3]; // what each face was painted for
    NetImage *m_front;
    NetImage *m_back;
    CabinetWarpSource m_sources[3]; // the face pictures, at the device's pixel ratio
    QImage m_scratch; // what a repaint turns the faces into
    double m_angle = -0.6;
    double m_eased = 0;
    int m_faceRenders = 0;
    std::function<void()> m_onTap;
};
