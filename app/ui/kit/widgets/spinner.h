#pragma once

#include <QWidget>

// A busy mark: a ring in the line colour with an accent arc, of `side` design units, centred in
// the widget. UI thread only.
class Spinner final : public QWidget
{
public:
    explicit Spinner(qreal side = 40, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_side;
};
