#pragma once

#include "platform/method_channel.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>

// Whether the player is shown in a picture-in-picture window. UI thread only.
class PipFlag final : public QObject
{
    Q_OBJECT
public:
    bool value() const { return m_value; }
    // Notifies when the value changes.
    void setValue(bool value);

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value = false;
};

// One action of the open player page that the picture-in-picture window runs; empty, or held
// for the page that put it there (a number of its own per page, never 0).
struct PipSlot
{
    quint64 owner = 0;
    std::function<void()> action;

    bool heldBy(quint64 page) const { return action && owner == page; }
    void clear() { *this = {}; }
};

// The player's bridge to a picture-in-picture window of the platform over the channel
// "player/pip". Process-wide: the most recently started player page fills the slots, and the
// platform's side sets inPip and runs them. Without a native side (this build) it is never
// supported and the channel is never called. UI thread only.
class Pip
{
public:
    static inline const QString kChannel = QStringLiteral("player/pip");

    Pip() = delete;

    static PipFlag &inPip();
    static PipSlot &onToggle();
    static PipSlot &onClosed();
    static PipSlot &onExpanded();
    // A fresh owner number for a page's slots.
    static quint64 newOwner();

    // The channel the bridge uses; a platform with a native side (or a test) puts its own.
    static void useChannel(MethodChannel channel);
    static const MethodChannel &channel();

    static QCoro::Task<bool> supported();
    // Asks the platform to show the picture-in-picture window; false for any failure.
    static QCoro::Task<bool> enter();
    // Tells the platform the page's state: whether to enter picture-in-picture when the user
    // leaves the program, the play and pause labels, playing, and the picture's size.
    static QCoro::Task<void> ready(bool on, QString pause, QString play, bool playing = true, int width = 16,
                                   int height = 9);
};
