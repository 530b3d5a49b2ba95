/*
 * Shows the small guide preview: the engine's video view when there is one to show, otherwise a
 * painted picture for the spoiler, failed, idle or logo state. GuidePreview holds the state; its
 * changed() runs follow(), which adopts or drops the engine's view and asks for a repaint. Both
 * follow() and paintEvent() go through shows(), so the view's visibility and the painted state
 * come from the same decision.
 */
#include "ui/guide_grid/preview_tile.h"

#include "i18n.h"
#include "services/guide/no_spoilers.h"
#include "ui/guide_grid/guide_paint.h"
#include "ui/guide_grid/guide_preview.h"
#include "ui/guide_grid/preview_engine.h"
#include "ui/theme/n3.h"
#include "ui/ui_scale.h"
#include "ui/widgets/focus_tile.h"
#include "ui/widgets/icon_glyph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

double s(double v)
{
    return Ui::u(v);
}

} // namespace

PreviewPicture::PreviewPicture(GuidePreview &preview, QWidget *parent) : QWidget(parent), m_preview(preview)
{
    setObjectName(QStringLiteral("guide-preview-picture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_preview, &GuidePreview::changed, this, &PreviewPicture::follow);
}

// The order decides: a spoiler card over a previewed channel wins over everything, even a running
// engine. Next comes failure, then a missing engine, which gives "logo" with a previewed channel
// and "idle" without one.
QString PreviewPicture::shows() const
{
    if (m_preview.spoilerCard() && m_preview.previewed())
        return QStringLiteral("spoiler");
    if (!m_preview.engine() || m_preview.failed())
        return m_preview.failed() ? QStringLiteral("failed")
                                  : (m_preview.previewed() ? QStringLiteral("logo") : QStringLiteral("idle"));
    return QStringLiteral("video");
}

void PreviewPicture::follow()
{
    // A failed preview counts as having no view, so the branch below hides the view that was shown
    // until now.
    QWidget *view = m_preview.engine() && !m_preview.failed() ? m_preview.engine()->view() : nullptr;
    if (view != m_view) {
        if (m_view)
            m_view->hide();
        m_view = view;
        if (m_view) {
            // setParent() hides a widget, so the view has to be shown again after it has been
            // placed.
            m_view->setParent(this);
            m_view->setFocusPolicy(Qt::NoFocus);
            m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
            placeView();
            m_view->show();
        }
    }
    // The same view can stay while the state changes: when a spoiler card comes up over running
    // video, this hides the video and the painted card becomes visible.
    if (m_view)
        m_view->setVisible(shows() == QStringLiteral("video"));
    update();
}

void PreviewPicture::placeView()
{
    if (m_view)
        m_view->setGeometry(rect());
}

void PreviewPicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeView();
}

void PreviewPicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, s(12), s(12));
    p.setClipPath(clip);
    p.fillRect(box, Qt::black);

    const QString state = shows();
    const QRectF icon(box.center().x() - s(24), box.center().y() - s(24), s(48), s(48));
    if (state == QStringLiteral("spoiler")) {
        p.setPen(N3::muted());
        p.setFont(GuidePaint::font(14, QFont::Bold));
        IconGlyphs::paint(p, icon.translated(0, -s(14)), Glyph{QStringLiteral("visibility_off")}, N3::muted());
        // previewed() can be dereferenced here because shows() gives "spoiler" only when it is
        // set; the same holds for "logo" below.
        p.drawText(box.adjusted(s(16), s(60), -s(16), 0), Qt::AlignCenter | Qt::TextWordWrap,
                   Luro::bidi(m_preview.previewed()->name()) + u'\n' + NoSpoilers::hiddenNote());
    } else if (state == QStringLiteral("failed")) {
        IconGlyphs::paint(p, icon, Glyph{QStringLiteral("signal_wifi_bad")}, N3::muted());
    } else if (state == QStringLiteral("idle")) {
        IconGlyphs::paint(p, icon, Glyph{QStringLiteral("live_tv")}, N3::muted());
    } else if (state == QStringLiteral("logo")) {
        GuidePaint::badge(p, box.adjusted(s(30), s(30), -s(30), -s(30)), *m_preview.previewed(), true);
    }

    // The "LIVE" badge.
    QFont live = GuidePaint::font(11, QFont::ExtraBold);
    live.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(live);
    const QString text = Luro::tr(QStringLiteral("LIVE"));
    const QFontMetricsF metrics(live);
    // The badge takes its size from the translated text, with 7 of padding at the left and right
    // and 3 above and below, before scaling.
    const QRectF badge(s(10), s(10), metrics.horizontalAdvance(text) + s(14), metrics.height() + s(6));
    p.setPen(Qt::NoPen);
    p.setBrush(N3::danger());
    p.drawRoundedRect(badge, s(5), s(5));
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);

    // While the surrounding tile is lit, a black disc at 54 % (alpha 138 of 255) sets the
    // fullscreen icon off from whatever lies behind it.
    const FocusTile *tile = FocusTile::tileOf(this);
    if (tile && tile->isLit()) {
        p.setBrush(QColor(0, 0, 0, qRound(255 * 0.54)));
        p.drawEllipse(box.center(), s(28), s(28));
        IconGlyphs::paint(p, QRectF(box.center().x() - s(16), box.center().y() - s(16), s(32), s(32)),
                          Glyph{QStringLiteral("fullscreen")}, Qt::white);
    }
}
