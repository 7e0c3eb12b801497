/*
 * Opens, stacks and closes panels, popups, boxes, main views and the waiting indicator, and offers
 * them to callers in plain C++ types through a bridge. Panels, popups and main views are recorded
 * in layers, and opening one first clears its layer. Boxes are in no layer: they are found by
 * instance name, and one that must wait for another's answer sits inactive in queuedBoxes until
 * the leaving box calls ShowNextBox. Bridge callbacks travel as numbers: BridgeActions keeps the
 * function, a click runs it by number, and the box releases it when destroyed.
 */
#include "Game/Screens/Core/PanelManager.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
namespace C = ContentNames;
using OlvexEngine::GameObject;
using Handler = PanelManager::Handler;

// The prefab at a resources path, kept only when it is a game object.
rt::Ref<GameObject> LoadPrefab(const std::string& path)
{
    return OlvexEngine::Resources::Load<GameObject>(ScreenText(path));
}

rt::Ref<GameObject> LoadPrefab(rt::Ref<rt::String> path)
{
    return OlvexEngine::Resources::Load<GameObject>(path);
}

void Unload()
{
    OlvexEngine::Resources::UnloadUnusedAssets();
}

rt::Ref<GameObject> FindNamed(const std::string& name)
{
    return GameObject::Find(ScreenText(name));
}

// The content opened last is drawn and reached above what the other layer holds: widgets draw and
// take taps by depth, and the prefabs' own depths overlap (a prop box's buttons stand above the
// shop's frame). Its widgets keep their order among themselves, starting above the other's deepest.
void StackAbove(const rt::Ref<GameObject>& top, const rt::Ref<GameObject>& under)
{
    if (!Alive(top.get()) || !Alive(under.get()))
        return;
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> below = under->GetComponentsInChildren<UIWidgetBase>(true);
    rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> above = top->GetComponentsInChildren<UIWidgetBase>(true);
    // Both arrays are read at index 0 next, so an object without widgets has to end here.
    if (below->Length() == 0 || above->Length() == 0)
        return;
    int32_t deepest = (*below)[0]->depth, shallowest = (*above)[0]->depth;
    for (int32_t i = 1; i < below->Length(); ++i)
        deepest = std::max(deepest, (*below)[i]->depth);
    for (int32_t i = 1; i < above->Length(); ++i)
        shallowest = std::min(shallowest, (*above)[i]->depth);
    // The top content already lies wholly above, so its depths stay as they are.
    if (shallowest > deepest)
        return;
    // One shift for all widgets keeps their order. With 20 as the deepest below and depths 5 and 8
    // on top, the shift is 20 - 5 + 1 = 16 and the new depths are 21 and 24.
    for (int32_t i = 0; i < above->Length(); ++i)
        (*above)[i]->SetDepth((*above)[i]->depth + deepest - shallowest + 1);
}

// Any of the four card-table controllers alive.
bool AtATable()
{
    for (SceneController table :
         {SceneController::TableA, SceneController::TableB, SceneController::TableC, SceneController::TableD})
        if (Screens().ControllerExists(table))
            return true;
    return false;
}

// Message boxes shrink in all three axes under the marker, confirm boxes in two; at a table both
// shrink again in two.
void ShrinkDialog(OlvexEngine::Transform* transform, float markerFactor, bool markerShrinksDepth, float tableFactor)
{
    // The factors multiply what the transform holds now, so they add up: 0.6 for the marker and
    // 0.7 for a table leave 0.42 of the width. A second call on the same box would shrink it
    // again; the callers here are the boxes' Start methods.
    OlvexEngine::Vector3 scale = transform->get_localScale();
    if (Alive(FindNamed(C::kDialogShrinkMarker).get()))
    {
        scale.x *= markerFactor;
        scale.y *= markerFactor;
        if (markerShrinksDepth)
            scale.z *= markerFactor;
    }
    if (AtATable())
    {
        scale.x *= tableFactor;
        scale.y *= tableFactor;
    }
    transform->set_localScale(scale);
}

rt::Ref<UIInputHook> HookOf(rt::Ref<GameObject> button)
{
    return UIInputHook::GetOrAdd(button);
}
} // namespace

// ---- [Manager] ----

OLX_REGISTER(PanelManager, "", rt::kGameImageName)
{
    c.ctor(&PanelManager::ctor);
    c.method("Awake", &PanelManager::Awake);
    c.method("OnDestroy", &PanelManager::OnDestroy);
    c.method("Update", &PanelManager::Update);
    c.method("HideWaitingIndicator", &PanelManager::HideWaitingIndicator);
    c.method("OnWaitingTimeout", &PanelManager::OnWaitingTimeout);
    c.method("BackMainView", &PanelManager::BackMainView);
}

void PanelManager::ctor()
{
    // ClearLayer and LiveTop read a layer's count without a null check, so each slot gets its own
    // list before first use.
    layers = rt::NewArray<rt::Ref<Layer>>(kLayerCount);
    for (int32_t i = 0; i < kLayerCount; ++i)
        (*layers)[i] = rt::New<Layer>();
    currentMainView = 0;
    popupOnTop = false;
    queuedBoxes = rt::New<Layer>();
}

