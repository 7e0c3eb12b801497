/*
 * Manages a game object's components, its activation, its place in the active lists and the
 * messages sent to its components. Activation walks the transform hierarchy, recomputes each
 * cached state, deactivates components during the walk and awakens the others from a queue
 * afterwards. Adding or removing a component changes the list first, then sends a message, then
 * recomputes the message mask. Handlers may change the component list or destroy the game object
 * while a message is being delivered, so the loops work by index and each delivery is recorded in
 * a per-thread chain that the destructor marks.
 */
#include "Runtime/Objects/GameObjects/GameObject.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Serialize/ConvertingRead.h"

namespace
{
ActiveGameObjectLists* s_ActiveLists = nullptr;

// An empty circular list points at itself, so linking and unlinking need no null checks. The null
// owner tells the head apart from a game object's node.
void InitListHead(ActiveListNode& head)
{
    head.previous = &head;
    head.next = &head;
    head.owner = nullptr;
}

// The message passes running on this thread, innermost first: a handler may destroy the game
// object whose components it is walking, and the pass must not read its list afterwards.
struct DispatchInProgress
{
    const GameObject* go;
    bool destroyed;
    DispatchInProgress* outer;
};
thread_local DispatchInProgress* t_Dispatches = nullptr;

// The record lives in the stack frame of the running delivery. Scopes end in reverse order, so
// restoring the outer pointer always removes the innermost pass.
struct ScopedDispatch
{
    explicit ScopedDispatch(const GameObject* go) : pass{go, false, t_Dispatches} { t_Dispatches = &pass; }
    ~ScopedDispatch() { t_Dispatches = pass.outer; }
    DispatchInProgress pass;
};

// The node must not be in a list already. Its own links are set while head.next still names the
// old first node: adding B to a list holding A gives B, A.
void LinkAtHead(ActiveListNode& head, ActiveListNode& node)
{
    node.previous = &head;
    node.next = head.next;
    head.next->previous = &node;
    head.next = &node;
}
} // namespace

ActiveGameObjectLists* GetActiveGameObjectLists() { return s_ActiveLists; }

void GameObject::InitializeClass()
{
    // A second call would replace the heads that linked nodes still point at.
    if (s_ActiveLists != nullptr)
        return;
    s_ActiveLists = OLVEX_NEW(ActiveGameObjectLists, kMemBaseObject)();
    InitListHead(s_ActiveLists->tagged);
    InitListHead(s_ActiveLists->untagged);
}

void GameObject::CleanupClass()
{
    DestroyMessageRegistry();
    OLVEX_DELETE(s_ActiveLists, kMemBaseObject);
    s_ActiveLists = nullptr;
}

// --- Component ---------------------------------------------------------------------------------

Component::Component(int memoryLabel, ObjectCreationMode mode) : EditorExtension(memoryLabel, mode), m_GameObject(nullptr)
{
}

const char* Component::GetObjectName() const
{
    // A component has no name of its own: it shows its game object's name, or its class name while
    // unattached.
    return m_GameObject != nullptr ? m_GameObject->GetObjectName() : Object::GetClassName(this);
}

void Component::SetObjectName(const char* name)
{
    // Renames the whole game object; without one the name is dropped.
    if (m_GameObject != nullptr)
        m_GameObject->SetObjectName(name);
}

void Component::DispatchMessage(const MessageIdentifier& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->DispatchMessage(message, data);
}

// --- GameObject --------------------------------------------------------------------------------

GameObject::GameObject(int memoryLabel, ObjectCreationMode mode)
    : EditorExtension(memoryLabel, mode), m_Component(memoryLabel), m_Layer(0), m_Tag(0), m_IsActive(false),
      m_ActiveCache(kActiveNotComputed), m_BeingDestroyed(false), m_ActivationInProgress(false), m_MessageMask(0),
      m_ActiveNode{nullptr, nullptr, this}
{
    m_Name.SetEmpty();
}

