// What the guide benchmarks print with --digest: a SHA-256 of every programme record with its
// sport kind and pick score, in list order, to tell that a change left the results as they were.
#pragma once

#include "services/guide/gprog.h"
#include "services/guide/guide_smarts.h"

#include <QByteArray>
#include <QCryptographicHash>

inline QByteArray guideDigest(const GProgList &progs, const GuideClassification &classes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qsizetype i = 0; i < progs.size(); ++i) {
        const GProg &p = progs[i];
        const QString row = p.channel + u'\x1f' + p.title + u'\x1f' + (p.desc ? u'+' + *p.desc : u"-"_qs) + u'\x1f'
            + QString::number(p.start) + u'\x1f' + QString::number(p.stop) + u'\x1f' + p.cats.join(u'\x1e') + u'\x1f'
            + QString::number(classes.sportKinds[i]) + u'\x1f' + QString::number(classes.pickScores[i]) + u'\n';
        hash.addData(row.toUtf8());
    }
    return hash.result().toHex();
}
