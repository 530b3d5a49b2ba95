/*
 * Reads what is on a channel at one moment, and keeps at most one live connection to a channel's
 * listing notifier.
 */
#include "ui/screens/live/shared/programme_follow.h"

#include "platform/clock.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"

OnNow OnNow::of(AppState &state, const MediaItem &channel)
{
    OnNow out;
    // One clock reading serves both the lookup and the progress, so they cannot disagree at a
    // programme boundary.
    const QDateTime at = state.clock().now();
    out.now = state.epg().nowOn(channel, at);
    if (out.now) {
        out.next = state.epg().nextAfter(channel, *out.now);
        out.share = out.now->progressAt(at);
    }
    return out;
}

ProgrammeFollow::ProgrammeFollow(std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_onChange(std::move(onChange))
{
}

void ProgrammeFollow::follow(AppState &state, const MediaItem &channel)
{
    // The key alone is not enough: without a connection, as after a null notifier, the same
    // channel is watched again.
    if (m_connection && m_key == channel.key())
        return;
    stop();
    m_key = channel.key();
    ListingNotifier *notifier = state.epg().watch(channel);
    if (!notifier)
        return;
    m_connection = connect(notifier, &ListingNotifier::changed, this, [this] {
        if (m_onChange)
            m_onChange();
    });
}

void ProgrammeFollow::stop()
{
    if (m_connection)
        disconnect(m_connection);
    m_connection = {};
    m_key.clear();
}
