/*
 * Lends out GL buffers from free lists sorted by usage and size, and takes them back for reuse
 * once recent draws are done with them. A draw buffer's Update, or BeginWrite followed by
 * FinishWrite, obtains a suitable DataBufferGLES from the manager and fills it by upload or
 * mapping. Release parks it as in flight or free, and AdvanceFrame moves it on or deletes it. All
 * of this rests on the manager's frame counter, which stamps draws and writes, and on its context
 * generation, which tells whether a GL name still exists.
 */
#include "Runtime/Device/GLES/GlesBuffers.h"

#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <GLES3/gl32.h>

#include <algorithm>

namespace
{
BufferManagerGLES* g_BufferManager = nullptr;

// 0 the buffer is updated as vertex data, 1 as index data, 2 through the general target.
constexpr int kUsageClass[kGlesUsageCount] = {0, 0, 2, 1, 1, 2, 2, 2, 2};
// Indexed by GlesBufferUsage, like kUsageClass, so both tables must follow the order of that enum.
constexpr uint32_t kUsageHint[kGlesUsageCount] = {GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STATIC_COPY,
                                                  GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_STATIC_DRAW,
                                                  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW};
constexpr uint32_t kFramesInFlight = 4;
} // namespace

uint32_t GlesBufferUsageHint(uint32_t usage) { return usage < kGlesUsageCount ? kUsageHint[usage] : GL_DYNAMIC_DRAW; }

// With copy buffers and no Mali GPU, each valid usage updates through the copy-write target, which
// leaves the vertex and index bindings alone. On Mali, vertex and index data go through their own
// targets, while the general class still uses copy-write.
int GlesBufferUpdateTarget(uint32_t usage)
{
    if (usage >= kGlesUsageCount)
        return static_cast<int>(0xDEADDEAD);
    const GlesCaps& caps = GetGraphicsCaps().gles;
    switch (kUsageClass[usage])
    {
    case 0:
        return caps.isMaliCopy || !caps.hasCopyBuffer ? kGlesBufferArray : kGlesBufferCopyWrite;
    case 1:
        return caps.isMaliCopy || !caps.hasCopyBuffer ? kGlesBufferElementArray : kGlesBufferCopyWrite;
    default:
        return caps.hasCopyBuffer ? kGlesBufferCopyWrite : kGlesBufferArray;
    }
}

// ---- DataBufferGLES ----

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, uint32_t usage)
    : m_Manager(manager), m_Size(size), m_Usage(usage), m_GLUsage(GlesBufferUsageHint(usage)),
      m_ContextGeneration(manager.ContextGeneration())
{
    // Only reported: the object still works with the dynamic hint, and InsertFree later deletes it
    // because no free list exists for its usage.
    if (usage > 8)
        ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d", static_cast<int>(usage));
}

DataBufferGLES::~DataBufferGLES()
{
    if (m_Name != 0 && !Stale())
        Api().DeleteBuffer(&m_Name);
}

GlesApi& DataBufferGLES::Api() const { return *CurrentGlesApi(); }

bool DataBufferGLES::Stale() const { return m_ContextGeneration != m_Manager.ContextGeneration(); }

// Taking over the current generation makes the next name count as belonging to the new context.
// The size is kept, so storage can be rebuilt, but the contents are lost.
void DataBufferGLES::ForgetStaleName()
{
    if (!Stale())
        return;
    m_Name = 0;
    m_HasStorage = false;
    m_ContextGeneration = m_Manager.ContextGeneration();
}

// The stale name must go first, or BufferData would be called on a name from the lost context. A
// buffer that already has a name keeps it and only its storage is replaced.
void DataBufferGLES::RecreateStorage(int size, const void* data)
{
    ForgetStaleName();
    if (m_Name == 0)
        m_Name = Api().CreateBuffer(Target(), static_cast<size_t>(size), data, m_GLUsage);
    else
        Api().BufferData(m_Name, Target(), static_cast<size_t>(size), data, m_GLUsage);
    m_Size = size;
    m_CreationFrame = m_Manager.Frame();
    m_HasStorage = true;
}

void DataBufferGLES::Respecify(const void* data)
{
    RecreateStorage(m_Size, data);
    m_LastWriteFrame = m_Manager.Frame();
}

// Growing discards the old contents, and a buffer that is already large enough is left untouched.
void DataBufferGLES::EnsureStorage(int size)
{
    ForgetStaleName();
    if (!m_HasStorage || m_Size < size)
        RecreateStorage(size, nullptr);
}

