#pragma once

#include <QObject>

#include <chrono>

class QVariantAnimation;

// A one-shot delay of the kit (a hold, a flash, a long press), timed by the clock of Qt's
// animations like the kit's animations themselves: whoever drives that clock (a test moving it by
// hand) drives the holds too, in step with what they show. Fires from the event loop, never
// inside start(). UI thread only.
class KitDelay final : public QObject
{
    Q_OBJECT
public:
    explicit KitDelay(QObject *parent);

    // Starts again from now when it runs already.
    void start(std::chrono::milliseconds duration);
    void stop();
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void timeout();

private:
    void fire(quint64 run);

    QVariantAnimation *m_run;
    quint64 m_runs = 0;
    bool m_active = false;
};
