#include "Game/Net/HostBridges.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

#include <atomic>
#include <cstdlib>

#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

namespace {

// The engine as the managed API offers it: the log is Debug's, a scene load is the application's
// (it completes in the next frame), quitting asks the application to end; delayed calls are the
// component's own.
class ManagedEngine final : public EngineBridge
{
public:
    void Log(const std::string& text) override { OlvexEngine::Debug::Log(rt::Ref<rt::Object>(rt::NewStringUtf8(text))); }
    void LogWarning(const std::string& text) override
    {
        OlvexEngine::Debug::LogWarning(rt::Ref<rt::Object>(rt::NewStringUtf8(text)));
    }
    bool LoadLevel(const std::string& scene) override
    {
        // Application.LoadLevel's own load, whose answer it drops.
        return OlvexEngine::Application::LoadLevelAsync(rt::NewStringUtf8(scene), -1, false, true) != nullptr;
    }
    void Quit() override { OlvexEngine::Application::Quit(); }
    std::string LoadedLevelName() override
    {
        rt::Ref<rt::String> name = OlvexEngine::Application::get_loadedLevelName();
        return name ? rt::StringToUtf8(name.get()) : std::string();
    }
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

ManagedEngine gManagedEngine;
NullScreens gNullScreens;
std::atomic<EngineBridge*> gEngine{&gManagedEngine};
std::atomic<ScreenBridge*> gScreens{&gNullScreens};

}  // namespace

void InstallBridges(EngineBridge* engine, ScreenBridge* screens)
{
    gEngine = engine ? engine : &gManagedEngine;
    gScreens = screens ? screens : &gNullScreens;
}

EngineBridge& Engine() { return *gEngine.load(); }
ScreenBridge& Screens() { return *gScreens.load(); }
ScreenBridge& NullScreenBridge() { return gNullScreens; }

namespace {
// The run LogLineOncePerRun is counting: its line and how often it came again unwritten.
std::string gRunLine;
int64_t gRunRepeats = 0;
}  // namespace

void LogLineOncePerRun(const std::string& text)
{
    if (!gRunLine.empty() && text == gRunLine)
    {
        ++gRunRepeats;
        return;
    }
    FlushRepeatedLogLines();
    LogLine(text);
    gRunLine = text;
}

void FlushRepeatedLogLines()
{
    if (gRunRepeats > 0)
        LogLine(gRunLine + " (" + std::to_string(gRunRepeats) + " more like it)");
    // A run lasts one frame update at most: the first line of the next one is written again.
    gRunLine.clear();
    gRunRepeats = 0;
}

namespace {
WidgetBridge gNoWidgets;
std::atomic<WidgetBridge*> gWidgets{&gNoWidgets};
}  // namespace

namespace {
std::atomic<bool (*)(SceneController)> gTableExists{nullptr};
std::atomic<bool (*)(SceneController)> gTableResume{nullptr};

bool Ask(const std::atomic<bool (*)(SceneController)>& hook, SceneController which)
{
    bool (*const answer)(SceneController) = hook.load();
    return answer != nullptr && answer(which);
}
}  // namespace

void InstallTableControllerHooks(TableControllerHooks hooks)
{
    gTableExists = hooks.exists;
    gTableResume = hooks.resume;
}

bool TableControllerExists(SceneController which) { return Ask(gTableExists, which); }
bool StartTableResume(SceneController which) { return Ask(gTableResume, which); }

void InstallWidgets(WidgetBridge* widgets) { gWidgets = widgets ? widgets : &gNoWidgets; }
WidgetBridge& Widgets() { return *gWidgets.load(); }

rt::Ref<rt::String> HostAddressResolver::GetHostAddressText(rt::Ref<rt::String> host, rt::Ref<rt::String> port)
{
    // Managed strings cross as UTF-8 copies that live for the call; the answer is the shell's
    // malloc'ed copy, freed once it is a managed string.
    const std::string hostText = host ? rt::StringToUtf8(host.get()) : std::string();
    const std::string portText = port ? rt::StringToUtf8(port.get()) : std::string();
    char* answer = IOSGetHostAddress(host ? hostText.c_str() : nullptr, port ? portText.c_str() : nullptr);
    if (answer == nullptr)
        return nullptr;
    rt::Ref<rt::String> text = rt::NewStringUtf8(answer);
    std::free(answer);
    return text;
}

void HostAddressResolver::ResolveHost(rt::Ref<rt::String> host, rt::Ref<rt::String> port, rt::Ref<rt::String>& address,
                                      int32_t& family)
{
    address = host;
    family = 2;
    try
    {
        rt::Ref<rt::String> answer = GetHostAddressText(host, port);
        if (sys::Str::IsNullOrEmpty(answer))
            return;
        rt::Ref<sys::StringArray> separators = rt::NewArray<rt::Ref<rt::String>>(1);
        (*separators)[0] = rt::NewStringUtf8("&&");
        rt::Ref<sys::StringArray> pieces = sys::Str::Split(answer, separators, sys::StringSplitOptions::None);
        if (pieces->Length() < 2)
            return;
        if (sys::Str::Equals((*pieces)[1], rt::NewStringUtf8("ipv6")))
        {
            address = (*pieces)[0];
            family = 23;
        }
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        Engine().Log("host address lookup failed: " + (message ? rt::StringToUtf8(message.get()) : std::string()));
        address = host;
        family = 2;
    }
}

OLX_DEFINE_CLASS(HostAddressResolver, "", rt::kGameImageName);
