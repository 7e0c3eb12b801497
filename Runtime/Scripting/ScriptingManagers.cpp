/*
 * Keeps the lookups that tie native engine classes, managed classes and script assets together.
 * Waking the assembly manager opens the images first, then resolves the built-in classes and
 * methods, then builds the class id tables in both directions; later queries read those results.
 * The script set is kept sorted by instance id, which its binary search relies on. The manager is
 * reached through its global slot, and the built-in types are reached through the manager.
 */
#include "Runtime/Scripting/ScriptingManagers.h"

#include "Runtime/Scripting/ScriptBehaviour.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

// --- The script set -------------------------------------------------------------------------------

void ScriptAssetSet::Normalize()
{
    // Restores the order and uniqueness that Insert relies on: ids 7, 3, 7 become 3, 7. The sort
    // has to come first because unique only drops neighbouring duplicates.
    auto byID = [](const PPtr<ScriptAsset>& a, const PPtr<ScriptAsset>& b)
    { return a.GetInstanceID() < b.GetInstanceID(); };
    std::stable_sort(begin(), end(), byID);
    erase(std::unique(begin(), end()), end());
}

bool ScriptAssetSet::Insert(InstanceID id)
{
    // Finds the first entry whose id is not smaller, which is either the duplicate or the
    // insertion point: with 3 and 9 in the set, 5 goes in at index 1 and 9 is refused.
    auto at = std::lower_bound(begin(), end(), id,
                               [](const PPtr<ScriptAsset>& p, InstanceID v) { return p.GetInstanceID() < v; });
    if (at != end() && at->GetInstanceID() == id)
        return false;
    insert(at, PPtr<ScriptAsset>(id));
    return true;
}

void ScriptAssetSet::Erase(InstanceID id)
{
    // Scans the whole set, so it works on an unsorted one too and removes every duplicate; an id
    // that is absent changes nothing.
    erase(std::remove_if(begin(), end(), [id](const PPtr<ScriptAsset>& p) { return p.GetInstanceID() == id; }),
          end());
}

// --- ScriptingManager ---------------------------------------------------------------------------------

ScriptingManager::ScriptingManager(int memoryLabel, ObjectCreationMode mode) : GlobalGameManager(memoryLabel, mode) {}

ScriptingManager::~ScriptingManager() = default;

int ScriptingManager::ClassIDForClass(ScriptClass klass) const
{
    // Needs the table sorted with the same std::less ordering that the rebuild uses; a plain < on
    // unrelated pointers has no guaranteed order. The search may stop at a neighbouring class,
    // hence the equality test before the id is answered.
    auto at = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                               [](const std::pair<ScriptClass, int>& entry, ScriptClass k)
                               { return std::less<ScriptClass>()(entry.first, k); });
    return at != m_ClassToClassID.end() && at->first == klass ? at->second : -1;
}

rt::Object* ScriptingManager::NewObjectOrNull(ScriptClass klass)
{
    return klass != nullptr ? ScriptApi::NewObject(klass) : nullptr;
}

void ScriptingManager::AddScript(ScriptAsset* script)
{
    if (script != nullptr)
        m_Scripts.Insert(script->GetInstanceID());
}

namespace
{
// Walks the set in id order; ids that no longer resolve are removed on the way.
template <class Match>
ScriptAsset* FindScript(ScriptAssetSet& scripts, Match match)
{
    for (size_t i = 0; i < scripts.size();)
    {
        ScriptAsset* script = scripts[i];
        if (script == nullptr)
        {
            // The next entry moves into position i, so the index must not advance here, or that
            // entry would be skipped.
            scripts.erase(scripts.begin() + static_cast<ptrdiff_t>(i));
            continue;
        }
        if (match(*script))
            return script;
        ++i;
    }
    return nullptr;
}
} // namespace

ScriptAsset* ScriptingManager::FindScriptByClassName(const char* name)
{
    // Compares the class name without its namespace; when several scripts share a name, the one
    // with the lowest instance id is found.
    return FindScript(m_Scripts, [name](ScriptAsset& s) { return s.m_ClassName == name; });
}