rt::Ref<PanelManager> PanelManager::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

// The root is searched by name once and then cached. When the cached object has died, the next
// call searches again; null means the scene has no root now.
rt::Ref<GameObject> PanelManager::FindUiRoot()
{
    if (!Alive(uiRoot.get()))
        uiRoot = FindNamed(C::kUIRoot);
    return Alive(uiRoot.get()) ? uiRoot : nullptr;
}

void PanelManager::RegisterInstance()
{
    // The first living manager keeps the slot; a later one takes it only after that manager is
    // gone.
    if (!Alive(Instance.get()))
        Instance = this;
}

void PanelManager::Awake()
{
    RegisterInstance();
    InstallTextHook();
    PanelScreenBridge& bridge = PanelScreenBridge::Installed();
    // Compared by address: Installed returns one static object, so a later manager finds it in
    // place and installs nothing.
    if (&Screens() != &bridge)
        InstallBridges(&Engine(), &bridge);
}

void PanelManager::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

// For operations that cannot go on without a root: it throws where FindUiRoot would return null.
rt::Ref<GameObject> PanelManager::RequireRoot()
{
    rt::Ref<GameObject> root = FindUiRoot();
    if (!root)
        rt::ThrowNullReference();
    return root;
}

// A missing root and a missing child both give null. Callers that must tell them apart, such as
// OpenPanel, call RequireRoot first.
rt::Ref<GameObject> PanelManager::RootChild(const std::string& name)
{
    rt::Ref<GameObject> root = FindUiRoot();
    if (!root)
        return nullptr;
    rt::Ref<OlvexEngine::Transform> child = root->get_transform()->Find(ScreenText(name));
    return Alive(child.get()) ? child->get_gameObject() : nullptr;
}

// Destroys what the layer holds and empties the list. unloadFirst decides whether unused assets
// are released before or after the list is emptied; panels and main views pass true, popups false.
// An empty layer returns early and skips the unload too.
void PanelManager::ClearLayer(int32_t index, bool unloadFirst)
{
    rt::Ref<Layer> layer = GetLayer(index);
    if (layer->count == 0)
        return;
    for (int32_t i = 0; i < layer->count; ++i)
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>((*layer->buffer)[i].get()));
    if (unloadFirst)
        Unload();
    layer->Clear();
    if (!unloadFirst)
        Unload();
}

void PanelManager::Update()
{
    // Only the registered manager listens, so with two managers alive one key press closes one
    // panel.
    if (Instance.get() == this && OlvexEngine::Input::GetKeyDown(kEscapeKey))
        CloseTopPanel();
}

// Objects can be destroyed without their layer being told, for instance along with their
// container. Dead entries are therefore trimmed from the end until a live one is on top, which
// means that asking for the top may shorten the list.
rt::Ref<GameObject> PanelManager::LiveTop(int32_t index)
{
    rt::Ref<Layer> layer = GetLayer(index);
    while (layer->count > 0 && !Alive((*layer->buffer)[layer->count - 1].get()))
        layer->RemoveAt(layer->count - 1);
    return layer->count > 0 ? (*layer->buffer)[layer->count - 1] : nullptr;
}

int32_t PanelManager::OpenPanelCount()
{
    // Counts layers with something open, not objects, so the result is 0, 1 or 2.
    return (LiveTop(kPanelLayer) ? 1 : 0) + (LiveTop(kPopupLayer) ? 1 : 0);
}

// Returns true when a panel or popup was closed, and false when a box or the indicator blocks the
// key or nothing is open.
bool PanelManager::CloseTopPanel()
{
    // A box waits for its answer and the indicator for its request: Escape leaves both alone.
    for (const char* box : {C::kMessageBoxName, C::kConfirmBoxName, C::kInfoBoxName})
        if (Alive(FindNamed(C::InstanceName(box)).get()))
            return false;
    if (Alive(waitingIndicator.get()))
        return false;
    rt::Ref<GameObject> top = TopPanel();
    if (!top)
        return false;
    // The layer decides the way out: ClosePopupPanel also takes along a panel opened over the
    // popup, while ClosePanel leaves a popup underneath open.
    if (top.get() == LiveTop(kPopupLayer).get())
        ClosePopupPanel(top);
    else
        ClosePanel(top);
    return true;
}

rt::Ref<GameObject> PanelManager::TopPanel()
{
    rt::Ref<GameObject> panel = LiveTop(kPanelLayer), popup = LiveTop(kPopupLayer);
    // With both open, popupOnTop, set by whichever was opened last, decides. With one open, that
    // one is returned whatever the flag says, so a flag left over from a closed popup does no
    // harm.
    return popup && (popupOnTop || !panel) ? popup : panel;
}

void PanelManager::ClosePanelOpenedOver(GameObject* popup)
{
    // A panel opened with no popup beneath it, or over a different popup, does not belong to this
    // one and stays open.
    if (popup == nullptr || panelOpener.get() != popup)
        return;
    panelOpener = nullptr;
    if (rt::Ref<GameObject> panel = LiveTop(kPanelLayer))
        ClosePanel(panel);
}

