/*
 * Turns reminder requests into calls on a platform channel and their answers into yes or no.
 * schedule() and cancel() only build the arguments; ask() makes the call and decides which
 * failures become a plain no.
 */
#include "services/playback/platform_reminder_scheduler.h"

#include <QDateTime>

PlatformReminderScheduler::PlatformReminderScheduler(MethodChannel channel) : m_channel(std::move(channel)) {}

QCoro::Task<bool> PlatformReminderScheduler::schedule(QString channelKey, QString id, QDateTime start, QString title)
{
    const qint64 startMs = start.toMSecsSinceEpoch();
    // Both times are milliseconds since the epoch, so no time zone travels along; a start at 20:00
    // gives a notice time of 19:55.
    QVariantMap arguments{{QStringLiteral("id"), id},
                          {QStringLiteral("channelKey"), channelKey},
                          {QStringLiteral("title"), title},
                          {QStringLiteral("startMs"), startMs},
                          {QStringLiteral("notifyMs"), startMs - kNoticeLeadMs}};
    auto asked = ask(QStringLiteral("schedule"), std::move(arguments));
    co_return co_await std::move(asked);
}

QCoro::Task<bool> PlatformReminderScheduler::cancel(QString id)
{
    auto asked = ask(QStringLiteral("cancel"), QVariantMap{{QStringLiteral("id"), id}});
    co_return co_await std::move(asked);
}

QCoro::Task<bool> PlatformReminderScheduler::ask(QString method, QVariantMap arguments)
{
    std::optional<QVariant> answer;
    try {
        auto call = m_channel.invoke(std::move(method), std::move(arguments));
        answer = co_await std::move(call);
    } catch (const MethodChannelError &error) {
        // Failures of kind other go on to the caller; the remaining kinds mean the platform did
        // not take the request.
        if (error.failure() == ChannelFailure::other)
            throw;
        co_return false;
    }
    co_return answer && answer->toBool();
}
