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

#include "Classes/Olvex/System/DeviceQueries.h"
#include "Game/Net/HostBridges.h"
#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Handle.h"
#include "Platform/Ravlet/Invoke.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Tests/Platform/Corlib/LoopbackListener.h"
#include <algorithm>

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

// The flood tests' burst of keep-alive probes: the 200,000 of a flooding peer, or, while the
// collector collects every few allocations (the gc-stress run), enough for three frame updates.
inline uint32_t ProbeBurst() { return rt::CollectorStress() == 0 ? 200000 : 1200; }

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
    // Scenes named in `refused` are refused, as the engine refuses a scene whose data is damaged.
    std::vector<std::string> refused;
    bool LoadLevel(const std::string& scene) override
    {
        levels.push_back(scene);
        return std::find(refused.begin(), refused.end(), scene) == refused.end();
    }
    void Quit() override { ++quits; }
    std::string LoadedLevelName() override { return scene; }

    // Delayed calls by method name, run by RunDue on the test's clock (seconds).
    struct Pending
    {
        rt::Handle<rt::Object> target;
        std::string method;
        double due;
        double repeat;
    };
    std::vector<Pending> pending;
    double now = 0;
    int quits = 0;
    std::string scene;

    void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay, float repeatRate) override
    {
        pending.push_back({rt::Handle<rt::Object>(static_cast<rt::Object*>(target)), method, now + delay, repeatRate});
    }
    void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) override
    {
        std::erase_if(pending, [&](const Pending& p) { return p.target.get() == static_cast<rt::Object*>(target) && p.method == method; });
    }
    // Moves the clock to `seconds`, calling every due method by its name in time order.
    void RunUntil(double seconds)
    {
        for (;;)
        {
            auto next = std::min_element(pending.begin(), pending.end(),
                                         [](const Pending& a, const Pending& b) { return a.due < b.due; });
            if (next == pending.end() || next->due > seconds)
                break;
            Pending call = *next;
            now = call.due;
            if (call.repeat > 0)
                next->due += call.repeat;
            else
                pending.erase(next);
            const rt::MethodRecord* method = call.target.get()->klass_->FindMethod(call.method.c_str(), 0);
            ASSERT_NE(method, nullptr) << call.method;
            sys::Exception* error = nullptr;
            rt::InvokeMethod(method, call.target.get(), nullptr, &error);
            ASSERT_EQ(error, nullptr) << call.method;
        }
        now = seconds;
    }
    size_t PendingCalls(const std::string& method) const
    {
        return size_t(std::count_if(pending.begin(), pending.end(), [&](const Pending& p) { return p.method == method; }));
    }
};

struct FakeScreens : ScreenBridge
{
    std::vector<std::string> boxes;
    std::string deviceId = "device-0001";
    void ShowMessageBox(const std::string&, const std::string& message, bool, const std::string&,
                        std::function<void()> onSecond) override
    {
        boxes.push_back(message);
        boxButtons.push_back(std::move(onSecond));
    }
    std::string GetDeviceId() override { return deviceId; }

    struct Confirm
    {
        std::string message;
        std::function<void()> onOk;
    };
    std::vector<Confirm> confirms;
    std::vector<std::string> notices;
    std::vector<std::string> panels;
    std::vector<std::function<void()>> boxButtons;
    std::vector<std::pair<uint16_t, uint16_t>> roomFrameMessages;
    int hideWaiting = 0;
    int closedPopups = 0;
    int seatedFlag = 0;
    int scoreRefreshes = 0;
    bool controllers[8] = {};

    void ShowConfirmBox(const std::string&, const std::string& message, std::function<void()> onOk,
                        std::function<void()>) override
    {
        confirms.push_back({message, std::move(onOk)});
    }
    void QueueNotice(const std::string& text) override { notices.push_back(text); }
    void HideWaiting() override { ++hideWaiting; }
    void ClosePopup() override { ++closedPopups; }
    // Runs after the path is recorded, for a test that stands in a panel for the prefab.
    std::function<void(const std::string&)> onOpenPanel;
    void OpenPanel(const std::string& path) override
    {
        panels.push_back(path);
        if (onOpenPanel)
            onOpenPanel(path);
    }
    std::vector<OlvexEngine::GameObject*> closedPanels;
    void ClosePanel(OlvexEngine::GameObject* panel) override { closedPanels.push_back(panel); }
    void ShowLobbyPage(int32_t) override {}
    void DestroyNamedObject(const std::string&) override {}
    bool ControllerExists(SceneController which) override { return controllers[int(which)]; }
    void SetLobbySeatedFlag(int32_t value) override { seatedFlag = value; }
    void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray>) override
    {
        roomFrameMessages.push_back({main, sub});
    }
    void RoomFrameExitToLobby() override {}
    void RefreshScoreScreens() override { ++scoreRefreshes; }

    std::vector<float> waitingShown;
    int deviceInfoCollected = 0;
    int lobbyRefreshes = 0;
    std::vector<int32_t> transferModes;
    std::vector<SceneController> resumedTables;
    void ShowWaiting(float timeoutSeconds) override { waitingShown.push_back(timeoutSeconds); }
    void CollectDeviceInfo() override { ++deviceInfoCollected; }
    void RefreshLobbyFromWeb() override { ++lobbyRefreshes; }
    void SetTransferBar(int32_t mode) override { transferModes.push_back(mode); }
    bool ResumeTable(SceneController which) override
    {
        if (!controllers[int(which)])
            return false;
        resumedTables.push_back(which);
        return true;
    }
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
