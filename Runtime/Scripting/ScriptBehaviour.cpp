// ScriptBehaviour: sections
//   [instance]   creating and rebinding the script instance, SetScript / SetClass / CopyScriptFrom
//   [life cycle] loading, enabling, disabling, phase calls, removal
//   [messages]   calls by name with one argument, engine messages, the message mask
//   [class]      registration and the hooks the lower areas call

#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include "Runtime/Objects/AwakeAfterLoadQueue.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviourSeams.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptInvokes.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Platform/Ravlet/Invoke.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr int kWarningMode = 512;
const ScriptAudioFilterHooks* s_AudioFilterHooks = nullptr;
const ScriptImageFilterHooks* s_ImageFilterHooks = nullptr;

// The attribute class is picked by pointer to member and read from the builtin table at call time.
// Without a table, or while that entry is unset, the answer is false.
bool MethodCarries(ScriptMethod method, ScriptClass BuiltinManagedTypes::*attribute)
{
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    return builtins != nullptr && builtins->*attribute != nullptr &&
           ScriptApi::MethodHasAttribute(method, builtins->*attribute);
}

void SwitchAudioFilter(ScriptBehaviour& behaviour, bool bypass)
{
    if (s_AudioFilterHooks != nullptr)
        s_AudioFilterHooks->setBypass(behaviour, bypass);
}

void ReleaseAudioFilter(ScriptBehaviour& behaviour)
{
    if (s_AudioFilterHooks != nullptr)
        s_AudioFilterHooks->release(behaviour);
}

void Report(const std::string& message, int modeFlags, InstanceID instanceId)
{
    ReportLogEntry(message.c_str(), 0, "", 0, modeFlags, instanceId, 0);
}


// Class "Door" in namespace "Game" gives "Game.Door", and without a namespace just "Door". A null
// class gives an empty string.
std::string FullClassNameOf(ScriptClass klass)
{
    if (klass == nullptr)
        return std::string();
    const char* ns = ScriptApi::ClassNamespace(klass);
    return ns[0] != '\0' ? std::string(ns) + "." + ScriptApi::ClassName(klass) : ScriptApi::ClassName(klass);
}
} // namespace

ScriptBehaviour::ScriptBehaviour(int memoryLabel, ObjectCreationMode mode) : Behaviour(memoryLabel, mode)
{
    // The nodes are members of this object that AddToManager links into outside lists, so each
    // needs its way back to the behaviour before the first link. A new node must be added here and
    // in UnlinkLists.
    for (BehaviourListNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode, &m_GUINode, &m_RenderObjectNode})
        node->owner = this;
}

void SetScriptAudioFilterHooks(const ScriptAudioFilterHooks* hooks) { s_AudioFilterHooks = hooks; }

void SetScriptImageFilterHooks(const ScriptImageFilterHooks* hooks) { s_ImageFilterHooks = hooks; }

ScriptBehaviour::~ScriptBehaviour()
{
    ReleaseAudioFilter(*this);
    // The list nodes live inside this object, so they have to leave their lists before its memory
    // goes away.
    UnlinkLists();
    // The pointer is exchanged for null as it is handed over, so a state already deleted by
    // ReleaseOnMainThread is not deleted again here.
    if (m_GUIState != nullptr)
        if (IIMGUI* gui = IMGUIInterface())
            gui->DeleteObjectGUIState(std::exchange(m_GUIState, nullptr));
    DetachCoroutineList(*this);
}

// --- [instance] -------------------------------------------------------------------------------------

ScriptAsset* ScriptBehaviour::Script() const
{
    // Only the instance ID is stored, so the asset is looked up on each call and may be gone. The
    // class ID check protects the cast when the ID belongs to another kind of object.
    Object* object = m_Script != 0 ? FindLoadedObject(m_Script) : nullptr;
    return object != nullptr && object->GetClassID() == kClassID_ScriptAsset ? static_cast<ScriptAsset*>(object)
                                                                             : nullptr;
}

ScriptClass ScriptBehaviour::GetScriptClass() const
{
    return m_Cache != nullptr ? m_Cache->Class() : nullptr;
}

int ScriptBehaviour::ScriptKind() const
{
    return m_Cache != nullptr ? m_Cache->Kind() : -1;
}

// A wrapper can still exist after its link to the native object is cut, which shows as a null
// m_CachedPtr. Script code may destroy this behaviour during a call, so callers ask again after
// calling into it and before touching the instance further.
bool ScriptBehaviour::IsInstanceAlive() const
{
    OlvexEngine::Object* wrapper = GetManagedWrapper();
    return wrapper != nullptr && wrapper->m_CachedPtr != nullptr;
}

// True for a persistent state machine behaviour that is not shared between animators, as
// CreateInstance records in m_StateMachineOnly. Such an object is left out of registration, phase
// calls and messages.
bool ScriptBehaviour::IsInert() const
{
    return m_StateMachineOnly && IsPersistent();
}

// An index outside the table, or no table at all, gives the null method, so callers can ask for
// any slot without first checking that the class was usable.
ScriptMethod ScriptBehaviour::Slot(int slot) const
{
    return m_Methods != nullptr && slot >= 0 && slot < m_MethodCount ? m_Methods[slot] : ScriptMethod{};
}

