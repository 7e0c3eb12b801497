// What the lower areas ask of script behaviours, installed when class 114 initializes: the
// component bridge of adding, removing and cloning components, the script API's class services,
// binding a loaded behaviour shell to its script, its class name in file reports, the script scan
// of the unused-asset collection and the managed re-apply of driven rect-transform properties.

#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SceneActivation.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Persistence/UnusedAssets.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptBehaviourSeams.h"
#include "Runtime/Scripting/ScriptClassCache.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>

namespace
{
// The class ID must match exactly, so an object of a class derived from the script asset would
// give null here, unlike in AsBehaviour. Null input gives null, which lets the bridge pass its
// arguments on unchecked.
ScriptAsset* AsScript(Object* object)
{
    return object != nullptr && object->GetClassID() == kClassID_ScriptAsset ? static_cast<ScriptAsset*>(object)
                                                                             : nullptr;
}

// Accepts the behaviour class and whatever derives from it. The seams receive plain Object or
// Component pointers, and the static_cast is valid only after this class ID test.
ScriptBehaviour* AsBehaviour(Object* object)
{
    return object != nullptr && IsDerivedFromClassID(object->GetClassID(), kClassID_ScriptBehaviour)
               ? static_cast<ScriptBehaviour*>(object)
               : nullptr;
}

// A static helper taking the class's System.Type; null without the helper or on an exception
// (logged).
rt::Object* InvokeTypeHelper(ScriptMethod helper, ScriptClass klass)
{
    // An unresolved helper or a null class ends here, before an invocation is built, so callers
    // need not test either one first.
    if (helper.IsNull() || klass == nullptr)
        return nullptr;
    ScriptingInvocation invocation(helper);
    invocation.arguments.AddObject(ScriptApi::ClassTypeObject(klass));
    ScriptException* exception = nullptr;
    return invocation.Execute(&exception);
}

// Holds no state of its own. Class pointers cross this interface in opaque form: ScriptClassRecord
// unwraps them on the way in and OpaqueScriptClass wraps them on the way out. An argument of the
// wrong kind is not an error; it gets a neutral answer such as null, -1, false or an empty string.
class ScriptingComponentBridge final : public ScriptComponentBridge
{
public:
    Object* FindScriptByClass(ScriptClassPtr scriptClass) override
    {
        ScriptingManager* manager = ScriptingManagerInstancePtr();
        return manager != nullptr ? manager->FindScriptByClass(ScriptClassRecord(scriptClass)) : nullptr;
    }
    Object* FindScriptByClassName(const char* name) override
    {
        ScriptingManager* manager = ScriptingManagerInstancePtr();
        return manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    }
    ScriptClassPtr GetScriptClass(Object* script) override
    {
        ScriptAsset* asset = AsScript(script);
        return asset != nullptr ? OpaqueScriptClass(asset->ScriptClass()) : nullptr;
    }
    // The answer -1 means that the object is null or no script asset, so callers must handle it
    // beside the real kinds.
    int ScriptKind(Object* script) override
    {
        ScriptAsset* asset = AsScript(script);
        return asset != nullptr ? asset->ScriptKind() : -1;
    }
    bool IsEditorScript(Object* script) override
    {
        ScriptAsset* asset = AsScript(script);
        return asset != nullptr && asset->m_IsEditorScript;
    }
    // The class goes to the managed helper as a System.Type and the answer comes back as one, so
    // it has to be turned into a class record again before it is wrapped.
    ScriptClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptClassPtr scriptClass) override
    {
        const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
        if (builtins == nullptr)
            return nullptr;
        rt::Object* type = InvokeTypeHelper(builtins->getParentTypeDisallowingMultipleInclusion, ScriptClassRecord(scriptClass));
        return OpaqueScriptClass(ScriptApi::ClassFromSystemType(static_cast<rt::Type*>(type)));
    }
    // Appends to the caller's array without clearing it, and leaves it untouched while the
    // built-in types are unavailable. Null entries are skipped and do not end the loop, so an
    // answer of {A, null, B} adds A and then B.
    void GetRequiredComponents(ScriptClassPtr scriptClass, dynamic_array<ScriptClassPtr>& out) override
    {
        const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
        if (builtins == nullptr)
            return;
        auto* types = static_cast<rt::ArrayBase*>(InvokeTypeHelper(builtins->getRequiredComponents, ScriptClassRecord(scriptClass)));
        // The helper answers a fixed-size array whose unused entries are null.
        for (int i = 0; i < ScriptApi::ArrayLength(types); ++i)
            if (ScriptClass klass = ScriptApi::ClassFromSystemType(
                    static_cast<rt::Type*>(ScriptApi::ArrayGetReference(types, i))))
                out.push_back(OpaqueScriptClass(klass));
    }
    bool IsSubclassOf(ScriptClassPtr scriptClass, ScriptClassPtr baseClass) override
    {
        return scriptClass != nullptr && ScriptApi::IsSubclassOf(ScriptClassRecord(scriptClass), ScriptClassRecord(baseClass));
    }
    std::string ClassName(ScriptClassPtr scriptClass) override
    {
        return scriptClass != nullptr ? ScriptApi::ClassName(ScriptClassRecord(scriptClass)) : "";
    }
    std::string ClassNamespace(ScriptClassPtr scriptClass) override
    {
        return scriptClass != nullptr ? ScriptApi::ClassNamespace(ScriptClassRecord(scriptClass)) : "";
    }
    // The table is indexed directly, so the range is checked first. With a table size of 10, ID 9
    // is looked up, while -1 and 10 give null.
    ScriptClassPtr ClassForClassID(int classID) override
    {
        ScriptingManager* manager = ScriptingManagerInstancePtr();
        if (manager == nullptr || classID < 0 || classID >= manager->ClassIDTableSize())
            return nullptr;
        return OpaqueScriptClass(manager->ClassForClassID(classID));
    }
    ScriptClassPtr BehaviourScriptClass(Component* behaviour) override
    {
        ScriptBehaviour* script = AsBehaviour(behaviour);
        return script != nullptr ? OpaqueScriptClass(script->GetScriptClass()) : nullptr;
    }
    std::string BehaviourScriptClassName(Component* behaviour) override
    {
        ScriptBehaviour* script = AsBehaviour(behaviour);
        return script != nullptr ? script->ScriptClassNameForMessages() : "";
    }
    // The script asset's own full name has priority. A behaviour without an asset falls back to
    // its class: namespace "Game" and class "Player" give "Game.Player", and an empty namespace
    // gives just "Player" with no leading dot.
    std::string BehaviourScriptFullClassName(Component* behaviour) override
    {
        ScriptBehaviour* script = AsBehaviour(behaviour);
        if (script == nullptr)
            return "";
        if (ScriptAsset* asset = script->Script())
            return asset->FullClassName();
        ScriptClass klass = script->GetScriptClass();
        if (klass == nullptr)
            return "";
        const std::string ns = ScriptApi::ClassNamespace(klass);
        return ns.empty() ? ScriptApi::ClassName(klass) : ns + "." + ScriptApi::ClassName(klass);
    }
    bool IsBehaviourBeingDestroyed(Component* behaviour) override
    {
        ScriptBehaviour* script = AsBehaviour(behaviour);
        return script != nullptr && script->IsDestroying();
    }
    // Only the ID is handed over here. BindShell is the path that can also supply the script
    // object itself.
    void SetScript(Component* behaviour, InstanceID script) override
    {
        if (ScriptBehaviour* target = AsBehaviour(behaviour))
            target->SetScript(script, nullptr);
    }
    void SetScriptClass(Component* behaviour, ScriptClassPtr scriptClass) override
    {
        if (ScriptBehaviour* target = AsBehaviour(behaviour))
            target->SetClass(ScriptClassRecord(scriptClass), nullptr);
    }
};

