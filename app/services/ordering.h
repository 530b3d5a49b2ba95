#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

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
    // Each item's key is made once: a group may hold tens of thousands of channels.
    std::vector<bool> ordered(size_t(items.size()), false);
    QList<std::pair<qsizetype, qsizetype>> placed; // (place in the order, place in items)
    placed.reserve(std::min(items.size(), order.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto it = position.constFind(key(items[i]));
        if (it != position.constEnd()) {
            placed.append({*it, i});
            ordered[size_t(i)] = true;
        }
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<T> result;
    result.reserve(items.size());
    for (const auto &entry : std::as_const(placed))
        result.append(items[entry.second]);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (!ordered[size_t(i)])
            result.append(items[i]);
    }
    return result;
}

// A new order with the key moved by `by` places (negative: towards the front), stopping at
// either end, or to the front with top. A key not in the order leaves it unchanged.
QStringList moveInOrder(const QStringList &order, const QString &key, int by, bool top = false);
