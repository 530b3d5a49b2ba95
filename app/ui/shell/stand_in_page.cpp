/*
 * Shows a page that is nothing but its own name, and asks for the keyboard focus each time it is
 * shown.
 */
#include "ui/shell/stand_in_page.h"

#include "ui/navigation/navigator.h"
#include "ui/theme/n3.h"
#include "ui/ui_scale.h"

#include <QPainter>

StandInPage::StandInPage(QString name, QWidget *parent) : QWidget(parent), m_name(std::move(name))
{
    setObjectName(m_name);
    setFocusPolicy(Qt::StrongFocus);
}

void StandInPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, this);
}

void StandInPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(qRound(Ui::u(28)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(N3::text());
    // Only the left and top are inset; a name too long for the page is clipped at its right edge.
    p.drawText(rect().adjusted(qRound(Ui::u(40)), qRound(Ui::u(36)), 0, 0), Qt::AlignLeft | Qt::AlignTop, m_name);
}
