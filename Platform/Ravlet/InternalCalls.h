#pragma once
// The internal-call registry: native functions that managed code calls by name.
// Names are bare, "Namespace.Class::member" without parameters; registering a name again
// replaces its function. Resolution takes a wrapper's full signature text, looks it up whole,
// then cut before the first '(', and gives null when neither is registered.
// Threads: registration happens before the runtime starts; resolution from any thread.

#include <string>
#include <vector>

namespace rt {

void RegisterInternalCall(const char* name, void* function);
void* ResolveInternalCall(const char* signature);
// Every registered name, in byte order.
std::vector<std::string> InternalCallNames();

// Typed resolution for an extern wrapper; keep the result in a function-local static so each
// wrapper looks its name up once:
//   static auto fn = rt::ResolveICall<int32_t()>("OlvexEngine.Screen::get_width()");
template <class Sig>
Sig* ResolveICall(const char* signature)
{
    return reinterpret_cast<Sig*>(ResolveInternalCall(signature));
}

}  // namespace rt
