/*
 * Keeps one pending Live TV request and signals each change, including the change to none when it
 * is cleared.
 */
#include "ui/screens/shell/live_request.h"

void LiveRequestNotifier::set(LiveRequestPtr request)
{
    if (request == m_value)
        return;
    // Stored before the signal, so a slot that reads value() gets the new request.
    m_value = std::move(request);
    Q_EMIT changed();
}

void LiveRequestNotifier::post(QString view, std::optional<QString> group)
{
    set(std::make_shared<const LiveRequest>(LiveRequest{std::move(view), std::move(group)}));
}

LiveRequestNotifier &liveRequest()
{
    static LiveRequestNotifier notifier;
    return notifier;
}
