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
#include "Runtime/Objects/CommonStrings.h"
#include "Runtime/Objects/MessageHandler.h"

#include <cstdint>

class Component;
class GameObject;
class AwakeAfterLoadQueue;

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
    bool IsActiveInHierarchy();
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

private:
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

// Null outside the window between GameObject's initialize and cleanup callbacks.
ActiveGameObjectLists* GetActiveGameObjectLists();
// The system always runs in play mode.
inline bool IsInPlayMode() { return true; }
