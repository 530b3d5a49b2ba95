/*
 * Paints the rounded backdrop and border of a kids dialog in colours chosen from the skin, staying
 * at the bottom of the panel's children and following the panel's size through an event filter.
 */
#include "ui/screens/kids/kids_dialog_frame.h"

#include <QEvent>
#include <QPainter>

KidsDialogFrame::KidsDialogFrame(const KidsSkin &skin, QWidget *panel) : QWidget(panel), m_skin(skin)
{
    setObjectName(QStringLiteral("kids-dialog-frame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    panel->installEventFilter(this);
    setGeometry(panel->rect());
    lower();
}

QColor KidsDialogFrame::edgeOf(const KidsSkin &skin)
{
    return skin.isAdventure() ? QColor::fromRgba(0xFFFFD269) : QColor::fromRgba(skin.focus);
}

QColor KidsDialogFrame::backgroundOf(const KidsSkin &skin)
{
    return skin.id == QStringLiteral("kids_storybook") ? QColor::fromRgba(0xFFF9ECFF) : QColor::fromRgba(skin.backdrop);
}

QColor KidsDialogFrame::textOf(const KidsSkin &skin)
{
    return skin.id == QStringLiteral("kids_storybook") ? QColor::fromRgba(0xFF26143D) : QColor(Qt::white);
}

std::optional<QColor> KidsDialogFrame::padAccentOf(const std::optional<KidsSkin> &skin)
{
    if (!skin)
        return std::nullopt;
    return edgeOf(*skin);
}

bool KidsDialogFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Lowered again so that siblings stacked under it since the last resize are not covered.
        lower();
    }
    return QWidget::eventFilter(watched, event);
}

void KidsDialogFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(backgroundOf(m_skin));
    p.setPen(QPen(edgeOf(m_skin), 3));
    // The 3-pixel pen is centred on its path, so insetting by 1.5 keeps the stroke inside the
    // widget and leaves its outer corner radius at 24.
    p.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), kRadius - 1.5, kRadius - 1.5);
}
