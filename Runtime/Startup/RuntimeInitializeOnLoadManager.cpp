/*
 * Runs one start-up phase by turning stored indexes into names, and names into runtime records,
 * just before each call. ExecuteInitializeOnLoad picks two order lists, ExecuteList walks each,
 * and ExecuteEntry resolves and invokes a single method. Nothing resolved is kept between entries,
 * so each one repeats the whole lookup.
 */
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"

#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Invoke.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"

namespace
{
// Turns an index outside the list into null. The sign test comes first because -1 cast to size_t
// would be a huge number. The pointer holds only while the list is unchanged.
template <class T>
const T* StoredEntry(const std::vector<T>& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? &list[static_cast<size_t>(index)] : nullptr;
}

// The core library first, then every assembly in load order; the first match wins, whatever
// assembly the stored record names.
const rt::ClassRecord* FindClassByNames(const std::string& namespaze, const std::string& className)
{
    const rt::Image* core = rt::CoreImage();
    if (core != nullptr)
        if (const rt::ClassRecord* found = core->Find(namespaze.c_str(), className.c_str()))
            return found;
    // The core library was already searched above, so it is passed over here.
    for (const rt::Image* image : rt::Images())
        if (image != core)
            if (const rt::ClassRecord* found = image->Find(namespaze.c_str(), className.c_str()))
                return found;
    return nullptr;
}

// Climbs from the class itself through its parents, so a method in a derived class hides one of
// the same name in a base.
const rt::MethodRecord* FindMethodInClassOrBases(const rt::ClassRecord* klass, const std::string& name)
{
    for (; klass != nullptr; klass = klass->parent)
        if (const rt::MethodRecord* method = klass->FindMethod(name.c_str(), -1))
            return method;
    return nullptr;
}
} // namespace

RuntimeInitializeOnLoadManager* RuntimeInitializeOnLoadManagerInstance()
{
    constexpr int kRuntimeInitializeOnLoadManagerSlot = 18;
    return static_cast<RuntimeInitializeOnLoadManager*>(GetGameManagerAt(kRuntimeInitializeOnLoadManagerSlot));
}

void RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(bool beforeSceneLoad)
{
    if (beforeSceneLoad)
    {
        ExecuteList(m_BeforeOlvexMethodExecutionOrders);
        ExecuteList(m_BeforeMethodExecutionOrders);
    }
    else
    {
        ExecuteList(m_AfterOlvexMethodExecutionOrders);
        ExecuteList(m_AfterMethodExecutionOrders);
    }
}

// Walks a copy: a method that reaches the manager cannot change the walk under it.
void RuntimeInitializeOnLoadManager::ExecuteList(std::vector<int32_t> orders)
{
    for (int32_t entry : orders)
        ExecuteEntry(entry);
}

void RuntimeInitializeOnLoadManager::ExecuteEntry(int32_t entry)
{
    // Each step needs the one before: the entry selects a method record, its m_ClassIndex a class
    // record, and that record's two indexes the assembly and namespace texts. A break at the
    // method or class leaves both texts null, so testing those two covers the whole chain.
    const ClassMethodInfo* methodInfo = StoredEntry(m_ClassMethodInfos, entry);
    const ClassInfo* classInfo = methodInfo != nullptr ? StoredEntry(m_ClassInfos, methodInfo->m_ClassIndex) : nullptr;
    const std::string* assembly =
        classInfo != nullptr ? StoredEntry(m_AssemblyNames, classInfo->m_AssemblyNameIndex) : nullptr;
    const std::string* namespaze =
        classInfo != nullptr ? StoredEntry(m_NamespaceNames, classInfo->m_NamespaceIndex) : nullptr;
    if (assembly == nullptr || namespaze == nullptr)
    {
        // Valid data never holds such an index; the entry is skipped rather than read past a list.
        OLVEX_ERROR_OBJECT(GetInstanceID(), "Initialize-on-load entry %d refers outside the stored lists; skipped",
                           static_cast<int>(entry));
        return;
    }

    const rt::ClassRecord* klass = FindClassByNames(*namespaze, classInfo->m_ClassName);
    const rt::MethodRecord* method = klass != nullptr ? FindMethodInClassOrBases(klass, methodInfo->m_MethodName) : nullptr;
    if (method == nullptr)
        return;

    // The exception comes back through this pointer, so ExecuteList can go on to the next entry.
    sys::Exception* exception = nullptr;
    rt::InvokeMethod(method, nullptr, nullptr, &exception);
    if (exception != nullptr)
        ReportLogEntry(rt::StringToUtf8(exception->ToString()).c_str(), 0, __FILE__, __LINE__, kLogModeException,
                       GetInstanceID(), 0);
}

OLVEX_IMPLEMENT_SERIALIZE(RuntimeInitializeOnLoadManager)
