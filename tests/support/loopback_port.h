#pragma once

#include <QHostAddress>
#include <QTcpServer>

// A loopback port where nothing listens: one a listener was just given and let go.
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