void ScriptBehaviour::ReleaseCache()
{
    if (m_Cache == nullptr)
        return;
    ScriptClassCache::Release(m_Cache);
    // m_Methods points into the method vector of the cache, so it has to be dropped together with
    // the reference; otherwise Slot could read a record that no longer exists.
    m_Cache = nullptr;
    m_StateMachineOnly = 0;
    m_Methods = nullptr;
    m_MethodCount = 0;
}

void ScriptBehaviour::CreateInstance(ScriptClass klass, rt::Object* existing, ScriptAsset* script)
{
    // The old instance is unbound and the old cache released before anything new is built. The
    // early returns below therefore leave the behaviour without an instance instead of with one of
    // the previous class.
    BindManagedObject(nullptr);
    ReleaseCache();
    // A given script asset wins over klass. The behaviour takes its own cache reference and does
    // not borrow the asset's, so the asset can rebuild or release its cache independently.
    if (script != nullptr)
    {
        ScriptClassCache* own = script->Cache();
        m_Cache = ScriptClassCache::Build(own != nullptr ? own->Class() : nullptr, 0, this);
    }
    else
        m_Cache = ScriptClassCache::Build(klass, 0, this);
    // Build has to return a record even for a null class, because m_Cache is read without a check
    // from here on; a missing class shows up as an unusable kind.
    m_StateMachineOnly = m_Cache->IsStateMachineBehaviour() && !m_Cache->IsSharedBetweenAnimators();

    // With an asset the name comes from its stored strings, so the warning can still name a class
    // that the runtime did not find.
    const std::string fullName = script != nullptr ? script->FullClassName() : FullClassNameOf(m_Cache->Class());
    if (!ScriptClassCache::IsUsableKind(m_Cache->Kind()))
    {
        Report(ScriptClassCache::ReportBadScriptClass(m_Cache->Kind(), fullName.c_str()), kWarningMode,
               GetInstanceID());
        return;
    }
    // A usable class's cache holds every fixed slot; the per-frame calls read them unchecked.
    const std::vector<ScriptMethod>& methods = m_Cache->Methods();
    const bool holdsFixedSlots = methods.size() >= kScriptMessageSlotCount;
    OLVEX_ASSERT(holdsFixedSlots);
    // The pointer stays valid only while this behaviour holds its cache reference. A table shorter
    // than the fixed slots is treated as absent, since CallCachedMessage indexes it without a
    // range check.
    m_Methods = holdsFixedSlots ? methods.data() : nullptr;
    m_MethodCount = holdsFixedSlots ? static_cast<int>(methods.size()) : 0;
    if (existing != nullptr)
    {
        // An object handed in by the caller is only bound; its constructor is not run here.
        BindManagedWrapper(existing, this);
        return;
    }
    rt::Object* instance = ScriptApi::NewObject(m_Cache->Class());
    if (instance == nullptr)
    {
        Report(FormatToString("The script behaviour '%s' could not be instantiated!", fullName.c_str()), kWarningMode,
               GetInstanceID());
        return;
    }
    // Binding comes before the constructor, so constructor code that reaches for the engine object
    // already finds the native side. If the constructor throws, the exception is logged and the
    // instance stays bound.
    BindManagedWrapper(instance, this);
    ScriptException* exception = nullptr;
    ScriptApi::RunDefaultConstructorEx(instance, &exception);
    if (exception != nullptr)
        LogManagedException(exception, ScriptApi::ManagedInstanceId(instance), std::string());
}

void ScriptBehaviour::RebuildInstance(ScriptClass klass, rt::Object* existing)
{
    RebuildInstance(klass, existing, Script());
}

void ScriptBehaviour::RebuildInstance(ScriptClass klass, rt::Object* existing, ScriptAsset* script)
{
    // Removal has to run while the old instance and its slots are in place, because it calls
    // OnDisable on them. Adding again afterwards links the lists according to the slots of the new
    // class.
    const bool registered = IsAddedToManager();
    if (registered)
        RemoveFromManager();
    CreateInstance(klass, existing, script);
    if (registered)
        AddToManager();
}

void ScriptBehaviour::SetScript(InstanceID scriptID, rt::Object* existing, ScriptAsset* held)
{
    // Setting the same ID again never rebuilds; it only reports when the class behind it is
    // missing.
    if (m_Script == scriptID)
    {
        if (m_Cache == nullptr || m_Cache->Class() == nullptr)
            Report("The referenced script on this Behaviour is missing!", kWarningMode, GetInstanceID());
        return;
    }
    m_Script = scriptID;
    // A caller that already has the asset passes it as held, which saves the lookup of the ID just
    // stored.
    ScriptAsset* script = held != nullptr ? held : Script();
    RebuildInstance(script != nullptr ? script->ScriptClass() : nullptr, existing, script);
}

