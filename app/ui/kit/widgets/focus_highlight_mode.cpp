/*
 * Keeps a keyboard or touch flag up to date from the application's input events and announces its
 * changes. An instance joins the stack of owners and filters the application's events for as long
 * as it lives, while the static keyboard() asks the newest owner.
 */
#include "ui/kit/widgets/focus_highlight_mode.h"

#include "platform/owner_stack.h"
#include "ui/kit/widgets/remote_key_event.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

OwnerStack<FocusHighlightMode> &highlightOwners()
{
    static OwnerStack<FocusHighlightMode> stack;
    return stack;
}

} // namespace

FocusHighlightMode::FocusHighlightMode(QObject *parent) : QObject(parent)
{
    highlightOwners().add(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

FocusHighlightMode::~FocusHighlightMode()
{
    highlightOwners().remove(this);
}

FocusHighlightMode *FocusHighlightMode::current()
{
    return highlightOwners().newest();
}

bool FocusHighlightMode::keyboard()
{
    const FocusHighlightMode *mode = current();
    return !mode || mode->m_keyboard;
}

void FocusHighlightMode::setKeyboard(bool on)
{
    // One key reaches the filter several times, so an unchanged mode has to end here without a
    // signal.
    if (m_keyboard == on)
        return;
    m_keyboard = on;
    Q_EMIT changed(on);
}

bool FocusHighlightMode::eventFilter(QObject *watched, QEvent *event)
{
    // Every event passes through here once per receiver on its way up; only the kind counts. A
    // phone's remote is not this device's keyboard.
    if (RemoteKeyEvent::is(event))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    // This comes before KeyPress, and a key that a shortcut takes may bring no KeyPress at all.
    case QEvent::ShortcutOverride:
        setKeyboard(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        setKeyboard(false);
        break;
    default:
        break;
    }
    // The base filter returns false, so watching does not keep events from their receivers.
    return QObject::eventFilter(watched, event);
}
