// The internal-call registry: an ordered map keyed by the name bytes.

#include "Runtime/Services/Threads/Threads.h"
#include "Platform/Ravlet/InternalCalls.h"

#include <cstring>
#include <map>
#include <mutex>

namespace rt {

namespace {

struct Registry
{
    Mutex mutex;
    std::map<std::string, void*, std::less<>> calls;
};

Registry& Calls()
{
    static auto* registry = new Registry();
    return *registry;
}

}  // namespace

void RegisterInternalCall(const char* name, void* function)
{
    if (name == nullptr)
        return;
    Registry& r = Calls();
    ScopedMutexLock lock(r.mutex);
    r.calls[name] = function;
}

void* ResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    Registry& r = Calls();
    ScopedMutexLock lock(r.mutex);
    std::string_view text(signature);
    if (auto it = r.calls.find(text); it != r.calls.end())
        return it->second;
    size_t open = text.find('(');
    if (open == std::string_view::npos)
        return nullptr;
    auto it = r.calls.find(text.substr(0, open));
    return it == r.calls.end() ? nullptr : it->second;
}

std::vector<std::string> InternalCallNames()
{
    Registry& r = Calls();
    ScopedMutexLock lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, fn] : r.calls)
        names.push_back(name);
    return names;
}

}  // namespace rt