void ScriptBehaviour::SetClass(ScriptClass klass, rt::Object* existing)
{
    // The current ID is passed back in, so SetScript takes its equal-ID branch: nothing is rebuilt
    // and a missing script is reported.
    if (klass == nullptr)
    {
        SetScript(m_Script, existing);
        return;
    }
    ScriptingManager* manager = ScriptingManagerInstancePtr();
    ScriptAsset* script = manager != nullptr ? manager->FindScriptByClass(klass) : nullptr;
    // Both refusals below return before SetScript, so a class that did not compile or has the
    // wrong base leaves m_Script and the current instance untouched.
    if (script != nullptr)
    {
        const std::string name = FullClassNameOf(klass);
        const int kind = script->ScriptKind();
        if (script->ScriptClass() == nullptr)
        {
            Report(FormatToString("Instance of %s couldn't be created. All script needs to successfully compile first!",
                                  name.c_str()),
                   kLogModeError, GetInstanceID());
            return;
        }
        if (!ScriptClassCache::IsUsableKind(kind))
        {
            Report(FormatToString("Instance of %s couldn't be created. The the script class needs to derive from "
                                  "ScriptableObject.",
                                  name.c_str()),
                   kLogModeError, GetInstanceID());
            return;
        }
        SetScript(script->GetInstanceID(), existing);
        return;
    }
    RebuildInstance(klass, existing);
}

// A source with a loaded asset is copied by script ID, which keeps the tie to the asset. A source
// without one can only pass on its runtime class.
void ScriptBehaviour::CopyScriptFrom(ScriptBehaviour& source)
{
    if (source.Script() != nullptr)
        SetScript(source.m_Script, nullptr);
    else
        SetClass(source.GetScriptClass(), nullptr);
}

// The order matters: default values first, then the script's own reset callback, and waking last,
// so that an Awake run from there sees the finished values.
void ScriptBehaviour::FinishCreation(Object& object)
{
    object.ResetToDefaults();
    object.ResetWithScriptCallback();
    object.AwakeAfterLoad(4);
}

// On a GameObject the component base answers for the name; m_Name serves only objects without one,
// such as scriptable objects. SetObjectName makes the same split, so both must change together.
const char* ScriptBehaviour::GetObjectName() const
{
    return GetGameObjectPtr() != nullptr ? Component::GetObjectName() : m_Name.c_str();
}

void ScriptBehaviour::SetObjectName(const char* name)
{
    if (GetGameObjectPtr() != nullptr)
        Component::SetObjectName(name);
    else
        m_Name = name != nullptr ? name : "";
}

rt::Object* ScriptBehaviour::ManagedObjectForInstanceId(InstanceID id, uint32_t transferOptions)
{
    if (id == 0)
        return nullptr;
    // Without the loading-thread option the plain lookup by ID is enough. With it, the object map
    // is searched under its lock, and an object not found there is asked of the persistent
    // manager.
    if ((transferOptions & kSerializeResolveOnLoadingThread) == 0)
        return ManagedWrapperOfInstanceID(id);
    LockInstanceIDToObjectMap();
    Object* object = nullptr;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    auto found = map->Find(id);
    if (found != map->end())
        object = found->second;
    // The lock covers the map search only, so it is not held while the persistent manager finds or
    // creates the object.
    UnlockInstanceIDToObjectMap();
    if (object == nullptr)
        object = GetPersistentManager().FindOrCreateForThreadedLoad(id);
    return ManagedWrapperOf(object);
}

// --- [life cycle] -----------------------------------------------------------------------------------

bool ScriptBehaviour::IsActiveOnGameObject() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActiveInHierarchy();
}

bool ScriptBehaviour::CallNoArgs(ScriptMethod method)
{
    // False means that the method threw; any return value of the method is ignored.
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = Instance();
    invocation.contextInstanceId = GetInstanceID();
    invocation.Invoke();
    return invocation.exception == nullptr;
}

bool ScriptBehaviour::CallSlot(int slot)
{
    ScriptMethod method = Slot(slot);
    // An empty slot counts as success, so AddToManager does not disable a script merely because it
    // has no Awake.
    return method.IsNull() || CallNoArgs(method);
}

// True means that a parameterless method was found and called, even if it threw; false means that
// there was none.
bool ScriptBehaviour::CallMethodByName(const char* name)
{
    ScriptMethod method = ScriptApi::FindMethodUpChain(GetScriptClass(), name, kMethodParameterless);
    if (method.IsNull())
        return false;
    CallNoArgs(method);
    return true;
}

void ScriptBehaviour::EnsureStarted()
{
    if (m_Started)
        return;
    // Set before the calls, so script code that leads back here does not start the behaviour
    // twice, and a Start that throws is not tried again on the next frame.
    m_Started = 1;
    // Main runs before Start. Both go through CallMethod and not CallSlot, because an enumerator
    // they return has to be started as a coroutine.
    if (ScriptMethod main = Slot(kSlotCoroutineMain); !main.IsNull())
        CallMethod(main, nullptr);
    // Main may have destroyed this behaviour, in which case Start must not run.
    if (!IsInstanceAlive())
        return;
    if (ScriptMethod start = Slot(kSlotCoroutineStart); !start.IsNull())
        CallMethod(start, nullptr);
}

void ScriptBehaviourStartCall(Object* object, void*)
{
    // Time passes between the scheduling in AddToManager and this call, so the instance is checked
    // again. If a phase call came first, EnsureStarted finds its flag set and does nothing.
    ScriptBehaviour* behaviour = static_cast<ScriptBehaviour*>(object);
    if (behaviour->HasInstance() && !behaviour->IsInert())
        behaviour->EnsureStarted();
}

namespace
{
// Kept out of line and marked cold so that building the string and logging add no code to the
// per-frame path in CallCachedMessage.
__attribute__((noinline, cold)) void LogPhaseException(const ScriptBehaviour& behaviour, ScriptException* exception)
{
    LogManagedException(exception, behaviour.GetInstanceID(), std::string());
}
} // namespace

