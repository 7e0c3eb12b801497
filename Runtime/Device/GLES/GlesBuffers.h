#pragma once
// GL buffer objects of the OpenGL ES device: DataBufferGLES (one GL name with its size, usage and
// frame stamps), the process-wide pool BufferManagerGLES that hands them out and holds back those
// the GPU may still read, and DrawBufferGLES, the device's index and vertex buffers over them.
//
// A pooled buffer is "in flight" for 4 frames after a draw read it; a dynamic update never writes
// one of those, it takes another from the pool, so the CPU never waits for the GPU.
// Threads: the thread owning the GL context; nothing locks. All GL work goes through GlesApi.

#include "Runtime/Device/GfxDevice.h"

#include <cstdint>
#include <map>
#include <vector>

class GlesApi;
class BufferManagerGLES;

// Buffer usages (pool classes); the GL hint and update target follow from them.
enum GlesBufferUsage : uint32_t
{
    kGlesUsageStaticVertex = 0,
    kGlesUsageDynamicVertex = 1,
    kGlesUsageGpuVertex = 2,
    kGlesUsageStaticIndex = 3,
    kGlesUsageDynamicIndex = 4,
    kGlesUsageOther = 5,
    kGlesUsageConstant = 6,
    kGlesUsageCompute = 7,
    kGlesUsageCounter = 8,
    kGlesUsageCount = 9,
};

// The GL usage hint of a usage (35048 for an invalid one) and the target kind it updates through
// (0xDEADDEAD for an invalid one).
uint32_t GlesBufferUsageHint(uint32_t usage);
int GlesBufferUpdateTarget(uint32_t usage);

class DataBufferGLES
{
public:
    DataBufferGLES(BufferManagerGLES& manager, int size, uint32_t usage);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void RecreateStorage(int size, const void* data);
    // New storage of the same size holding `data` (glBufferData): what draws still in flight read
    // stays theirs.
    void Respecify(const void* data);
    void EnsureStorage(int size);
    void Upload(int offset, int length, const void* data);
    void* Map(int offset, int length, uint32_t access);
    void FlushMappedRange(int offset, int length);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, int sourceOffset, int destinationOffset, int length);
    void MarkRendered();
    void MarkWritten();
    bool IsInFlight() const;
    // Hands the buffer back to its manager.
    void Release();

    // 0 while the buffer's name belongs to a context that was lost.
    uint32_t Name() const { return Stale() ? 0 : m_Name; }
    int Size() const { return m_Size; }
    uint32_t Usage() const { return m_Usage; }
    uint32_t LastRenderFrame() const { return m_LastRenderFrame; }

private:
    GlesApi& Api() const;
    int Target() const { return GlesBufferUpdateTarget(m_Usage); }
    bool Stale() const;
    // After a context loss the name is gone with the context: storage is made again at next use.
    void ForgetStaleName();

    BufferManagerGLES& m_Manager;
    uint32_t m_Name = 0;
    int32_t m_Size;
    uint32_t m_Usage;
    uint32_t m_GLUsage;
    bool m_HasStorage = false;
    bool m_MappedReadOnly = false;
    uint32_t m_CreationFrame = 0;
    uint32_t m_LastWriteFrame = 0;
    uint32_t m_LastRenderFrame = 0;
    uint32_t m_ContextGeneration = 0;
};

class BufferManagerGLES
{
public:
    BufferManagerGLES() = default;
    ~BufferManagerGLES() { DeleteAll(); }
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    // The process-wide pool, made empty (frame 0) on first use.
    static BufferManagerGLES& Get();
    // Frees the process-wide pool with its buffers (device destruction).
    static void Destroy();

    // A free buffer of the usage whose size is at least `size` and below twice it, else a new one
    // without storage.
    DataBufferGLES* Acquire(int size, uint32_t usage);
    void Release(DataBufferGLES* buffer);
    // Once per frame: in-flight buffers that aged 4 frames become free; every tenth frame idle
    // free buffers are deleted, large ones sooner.
    void AdvanceFrame();
    // Frees every pooled buffer. With `contextLost` their GL names died with the context and are
    // not deleted (in a new context the same names may belong to new objects); buffers still held
    // elsewhere drop their names too and make new storage at their next use.
    void DeleteAll(bool contextLost = false);
    uint32_t ContextGeneration() const { return m_ContextGeneration; }

    uint32_t Frame() const { return m_Frame; }
    size_t FreeCount(uint32_t usage) const { return usage < kGlesUsageCount ? m_Free[usage].size() : 0; }
    size_t InFlightCount() const { return m_InFlight.size(); }

private:
    void InsertFree(DataBufferGLES* buffer);

    uint32_t m_Frame = 0;
    uint32_t m_ContextGeneration = 0;
    std::vector<DataBufferGLES*> m_InFlight;
    std::multimap<int32_t, DataBufferGLES*> m_Free[kGlesUsageCount];
};

// Usage of a buffer for the caller's update mode (0 static, 1-2 dynamic, 3 written by the GPU).
struct IndexBufferUsageMapperGLES
{
    static uint32_t Usage(int mode) { return mode == 0 ? kGlesUsageStaticIndex : kGlesUsageDynamicIndex; }
};
struct VertexBufferUsageMapperGLES
{
    static uint32_t Usage(int mode)
    {
        return mode == 0 ? kGlesUsageStaticVertex : mode == 3 ? kGlesUsageGpuVertex : kGlesUsageDynamicVertex;
    }
};

template <class Base, class Mapper>
class DrawBufferGLES : public Base
{
public:
    DrawBufferGLES() : m_Usage(Mapper::Usage(0)) {}
    ~DrawBufferGLES() override
    {
        if (m_Data != nullptr)
            m_Data->Release();
    }

    void Update(int mode, int flag, size_t size, const void* data);
    void* BeginWrite(size_t offset, size_t size);
    void FinishWrite(size_t written);

    DataBufferGLES* Data() const { return m_Data; }
    size_t Size() const { return m_Size; }
    int Mode() const { return m_Mode; }

private:
    void EnsureDataBuffer(size_t length);

    DataBufferGLES* m_Data = nullptr;
    int m_Mode = 0;
    uint32_t m_Usage;
    int m_CallerFlag = 0;
    size_t m_Size = 0;
    std::vector<uint8_t> m_Shadow;
    bool m_Mapped = false;
    size_t m_WriteOffset = 0;
};

using IndexBufferGLES = DrawBufferGLES<IndexBuffer, IndexBufferUsageMapperGLES>;
using VertexBufferGLES = DrawBufferGLES<VertexBuffer, VertexBufferUsageMapperGLES>;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : layout(layout) {}
    VertexChannelLayout layout;
};
