#include "services/guide/guide_index.h"

bool GuideHit::isNow() const
{
    const QDateTime now = (clock ? *clock : Clock::system()).now();
    return start() <= now && end() > now;
}

bool GuideHit::isFuture() const
{
    return start() > (clock ? *clock : Clock::system()).now();
}

bool GuideHit::isPast() const
{
    return end() <= (clock ? *clock : Clock::system()).now();
}

bool GuideHit::isLive() const
{
    return GuideSmarts::isLiveEvent(prog);
}

EpgProgramme GuideHit::programme() const
{
    EpgProgramme out;
    out.title = prog.title;
    out.description = prog.desc;
    out.start = start();
    out.end = end();
    return out;
}

QList<GuideHit> GuideIndex::topPicks(const QRegularExpression &, const QString &, const TextSet &, const TextSet &,
                                     const TextSet &, const QStringList &, const QStringList &, const TextSet &,
                                     const QString &)
{
    return m_picks;
}

QList<GuideHit> GuideIndex::sport()
{
    return m_sportHits.value_or(QList<GuideHit>{});
}

QCoro::Task<QList<GuideHit>> GuideIndex::searchAsync(QString)
{
    co_return QList<GuideHit>{};
}