template <int kSlot>
void ScriptBehaviour::CallCachedMessage()
{
    // The per-frame path of every Update: the started check inline, the rest of the rules in the
    // order written.
    static_assert(kSlot >= 0 && kSlot < kScriptMessageSlotCount);
    // The slot index is checked at compile time by the assertion above, which stands in for the
    // range check that Slot makes at run time.
    if (!HasInstance() || IsInert())
        return;
    if (!m_Started)
        EnsureStarted();
    // Read only after EnsureStarted, because Start can change the script and with it the method
    // table.
    const rt::MethodRecord* method = m_Methods != nullptr ? m_Methods[kSlot].method : nullptr;
    // Start may also have destroyed the behaviour or deactivated its GameObject, so both are
    // tested after it and not at the top.
    if (!IsInstanceAlive() || method == nullptr || !IsActiveOnGameObject())
        return;
    // A slot holds a parameterless method of the instance's own class chain (the class cache
    // found it there), so the boundary's per-call checks are skipped.
    rt::InvokeVerifiedParameterless(method, Instance(),
                                    [this](ScriptException* exception) { LogPhaseException(*this, exception); });
}

void ScriptBehaviour::Update() { CallCachedMessage<kSlotUpdate>(); }
void ScriptBehaviour::FixedUpdate() { CallCachedMessage<kSlotFixedUpdate>(); }
void ScriptBehaviour::LateUpdate() { CallCachedMessage<kSlotLateUpdate>(); }

void ScriptBehaviour::CallRenderObject()
{
    if (!HasInstance())
        return;
    EnsureStarted();
    ScriptMethod method = Slot(kSlotRenderObject);
    if (!method.IsNull() && IsActiveOnGameObject())
        CallNoArgs(method);
}

void ScriptBehaviour::CallRenderImage(Object* source, Object* destination)
{
    if (IsInert() || !HasInstance())
        return;
    EnsureStarted();
    ScriptMethod method = Slot(kSlotRenderImage);
    // EnsureStarted may have run Main and Start, so the instance is tested again before its
    // wrapper becomes the call target.
    if (method.IsNull() || !IsInstanceAlive())
        return;
    ScriptingInvocation invocation(method);
    invocation.target = Instance();
    invocation.contextInstanceId = GetInstanceID();
    invocation.arguments.AddObject(ManagedWrapperOf(source));
    invocation.arguments.AddObject(ManagedWrapperOf(destination));
    invocation.Invoke();
}

ObjectGUIState* ScriptBehaviour::GetObjectGUIState()
{
    // Made on first use and kept until release. Without the GUI module the result stays null and
    // the next call tries again.
    if (m_GUIState == nullptr)
        if (IIMGUI* gui = IMGUIInterface())
            m_GUIState = gui->NewObjectGUIState();
    return m_GUIState;
}

bool ScriptBehaviour::RunOnGUI(int layoutType, int skinMode)
{
    IIMGUI* gui = IMGUIInterface();
    const ScriptMethod method = HasInstance() && !IsInert() ? Slot(kSlotOnGUI) : ScriptMethod();
    // The state is requested only when there is an OnGUI method to run, so scripts without one
    // never allocate it. Each missing piece, be it module, instance or method, ends as a null
    // state and the answer false.
    ObjectGUIState* state = gui != nullptr && !method.IsNull() ? GetObjectGUIState() : nullptr;
    if (state == nullptr)
        return false;
    return gui->DoGUI(*state, layoutType, skinMode, method, 0, GetInstanceID());
}

// Also runs for behaviours that were never registered and for nodes whose slot is empty, so Unlink
// has to accept a node that is in no list.
void ScriptBehaviour::UnlinkLists()
{
    for (BehaviourListNode* node : {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode, &m_GUINode, &m_RenderObjectNode})
        node->Unlink();
}

