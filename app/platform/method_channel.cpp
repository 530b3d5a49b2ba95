#include "platform/method_channel.h"

MethodChannelError::MethodChannelError(ChannelFailure failure, const QString &message)
    : std::runtime_error(message.toStdString()), m_failure(failure)
{
}

MethodChannel::MethodChannel(QString name, Handler native)
    : m_name(std::move(name)), m_native(std::make_shared<Handler>(std::move(native)))
{
}

QCoro::Task<std::optional<QVariant>> MethodChannel::invoke(QString method, QVariantMap arguments) const
{
    const std::shared_ptr<Handler> native = m_native;
    if (!*native)
        throw MethodChannelError(ChannelFailure::noHandler, QStringLiteral("No native side for ") + m_name);
    auto call = (*native)(std::move(method), std::move(arguments));
    const QVariant answer = co_await std::move(call);
    if (answer.isNull())
        co_return std::nullopt;
    co_return answer;
}
