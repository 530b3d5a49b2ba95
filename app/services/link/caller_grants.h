#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// At most `limit` grants of a value, one per caller, in the order of their first insertion: a
// seventeenth caller pushes the oldest one out. UI thread only.
template<typename Grant>
class CallerGrants
{
public:
    explicit CallerGrants(int limit) : m_limit(limit) {}

    // Makes room first when the table is full (also when the caller holds a grant already, as
    // the oldest is the one to go); a caller that stays keeps its place.
    void put(const QString &caller, Grant grant)
    {
        if (m_order.size() >= m_limit)
            remove(m_order.first());
        if (!m_grants.contains(caller))
            m_order << caller;
        m_grants.insert(caller, std::move(grant));
    }
    std::optional<Grant> of(const QString &caller) const
    {
        const auto found = m_grants.constFind(caller);
        if (found == m_grants.constEnd())
            return std::nullopt;
        return *found;
    }
    void remove(const QString &caller)
    {
        if (m_grants.remove(caller))
            m_order.removeOne(caller);
    }
    template<typename Test>
    void removeIf(Test test)
    {
        const QStringList callers = m_order;
        for (const QString &caller : callers) {
            if (test(m_grants.value(caller)))
                remove(caller);
        }
    }
    void clear()
    {
        m_grants.clear();
        m_order.clear();
    }
    // The callers in insertion order.
    const QStringList &callers() const { return m_order; }

private:
    int m_limit;
    QHash<QString, Grant> m_grants;
    QStringList m_order;
};