void ScriptBehaviour::AddToManager()
{
    if (!HasInstance() || IsInert())
        return;
    // Only classes with Start or Main need the delayed call. RemoveFromManager cancels it under
    // the same condition with the same function and instance ID, so the two places must stay in
    // step.
    const bool hasStart = !Slot(kSlotCoroutineStart).IsNull() || !Slot(kSlotCoroutineMain).IsNull();
    if (hasStart)
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->Schedule(&ScriptBehaviourStartCall, GetInstanceID(), nullptr, nullptr,
                            kDelayedCallFixedStep | kDelayedCallUpdate | kDelayedCallStartOfFrame, -10.0f, 0.0f);
    ScriptAsset* script = Script();
    const int order = script != nullptr ? script->m_ExecutionOrder : 0;
    // Only slots the class really fills are linked, so a script without Update costs nothing in
    // the update list. Linking comes before Awake and OnEnable, so a behaviour that gets disabled
    // or destroyed in those calls is not linked again after them.
    if (!Slot(kSlotUpdate).IsNull())
        GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
    if (!Slot(kSlotFixedUpdate).IsNull())
        GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
    if (!Slot(kSlotLateUpdate).IsNull())
        GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
    if (!Slot(kSlotOnGUI).IsNull())
        if (IIMGUI* gui = IMGUIInterface())
            gui->AddGUIObject(m_GUINode);

    // The flag is shared with AwakeAfterLoad, so Awake runs once whichever path comes first. It is
    // set before the call to keep a nested registration from repeating it.
    if (!m_AwakeCalled)
    {
        m_AwakeCalled = 1;
        // An Awake that throws switches the behaviour off, and the next check then stops before
        // OnEnable and the filter hooks.
        if (!CallSlot(kSlotAwake))
            ApplyEnabled(false);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    // Unlike Awake, this runs on every registration, so each enabling gets its own OnEnable.
    if (!Slot(kSlotOnEnable).IsNull() && IsActiveOnGameObject())
    {
        CallSlot(kSlotOnEnable);
        if (!IsInstanceAlive() || !GetEnabled())
            return;
    }
    // The two flags passed on tell the image filter whether the method carries the LDR-transform
    // attribute and the opaque attribute.
    if (ScriptMethod renderImage = Slot(kSlotRenderImage); !renderImage.IsNull() && s_ImageFilterHooks != nullptr)
        s_ImageFilterHooks->add(*this, MethodCarries(renderImage, &BuiltinManagedTypes::imageEffectTransformsToLDR),
                                MethodCarries(renderImage, &BuiltinManagedTypes::imageEffectOpaque));
    // The render-object entries of the hook table are optional and tested one by one, whereas add
    // and remove are called whenever a table is installed.
    if (!Slot(kSlotRenderObject).IsNull() && s_ImageFilterHooks != nullptr && s_ImageFilterHooks->linkRenderObject != nullptr)
        s_ImageFilterHooks->linkRenderObject(*this);
    SwitchAudioFilter(*this, false);
}

void ScriptBehaviour::RemoveFromManager()
{
    // Done before any check or script call, so the nodes leave their lists even when the instance
    // is gone, and OnDisable already runs on an unlisted behaviour.
    UnlinkLists();
    if (HasInstance() && !Slot(kSlotRenderImage).IsNull() && s_ImageFilterHooks != nullptr)
        s_ImageFilterHooks->remove(*this);
    if (s_ImageFilterHooks != nullptr && s_ImageFilterHooks->unlinkRenderObject != nullptr)
        s_ImageFilterHooks->unlinkRenderObject(*this);
    if (IsInert() || !HasInstance())
        return;
    if (!IsInstanceAlive())
        return;
    // OnDisable is the counterpart of an earlier Awake, so a behaviour that never woke gets
    // neither of these calls. Each may destroy the instance, hence the test after each one.
    if (m_AwakeCalled)
    {
        CallSlot(kSlotOnDisable);
        if (!IsInstanceAlive())
            return;
        CallSlot(kSlotOnDisableInternal);
        if (!IsInstanceAlive())
            return;
    }
    // Keeps a start that is still pending from reaching a disabled behaviour. The next
    // AddToManager schedules it anew, and m_Started prevents a second run.
    if (!Slot(kSlotCoroutineStart).IsNull() || !Slot(kSlotCoroutineMain).IsNull())
        if (DelayedCallManager* calls = GetDelayedCallManager())
            calls->Cancel(GetInstanceID(), &ScriptBehaviourStartCall, nullptr, nullptr);
    if (IsInstanceAlive())
        SwitchAudioFilter(*this, true);
}

void ScriptBehaviour::AwakeAfterLoad(int awakeMode)
{
    GameObject* go = GetGameObjectPtr();
    // Refreshed before the instance check, because a behaviour without an instance matters too:
    // MessageMaskOfInterest then answers 0.
    if (go != nullptr)
        go->UpdateMessageMask();
    if (!HasInstance())
    {
        Behaviour::AwakeAfterLoad(awakeMode);
        return;
    }
    const bool active = IsActiveOnGameObject();
    const bool inert = IsInert();
    // Mode 0x14, for example, has this bit and makes the call on an active object, while mode 4
    // does not.
    if ((awakeMode & 0x10) != 0 && active && !inert)
        CallSlot(kSlotDidApplyAnimationProperties);
    // For an enabled component on an active object, Awake is not called here; AddToManager holds
    // that call along with OnEnable and the list registration.
    if (!inert && GetEnabled() && active)
    {
        Behaviour::AwakeAfterLoad(awakeMode);
        return;
    }
    const bool scriptable = ScriptKind() == kScriptKindScriptableObject;
    // A state machine behaviour counts if it is shared between animators or not persistent, which
    // is the reverse of the IsInert rule.
    const bool stateMachine = m_Cache != nullptr && m_Cache->IsStateMachineBehaviour() &&
                              (m_Cache->IsSharedBetweenAnimators() || !IsPersistent());
    // What remains is a disabled component, an inactive one or an object without a GameObject. A
    // disabled component on an active object gets Awake but no OnEnable; scriptable objects and
    // state machine behaviours get both here.
    if (!m_AwakeCalled && (active || scriptable || stateMachine))
    {
        m_AwakeCalled = 1;
        CallSlot(kSlotAwake);
        if ((scriptable || stateMachine) && IsInstanceAlive())
            CallSlot(kSlotOnEnable);
    }
    Behaviour::AwakeAfterLoad(awakeMode);
}

void ScriptBehaviour::WillBeRemoved()
{
    // The flag is not cleared again in this method, so a second removal, for instance from inside
    // OnDestroy, is reported and stops before any callback runs twice.
    if (m_Destroying)
    {
        Report("DestroyImmediate should not be called on the same game object when destroying a ScriptBehaviour",
               kLogModeError, GetInstanceID());
        return;
    }
    m_Destroying = 1;
    // A script that never had Awake gets no OnDestroy either.
    if (!HasInstance() || !m_AwakeCalled)
        return;
    // Components get OnDisable from RemoveFromManager; a scriptable object has no such step, so it
    // gets the call here, ahead of OnDestroy.
    if (ScriptKind() == kScriptKindScriptableObject)
    {
        CallSlot(kSlotOnDisable);
        if (IsInstanceAlive())
            CallSlot(kSlotOnDisableInternal);
    }
    if (IsInstanceAlive())
        CallSlot(kSlotOnDestroy);
}

void ScriptBehaviour::OnDeactivated(int deactivationMode)
{
    // Stopped before the base class handles the deactivation, so no coroutine is left running on
    // an inactive object.
    StopAllCoroutines();
    Behaviour::OnDeactivated(deactivationMode);
}

void ScriptBehaviour::ReleaseOnMainThread()
{
    ReleaseAudioFilter(*this);
    // The lists are left before ReleaseCache drops the method table, so no list still holds a
    // behaviour that has lost its methods.
    UnlinkLists();
    if (m_GUIState != nullptr)
        if (IIMGUI* gui = IMGUIInterface())
            gui->DeleteObjectGUIState(std::exchange(m_GUIState, nullptr));
    ReleaseCache();
}

// The answer tells whether the instance is still there: false means that an OnDisable call
// destroyed it. With no script asset or no instance there is nothing to call, and the answer is
// true.
bool ScriptBehaviour::DisableBeforeUnload()
{
    if (Script() == nullptr || !HasInstance())
        return true;
    const bool stateMachine = m_Cache != nullptr && m_Cache->IsStateMachineBehaviour() && !IsInert();
    if (ScriptKind() == kScriptKindScriptableObject || stateMachine)
    {
        CallSlot(kSlotOnDisable);
        if (IsInstanceAlive())
            CallSlot(kSlotOnDisableInternal);
    }
    return IsInstanceAlive();
}

// --- [messages] -------------------------------------------------------------------------------------

ScriptMethod ScriptBehaviour::FindMethod(const char* name) const
{
    if (!HasInstance())
        return ScriptMethod{};
    return ScriptApi::FindMethodUpChain(GetScriptClass(), name, kMethodInstanceOnly);
}

// Prefers the name stored in the script asset, copied while the map lock is held so the asset
// cannot leave the map meanwhile. Without an asset it falls back to the runtime class name, also
// without namespace.
std::string ScriptBehaviour::ScriptClassNameForMessages() const
{
    LockInstanceIDToObjectMap();
    std::string name;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    auto found = m_Script != 0 ? map->Find(m_Script) : map->end();
    if (found != map->end() && found->second != nullptr && found->second->GetClassID() == kClassID_ScriptAsset)
        name = static_cast<ScriptAsset*>(found->second)->m_ClassName;
    UnlockInstanceIDToObjectMap();
    if (name.empty() && GetScriptClass() != nullptr)
        name = ScriptApi::ClassName(GetScriptClass());
    return name;
}

namespace
{
// The argument as the parameter takes it: a pointer for the plain invoke (the object itself for
// references, the value's address for value types), or null when it does not convert (the argument
// is never null here). Converted
// primitives are written to a new box, kept alive by this frame.
void* ConvertArgument(ScriptMethod method, rt::Object* argument, rt::Object** box)
{
    ScriptClass parameter = ScriptApi::ClassFromType(ScriptApi::MethodParameterType(method, 0));
    const int code = ScriptApi::TypeCode(&parameter->type);
    if (code >= rt::kTypeBoolean && code <= rt::kTypeR8)
    {
        ScriptClass given = ScriptApi::ObjectClass(argument);
        // A reference type gets -1, which equals no primitive code, so it matches none of the
        // conversions below and ends as null.
        const int givenCode = ScriptApi::ClassIsValueType(given) ? ScriptApi::TypeCode(&given->type) : -1;
        // Same primitive type: the address inside the given box is passed on, with no copy.
        if (givenCode == code)
            return ScriptApi::UnboxAddress(argument);
        const void* value = ScriptApi::UnboxAddress(argument);
        // Only conversions among int, float and double are made here. An int 3 for a double
        // parameter becomes a new box holding 3.0.
        if (code == rt::kTypeR8 && (givenCode == rt::kTypeR4 || givenCode == rt::kTypeI4))
        {
            const double converted = givenCode == rt::kTypeR4 ? static_cast<double>(*static_cast<const float*>(value))
                                                              : static_cast<double>(*static_cast<const int32_t*>(value));
            *box = ScriptApi::Box(parameter, &converted);
        }
        else if (code == rt::kTypeR4 && (givenCode == rt::kTypeR8 || givenCode == rt::kTypeI4))
        {
            const float converted = givenCode == rt::kTypeR8 ? static_cast<float>(*static_cast<const double*>(value))
                                                             : static_cast<float>(*static_cast<const int32_t*>(value));
            *box = ScriptApi::Box(parameter, &converted);
        }
        else if (code == rt::kTypeI4 && (givenCode == rt::kTypeR8 || givenCode == rt::kTypeR4))
        {
            // Toward zero, as a cast does; out-of-range values saturate instead of being undefined.
            const double source = givenCode == rt::kTypeR8 ? *static_cast<const double*>(value)
                                                           : static_cast<double>(*static_cast<const float*>(value));
            int32_t converted = 0;
            // NaN is tested first because every comparison with it is false and it would reach the
            // cast. Examples: -2.7 gives -2, 3e9 gives INT32_MAX and -3e9 gives INT32_MIN.
            if (std::isnan(source))
                converted = 0;
            else if (source >= 2147483647.0)
                converted = INT32_MAX;
            else if (source <= -2147483648.0)
                converted = INT32_MIN;
            else
                converted = static_cast<int32_t>(source);
            *box = ScriptApi::Box(parameter, &converted);
        }
        // A pair without a conversion, such as a bool for an int parameter, left the box null; the
        // null result sends the caller to the managed helper.
        return *box != nullptr ? ScriptApi::UnboxAddress(*box) : nullptr;
    }
    ScriptClass given = ScriptApi::ObjectClass(argument);
    switch (code)
    {
    case rt::kTypeString:
        return given->typeCode == rt::kTypeString ? argument : nullptr;
    case rt::kTypeValueType:
        // Structs need exactly the parameter's class, since the callee reads the raw bytes; class
        // parameters below also accept derived objects.
        return given == parameter ? ScriptApi::UnboxAddress(argument) : nullptr;
    case rt::kTypeClass:
        return ScriptApi::IsSubclassOf(given, parameter) ? argument : nullptr;
    case rt::kTypeObject:
        return argument;
    default:
        // Parameter kinds not listed here are left to the managed helper, which the caller tries
        // on null.
        return nullptr;
    }
}
} // namespace

rt::Object* ScriptBehaviour::CallMethodWithArgument(ScriptMethod method, rt::Object* argument,
                                                    ScriptException** exception)
{
    *exception = nullptr;
    rt::Object* instance = Instance();
    const int parameterCount = ScriptApi::MethodParameterCount(method);
    // A method without parameters is called even if an argument was given; the argument is
    // dropped.
    if (parameterCount == 0)
        return ScriptApi::InvokeMethod(method, instance, nullptr, exception, 0);
    // From here on the method wants at least one parameter. A null argument counts as none given,
    // so it is refused even for a one-parameter method, and the two messages below tell these
    // cases apart.
    if (argument == nullptr || parameterCount > 1)
    {
        const char* name = ScriptApi::MethodName(method);
        const std::string className = ScriptClassNameForMessages();
        std::string message = FormatToString("Failed to call function %s of class %s\n", name, className.c_str());
        message += argument == nullptr
                       ? FormatToString("Calling function %s with no parameters but the function requires %d.", name,
                                        parameterCount)
                       : FormatToString("Calling function %s with 1 parameter but the function requires %d.", name,
                                        parameterCount);
        Report(message, kLogModeError, GetInstanceID());
        return nullptr;
    }
    rt::Object* box = nullptr;
    void* converted = ConvertArgument(method, argument, &box);
    if (converted != nullptr)
    {
        void* args[1] = {converted};
        return rt::InvokeMethod(method.method, instance, args, exception);
    }
    // Arguments that need reflection go to the managed helper.
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    // The result is null with no exception set, so to the caller this looks like a method that
    // returned nothing.
    if (builtins == nullptr || builtins->invokeMember.IsNull())
        return nullptr;
    ScriptingInvocation invocation(builtins->invokeMember);
    // The exception goes back through the out parameter and CallMethod logs it, so the invocation
    // must not log it as well.
    invocation.logException = 0;
    invocation.arguments.AddObject(instance);
    invocation.arguments.AddString(ScriptApi::MethodName(method));
    invocation.arguments.AddObject(argument);
    rt::Object* result = invocation.Execute(exception);
    return result;
}

// Null is returned for a void method, a refused argument and an exception alike, the last after
// logging. An enumerator result is started as a coroutine before it is returned.
rt::Object* ScriptBehaviour::CallMethod(ScriptMethod method, rt::Object* argument)
{
    ScriptException* exception = nullptr;
    rt::Object* result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        LogManagedException(exception, ScriptApi::ManagedInstanceId(Instance()), std::string());
        return nullptr;
    }
    if (result != nullptr)
        StartCoroutineIfEnumerator(method, result);
    return result;
}

