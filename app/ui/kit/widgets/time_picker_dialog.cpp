/*
 * Lets the user pick a time of day and hands it to a waiting coroutine. ask() opens the dialog
 * over the navigator, or over the window when there is none, and suspends until answered() is
 * emitted. The buttons, OK on a wheel and cancel() all lead to close(), which dismisses the
 * overlay and emits the answer. The wheels use Up and Down themselves and let Left and Right pass
 * to the dialog, where the arrow-key filter moves the focus.
 */
#include "ui/kit/widgets/time_picker_dialog.h"

#include "i18n.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TimeWheel::TimeWheel(int limit, int value, QWidget *parent) : QWidget(parent), m_limit(limit), m_value(0)
{
    setFocusPolicy(Qt::StrongFocus);
    setValue(value);
}

void TimeWheel::setValue(int value)
{
    // In C++ the remainder of a negative number is negative, hence the added limit: with 24, -1
    // gives -1, then 23, and 24 gives 0. The limit must be above zero.
    m_value = ((value % m_limit) + m_limit) % m_limit;
    update();
}

QSize TimeWheel::sizeHint() const
{
    return QSize(qRound(Ui::u(96)), qRound(Ui::u(84)));
}

void TimeWheel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for the border, whose pen straddles the edge of the box.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    const bool lit = hasFocus();
    p.setPen(lit ? QPen(N3::accent(), qMax<qreal>(2, Layout::focusRing())) : QPen(N3::line(), 1));
    p.setBrush(lit ? N3::withOpacity(N3::accent(), 0.18) : N3::surface2());
    p.drawRoundedRect(box, Ui::u(14), Ui::u(14));
    p.setPen(N3::text());
    p.setFont(Layout::textFont(34, QFont::Bold));
    // At least two digits, filled with zeros: 7 shows as 07.
    p.drawText(box, Qt::AlignCenter, QStringLiteral("%1").arg(m_value, 2, 10, QLatin1Char('0')));
}

void TimeWheel::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is let through, so a held key keeps stepping. Accepting the key stops it here,
    // before the dialog's filter could move the focus with it.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        setValue(m_value + (event->key() == Qt::Key_Up ? 1 : -1));
        event->accept();
        return;
    }
    // A repeat does not confirm: an OK key still held down from opening the dialog would otherwise
    // close it at once.
    if (TvKeys::isOk(event->key()) && !event->isAutoRepeat()) {
        event->accept();
        Q_EMIT confirmed();
        return;
    }
    // The base class ignores the key, so it travels on to the parents; Left and Right reach the
    // dialog's filter this way.
    QWidget::keyPressEvent(event);
}

void TimeWheel::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The border and the fill depend on hasFocus(), so a change of focus needs a repaint.
    update();
}

void TimeWheel::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// An invalid start reads as -1 for hour and minute, which the wheels wrap to 23:59.
TimePickerDialog::TimePickerDialog(const QString &title, QTime start, QWidget *parent)
    : OverlayBase(20, parent),
      m_hours(new TimeWheel(24, start.hour())),
      m_minutes(new TimeWheel(60, start.minute()))
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(28, 24, 28, 24);
    column->setSpacing(qRound(Ui::u(16)));
    auto *heading = new QLabel(Luro::tr(title), box);
    // The colour is written into the sheet once, while the wheels read theirs at each paint.
    heading->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    column->addWidget(heading);

    auto *wheels = new QHBoxLayout;
    wheels->setSpacing(qRound(Ui::u(12)));
    m_hours->setObjectName(QStringLiteral("time-picker-hours"));
    m_minutes->setObjectName(QStringLiteral("time-picker-minutes"));
    auto *colon = new QLabel(QStringLiteral(":"), box);
    colon->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(34))));
    wheels->addStretch(1);
    wheels->addWidget(m_hours);
    wheels->addWidget(colon);
    wheels->addWidget(m_minutes);
    wheels->addStretch(1);
    // Joining the box's layout makes the box the parent of both wheels, which were created without
    // one.
    column->addLayout(wheels);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), box);
    cancelButton->setObjectName(QStringLiteral("time-picker-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    auto *ok = new QPushButton(Luro::tr(QStringLiteral("OK")), box);
    ok->setObjectName(QStringLiteral("time-picker-ok"));
    ok->setStyleSheet(dialogButtonSheet(true));
    for (QPushButton *b : {cancelButton, ok}) {
        b->setFocusPolicy(Qt::StrongFocus);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(ok, &QPushButton::clicked, this, [this] { close(chosen()); });
    for (TimeWheel *wheel : {m_hours, m_minutes})
        connect(wheel, &TimeWheel::confirmed, this, [this] { close(chosen()); });
    box->setFixedWidth(qRound(Ui::u(360)));
    installEventFilter(new TvFocusPolicy(this));
    setFocusProxy(m_hours);
}

QTime TimePickerDialog::chosen() const
{
    return QTime(m_hours->value(), m_minutes->value());
}

void TimePickerDialog::close(std::optional<QTime> time)
{
    // The callback holds time by reference, so this relies on dismiss() running it before close()
    // returns.
    dismiss([&] { Q_EMIT answered(time); });
}

// The title is taken by value, so the coroutine has its own copy and does not depend on the
// caller's string.
QCoro::Task<std::optional<QTime>> TimePickerDialog::ask(QWidget *context, QString title, QTime start)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<TimePickerDialog> dialog = new TimePickerDialog(title, start, host);
    dialog->setObjectName(QStringLiteral("time-picker"));
    dialog->enter(context, dialog->hours());
    const auto answer = co_await qCoro(dialog.data(), &TimePickerDialog::answered);
    co_return answer;
}
