#include "platform/secure/memory_secure_store.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace {

// Each operation takes effect when it is called, in call order, and completes on a later turn
// of the event loop; nothing touches the store after that, so it may go away meanwhile.
QCoro::Task<void> laterTurn()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

QCoro::Task<SecureRead> MemorySecureStore::read(QString key)
{
    SecureRead result = SecureRead::missing();
    if (m_failReads)
        result = SecureRead::failure(QStringLiteral("reading is switched off for this test"));
    else if (const auto it = m_entries.constFind(key); it != m_entries.cend())
        result = SecureRead::foundValue(*it);
    co_await laterTurn();
    co_return result;
}

QCoro::Task<bool> MemorySecureStore::write(QString key, QString value)
{
    ++m_changesAsked;
    const bool ok = !m_failWrites;
    if (ok)
        m_entries.insert(std::move(key), std::move(value));
    co_await laterTurn();
    co_return ok;
}

QCoro::Task<bool> MemorySecureStore::remove(QString key)
{
    ++m_changesAsked;
    const bool ok = !m_failWrites;
    if (ok)
        m_entries.remove(key);
    co_await laterTurn();
    co_return ok;
}
