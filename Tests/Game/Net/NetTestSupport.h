#pragma once
// Byte helpers and recording doubles of the shell, engine and screen bridges for the game
// networking tests.
#include <gtest/gtest.h>

#include <chrono>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "Classes/Olvex/DeviceQueries.h"
#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Ravlet/Exception.h"

namespace net_test {

using Bytes = std::vector<uint8_t>;

inline rt::Ref<sys::ByteArray> ToArray(const Bytes& bytes)
{
    rt::Ref<sys::ByteArray> a = rt::NewArray<uint8_t>(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), a->Items());
    return a;
}

inline Bytes ToBytes(rt::Ref<sys::ByteArray> a)
{
    return a ? Bytes(a->Items(), a->Items() + a->Length()) : Bytes{};
}

// Polls `done` until it holds or `ms` milliseconds passed.
template <class F>
bool Eventually(F done, int ms = 10000)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline rt::Ref<rt::String> S(const char* utf8) { return rt::NewStringUtf8(utf8); }

// The full class name of the managed exception `body` raised ("" for none).
template <class F>
std::string RaisedBy(F&& body)
{
    try
    {
        body();
    }
    catch (rt::ManagedThrow& t)
    {
        return t.get()->klass_->FullName();
    }
    return "";
}

struct FakeEngine : EngineBridge
{
    std::mutex lock;
    std::vector<std::string> logs;
    std::vector<std::string> warnings;
    std::vector<std::string> levels;
    void Log(const std::string& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        logs.push_back(text);
    }
    void LogWarning(const std::string& text) override
    {
        std::lock_guard<std::mutex> g(lock);
        warnings.push_back(text);
    }
    void LoadLevel(const std::string& scene) override { levels.push_back(scene); }
};

struct FakeScreens : ScreenBridge
{
    std::vector<std::string> boxes;
    std::string deviceId = "device-0001";
    void ShowMessageBox(const std::string&, const std::string& message, bool, const std::string&,
                        std::function<void()>) override
    {
        boxes.push_back(message);
    }
    std::string GetDeviceId() override { return deviceId; }
};

// Installs the three doubles for one test and restores the null bridges after it.
// The interface list the network tests see: one IPv4 interface up (reachable), or none.
inline bool g_Reachable = true;
inline int FakeInterfaces(ifaddrs** out)
{
    static sockaddr_in address{};
    static ifaddrs wired{};
    address.sin_family = AF_INET;
    wired.ifa_flags = IFF_UP;
    wired.ifa_addr = reinterpret_cast<sockaddr*>(&address);
    *out = g_Reachable ? &wired : nullptr;
    return 0;
}
inline void KeepInterfaces(ifaddrs*) {}

struct Bridges
{
    FakeEngine engine;
    FakeScreens screens;
    Bridges()
    {
        g_Reachable = true;
        SetInterfaceListSource(&FakeInterfaces, &KeepInterfaces);
        InstallBridges(&engine, &screens);
    }
    ~Bridges()
    {
        InstallBridges(nullptr, nullptr);
        SetInterfaceListSource(nullptr, nullptr);
    }
};

}  // namespace net_test