bool ScriptBehaviour::CanHandleMessage(int messageIndex) const
{
    return HasInstance() && !Slot(kScriptMessageSlotCount + messageIndex).IsNull();
}

void ScriptBehaviour::HandleMessage(int messageIndex, MessageData& data)
{
    // Message methods follow the fixed slots in one table, so message index 3 is read from slot
    // kScriptMessageSlotCount + 3.
    ScriptMethod method = Slot(kScriptMessageSlotCount + messageIndex);
    if (IsInert() || !HasInstance() || method.IsNull())
        return;
    const MessageIdentifier& message = GetMessageHandlerTable().GetMessageIdentifier(messageIndex);
    // Disabled behaviours still receive messages, except those whose options carry the skip flag.
    if (!GetEnabled() && (message.options & kSkipDisabledScripts) != 0)
        return;
    ScriptingInvocation invocation(method);
    invocation.target = Instance();
    invocation.contextInstanceId = GetInstanceID();
    switch (data.type)
    {
    case kMessageDataNone:
        break;
    case kMessageDataInt:
        invocation.arguments.AddInt32(data.intValue);
        break;
    case kMessageDataBool:
        invocation.arguments.AddBoolean(data.boolValue);
        break;
    case kMessageDataFloat:
        invocation.arguments.AddFloat(data.floatValue);
        break;
    case kMessageDataManagedObject:
    {
        rt::Object* carried = static_cast<rt::Object*>(data.scriptObject);
        ScriptClass expected = ScriptApi::ClassFromType(ScriptApi::MethodParameterType(method, 0));
        // An object of the wrong class is refused with an error before the call, because the
        // method would treat it as its declared parameter type. A null object passes.
        if (carried != nullptr && expected != nullptr &&
            !ScriptApi::IsSubclassOf(ScriptApi::ObjectClass(carried), expected))
        {
            Report(FormatToString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                  ScriptApi::MethodName(method), ScriptApi::ClassName(expected),
                                  ScriptApi::ClassName(ScriptApi::ObjectClass(carried))),
                   kLogModeError, GetInstanceID());
            return;
        }
        invocation.arguments.AddObject(carried);
        break;
    }
    case kMessageDataCollision:
    {
        // Made for each receiving method, from the record the 3D step's report carries.
        IPhysics* physics = PhysicsInterface();
        invocation.arguments.AddObject(
            physics != nullptr ? static_cast<rt::Object*>(physics->CollisionToManaged(data.recordValue)) : nullptr);
        break;
    }
    case kMessageDataCollision2D:
    {
        // Made for each receiving method, from the record the 2D world's report carries.
        IPhysics2D* physics2D = Physics2DInterface();
        invocation.arguments.AddObject(
            physics2D != nullptr ? static_cast<rt::Object*>(physics2D->CreateCollision2D(data.recordValue)) : nullptr);
        break;
    }
    default:
        invocation.arguments.AddObject(ManagedWrapperOf(data.objectValue));
        break;
    }
    // The argument was added without looking at the signature, so a handler declared without a
    // parameter, such as a bare OnCollisionEnter(), has it removed here.
    invocation.arguments.TrimToMethod(method);
    ScriptException* exception = nullptr;
    rt::Object* result = invocation.Execute(&exception);
    // Lets message handlers be coroutines: an enumerator they return is started, as in CallMethod.
    if (exception == nullptr && result != nullptr)
        StartCoroutineIfEnumerator(method, result);
}

