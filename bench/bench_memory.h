#pragma once

// The resident memory the benchmarks measure growth by. Header only; Linux.
#include <QByteArray>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace BenchMemory {

// The process's resident memory in MiB, 0 when it cannot be read.
inline double residentMb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace BenchMemory
