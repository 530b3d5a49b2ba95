#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// The user's manual orders: a list of keys, most wanted first, applied to whatever a source
// delivers. Any thread.

// The items whose key is in the order first, in the order's order (a key listed twice counts
// at its later place), then all the others in their own order.
template<typename T, typename KeyFn>
QList<T> applyOrder(const QList<T> &items, const QStringList &order, KeyFn key)
{
    if (order.isEmpty() || items.size() <= 1)
        return items;
    QHash<QString, qsizetype> position;
    position.reserve(order.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        position.insert(order[i], i);
    QList<std::pair<qsizetype, const T *>> placed;
    QList<T> result;
    result.reserve(items.size());
    for (const T &item : items) {
        auto it = position.constFind(key(item));
        if (it != position.constEnd())
            placed.append({*it, &item});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : std::as_const(placed))
        result.append(*entry.second);
    for (const T &item : items) {
        if (!position.contains(key(item)))
            result.append(item);
    }
    return result;
}

// A new order with the key moved by `by` places (negative: towards the front), stopping at
// either end, or to the front with top. A key not in the order leaves it unchanged.
QStringList moveInOrder(const QStringList &order, const QString &key, int by, bool top = false);