// The installed bridge pointer refers to this object, so it needs static storage.
// FindScriptOfClass and ClassNameOfBehaviour call it directly and thus do not depend on the bridge
// being installed.
ScriptingComponentBridge s_Bridge;

// Adapts the bridge's lookup to the plain function pointer that the class services take, including
// its null answer when there is no scripting manager.
Object* FindScriptOfClass(const rt::ClassRecord* klass)
{
    return s_Bridge.FindScriptByClass(OpaqueScriptClass(klass));
}

Object* CreateScriptForClass(const rt::ClassRecord* klass)
{
    return ScriptAsset::CreateForClass(klass);
}

OlvexEngine::Object* WrapperOfObject(Object* object)
{
    return static_cast<OlvexEngine::Object*>(ManagedWrapperOf(object));
}

// The script object comes from the loading table when the script is read in the same load, where
// the behaviour's own lookup by id would not find it yet.
void BindShell(Object* behaviour, InstanceID scriptID, Object* script)
{
    ScriptBehaviour* target = AsBehaviour(behaviour);
    if (target == nullptr)
        return;
    // An object that is no script asset counts as absent; SetScript then gets a null script and
    // has just the ID to go by.
    ScriptAsset* held = script != nullptr && script->GetClassID() == kClassID_ScriptAsset
                            ? static_cast<ScriptAsset*>(script)
                            : nullptr;
    target->SetScript(scriptID, nullptr, held);
}