GameObject::~GameObject()
{
    // Nested deliveries can walk the same game object, so every matching pass is marked, not just
    // the innermost.
    for (DispatchInProgress* pass = t_Dispatches; pass != nullptr; pass = pass->outer)
        if (pass->go == this)
            pass->destroyed = true;
    UnlinkFromActiveList();
}

void GameObject::AwakeAfterLoad(int awakeMode)
{
    // A damaged file may list a component that is missing or owned by another game object; every
    // walk over the list expects live components that name this owner. Every object a load
    // reads is awakened in mode 3; mode 0 covers objects read some other way.
    if (awakeMode == 0 || awakeMode == kAwakeLoadedFromFile)
    {
        const size_t listed = m_Component.size();
        size_t kept = 0;
        // Compacts in place and keeps the order: kept never passes i, so no unread entry is
        // overwritten. For A, null, B the list becomes A, B and one entry is reported as dropped.
        for (size_t i = 0; i < listed; ++i)
            if (m_Component[i].component != nullptr && m_Component[i].component->GetGameObjectPtr() == this)
                m_Component[kept++] = m_Component[i];
        m_Component.resize_uninitialized(kept);
        if (kept != listed)
            OLVEX_ERROR_OBJECT(GetInstanceID(),
                               "Game object '%s': %d component entries read from the file were missing or owned "
                               "elsewhere and were dropped.",
                               GetObjectName(), static_cast<int>(listed - kept));
    }
    UpdateMessageMask();
    UpdateActiveListMembership();
}

// Name, components and the active flag keep their values.
void GameObject::ResetToDefaults()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetObjectName(const char* name)
{
    m_Name.Assign(name, MemoryLabelOf());
}

void GameObject::ApplyHideFlags(int flags)
{
    Object::ApplyHideFlags(flags);
    // The qualified call runs Object's own version, bypassing any override in the component's
    // class.
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->Object::ApplyHideFlags(flags);
}

// --- Components --------------------------------------------------------------------------------

void GameObject::AddComponentInternal(Component* component)
{
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    component->Object::ApplyHideFlags(GetHideFlags());
    // The owner is set before the component awakens, because awakening may ask it for its state,
    // as Behaviour does to decide on its manager registration.
    component->SetGameObjectInternal(this);
    component->AwakeAfterLoad(IsActiveInHierarchy() ? 8 : 0);
    MessageData data = MessageData::Of(kClassID_Component, component);
    // The new component is already listed and awake here, so it can receive this message itself.
    // The mask is computed afterwards and so includes whatever the handlers changed.
    DispatchMessage(kOnDidAddComponent, data);
    UpdateMessageMask();
}

// The caller has to see to awakening, the message and the mask; AwakeAfterLoad on the game object
// recomputes the mask but does not awaken the components.
void GameObject::AppendComponentNoNotify(Component* component)
{
    m_Component.push_back(ComponentPair{component->GetClassID(), component});
    component->SetGameObjectInternal(this);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Component.size())
        return;
    // The component is detached, not deleted. Handlers see a list without it, while the message
    // still carries its pointer, which is null if the entry was empty.
    Component* removed = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);
    MessageData data = MessageData::Of(kClassID_Component, removed);
    DispatchMessage(kOnDidRemoveComponent, data);
    UpdateMessageMask();
}

// Sends nothing and leaves the mask alone: the mask combines all components with OR, so order does
// not affect it.
void GameObject::SwapComponents(int a, int b)
{
    const int count = GetComponentCount();
    if (a < 0 || b < 0 || a >= count || b >= count)
        return;
    const ComponentPair held = m_Component[a];
    m_Component[a] = m_Component[b];
    m_Component[b] = held;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return static_cast<int>(i);
    return -1;
}

Component* GameObject::FindComponentExact(int classID) const
{
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == classID)
            return pair.component;
    return nullptr;
}

