/*
 * Forwards picture-in-picture requests to a platform channel and holds the state both sides share.
 * One process-wide bridge carries the window flag, the three action slots and the channel, and the
 * accessors hand out references into it. enter() and ready() send nothing unless the channel has a
 * native side, and a failed call ends inside them.
 */
#include "services/playback/pip.h"

#include <optional>

namespace {

struct PipBridge
{
    PipFlag inPip;
    PipSlot onToggle;
    PipSlot onClosed;
    PipSlot onExpanded;
    MethodChannel channel{Pip::kChannel};
    quint64 lastOwner = 0;
};

PipBridge &bridge()
{
    // Built on first use, so it does not depend on the order in which other statics are set up.
    static PipBridge one;
    return one;
}

} // namespace

void PipFlag::setValue(bool value)
{
    if (value == m_value)
        return;
    m_value = value;
    Q_EMIT changed(value);
}

PipFlag &Pip::inPip() { return bridge().inPip; }
PipSlot &Pip::onToggle() { return bridge().onToggle; }
PipSlot &Pip::onClosed() { return bridge().onClosed; }
PipSlot &Pip::onExpanded() { return bridge().onExpanded; }
// Counts up before returning, so the first page gets 1 and 0 stays the mark of an empty slot.
quint64 Pip::newOwner() { return ++bridge().lastOwner; }

void Pip::useChannel(MethodChannel channel)
{
    bridge().channel = std::move(channel);
}

const MethodChannel &Pip::channel()
{
    return bridge().channel;
}

QCoro::Task<bool> Pip::supported()
{
    co_return channel().hasNativeSide();
}

QCoro::Task<bool> Pip::enter()
{
    // A copy of its own, since useChannel() may replace the shared channel while the call is
    // awaited.
    const MethodChannel on = channel();
    if (!on.hasNativeSide())
        co_return false;
    std::optional<QVariant> answer;
    try {
        auto call = on.invoke(QStringLiteral("enter"));
        answer = co_await std::move(call);
    } catch (...) {
        co_return false;
    }
    co_return answer && answer->toBool();
}

QCoro::Task<void> Pip::ready(bool on, QString pause, QString play, bool playing, int width, int height)
{
    const MethodChannel to = channel();
    if (!to.hasNativeSide())
        co_return;
    QVariantMap message{{QStringLiteral("on"), on},
                        {QStringLiteral("playing"), playing},
                        {QStringLiteral("w"), width},
                        {QStringLiteral("h"), height},
                        {QStringLiteral("play"), play},
                        {QStringLiteral("pause"), pause}};
    try {
        auto call = to.invoke(QStringLiteral("ready"), std::move(message));
        co_await std::move(call);
    } catch (...) {
    }
}
