#pragma once

#include <QColor>
#include <QWidget>

class CascadeSurface;
class QLabel;

// The pieces that frame the cascade's group and channel columns. UI thread only.

// A plain-text label in one font size, weight and colour.
QLabel *cascadeText(const QString &text, QRgb colour, qreal size, int weight);

// Frames a column: its heading line with the "You are here" tag, 10 of space and the content
// filling the rest. Returns the tag, which shows only while the column has the focus.
QWidget *frameCascadeColumn(CascadeSurface *surface, const QString &title, QWidget *content);

// A layer over a column that dims it while another column is active.
class CascadeColumnDim final : public QWidget
{
public:
    explicit CascadeColumnDim(QWidget *parent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

// The heading line of a column: its heading and, while the column has the focus, the "You are
// here" tag 8 after it, or 4 below it where both do not fit on one line.
class CascadeHeadingLine final : public QWidget
{
public:
    CascadeHeadingLine(QWidget *heading, QWidget *tag);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width).height; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Arrangement
    {
        QRect heading;
        QRect tag; // null while the tag is hidden
        int height = 0;
    };

    Arrangement arrange(int width) const;
    void place();

    QWidget *m_heading;
    QWidget *m_tag;
};
