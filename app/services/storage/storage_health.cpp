/*
 * Runs the stores' writes and remembers, by store name, those whose newest write failed, together
 * with the operation that repeats it. record() passes a write to the newest living record, where
 * save() numbers it and lets only the latest number for a name change the outcome. retry() walks a
 * copy of the failures, since the record can change at each await.
 */
#include "services/storage/storage_health.h"

#include "platform/owner_stack.h"

#include <QDebug>
#include <QPointer>

#include <exception>

namespace {

OwnerStack<StorageHealth> &records()
{
    static OwnerStack<StorageHealth> stack;
    return stack;
}

} // namespace

StorageHealth::StorageHealth(QObject *parent) : QObject(parent)
{
    records().add(this);
}

StorageHealth::~StorageHealth()
{
    records().remove(this);
}

StorageHealth *StorageHealth::current()
{
    return records().newest();
}

QCoro::Task<void> StorageHealth::record(QString name, Operation write, Retry retry)
{
    if (StorageHealth *health = current()) {
        auto saving = health->save(std::move(name), std::move(write), std::move(retry));
        co_await std::move(saving);
        co_return;
    }
    try {
        co_await write();
    } catch (const std::exception &error) {
        qWarning().noquote() << "StorageHealth: the store" << name << "could not be written:" << error.what();
    } catch (...) {
        qWarning().noquote() << "StorageHealth: the store" << name << "could not be written";
    }
}

void StorageHealth::setFailure(const QString &name, Retry retry)
{
    // A name that fails again keeps its place; m_order and m_failures hold the same names.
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
    // Taken before the write starts: if save 1 fails after save 2 of that name has begun, the
    // number is already 2 and the failure is ignored.
    const quint64 mine = ++m_generation[name];
    if (m_failures.contains(name))
        m_failures.insert(name, retry);
    // The record may be destroyed while the write is awaited, so no member is touched afterwards
    // until this has been checked.
    const QPointer<StorageHealth> self(this);
    bool failed = false;
    try {
        co_await write();
    } catch (...) {
        failed = true;
    }
    if (!self || m_generation.value(name) != mine)
        co_return; // the record is gone, or a newer save of the name decides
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
    const QPointer<StorageHealth> self(this);
    std::exception_ptr failure;
    try {
        for (const Entry &entry : std::as_const(snapshot)) {
            if (!self)
                co_return;
            // Skips a name whose failure has been cleared or whose retry was replaced since the
            // copy, and a retry that is null or empty.
            if (m_failures.value(entry.name) == entry.retry && entry.retry && *entry.retry)
                co_await (*entry.retry)();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Reset before the rethrow, or each later call would return at the top.
    m_retrying = false;
    Q_EMIT changed();
    if (failure)
        std::rethrow_exception(failure);
}
