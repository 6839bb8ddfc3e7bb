/*
 * Builds one record per network interface from a system list that holds one item per address. An
 * interface's IPv4 and hardware address arrive in separate items, so they are gathered by name. A
 * test's source, when set, is asked instead of the system.
 */
#include "os/HostInfo.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>

namespace os {

namespace {

std::mutex GLock;
std::function<std::vector<NetInterface>()> GOverride;

// The reference holds until the next call, which may grow the vector and move its records.
NetInterface &Entry(std::vector<NetInterface> &aList, const QString &aName)
{
    for (NetInterface &i : aList)
        if (i.Name == aName)
            return i;
    aList.push_back(NetInterface{aName, QString(), QByteArray()});
    return aList.back();
}

} // namespace

void SetNetInterfacesOverride(std::function<std::vector<NetInterface>()> aSource)
{
    std::lock_guard<std::mutex> g(GLock);
    GOverride = std::move(aSource);
}

std::vector<NetInterface> NetInterfaces()
{
    {
        std::lock_guard<std::mutex> g(GLock);
        // The source runs with GLock held and the mutex is not recursive, so it must not call back
        // into these functions.
        if (GOverride)
            return GOverride();
    }
    std::vector<NetInterface> list;
    ifaddrs *all = nullptr;
    if (::getifaddrs(&all) != 0)
        return list;
    for (ifaddrs *a = all; a; a = a->ifa_next) {
        if (!a->ifa_addr || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        const QString name = QString::fromLocal8Bit(a->ifa_name);
        if (a->ifa_addr->sa_family == AF_INET) {
            NetInterface &e = Entry(list, name);
            // The first IPv4 address listed wins; later ones of the same interface are skipped.
            if (e.IPv4.isEmpty()) {
                char text[INET_ADDRSTRLEN] = {};
                const auto *in = reinterpret_cast<const sockaddr_in *>(a->ifa_addr);
                if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
                    e.IPv4 = QString::fromLatin1(text);
            }
        } else if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto *ll = reinterpret_cast<const sockaddr_ll *>(a->ifa_addr);
            // A hardware address of another length creates no record.
            if (ll->sll_halen == 6)
                Entry(list, name).Mac = QByteArray(reinterpret_cast<const char *>(ll->sll_addr), 6);
        }
    }
    ::freeifaddrs(all);
    return list;
}

} // namespace os
