#pragma once
// Internal calls: the native functions managed code calls by name.
//
// Natives register under bare names ("OlvexEngine.Screen::get_width"); every registration runs
// before the runtime starts (RegisterAllInternalCalls, from StartScriptingRuntime). The managed
// API reaches a native through an InternalCallSlot named by its signature text
// ("OlvexEngine.Screen::get_width()"): the first call resolves it (whole text, then the bare name)
// and keeps the pointer; later calls never consult the registry. Every slot is listed, so start-up
// checks each name against the registry and reports the missing ones; a call through a slot whose
// name is missing raises System.MissingMethodException instead of calling null.
//
// Threads: registration and the check on the main thread before scripts run; slots resolve on
// any attached thread (two threads resolving at once store the same pointer).

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

// Adds or replaces one internal call in the registry. Within one RegisterAllInternalCalls a name
// registered a second time is reported ("Internal call %s is registered twice."), as two families
// claiming one name is a mistake of the list.
void RegisterInternalCall(const char* name, void* native);

// One row of a family's table of natives.
struct InternalCallEntry
{
    const char* name;
    void* function;
};
template <class F>
void* NativeAddress(F* function)
{
    return reinterpret_cast<void*>(function);
}
void RegisterInternalCalls(const InternalCallEntry* entries, size_t count);

// A registration function of one family of natives (each calls RegisterInternalCall).
using InternalCallRegistration = void (*)();
// Areas that link after scripting hand their registration functions in before the runtime
// starts; a function added twice runs once.
void AddInternalCallRegistration(InternalCallRegistration registration);
// Runs every registration function once, in the order added.
void RegisterAllInternalCalls();

class InternalCallSlot
{
public:
    // Slots are static objects of the managed API; each enters the slot list when constructed.
    explicit InternalCallSlot(const char* signature);
    InternalCallSlot(const InternalCallSlot&) = delete;
    InternalCallSlot& operator=(const InternalCallSlot&) = delete;

    // The native, resolved on the first call; raises MissingMethodException when unregistered.
    template <class Sig>
    Sig* Get()
    {
        void* function = m_Function.load(std::memory_order_acquire);
        if (function == nullptr)
            function = Resolve();
        return reinterpret_cast<Sig*>(function);
    }

    const char* Signature() const { return m_Signature; }
    bool IsResolved() const { return m_Function.load(std::memory_order_acquire) != nullptr; }

private:
    void* Resolve();

    const char* m_Signature;
    std::atomic<void*> m_Function{nullptr};
};

// Every slot's signature text whose bare name no native registered, reported as an error each.
std::vector<std::string> CheckInternalCallBindings();
// Every slot the program links, for tests and the check.
std::vector<const InternalCallSlot*> InternalCallSlots();
