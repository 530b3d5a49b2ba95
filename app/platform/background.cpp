#include "platform/background.h"

#include <QThreadPool>

QThreadPool &backgroundPool()
{
    static QThreadPool pool;
    return pool;
}
