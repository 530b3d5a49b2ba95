#pragma once

#include <QWidget>

// The loading mark of a page that waits: a ring with an accent arc, 40 across, centred in its
// box. UI thread only.
class Spinner final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