// Tells which costly messages this script handles, one bit for each group. A script with
// OnCollisionEnter and OnTriggerStay gives 2 + 512 = 514.
int ScriptBehaviour::MessageMaskOfInterest() const
{
    if (!HasInstance())
        return 0;
    // The sign test is needed because an ID of -1 would otherwise address the last fixed slot and
    // report a handler that does not exist.
    auto has = [this](const MessageIdentifier& message)
    { return message.messageID >= 0 && !Slot(kScriptMessageSlotCount + message.messageID).IsNull(); };
    int mask = 0;
    if (has(kOnCollisionStay))
        mask |= 1 << 0;
    // Enter and exit share a bit while 3D stay has its own; the three 2D collision messages all
    // share bit 8.
    if (has(kOnCollisionEnter) || has(kOnCollisionExit))
        mask |= 1 << 1;
    if (has(kOnWillRenderObject))
        mask |= 1 << 4;
    if (has(kOnAnimatorMove))
        mask |= 1 << 6;
    if (has(kOnAnimatorIK))
        mask |= 1 << 7;
    if (has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D))
        mask |= 1 << 8;
    if (has(kOnTriggerStay))
        mask |= 1 << 9;
    return mask;
}

// --- [class] ----------------------------------------------------------------------------------------

OLVEX_IMPLEMENT_SERIALIZE(ScriptBehaviour)

