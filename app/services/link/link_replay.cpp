/*
 * Remembers nonces in a time queue, a lookup map and a count per sender, which record and prune
 * must change together. Neither seen nor full drops expired entries, so prune has to run first for
 * their answers to be current.
 */
#include "services/link/link_replay.h"

void LinkReplayTable::prune(qint64 nowMs)
{
    // An entry from 1,000 stays at 251,000 and leaves at 251,001.
    while (!m_order.empty() && nowMs - m_order.front().atMs > kKeepMs) {
        // Copied, because pop_front destroys the entry.
        const Key key = m_order.front().key;
        m_order.pop_front();
        m_entries.remove(key);
        auto count = m_perSender.find(key.first);
        if (count != m_perSender.end() && --*count <= 0)
            m_perSender.erase(count);
    }
}

bool LinkReplayTable::seen(const QString &sender, const QByteArray &nonce) const
{
    return m_entries.contains(Key(sender, nonce));
}

bool LinkReplayTable::full(const QString &sender) const
{
    return m_entries.size() >= kMaxEntries || m_perSender.value(sender) >= kMaxPerSender;
}

void LinkReplayTable::record(const QString &sender, const QByteArray &nonce, qint64 nowMs)
{
    const Key key(sender, nonce);
    if (m_entries.contains(key))
        return;
    // The uptime never runs back, so the queue stays in time order.
    m_entries.insert(key, nowMs);
    m_order.push_back(Entry{key, nowMs});
    ++m_perSender[sender];
}
