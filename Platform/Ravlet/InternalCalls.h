#pragma once
// The internal-call registry: native functions that managed code calls by name.
// Names are bare, "Namespace.Class::member" without parameters; registering a name again
// replaces its function. Resolution takes a wrapper's full signature text, looks it up whole,
// then cut before the first '(', and gives null when neither is registered.
// Threads: registration happens before the runtime starts; resolution from any thread.

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rt {

class Object;
class String;

// The store itself. Engine code registers through the typed form of Runtime/Scripting/InternalCalls.h.
void RegisterInternalCall(const char* name, void* function);
void* ResolveInternalCall(const char* signature);
// Every registered name, in byte order.
std::vector<std::string> InternalCallNames();

// One internal call: the wrapper's signature text and the C++ type of its native. Declared once
// (the managed API's call tables, Runtime/EngineAPI/Calls), it is what the wrapper calls through and
// what the native registers against (Runtime/Scripting/InternalCalls.h), so a native of another type
// than its callers use does not compile.
template <class Sig>
struct InternalCall
{
    static_assert(std::is_function_v<Sig>, "an internal call is typed by its native's function type");
    const char* signature;

    constexpr std::string_view Name() const
    {
        const std::string_view text(signature);
        return text.substr(0, text.find('('));
    }
};

// The registered native of `call`, typed as it declares, or null.
template <class Sig>
Sig* ResolveInternalCall(InternalCall<Sig> call)
{
    return reinterpret_cast<Sig*>(ResolveInternalCall(call.signature));
}

// The one internal call the runtime itself makes: the engine object's ToString.
inline constexpr InternalCall<String*(Object*)> kObjectToStringCall{"OlvexEngine.Object::ToString()"};

}  // namespace rt
