/*
 * Stands a panel on the overlay's bottom edge, sized to a share of its height, and wraps the
 * content column in a TvGroup. cancel() leads to close(), which emits closed() from the callback
 * it hands to dismiss(); presentAndWait() resumes on that signal.
 */
#include "ui/kit/widgets/bottom_sheet.h"

#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

BottomSheet::BottomSheet(qreal heightShare, QWidget *parent)
    : OverlayBase(20, parent), m_share(std::clamp<qreal>(heightShare, 0.1, 1.0))
{
    returnFocusOnDismiss();
    auto *body = new QWidget;
    m_column = new QVBoxLayout(body);
    const int margin = qRound(Ui::u(20));
    m_column->setContentsMargins(margin, margin, margin, margin);
    m_column->setSpacing(qRound(Ui::u(12)));
    auto *outer = new QVBoxLayout(panel());
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new TvGroup(body, panel()));
}

void BottomSheet::present(QWidget *context, QWidget *first)
{
    enter(context, first);
}

bool BottomSheet::close()
{
    return dismiss([this] { Q_EMIT closed(); });
}

QCoro::Task<void> BottomSheet::presentAndWait(BottomSheet *sheet, QWidget *context, QWidget *first)
{
    const QPointer<BottomSheet> self(sheet);
    sheet->present(context, first);
    co_await qCoro(self.data(), &BottomSheet::closed);
}

void BottomSheet::resizeEvent(QResizeEvent *event)
{
    OverlayBase::resizeEvent(event);
    const QRect safe = rect();
    const int height = qRound(safe.height() * m_share);
    // QRect::bottom() is top + height - 1, hence the + 1: with a height of 1000 and a share of
    // 0.4, the panel takes y 600 to 999.
    panel()->setGeometry(safe.left(), safe.bottom() + 1 - height, safe.width(), height);
}
