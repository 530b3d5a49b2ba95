#include "support/manual_animation_clock.h"

#include <QCoreApplication>

ManualAnimationClock::ManualAnimationClock()
{
    install();
}

ManualAnimationClock::~ManualAnimationClock()
{
    uninstall();
}

void ManualAnimationClock::start()
{
    // Qt counts from the driver's start: the first step after it is the one the test makes.
    m_startedAt = m_now;
    QAnimationDriver::start();
}

void ManualAnimationClock::advance(std::chrono::milliseconds by)
{
    QCoreApplication::processEvents(); // animations started since are registered from the event loop
    for (qint64 step = 0; step < by.count(); ++step) {
        ++m_now;
        if (isRunning())
            QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }
}
