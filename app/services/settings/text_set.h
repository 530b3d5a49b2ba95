#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <initializer_list>

// A set of texts that remembers the order in which its members were first added, so that a set
// stored as a list of texts comes back in the same order. A plain value; any thread.
class TextSet
{
public:
    TextSet() = default;
    TextSet(std::initializer_list<QString> texts)
    {
        for (const QString &text : texts)
            insert(text);
    }
    // Duplicates after the first are dropped.
    static TextSet fromList(const QStringList &texts)
    {
        TextSet set;
        for (const QString &text : texts)
            set.insert(text);
        return set;
    }

    // false when the text was already a member.
    bool insert(const QString &text)
    {
        if (m_index.contains(text))
            return false;
        m_index.insert(text);
        m_order.append(text);
        return true;
    }
    bool remove(const QString &text)
    {
        if (!m_index.remove(text))
            return false;
        m_order.removeOne(text);
        return true;
    }
    bool contains(const QString &text) const { return m_index.contains(text); }
    qsizetype size() const { return m_order.size(); }
    bool isEmpty() const { return m_order.isEmpty(); }
    void clear()
    {
        m_index.clear();
        m_order.clear();
    }

    // The members in the order they were added.
    const QStringList &values() const { return m_order; }
    QStringList::const_iterator begin() const { return m_order.cbegin(); }
    QStringList::const_iterator end() const { return m_order.cend(); }

    // Same members, whatever their order.
    friend bool operator==(const TextSet &a, const TextSet &b) { return a.m_index == b.m_index; }

private:
    QSet<QString> m_index;
    QStringList m_order;
};
