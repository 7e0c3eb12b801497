/*
 * Interns names into a map from text to index, beside an array that turns ordinary indices back
 * into text. The public entry points take the one mutex and then call Intern, which expects it
 * held; the mutex is not recursive, so code running under it must not call back into them.
 * Built-in names go into the map but not into the array. Start-up creates both containers, replays
 * the names of earlier tables and then answers the queued requests, while shutdown saves the texts
 * before freeing them.
 */
#include "Runtime/Device/FastPropertyName.h"

#include "Runtime/Device/BuiltinParams.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/LabelledAllocator.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/Hashes.h"
#include "Services/Utility/StartupShutdown.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Orders keys by their characters, so a caller's own pointer finds the interned copy of equal
// text.
struct TextLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The map does not free its keys: they are LabelAlloc copies made by Intern and released one by
// one in StaticCleanup.
typedef std::map<const char*, int32_t, TextLess, LabelledAllocator<std::pair<const char* const, int32_t>, kMemShader>>
    PropertyNameMap;

struct PendingRequest
{
    // Neither pointer is copied or owned: the cell is written and the text read only when
    // StaticInitialize runs, so both must live until then.
    int32_t* indexCell;
    const char* name;
};

// Guards the map, the index array and the pending requests.
std::mutex g_NameLock;
PropertyNameMap* g_NameMap = nullptr;
dynamic_array<const char*>* g_InternedNames = nullptr; // plain index -> text

// Requests made before the table exists. Built on first use: static
// initialisers of other files may ask first.
std::vector<PendingRequest>& PendingRequests()
{
    static std::vector<PendingRequest> pending;
    return pending;
}

// The ordinary names of the tables already shut down, by index: what indices
// kept across a restart (statics filled once) still mean. Process lifetime, so
// outside the engine's labelled memory.
std::vector<std::string>& EarlierNames()
{
    static std::vector<std::string> names;
    return names;
}


// Needs g_NameLock held and both containers created; it dereferences them unchecked.
int32_t Intern(const char* name)
{
    PropertyNameMap::iterator found = g_NameMap->find(name);
    if (found != g_NameMap->end())
        return found->second;

    const size_t length = std::strlen(name);
    // The map keeps the pointer, so it gets a copy that outlives the caller's string; the extra
    // byte is the terminator.
    char* copy = static_cast<char*>(LabelAlloc(length + 1, kMemShader, 0, 16, "", __LINE__));
    std::memcpy(copy, name, length + 1);

    // -1 marks a name that is not built in. Vector parameter 5, for example, becomes 0x40000005
    // and skips the array below.
    int32_t index = -1;
    int parameter = 0;
    if (IsBuiltinVector(copy, &parameter))
        index = static_cast<int32_t>(kBuiltinVectorBits | static_cast<uint32_t>(parameter));
    else if (IsBuiltinMatrix(copy, &parameter))
        index = static_cast<int32_t>(kBuiltinMatrixBits | static_cast<uint32_t>(parameter));
    else if (IsBuiltinTexture(copy, &parameter))
        index = static_cast<int32_t>(kBuiltinTextureBits | static_cast<uint32_t>(parameter));
    if (index == -1)
    {
        // The size before the push becomes the index, so a name's index is also its array
        // position; GetName relies on that.
        index = static_cast<int32_t>(g_InternedNames->size());
        g_InternedNames->push_back(copy);
    }
    g_NameMap->emplace(copy, index);
    return index;
}

StartupShutdownHook g_PropertyNameHooks([](void*) { FastPropertyName::StaticInitialize(); },
                                        [](void*) { FastPropertyName::StaticCleanup(); }, 0);
} // namespace

void FastPropertyName::Init(const char* name)
{
    std::lock_guard<std::mutex> lock(g_NameLock);
    if (g_NameMap == nullptr)
    {
        // The address of this object's index is queued, so the object must not move or die before
        // start-up; until then index keeps its value.
        PendingRequests().push_back(PendingRequest{&index, name});
        return;
    }
    index = Intern(name);
}

