#pragma once
// What the game's script code asks of its neighbours - the engine (log, scene loading, quitting,
// calls by method name later or repeatedly) and the screens and tables (dialogs, notices, the
// waiting indicator, which scene controllers exist) - behind two small interfaces. Their owners
// install their own implementations. The engine's default is the managed API (Debug's log, the
// application's scene loads and quit); the screens' default answers "nothing known" (no device id,
// no controller) until the panel manager installs its own. The shell's entry points (host lookup, URL opening;
// Classes/Bridges/ProjectBridges.h) are called directly, as the scripts call them. Reachability is
// the shell's own device query.
// Threads: Log may be called from socket worker threads; everything else on the main thread.
// Installing happens at start-up (or in a test's set-up), never while the game runs.
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"

namespace OlvexEngine {
class GameObject;
class ScriptBehaviour;
class Texture2D;
}

class EngineBridge
{
public:
    virtual ~EngineBridge() = default;
    virtual void Log(const std::string& text) = 0;
    virtual void LogWarning(const std::string& text) = 0;
    // False when the engine refused the scene (not in the build, or a data file of it missing or
    // damaged: its log names the file); the scene loaded before stays.
    virtual bool LoadLevel(const std::string& scene) = 0;
    virtual void Quit() = 0;
    // The name of the scene loaded last ("" before any).
    virtual std::string LoadedLevelName() = 0;
    // Calls the script component's parameterless method of that name after `delay` seconds and
    // then every `repeatRate` seconds (0: once); CancelInvoke drops the pending calls of that name.
    // The default is the component's own Invoke / InvokeRepeating / CancelInvoke.
    virtual void Invoke(OlvexEngine::ScriptBehaviour* target, const std::string& method, float delay,
                        float repeatRate) = 0;
    virtual void CancelInvoke(OlvexEngine::ScriptBehaviour* target, const std::string& method) = 0;
};

// The scene controllers whose existence the game code checks (a destroyed one does not exist).
enum class SceneController : int32_t
{
    Lobby,
    SecondScreen,
    RoomFrame,
    TableA,
    TableB,
    TableC,
    TableD,
    // The lobby home screen (the player is in the lobby); Lobby above is the table list.
    LobbyHome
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

    // Dialogs and indicators of the panel manager. A handler that keeps a managed object holds it
    // through rt::Handle; an empty handler closes the box and does nothing else.
    virtual void ShowConfirmBox(const std::string& title, const std::string& message, std::function<void()> onOk,
                                std::function<void()> onCancel) = 0;
    virtual void QueueNotice(const std::string& text) = 0;
    virtual void HideWaiting() = 0;
    virtual void ClosePopup() = 0;
    virtual void OpenPanel(const std::string& path) = 0;
    // Closes a panel the panel manager opened (or one placed under the UI root) by its object.
    virtual void ClosePanel(OlvexEngine::GameObject* panel) {}
    virtual void ShowLobbyPage(int32_t page) = 0;
    // Destroys the scene object of that name when it exists.
    virtual void DestroyNamedObject(const std::string& name) = 0;

    // Scene controllers of the lobby, the room frame and the tables.
    virtual bool ControllerExists(SceneController which) = 0;
    virtual void SetLobbySeatedFlag(int32_t value) = 0;
    // A match message (mains 208, 209; 401 sub 400) for the room frame controller; only called
    // while it exists.
    virtual void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray> payload) = 0;
    virtual void RoomFrameExitToLobby() = 0;
    // Redraws every open screen that shows the own user's amounts (after a score push or a web
    // refresh of the own user).
    virtual void RefreshScoreScreens() = 0;

    // Entries the screens fill as they come; until then each answers "nothing there".
    // The waiting indicator, ended by HideWaiting or after `timeoutSeconds`.
    virtual void ShowWaiting(float timeoutSeconds) {}
    // The device facts collected at start-up (model, identifier, name, system).
    virtual void CollectDeviceInfo() {}
    // The lobby home screen reloads its web data (it becomes the web-result listener itself).
    virtual void RefreshLobbyFromWeb() {}
    // The transfer progress bar: mode 0 runs (and shows) it, mode 1 runs it to its end and hides
    // it. Nothing when no bar exists.
    virtual void SetTransferBar(int32_t mode) {}
    // Starts the resume of that table's controller; false when the controller does not exist.
    virtual bool ResumeTable(SceneController which) { return false; }
    // The room list's entries: opens the table list of that game (the room's tables appear
    // once the room answers).
    virtual void OpenTableList(int32_t gameId) {}
    // A membership card was bought: the lobby home shows its member badge.
    virtual void ShowMemberBadge() {}
    // Plays the sound effect of that name through the scene's sound player; nothing without one.
    virtual void PlaySoundEffect(const std::string& name) {}
    // The open avatar picture panel uploads the photo the shell's photo message left in the
    // avatar cache's folder; false when no such panel is open.
    virtual bool UploadPickedPhoto() { return false; }
};

