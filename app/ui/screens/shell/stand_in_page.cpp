/*
 * Draws a bare heading on an otherwise empty page that takes the keyboard focus when it is shown.
 */
#include "ui/screens/shell/stand_in_page.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>

// m_name is initialised before m_title, so the fallback heading reads the member; the parameter
// name has been moved from by then.
StandInPage::StandInPage(QString name, QString title, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_title(title.isEmpty() ? Luro::tr(m_name) : std::move(title))
{
    setObjectName(m_name);
    setFocusPolicy(Qt::StrongFocus);
}

void StandInPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, this);
}

void StandInPage::paintTitle(QWidget *on, const QString &title)
{
    QPainter p(on);
    QFont f = on->font();
    f.setPixelSize(qRound(Ui::u(28)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(N3::text());
    // Only the left and top edges move in.
    p.drawText(on->rect().adjusted(qRound(Ui::u(40)), qRound(Ui::u(36)), 0, 0), Qt::AlignLeft | Qt::AlignTop, title);
}

void StandInPage::paintEvent(QPaintEvent *)
{
    paintTitle(this, m_title);
}
