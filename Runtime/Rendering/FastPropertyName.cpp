/*
 * Turns shader property names into integer indices, so that equal texts share one index.
 * FastPropertyName::Init interns a name at once when the table exists and otherwise queues the
 * request. InitializeShaderPropertyNames builds the table and answers the queue, and
 * CleanupShaderPropertyNames frees it all, after which requests queue again.
 */
#include "Runtime/Rendering/FastPropertyName.h"

#include "Runtime/Device/BuiltinShaderParamNames.h"
#include "Runtime/Services/Containers/DynamicArray.h"
#include "Runtime/Services/Containers/LabelledAllocator.h"
#include "Runtime/Services/Memory/MemoryRouter.h"
#include "Runtime/Services/Utility/StartupShutdown.h"

#include <cstring>
#include <map>
#include <utility>
#include <vector>

namespace
{
// Orders keys by their text: compared as pointers, equal names at different addresses would become
// separate entries.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef std::map<const char*, int32_t, TextLess, LabelledAllocator<std::pair<const char* const, int32_t>, kMemShader>>
    PropertyNameMap;

// Holds bare pointers, so both the index cell and the name must stay in place until the table is
// built.
struct PendingRequest
{
    int32_t* indexCell;
    const char* name;
};

PropertyNameMap* g_NameMap = nullptr;
dynamic_array<const char*>* g_InternedNames = nullptr; // plain index -> text

// Requests made before the table exists. Built on first use: static
// initialisers of other files may ask first.
std::vector<PendingRequest>& PendingRequests()
{
    static std::vector<PendingRequest> pending;
    return pending;
}

// The top two bits mark a built-in's kind, and the parameter number fills the rest: 0x40000000
// with parameter 5 gives 0x40000005.
const uint32_t kBuiltinKindBits[] = {0, 0x40000000u, 0x80000000u, 0xC0000000u};

int32_t Intern(const char* name)
{
    PropertyNameMap::iterator found = g_NameMap->find(name);
    if (found != g_NameMap->end())
        return found->second;

    // The map keeps this copy as its key, so the caller's text need not outlive the call.
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(LabelAlloc(length + 1, kMemShader, 0, 16, "", __LINE__));
    std::memcpy(copy, name, length + 1);

    int32_t index = -1;
    for (int table = kBuiltinVectorTable; table <= kBuiltinTextureTable; ++table)
    {
        int parameter = 0;
        if (FindBuiltinShaderParam(table, copy, &parameter))
        {
            index = static_cast<int32_t>(kBuiltinKindBits[table] | static_cast<uint32_t>(parameter));
            break;
        }
    }
    // Only plain names enter the list, so their indices run 0, 1, 2 without gaps for built-ins.
    if (index == -1)
    {
        index = static_cast<int32_t>(g_InternedNames->size());
        g_InternedNames->push_back(copy);
    }
    g_NameMap->emplace(copy, index);
    return index;
}

StartupShutdownHook g_PropertyNameHooks(InitializeShaderPropertyNames, CleanupShaderPropertyNames, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    if (g_NameMap == nullptr)
    {
        PendingRequests().push_back(PendingRequest{&index, name});
        return;
    }
    index = Intern(name);
}

void InitializeShaderPropertyNames(void*)
{
    // Must come first, because interning looks each new name up among the built-ins.
    InitBuiltinShaderParamNames();
    if (g_NameMap == nullptr)
    {
        g_NameMap = OLVEX_NEW(PropertyNameMap, kMemShader)();
        g_InternedNames = OLVEX_NEW(dynamic_array<const char*>, kMemShader)(kMemShader);
    }
    std::vector<PendingRequest> pending;
    pending.swap(PendingRequests());
    for (const PendingRequest& request : pending)
        *request.indexCell = Intern(request.name);
}

void CleanupShaderPropertyNames(void*)
{
    if (g_NameMap != nullptr)
    {
        // The map holds every copy, built-in names included, so walking it frees each text once.
        for (const std::pair<const char* const, int32_t>& entry : *g_NameMap)
            LabelFree(const_cast<char*>(entry.first), kMemShader);
        OLVEX_DELETE(g_NameMap, kMemShader);
        OLVEX_DELETE(g_InternedNames, kMemShader);
        g_NameMap = nullptr;
        g_InternedNames = nullptr;
    }
    CleanupBuiltinShaderParamNames();
}