ScriptAsset* ScriptingManager::FindScriptByClass(ScriptClass klass)
{
    return FindScript(m_Scripts, [klass](ScriptAsset& s) { return s.ScriptClass() == klass; });
}

// Builds both tables from scratch. The forward table gives every listed class id a managed class,
// borrowed from a base class when it has none of its own; the reverse table holds only the
// classes' own matches.
void ScriptingManager::RebuildClassIDToScriptingClass()
{
    dynamic_array<int> ids(kMemTempAlloc);
    FindDerivedClasses(kClassID_Object, ids, false);
    int largest = 0;
    for (int id : ids)
        largest = std::max(largest, id);
    // Indexed directly by class id, so it needs one entry more than the largest id: ids 1, 4 and
    // 20 give 21 entries, with null in the gaps. With no ids at all, one null entry remains for
    // Object.
    m_ClassIDToClass.assign(ids.empty() ? 1u : static_cast<size_t>(largest) + 1, nullptr);
    m_ClassToClassID.clear();
    // The counter is shared by all managers, so a rebuild in one does not repeat the stamp of
    // another, short of the counter wrapping around. The first stamp is 1.
    static std::atomic<uint32_t> s_Stamps{0};
    m_ClassIDTableStamp = ++s_Stamps;

    ScriptClass objectClass = ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "Object");
    // The managed class that carries the native class's name, or null. Without the managed Object
    // class nothing qualifies, and the whole forward table stays null.
    auto candidateOf = [objectClass](int id) -> ScriptClass
    {
        static const char* const kNamespaces[] = {"OlvexEngine", "OlvexEngine.Audio",
                                                  "OlvexEngine.Experimental.Director"};
        const char* name = GetClassNameOfID(id);
        if (name == nullptr || name[0] == '\0' || objectClass == nullptr)
            return nullptr;
        // The order decides between equal names. A class that has the name but does not derive
        // from the managed Object is passed over, and the search goes on in the next namespace.
        for (const char* ns : kNamespaces)
        {
            ScriptClass klass = ScriptApi::ClassByAssemblyName(OLVEX_ENGINE_ASSEMBLY, ns, name);
            if (klass != nullptr && klass->IsSubclassOf(objectClass))
                return klass;
        }
        return nullptr;
    };
    for (int id : ids)
    {
        ScriptClass own = candidateOf(id);
        ScriptClass chosen = own;
        // Up the base chain to Object (class id 0), which is the last one tried.
        for (int base = id; chosen == nullptr && base != kClassID_Object;)
        {
            // Steps up before trying, since the class itself has just failed. If B derives from A,
            // A from Object, and only A has a managed class, B gets A's. The walk ends after
            // Object's turn, even when that yields null too.
            base = GetBaseClassID(base);
            chosen = candidateOf(base);
        }
        m_ClassIDToClass[static_cast<size_t>(id)] = chosen;
        // Borrowed classes are left out, so a managed class leads back to the native class of its
        // own name and not to a descendant that merely uses its wrapper.
        if (own != nullptr)
            m_ClassToClassID.emplace_back(own, id);
    }
    // Stable sorting keeps ids that share a class in the order they were listed, so the unique
    // step below retains the first of them. The comparison must match the one in ClassIDForClass.
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                     [](const auto& a, const auto& b) { return std::less<ScriptClass>()(a.first, b.first); });
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(),
                                       [](const auto& a, const auto& b) { return a.first == b.first; }),
                           m_ClassToClassID.end());
}

// --- ScriptAssemblyManager ------------------------------------------------------------------------------

ScriptAssemblyManager::~ScriptAssemblyManager()
{
    // Takes out the hook that AwakeAfterLoad installed, so log entries written after the manager
    // is gone no longer pass through it.
    SetLogPreprocessHook(nullptr);
}

// The assembly name is ignored. The core image is searched first, then the opened images in list
// order, so a core class hides one of the same full name in a later assembly.
ScriptClass ScriptAssemblyManager::FindClass(const char*, const char* namespaze, const char* name) const
{
    if (ScriptClass found = rt::ClassByName(rt::CoreImage(), namespaze, name))
        return found;
    for (ScriptImage image : m_Images)
        if (image != nullptr)
            if (ScriptClass found = rt::ClassByName(image, namespaze, name))
                return found;
    return nullptr;
}

