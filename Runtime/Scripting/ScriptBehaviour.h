#pragma once
// ScriptBehaviour (class 114, base Behaviour): the native half of every script component and
// scriptable object. It holds its script asset, the managed instance (the object's managed link),
// the shared ScriptClassCache with its method slots, its coroutines and its places in the
// per-phase lists, and turns the engine's life-cycle calls, phases and messages into calls of the
// script's methods. A scriptable object is a ScriptBehaviour without a game object whose cache kind
// is 1.
//
// The instance is "alive" while its wrapper still points back at this object (destruction clears
// the pointer); every sequence of script calls stops as soon as it is not. A persistent
// state-machine-behaviour asset that is not shared between animators is "inert": nothing calls
// its script.
//
// Threads: main thread, except ManagedObjectForInstanceId (loading thread, under the object lock).
// Failures: managed exceptions are logged with the behaviour's (or the instance's) instance id and
// never reach engine code; an exception in "Awake" disables the behaviour. Reports go through
// ReportLogEntry: warnings 512 (missing or unusable scripts), errors 1 (call-time).

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <string>

class ScriptAsset;
class ScriptClassCache;
struct ObjectGUIState;
class Coroutine;
struct MessageData;

class ScriptBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_ScriptBehaviour;

    ScriptBehaviour(int memoryLabel, ObjectCreationMode mode);
    ~ScriptBehaviour() override;

    // Object and Component overrides.
    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ResetWithScriptCallback() override {} // a script's "Reset" is never called
    const char* GetObjectName() const override;
    void SetObjectName(const char* name) override;
    int ClassIDOfInstance() const override { return kClassID; }
    bool IsScriptInstance() const override { return true; }
    int MessageMaskOfInterest() const override;
    void WillBeRemoved() override;
    void OnDeactivated(int deactivationMode) override;
    // Phase calls: cached slots 0, 2, 1.
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "ScriptBehaviour"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // --- Script and instance -------------------------------------------------------------------
    void CreateInstance(ScriptClass klass, rt::Object* existing, ScriptAsset* script);
    // `held` is the script asset of that id when the caller has it already: the objects of a load
    // sit in the loading table, where Script() does not look, until they are integrated.
    void SetScript(InstanceID scriptID, rt::Object* existing, ScriptAsset* held = nullptr);
    void RebuildInstance(ScriptClass klass, rt::Object* existing);
    void RebuildInstance(ScriptClass klass, rt::Object* existing, ScriptAsset* script);
    void SetClass(ScriptClass klass, rt::Object* existing);
    void CopyScriptFrom(ScriptBehaviour& source);
    // Object::ResetToDefaults, ResetWithScriptCallback, then AwakeAfterLoad with mode 4.
    static void FinishCreation(Object& object);

    InstanceID ScriptID() const { return m_Script; }
    ScriptAsset* Script() const;
    ScriptClassCache* Cache() const { return m_Cache; }
    ScriptClass GetScriptClass() const;
    int ScriptKind() const;
    rt::Object* Instance() const { return GetManagedWrapper(); }
    bool HasInstance() const { return GetManagedWrapper() != nullptr; }
    bool IsInstanceAlive() const;
    bool IsInert() const;
    bool IsDestroying() const { return m_Destroying != 0; }
    bool WasAwakeCalled() const { return m_AwakeCalled != 0; }
    bool WasStarted() const { return m_Started != 0; }
    ScriptMethod Slot(int slot) const;
    const std::string& Name() const { return m_Name; }

    // --- Calls -----------------------------------------------------------------------------------
    // Invokes without arguments, logging an exception with the instance id; false when it raised.
    bool CallNoArgs(ScriptMethod method);
    // A parameterless method of that name (static or instance) in the class or its parents.
    bool CallMethodByName(const char* name);
    // The instance method of that name in the script class or its parents; empty without instance.
    ScriptMethod FindMethod(const char* name) const;
    // The core of SendMessage: checks and converts the one argument; no exception logging.
    rt::Object* CallMethodWithArgument(ScriptMethod method, rt::Object* argument, ScriptException** exception);
    // CallMethodWithArgument, then a coroutine for an enumerator result; exceptions logged.
    rt::Object* CallMethod(ScriptMethod method, rt::Object* argument);
    // The result as a coroutine carrying the method's name when the method returns IEnumerator.
    Coroutine* StartCoroutineIfEnumerator(ScriptMethod method, rt::Object* result);
    std::string ScriptClassNameForMessages() const;
    void HandleMessage(int messageIndex, MessageData& data);
    bool CanHandleMessage(int messageIndex) const;
    // Sets started and calls "Main" then "Start" once.
    void EnsureStarted();
    // The render loop's OnRenderObject call (slot 6).
    void CallRenderObject();
    // The camera's image filter: "OnRenderImage" with the managed wrappers of the two textures
    // (nothing when inert or without instance; starts the behaviour first).
    void CallRenderImage(Object* source, Object* destination);
    // For unused-asset collection: true when nothing is left to run.
    bool DisableBeforeUnload();

    // --- Immediate-mode GUI ----------------------------------------------------------------------
    // One OnGUI call through the GUI module; true when the event came back used. False without the
    // module, an instance or an OnGUI method.
    bool RunOnGUI(int layoutType, int skinMode);
    // The control-id state of the behaviour's GUI, made on first use; null without the module.
    ObjectGUIState* GetObjectGUIState();
    bool UsesGUILayout() const { return m_UseGUILayout != 0; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use ? 1 : 0; }

    // --- Coroutines ----------------------------------------------------------------------------
    rt::Object* StartCoroutineWithEnumerator(rt::Object* enumerator);
    rt::Object* StartCoroutineByName(const char* name, rt::Object* argument);
    void StopCoroutineByName(const char* name);
    void StopAllCoroutines();
    Coroutine*& CoroutineListHead() { return m_Coroutines; }
    int CoroutineCount() const;

    // The managed object for an object reference being read (loading thread with option 0x800000).
    static rt::Object* ManagedObjectForInstanceId(InstanceID id, uint32_t transferOptions);

