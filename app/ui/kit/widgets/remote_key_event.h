#pragma once

#include <QKeyEvent>

// A key press that a paired phone's remote made on this device. It is offered only to the
// focused widget and its ancestors, with their own filters; the program-wide listeners (the
// keyboard highlight, the first-focus rule, the guide key) let it pass untouched. While one is
// delivered, the shortcut check Qt makes for it counts as the remote's too. UI thread only.
class RemoteKeyEvent final : public QKeyEvent
{
public:
    using QKeyEvent::QKeyEvent;

    // Marks the delivery of a remote key for as long as it lives.
    class Delivery
    {
    public:
        Delivery() { ++depth(); }
        ~Delivery() { --depth(); }
        Delivery(const Delivery &) = delete;
        Delivery &operator=(const Delivery &) = delete;
    };

    static bool is(const QEvent *event)
    {
        if (dynamic_cast<const RemoteKeyEvent *>(event))
            return true;
        return depth() > 0 && event->type() == QEvent::ShortcutOverride;
    }

private:
    static int &depth()
    {
        static int inside = 0;
        return inside;
    }
};
