#pragma once
// What the game's script code asks of its neighbours - the application shell (host lookup), the engine (log, scene loading) and the screens (message box, device id) -
// behind three small interfaces. Their owners install the real implementations; until then the
// null ones answer "nothing known": no lookup result, no device id. Reachability is the shell's own device query.
// Threads: Log may be called from socket worker threads; everything else on the main thread.
// Installing happens at start-up (or in a test's set-up), never while the game runs.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Ravlet/String.h"

class ShellBridge
{
public:
    virtual ~ShellBridge() = default;
    // The shell's native host lookup: "<numeric address>&&ipv4" or "...&&ipv6", "" on failure.
    virtual std::string LookupHost(const std::string& host, const std::string& port) = 0;
};

class EngineBridge
{
public:
    virtual ~EngineBridge() = default;
    virtual void Log(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;
    virtual void LoadLevel(const std::string& scene) = 0;
};

class ScreenBridge
{
public:
    virtual ~ScreenBridge() = default;
    // `onSecond` is empty for a second button without a handler; a managed object it keeps goes
    // through rt::Handle (the box holds it in malloc'd memory).
    virtual void ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                                const std::string& caption, std::function<void()> onSecond) = 0;
    virtual std::string GetDeviceId() = 0;
};

// Null arguments restore the null implementations.
void InstallBridges(ShellBridge* shell, EngineBridge* engine, ScreenBridge* screens);
ShellBridge& Shell();
EngineBridge& Engine();
ScreenBridge& Screens();

// Host resolution as the network manager uses it: the address text and family (2 IPv4,
// 23 IPv6) to connect with. The host text and family 2 unless the shell resolved it to IPv6.
struct HostResolver
{
    static void Resolve(const std::string& host, const std::string& port, std::string& address, int32_t& family);
};

// The device identifier text collected at start-up (empty until then).
struct DeviceInfo
{
    static rt::Ref<rt::String> GetDeviceId();
};