int32_t FastPropertyName::IndexOf(const char* name)
{
    std::lock_guard<std::mutex> lock(g_NameLock);
    // Unlike Init this queues nothing: without a table the caller gets -1 and must ask again.
    return g_NameMap != nullptr ? Intern(name) : -1;
}

uint32_t PropertyNameHash(const char* name)
{
    // The mask drops the top four bits: 0xABCDEF12 becomes 0x0BCDEF12.
    return Crc32End(Crc32Update(Crc32Begin(), name, std::strlen(name))) & 0x0FFFFFFFu;
}

void FastPropertyName::FindByNameHash(FastPropertyName* out, uint32_t hash)
{
    // Walks the whole map and rehashes each key, so the cost grows with the number of interned
    // names.
    std::lock_guard<std::mutex> lock(g_NameLock);
    out->index = -1;
    if (g_NameMap == nullptr)
        return;
    for (const std::pair<const char* const, int32_t>& entry : *g_NameMap)
        if (PropertyNameHash(entry.first) == hash)
            out->index = entry.second;
}

void FastPropertyName::StaticInitialize()
{
    std::lock_guard<std::mutex> lock(g_NameLock);
    // Comes before the first Intern below, which tests each name against the built-in ones.
    BuiltinParamNames::Init();
    if (g_NameMap == nullptr)
    {
        g_NameMap = OLVEX_NEW(PropertyNameMap, kMemShader)();
        g_InternedNames = OLVEX_NEW(dynamic_array<const char*>, kMemShader)(kMemShader);
    }
    // Interned first into the empty table, the earlier names take their old indices back.
    for (const std::string& name : EarlierNames())
        Intern(name.c_str());
    // Swapping empties the queue, so a later start-up cannot write through these cell pointers
    // again.
    std::vector<PendingRequest> pending;
    pending.swap(PendingRequests());
    for (const PendingRequest& request : pending)
        *request.indexCell = Intern(request.name);
}

void FastPropertyName::StaticCleanup()
{
    std::lock_guard<std::mutex> lock(g_NameLock);
    if (g_NameMap != nullptr)
    {
        std::vector<std::string>& earlier = EarlierNames();
        // Appends only what is new. With 10 saved names and 13 interned ones, indices 10 to 12 are
        // added; this must happen before the texts are freed.
        for (size_t index = earlier.size(); index < g_InternedNames->size(); ++index)
            earlier.emplace_back((*g_InternedNames)[index]);
        for (const std::pair<const char* const, int32_t>& entry : *g_NameMap)
            LabelFree(const_cast<char*>(entry.first), kMemShader);
        OLVEX_DELETE(g_NameMap, kMemShader);
        OLVEX_DELETE(g_InternedNames, kMemShader);
        // Null is how the other methods recognise that the table is down.
        g_NameMap = nullptr;
        g_InternedNames = nullptr;
    }
    BuiltinParamNames::Cleanup();
}

// The pointer for an ordinary name refers to the interned copy and dies with it in StaticCleanup.
const char* FastPropertyName::GetName() const
{
    std::lock_guard<std::mutex> lock(g_NameLock);
    if (g_NameMap == nullptr || index == -1)
        return "<noninit>";
    // Splits the index into kind and position: 0x80000003 gives the matrix kind and position 3.
    const uint32_t bits = static_cast<uint32_t>(index) & kBuiltinKindMask;
    const int position = static_cast<int>(static_cast<uint32_t>(index) & ~kBuiltinKindMask);
    const char* name = nullptr;
    if (bits == kBuiltinVectorBits)
        name = BuiltinVectorName(position);
    else if (bits == kBuiltinMatrixBits)
        name = BuiltinMatrixName(position);
    else if (bits == kBuiltinTextureBits)
        name = BuiltinTextureName(position);
    else if (static_cast<size_t>(position) < g_InternedNames->size())
        name = (*g_InternedNames)[static_cast<size_t>(position)];
    return name != nullptr ? name : "<noninit>";
}
