/*
 * Answers whether the machine is on a network by walking an interface list that a replaceable pair
 * of functions supplies and frees. Both pointers start as the system's own pair, so the query
 * works before any setter call.
 */
#include "Classes/Olvex/System/DeviceQueries.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace
{
InterfaceListGet s_GetInterfaces = &getifaddrs;
InterfaceListFree s_FreeInterfaces = &freeifaddrs;

constexpr int32_t kNotReachable = 0;
constexpr int32_t kReachableViaLocalNetwork = 2;
} // namespace

void SetInterfaceListSource(InterfaceListGet get, InterfaceListFree release)
{
    s_GetInterfaces = get != nullptr ? get : &getifaddrs;
    s_FreeInterfaces = release != nullptr ? release : &freeifaddrs;
}

int32_t GetInternetReachability()
{
    ifaddrs* list = nullptr;
    if (s_GetInterfaces(&list) != 0)
        return kNotReachable;
    int32_t answer = kNotReachable;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface can be listed without an address, so ifa_addr is tested before its family
        // is read.
        const bool ipv4 = entry->ifa_addr != nullptr && entry->ifa_addr->sa_family == AF_INET;
        const bool up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_LOOPBACK) == 0;
        if (ipv4 && up)
        {
            answer = kReachableViaLocalNetwork;
            break;
        }
    }
    if (list != nullptr)
        s_FreeInterfaces(list);
    return answer;
}
