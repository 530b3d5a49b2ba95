#include "ui/screens/guide_grid/preview_tile.h"

#include "i18n.h"
#include "services/guide/no_spoilers.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/guide_grid/guide_paint.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/preview_engine.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {


} // namespace

PreviewPicture::PreviewPicture(GuidePreview &preview, QWidget *parent) : QWidget(parent), m_preview(preview)
{
    setObjectName(QStringLiteral("guide-preview-picture"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&m_preview, &GuidePreview::changed, this, &PreviewPicture::follow);
}

QString PreviewPicture::shows() const
{
    // The spoiler card is tested first, so it wins over a failure and over a running engine. It
    // needs a previewed channel because paintEvent() reads the name from it without a further
    // check.
    if (m_preview.spoilerCard() && m_preview.previewed())
        return QStringLiteral("spoiler");
    // A failure gives "failed" with or without an engine. Without an engine, a previewed channel
    // gives "logo" and none gives "idle".
    if (!m_preview.engine() || m_preview.failed())
        return m_preview.failed() ? QStringLiteral("failed")
                                  : (m_preview.previewed() ? QStringLiteral("logo") : QStringLiteral("idle"));
    return QStringLiteral("video");
}

void PreviewPicture::follow()
{
    // A failed preview counts as having no view, so the last picture goes away even if the engine
    // still exists.
    QWidget *view = m_preview.engine() && !m_preview.failed() ? m_preview.engine()->view() : nullptr;
    if (view != m_view) {
        // The QPointer is null if the old view has been destroyed in the meantime; a view that
        // still exists is only hidden here, not deleted.
        if (m_view)
            m_view->hide();
        m_view = view;
        if (m_view) {
            // Qt hides a widget when its parent changes, so show() has to come after this call.
            // placeView() runs in between so that the view appears at its full size.
            m_view->setParent(this);
            m_view->setFocusPolicy(Qt::NoFocus);
            m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
            placeView();
            m_view->show();
        }
    }
    // Under the spoiler card the view stays adopted but hidden, since a child widget would cover
    // what its parent paints.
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
    clip.addRoundedRect(box, Ui::u(12), Ui::u(12));
    p.setClipPath(clip);
    p.fillRect(box, Qt::black);

    const QString state = shows();
    const QRectF icon(box.center().x() - Ui::u(24), box.center().y() - Ui::u(24), Ui::u(48), Ui::u(48));
    if (state == QStringLiteral("spoiler")) {
        p.setPen(N3::muted());
        p.setFont(GuidePaint::font(14, QFont::Bold));
        // The icon moves up by 14 units, and the text box starts 60 units lower, which puts the
        // centre of the text 30 units below the middle.
        IconGlyphs::paint(p, icon.translated(0, -Ui::u(14)), Glyph{QStringLiteral("visibility_off")}, N3::muted());
        p.drawText(box.adjusted(Ui::u(16), Ui::u(60), -Ui::u(16), 0), Qt::AlignCenter | Qt::TextWordWrap,
                   Luro::bidi(m_preview.previewed()->name()) + u'\n' + NoSpoilers::hiddenNote());
    } else if (state == QStringLiteral("failed")) {
        IconGlyphs::paint(p, icon, Glyph{QStringLiteral("signal_wifi_bad")}, N3::muted());
    } else if (state == QStringLiteral("idle")) {
        IconGlyphs::paint(p, icon, Glyph{QStringLiteral("live_tv")}, N3::muted());
    } else if (state == QStringLiteral("logo")) {
        GuidePaint::badge(p, box.adjusted(Ui::u(30), Ui::u(30), -Ui::u(30), -Ui::u(30)), *m_preview.previewed(), true);
    }

    // The "LIVE" badge.
    QFont live = GuidePaint::font(11, QFont::ExtraBold);
    // The spacing has to be set before the metrics are taken, or the badge would be measured too
    // narrow for its text.
    live.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(live);
    const QString text = Luro::tr(QStringLiteral("LIVE"));
    const QFontMetricsF metrics(live);
    // In the corner at the reading start: the top right when right to left.
    const QRectF badge = TilePaint::flip(
        QRectF(Ui::u(10), Ui::u(10), metrics.horizontalAdvance(text) + Ui::u(14), metrics.height() + Ui::u(6)), width(),
        isRightToLeft());
    p.setPen(Qt::NoPen);
    p.setBrush(N3::danger());
    p.drawRoundedRect(badge, Ui::u(5), Ui::u(5));
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, text);

    const FocusTile *tile = FocusTile::tileOf(this);
    if (tile && tile->isLit()) {
        p.setBrush(QColor(0, 0, 0, qRound(255 * 0.54)));
        p.drawEllipse(box.center(), Ui::u(28), Ui::u(28));
        IconGlyphs::paint(p, QRectF(box.center().x() - Ui::u(16), box.center().y() - Ui::u(16), Ui::u(32), Ui::u(32)),
                          Glyph{QStringLiteral("fullscreen")}, Qt::white);
    }
}
