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

#include "Platform/Ravlet/InternalCalls.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// One internal call, typed by its native (rt::InternalCall): the managed API's call tables declare
// each once (Runtime/EngineAPI/Calls), its slot calls through that type and its native registers
// against it, so a native of another type than its callers use does not compile.
template <class Sig>
using InternalCall = rt::InternalCall<Sig>;

// Adds or replaces one internal call in the registry, under its bare name. Within one
// RegisterAllInternalCalls a name registered a second time is reported ("Internal call %s is
// registered twice."), as two families claiming one name is a mistake of the list.
void RegisterInternalCallAddress(std::string_view name, void* native);
template <class Sig>
void RegisterInternalCall(InternalCall<Sig> call, std::type_identity_t<Sig>* native)
{
    RegisterInternalCallAddress(call.Name(), reinterpret_cast<void*>(native));
}

// One row of a family's table of natives, made only from a call and a native of its type.
struct InternalCallEntry
{
    template <class Sig>
    InternalCallEntry(InternalCall<Sig> call, std::type_identity_t<Sig>* native)
        : name(call.Name()), function(reinterpret_cast<void*>(native))
    {
    }

    std::string_view name;
    void* function;
};
void RegisterInternalCalls(const InternalCallEntry* entries, size_t count);

// A registration function of one family of natives (each calls RegisterInternalCall).
using InternalCallRegistration = void (*)();
// Areas that link after scripting hand their registration functions in before the runtime
// starts; a function added twice runs once.
void AddInternalCallRegistration(InternalCallRegistration registration);
// Runs every registration function once, in the order added.
void RegisterAllInternalCalls();

// The untyped part of a slot: its place in the slot list and its resolution.
class InternalCallSlot
{
public:
    // Slots are static objects of the managed API; each enters the slot list when constructed.
    explicit InternalCallSlot(const char* signature);
    InternalCallSlot(const InternalCallSlot&) = delete;
    InternalCallSlot& operator=(const InternalCallSlot&) = delete;

    const char* Signature() const { return m_Signature; }
    bool IsResolved() const { return m_Function.load(std::memory_order_acquire) != nullptr; }

protected:
    // The native, resolved on the first call; raises MissingMethodException when unregistered.
    void* Address()
    {
        void* function = m_Function.load(std::memory_order_acquire);
        return function != nullptr ? function : Resolve();
    }

private:
    void* Resolve();

    const char* m_Signature;
    std::atomic<void*> m_Function{nullptr};
};

// A wrapper's slot, typed by its call: `slot(this, value)` calls the native with the arguments
// converted to the native's parameter types.
template <class Sig>
class InternalCallSlotOf;
template <class R, class... A>
class InternalCallSlotOf<R(A...)> : public InternalCallSlot
{
public:
    explicit InternalCallSlotOf(InternalCall<R(A...)> call) : InternalCallSlot(call.signature) {}

    R (*Get())(A...) { return reinterpret_cast<R (*)(A...)>(Address()); }
    R operator()(A... args) { return Get()(std::forward<A>(args)...); }
};
template <class Sig>
InternalCallSlotOf(InternalCall<Sig>) -> InternalCallSlotOf<Sig>;

// The slots of a call table's rows: X(Name, "signature text", native type) makes s_Name.
#define OLVEX_INTERNAL_CALL_SLOT(name, signature, ...) InternalCallSlotOf<__VA_ARGS__> s_##name{InternalCall<__VA_ARGS__>{signature}};
// The keys the natives register against: X(Name, ...) makes Name.
#define OLVEX_INTERNAL_CALL_KEY(name, signature, ...) inline constexpr InternalCall<__VA_ARGS__> name{signature};

// Every slot's signature text whose bare name no native registered, reported as an error each.
std::vector<std::string> CheckInternalCallBindings();
// Every slot the program links, for tests and the check.
std::vector<const InternalCallSlot*> InternalCallSlots();
