#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Why a call on a named channel failed: no native side answers the channel, the native side
// reported a failure of its own, or anything else that went wrong on the way.
enum class ChannelFailure { noHandler, platformError, other };

// A failed call on a named channel. Any thread.
class MethodChannelError : public std::runtime_error
{
public:
    MethodChannelError(ChannelFailure failure, const QString &message);
    ChannelFailure failure() const { return m_failure; }

private:
    ChannelFailure m_failure;
};

// A named channel to the native side of the platform: a method name and a map of arguments go
// in, a value or none comes out. The native side is a handler given when the channel is made;
// a channel without one fails every call with ChannelFailure::noHandler. A handler answers a
// null QVariant for none and throws MethodChannelError for its own failures. Copies share the
// handler. UI thread only.
class MethodChannel
{
public:
    using Handler = std::function<QCoro::Task<QVariant>(QString method, QVariantMap arguments)>;

    explicit MethodChannel(QString name, Handler native = {});

    const QString &name() const { return m_name; }
    // Whether a native side answers this channel.
    bool hasNativeSide() const { return bool(*m_native); }
    // Calls the method; none when the native side answered nothing.
    QCoro::Task<std::optional<QVariant>> invoke(QString method, QVariantMap arguments = {}) const;

private:
    QString m_name;
    std::shared_ptr<Handler> m_native;
};