namespace
{
void HandleScriptMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    // The cast relies on this handler being registered only for the ScriptBehaviour class ID.
    static_cast<ScriptBehaviour*>(receiver)->HandleMessage(messageID, data);
}

bool CanScriptHandleMessage(Object* receiver, int32_t messageID, MessageData&)
{
    return static_cast<ScriptBehaviour*>(receiver)->CanHandleMessage(messageID);
}

// Without a loaded script asset the order is 0, the same default that AddToManager uses when
// linking the lists.
int ExecutionOrderOf(Object* behaviour)
{
    ScriptAsset* script = static_cast<ScriptBehaviour*>(behaviour)->Script();
    return script != nullptr ? script->m_ExecutionOrder : 0;
}

void InitializeScriptBehaviourClass()
{
    // The message fallback is registered only when a registry exists; the other hooks below do not
    // depend on it.
    if (HasMessageRegistry())
        RegisterMessageFallback(kClassID_ScriptBehaviour, &HandleScriptMessage, &CanScriptHandleMessage);
    SetScriptExecutionOrderFunction(&ExecutionOrderOf);
    RegisterScriptBehaviourEnabledBinding();
    InstallScriptBehaviourSeams();
}

// Takes the hooks down in the reverse order of their installation.
void CleanupScriptBehaviourClass()
{
    UninstallScriptBehaviourSeams();
    UnregisterScriptBehaviourEnabledBinding();
    SetScriptExecutionOrderFunction(nullptr);
}
} // namespace

void PublishScriptBehaviourClass()
{
    PublishClassCallbacks(kClassID_ScriptBehaviour, &ProduceObject<ScriptBehaviour>, sizeof(ScriptBehaviour),
                          &InitializeScriptBehaviourClass, nullptr, &CleanupScriptBehaviourClass);
}