std::string ClassNameOfBehaviour(Object& behaviour)
{
    ScriptBehaviour* script = AsBehaviour(&behaviour);
    return script != nullptr ? s_Bridge.BehaviourScriptFullClassName(script) : "";
}

// --- Unused-asset collection -------------------------------------------------------------------------

struct ScanPass
{
    // Null means that no liveness pass is open. ScanComponent and EndScan test this before they
    // touch the pass.
    rt::LivenessState* state = nullptr;
    UnusedAssetCollector* collector = nullptr;
};
// Carries the pass from BeginScan through the ScanComponent calls to EndScan. There is one such
// record, so two scans must not overlap.
ScanPass s_Scan;

// Receives batches of managed objects reached by the liveness pass. An instance ID of 0 names no
// native object and is skipped; the other IDs are marked in the collector, which arrives as the
// user data given in BeginScan.
void MarkLiveWrappers(rt::Object** objects, int32_t count, void* userData)
{
    UnusedAssetCollector& collector = *static_cast<UnusedAssetCollector*>(userData);
    for (int32_t i = 0; i < count; ++i)
        if (InstanceID id = ScriptApi::ManagedInstanceId(objects[i]))
            MarkInstanceID(id, collector);
}

void BeginScan(UnusedAssetCollector& collector, size_t objectCount)
{
    // Without the managed engine object class no pass is opened and s_Scan keeps its null state.
    // The scan then still marks script assets by ID, but follows no managed references.
    const BuiltinManagedTypes* builtins = ScriptingBuiltinsOrNull();
    if (builtins == nullptr || builtins->engineObject == nullptr)
        return;
    (void)objectCount;
    // Every reached wrapper is marked as it is found, while the collection still drains what it
    // marks: a batch reported only when the pass ends would mark a held prefab after its
    // components could be searched, and they would be deleted under it.
    s_Scan.collector = &collector;
    // The collector is passed as an untyped pointer that MarkLiveWrappers casts back, so both
    // places must agree on its type, and it has to stay alive until EndScan.
    s_Scan.state = ScriptApi::LivenessBegin(builtins->engineObject, 1, &MarkLiveWrappers, &collector, nullptr, nullptr);
    // Static fields are the first roots. The behaviour instances and coroutine enumerators follow
    // in ScanComponent and add to the same state.
    ScriptApi::LivenessFromStatics(s_Scan.state);
}

void ScanComponent(Object& component, UnusedAssetCollector& collector)
{
    ScriptBehaviour* behaviour = AsBehaviour(&component);
    if (behaviour == nullptr)
        return;
    // Marked before the state test, so that a behaviour keeps its script asset even when no
    // liveness pass is open.
    if (behaviour->ScriptID() != 0)
        MarkInstanceID(behaviour->ScriptID(), collector);
    if (s_Scan.state == nullptr)
        return;
    // A behaviour can lack a managed instance; it then adds no root of its own, but its coroutine
    // list is still walked.
    if (behaviour->Instance() != nullptr)
        ScriptApi::LivenessFromRoot(behaviour->Instance(), s_Scan.state);
    // Running coroutines hold their enumerators through handles, which are not roots of this pass.
    Coroutine* head = behaviour->CoroutineListHead();
    // The list is circular, so the walk ends when the next node is the head again. For A -> B -> A
    // it visits A and B and then stops; an empty list has a null head and is not entered.
    for (Coroutine* c = head; c != nullptr; c = c->m_Next != head ? c->m_Next : nullptr)
        if (rt::Object* enumerator = c->Enumerator())
            ScriptApi::LivenessFromRoot(enumerator, s_Scan.state);
}