// The first upload that covers the whole size goes in with the allocation, in one GL call. With
// size 1024 and length 600, 1024 bytes are allocated first and 600 copied after. The range is not
// checked here, and null data only ensures storage.
void DataBufferGLES::Upload(int offset, int length, const void* data)
{
    ForgetStaleName();
    if (!m_HasStorage)
    {
        if (offset == 0 && length == m_Size)
        {
            RecreateStorage(m_Size, data);
            return;
        }
        RecreateStorage(m_Size, nullptr);
    }
    if (data == nullptr)
        return;
    Api().BufferSubData(m_Name, Target(), static_cast<size_t>(offset), static_cast<size_t>(length), data);
    m_LastWriteFrame = m_Manager.Frame();
}

void* DataBufferGLES::Map(int offset, int length, uint32_t access)
{
    ForgetStaleName();
    if (!m_HasStorage)
        RecreateStorage(m_Size, nullptr);
    // Kept for Unmap, so that a read-only mapping does not count as a write.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return Api().MapBufferRange(m_Name, Target(), static_cast<size_t>(offset), static_cast<size_t>(length), access);
}

void DataBufferGLES::FlushMappedRange(int offset, int length)
{
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        Api().FlushMappedBufferRange(m_Name, Target(), static_cast<size_t>(offset), static_cast<size_t>(length));
}

void DataBufferGLES::Unmap()
{
    Api().UnmapBuffer(m_Name, Target());
    if (!m_MappedReadOnly)
        m_LastWriteFrame = m_Manager.Frame();
}

// The source must already have storage in the current context, since its Name() is 0 otherwise.
void DataBufferGLES::CopyFrom(DataBufferGLES& source, int sourceOffset, int destinationOffset, int length)
{
    ForgetStaleName();
    if (!m_HasStorage)
        RecreateStorage(m_Size, nullptr);
    Api().CopyBufferSubData(source.Name(), m_Name, static_cast<size_t>(sourceOffset),
                            static_cast<size_t>(destinationOffset), static_cast<size_t>(length));
    m_LastWriteFrame = m_Manager.Frame();
}

void DataBufferGLES::MarkRendered() { m_LastRenderFrame = m_Manager.Frame(); }
void DataBufferGLES::MarkWritten() { m_LastWriteFrame = m_Manager.Frame(); }
// Drawn in frame 10, a buffer is in flight through frame 13 and free from 14. The unsigned
// difference stays right when the counter wraps.
bool DataBufferGLES::IsInFlight() const { return m_Manager.Frame() - m_LastRenderFrame < kFramesInFlight; }
void DataBufferGLES::Release() { m_Manager.Release(this); }

// ---- BufferManagerGLES ----

BufferManagerGLES& BufferManagerGLES::Get()
{
    if (g_BufferManager == nullptr)
        g_BufferManager = OLVEX_NEW(BufferManagerGLES, kMemGfxDevice)();
    return *g_BufferManager;
}

void BufferManagerGLES::Destroy()
{
    if (g_BufferManager != nullptr)
        OLVEX_DELETE(g_BufferManager, kMemGfxDevice);
    g_BufferManager = nullptr;
}

