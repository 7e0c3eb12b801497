/*
 * Checks how internet reachability is derived from the network interfaces, without depending on
 * those of the machine. Each case is copied into globals, from which a fake getter builds a linked
 * interface list while a fake release function counts its calls. The query reads through this pair
 * once it is installed as the source, which is process-wide and so is reset before the real list
 * is asked.
 */
#include "Classes/Olvex/System/DeviceQueries.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstring>
#include <vector>

namespace
{
// A fixed interface list the test describes: family and flags per entry.
struct FakeInterface
{
    int family; // AF_INET, AF_INET6, or -1 for an entry without an address
    unsigned flags;
};
std::vector<FakeInterface> s_Interfaces;
bool s_ListFails = false;
int s_Frees = 0;

// Static, because the caller walks the list after FakeGet has returned.
struct Storage
{
    std::vector<ifaddrs> entries;
    std::vector<sockaddr_storage> addresses;
};
Storage s_Storage;

int FakeGet(ifaddrs** out)
{
    if (s_ListFails)
        return -1;
    // Both vectors get their full size before any address is taken; growing them inside the loop
    // would move the elements and break the links.
    s_Storage.entries.assign(s_Interfaces.size(), ifaddrs{});
    s_Storage.addresses.assign(s_Interfaces.size(), sockaddr_storage{});
    for (size_t i = 0; i < s_Interfaces.size(); ++i)
    {
        ifaddrs& entry = s_Storage.entries[i];
        entry.ifa_next = i + 1 < s_Interfaces.size() ? &s_Storage.entries[i + 1] : nullptr;
        entry.ifa_flags = s_Interfaces[i].flags;
        if (s_Interfaces[i].family >= 0)
        {
            s_Storage.addresses[i].ss_family = static_cast<sa_family_t>(s_Interfaces[i].family);
            entry.ifa_addr = reinterpret_cast<sockaddr*>(&s_Storage.addresses[i]);
        }
    }
    *out = s_Storage.entries.empty() ? nullptr : s_Storage.entries.data();
    return 0;
}

void FakeFree(ifaddrs*) { ++s_Frees; }

TEST(DeviceQueries, ReachabilityNeedsANonLoopbackIPv4InterfaceUp)
{
    struct Case
    {
        const char* name;
        std::vector<FakeInterface> interfaces;
        bool fails;
        int32_t expected;
    };
    // In the first row the loopback entry must be passed over and the search go on to the second.
    const Case cases[] = {
        {"wired up", {{AF_INET, IFF_UP | IFF_LOOPBACK}, {AF_INET, IFF_UP | IFF_RUNNING}}, false, 2},
        {"loopback only", {{AF_INET, IFF_UP | IFF_LOOPBACK}}, false, 0},
        {"interface down", {{AF_INET, IFF_BROADCAST}}, false, 0},
        {"IPv6 only", {{AF_INET6, IFF_UP}}, false, 0},
        {"no address", {{-1, IFF_UP}}, false, 0},
        {"no interfaces", {}, false, 0},
        {"list unreadable", {{AF_INET, IFF_UP}}, true, 0},
    };
    SetInterfaceListSource(&FakeGet, &FakeFree);
    for (const Case& c : cases)
    {
        s_Interfaces = c.interfaces;
        s_ListFails = c.fails;
        s_Frees = 0;
        EXPECT_EQ(GetInternetReachability(), c.expected) << c.name;
        // Every list read is given back.
        EXPECT_EQ(s_Frees, !c.fails && !c.interfaces.empty() ? 1 : 0) << c.name;
    }
    SetInterfaceListSource(nullptr, nullptr);
    // The real list answers one of the two values this platform knows.
    const int32_t real = GetInternetReachability();
    EXPECT_TRUE(real == 0 || real == 2) << real;
}
} // namespace