private:
    template <int kSlot>
    void CallCachedMessage();
    void ReleaseCache();
    void UnlinkLists();
    bool CallSlot(int slot);
    bool IsActiveOnGameObject() const;

    // What every per-frame call reads comes first, beside the base's wrapper and game object
    // (the flags fill the base's tail): the behaviour's part of the call in its first 64 bytes.
    uint8_t m_AwakeCalled = 0;
    uint8_t m_Started = 0;
    uint8_t m_UseGUILayout = 1;
    uint8_t m_Destroying = 0;
    uint8_t m_StateMachineOnly = 0; // the cache's class is a state-machine behaviour not shared between animators
    const ScriptMethod* m_Methods = nullptr; // at least every fixed slot when set
    ScriptClassCache* m_Cache = nullptr;
    int m_MethodCount = 0;
    InstanceID m_Script = 0;
    std::string m_Name;
    Coroutine* m_Coroutines = nullptr;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    BehaviourListNode m_GUINode;
    BehaviourListNode m_RenderObjectNode;
    ObjectGUIState* m_GUIState = nullptr;
};

template <class TransferFunction>
void ScriptBehaviour::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    PPtr<ScriptAsset> script(m_Script);
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(m_Name, "m_Name");
    if (transfer.IsReading())
        SetScript(script.GetInstanceID(), nullptr);
    if (HasInstance())
        SerializeManagedFields(transfer, Instance(), GetScriptClass(), m_Cache);
}

// What the audio area does with a behaviour's script filter; it installs them (none: no audio).
// setBypass runs when the behaviour is enabled (false: the filter is made first when the script
// reads audio) or disabled (true); release when the behaviour goes.
struct ScriptAudioFilterHooks
{
    void (*setBypass)(ScriptBehaviour& behaviour, bool bypass);
    void (*release)(ScriptBehaviour& behaviour);
};
void SetScriptAudioFilterHooks(const ScriptAudioFilterHooks* hooks);

// What the rendering area does with a behaviour whose script handles "OnRenderImage": add makes
// it an image filter of the camera on its game object (none: nothing), with the method's
// ImageEffectTransformsToLDR and ImageEffectOpaque attributes; remove takes it off again. A script
// with "OnRenderObject" is linked into the cameras' object-render list while it is in its managers
// and unlinked when it leaves them. The rendering area installs them (none: no cameras).
struct ScriptImageFilterHooks
{
    void (*add)(ScriptBehaviour& behaviour, bool transformsToLdr, bool opaque);
    void (*remove)(ScriptBehaviour& behaviour);
    void (*linkRenderObject)(ScriptBehaviour& behaviour);
    void (*unlinkRenderObject)(ScriptBehaviour& behaviour);
};
void SetScriptImageFilterHooks(const ScriptImageFilterHooks* hooks);

// The start call of every behaviour (delayed-call callback, mode 7).
void ScriptBehaviourStartCall(Object* object, void* userData);
// Class registration: factory, message fallback, hooks of the lower areas.
void PublishScriptBehaviourClass();
