#pragma once

#include "services/guide/gprog.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// The titles of one programme list lower-cased, each distinct lower-cased title once: what guide
// search and the sport list compare titles by. Made once per list (on the worker that analyses
// it). A plain value, never changed after it is made; any thread.
struct GuideTitles
{
    QStringList lowered;    // every distinct lower-cased title, in order of first use
    QList<quint32> ofProg;  // per programme: its lower-cased title's position in `lowered`

    static std::shared_ptr<const GuideTitles> build(const GProgList &list);

    const QString &of(qsizetype prog) const { return lowered.at(ofProg.at(prog)); }
};