// Returns the first match in list order, the exact class included. It relies on the derivation
// matrix and finds nothing before that is built.
Component* GameObject::FindComponentDerivedFrom(int classID) const
{
    for (const ComponentPair& pair : m_Component)
        if (IsDerivedFromClassID(pair.classID, classID))
            return pair.component;
    return nullptr;
}

Component* GameObject::FindTransform() const
{
    // Compares the two ids directly, so this works without the derivation matrix.
    for (const ComponentPair& pair : m_Component)
        if (pair.classID == kClassID_Transform || pair.classID == kClassID_RectTransform)
            return pair.component;
    return nullptr;
}

int GameObject::CountComponentsDerivedFrom(int classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        if (IsDerivedFromClassID(pair.classID, classID))
            ++count;
    return count;
}

// --- Activation --------------------------------------------------------------------------------

bool GameObject::ComputeActiveInHierarchy()
{
    // Up the fathers until one answers, without recursion (a file decides the depth); then every
    // active game object on the way takes that answer.
    dynamic_array<GameObject*> waiting(kMemTempAlloc);
    GameObject* go = this;
    bool answer;
    for (;;)
    {
        // A cached value already accounts for everything above that game object, so the climb can
        // stop here.
        if (go->m_ActiveCache != kActiveNotComputed)
        {
            answer = go->m_ActiveCache != 0;
            break;
        }
        const bool active = go->m_IsActive && !go->IsPersistent(); // an object of a file is never active
        // Stores the object's own state for now. If the climb goes on, the final loop overwrites
        // it with the answer from above.
        go->m_ActiveCache = active ? 1 : 0;
        Transform* transform = static_cast<Transform*>(go->FindTransform());
        GameObject* father = transform != nullptr && transform->GetParent() != nullptr
                                 ? transform->GetParent()->GetGameObjectPtr()
                                 : nullptr;
        // An inactive game object settles the answer whatever its fathers say, and a root has none
        // to ask.
        if (father == nullptr || !active)
        {
            answer = active;
            break;
        }
        waiting.push_back(go);
        go = father;
    }
    // With active C under active B under root A, asking C makes C and B wait, and both take A's
    // answer. If B is inactive, only C waits, takes 0, and A is never consulted.
    for (GameObject* below : waiting)
        below->m_ActiveCache = answer ? 1 : 0;
    // This object either gave the answer itself or was among those waiting, so its cache is filled
    // by now.
    return m_ActiveCache != 0;
}

void GameObject::SetActive(bool active)
{
    if (active)
        Activate();
    else
        Deactivate(0);
}

void GameObject::Activate()
{
    if (IsActiveInHierarchy())
        return;
    // Under an inactive father just the flag takes effect: the walk still runs, but the state in
    // the hierarchy stays inactive until the father is activated.
    m_IsActive = true;
    ActivateAwakeRecursive(0);
}

void GameObject::Deactivate(int deactivationMode)
{
    // Tested before the flag is cleared, since afterwards the answer would be false. An object
    // already inactive in the hierarchy has nothing below it to switch off, so the flag is enough.
    if (IsActiveInHierarchy())
    {
        m_IsActive = false;
        ActivateAwakeRecursive(deactivationMode);
    }
    else
        m_IsActive = false;
}

void GameObject::RefreshActivation()
{
    // Without a cached state there is no earlier answer to refresh.
    if (m_ActiveCache != kActiveNotComputed)
        ActivateAwakeRecursive(0);
}

void GameObject::ActivateAwakeRecursive(int deactivationMode)
{
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Components are awakened after the whole walk, so each finds the entire subtree in its new
    // state. OnDeactivated calls, by contrast, happen during the walk.
    ActivateRecursive(deactivationMode, queue);
    queue.AwakeAll(8);
}

