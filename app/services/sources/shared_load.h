#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// Emits once when a shared load has ended.
class SharedLoadCompletion : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void ended();
};

// One load whose outcome any number of callers await: the first caller starts it, later callers
// wait for the same outcome. Keep it in a shared_ptr; every waiter holds it while it waits.
// UI thread only.
template<typename T>
class SharedLoad
{
public:
    bool ended() const { return m_ended; }

    void succeed(T value)
    {
        m_value = std::move(value);
        end();
    }
    void fail(std::exception_ptr error)
    {
        m_error = std::move(error);
        end();
    }

    // A load that has already succeeded.
    static std::shared_ptr<SharedLoad> finished(T value)
    {
        auto shared = std::make_shared<SharedLoad>();
        shared->succeed(std::move(value));
        return shared;
    }

    // The outcome, once the load has ended.
    static QCoro::Task<T> outcome(std::shared_ptr<SharedLoad> shared)
    {
        if (!shared->m_ended)
            co_await qCoro(&shared->m_completion, &SharedLoadCompletion::ended);
        if (shared->m_error)
            std::rethrow_exception(shared->m_error);
        // A copy: QCoro moves from an lvalue handed to co_return, and other callers still read it.
        T value = *shared->m_value;
        co_return value;
    }

private:
    void end()
    {
        m_ended = true;
        Q_EMIT m_completion.ended();
    }

    SharedLoadCompletion m_completion;
    bool m_ended = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};
