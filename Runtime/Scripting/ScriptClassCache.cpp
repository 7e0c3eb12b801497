/*
 * Builds shared records that tell what kind of script a class is and which of its methods receive
 * engine messages. Build turns the class into a text key, looks for a registered record, and
 * otherwise fills a new one outside the lock and searches again before registering it. Filling
 * first settles the kind and, for usable kinds, fills a method table with fixed slots first and
 * the message registry's slots after them. A method whose signature is rejected is logged for the
 * holder and leaves its slot null. Records are reference counted, and Release removes one when the
 * registry's own reference is the last.
 */
#include "Runtime/Scripting/ScriptClassCache.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Scripting/ManagedFieldSerialization.h"
#include "Runtime/Scripting/ScriptingManagers.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/Hashes.h"

#include <cstring>
#include <map>
#include <string_view>

// Indexed by slot number, so the order must match the kSlot constants. "Start" and "Main" appear
// twice because a plain and a coroutine version have separate slots. If the slot count grows
// without a new name here, the code still compiles but the last entries are null pointers, which
// the name lookup cannot take.
const char* const ScriptMessageNameTable[kScriptMessageSlotCount] = {
    "Update",          "LateUpdate",   "FixedUpdate",   "Awake",          "Start",
    "Main",            "OnRenderObject", "OnEnable",    "OnDisable",      "OnDisableINTERNAL",
    "Start",           "Main",         "OnRenderImage", "OnDrawGizmos",   "OnGUI",
    "OnValidate",      "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove",
    "OnStateIK",       "OnStateMachineEnter", "OnStateMachineExit",
};

namespace
{
constexpr int kCacheReportMode = 0x804;
constexpr uint32_t kClassKeySeed = 0xd00dd00d;

// The registry of shared records: by name hash, each entry checked against its key text.
struct Registry
{
    // Guards the map and also the step from the last outside reference to deletion, so lookups
    // that add a reference must hold it.
    Mutex mutex;
    std::multimap<int32_t, ScriptClassCache*> records;
};

Registry& GetRegistry()
{
    // Created on first use and never deleted, so the registry stays valid for code that releases
    // records during static destruction.
    static Registry* registry = new Registry();
    return *registry;
}

// The caller must hold the registry mutex and must add its reference before letting go of it; no
// reference is taken here, and a concurrent Release could otherwise delete the record that was
// found.
ScriptClassCache* FindLocked(Registry& registry, int32_t hash, const std::string& key)
{
    auto [first, last] = registry.records.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (it->second->Key() == key)
            return it->second;
    return nullptr;
}

// A log entry without a holder carries ID 0, so reports also work for records built without one.
int InstanceIDOf(Object* holder)
{
    return holder != nullptr ? holder->GetInstanceID() : 0;
}

int ManagerInstanceID()
{
    Object* manager = ScriptAssemblyManagerInstancePtr();
    return manager != nullptr ? manager->GetInstanceID() : 0;
}

void Report(const std::string& message, Object* holder)
{
    ReportLogEntry(message.c_str(), 0, "", __LINE__, kCacheReportMode, InstanceIDOf(holder), ManagerInstanceID());
}

// A built-in class: the scripting manager's member when it has one, else by name.
ScriptClass Builtin(ScriptClass BuiltinManagedTypes::*member, const char* assembly, const char* ns, const char* name)
{
    // Records can be built while the scripting manager's table is absent or lacks the member; the
    // search by name covers both cases. That search can fail too, which is why users of the result
    // test it for null.
    const BuiltinManagedTypes* builtins = BuiltinTypesOrNull();
    if (builtins != nullptr && builtins->*member != nullptr)
        return builtins->*member;
    return ScriptApi::ClassByAssemblyName(assembly, ns, name);
}

// The member name is qualified with its struct, so a local variable may have the same name as the
// member it is set from, as many do below.
#define OLVEX_BUILTIN(member, assembly, ns, name) Builtin(&BuiltinManagedTypes::member, assembly, ns, name)

// Walks outward through the declaring classes and puts each name in front. A class C inside B
// inside A gives "A+B+C", which keeps nested classes of the same short name apart.
std::string NestedName(ScriptClass klass)
{
    std::string name = klass->name;
    for (ScriptClass outer = klass->declaring; outer != nullptr; outer = outer->declaring)
        name = std::string(outer->name) + "+" + name;
    return name;
}

const char* NameOrEmpty(ScriptClass klass)
{
    return klass != nullptr ? klass->name : "";
}
} // namespace

