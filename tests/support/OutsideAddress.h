#pragma once

#include <QHostAddress>
#include <QNetworkInterface>

// An IPv4 address of this machine other than loopback, to reach a server as a peer from outside
// would; null when the machine has none (the caller skips).
inline QHostAddress outsideAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    return {};
}
