#pragma once

#include <QImage>
#include <QWidget>

// The program's mark: the icon picture, a gap and the word-mark picture in a row that takes no
// more width than it needs, announced as "Luro Player". UI thread only.
class Wordmark final : public QWidget
{
    Q_OBJECT
public:
    explicit Wordmark(qreal height, QWidget *parent = nullptr);

    qreal markHeight() const { return m_height; }
    void setMarkHeight(qreal height);
    // The icon's and the word mark's boxes inside the widget.
    QRectF iconBox() const;
    QRectF wordBox() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal iconSide() const;
    qreal wordHeight() const;
    qreal wordWidth() const;

    qreal m_height;
    QImage m_icon;
    QImage m_word;
};