// The key is built from names and not from the class pointer, so records are shared by name. Class
// Slot nested in Panel, namespace Ui, image Game gives "Game:Ui:Panel+Slot". Null classes all get
// the one key "ClassNotFound" and so share a single record.
std::string ScriptClassCache::ClassKey(ScriptClass klass)
{
    if (klass == nullptr)
        return "ClassNotFound";
    const char* image = klass->image != nullptr ? klass->image->name.c_str() : "";
    return FormatToString("%s:%s:%s", image, klass->namespaze, NestedName(klass).c_str());
}

// The hash is computed from m_Key because the parameter has already been moved from. Seed and cast
// must stay the same as in FindAndRetain, or registered records would no longer be found.
ScriptClassCache::ScriptClassCache(ScriptClass klass, std::string key) : m_Class(klass), m_Key(std::move(key))
{
    m_NameHash = static_cast<int32_t>(MurmurHash2A(m_Key.data(), static_cast<uint32_t>(m_Key.size()), kClassKeySeed));
}

// The record owns its field command cache, so pointers into that cache are valid only while a
// reference to the record is held.
ScriptClassCache::~ScriptClassCache()
{
    FreeFieldCommandCache(m_FieldCommandCache.load());
}

// The count is raised while the lock is held, so Release cannot delete the record between the
// search and the new reference. A non-null result must be given back through Release.
ScriptClassCache* ScriptClassCache::FindAndRetain(const std::string& key)
{
    const int32_t hash = static_cast<int32_t>(MurmurHash2A(key.data(), static_cast<uint32_t>(key.size()), kClassKeySeed));
    Registry& registry = GetRegistry();
    ScopedMutexLock lock(registry.mutex);
    ScriptClassCache* found = FindLocked(registry, hash, key);
    if (found != nullptr)
        found->m_RefCount.fetch_add(1);
    return found;
}

// The number is a snapshot and may be outdated as soon as the lock is released.
int ScriptClassCache::RegistrySize()
{
    Registry& registry = GetRegistry();
    ScopedMutexLock lock(registry.mutex);
    return static_cast<int>(registry.records.size());
}

// The caller pairs the result with one Release. The holder serves as context for log reports
// during filling; when a registered record is found nothing is filled, so signature errors are not
// reported again for later holders.
ScriptClassCache* ScriptClassCache::Build(ScriptClass klass, int, Object* holder)
{
    std::string key = ClassKey(klass);
    if (ScriptClassCache* shared = FindAndRetain(key))
        return shared;

    auto* built = OLVEX_NEW(ScriptClassCache, kMemScriptManager)(klass, std::move(key));
    // Filling searches the runtime's classes and writes logs, so it runs without the registry
    // lock. The price is that two threads may fill a record for the same key at the same time.
    built->Fill(holder);

    // Another thread may have registered the same key meanwhile: its record wins and ours goes.
    Registry& registry = GetRegistry();
    ScopedMutexLock lock(registry.mutex);
    // This second search and the insertion below must happen under one lock, or two records with
    // the same key could both be registered.
    if (ScriptClassCache* shared = FindLocked(registry, built->m_NameHash, built->m_Key))
    {
        shared->m_RefCount.fetch_add(1);
        // The losing record was never registered, so no other thread can hold a pointer to it and
        // it can be deleted directly.
        OLVEX_DELETE(built, kMemScriptManager);
        return shared;
    }
    built->m_RefCount.fetch_add(1); // the registry's reference
    registry.records.emplace(built->m_NameHash, built);
    return built;
}

// Does not take the registry lock, so the caller must already hold a reference that keeps the
// record alive.
void ScriptClassCache::Retain(ScriptClassCache* cache)
{
    if (cache != nullptr)
        cache->m_RefCount.fetch_add(1);
}