void PanelManager::OpenPanel(rt::Ref<rt::String> path)
{
    ClearLayer(kPanelLayer, true);
    popupOnTop = false;
    // Remembers the popup that was open when this panel came, so that closing that popup closes
    // the panel with it. Null when no popup is open; StackAbove then changes nothing.
    panelOpener = LiveTop(kPopupLayer);
    rt::Ref<GameObject> root = RequireRoot();
    rt::Ref<GameObject> container = RootChild(C::InstanceName(C::kPanelContainerName));
    if (!container)
        container = UITools::InstantiateUnder(root, LoadPrefab(C::kPanelContainerPrefab));
    rt::Ref<GameObject> panel = UITools::InstantiateUnder(container, LoadPrefab(path));
    GetLayer(kPanelLayer)->Add(panel);
    StackAbove(panel, panelOpener);
}

void PanelManager::ClosePanel(rt::Ref<GameObject> panel)
{
    // The container goes below with every panel in it, whichever object asked.
    GetLayer(kPanelLayer)->Clear();
    // Forgotten with the panel; otherwise closing the popup later would still look for a panel
    // opened over it.
    panelOpener = nullptr;
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(panel.get()));
    // The result is unused: the call is here to throw when the root is missing, which RootChild
    // would report as a plain null.
    RequireRoot();
    // The container goes with whatever is still in it, also for a panel that was never in it.
    if (rt::Ref<GameObject> container = RootChild(C::InstanceName(C::kPanelContainerName)))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(container.get()));
    Unload();
}

rt::Ref<GameObject> PanelManager::ShowInfoBox(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3,
                                              rt::Ref<rt::String> t4, rt::Ref<Handler> onAction)
{
    // Unlike confirm boxes and message boxes with a button, an info box does not queue: it shows
    // even while another box waits for its answer.
    rt::Ref<GameObject> root = FindUiRoot();
    if (!root)
        return nullptr;
    rt::Ref<GameObject> box = UITools::InstantiateUnder(root, LoadPrefab(C::kInfoBoxPrefab));
    box->GetComponent<InfoBoxPanel>()->Setup(t1, t2, t3, t4, onAction);
    return box;
}