// What the game code asks of the UI toolkit's widgets on a scene object (the toolkit links after
// the game's services and installs its own); the default answers "no widget there". A target
// without the widget changes nothing and reads as the empty text.
class WidgetBridge
{
public:
    using ClickHandler = rt::Delegate<void(rt::Ref<OlvexEngine::GameObject>)>;
    virtual ~WidgetBridge() = default;
    // The target's click handler (its input hook, made when missing).
    virtual void SetClickHandler(OlvexEngine::GameObject* target, ClickHandler* handler) {}
    // The text of the label on the target or below it.
    virtual void SetLabelText(OlvexEngine::GameObject* target, const std::string& text) {}
    virtual std::string GetLabelText(OlvexEngine::GameObject* target) { return {}; }
    // The sprite the target's atlas sprite shows.
    virtual void SetSpriteName(OlvexEngine::GameObject* target, const std::string& name) {}
    // The texture the target's texture widget shows.
    virtual void SetWidgetTexture(OlvexEngine::GameObject* target, OlvexEngine::Texture2D* texture) {}
};

// Null restores the default.
void InstallWidgets(WidgetBridge* widgets);
WidgetBridge& Widgets();

// The table controllers answer for themselves: the table area installs its hooks at start-up (its
// area links after this one). Both answer false for any other controller, for a table whose
// controller does not exist, and before the hooks are installed.
struct TableControllerHooks
{
    bool (*exists)(SceneController which) = nullptr;
    // Starts that table's resume (the way back to the table from the relief panel).
    bool (*resume)(SceneController which) = nullptr;
};
void InstallTableControllerHooks(TableControllerHooks hooks);
bool TableControllerExists(SceneController which);
bool StartTableResume(SceneController which);

// The screens' default: shows nothing, knows no device id and no controller but the tables'. A stand-in that
// answers one question differently derives from it.
class NullScreens : public ScreenBridge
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
    bool ControllerExists(SceneController which) override { return TableControllerExists(which); }
    bool ResumeTable(SceneController which) override { return StartTableResume(which); }
    void SetLobbySeatedFlag(int32_t) override {}
    void RoomFrameMessage(uint16_t, uint16_t, rt::Ref<sys::ByteArray>) override {}
    void RoomFrameExitToLobby() override {}
    void RefreshScoreScreens() override {}
};

// Null arguments restore the defaults.
void InstallBridges(EngineBridge* engine, ScreenBridge* screens);
EngineBridge& Engine();
ScreenBridge& Screens();
// The installed default of the screens.
ScreenBridge& NullScreenBridge();
// A line of the game's log, through the engine bridge.
inline void LogLine(const std::string& text) { Engine().Log(text); }
// A line of the game's log that a burst may repeat once per received frame (the send lines of the
// answers to a flood of keep-alive probes): within one frame update a line equal to the one before
// it is counted instead of written, and the count goes out as one line when another line comes or
// at FlushRepeatedLogLines, which the network manager's frame update calls last. Main thread.
void LogLineOncePerRun(const std::string& text);
void FlushRepeatedLogLines();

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