bool GameObject::BeginActivation(ActivationStep& step)
{
    if (m_ActivationInProgress)
    {
        OLVEX_ERROR_OBJECT(GetInstanceID(), "GameObject is already being activated or deactivated.");
        return false;
    }
    // Stays set until FinishActivation, so a callback that tries to switch this game object in the
    // meantime is refused.
    m_ActivationInProgress = true;
    const uint8_t old = m_ActiveCache;
    step.go = this;
    step.transform = static_cast<Transform*>(FindTransform());
    step.nextChild = 0;
    // A state never computed counts as changed whatever the result, so components of a new game
    // object are notified the first time.
    if (old == kActiveNotComputed)
    {
        step.now = IsActiveInHierarchy();
        step.changed = true;
    }
    else
    {
        // Clearing the cache forces a new answer, which is compared with the old one: 1 then 0 is
        // a change, 1 then 1 is not.
        m_ActiveCache = kActiveNotComputed;
        step.now = IsActiveInHierarchy();
        step.changed = (old != 0) != step.now;
    }
    return true;
}

void GameObject::FinishActivation(const ActivationStep& step, int deactivationMode, AwakeAfterLoadQueue& queue)
{
    if (step.changed)
    {
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].component;
            if (component == nullptr)
                continue;
            if (step.now)
            {
                // The owner is set again before queueing, so the component can reach its game
                // object when it awakens.
                component->SetGameObjectInternal(this);
                queue.Add(component);
            }
            else
                component->OnDeactivated(deactivationMode);
        }
        if (step.now)
            UpdateActiveListMembership();
        else
            UnlinkFromActiveList();
    }
    // Cleared even when nothing changed, as BeginActivation set it in either case.
    m_ActivationInProgress = false;
}

void GameObject::ActivateRecursive(int deactivationMode, AwakeAfterLoadQueue& queue)
{
    // Children first, whether or not their father changed; an explicit stack, as a file decides
    // how deep the hierarchy is.
    dynamic_array<ActivationStep> steps(kMemTempAlloc);
    ActivationStep first;
    if (!BeginActivation(first))
        return;
    steps.push_back(first);
    while (!steps.empty())
    {
        ActivationStep& top = steps.back();
        // States are computed from the top down, so a child reads its father's new state, but
        // steps finish from the bottom up. For A with children B and C the order is begin A, begin
        // B, finish B, begin C, finish C, finish A.
        if (top.transform != nullptr && top.nextChild < top.transform->GetChildrenCount())
        {
            // The index advances before the push, because growing the array may move the steps and
            // leave top dangling.
            GameObject* child = top.transform->GetChild(top.nextChild++)->GetGameObjectPtr();
            ActivationStep next;
            // A child that refuses is skipped together with its subtree; its siblings are still
            // visited.
            if (child != nullptr && child->BeginActivation(next))
                steps.push_back(next);
            continue;
        }
        // Copied because pop_back ends the life of the element top refers to.
        const ActivationStep done = top;
        steps.pop_back();
        done.go->FinishActivation(done, deactivationMode, queue);
    }
}

// --- Layer, tag, active lists ------------------------------------------------------------------

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        OLVEX_ERROR("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData data;
    DispatchMessage(kOnLayersChanged, data);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // The tag decides which list the node belongs in, so it is linked again after the change.
    // Receivers get the same message as for a layer change.
    UpdateActiveListMembership();
    MessageData data;
    DispatchMessage(kOnLayersChanged, data);
}

void GameObject::CopyFieldsForClone(const GameObject& source, GameObject& target)
{
    target.m_Layer = source.m_Layer;
    target.m_Tag = source.m_Tag;
    target.m_IsActive = source.m_IsActive;
    target.m_Name = source.m_Name;
    // The clone may have a different father, so the source's cached state cannot be reused.
    // Components, mask and list node are not copied.
    target.m_ActiveCache = kActiveNotComputed;
}

void GameObject::UnlinkFromActiveList()
{
    if (!m_ActiveNode.IsLinked())
        return;
    m_ActiveNode.previous->next = m_ActiveNode.next;
    m_ActiveNode.next->previous = m_ActiveNode.previous;
    // Null links mark the node as unlinked, which makes a repeated call harmless.
    m_ActiveNode.previous = nullptr;
    m_ActiveNode.next = nullptr;
}

