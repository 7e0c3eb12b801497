#pragma once
// ScriptClassCache: the once-per-script-class summary of a managed script class: the class, its
// kind, and for every message the engine sends to scripts the method that receives it (found by
// name once, checked against the message's signature). Script errors are reported when the record
// is built, once per record, and leave their slot empty; per-frame code only tests slots for null.
//
// One record per class key ("image:namespace:Outer+Inner", "ClassNotFound" for no class) is
// shared by every holder through the registry. The registry compares the key text, so two keys
// whose hashes collide keep separate records; finding a record and taking a reference on it is one
// step under the registry's lock, so a release on another thread cannot free it in between.
//
// Threads: main thread and the loading thread (script assets resolved while loading).
// Failures: reports go through ReportLogEntry with mode flags 0x804 and the holder's instance id.

#include "Runtime/Scripting/ScriptApi.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Object;

enum ScriptClassKind : int32_t
{
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindNotFound = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7,
};

// Slots 0-27 are the fixed script messages; slot 28 + i is registered engine message i.
enum ScriptMessageSlot : int
{
    kSlotUpdate = 0,
    kSlotLateUpdate,
    kSlotFixedUpdate,
    kSlotAwake,
    kSlotStart,
    kSlotMain,
    kSlotRenderObject,
    kSlotOnEnable,
    kSlotOnDisable,
    kSlotOnDisableInternal,
    kSlotCoroutineStart,
    kSlotCoroutineMain,
    kSlotRenderImage,
    kSlotDrawGizmos,
    kSlotOnGUI,
    kSlotOnValidate,
    kSlotSerializeNetworkView,
    kSlotNetworkInstantiate,
    kSlotOnDestroy,
    kSlotAudioFilterRead,
    kSlotDidApplyAnimationProperties,
    kSlotStateEnter,
    kSlotStateExit,
    kSlotStateUpdate,
    kSlotStateMove,
    kSlotStateIK,
    kSlotStateMachineEnter,
    kSlotStateMachineExit,
    kScriptMessageSlotCount
};
extern const char* const ScriptMessageNameTable[kScriptMessageSlotCount];

class ScriptClassCache
{
public:
    // The shared record of the class's key with one reference taken for the caller: the
    // registry's record when it has one (nothing is reported again), else a new one, built,
    // reported and registered. The flag is not used; the holder is only the reports' context.
    static ScriptClassCache* Build(ScriptClass klass, int flag, Object* holder);
    // Frees the field commands built for the class.
    ~ScriptClassCache();
    // One more holder.
    static void Retain(ScriptClassCache* cache);
    // One holder less; the record goes when only the registry still holds it.
    static void Release(ScriptClassCache* cache);

    static bool IsUsableKind(int kind) { return kind == 0 || kind == 1; }
    // The kind's text with the name put in ("Unknown" for an empty one); "" for kinds 0 and 1.
    static std::string ReportBadScriptClass(int kind, const char* className);
    // The signature test of the messages with parameters.
    static bool CheckMessageSignature(ScriptMethod method, ScriptClass klass, const ScriptClass* expected, int count,
                                      Object* holder);
    // "image:namespace:Outer+Inner", or "ClassNotFound".
    static std::string ClassKey(ScriptClass klass);

    int RefCount() const { return m_RefCount.load(); }
    ScriptClass Class() const { return m_Class; }
    int Kind() const { return m_Kind; }
    int32_t NameHash() const { return m_NameHash; }
    const std::string& Key() const { return m_Key; }
    const std::vector<ScriptMethod>& Methods() const { return m_Methods; }
    ScriptMethod Method(int slot) const
    {
        return slot >= 0 && static_cast<size_t>(slot) < m_Methods.size() ? m_Methods[static_cast<size_t>(slot)]
                                                                          : ScriptMethod{};
    }
    bool IsStateMachineBehaviour() const { return m_IsStateMachineBehaviour; }
    bool IsSharedBetweenAnimators() const { return m_SharedBetweenAnimators; }
    // The field command cache of the field serializer, published once by compare-and-swap.
    std::atomic<void*>& FieldCommandCache() { return m_FieldCommandCache; }

    // The registry's record for a key with a reference taken, or null (the registry of the
    // scripting manager).
    static ScriptClassCache* FindAndRetain(const std::string& key);
    // Records the registry holds now.
    static int RegistrySize();

private:
    ScriptClassCache(ScriptClass klass, std::string key);
    void Fill(Object* holder);
    void FillMessageSlots(Object* holder);

    std::atomic<int32_t> m_RefCount{1};
    ScriptClass m_Class;
    std::vector<ScriptMethod> m_Methods;
    int32_t m_Kind = kScriptKindNotInitialized;
    int32_t m_NameHash;
    bool m_IsStateMachineBehaviour = false;
    bool m_SharedBetweenAnimators = false;
    std::atomic<void*> m_FieldCommandCache{nullptr};
    std::string m_Key;
};