void PanelManager::CloseNamedOverlay()
{
    if (rt::Ref<GameObject> box = FindNamed(C::InstanceName(C::kInfoBoxName)); Alive(box.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(box.get()));
    Unload();
}

rt::Ref<GameObject> PanelManager::ShowConfirmBox(rt::Ref<rt::String>, rt::Ref<rt::String> text, rt::Ref<Handler> onOk,
                                                 rt::Ref<Handler> onCancel)
{
    rt::Ref<GameObject> root = FindUiRoot();
    if (!root)
        return nullptr;
    // Asked before the new box exists. AnswerPending searches by instance name, so asked
    // afterwards it would find this very box and queue it behind itself.
    const bool pending = AnswerPending();
    rt::Ref<GameObject> box = UITools::InstantiateUnder(root, LoadPrefab(C::kConfirmBoxPrefab));
    rt::Ref<ConfirmBoxPanel> panel = box->GetComponent<ConfirmBoxPanel>();
    panel->SetText(text);
    // Null is allowed for both handlers but means different things: cancel then gets the default
    // that closes the box, while OK is left as the prefab has it.
    panel->SetCancelHandler(onCancel);
    panel->SetOkHandler(onOk);
    QueueIfAnswerPending(box, pending);
    return box;
}

void PanelManager::CloseOverlayB()
{
    rt::Ref<GameObject> box = FindNamed(C::InstanceName(C::kConfirmBoxName));
    // The confirm box the caller means may still wait in the queue, behind a message.
    rt::Ref<PanelManager> manager = get_Instance();
    if (!Alive(box.get()) && manager)
        for (int32_t i = 0; i < manager->queuedBoxes->count && !Alive(box.get()); ++i)
        {
            // The queue holds message boxes as well, so the component tells which entries are
            // confirm boxes; the oldest one is taken.
            rt::Ref<GameObject> queued = (*manager->queuedBoxes->buffer)[i];
            if (Alive(queued.get()) && Alive(queued->GetComponent<ConfirmBoxPanel>().get()))
            {
                box = queued;
                // Taken out of the list before it is destroyed, so ShowNextBox does not meet it.
                // The list shifts, but box is alive now and the loop ends before another slot is
                // read.
                manager->queuedBoxes->RemoveAt(i);
            }
        }
    if (Alive(box.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(box.get()));
    Unload();
}

// Tells whether a box on screen still waits for an answer. A confirm box counts in any case, a
// message box only while its action button is active. `leaving` is a box in the middle of its own
// OnDestroy: the name search may still find it, and it must not hold up the next one.
bool PanelManager::AnswerPending(GameObject* leaving)
{
    if (rt::Ref<GameObject> confirm = FindNamed(C::InstanceName(C::kConfirmBoxName));
        Alive(confirm.get()) && confirm.get() != leaving)
        return true;
    rt::Ref<GameObject> message = FindNamed(C::InstanceName(C::kMessageBoxName));
    if (!Alive(message.get()) || message.get() == leaving)
        return false;
    rt::Ref<MessageBoxPanel> panel = message->GetComponent<MessageBoxPanel>();
    return Alive(panel.get()) && Alive(panel->actionButton.get()) && panel->actionButton->get_activeSelf();
}

void PanelManager::QueueIfAnswerPending(rt::Ref<GameObject> box, bool pending)
{
    if (!pending || !Alive(box.get()))
        return;
    // Hidden until ShowNextBox activates it; its handlers are already set, so nothing has to be
    // redone then.
    box->SetActive(false);
    queuedBoxes->Add(box);
}

// Shows at most one waiting box, the oldest still alive. It is called from the OnDestroy of
// message and confirm boxes, so each box that goes lets the next one in.
void PanelManager::ShowNextBox(GameObject* leaving)
{
    // Another question is still open; that box makes this call again when it goes.
    if (AnswerPending(leaving))
        return;
    while (queuedBoxes->count > 0)
    {
        rt::Ref<GameObject> next = (*queuedBoxes->buffer)[0];
        queuedBoxes->RemoveAt(0);
        // A box can be destroyed while it waits. Such entries are dropped here, and the box now
        // leaving is not brought back.
        if (Alive(next.get()) && next.get() != leaving)
        {
            next->SetActive(true);
            return;
        }
    }
}

rt::Ref<GameObject> PanelManager::ShowMessageBox(rt::Ref<rt::String> ignored, rt::Ref<rt::String> text,
                                                 bool showButton, rt::Ref<rt::String> caption,
                                                 rt::Ref<Handler> onAction)
{
    // Without a root the box stands at the top of the scene: a report is never dropped.
    // A box without its button is a notice of state, not a question: it never waits in the queue.
    const bool pending = showButton && AnswerPending();
    rt::Ref<GameObject> box = UITools::InstantiateUnder(FindUiRoot(), LoadPrefab(C::kMessageBoxPrefab));
    box->GetComponent<MessageBoxPanel>()->Setup(ignored, text, showButton, caption, onAction);
    QueueIfAnswerPending(box, pending);
    return box;
}

void PanelManager::DestroyAndUnload(rt::Ref<GameObject> obj)
{
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(obj.get()));
    Unload();
}

// `view` must be a valid index into the prefab table: ShowMainView checks the range, and
// BackMainView takes the value from its own table. The number stored here is where the next step
// back starts.
void PanelManager::PlaceMainView(int32_t view)
{
    currentMainView = view;
    rt::Ref<GameObject> made = UITools::InstantiateUnder(FindUiRoot(), LoadPrefab(C::kMainViewPrefabs[view]));
    GetLayer(kMainViewLayer)->Add(made);
}

// A view outside the range only clears the layer; currentMainView then keeps the view placed last.
void PanelManager::ShowMainView(int32_t view)
{
    ClearLayer(kMainViewLayer, true);
    if (view >= 0 && view < C::kMainViewCount)
        PlaceMainView(view);
}

void PanelManager::BackMainView()
{
    ClearLayer(kMainViewLayer, true);
    struct Step
    {
        int32_t level;
        int32_t view;
    };
    // By the current view: where one step back leads and the level recorded for it.
    static constexpr Step kBack[C::kMainViewCount] = {{-1, 0}, {0, 0}, {1, 1}, {1, 1}, {3, 2}};
    // From view 4 the entry is {3, 2}: level 3 is recorded and view 2 placed. From there {1, 1}
    // records level 1 and places view 1. In view 0 the level is -1, so none is recorded and view 0
    // is built anew. A current view out of range is treated as view 0.
    const Step step = kBack[currentMainView >= 0 && currentMainView < C::kMainViewCount ? currentMainView : 0];
    if (step.level >= 0)
        GameGlobals::SetMainViewLevel(step.level);
    PlaceMainView(step.view);
}

void PanelManager::OpenPopupPanel(rt::Ref<rt::String> path)
{
    // Only the popup layer is cleared. A panel already open stays beneath, and since panelOpener
    // is not changed, closing the new popup leaves that panel open.
    ClearLayer(kPopupLayer, false);
    popupOnTop = true;
    rt::Ref<GameObject> root = RequireRoot();
    rt::Ref<GameObject> container = RootChild(C::InstanceName(C::kPopupContainerName));
    if (!container)
        container = UITools::InstantiateUnder(root, LoadPrefab(C::kPopupContainerPrefab));
    rt::Ref<GameObject> popup = UITools::InstantiateUnder(container, LoadPrefab(path));
    GetLayer(kPopupLayer)->Add(popup);
    StackAbove(popup, LiveTop(kPanelLayer));
}

void PanelManager::ClosePopupPanel(rt::Ref<GameObject> panel)
{
    // Whichever object asked, the open popup goes, and the panel opened over it with it.
    rt::Ref<GameObject> open = LiveTop(kPopupLayer);
    // Has to run before the popup layer is cleared, while the open popup is still known. With no
    // live popup recorded, the object passed in is checked instead.
    ClosePanelOpenedOver(open ? open.get() : panel.get());
    GetLayer(kPopupLayer)->Clear();
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(panel.get()));
    RequireRoot();
    if (rt::Ref<GameObject> container = RootChild(C::InstanceName(C::kPopupContainerName)))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(container.get()));
    Unload();
}

