#pragma once

#include "platform/method_channel.h"
#include "services/recording/desktop_recorder.h"

// Hands reminders to the operating system's notifier over the channel "player/reminders": a
// notice 5 minutes before the start. A platform without the channel, or one that reports its
// own failure, answers no; other failures reach the caller. UI thread only.
class PlatformReminderScheduler final : public ReminderScheduler
{
public:
    static inline const QString kChannel = QStringLiteral("player/reminders");
    static constexpr qint64 kNoticeLeadMs = 300'000;

    // The channel of the platform: none answers it in this build.
    explicit PlatformReminderScheduler(MethodChannel channel = MethodChannel(kChannel));

    QCoro::Task<bool> schedule(QString channelKey, QString id, QDateTime start, QString title) override;
    QCoro::Task<bool> cancel(QString id) override;

private:
    QCoro::Task<bool> ask(QString method, QVariantMap arguments);

    MethodChannel m_channel;
};
