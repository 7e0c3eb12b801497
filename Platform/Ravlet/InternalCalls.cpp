// The internal-call registry: an ordered map keyed by the name bytes.

#include "Services/Threads/Threads.h"
#include "Platform/Ravlet/InternalCalls.h"

#include <cstring>
#include <map>
#include <mutex>

namespace rt {

namespace {

struct CallRegistry
{
    Mutex mutex;
    std::map<std::string, void*, std::less<>> calls;
};

CallRegistry& Calls()
{
    static auto* registry = new CallRegistry();
    return *registry;
}

}  // namespace

void RegisterInternalCall(const char* name, void* function)
{
    if (name == nullptr)
        return;
    CallRegistry& r = Calls();
    ScopedMutexLock lock(r.mutex);
    r.calls[name] = function;
}

void* ResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    CallRegistry& r = Calls();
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
    CallRegistry& r = Calls();
    ScopedMutexLock lock(r.mutex);
    std::vector<std::string> names;
    for (const auto& [name, fn] : r.calls)
        names.push_back(name);
    return names;
}

}  // namespace rt