// Chooses the way to close from where the object hangs: the walk goes up through the parents, and
// meeting the popup container makes it a popup. Reaching the top without it, having no such
// container or passing a dead object leads to ClosePanel.
void PanelManager::CloseOpened(rt::Ref<GameObject> inside)
{
    rt::Ref<GameObject> container = RootChild(C::InstanceName(C::kPopupContainerName));
    bool inPopup = false;
    if (container && Alive(inside.get()))
        for (rt::Ref<OlvexEngine::Transform> node = inside->get_transform(); Alive(node.get()) && !inPopup;
             node = node->get_parent())
            inPopup = node.get() == container->get_transform().get();
    if (inPopup)
        ClosePopupPanel(inside);
    else
        ClosePanel(inside);
}

void PanelManager::ShowWaitingIndicator(int32_t seconds)
{
    Engine().Log(kWaitingLogLine);
    if (get_Instance())
    {
        // A new wait replaces the pending timeout: the earlier wait runs nothing.
        PanelManager* self = this;
        StartCoroutine(GameUtil::StartTimeout(rt::MakeDelegate<void()>([self] { self->OnWaitingTimeout(); }),
                                              static_cast<float>(seconds)));
    }
    // Waits are not counted: a second one reuses the indicator on screen, and a single
    // HideWaitingIndicator ends it for both.
    if (!Alive(waitingIndicator.get()))
        waitingIndicator = UITools::InstantiateUnder(FindUiRoot(), LoadPrefab(C::kWaitingIndicatorPrefab));
}

