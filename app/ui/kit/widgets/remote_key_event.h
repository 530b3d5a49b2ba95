#pragma once

#include <QKeyEvent>

// A key press that a paired phone's remote made on this device. It is offered only to the
// focused widget and its ancestors, with their own filters; the program-wide listeners (the
// keyboard highlight, the first-focus rule, the guide key) let it pass untouched. UI thread only.
class RemoteKeyEvent final : public QKeyEvent
{
public:
    using QKeyEvent::QKeyEvent;

    static bool is(const QEvent *event) { return dynamic_cast<const RemoteKeyEvent *>(event) != nullptr; }
};
