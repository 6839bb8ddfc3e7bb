#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace os {

// A network interface that is up and not the loopback, in the order the system lists them.
struct NetInterface
{
    QString Name;
    QString IPv4;   // dotted decimal, empty when it has none
    QByteArray Mac; // six bytes, empty when it has no hardware address
};

std::vector<NetInterface> NetInterfaces();

// Tests replace the system's list; an empty function restores it.
void SetNetInterfacesOverride(std::function<std::vector<NetInterface>()> aSource);

} // namespace os