void PanelManager::HideWaitingIndicator()
{
    // The timer goes with the indicator; left running, it would report a timeout for a wait that
    // has already ended.
    GameUtil::CancelTimeout();
    if (Alive(waitingIndicator.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(waitingIndicator.get()));
    waitingIndicator = nullptr;
}

void PanelManager::OnWaitingTimeout()
{
    if (Alive(waitingIndicator.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(waitingIndicator.get()));
    waitingIndicator = nullptr;
    // With either marker in the scene the timeout shows no box and keeps the connection. The
    // running request is cancelled in both cases.
    if (!Alive(FindNamed(C::kBusyDialogMarker).get()) && !Alive(FindNamed(C::kDialogShrinkMarker).get()))
    {
        ShowMessageBox(ScreenText(kTimeoutTitle), ScreenText(kTimeoutText), true, ScreenText(kTimeoutCaption), nullptr);
        if (rt::Ref<NetManager> net = NetManager::get_Instance(); Alive(net.get()))
            net->Disconnect();
    }
    // The request the indicator stood for is given up with it.
    if (rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance(); Alive(runner.get()))
        runner->CancelCurrent();
    GameUtil::CancelTimeout();
    Unload();
}

rt::Ref<GameObject> PanelManager::EnsurePanelContainer()
{
    // Searches by name in the scene, where OpenPanel looks under the root. A container found is
    // returned with whatever it holds.
    rt::Ref<GameObject> container = FindNamed(C::InstanceName(C::kPanelContainerName));
    if (Alive(container.get()))
        return container;
    return UITools::InstantiateUnder(FindUiRoot(), LoadPrefab(C::kPanelContainerPrefab));
}

// Panels inside go with the container but stay listed in the panel layer until LiveTop trims them
// or the layer is cleared.
void PanelManager::DestroyPanelContainer()
{
    if (rt::Ref<GameObject> container = FindNamed(C::InstanceName(C::kPanelContainerName)); Alive(container.get()))
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(container.get()));
    Unload();
}

void PanelManager::QueueNotice(rt::Ref<rt::String> text)
{
    rt::Ref<NoticeTicker> ticker = NoticeTicker::get_Instance();
    // A notice needs a ticker in the scene. Callers that cannot promise one use the bridge, which
    // runs this call under Guarded.
    if (!ticker)
        rt::ThrowNullReference();
    ticker->Enqueue(text);
}

rt::Ref<GameObject> PanelManager::InstantiateUnderRoot()
{
    return UITools::InstantiateUnder(FindUiRoot(), LoadPrefab(C::kFramePrefab));
}

// ---- [Message box] ----

OLX_REGISTER(MessageBoxPanel, "", rt::kGameImageName)
{
    c.field("textLabel", &MessageBoxPanel::textLabel, rt::Public);
    c.field("actionButton", &MessageBoxPanel::actionButton, rt::Public);
    c.ctor(&MessageBoxPanel::ctor);
    c.method("Start", &MessageBoxPanel::Start);
    c.method("OnDestroy", &MessageBoxPanel::OnDestroy);
    c.method("OnClose", &MessageBoxPanel::OnClose);
}

void MessageBoxPanel::ctor()
{
    // Stands for "no action held"; Keep returns it for an empty function.
    heldAction = -1;
}

void MessageBoxPanel::Setup(rt::Ref<rt::String>, rt::Ref<rt::String> text, bool showButton, rt::Ref<rt::String> caption,
                            rt::Ref<Handler> onAction)
{
    textLabel->SetText(Localized(text));
    if (!showButton)
    {
        // Without a button there is no click, so caption and handler are dropped, and the box
        // stays until other code destroys it.
        actionButton->SetActive(false);
        return;
    }
    actionButton->SetActive(true);
    rt::Ref<OlvexEngine::Transform> captionChild = actionButton->get_transform()->Find(ScreenText(C::kCaptionChild));
    if (!Alive(captionChild.get()))
        return;
    captionChild->get_gameObject()->GetComponent<UILabel>()->SetText(Localized(caption));
    rt::Ref<UIInputHook> hook = HookOf(actionButton);
    // Combined, not assigned, so handlers already on the button stay. This must run before Start,
    // which adds the closing step at the end of the chain.
    hook->clickHandler = rt::Combine(hook->clickHandler.get(), onAction.get());
}

void MessageBoxPanel::Start()
{
    // Added after Setup's handler: the caller's handler runs first, then the box closes.
    if (Alive(actionButton.get()))
    {
        rt::Ref<UIInputHook> hook = HookOf(actionButton);
        hook->clickHandler = rt::Combine(hook->clickHandler.get(), rt::Bind(this, &MessageBoxPanel::OnClose));
    }
    ShrinkDialog(get_transform().get(), 0.6f, true, 0.7f);
}

void MessageBoxPanel::OnDestroy()
{
    if (Alive(actionButton.get()))
        if (rt::Ref<UIInputHook> hook = actionButton->GetComponent<UIInputHook>(); Alive(hook.get()))
            hook->clickHandler = nullptr;
    // Released here rather than on the click, so the kept function also goes when the box is
    // closed in some other way.
    BridgeActions::Release(heldAction);
    heldAction = -1;
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ShowNextBox(get_gameObject().get());
}

void MessageBoxPanel::OnClose(rt::Ref<GameObject>)
{
    PanelManager::DestroyAndUnload(get_gameObject());
}

// ---- [Confirm box] ----

OLX_REGISTER(ConfirmBoxPanel, "", rt::kGameImageName)
{
    c.field("okButton", &ConfirmBoxPanel::okButton, rt::Public);
    c.field("cancelButton", &ConfirmBoxPanel::cancelButton, rt::Public);
    c.field("textObject", &ConfirmBoxPanel::textObject, rt::Public);
    c.ctor(&ConfirmBoxPanel::ctor);
    c.method("Start", &ConfirmBoxPanel::Start);
    c.method("OnDestroy", &ConfirmBoxPanel::OnDestroy);
    c.method("OnDefaultCancel", &ConfirmBoxPanel::OnDefaultCancel);
}

void ConfirmBoxPanel::ctor()
{
    heldOk = -1;
    heldCancel = -1;
}

void ConfirmBoxPanel::SetText(rt::Ref<rt::String> text)
{
    textObject->GetComponent<UILabel>()->SetText(Localized(text));
}

// The handler replaces what the button had, and nothing here adds a closing step as the message
// box does. An OK handler must close the box itself, for instance through the bridge's ClosePopup.
void ConfirmBoxPanel::SetOkHandler(rt::Ref<Handler> handler)
{
    if (handler && Alive(okButton.get()))
        HookOf(okButton)->clickHandler = handler;
}

void ConfirmBoxPanel::SetCancelHandler(rt::Ref<Handler> handler)
{
    if (!Alive(cancelButton.get()))
        return;
    // A handler given here takes the place of the default, so it must also close the box itself.
    HookOf(cancelButton)->clickHandler = handler ? handler : rt::Bind(this, &ConfirmBoxPanel::OnDefaultCancel);
}

void ConfirmBoxPanel::OnDefaultCancel(rt::Ref<GameObject>)
{
    if (!PanelManager::get_Instance())
        rt::ThrowNullReference();
    // Goes by name, not by reference, and so takes the same path as a caller closing the box from
    // outside.
    PanelManager::CloseOverlayB();
}

void ConfirmBoxPanel::Start()
{
    ShrinkDialog(get_transform().get(), 0.6f, false, 0.6f);
}

void ConfirmBoxPanel::OnDestroy()
{
    BridgeActions::Release(heldOk);
    BridgeActions::Release(heldCancel);
    heldOk = heldCancel = -1;
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ShowNextBox(get_gameObject().get());
}

// ---- [Info box] ----

OLX_REGISTER(InfoBoxPanel, "", rt::kGameImageName)
{
    c.field("closeButton", &InfoBoxPanel::closeButton, rt::Public);
    c.field("actionButton", &InfoBoxPanel::actionButton, rt::Public);
    c.field("line1", &InfoBoxPanel::line1, rt::Public);
    c.field("line2", &InfoBoxPanel::line2, rt::Public);
    c.field("line3", &InfoBoxPanel::line3, rt::Public);
    c.field("line4", &InfoBoxPanel::line4, rt::Public);
    c.method("Start", &InfoBoxPanel::Start);
    c.method("OnClose", &InfoBoxPanel::OnClose);
}

void InfoBoxPanel::Setup(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3,
                         rt::Ref<rt::String> t4, rt::Ref<Handler> onAction)
{
    line1->SetText(Localized(t1));
    line2->SetText(Localized(t2));
    line3->SetText(Localized(t3));
    line4->SetText(Localized(t4));
    // Assigned as it is: a null handler leaves the action button without a click. The close button
    // is wired separately in Start.
    if (Alive(actionButton.get()))
        HookOf(actionButton)->clickHandler = onAction;
}

void InfoBoxPanel::Start()
{
    HookOf(closeButton)->clickHandler = rt::Bind(this, &InfoBoxPanel::OnClose);
}

void InfoBoxPanel::OnClose(rt::Ref<GameObject>)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        rt::ThrowNullReference();
    // Goes through the panel path, so besides this box the panel layer is emptied and the panel
    // container removed with what it holds.
    manager->ClosePanel(get_gameObject());
}