void ScriptClassCache::Release(ScriptClassCache* cache)
{
    if (cache == nullptr)
        return;
    // Locked before the count drops, so that FindAndRetain cannot hand the record out between the
    // decrement and its removal.
    Registry& registry = GetRegistry();
    ScopedMutexLock lock(registry.mutex);
    // fetch_sub returns the old value, hence the extra subtraction. With the registry and two
    // users the count is 3: the first Release leaves 2 and the record stays, the second leaves 1
    // and the record is removed below.
    const int32_t left = cache->m_RefCount.fetch_sub(1) - 1;
    // Zero is reached by a record that has no registry reference, so there is no map entry to
    // erase.
    if (left <= 0)
    {
        OLVEX_DELETE(cache, kMemScriptManager);
        return;
    }
    if (left > 1)
        return;
    // Only the registry still holds it (when it is the registry's record).
    auto [first, last] = registry.records.equal_range(cache->m_NameHash);
    // Compares pointers, because different records can share a hash. A record that is not in the
    // map is left alone.
    for (auto it = first; it != last; ++it)
        if (it->second == cache)
        {
            // Erased before deletion so the map never holds a dangling pointer. The iterator is
            // invalid afterwards, which is why the loop is left at once.
            registry.records.erase(it);
            OLVEX_DELETE(cache, kMemScriptManager);
            return;
        }
}

// Returns the text and logs nothing itself. A kind without a message gives an empty string, which
// callers can read as nothing to report. A null or empty class name is shown as "Unknown", and the
// missing-script text has no name at all.
std::string ScriptClassCache::ReportBadScriptClass(int kind, const char* className)
{
    const char* name = className != nullptr && className[0] != '\0' ? className : "Unknown";
    const char* format = nullptr;
    switch (kind)
    {
    case kScriptKindNotInitialized: format = "The class named '%s' is not yet initialized!"; break;
    case kScriptKindNotDerived: format = "The class named '%s' is not derived from ScriptBehaviour or ScriptableObject!"; break;
    case kScriptKindNotFound: format = "The class named '%s' does not exist!"; break;
    case kScriptKindAbstract: format = "The class named '%s' is abstract. The script class can't be abstract!"; break;
    case kScriptKindInterface: format = "The class named '%s' is an interface. The script can't be an interface!"; break;
    case kScriptKindGeneric: format = "The class named '%s' is generic. Generic ScriptBehaviours are not supported!"; break;
    case kScriptKindMissing: return "The referenced script on this Behaviour is missing!";
    default: return std::string();
    }
    return FormatToString(format, name);
}

// The expected array must hold at least count entries. The first mismatch is logged and ends the
// check, so a method gets at most one report per call.
bool ScriptClassCache::CheckMessageSignature(ScriptMethod method, ScriptClass klass, const ScriptClass* expected,
                                             int count, Object* holder)
{
    const char* className = NameOrEmpty(klass);
    const char* methodName = ScriptApi::MethodName(method);
    // The count is checked first, so the loop below can ask for each parameter by index without
    // going past the end.
    if (ScriptApi::MethodParameterCount(method) != count)
    {
        Report(FormatToString("Script error (%s): %s.\n", className, methodName) +
                   FormatToString("%sThe function must have exactly %i parameters.\n%s", "", count,
                                  "The function will be ignored."),
               holder);
        return false;
    }
    ScriptClass systemObject = OLVEX_BUILTIN(systemObject, OLVEX_CORE_ASSEMBLY, "System", "Object");
    for (int i = 0; i < count; ++i)
    {
        // The test runs from the expected class to the declared one: a parameter may be declared
        // as a base class of what is sent, but not as a more derived class, since the value sent
        // need not be of that class.
        ScriptClass declared = ScriptApi::ClassFromType(ScriptApi::MethodParameterType(method, i));
        // An expected class the runtime lacks accepts nothing but System.Object.
        const bool passes = declared == systemObject ||
                            (expected[i] != nullptr && declared != nullptr && expected[i]->IsSubclassOf(declared));
        if (passes)
            continue;
        // The report lists the full expected signature and not just the failing parameter, for
        // example "RenderTexture and RenderTexture".
        std::string names;
        for (int j = 0; j < count; ++j)
            names += std::string(j > 0 ? " and " : "") + NameOrEmpty(expected[j]);
        Report(FormatToString("Script error(%s): %s.\n", className, methodName) +
                   "The function parameters have to be of type: " + names + "." + "\n" +
                   "The function will be ignored.",
               holder);
        return false;
    }
    return true;
}

