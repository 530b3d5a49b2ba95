#include "support/manual_animation_clock.h"

#include <QAbstractAnimation>
#include <QCoreApplication>

namespace {

class EndlessAnimation final : public QAbstractAnimation
{
public:
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override {}
};

} // namespace

ManualAnimationClock::ManualAnimationClock() : m_keepRunning(std::make_unique<EndlessAnimation>())
{
    install();
    m_keepRunning->start();
    // Qt starts animations, and then their driver, from the event loop.
    for (int turn = 0; turn < 10 && !isRunning(); ++turn)
        QCoreApplication::processEvents();
    if (!isRunning())
        qWarning("The manual animation clock did not start");
    // Installed over a driver that was still running (the last clock's animations stopped, but
    // no event loop turn let Qt stop its timer), Qt's animation time has moved on by the real
    // time since its last tick. One tick now spends that on the endless animation alone, before
    // any animation of the test starts.
    QCoreApplication::processEvents();
    if (isRunning())
        QAnimationDriver::advance();
}

ManualAnimationClock::~ManualAnimationClock()
{
    m_keepRunning.reset();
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
