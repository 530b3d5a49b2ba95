#include "platform/background.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

QThreadPool &backgroundPool()
{
    // Owned by the application, as the toolkit's own pool is: its workers end (and free what
    // they hold per thread) when the application goes.
    static QMutex lock;
    static QPointer<QThreadPool> pool;
    const QMutexLocker hold(&lock);
    if (!pool)
        pool = new QThreadPool(QCoreApplication::instance());
    return *pool;
}
