#pragma once
// The shell's device queries for the engine: network reachability. (The "do not back up" flag of
// a file is the local file system's own SetFlags, SetFileFlags in Services/Files.)
//
// Threads: main thread (the interface list source is set at start-up or in a test's set-up).
// Failures: an interface list that cannot be read answers "not reachable" (0).

#include <cstdint>

struct ifaddrs;

// 0 not reachable, 2 reachable through a local network: a non-loopback IPv4 interface is up.
// (1, through the carrier network, never occurs on this platform.)
int32_t GetInternetReachability();

// Where the interface list comes from: getifaddrs and freeifaddrs unless a test installs its
// own pair (null restores them).
using InterfaceListGet = int (*)(ifaddrs** out);
using InterfaceListFree = void (*)(ifaddrs* list);
void SetInterfaceListSource(InterfaceListGet get, InterfaceListFree release);
