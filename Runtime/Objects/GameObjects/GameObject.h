#pragma once
// GameObject and Component: a game object holds an ordered list of components (a transform
// first), owns the activation state of its part of the hierarchy, carries a layer, a tag and a
// name, keeps the process-wide lists of active game objects and delivers messages to its
// components.
//
// Owns: each game object's component array (under the game object's own label) and name; the
// two active lists (label BaseObject), created by GameObject's initialize callback and freed by
// its cleanup callback, which also destroys the message registry.
// Threads: main thread only; nothing is locked. Handlers called during message delivery and
// activation may add or remove components: the loops re-read the component count.
// Failures: a re-entrant activation of one game object and a layer outside 0..31 are refused
// with their messages and change nothing.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/CommonStrings.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Component;
class GameObject;
class AwakeAfterLoadQueue;
class Transform;

struct ComponentPair
{
    int32_t classID; // a copy of the component's class id bits
    Component* component;
};

// Membership of a game object in one of the active lists.
struct ActiveListNode
{
    ActiveListNode* previous;
    ActiveListNode* next;
    GameObject* owner;

    bool IsLinked() const { return next != nullptr; }
};

// Two circular lists of the game objects active in the hierarchy: tagged (m_Tag != 0) first.
struct ActiveGameObjectLists
{
    ActiveListNode tagged;
    ActiveListNode untagged;
};

// Serializer option: the component list of a game object, the m_GameObject of a component and
// the father and children of a transform are not transferred at all.
constexpr uint32_t kSerializeSkipHierarchy = 0x40;
// Serializer option on reads: references resolve for a loading thread.
constexpr uint32_t kSerializeResolveOnLoadingThread = 0x800000;
// Serializer option: references are file-local (else in-memory ids).
constexpr uint32_t kSerializeFileReferences = 0x1;

// Fields that hold an object pointer travel as references. Reads resolve the id they read
// (null when it does not resolve; for a loading thread under the file-reference and
// loading-thread options); the other kinds resolve only an id the reference remap changed.
template <class TransferFunction>
bool ResolvesOnLoadingThread(TransferFunction& transfer)
{
    const uint32_t flags = transfer.GetFlags();
    return transfer.IsReading() && (flags & kSerializeFileReferences) != 0 &&
           (flags & kSerializeResolveOnLoadingThread) != 0;
}

// An id naming an object of another class (a damaged file) resolves to null too: the field's
// users take the pointer as a T. Answers the ClassIDOfInstance of the object the pointer now
// holds (-1 for none, or when the pointer was left as it was), so a caller need not ask the
// object, which a load's reference seldom finds in the cache.
template <class T, class TransferFunction>
int ApplyTransferredReference(TransferFunction& transfer, T*& pointer, InstanceID id)
{
    if (!transfer.IsReading() && id == PPtr<T>(pointer).GetInstanceID())
        return -1;
    int classID = -1;
    Object* object = ResolveLoadedReference(id, ResolvesOnLoadingThread(transfer), classID);
    if (object != nullptr && classID < 0)
        classID = object->ClassIDOfInstance();
    if (object == nullptr || !IsDerivedFromClassID(classID, T::kClassID))
    {
        pointer = nullptr;
        return -1;
    }
    pointer = static_cast<T*>(object);
    return classID;
}

template <class T, class TransferFunction>
void TransferObjectPointer(TransferFunction& transfer, T*& pointer, const char* name, uint32_t metaFlags)
{
    PPtr<T> reference(pointer);
    transfer.Transfer(reference, name, metaFlags);
    ApplyTransferredReference(transfer, pointer, reference.GetInstanceID());
}

template <class T, class TransferFunction>
void TransferObjectPointerArray(TransferFunction& transfer, dynamic_array<T*>& pointers, const char* name,
                                uint32_t metaFlags)
{
    dynamic_array<PPtr<T>> references(kMemSerialization);
    references.reserve(pointers.size());
    for (T* pointer : pointers)
        references.push_back(PPtr<T>(pointer));
    transfer.Transfer(references, name, metaFlags);
    if (transfer.IsReading())
        pointers.resize_uninitialized(references.size());
    for (size_t i = 0; i < references.size(); ++i)
        ApplyTransferredReference(transfer, pointers[i], references[i].GetInstanceID());
}

class Component : public EditorExtension
{
public:
    static constexpr int kClassID = kClassID_Component;

    Component(int memoryLabel, ObjectCreationMode mode);

    void AwakeAfterLoad(int awakeMode) override { (void)awakeMode; }
    const char* GetObjectName() const override;
    void SetObjectName(const char* name) override;
    int ClassIDOfInstance() const override { return kClassID; }

    virtual int MessageMaskOfInterest() const { return 0; }
    virtual void OnMessageMaskChanged(int mask) { (void)mask; }
    virtual void WillBeRemoved() {}
    virtual void OnDeactivated(int deactivationMode) { (void)deactivationMode; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    void DispatchMessage(const MessageIdentifier& message, MessageData& data);

    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "Component"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    GameObject* m_GameObject;
};

class GameObject : public EditorExtension
{
public:
    static constexpr int kClassID = kClassID_GameObject;
    static constexpr uint8_t kActiveNotComputed = 255;

    GameObject(int memoryLabel, ObjectCreationMode mode);
    ~GameObject() override;

