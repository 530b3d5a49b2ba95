/*
 * Decides whether header buttons carry captions, builds the captioned columns and lays out the
 * control row that holds them. A row is rebuilt in a fixed order: restart() rescues the kept
 * controls and notes the focus, the add calls fill the new row, and finish() returns the focus.
 * The row owns the wrappers and gaps and deletes them at the next restart, while the controls
 * outlive them. The View button runs its picker detached and hands the focus back afterwards.
 */
#include "ui/screens/home/home_header_named.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "platform/detach.h"
#include "ui/screens/home/view_picker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace HomeHeaders {

int px(double units)
{
    return int(std::round(Ui::u(units)));
}

bool phoneHeader(const QWidget *context)
{
    return Layout::logicalWidth(context) < 600;
}

// The shortest side decides, so turning the device does not change the answer: a 960 by 540 screen
// gives 540 and captions, a 1280 by 800 one gives 800 and none.
bool captioned()
{
    if (Ui::isTv())
        return false;
    const QSizeF screen = Ui::design();
    return std::min(screen.width(), screen.height()) < 600;
}

QWidget *named(const QWidget *context, const QString &label, QWidget *button)
{
    if (!captioned())
        return button;
    auto *column = new QWidget;
    // The name follows the button's, so "home-kids" sits in "named-home-kids".
    column->setObjectName(QStringLiteral("named-") + button->objectName());
    auto *lines = new QVBoxLayout(column);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(int(std::round(Ui::u(2))));
    auto *box = new QWidget(column);
    // The fixed height keeps captions of neighbouring buttons on one line even when the buttons
    // differ in height.
    box->setFixedHeight(int(std::round(Ui::u(phoneHeader(context) ? 46 : 56))));
    auto *centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(button, 0, Qt::AlignCenter);
    lines->addWidget(box);
    auto *caption = new QLabel(Luro::tr(label), column);
    caption->setObjectName(QStringLiteral("caption"));
    caption->setFont(Layout::textFont(10, 700));
    caption->setAlignment(Qt::AlignHCenter);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, N3::muted());
    caption->setPalette(palette);
    caption->setAccessibleName(QString());
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The button carries its own label; the caption is not announced again.
    caption->setAccessibleDescription(QString());
    lines->addWidget(caption);
    return column;
}

QString captionOf(const QWidget *named)
{
    const auto *caption = named ? named->findChild<QLabel *>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly) : nullptr;
    return caption ? caption->text() : QString();
}

QCoro::Task<void> refocusAfter(std::function<QCoro::Task<void>()> open)
{
    // Read before the dialog is made: it takes the focus as it comes.
    const QPointer<QWidget> before = QApplication::focusWidget();
    auto dialog = open();
    co_await std::move(dialog);
    // The guarded pointer is null if the control was deleted while the dialog was open, as a
    // rebuilt row may do.
    if (before && before->isVisible())
        before->setFocus(Qt::OtherFocusReason);
}

namespace {

QCoro::Task<void> pickView(QPointer<QWidget> from)
{
    // The context may have gone between the press and this call; then there is nothing to open the
    // picker over.
    if (!from)
        co_return;
    auto picking = pickHomeView(from);
    co_await std::move(picking);
}

} // namespace

ViewButton *homeViewButton(ViewButton *current, bool compact, QWidget *context, QWidget *parent)
{
    if (current && current->compact() == compact)
        return current;
    // The old button goes before its successor exists, so callers must replace their pointer with
    // the result. Deleting null on the first call does nothing.
    delete current;
    QPointer<QWidget> from = context;
    return new ViewButton([from] {
        detach(refocusAfter([from] { return pickView(from); }), QStringLiteral("Home view"));
    }, compact, parent);
}

} // namespace HomeHeaders

void NamedControls::restart(const QList<QWidget *> &kept)
{
    // The focus is read first because reparenting a control out of its column takes the focus from
    // it.
    QWidget *focus = QApplication::focusWidget();
    m_focus = focus && m_host->isAncestorOf(focus) ? focus : nullptr;
    // The controls must leave their columns before the wrappers are deleted, or they would be
    // deleted as children. Null entries are allowed, as for a View button not made yet.
    for (QWidget *control : kept) {
        if (control)
            control->setParent(m_host);
    }
    qDeleteAll(m_wrappers);
    m_wrappers.clear();
    qDeleteAll(m_gaps);
    m_gaps.clear();
    // A widget accepts only one layout, so the old one must go before the new one is made on the
    // host.
    delete m_row;
    m_row = new QHBoxLayout(m_host);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

void NamedControls::add(const QWidget *context, const QString &label, QWidget *button)
{
    QWidget *shown = HomeHeaders::named(context, label, button);
    if (shown != button) {
        shown->setParent(m_host);
        m_wrappers << shown;
    }
    m_row->addWidget(shown, 0, Qt::AlignVCenter);
    // Reparenting hides a widget, so the column and the button inside are both shown. This also
    // reveals a control hidden earlier, so any hiding has to follow the add.
    shown->show();
    button->show();
}

void NamedControls::addPlain(QWidget *widget)
{
    widget->setParent(m_host);
    m_row->addWidget(widget, 0, Qt::AlignVCenter);
    widget->show();
}

QWidget *NamedControls::addGap(const QString &name, double units)
{
    auto *box = new QWidget(m_host);
    box->setObjectName(name);
    // Negative widths become 0; the height of 1 pixel leaves the row's height to the controls.
    box->setFixedSize(std::max(0, int(std::round(Ui::u(units)))), 1);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_gaps << box;
    m_row->addWidget(box);
    box->show();
    return box;
}

void NamedControls::finish()
{
    if (m_focus && m_focus->isVisible())
        m_focus->setFocus(Qt::OtherFocusReason);
    m_focus = nullptr;
}

QWidget *NamedControls::placed(const QWidget *control) const
{
    // Only captioned controls have a wrapper; any other control is its own placed widget.
    for (QWidget *wrapper : m_wrappers) {
        if (wrapper->isAncestorOf(control))
            return wrapper;
    }
    return const_cast<QWidget *>(control);
}

QWidget *NamedControls::gapNamed(const QString &name) const
{
    for (QWidget *box : m_gaps) {
        if (box->objectName() == name)
            return box;
    }
    return nullptr;
}