// ---- [Popup] ----

OLX_REGISTER(PopupPanel, "", rt::kGameImageName)
{
    c.field("closeButton", &PopupPanel::closeButton, rt::Public);
    c.method("Awake", &PopupPanel::Awake);
    c.method("Start", &PopupPanel::Start);
    c.method("OnClose", &PopupPanel::OnClose);
}

void PopupPanel::Awake()
{
    // Overwritten by each popup that wakes, so it refers to the newest one; OnClose does not reset
    // it.
    LastWoken = this;
}

void PopupPanel::Start()
{
    // A popup whose screen closes it by its own buttons (a back that first leaves an inner view)
    // has no close button of its own.
    if (Alive(closeButton.get()))
        HookOf(closeButton)->clickHandler = rt::Bind(this, &PopupPanel::OnClose);
}

void PopupPanel::OnClose(rt::Ref<GameObject>)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        rt::ThrowNullReference();
    // A popup the manager opened as its exclusive panel goes as that panel goes, with its container.
    rt::Ref<OlvexEngine::Transform> parent = get_transform()->get_parent();
    // The parent's name tells which container holds the popup. Without a parent it is closed as an
    // ordinary popup.
    if (Alive(parent.get()) &&
        rt::StringToUtf8(parent->get_gameObject()->get_name().get()) == C::InstanceName(C::kPanelContainerName))
        manager->ClosePanel(get_gameObject());
    else
        manager->ClosePopupPanel(get_gameObject());
}

// ---- [Bridge] ----

namespace
{
std::map<int32_t, std::function<void()>>& KeptActions()
{
    // A static inside the function is built on first use, so the map is ready whatever order the
    // globals of different files are set up in.
    static std::map<int32_t, std::function<void()>> actions;
    return actions;
}
// Numbers rise and are not handed out again after a release, so a late click finds nothing instead
// of another box's action.
int32_t s_NextAction = 0;

// Runs `body`; what the manager raises is logged (the operation ends there) and the caller goes on.
template <class F>
void Guarded(const char* what, F body)
{
    // Catches ManagedThrow alone; an exception of another type passes through to the caller.
    try
    {
        body();
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        OlvexEngine::Debug::LogError(rt::Ref<rt::Object>(
            ScreenText(std::string(what) + ": " + (message ? rt::StringToUtf8(message.get()) : std::string()))));
    }
}
} // namespace

int32_t BridgeActions::Keep(std::function<void()> action)
{
    // An empty function takes no entry. Its -1 becomes a null delegate in ClickHandler, and each
    // box then applies its own rule for null: a message box with a button still closes on the
    // click.
    if (!action)
        return -1;
    const int32_t id = s_NextAction++;
    KeptActions().emplace(id, std::move(action));
    return id;
}

void BridgeActions::Run(int32_t id)
{
    auto found = KeptActions().find(id);
    // The number has been released or was not given out: the click does nothing.
    if (found == KeptActions().end())
        return;
    // A copy: the action may close its box, which lets the kept one go.
    std::function<void()> action = found->second;
    action();
}

void BridgeActions::Release(int32_t id)
{
    // Erasing a key that is not in the map does nothing, so boxes release their numbers, -1
    // included, without checking.
    KeptActions().erase(id);
}

size_t BridgeActions::Count()
{
    return KeptActions().size();
}

// The delegate carries the number, not the function. Whatever the function captured is therefore
// freed by Release, even if a button still holds the delegate.
rt::Ref<Handler> BridgeActions::ClickHandler(int32_t id)
{
    if (id < 0)
        return nullptr;
    return rt::MakeDelegate<void(rt::Ref<GameObject>)>([id](rt::Ref<GameObject>) { BridgeActions::Run(id); });
}

// One bridge serves the whole run of the program. It stores no manager but asks for the current
// one on each call, so it keeps working when a scene brings a new manager.
PanelScreenBridge& PanelScreenBridge::Installed()
{
    static PanelScreenBridge bridge;
    return bridge;
}

