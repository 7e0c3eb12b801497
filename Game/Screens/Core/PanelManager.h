#pragma once
// The game's one service for putting screens and dialogs on the UI. `PanelManager` (one per scene
// that has UI, the first to wake is the singleton) opens prefabs by resource path in three layers
// under the UI root: the panel layer (one exclusive panel inside the panel container), the popup
// layer (inside the popup container) and the main-view layer (views 0..4 directly under the root).
// It shows the message, confirm and info boxes, the waiting indicator with its timeout, and hands
// notices to the ticker. Closing or replacing a layer's content destroys it and unloads unused
// assets at once: nothing hidden is kept for reuse; a panel opened over an open popup goes when that
// popup is closed (with the waits it shows). Of an open panel and popup, the one opened last is
// drawn and takes taps above the other (its widgets' depths start above the other's deepest).
// Escape closes the top of the open panel and
// popup (the one opened last), unless a box or the waiting indicator is up: those are answered.
//
// The boxes are modal (their frames take every tap meant for the screen beneath) and come one at a
// time: a message box with its button or a confirm box shown while another such box waits for its
// answer is made hidden and queued, and shows when the boxes before it are gone.
// The boxes: `MessageBoxPanel` (its action button runs the caller's handler, then closes the box),
// `ConfirmBoxPanel` (OK runs the caller's handler; cancel closes the box unless the caller gave a
// handler of its own), `InfoBoxPanel` (four lines; its close button closes it with the exclusive
// panel's container). A message or confirm box shrinks itself when it starts in a table scene or
// while the shrink marker exists. `PopupPanel` marks a popup's prefab and closes its popup through
// its close button (a popup without one closes by its screen's own buttons).
//
// `PanelScreenBridge` is the screens' side of the game code's ScreenBridge (Game/Net/HostBridges.h):
// the manager installs it when it wakes, so the network and flow code show real boxes; what is not
// a panel's (lobby page, scene controllers, the room frame, score screens) goes to `rest`.
//
// Failures: without a UI root, confirm and info boxes are not shown; OpenPanel, ClosePanel,
// OpenPopupPanel and ClosePopupPanel raise NullReferenceException after their destroy step; a path
// that loads no game object raises the engine's error for a null prefab; QueueNotice without a
// ticker raises NullReferenceException. The bridge catches what these raise and logs it.
// Threads: main thread only.

#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>
#include <functional>

class UILabel;