// The lower bound gives the smallest fit: a request for 1000 accepts 1999 but not 2000. The buffer
// keeps its own larger size, so callers must not take Size() for the length they asked for.
DataBufferGLES* BufferManagerGLES::Acquire(int size, uint32_t usage)
{
    if (usage < kGlesUsageCount)
    {
        std::multimap<int32_t, DataBufferGLES*>& free = m_Free[usage];
        std::multimap<int32_t, DataBufferGLES*>::iterator found = free.lower_bound(size);
        // A buffer up to twice the request is reused as it is: waste stays below half.
        if (found != free.end() && found->first < 2 * size)
        {
            DataBufferGLES* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return OLVEX_NEW(DataBufferGLES, kMemGfxDevice)(*this, size, usage);
}

void BufferManagerGLES::InsertFree(DataBufferGLES* buffer)
{
    if (buffer->Usage() < kGlesUsageCount)
        m_Free[buffer->Usage()].emplace(buffer->Size(), buffer);
    else
        OLVEX_DELETE(buffer, kMemGfxDevice);
}

// The caller must drop its pointer, as the buffer may be handed to someone else or deleted.
void BufferManagerGLES::Release(DataBufferGLES* buffer)
{
    if (buffer->IsInFlight())
        m_InFlight.push_back(buffer);
    else
        InsertFree(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    ++m_Frame;
    for (size_t i = 0; i < m_InFlight.size();)
    {
        DataBufferGLES* buffer = m_InFlight[i];
        if (buffer->IsInFlight())
        {
            ++i;
            continue;
        }
        // The last element fills the gap, so i stays put to examine it next.
        m_InFlight[i] = m_InFlight.back();
        m_InFlight.pop_back();
        InsertFree(buffer);
    }
    if (m_Frame % 10 != 0)
        return;
    for (std::multimap<int32_t, DataBufferGLES*>& free : m_Free)
        for (std::multimap<int32_t, DataBufferGLES*>::iterator it = free.begin(); it != free.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Age counts from the last draw, not from the release. The penalty is size / 6000, at
            // most 50: small buffers go after about 59 idle frames, 60000 bytes after about 49,
            // and 300000 or more after 9.
            const float age = static_cast<float>(m_Frame - buffer->LastRenderFrame());
            const float penalty = std::min(static_cast<float>(buffer->Size()) * 0.00016666666f, 50.0f);
            if (age + penalty >= 59.0f)
            {
                it = free.erase(it);
                OLVEX_DELETE(buffer, kMemGfxDevice);
            }
            else
                ++it;
        }
}

void BufferManagerGLES::DeleteAll(bool contextLost)
{
    // Raised before the deletes, so that each destructor sees a stale name and makes no GL call
    // for it.
    if (contextLost)
        ++m_ContextGeneration;
    for (DataBufferGLES* buffer : m_InFlight)
        OLVEX_DELETE(buffer, kMemGfxDevice);
    m_InFlight.clear();
    for (std::multimap<int32_t, DataBufferGLES*>& free : m_Free)
    {
        for (auto& [size, buffer] : free)
            OLVEX_DELETE(buffer, kMemGfxDevice);
        free.clear();
    }
}

// ---- DrawBufferGLES ----

template <class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::EnsureDataBuffer(size_t length)
{
    // A buffer that recent frames still read is exchanged even when it is large enough.
    if (m_Data != nullptr && (static_cast<size_t>(m_Data->Size()) < length || m_Data->IsInFlight()))
    {
        m_Data->Release();
        m_Data = nullptr;
    }
    if (m_Data == nullptr)
        m_Data = BufferManagerGLES::Get().Acquire(static_cast<int>(length), m_Usage);
    if (m_Usage == kGlesUsageGpuVertex)
        m_Data->EnsureStorage(static_cast<int>(length));
}

template <class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::Update(int mode, int flag, size_t size, const void* data)
{
    m_CallerFlag = flag;
    // Each usage has its own free list, so a mode change gives the old buffer back under its old
    // usage.
    if (mode != m_Mode)
    {
        m_Mode = mode;
        m_Usage = Mapper::Usage(mode);
        if (m_Data != nullptr)
            m_Data->Release();
        m_Data = nullptr;
    }
    m_Size = size;
    // New contents for the whole of a buffer that frames in flight still draw from: the same size
    // is given new storage under its name, which the driver swaps in without waiting on those
    // frames, instead of another buffer of ours held with them (a copy of the data per frame in
    // flight).
    if (data != nullptr && m_Data != nullptr && m_Data->Name() != 0 && static_cast<size_t>(m_Data->Size()) == size &&
        m_Data->IsInFlight())
    {
        m_Data->Respecify(data);
        return;
    }
    EnsureDataBuffer(size);
    m_Data->Upload(0, static_cast<int>(size), data);
}

// Returns memory to fill, which FinishWrite must follow. Mapping invalidates the whole buffer, not
// just the range, so the caller must write everything it still needs. Without range mapping, a CPU
// shadow is handed out.
template <class Base, class Mapper>
void* DrawBufferGLES<Base, Mapper>::BeginWrite(size_t offset, size_t size)
{
    if (size == 0)
        size = m_Size;
    m_Mapped = GetGraphicsCaps().gles.hasMapBufferRange;
    if (m_Mapped)
    {
        EnsureDataBuffer(offset + size);
        return m_Data->Map(static_cast<int>(offset), static_cast<int>(size),
                           GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT);
    }
    // The whole buffer, and never less than the range asked for.
    const size_t needed = std::max(m_Size, offset + size);
    if (m_Shadow.size() < needed)
    {
        m_Shadow.reserve(needed);
        m_Shadow.resize(needed);
    }
    m_WriteOffset = offset;
    return m_Shadow.data() + offset;
}

template <class Base, class Mapper>
void DrawBufferGLES<Base, Mapper>::FinishWrite(size_t written)
{
    // The flush offset counts from the start of the mapped range, so it is 0 whatever offset
    // BeginWrite was given.
    if (m_Mapped)
    {
        m_Data->FlushMappedRange(0, static_cast<int>(written));
        m_Data->Unmap();
        m_Mapped = false;
        return;
    }
    EnsureDataBuffer(m_WriteOffset + written);
    m_Data->Upload(static_cast<int>(m_WriteOffset), static_cast<int>(written), m_Shadow.data() + m_WriteOffset);
    // Static data is rarely rewritten, so its shadow is freed; swapping with an empty vector also
    // gives up the capacity, which clear() would keep.
    if (m_Mode == 0)
        std::vector<uint8_t>().swap(m_Shadow);
}

// The member bodies live in this source file, so the two types in use must be instantiated here
// for other files to link.
template class DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;
template class DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;
