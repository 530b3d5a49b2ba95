/*
 * Shows a heading with an optional text and a row of action buttons, or the heading alone. The
 * constructors choose the widget to focus, and showEvent hands it to focusWhenShown each time the
 * page is shown. The heading is no label: paintEvent draws it in the space the layout's top margin
 * leaves free.
 */
#include "ui/kit/widgets/pending_page.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// The fallback reads m_name because name has been moved from by then; this relies on m_name being
// declared before m_title.
PendingPage::PendingPage(QString name, QString title, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_title(title.isEmpty() ? Luro::tr(m_name) : std::move(title))
{
    setObjectName(m_name);
    setFocusPolicy(Qt::StrongFocus);
    m_firstFocus = this;
}

PendingPage::PendingPage(QString name, QString title, QString text, QList<Action> actions, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_title(std::move(title))
{
    setObjectName(m_name);
    auto *column = new QVBoxLayout(this);
    // The top margin clears the painted heading: at scale 1 that starts at 36 with a 28 pixel
    // font, and the layout starts at 90.
    column->setContentsMargins(qRound(Ui::u(40)), qRound(Ui::u(90)), qRound(Ui::u(40)), qRound(Ui::u(40)));
    column->setSpacing(qRound(Ui::u(20)));
    if (!text.isEmpty()) {
        auto *line = new QLabel(text, this);
        line->setWordWrap(true);
        line->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(17))));
        column->addWidget(line);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(qRound(Ui::u(12)));
    for (const Action &action : actions) {
        auto *button = new QPushButton(action.label, this);
        button->setObjectName(action.key);
        // m_firstFocus is still null for the first button alone, which makes that one filled, so
        // the sheet must be set before the assignment below.
        button->setStyleSheet(dialogButtonSheet(!m_firstFocus));
        connect(button, &QPushButton::clicked, this, action.run);
        row->addWidget(button);
        if (!m_firstFocus)
            m_firstFocus = button;
    }
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
}

void PendingPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_firstFocus)
        focusWhenShown(this, m_firstFocus);
}

void PendingPage::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(qRound(Ui::u(28)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(N3::text());
    p.drawText(rect().adjusted(qRound(Ui::u(40)), qRound(Ui::u(36)), 0, 0), Qt::AlignLeft | Qt::AlignTop, m_title);
}