void GameObject::UpdateActiveListMembership()
{
    // Unlinking first lets a node switch lists. An active game object moves to the head of its
    // list even if it was already in it.
    UnlinkFromActiveList();
    if (s_ActiveLists == nullptr || !IsActiveInHierarchy())
        return;
    LinkAtHead(m_Tag != 0 ? s_ActiveLists->tagged : s_ActiveLists->untagged, m_ActiveNode);
}

// --- Messages ----------------------------------------------------------------------------------

void GameObject::DispatchMessage(const MessageIdentifier& message, MessageData& data)
{
    if (!HasMessageRegistry())
        return;
    const MessageHandlerTable& table = GetMessageHandlerTable();
    ScopedDispatch scope(this);
    size_t i = 0;
    while (i < m_Component.size())
    {
        // A copy, because the handler may reallocate or shift the array while it runs.
        const ComponentPair entry = m_Component[i];
        if (!table.HasReceiver(entry.classID, message.messageID))
        {
            ++i;
            continue;
        }
        table.HandlerFor(entry.classID, message.messageID)(entry.component, message.messageID, data);
        // Nothing of this game object may be touched any more; the scope's destructor uses only
        // its own record.
        if (scope.pass.destroyed)
            return;
        // A handler may remove components: continue after the one just called wherever it
        // now is; when it was itself removed, the next one has moved into its slot.
        if (i < m_Component.size() && m_Component[i].component == entry.component)
            ++i;
        else
        {
            // In A, B, C at index 1, if B's handler removes A, B is found at 0 and delivery goes
            // on at 1 with C. If B removes itself, the search gives -1 and index 1 already holds
            // C.
            const int moved = GetComponentIndex(entry.component);
            if (moved >= 0)
                i = static_cast<size_t>(moved) + 1;
        }
    }
}

bool GameObject::HasMessageReceiver(const MessageIdentifier& message)
{
    if (!HasMessageRegistry())
        return false;
    const MessageHandlerTable& table = GetMessageHandlerTable();
    for (const ComponentPair& pair : m_Component)
    {
        if (!table.HasReceiver(pair.classID, message.messageID))
            continue;
        if (table.HasHandler(pair.classID, message.messageID))
            return true;
        // A receiver without a handler of its own counts only if the message may go to scripts and
        // its fallback query accepts it.
        if ((message.options & kSendToScripts) != 0)
            if (MessageReceiverQuery query = table.FallbackQueryFor(pair.classID))
            {
                MessageData empty;
                if (query(pair.component, message.messageID, empty))
                    return true;
            }
    }
    return false;
}

void GameObject::UpdateMessageMask()
{
    const int32_t old = m_MessageMask;
    // Zeroed first, so a game object being destroyed ends with an empty mask and notifies nobody.
    m_MessageMask = 0;
    if (m_BeingDestroyed)
        return;
    int32_t mask = 0;
    for (const ComponentPair& pair : m_Component)
        if (pair.component != nullptr)
            mask |= pair.component->MessageMaskOfInterest();
    m_MessageMask = mask;
    // Masks 1 and 4 combine to 5. Components hear of it only when the result differs from the
    // previous mask.
    if (mask != old)
        for (size_t i = 0; i < m_Component.size(); ++i)
            if (Component* component = m_Component[i].component)
                component->OnMessageMaskChanged(mask);
}

void GameObject::NotifyWillBeDestroyed()
{
    // Set before the loop, so a mask update triggered by WillBeRemoved stops early.
    m_BeingDestroyed = true;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Component* component = m_Component[i].component)
            component->WillBeRemoved();
}

OLVEX_IMPLEMENT_SERIALIZE(Component)
OLVEX_IMPLEMENT_SERIALIZE(GameObject)
