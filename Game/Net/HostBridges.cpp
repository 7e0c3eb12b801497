#include "Game/Net/HostBridges.h"

#include <atomic>
#include <exception>

#include "Runtime/EngineAPI/EngineObjects.h"

namespace {

class NullShell final : public ShellBridge
{
public:
    std::string LookupHost(const std::string&, const std::string&) override { return {}; }
};

// No log, scene or quit until the managed API has them; delayed calls are the component's own.
class NullEngine final : public EngineBridge
{
public:
    void Log(const std::string&) override {}
    void LogWarning(const std::string&) override {}
    void LoadLevel(const std::string&) override {}
    void Quit() override {}
    std::string LoadedLevelName() override { return {}; }
    void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay, float repeatRate) override
    {
        if (repeatRate > 0.0f)
            target->InvokeRepeating(rt::NewStringUtf8(method), delay, repeatRate);
        else
            target->Invoke(rt::NewStringUtf8(method), delay);
    }
    void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) override
    {
        target->CancelInvoke(rt::NewStringUtf8(method));
    }
};

class NullScreens final : public ScreenBridge
{
public:
    void ShowMessageBox(const std::string&, const std::string&, bool, const std::string&, std::function<void()>) override {}
    std::string GetDeviceId() override { return {}; }
    void ShowConfirmBox(const std::string&, const std::string&, std::function<void()>, std::function<void()>) override {}
    void QueueNotice(const std::string&) override {}
    void HideWaiting() override {}
    void ClosePopup() override {}
    void OpenPanel(const std::string&) override {}
    void ShowLobbyPage(int32_t) override {}
    void DestroyNamedObject(const std::string&) override {}
    bool ControllerExists(SceneController) override { return false; }
    void SetLobbySeatedFlag(int32_t) override {}
    void RoomFrameMessage(uint16_t, uint16_t, rt::Ref<sys::ByteArray>) override {}
    void RoomFrameExitToLobby() override {}
    void RefreshScoreScreens() override {}
};

NullShell gNullShell;
NullEngine gNullEngine;
NullScreens gNullScreens;
std::atomic<ShellBridge*> gShell{&gNullShell};
std::atomic<EngineBridge*> gEngine{&gNullEngine};
std::atomic<ScreenBridge*> gScreens{&gNullScreens};

}  // namespace

void InstallBridges(ShellBridge* shell, EngineBridge* engine, ScreenBridge* screens)
{
    gShell = shell ? shell : &gNullShell;
    gEngine = engine ? engine : &gNullEngine;
    gScreens = screens ? screens : &gNullScreens;
}

ShellBridge& Shell() { return *gShell.load(); }
EngineBridge& Engine() { return *gEngine.load(); }
ScreenBridge& Screens() { return *gScreens.load(); }

void HostResolver::Resolve(const std::string& host, const std::string& port, std::string& address, int32_t& family)
{
    address = host;
    family = 2;
    try
    {
        const std::string answer = Shell().LookupHost(host, port);
        const size_t separator = answer.find("&&");
        if (separator == std::string::npos)
            return;
        std::string marker = answer.substr(separator + 2);
        const size_t next = marker.find("&&");
        if (next != std::string::npos)
            marker.resize(next);
        if (marker == "ipv6")
        {
            address = answer.substr(0, separator);
            family = 23;
        }
    }
    catch (const std::exception& e)
    {
        Engine().Log(std::string("host lookup failed: ") + e.what());
        address = host;
        family = 2;
    }
}

rt::Ref<rt::String> DeviceInfo::GetDeviceId()
{
    return rt::NewStringUtf8(Screens().GetDeviceId());
}