class PanelManager : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PanelManager, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    using Handler = UIInputHook::ObjectHandler;
    using Layer = FastList<rt::Ref<GameObject>>;

    static constexpr int32_t kLayerCount = 6;
    static constexpr int32_t kPanelLayer = 1;
    static constexpr int32_t kPopupLayer = 3;
    static constexpr int32_t kMainViewLayer = 5;

    // The network-timeout box (its title is not shown).
    static inline const char* kTimeoutTitle = "Network";
    static inline const char* kTimeoutText = "The server did not answer in time. Please try again.";
    static inline const char* kTimeoutCaption = "OK";
    static inline const char* kWaitingLogLine = "waiting indicator shown";

    rt::Ref<rt::Array<rt::Ref<Layer>>> layers;
    rt::Ref<GameObject> waitingIndicator;
    int32_t currentMainView;
    rt::Ref<GameObject> uiRoot;
    // Whether the popup was opened after the panel: with both open, it is the top one.
    bool popupOnTop;
    // Boxes waiting for the box shown now to be answered, first come first.
    rt::Ref<Layer> queuedBoxes;
    // The popup that was open when the open panel was opened over it: the panel is that popup's
    // (a payment panel the shop opened), and goes when the popup is closed.
    rt::Ref<GameObject> panelOpener;

    // The engine's key code of Escape.
    static constexpr int32_t kEscapeKey = 27;

    static inline rt::Ref<PanelManager> Instance;

    void ctor();
    static rt::Ref<PanelManager> get_Instance();
    rt::Ref<GameObject> FindUiRoot();
    void RegisterInstance();
    void Awake();
    void OnDestroy();
    // Escape closes the top panel (CloseTopPanel).
    void Update();

    void OpenPanel(rt::Ref<rt::String> path);
    void ClosePanel(rt::Ref<GameObject> panel);
    rt::Ref<GameObject> ShowInfoBox(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3,
                                    rt::Ref<rt::String> t4, rt::Ref<Handler> onAction);
    static void CloseNamedOverlay();
    rt::Ref<GameObject> ShowConfirmBox(rt::Ref<rt::String> ignored, rt::Ref<rt::String> text, rt::Ref<Handler> onOk,
                                       rt::Ref<Handler> onCancel);
    static void CloseOverlayB();
    rt::Ref<GameObject> ShowMessageBox(rt::Ref<rt::String> ignored, rt::Ref<rt::String> text, bool showButton,
                                       rt::Ref<rt::String> caption, rt::Ref<Handler> onAction);
    static void DestroyAndUnload(rt::Ref<GameObject> obj);
    void ShowMainView(int32_t view);
    void BackMainView();
    void OpenPopupPanel(rt::Ref<rt::String> path);
    void ClosePopupPanel(rt::Ref<GameObject> panel);
    // Closes the popup when `inside` (the screen or one of its objects, its close button) sits in
    // the popup container, else the panel: a screen's own close closes it the way it was opened.
    void CloseOpened(rt::Ref<GameObject> inside);
    void ShowWaitingIndicator(int32_t seconds);
    void OnWaitingTimeout();
    void HideWaitingIndicator();
    rt::Ref<GameObject> EnsurePanelContainer();
    static void DestroyPanelContainer();
    static void QueueNotice(rt::Ref<rt::String> text);
    rt::Ref<GameObject> InstantiateUnderRoot();

    // The objects of one layer, in the order they were added.
    rt::Ref<Layer> GetLayer(int32_t index) { return (*layers)[index]; }
    // The open panel and popup that are still there (0 to 2).
    int32_t OpenPanelCount();
    // Of the open panel and popup, the one opened last (null with neither).
    rt::Ref<GameObject> TopPanel();
    // A message box with its button or a confirm box on screen, other than `leaving`.
    bool AnswerPending(GameObject* leaving = nullptr);
    // The first queued box shown, unless a box on screen (other than `leaving`) still waits for
    // its answer. Every box that goes calls it.
    void ShowNextBox(GameObject* leaving);
    // Closes the open popup or panel opened last, as its own close button would; false when none
    // is open or a message, confirm or info box or the waiting indicator is up.
    bool CloseTopPanel();

private:
    void ClearLayer(int32_t index, bool unloadFirst);
    // The open panel closed when it was opened over `popup` (the popup going now).
    void ClosePanelOpenedOver(GameObject* popup);
    // A box just made: hidden and queued while another waits for its answer.
    void QueueIfAnswerPending(rt::Ref<GameObject> box, bool pending);
    // The layer's last object that is still there (destroyed ones are let go), or null.
    rt::Ref<GameObject> LiveTop(int32_t index);
    rt::Ref<GameObject> RequireRoot();
    rt::Ref<GameObject> RootChild(const std::string& name);
    void PlaceMainView(int32_t view);
};

class MessageBoxPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MessageBoxPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<UILabel> textLabel;
    rt::Ref<GameObject> actionButton;
    // A handler the screen bridge holds for this box (-1: none), let go when the box goes.
    int32_t heldAction;

    void ctor();
    void Setup(rt::Ref<rt::String> ignored, rt::Ref<rt::String> text, bool showButton, rt::Ref<rt::String> caption,
               rt::Ref<PanelManager::Handler> onAction);
    void Start();
    void OnDestroy();
    void OnClose(rt::Ref<GameObject> clicked);
};

class ConfirmBoxPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ConfirmBoxPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> okButton;
    rt::Ref<GameObject> cancelButton;
    rt::Ref<GameObject> textObject;
    int32_t heldOk;
    int32_t heldCancel;

    void ctor();
    void SetText(rt::Ref<rt::String> text);
    void SetOkHandler(rt::Ref<PanelManager::Handler> handler);
    void SetCancelHandler(rt::Ref<PanelManager::Handler> handler);
    void OnDefaultCancel(rt::Ref<GameObject> clicked);
    void Start();
    void OnDestroy();
};

class InfoBoxPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(InfoBoxPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> closeButton;
    rt::Ref<GameObject> actionButton;
    rt::Ref<UILabel> line1;
    rt::Ref<UILabel> line2;
    rt::Ref<UILabel> line3;
    rt::Ref<UILabel> line4;

    void Setup(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3, rt::Ref<rt::String> t4,
               rt::Ref<PanelManager::Handler> onAction);
    void Start();
    void OnClose(rt::Ref<GameObject> clicked);
};

class PopupPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PopupPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;
    rt::Ref<GameObject> closeButton;

    static inline rt::Ref<PopupPanel> LastWoken;

    void Awake();
    void Start();
    void OnClose(rt::Ref<GameObject> clicked);
};

// Handlers the game code hands over as std::function (Game/Net's ScreenBridge), kept in malloc'd
// memory by number so a managed click delegate can name one. A handler keeping a managed object
// holds it through rt::Handle; Release lets it go.
class BridgeActions
{
public:
    static int32_t Keep(std::function<void()> action);
    static void Run(int32_t id);
    static void Release(int32_t id);
    static size_t Count();
    // A click handler running the kept action `id` (null for -1).
    static rt::Ref<PanelManager::Handler> ClickHandler(int32_t id);
};

// The screens' ScreenBridge: dialogs, notices, the indicator, panels by path, named objects and
// the device id are the panel manager's; the rest is `rest`'s. A call with no manager in the scene
// does nothing; a managed exception from the manager is logged, never passed to the caller.
class PanelScreenBridge final : public ScreenBridge
{
public:
    explicit PanelScreenBridge(ScreenBridge* rest = nullptr) : m_Rest(rest) {}
    void SetRest(ScreenBridge* rest) { m_Rest = rest; }
    ScreenBridge& Rest() { return m_Rest != nullptr ? *m_Rest : NullScreenBridge(); }

    void ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                        const std::string& caption, std::function<void()> onSecond) override;
    std::string GetDeviceId() override;
    void ShowConfirmBox(const std::string& title, const std::string& message, std::function<void()> onOk,
                        std::function<void()> onCancel) override;
    void QueueNotice(const std::string& text) override;
    void HideWaiting() override;
    void ShowWaiting(float timeoutSeconds) override;
    void CollectDeviceInfo() override;
    void ClosePopup() override;
    void OpenPanel(const std::string& path) override;
    void ClosePanel(OlvexEngine::GameObject* panel) override;
    void DestroyNamedObject(const std::string& name) override;

    void ShowLobbyPage(int32_t page) override { Rest().ShowLobbyPage(page); }
    bool ControllerExists(SceneController which) override
    {
        return TableControllerExists(which) || Rest().ControllerExists(which);
    }
    void SetLobbySeatedFlag(int32_t value) override { Rest().SetLobbySeatedFlag(value); }
    void RoomFrameMessage(uint16_t main, uint16_t sub, rt::Ref<sys::ByteArray> payload) override
    {
        Rest().RoomFrameMessage(main, sub, payload);
    }
    void RoomFrameExitToLobby() override { Rest().RoomFrameExitToLobby(); }
    // The registered score screens (ScoreScreens.h), then the rest's.
    void RefreshScoreScreens() override;
    void RefreshLobbyFromWeb() override { Rest().RefreshLobbyFromWeb(); }
    void SetTransferBar(int32_t mode) override { Rest().SetTransferBar(mode); }
    bool ResumeTable(SceneController which) override
    {
        return StartTableResume(which) || Rest().ResumeTable(which);
    }
    void OpenTableList(int32_t gameId) override { Rest().OpenTableList(gameId); }
    void ShowMemberBadge() override { Rest().ShowMemberBadge(); }
    bool UploadPickedPhoto() override { return Rest().UploadPickedPhoto(); }
    void PlaySoundEffect(const std::string& name) override;

    // The bridge every panel manager installs when it wakes.
    static PanelScreenBridge& Installed();

private:
    ScreenBridge* m_Rest;
};

