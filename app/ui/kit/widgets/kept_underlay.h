#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRect>

class QPainter;
class QRegion;
class QWidget;

// A picture of what the window shows under a see-through widget together with the widget's own
// background, so that the widget can paint as opaque: the toolkit then leaves the widgets below
// undrawn while the widget's children change (a list scrolled over several see-through panels
// draws one picture instead of every panel again). The picture is taken from the window's
// drawing at the end of a paint of the widget's own background that covered all of it, the first
// one included (a later whole paint asked for only to take it would land among the first keys); it
// is dropped when the widget or one of its ancestors moves or resizes, when its parent or the theme
// changes, or when the owner says so, and the widget paints as see-through until the next one.
// Only for widgets whose lower neighbours stay as they are. UI thread only.
class KeptUnderlay final : public QObject
{
    Q_OBJECT
public:
    explicit KeptUnderlay(QWidget *owner);
    ~KeptUnderlay() override;

    // Draws the exposed part of the picture; false (nothing drawn) while there is none.
    bool paint(QPainter &painter, const QRect &exposed);
    // Called once the owner has painted its own background: keeps what the painter's window
    // drawing holds under the owner's box, if the paint covered all of it.
    void keep(QPainter &painter, const QRegion &exposed);
    // What lies under the widget, or its background, has changed.
    void invalidate();
    bool kept() const { return !m_picture.isNull(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchAncestors();

    QWidget *m_owner;
    QPixmap m_picture;
    QList<QPointer<QWidget>> m_watched;
};
