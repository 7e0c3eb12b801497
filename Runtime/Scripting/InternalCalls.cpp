/*
 * Keeps two process-wide lists behind one mutex, registration functions and slots, and hands each
 * native on to the runtime's own registry. RegisterAllInternalCalls replays the registration
 * functions in the order they were added. A slot lists itself when constructed and stores its
 * pointer once a lookup succeeds; CheckInternalCallBindings walks the listed slots and asks the
 * registry about those still unresolved.
 */
#include "Runtime/Scripting/InternalCalls.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Services/Logging/Logging.h"
#include "Services/Threads/Threads.h"

#include <algorithm>
#include <set>

namespace
{
struct Lists
{
    Mutex mutex;
    std::vector<InternalCallRegistration> registrations;
    std::vector<const InternalCallSlot*> slots;
    // The names registered by the RegisterAllInternalCalls that is running; null outside one.
    std::set<std::string>* registering = nullptr;
};

// Slots are constructed during static initialisation of other files: the lists are built on first
// use and never destroyed, so a slot of any file finds them.
Lists& GetLists()
{
    static Lists* lists = new Lists();
    return *lists;
}
} // namespace

void RegisterInternalCallAddress(std::string_view name, void* native)
{
    // Copied because a string_view need not end in a null, while the registry and the log both
    // take a C string.
    const std::string bare(name);
    Lists& lists = GetLists();
    bool twice = false;
    {
        ScopedMutexLock lock(lists.mutex);
        if (lists.registering != nullptr)
            twice = !lists.registering->insert(bare).second;
    }
    // Logged after the lock is released. The second registration still goes through to the
    // registry.
    if (twice)
        OLVEX_ERROR("Internal call %s is registered twice.", bare.c_str());
    rt::RegisterInternalCall(bare.c_str(), native);
}

void RegisterInternalCalls(const InternalCallEntry* entries, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        RegisterInternalCallAddress(entries[i].name, entries[i].function);
}

void AddInternalCallRegistration(InternalCallRegistration registration)
{
    Lists& lists = GetLists();
    ScopedMutexLock lock(lists.mutex);
    // Null and repeated functions are dropped here, so the run needs no check of its own.
    if (registration != nullptr &&
        std::find(lists.registrations.begin(), lists.registrations.end(), registration) == lists.registrations.end())
        lists.registrations.push_back(registration);
}

void RegisterAllInternalCalls()
{
    // Names are recorded for the duplicate check only while the list runs.
    struct Recording
    {
        Lists& lists;
        std::set<std::string> names;
        std::vector<InternalCallRegistration> registrations;
        explicit Recording(Lists& l) : lists(l)
        {
            ScopedMutexLock lock(lists.mutex);
            // A copy, since the functions run without the lock: they come back through
            // RegisterInternalCallAddress, which takes the same mutex.
            registrations = lists.registrations;
            lists.registering = &names;
        }
        ~Recording()
        {
            // Runs before `names` is destroyed, also when a registration function throws, so
            // `registering` is not left pointing at a dead set.
            ScopedMutexLock lock(lists.mutex);
            lists.registering = nullptr;
        }
    } recording(GetLists());
    for (InternalCallRegistration registration : recording.registrations)
        registration();
}

InternalCallSlot::InternalCallSlot(const char* signature) : m_Signature(signature)
{
    Lists& lists = GetLists();
    ScopedMutexLock lock(lists.mutex);
    lists.slots.push_back(this);
}

void* InternalCallSlot::Resolve()
{
    void* function = rt::ResolveInternalCall(m_Signature);
    if (function == nullptr)
        rt::ThrowFormat(rt::ClassOf<sys::MissingMethodException>(), "No internal call is registered for %s",
                        m_Signature);
    // Pairs with the acquire loads in Address and IsResolved.
    m_Function.store(function, std::memory_order_release);
    return function;
}

std::vector<const InternalCallSlot*> InternalCallSlots()
{
    Lists& lists = GetLists();
    ScopedMutexLock lock(lists.mutex);
    return lists.slots;
}

std::vector<std::string> CheckInternalCallBindings()
{
    std::vector<std::string> missing;
    for (const InternalCallSlot* slot : InternalCallSlots())
    {
        if (slot->IsResolved() || rt::ResolveInternalCall(slot->Signature()) != nullptr)
            continue;
        missing.push_back(slot->Signature());
        OLVEX_ERROR("The managed API binds %s, but no internal call of that name is registered", slot->Signature());
    }
    return missing;
}
