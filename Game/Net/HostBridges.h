#pragma once
// What the game's script code asks of its neighbours. The engine (log, scene loading) and the
// screens (message box, device id) sit behind two small interfaces whose owners install the real
// implementations; until then the null ones answer "nothing known": no device id. The shell's
// entry points (host lookup, URL opening; Classes/Bridges/ProjectBridges.h) are called directly,
// as the scripts call them. Reachability is the shell's own device query.
// Threads: Log may be called from socket worker threads; everything else on the main thread.
// Installing happens at start-up (or in a test's set-up), never while the game runs.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Ravlet/String.h"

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
void InstallBridges(EngineBridge* engine, ScreenBridge* screens);
EngineBridge& Engine();
ScreenBridge& Screens();

// Host resolution as the network manager uses it, over the shell's IOSGetHostAddress.
class HostAddressResolver : public rt::Object
{
    OLX_CLASS(HostAddressResolver, rt::Object)
public:
    // The shell's raw answer ("<numeric address>&&ipv4" / "...&&ipv6"), or null.
    static rt::Ref<rt::String> GetHostAddressText(rt::Ref<rt::String> host, rt::Ref<rt::String> port);
    // The address text and family (2 IPv4, 23 IPv6) to connect with: the host itself and 2 unless
    // the shell resolved it to IPv6. A managed exception on the way is logged and gives those too.
    static void ResolveHost(rt::Ref<rt::String> host, rt::Ref<rt::String> port, rt::Ref<rt::String>& address,
                            int32_t& family);
};

// The device identifier text collected at start-up (empty until then).
struct DeviceInfo
{
    static rt::Ref<rt::String> GetDeviceId();
};
