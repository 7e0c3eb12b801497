// Collector handles: a slot table per strength. Strong slots live in uncollectable (scanned)
// memory, so they are roots; weak slots live in malloc'd memory the collector does not scan and
// are registered as disappearing links, which the collector clears when the target dies.

#include "Services/Threads/Threads.h"
#include "Platform/Ravlet/Collector.h"

#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <cstdlib>
#include <mutex>

#include "Platform/Ravlet/Runtime_local.h"
#include "Services/Memory/MemoryRouter.h"

namespace rt {

namespace {

constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kMaxSlots = 1u << 29; // the slot number shares 32 bits with the kind

struct SlotTable
{
    bool strong;
    std::vector<void**> chunks;
    std::vector<uint8_t> kinds; // kind + 1 of the slot's handle, 0 when free
    std::vector<uint32_t> freeSlots;

    void*& At(uint32_t slot) { return chunks[slot / kChunkSlots][slot % kChunkSlots]; }

    bool Allocate(uint32_t& slot)
    {
        if (!freeSlots.empty())
        {
            slot = freeSlots.back();
            freeSlots.pop_back();
            return true;
        }
        if (kinds.size() >= kMaxSlots)
            return false;
        if (kinds.size() % kChunkSlots == 0)
        {
            // Chunks never move: weak links are registered by slot address.
            size_t bytes = kChunkSlots * sizeof(void*);
            void** chunk = strong ? static_cast<void**>(GC_MALLOC_UNCOLLECTABLE(bytes))
                                  : static_cast<void**>(OLVEX_MALLOC(kMemScriptingNativeRuntime, bytes));
            if (chunk == nullptr)
                return false;
            for (uint32_t i = 0; i < kChunkSlots; ++i)
                chunk[i] = nullptr;
            chunks.push_back(chunk);
        }
        slot = static_cast<uint32_t>(kinds.size());
        kinds.push_back(0);
        return true;
    }
};

struct HandleTables
{
    Mutex mutex;
    SlotTable weak{false, {}, {}, {}};
    SlotTable strong{true, {}, {}, {}};

    SlotTable& For(uint32_t kind) { return kind <= kHandleWeakTrackResurrection ? weak : strong; }
};

HandleTables& Tables()
{
    static auto* tables = new HandleTables();
    return *tables;
}

void* ReadWeakSlot(void* slot)
{
    // Under the allocation lock, so a collection cannot free the target between the read and
    // the moment the caller holds it on its (scanned) stack.
    return *static_cast<void**>(slot);
}

bool Decode(uint32_t handle, uint32_t& kind, uint32_t& slot)
{
    uint32_t tag = handle & 7u;
    if (tag < 1 || tag > 4)
        return false;
    kind = tag - 1;
    slot = handle >> 3;
    return true;
}

}  // namespace

uint32_t NewHandle(Object* object, HandleKind kind)
{
    EnsureCollectorInitialised();
    if (kind > kHandleStrong)
        return 0;
    HandleTables& t = Tables();
    ScopedMutexLock lock(t.mutex);
    SlotTable& table = t.For(kind);
    uint32_t slot = 0;
    if (!table.Allocate(slot))
    {
        RT_REPORT_ERROR("out of collector handles");
        return 0;
    }
    table.kinds[slot] = static_cast<uint8_t>(kind + 1);
    void** link = &table.At(slot);
    *link = object;
    if (object != nullptr && kind == kHandleWeak)
        GC_general_register_disappearing_link(link, object);
    else if (object != nullptr && kind == kHandleWeakTrackResurrection)
        GC_register_long_link(link, object);
    return (slot << 3) | (kind + 1);
}

Object* HandleTarget(uint32_t handle)
{
    uint32_t kind = 0;
    uint32_t slot = 0;
    if (!Decode(handle, kind, slot))
        return nullptr;
    HandleTables& t = Tables();
    ScopedMutexLock lock(t.mutex);
    SlotTable& table = t.For(kind);
    if (slot >= table.kinds.size() || table.kinds[slot] != kind + 1)
        return nullptr;
    void** link = &table.At(slot);
    if (table.strong)
        return static_cast<Object*>(*link);
    return static_cast<Object*>(GC_call_with_alloc_lock(&ReadWeakSlot, link));
}

void FreeHandle(uint32_t handle)
{
    uint32_t kind = 0;
    uint32_t slot = 0;
    if (!Decode(handle, kind, slot))
        return;
    HandleTables& t = Tables();
    ScopedMutexLock lock(t.mutex);
    SlotTable& table = t.For(kind);
    if (slot >= table.kinds.size() || table.kinds[slot] != kind + 1)
        return;
    void** link = &table.At(slot);
    if (kind == kHandleWeak)
        GC_unregister_disappearing_link(link);
    else if (kind == kHandleWeakTrackResurrection)
        GC_unregister_long_link(link);
    *link = nullptr;
    table.kinds[slot] = 0;
    table.freeSlots.push_back(slot);
}

}  // namespace rt