ScriptImage ScriptAssemblyManager::ImageAt(int position) const
{
    if (position < 0 || static_cast<size_t>(position) >= m_Images.size())
        return nullptr;
    // Still null for a valid position whose assembly did not open, so callers have to test the
    // result either way.
    return m_Images[static_cast<size_t>(position)];
}

int ScriptAssemblyManager::AssemblyIndexOfImage(const rt::Image* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
        if (image != nullptr && m_Images[i] == image)
            return static_cast<int>(i);
    return -1;
}

void ScriptAssemblyManager::AwakeAfterLoad(int)
{
    // Images stay parallel to the names: an empty or unknown name leaves null at its position
    // instead of shifting the rest. With an empty name between two others, the last image is still
    // at index 2, which keeps assembly indices stable.
    m_Images.assign(m_AssemblyNames.size(), nullptr);
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i].empty())
            continue;
        ScriptApi::CurrentDomain();
        // The script code is linked in: an assembly "opens" when classes were registered under
        // its file name.
        m_Images[i] = rt::FindImage(m_AssemblyNames[i].c_str());
    }

    ScriptMethod catcher =
        ScriptApi::FindMethodInNamedClass(OLVEX_ENGINE_ASSEMBLY, "OlvexEngine", "UnhandledExceptionHandler",
                                          "RegisterUECatcher");
    // The handler is optional; without it, waking simply goes on. It is invoked with no arguments.
    if (!catcher.IsNull())
    {
        ScriptingInvocation call(catcher);
        call.Invoke();
    }
    m_Builtins.Resolve();
    RebuildClassIDToScriptingClass();
    SetLogPreprocessHook(&ExtractStackTraceForLog);
}

OLVEX_IMPLEMENT_SERIALIZE(ScriptAssemblyManager)

ScriptAssemblyManager* ScriptAssemblyManagerInstancePtr()
{
    Object* manager = GetGameManagerAt(kScriptAssemblyManagerSlot);
    // The class id is compared before the cast because the slot is typed only as Object. The match
    // is exact, so a manager of another class in the slot counts as none.
    if (manager == nullptr || manager->ClassIDOfInstance() != kClassID_ScriptAssemblyManager)
        return nullptr;
    return static_cast<ScriptAssemblyManager*>(manager);
}

// --- Built-in types -------------------------------------------------------------------------------------

ScriptClass BuiltinManagedTypes::RequireClass(const char* assembly, const char* namespaze, const char* name)
{
    ScriptClass klass = ScriptApi::ClassByAssemblyName(assembly, namespaze, name);
    // A missing class is reported but does not stop the start; the member stays null, and whoever
    // uses it has to test it.
    if (klass == nullptr)
        OLVEX_ERROR("Unable to find type [%s]%s.%s", assembly, namespaze, name);
    return klass;
}

ScriptMethod BuiltinManagedTypes::RequireMethod(const char* assembly, const char* namespaze, const char* className,
                                                const char* methodName)
{
    ScriptMethod method = ScriptApi::FindMethodInNamedClass(assembly, namespaze, className, methodName);
    if (method.IsNull())
        OLVEX_ERROR("Unable to find method %s in [%s]%s.%s", methodName, assembly, namespaze, className);
    return method;
}

namespace
{
constexpr const char* kManagedApiAreaNames[] = {
#define OLVEX_MANAGED_API_AREA_NAME(area, text) text,
    OLVEX_MANAGED_API_AREAS(OLVEX_MANAGED_API_AREA_NAME)
#undef OLVEX_MANAGED_API_AREA_NAME
};
// Names are looked up by the area's number, so the table and the enum must have the same number of
// entries.
static_assert(std::size(kManagedApiAreaNames) == static_cast<size_t>(ManagedApiArea::Count));
// The presence table's initializer sets only element 0 to true and the rest to false, so Core has
// to be number 0 to start out present.
static_assert(static_cast<int>(ManagedApiArea::Core) == 0, "the always-present area comes first");

// Set on the main thread before the scripting manager wakes; read there too.
bool s_ManagedApiAreaPresent[static_cast<size_t>(ManagedApiArea::Count)] = {true};
} // namespace

