#pragma once

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

#include <deque>

// The nonces of the sealed commands seen lately, per sender, with the uptime of their first
// sight. Entries leave in the order they came (a queue in time order), so pruning touches only
// what has expired. UI thread only.
class LinkReplayTable
{
public:
    static constexpr qint64 kKeepMs = 250'000;
    static constexpr int kMaxEntries = 4096;
    static constexpr int kMaxPerSender = 2048;

    // Drops every entry first seen more than kKeepMs before nowMs.
    void prune(qint64 nowMs);
    bool seen(const QString &sender, const QByteArray &nonce) const;
    // The table, or the sender's share of it, is full.
    bool full(const QString &sender) const;
    void record(const QString &sender, const QByteArray &nonce, qint64 nowMs);
    int size() const { return int(m_entries.size()); }

private:
    using Key = QPair<QString, QByteArray>;
    struct Entry
    {
        Key key;
        qint64 atMs;
    };

    std::deque<Entry> m_order;
    QHash<Key, qint64> m_entries;
    QHash<QString, int> m_perSender;
};
