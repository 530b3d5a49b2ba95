/*
 * Turns an animation from 0 to 1 into a one-shot timer; each start takes a new run number, and
 * fire() drops a call whose number is out of date.
 */
#include "ui/kit/widgets/kit_delay.h"

#include <QVariantAnimation>

KitDelay::KitDelay(QObject *parent) : QObject(parent), m_run(new QVariantAnimation(this))
{
    m_run->setStartValue(0.0);
    m_run->setEndValue(1.0);
    connect(m_run, &QVariantAnimation::finished, this, [this] { fire(m_runs); });
}

void KitDelay::start(std::chrono::milliseconds duration)
{
    m_run->stop();
    m_active = true;
    const quint64 run = ++m_runs;
    if (duration.count() <= 0) {
        // A zero delay queued as run 1 does nothing if start() has made it run 2 meanwhile.
        QMetaObject::invokeMethod(this, [this, run] { fire(run); }, Qt::QueuedConnection);
        return;
    }
    m_run->setDuration(int(duration.count()));
    m_run->start();
}

void KitDelay::stop()
{
    ++m_runs;
    m_active = false;
    m_run->stop();
}

void KitDelay::fire(quint64 run)
{
    if (!m_active || run != m_runs)
        return;
    m_active = false;
    Q_EMIT timeout();
}
