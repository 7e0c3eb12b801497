// The conservative reachability walk over collected blocks.

#include "Platform/Ravlet/Liveness.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>
#include <gc/gc_mark.h>

#include <cstdint>
#include <vector>

#include "Platform/Ravlet/Collector.h"
#include "Platform/Ravlet/Runtime_local.h"
#include "Services/Memory/MemoryRouter.h"

namespace rt {

namespace {

// A set of addresses in one array, open addressing: a pass inserts every block it reaches (tens of
// thousands at a table), and a node allocated per insert and freed at the end cost the pass about
// as much as its walk. Null is never inserted (it marks a free slot).
class AddressSet
{
public:
    // True when `address` was not in the set yet.
    bool Insert(const void* address)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Slot(address, mask);; i = (i + 1) & mask)
        {
            if (m_Slots[i] == address)
                return false;
            if (m_Slots[i] == nullptr)
            {
                m_Slots[i] = address;
                ++m_Count;
                return true;
            }
        }
    }
    bool Contains(const void* address) const
    {
        if (m_Slots.empty())
            return false;
        const size_t mask = m_Slots.size() - 1;
        for (size_t i = Slot(address, mask); m_Slots[i] != nullptr; i = (i + 1) & mask)
            if (m_Slots[i] == address)
                return true;
        return false;
    }

private:
    static size_t Slot(const void* address, size_t mask)
    {
        uint64_t h = reinterpret_cast<uintptr_t>(address);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return static_cast<size_t>(h) & mask;
    }
    void Grow()
    {
        std::vector<const void*> old(m_Slots.empty() ? 1024 : m_Slots.size() * 2, nullptr);
        old.swap(m_Slots);
        m_Count = 0;
        for (const void* address : old)
            if (address != nullptr)
                Insert(address);
    }

    std::vector<const void*> m_Slots; // a power of two long, at most half full
    size_t m_Count = 0;
};

}  // namespace

struct LivenessState
{
    const ClassRecord* filter;
    int32_t maxCount;
    LivenessCallback callback;
    void* userData;
    WorldCallback startWorld;
    AddressSet records; // every class record, to recognise object blocks
    AddressSet visited;
    std::vector<void*> pending;
    std::vector<Object*> batch;
};

namespace {

// The collector's kind for blocks from GC_MALLOC_ATOMIC (its first predefined kind).
constexpr int kPointerFreeKind = 0;

void Flush(LivenessState* s)
{
    if (s->batch.empty())
        return;
    s->callback(s->batch.data(), static_cast<int32_t>(s->batch.size()), s->userData);
    s->batch.clear();
}

void Report(LivenessState* s, void* block)
{
    // A block is an object when its second word is a class record; a false match would need a
    // stray word equal to a record address in exactly that place.
    auto* words = static_cast<void**>(block);
    if (GC_size(block) < kObjectHeaderSize || !s->records.Contains(words[1]))
        return;
    auto* klass = static_cast<const ClassRecord*>(words[1]);
    if (s->filter != nullptr && !klass->IsSubclassOf(s->filter))
        return;
    s->batch.push_back(static_cast<Object*>(block));
    if (static_cast<int32_t>(s->batch.size()) >= s->maxCount)
        Flush(s);
}

void Visit(LivenessState* s, void* candidate)
{
    void* base = GC_base(candidate);
    if (base == nullptr || !s->visited.Insert(base))
        return;
    s->pending.push_back(base);
}

void ScanRange(LivenessState* s, void* start, size_t bytes)
{
    auto* words = static_cast<void**>(start);
    for (size_t i = 0; i < bytes / sizeof(void*); ++i)
        if (words[i] != nullptr)
            Visit(s, words[i]);
}

void Drain(LivenessState* s)
{
    while (!s->pending.empty())
    {
        void* block = s->pending.back();
        s->pending.pop_back();
        Report(s, block);
        size_t size = 0;
        int kind = GC_get_kind_and_size(block, &size);
        if (kind != kPointerFreeKind)
            ScanRange(s, block, size);
    }
}

}  // namespace

LivenessState* LivenessBegin(const ClassRecord* filter, int32_t maxCount, LivenessCallback callback, void* userData,
                             WorldCallback stopWorld, WorldCallback startWorld)
{
    if (stopWorld != nullptr)
        stopWorld();
    GC_disable();
    auto* s = OLVEX_NEW(LivenessState, kMemScriptingNativeRuntime)();
    s->filter = filter;
    s->maxCount = maxCount > 0 ? maxCount : 1;
    s->callback = callback;
    s->userData = userData;
    s->startWorld = startWorld;
    for (const void* r : KnownClassRecords())
        s->records.Insert(r);
    s->batch.reserve(static_cast<size_t>(s->maxCount));
    return s;
}

void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (root == nullptr || state == nullptr)
        return;
    Visit(state, root);
    Drain(state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    for (const StaticRoot& root : StaticRoots())
        ScanRange(state, root.address, root.bytes);
    Drain(state);
}

void LivenessEnd(LivenessState* state)
{
    if (state == nullptr)
        return;
    Flush(state);
    GC_enable();
    if (state->startWorld != nullptr)
        state->startWorld();
    OLVEX_DELETE(state, kMemScriptingNativeRuntime);
}

}  // namespace rt
