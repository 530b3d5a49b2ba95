/*
 * Moves one key within a copy of a list.
 */
#include "services/ordering.h"

QStringList moveInOrder(const QStringList &order, const QString &key, int by, bool top)
{
    QStringList result = order;
    const qsizetype place = result.indexOf(key);
    if (place < 0)
        return result;
    result.removeAt(place);
    // Size is taken after the removal: b in a,b,c moved by 5 lands at 2, the end.
    const qsizetype target = top ? 0 : std::clamp<qsizetype>(place + by, 0, result.size());
    result.insert(target, key);
    return result;
}
