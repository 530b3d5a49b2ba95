#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;

// The picture of one page transition: the page underneath, with the page above it laid over at
// the opacity of the transition. Both are pictures taken once, before the first frame, so a
// frame costs two copies whatever the pages hold. Painting alone: it never takes the keys, the
// navigator does. UI thread only.
class PageFade final : public QWidget
{
    Q_OBJECT
public:
    enum class Direction { in, out };

    // in: `page` fades in from 0 over `under`; out: the picture of the leaving page, taken
    // already, fades out to 0 over `page`. The picture of `page` is taken here.
    PageFade(QWidget *parent, Direction direction, QPixmap still, QWidget *page, std::chrono::milliseconds duration);
    ~PageFade() override;

    void start();
    // Jumps to the end; finished() follows.
    void finish();
    bool isRunning() const;
    // The opacity of the upper picture now (0..1).
    double opacity() const { return m_opacity; }
    QWidget *page() const { return m_page; }
    Direction direction() const { return m_direction; }

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step(double t);

    Direction m_direction;
    QPixmap m_still; // in: the page underneath; out: the leaving page
    QPixmap m_live;  // the picture of `page`, once taken
    QPointer<QWidget> m_page;
    QVariantAnimation *m_anim;
    double m_opacity = 0;
    bool m_done = false;
};
