#pragma once

#include <QString>

// The network part of a remembered home-network key: the text before its first "|dns=", the
// whole key when it holds none. Two keys of the same network part name one home network.
inline QString networkCore(const QString &key)
{
    const qsizetype at = key.indexOf(QLatin1String("|dns="));
    return at < 0 ? key : key.left(at);
}
