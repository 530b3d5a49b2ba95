/*
 * Stacks a picture and a shade of the same size, and does all darkening and fading in the shade's
 * paint code. The setters store their value in the backdrop and repaint the shade, which reads it
 * from there, so the picture itself is never redrawn dimmer.
 */
#include "ui/screens/films/detail_backdrop.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/net_image.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

class DetailBackdrop::Shade final : public QWidget
{
public:
    explicit Shade(DetailBackdrop *backdrop) : QWidget(backdrop), m_backdrop(backdrop)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor ink(10, 11, 15);
        const auto at = [&ink](double opacity) { return N3::withOpacity(ink, opacity); };
        const QRectF box(rect());
        if (m_backdrop->m_wide) {
            // The text side is darkest and the last 15 % stays clear: at a width of 1000 the
            // darkening ends at 850.
            QLinearGradient across(box.topLeft(), box.topRight());
            across.setColorAt(0, at(0.95));
            across.setColorAt(0.5, at(0.6));
            across.setColorAt(0.85, at(0));
            across.setColorAt(1, at(0));
            p.fillRect(box, across);
        } else {
            QLinearGradient down(box.topLeft(), box.bottomLeft());
            down.setColorAt(0, at(0));
            down.setColorAt(0.5, at(0));
            down.setColorAt(1, at(0.4));
            p.fillRect(box, down);
        }
        const QColor bg = N3::bg();
        QLinearGradient fade(box.topLeft(), box.bottomLeft());
        fade.setColorAt(0, N3::withOpacity(bg, 0));
        fade.setColorAt(0.55, N3::withOpacity(bg, 0));
        // The bottom edge is fully opaque background, so the picture ends without a visible seam.
        fade.setColorAt(1, bg);
        p.fillRect(box, fade);
        // Fading the picture out over the page's background is the background laid over it.
        if (m_backdrop->m_visibility < 1)
            p.fillRect(box, N3::withOpacity(bg, 1 - m_backdrop->m_visibility));
    }

private:
    DetailBackdrop *m_backdrop;
};

// The picture is created before the shade, and later siblings stack higher, which keeps the shade
// on top.
DetailBackdrop::DetailBackdrop(QWidget *parent)
    : QWidget(parent), m_picture(new NetImage(this)), m_shade(new Shade(this))
{
    setObjectName(QStringLiteral("detail-backdrop"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_picture->setObjectName(QStringLiteral("detail-backdrop-picture"));
    m_picture->setFit(NetImage::Fit::cover);
    m_picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_picture->setPlaceholder(new QWidget);
}

void DetailBackdrop::setUrl(const QString &url)
{
    m_picture->setUrl(url);
}

QString DetailBackdrop::url() const
{
    return m_picture->url();
}

void DetailBackdrop::setWide(bool wide)
{
    if (wide == m_wide)
        return;
    m_wide = wide;
    m_shade->update();
}

void DetailBackdrop::setVisibility(double visibility)
{
    visibility = std::clamp(visibility, 0.0, 1.0);
    // Clamping comes first, so values further out of range compare equal and cost no repaint.
    if (visibility == m_visibility)
        return;
    m_visibility = visibility;
    m_shade->update();
}

void DetailBackdrop::resizeEvent(QResizeEvent *)
{
    // No layout manages the two children, so both must follow the size here.
    m_picture->setGeometry(rect());
    m_shade->setGeometry(rect());
}