void PanelScreenBridge::ShowMessageBox(const std::string& title, const std::string& message, bool showSecond,
                                       const std::string& caption, std::function<void()> onSecond)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    // Without a manager the message is dropped and onSecond does not run.
    if (!manager)
        return;
    Guarded("message box", [&] {
        // Kept before the box is made, because the click delegate needs the number. Until
        // heldAction is set the number belongs to this function, hence the release when making the
        // box fails.
        const int32_t held = BridgeActions::Keep(std::move(onSecond));
        rt::Ref<GameObject> box;
        try
        {
            box = manager->ShowMessageBox(ScreenText(title), ScreenText(message), showSecond, ScreenText(caption),
                                          BridgeActions::ClickHandler(held));
        }
        catch (...)
        {
            BridgeActions::Release(held);
            // Thrown on so that Guarded logs it and the lines after the try do not run on a null
            // box.
            throw;
        }
        // From here the box owns the number and its OnDestroy releases it.
        box->GetComponent<MessageBoxPanel>()->heldAction = held;
    });
}

std::string PanelScreenBridge::GetDeviceId()
{
    rt::Ref<rt::String> id = DeviceInfo::GetDeviceId();
    // A missing id reaches the caller as an empty string.
    return id ? rt::StringToUtf8(id.get()) : std::string();
}

void PanelScreenBridge::ShowConfirmBox(const std::string& title, const std::string& message,
                                       std::function<void()> onOk, std::function<void()> onCancel)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    Guarded("confirm box", [&] {
        const int32_t ok = BridgeActions::Keep(std::move(onOk));
        const int32_t cancel = BridgeActions::Keep(std::move(onCancel));
        rt::Ref<GameObject> box;
        try
        {
            box = manager->ShowConfirmBox(ScreenText(title), ScreenText(message), BridgeActions::ClickHandler(ok),
                                          BridgeActions::ClickHandler(cancel));
        }
        catch (...)
        {
            BridgeActions::Release(ok);
            BridgeActions::Release(cancel);
            throw;
        }
        // ShowConfirmBox returns null when there is no UI root. No box will then release the two
        // numbers, so it is done here. The message box needs no such branch, as it is made without
        // a root too.
        if (!box)
        {
            BridgeActions::Release(ok);
            BridgeActions::Release(cancel);
            return;
        }
        rt::Ref<ConfirmBoxPanel> panel = box->GetComponent<ConfirmBoxPanel>();
        // Ownership of both numbers passes to the box, whichever button is clicked: its OnDestroy
        // releases the pair.
        panel->heldOk = ok;
        panel->heldCancel = cancel;
    });
}

void PanelScreenBridge::QueueNotice(const std::string& text)
{
    Guarded("notice", [&] { PanelManager::QueueNotice(ScreenText(text)); });
}

void PanelScreenBridge::HideWaiting()
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        Guarded("waiting indicator", [&] { manager->HideWaitingIndicator(); });
}

void PanelScreenBridge::ShowWaiting(float timeoutSeconds)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        Guarded("waiting indicator", [&] {
            // The manager takes whole seconds. Rounding up keeps a wait from being cut short: 2.5
            // becomes 3, and 0.2 becomes 1 instead of 0.
            manager->ShowWaitingIndicator(static_cast<int32_t>(std::ceil(timeoutSeconds)));
        });
}

void PanelScreenBridge::CollectDeviceInfo()
{
    Guarded("device information", [] { DeviceInfo::Collect(); });
}

void PanelScreenBridge::ClosePopup()
{
    // Removes the confirm box, shown or still queued, not a panel of the popup layer. Handlers
    // passed to ShowConfirmBox can use it to close their box.
    Guarded("close popup", [] { PanelManager::CloseOverlayB(); });
}

void PanelScreenBridge::ClosePanel(OlvexEngine::GameObject* panel)
{
    Guarded("close panel", [&] {
        // With a manager, closing also empties the panel layer and removes the container; without
        // one only the object itself is destroyed.
        if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
            manager->ClosePanel(rt::Ref<GameObject>(panel));
        else if (Alive(panel))
            UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(panel));  // a scene without a manager
    });
}

void PanelScreenBridge::PlaySoundEffect(const std::string& name)
{
    if (rt::Ref<GameSoundPlayer> sounds = GameSoundPlayer::get_Instance())
        Guarded("sound effect", [&] { sounds->PlayEffect(ScreenText(name)); });
}

void PanelScreenBridge::OpenPanel(const std::string& path)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        Guarded("open panel", [&] { manager->OpenPanel(ScreenText(path)); });
}

void PanelScreenBridge::DestroyNamedObject(const std::string& name)
{
    Guarded("destroy object", [&] {
        // The name is used as given. The box lookups apply InstanceName first, so here the caller
        // passes the name the object has in the scene. Finding nothing is not an error.
        if (rt::Ref<GameObject> found = FindNamed(name); Alive(found.get()))
            UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(found.get()));
    });
}
