/*
 * Keeps one end time and derives from it whether playback is due to stop, the time left, the fade
 * volume and the wording.
 */
#include "services/playback/sleep_timer.h"

#include <algorithm>

std::optional<QDateTime> SleepTimer::set(int minutes, const QDateTime &now)
{
    if (minutes > 0)
        m_until = now.addSecs(qint64(minutes) * 60);
    else
        m_until.reset();
    return m_until;
}

bool SleepTimer::due(const QDateTime &now) const
{
    return m_until && now >= *m_until;
}

std::optional<std::chrono::milliseconds> SleepTimer::left(const QDateTime &now) const
{
    if (!m_until)
        return std::nullopt;
    // msecsTo turns negative once the end has passed, hence the floor at zero.
    return std::chrono::milliseconds(std::max<qint64>(0, now.msecsTo(*m_until)));
}

double SleepTimer::volume(std::chrono::milliseconds left)
{
    // With 30 s left this gives 0.5; at a minute or more it stays at full volume.
    return std::clamp(double(left.count()) / 60000.0, 0.0, 1.0);
}

QString SleepTimer::words(std::chrono::milliseconds left)
{
    const qint64 seconds = std::max<qint64>(0, left.count() / 1000);
    if (seconds < 60)
        return QStringLiteral("<1 min");
    // Rounds up: 61 s reads as 2 min, and 3541 s becomes 60 minutes and so "1 h".
    const qint64 minutes = (seconds + 59) / 60;
    if (minutes < 60)
        return QStringLiteral("%1 min").arg(minutes);
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest == 0)
        return QStringLiteral("%1 h").arg(hours);
    return QStringLiteral("%1 h %2 min").arg(hours).arg(rest);
}
