#include "services/storage/storage_health.h"

#include <exception>

StorageHealth &StorageHealth::instance()
{
    static StorageHealth *health = new StorageHealth;
    return *health;
}

void StorageHealth::setFailure(const QString &name, Retry retry)
{
    if (!m_failures.contains(name))
        m_order.append(name);
    m_failures.insert(name, std::move(retry));
}

bool StorageHealth::removeFailure(const QString &name)
{
    if (!m_failures.remove(name))
        return false;
    m_order.removeAll(name);
    return true;
}

QCoro::Task<void> StorageHealth::save(QString name, Operation write, Retry retry)
{
    const quint64 mine = ++m_generation[name];
    if (m_failures.contains(name))
        m_failures.insert(name, retry);
    bool failed = false;
    try {
        co_await write();
    } catch (...) {
        failed = true;
    }
    if (m_generation.value(name) != mine)
        co_return;
    if (failed) {
        setFailure(name, std::move(retry));
        Q_EMIT changed();
    } else if (removeFailure(name)) {
        Q_EMIT changed();
    }
}

QCoro::Task<void> StorageHealth::retry()
{
    if (m_retrying || m_failures.isEmpty())
        co_return;
    m_retrying = true;
    Q_EMIT changed();
    struct Entry
    {
        QString name;
        Retry retry;
    };
    QList<Entry> snapshot;
    for (const QString &name : std::as_const(m_order))
        snapshot.append({name, m_failures.value(name)});
    std::exception_ptr failure;
    try {
        for (const Entry &entry : std::as_const(snapshot)) {
            if (m_failures.value(entry.name) == entry.retry && entry.retry && *entry.retry)
                co_await (*entry.retry)();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    m_retrying = false;
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}