bool ManagedApiAreaPresent(ManagedApiArea area)
{
    const auto index = static_cast<size_t>(area);
    // Core is answered without consulting the table, and a number outside the table counts as
    // absent instead of being read.
    return area == ManagedApiArea::Core || (index < std::size(s_ManagedApiAreaPresent) && s_ManagedApiAreaPresent[index]);
}

void SetManagedApiAreaPresent(ManagedApiArea area, bool present)
{
    const auto index = static_cast<size_t>(area);
    // Requests for Core or for an unknown number are ignored. A change after Resolve alters what
    // is answered here but not the members already looked up.
    if (area != ManagedApiArea::Core && index < std::size(s_ManagedApiAreaPresent))
        s_ManagedApiAreaPresent[index] = present;
}

std::string AbsentManagedApiAreas()
{
    std::string names;
    for (size_t i = 0; i < std::size(kManagedApiAreaNames); ++i)
    {
        if (ManagedApiAreaPresent(static_cast<ManagedApiArea>(i)))
            continue;
        // The separator goes in front of every name but the first, so the list has no trailing
        // comma, and it is empty when every area is present.
        if (!names.empty())
            names += ", ";
        names += kManagedApiAreaNames[i];
    }
    return names;
}

void BuiltinManagedTypes::Resolve()
{
    // An absent area's members are not looked up: they stay null and nothing is reported.
#define OLVEX_RESOLVE_CLASS(member, area, assembly, ns, name, required)                                    \
    if (ManagedApiAreaPresent(ManagedApiArea::area))                                                      \
        member = (required) ? RequireClass(assembly, ns, name) : ScriptApi::ClassByAssemblyName(assembly, ns, name);
    // Each list entry expands to an area test and one assignment. Entries marked required report a
    // failed lookup; the others are looked up without RequireClass.
    OLVEX_BUILTIN_CLASSES(OLVEX_RESOLVE_CLASS)
#undef OLVEX_RESOLVE_CLASS
    serializePrivateVariables = ScriptApi::EngineClassByName("SerializePrivateVariables", false);
    formerlySerializedAsAttribute = ScriptApi::EngineClassByName("FormerlySerializedAsAttribute", true);
    // Derived from members the class list has just filled, so this has to follow it. If the
    // engine's Object class was not found, the image is null as well.
    engineImage = engineObject != nullptr ? engineObject->image : nullptr;
    floatSingleArray = systemSingle != nullptr ? ScriptApi::ArrayClassOf(systemSingle, 1) : nullptr;
#define OLVEX_RESOLVE_METHOD(member, area, assembly, ns, klass, name, required)                             \
    if (ManagedApiAreaPresent(ManagedApiArea::area))                                                      \
        member = (required) ? RequireMethod(assembly, ns, klass, name)                                    \
                            : ScriptApi::FindMethodInNamedClass(assembly, ns, klass, name);
    OLVEX_BUILTIN_METHODS(OLVEX_RESOLVE_METHOD)
#undef OLVEX_RESOLVE_METHOD
    const std::string absent = AbsentManagedApiAreas();
    if (!absent.empty())
        ConsolePrintf("Managed API areas not in this build (not looked up): %s\n", absent.c_str());
}

const BuiltinManagedTypes* BuiltinTypesOrNull()
{
    // The answer points into the manager, so it is valid only while that manager lives; before one
    // is installed it is null.
    const ScriptAssemblyManager* manager = ScriptAssemblyManagerInstancePtr();
    return manager != nullptr ? &manager->Builtins() : nullptr;
}

void PublishScriptingClasses()
{
    // The factory and the size name the same type and have to be changed together. Start-up calls
    // this before RegisterEngineClassCallbacks, so the scripting classes are published by the time
    // callbacks are registered.
    PublishClassCallbacks(kClassID_ScriptAssemblyManager, &ProduceObject<ScriptAssemblyManager>,
                          sizeof(ScriptAssemblyManager), nullptr, nullptr, nullptr);
    PublishTextAssetClasses();
    PublishScriptBehaviourClass();
}