    void AwakeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    const char* GetObjectName() const override { return m_Name.c_str(); }
    void SetObjectName(const char* name) override;
    void ApplyHideFlags(int flags) override;
    int ClassIDOfInstance() const override { return kClassID; }

    // Components.
    void AddComponentInternal(Component* component);
    void AppendComponentNoNotify(Component* component);
    void RemoveComponentAtIndex(int index);
    void SwapComponents(int a, int b);
    // Leaves exactly one Transform or RectTransform, at index 0, merging the surplus into it;
    // called right after one was added (preferLaterTransform when the added one is a Transform).
    static void CheckTransformComponents(GameObject* go, bool preferLaterTransform);
    int GetComponentIndex(const Component* component) const;
    int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
    Component* GetComponentAtIndex(int index) const { return m_Component[index].component; }
    int GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    Component* FindComponentExact(int classID) const;
    Component* FindComponentDerivedFrom(int classID) const;
    Component* FindTransform() const;
    int CountComponentsDerivedFrom(int classID) const;

    // Activation.
    bool IsActive() const { return m_IsActive; }
    // The cached answer inline (every per-frame call asks); the walk up the fathers out of line.
    bool IsActiveInHierarchy()
    {
        return m_ActiveCache != kActiveNotComputed ? m_ActiveCache != 0 : ComputeActiveInHierarchy();
    }
    void SetActive(bool active);
    void Activate();
    void Deactivate(int deactivationMode);
    void RefreshActivation();
    void ActivateAwakeRecursive(int deactivationMode);
    void ActivateRecursive(int deactivationMode, AwakeAfterLoadQueue& queue);
    bool IsActivating() const { return m_ActivationInProgress; }

    // Layer, tag, name, hide flags.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    static void CopyFieldsForClone(const GameObject& source, GameObject& target);

    // Messages and notifications.
    void DispatchMessage(const MessageIdentifier& message, MessageData& data);
    bool HasMessageReceiver(const MessageIdentifier& message);
    void UpdateMessageMask();
    int GetMessageMask() const { return m_MessageMask; }
    void NotifyWillBeDestroyed();
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }

    void UpdateActiveListMembership();
    const ActiveListNode& GetActiveListNode() const { return m_ActiveNode; }

    static void InitializeClass();
    static void CleanupClass();

    // Serialized layout, version 4: m_Component (class id and reference per entry), m_Layer,
    // m_Name, m_Tag, m_IsActive. Older data of a file reads as active.
    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "GameObject"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    bool ComputeActiveInHierarchy();
    // One game object of an activation pass while its children are visited.
    struct ActivationStep
    {
        GameObject* go;
        Transform* transform;
        int nextChild;
        bool now;
        bool changed;
    };
    bool BeginActivation(ActivationStep& step);
    void FinishActivation(const ActivationStep& step, int deactivationMode, AwakeAfterLoadQueue& queue);
    void UnlinkFromActiveList();

    dynamic_array<ComponentPair> m_Component;
    uint32_t m_Layer;
    uint16_t m_Tag;
    bool m_IsActive;
    uint8_t m_ActiveCache;
    bool m_BeingDestroyed;
    bool m_ActivationInProgress;
    int32_t m_MessageMask;
    SharedConstString m_Name;
    ActiveListNode m_ActiveNode;
};

// One entry of the stored component list: the class id, then the reference (16 bytes in the
// stream forms: int32 class id, int32 file id, int64 path id).
struct ComponentReference
{
    int32_t first;
    PPtr<Component> second;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first", 0);
        transfer.Transfer(second, "second", 0);
    }
};

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    if ((transfer.GetFlags() & kSerializeSkipHierarchy) == 0)
        TransferObjectPointer(transfer, m_GameObject, "m_GameObject", 0x10041);
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    EditorExtension::Transfer(transfer);
    transfer.SetVersion(4);
    if ((transfer.GetFlags() & kSerializeSkipHierarchy) == 0)
    {
        dynamic_array<ComponentReference> entries(kMemSerialization);
        entries.reserve(m_Component.size());
        for (const ComponentPair& pair : m_Component)
            entries.push_back(ComponentReference{pair.classID, PPtr<Component>(pair.component)});
        transfer.Transfer(entries, "m_Component", 0x10041);
        if (transfer.IsReading())
            m_Component.resize_uninitialized(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const int classOfComponent =
                ApplyTransferredReference(transfer, m_Component[i].component, entries[i].second.GetInstanceID());
            // Lookups by class id cast what they find: a stored class id the component does not
            // derive from gives way to the component's own.
            if (transfer.IsReading())
            {
                m_Component[i].classID = entries[i].first;
                if (m_Component[i].component != nullptr && !IsDerivedFromClassID(classOfComponent, entries[i].first))
                    m_Component[i].classID = classOfComponent;
            }
        }
    }
    transfer.Transfer(m_Layer, "m_Layer", 0);
    TransferSharedName(transfer, m_Name, "m_Name", 0);
    transfer.Transfer(m_Tag, "m_Tag", 0);
    transfer.Transfer(m_IsActive, "m_IsActive", 0);
    // Game objects of files written before the active flag counted are active.
    if constexpr (requires { transfer.IsStoredVersionAtMost(3); })
        if (transfer.IsStoredVersionAtMost(3) && IsPersistent())
            m_IsActive = true;
}

// Null outside the window between GameObject's initialize and cleanup callbacks.
ActiveGameObjectLists* GetActiveGameObjectLists();
// The system always runs in play mode.
inline bool IsInPlayMode() { return true; }
