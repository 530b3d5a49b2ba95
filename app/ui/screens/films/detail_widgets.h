#pragma once

#include "ui/kit/widgets/focus_tile.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

// The small pieces the detail page is made of. UI thread only.

// An empty view of a fixed height, to space a column.
QWidget *fixedGap(qreal height, QWidget *parent);

// The rating star: gold, or blue in the colour-safe mode.
QColor starColour();

// Widgets laid out in reading order, wrapped onto more lines when the width runs out; hidden
// children take no room.
class FlowBox final : public QWidget
{
    Q_OBJECT
public:
    FlowBox(qreal across, qreal down, QWidget *parent = nullptr);

    void addWidget(QWidget *child);
    // Deletes every child.
    void clear();
    // Lays the children out again (one was shown, hidden or changed its size).
    void relayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The boxes of the shown children at a width, and the height they take.
    int place(int width, bool apply) const;

    qreal m_across;
    qreal m_down;
    QList<QWidget *> m_children;
};

// A value 0..1 that follows a tile's focus over the theme's standard time.
class LitFade final : public QObject
{
    Q_OBJECT
public:
    explicit LitFade(QWidget *view);
    void setLit(bool lit);
    qreal value() const { return m_t; }

private:
    QWidget *m_view;
    QVariantAnimation *m_anim;
    qreal m_t = 0;
};

// An action button of the page: a focus tile without growth drawing an icon and a label,
// filled white with black text (the main action) or outlined; a disabled one is dimmed and
// never takes the focus.
class DetailButton final : public FocusTile
{
    Q_OBJECT
public:
    enum class Kind { filled, outlined };

    DetailButton(Kind kind, QString icon, QString label, std::function<void()> onTap, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setIcon(const QString &icon);
    QString label() const { return m_label; }
    QString icon() const { return m_icon; }
    Kind kind() const { return m_kind; }

private:
    class Face;

    Kind m_kind;
    QString m_icon;
    QString m_label;
    Face *m_face;
};

// The vertical scroll area of a films page: no frame, no scroll bars, no focus of its own,
// transparent, its content resized with it; the content is the caller's, painted by the page.
QScrollArea *pageScroll(const QString &name, QWidget *parent);
// Gives a scroll area made elsewhere the settings of pageScroll.
void setUpPageScroll(QScrollArea *scroll, const QString &name);
// Puts the content in; it stays transparent.
void setPageContent(QScrollArea *scroll, QWidget *content);

// A thin progress bar: the accent colour on white at 24 % opacity.
class ResumeBar final : public QWidget
{
    Q_OBJECT
public:
    ResumeBar(qreal height, QWidget *parent = nullptr);
    void setValue(double value);
    double value() const { return m_value; }
    // The same bar painted into a box.
    static void paint(QPainter &painter, const QRectF &box, double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_value = 0;
};

// Text wrapped into at most maxLines lines of a line height (a factor of the font's size), the
// last cut with an ellipsis when more would follow.
struct ClampedText
{
    QString text;
    QFont font;
    int maxLines = 1;
    qreal lineHeight = 1.2;

    qreal height(qreal width) const;
    void paint(QPainter &painter, const QRectF &box, const QColor &colour, Qt::Alignment align = Qt::AlignLeft) const;
    // The same with the painter's own pen (a gradient, say).
    void paintWith(QPainter &painter, const QRectF &box, Qt::Alignment align = Qt::AlignLeft) const;
};

// A ClampedText as a view in one colour, optionally with a soft dark shadow under it; as high as
// its lines at its width.
class ClampedLabel final : public QWidget
{
    Q_OBJECT
public:
    ClampedLabel(ClampedText text, QColor colour, bool shadow = false, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text.text; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ClampedText m_text;
    QColor m_colour;
    bool m_shadow;
};
