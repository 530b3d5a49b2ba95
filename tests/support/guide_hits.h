#pragma once

#include "services/guide/guide_index.h"

#include <QStringList>

// The titles of guide hits, in their order.
inline QStringList hitTitles(const QList<GuideHit> &hits)
{
    QStringList out;
    for (const GuideHit &hit : hits)
        out.append(hit.prog.title);
    return out;
}