// Works after a BeginScan that opened nothing. The reset also drops the collector pointer, which
// must not be kept beyond the collection.
void EndScan(UnusedAssetCollector&)
{
    if (s_Scan.state != nullptr)
        ScriptApi::LivenessEnd(s_Scan.state);
    s_Scan = ScanPass{};
}

void PrepareForUnload(Object& component)
{
    if (ScriptBehaviour* behaviour = AsBehaviour(&component))
        behaviour->DisableBeforeUnload();
}

// The entries are positional: begin, per component, end, then the step before unloading. The
// installer hands out the address of this table, hence its static storage.
const UnusedAssetScriptScan s_ScriptScan{&BeginScan, &ScanComponent, &EndScan, &PrepareForUnload};

// --- Driven rect-transform properties -------------------------------------------------------------------

void ReapplyDrivenProperties(RectTransform* rectTransform)
{
    // Class and method are looked up on every call, so no cached pointer has to be reset here. If
    // either one is absent, the call quietly does nothing.
    ScriptClass klass = ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RectTransform");
    ScriptMethod method = klass != nullptr ? ScriptApi::FindMethodWithFlags(klass, "SendReapplyDrivenProperties", 1,
                                                                            kMethodStaticOnly)
                                           : ScriptMethod{};
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.contextInstanceId = rectTransform->GetInstanceID();
    invocation.arguments.AddObject(ManagedWrapperOf(rectTransform));
    ScriptException* exception = nullptr;
    invocation.Execute(&exception);
}
// The peer networking's managed per-frame step, when the scripting manager found it at start-up.
void NetworkStaticUpdate()
{
    const BuiltinManagedTypes* types = BuiltinTypesOrNull();
    if (types == nullptr || types->pellicStaticUpdate.IsNull())
        return;
    ScriptingInvocationNoArgs(types->pellicStaticUpdate).Invoke();
}
} // namespace

void InstallScriptBehaviourSeams()
{
    SetScriptComponentBridge(&s_Bridge);
    ScriptingClassServices services;
    // Class records exist once the runtime started, before any scripting manager.
    services.scriptBehaviourBaseClass =
        ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptBehaviour");
    services.findScriptByClass = &FindScriptOfClass;
    services.createForClass = &CreateScriptForClass;
    services.managedWrapperOf = &WrapperOfObject;
    SetScriptingClassServices(&services);
    SetScriptBehaviourShellBinder(&BindShell);
    SetScriptClassNameOfBehaviour(&ClassNameOfBehaviour);
    SetUnusedAssetScriptScan(&s_ScriptScan);
    SetReapplyDrivenPropertiesCall(&ReapplyDrivenProperties);
    GetSceneActivationHooks().collectScriptGarbage = &ScriptApi::CollectGarbage;
    GetPlayerLoopServices().networkStaticUpdate = &NetworkStaticUpdate;
}

// Clears the seams in the reverse order of their installation.
void UninstallScriptBehaviourSeams()
{
    // This hook and the garbage collection hook are fields of shared tables that others can write.
    // They are cleared only while they still hold the function installed here, so a later
    // replacement survives.
    if (GetPlayerLoopServices().networkStaticUpdate == &NetworkStaticUpdate)
        GetPlayerLoopServices().networkStaticUpdate = nullptr;
    if (GetSceneActivationHooks().collectScriptGarbage == &ScriptApi::CollectGarbage)
        GetSceneActivationHooks().collectScriptGarbage = nullptr;
    SetReapplyDrivenPropertiesCall(nullptr);
    SetUnusedAssetScriptScan(nullptr);
    SetScriptClassNameOfBehaviour(nullptr);
    SetScriptBehaviourShellBinder(nullptr);
    SetScriptingClassServices(nullptr);
    SetScriptComponentBridge(nullptr);
}
