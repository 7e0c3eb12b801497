/*
 * Does the one-time set-up of the first scene, then reacts to messages the engine sends by name.
 * The pause handler only records a flag and a time; the decisions are taken in the focus handler,
 * which reads them. This relies on the pause being recorded before the focus notification of the
 * return arrives. Log entries take a separate path, from the callback registered in Start to the
 * static OnLogMessage.
 */
#include "Game/App/AppBootstrap.h"

#include "Game/App/NetProtocol.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Platform/Kits/AnalyticsKit.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"
#include "Runtime/EngineAPI/System/Screen.h"

OLX_REGISTER(AppBootstrap, "", rt::kGameImageName)
{
    c.ctor(&AppBootstrap::ctor);
    // The engine calls these by name.
    c.method("Awake", &AppBootstrap::Awake);
    c.method("Start", &AppBootstrap::Start);
    // The quoted string is what the engine looks up; the method's own name differs from it here,
    // so renaming the method is harmless but changing the string cuts the message off.
    c.method("OnApplicationFocus", &AppBootstrap::OnFocusChanged);
    c.method("OnApplicationPause", &AppBootstrap::OnPauseChanged);
    c.method("OnApplicationQuit", &AppBootstrap::OnApplicationQuit);
    c.method("QuitGame", &AppBootstrap::QuitGame);
}

namespace {

std::string Setting(const char* name, const char* fallback)
{
    return rt::StringToUtf8(
        OlvexEngine::ClientSettings::GetString(rt::NewStringUtf8(name), rt::NewStringUtf8(fallback)).get());
}

bool AnyTableController()
{
    for (SceneController table : {SceneController::TableA, SceneController::TableB, SceneController::TableC,
                                  SceneController::TableD})
        if (Screens().ControllerExists(table))
            return true;
    return false;
}

const char* KindName(int32_t kind)
{
    static const char* const kNames[] = {"Error", "Assert", "Warning", "Log", "Exception"};
    // A kind outside 0 to 4 is reported as "Log", so 5 or -1 never indexes past the table.
    return kind >= 0 && kind < 5 ? kNames[kind] : "Log";
}

}  // namespace

void AppBootstrap::ctor()
{
    FirstFocusEvent = true;
}

void AppBootstrap::Awake()
{
    AnalyticsKit::SessionStarted(Setting(kAnalyticsKeySetting, kAnalyticsKey),
                                 Setting(kAnalyticsChannelSetting, kAnalyticsChannel));
    // Gives the absence check a starting time, because the first focus event is skipped below even
    // when it is a loss of focus.
    FocusLostAtMillis = GameUtil::NowMillis();
    Screens().CollectDeviceInfo();
    OlvexEngine::Screen::set_sleepTimeout(kSleepNever);
    OlvexEngine::Application::set_targetFrameRate(kFrameRate);
}

void AppBootstrap::Start()
{
    // The lambda captures nothing, so the registered callback does not depend on this component.
    OlvexEngine::Application::RegisterLogCallback(rt::MakeDelegate<void(rt::Ref<rt::String>, rt::Ref<rt::String>, int32_t)>(
        [](rt::Ref<rt::String> text, rt::Ref<rt::String> stack, int32_t kind) { OnLogMessage(text, stack, kind); }));
}

void AppBootstrap::OnPauseChanged(bool paused)
{
    Paused = paused;
    PausedAtMillis = GameUtil::NowMillis();
}

void AppBootstrap::OnFocusChanged(bool focused)
{
    // One reading serves both checks, and their limits differ at the edge: an absence of exactly
    // 7,200,000 ms refreshes the lobby, while a pause of exactly 60,000 ms does not leave the
    // table.
    const int64_t now = GameUtil::NowMillis();
    rt::Ref<NetManager> manager = NetManager::get_Instance();
    if (!FirstFocusEvent)
    {
        if (!focused)
            FocusLostAtMillis = now;
        else if (now - FocusLostAtMillis >= kLobbyAbsenceMillis && Screens().ControllerExists(SceneController::Lobby) &&
                 manager)
        {
            Engine().Log("back after a long absence: refreshing the lobby");
            manager->ConnectDefault();
            Screens().RefreshLobbyFromWeb();
            NetProtocol::SendGameServerListRequest();
        }
    }
    FirstFocusEvent = false;

    // Read once, before a scene change can be requested, so both table checks below use the same
    // answer.
    const bool atTable = AnyTableController();
    if (atTable && Paused &&
        manager &&
        (!manager->IsConnected() || (PausedAtMillis > 0 && now - PausedAtMillis > kTablePauseMillis)))
    {
        Screens().ShowMessageBox(kReturnTitle, kReturnText, true, kButtonCaption, {});
        // The destination is stored before the loading scene is requested.
        GameGlobals::NextSceneName = rt::NewStringUtf8(kLobbyScene);
        Engine().LoadLevel(kLoadingScene);
    }
    Paused = focused;
    PausedAtMillis = 0;
    if (atTable && focused && manager)
    {
        Engine().Log("focus back at the table: heartbeat check");
        manager->CheckHeartbeat();
    }
}

void AppBootstrap::OnApplicationQuit()
{
    AnalyticsKit::SessionEnded();
}

void AppBootstrap::QuitGame(rt::Ref<rt::Object>)
{
    Engine().Quit();
}

// Each entry becomes three log lines: a marker, then for example "Error | text | stack", then the
// marker again.
void AppBootstrap::OnLogMessage(rt::Ref<rt::String> text, rt::Ref<rt::String> stackTrace, int32_t kind)
{
    Engine().Log(kLogMarker);
    Engine().Log(std::string(KindName(kind)) + kLogSeparator + rt::StringToUtf8(text.get()) + kLogSeparator +
                 rt::StringToUtf8(stackTrace.get()));
    Engine().Log(kLogMarker);
}