// Runs on a record that is not registered yet, so it writes the fields without a lock. After
// registration other threads may read them.
void ScriptClassCache::Fill(Object* holder)
{
    if (m_Class == nullptr)
    {
        m_Kind = kScriptKindMissing;
        return;
    }
    ScriptClass behaviour = OLVEX_BUILTIN(scriptBehaviour, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptBehaviour");
    ScriptClass scriptable =
        OLVEX_BUILTIN(scriptableObject, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "ScriptableObject");
    // The order decides which kind is given: an abstract or generic class is classified as such
    // even when it derives from ScriptBehaviour, so that the user is told the actual obstacle.
    if (ScriptApi::ClassIsAbstract(m_Class))
        m_Kind = kScriptKindAbstract;
    else if (ScriptApi::ClassIsGeneric(m_Class))
        m_Kind = kScriptKindGeneric;
    else if (behaviour != nullptr && m_Class->IsSubclassOf(behaviour))
        m_Kind = kScriptKindBehaviour;
    else if (scriptable != nullptr && m_Class->IsSubclassOf(scriptable))
        m_Kind = kScriptKindScriptableObject;
    else
        m_Kind = kScriptKindNotDerived;
    // Other kinds end here and get neither message slots nor animator flags.
    if (!IsUsableKind(m_Kind))
        return;

    FillMessageSlots(holder);

    ScriptClass stateMachine =
        OLVEX_BUILTIN(stateMachineBehaviour, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StateMachineBehaviour");
    ScriptClass shared = OLVEX_BUILTIN(sharedBetweenAnimatorsAttribute, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine",
                                       "SharedBetweenAnimatorsAttribute");
    // If the runtime lacks one of these built-in classes, its flag is simply false.
    m_IsStateMachineBehaviour = stateMachine != nullptr && m_Class->IsSubclassOf(stateMachine);
    m_SharedBetweenAnimators = shared != nullptr && m_Class->HasAttribute(shared);
}

void ScriptClassCache::FillMessageSlots(Object* holder)
{
    // Without a message registry the table has just the fixed slots, and the second half of this
    // function is skipped.
    const bool haveMessages = HasMessageRegistry();
    const size_t messageCount = haveMessages ? GetMessageIdentifierList().size() : 0;
    // Starts with null methods, so a slot that is skipped or rejected below reads as "not
    // implemented".
    m_Methods.assign(kScriptMessageSlotCount + messageCount, ScriptMethod{});

    // Name -> method of the most derived class declaring it (within a class, its first).
    ScriptClass objectClass = OLVEX_BUILTIN(engineObject, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Object");
    std::vector<const rt::MethodRecord*> collected;
    // Collects from the most derived class up to and including the engine's Object, which keeps
    // methods of System.Object out. If the engine class cannot be found, the walk goes on to the
    // root.
    for (ScriptClass k = m_Class; k != nullptr; k = k->parent)
    {
        collected.insert(collected.end(), k->methods.begin(), k->methods.end());
        if (k == objectClass)
            break;
    }
    std::map<std::string_view, const rt::MethodRecord*> byName;
    // Walks backwards and overwrites, so the entry collected first wins. If Base and Derived both
    // declare Update, Derived's is written last and stays; of two overloads in one class, the one
    // declared first stays. Static methods are left out and therefore do not hide an instance
    // method of a base class.
    for (auto it = collected.rbegin(); it != collected.rend(); ++it)
        if (!(*it)->isStatic)
            byName[(*it)->name] = *it;
    auto lookup = [&byName](const char* name) -> ScriptMethod
    {
        auto found = byName.find(name);
        return found != byName.end() ? ScriptMethod{found->second, 0} : ScriptMethod{};
    };

    const char* className = m_Class->name;
    ScriptClass renderTexture =
        OLVEX_BUILTIN(renderTexture, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "RenderTexture");
    ScriptClass bitStream = OLVEX_BUILTIN(bitStream, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "BitStream");
    ScriptClass messageInfo =
        OLVEX_BUILTIN(networkMessageInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "NetworkMessageInfo");
    ScriptClass systemSingle = OLVEX_BUILTIN(systemSingle, OLVEX_CORE_ASSEMBLY, "System", "Single");
    ScriptClass systemInt32 = OLVEX_BUILTIN(systemInt32, OLVEX_CORE_ASSEMBLY, "System", "Int32");
    // Null when System.Single is unavailable; the signature check then accepts only System.Object
    // for that parameter.
    ScriptClass floatArray = systemSingle != nullptr ? ScriptApi::ArrayClassOf(systemSingle, 1) : nullptr;
    ScriptClass animator = OLVEX_BUILTIN(animator, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Animator");
    ScriptClass stateInfo =
        OLVEX_BUILTIN(animatorStateInfo, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "AnimatorStateInfo");
    ScriptClass playable = OLVEX_BUILTIN(animatorControllerPlayable, OLVEX_ENGINE_ASSEMBLY,
                                         "OlvexEngine.Experimental.Director", "AnimatorControllerPlayable");
    ScriptClass stateMachine =
        OLVEX_BUILTIN(stateMachineBehaviour, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "StateMachineBehaviour");
    ScriptClass enumerator = OLVEX_BUILTIN(iEnumerator, OLVEX_CORE_ASSEMBLY, "System.Collections", "IEnumerator");

    for (int slot = 0; slot < kScriptMessageSlotCount; ++slot)
    {
        const char* name = ScriptMessageNameTable[slot];
        ScriptMethod method = lookup(name);
        bool keep = false;
        switch (slot)
        {
        case kSlotRenderImage:
        {
            if (method.IsNull())
                break;
            const ScriptClass expected[] = {renderTexture, renderTexture};
            keep = CheckMessageSignature(method, m_Class, expected, 2, holder);
            break;
        }
        case kSlotSerializeNetworkView:
        {
            if (method.IsNull())
                break;
            const ScriptClass expected[] = {bitStream, messageInfo};
            // The second parameter is optional. A method with one parameter is checked against
            // BitStream alone; any other count is checked as two, so a method with none or three
            // is reported as needing exactly 2.
            keep = CheckMessageSignature(method, m_Class, expected,
                                         ScriptApi::MethodParameterCount(method) == 1 ? 1 : 2, holder);
            break;
        }
        case kSlotNetworkInstantiate:
        {
            if (method.IsNull())
                break;
            const ScriptClass expected[] = {messageInfo};
            keep = CheckMessageSignature(method, m_Class, expected, 1, holder);
            break;
        }
        case kSlotAudioFilterRead:
        {
            if (method.IsNull())
                break;
            const ScriptClass expected[] = {floatArray, systemInt32};
            keep = CheckMessageSignature(method, m_Class, expected, 2, holder);
            break;
        }
        case kSlotStateEnter:
        case kSlotStateExit:
        case kSlotStateUpdate:
        case kSlotStateMove:
        case kSlotStateIK:
        case kSlotStateMachineEnter:
        case kSlotStateMachineExit:
        {
            // The state machine base's own methods never count.
            method = ScriptApi::FindMethodBelow(name, m_Class, stateMachine);
            if (method.IsNull())
                break;
            // Relies on the numbering: both state machine slots must come after the other state
            // slots, or the wrong signature would be used.
            const bool machine = slot >= kSlotStateMachineEnter;
            const int count = ScriptApi::MethodParameterCount(method);
            const ScriptClass stateExpected[] = {animator, stateInfo, systemInt32, playable};
            const ScriptClass machineExpected[] = {animator, systemInt32, playable};
            // The trailing playable may be left out, so state messages are checked with 4 or 3
            // parameters and state machine messages with 3 or 2. The shorter form compares just
            // the leading entries of the expected array.
            const int full = machine ? 3 : 4;
            if (count == full || count == full - 1)
                keep = CheckMessageSignature(method, m_Class, machine ? machineExpected : stateExpected, count,
                                             holder);
            else
                keep = true;
            break;
        }
        default:
        {
            if (method.IsNull())
                break;
            if (ScriptApi::MethodParameterCount(method) > 0)
            {
                Report(std::string("Script error (") + className + "): " + name + "() can not take parameters.",
                       holder);
                break;
            }
            // A method counts as a coroutine when its return class is exactly IEnumerator; a class
            // that implements the interface does not count.
            const bool coroutine = enumerator != nullptr && method.method->ReturnClass() == enumerator;
            // A plain Start is kept in both Start slots, while one that returns IEnumerator is
            // kept in the coroutine slot alone and passed over silently in the plain one. Main
            // works the same way. For the other names handled here, such as Update, a coroutine is
            // reported and dropped.
            if (!coroutine || slot == kSlotCoroutineStart || slot == kSlotCoroutineMain)
                keep = true;
            else if (slot != kSlotStart && slot != kSlotMain)
                Report(std::string("Script error (") + className + "): " + name + "() can not be a coroutine.",
                       holder);
            break;
        }
        }
        if (keep)
            m_Methods[static_cast<size_t>(slot)] = method;
    }

    if (!haveMessages)
        return;
    ScriptClass systemObject = OLVEX_BUILTIN(systemObject, OLVEX_CORE_ASSEMBLY, "System", "Object");
    ScriptClass systemBoolean = OLVEX_BUILTIN(systemBoolean, OLVEX_CORE_ASSEMBLY, "System", "Boolean");
    ScriptClass collision = OLVEX_BUILTIN(collision, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision");
    ScriptClass collision2D = OLVEX_BUILTIN(collision2D, OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Collision2D");
    // May be null; the comparison by class ID below is then skipped and the other tests decide.
    const ScriptingManager* manager = ScriptingManagerInstancePtr();
    const dynamic_array<MessageIdentifier*>& messages = GetMessageIdentifierList();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        const MessageIdentifier& message = *messages[i];
        // Slots follow the registry's numbering, which is what deliveries carry; a message the
        // registry did not number is never delivered.
        if ((message.options & kSendToScripts) == 0 || message.messageID < 0 ||
            static_cast<size_t>(message.messageID) >= messages.size())
            continue;
        ScriptMethod method = lookup(message.name);
        if (method.IsNull())
            continue;
        const int count = ScriptApi::MethodParameterCount(method);
        const std::string head = std::string("Script error: ") + message.name + "\n";
        // A method without parameters is accepted for every message, since it can ignore the data.
        // Two or more are refused whatever the message carries.
        if (count >= 2)
        {
            Report(head + "The message must have 0 or 1 parameters.\n" + "The message will be ignored.", holder);
            continue;
        }
        if (count == 1 && message.parameterType == kMessageDataNone)
        {
            Report(head + "The message may not have any parameters.\n" + "The message will be ignored.", holder);
            continue;
        }
        if (count == 1)
        {
            const int32_t type = message.parameterType;
            ScriptClass p = ScriptApi::ClassFromType(ScriptApi::MethodParameterType(method, 0));
            // parameterType has two uses: values from 0 up to but not including kMessageDataInt
            // are class IDs of the object sent, and other values name a kind of data.
            const bool isClassID = type >= 0 && type < kMessageDataInt;
            // Tries the matches that need no class ID first. The collision comparisons also
            // require a non-null p, since an unresolved parameter class would otherwise equal a
            // built-in class that was not found.
            bool passes =
                (message.scriptParameterClass != nullptr && p != nullptr &&
                 std::strcmp(p->namespaze, "OlvexEngine") == 0 &&
                 std::strcmp(p->name, message.scriptParameterClass) == 0) ||
                p == systemObject || (type == kMessageDataCollision2D && p == collision2D && p != nullptr) ||
                (type == kMessageDataCollision && p == collision && p != nullptr);
            if (!passes && isClassID && manager != nullptr && p != nullptr)
            {
                // The parameter may be declared as the sent class or one of its bases: a message
                // that carries a derived component also fits a method taking Component. A negative
                // ID means that the class has no native counterpart, so it cannot match this way.
                const int pid = manager->ClassIDForClass(p);
                passes = pid >= 0 && IsDerivedFromClassID(type, pid);
            }
            // A message that carries a managed object accepts any single parameter at this point,
            // while bool, int and float need their exact System type.
            passes = passes || type == kMessageDataManagedObject ||
                     (p == systemBoolean && type == kMessageDataBool) ||
                     (p == systemInt32 && type == kMessageDataInt) || (p == systemSingle && type == kMessageDataFloat);
            if (!passes)
            {
                std::string expected;
                if (type == kMessageDataCollision2D)
                    expected = "Collision2D";
                else if (type == kMessageDataCollision)
                    expected = "Collision";
                else if (isClassID)
                    expected = GetClassNameOfID(type);
                else if (message.scriptParameterClass != nullptr)
                    expected = message.scriptParameterClass;
                Report(head + "This message parameter has to be of type: " + expected + "\n" +
                           "The message will be ignored.",
                       holder);
                continue;
            }
        }
        // The fixed slots come first, so message IDs are shifted by their count. With the 28 names
        // of the table above, message 5 is stored at index 33. Code that delivers messages must
        // apply the same shift.
        m_Methods[kScriptMessageSlotCount + static_cast<size_t>(message.messageID)] = method;
    }
}
