// Compute on the OpenGL ES device: compute buffers over pooled GL buffers, compute programs and
// their uniforms, random-write targets, dispatch, and the memory-barrier bookkeeping that orders a
// GPU write before a later read. Every resource remembers the barrier serial of its last GPU
// write; a barrier kind is issued only when its last issue predates that write and the next
// operation needs it.

#include "Runtime/Device/ComputeKernel.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlslProgramGLES.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace
{
// Each kind indexes lastBarrierSerial and is turned into glMemoryBarrier bits by
// GlesTranslationTables::BarrierBits, so the serial table and the bits must agree on the
// numbering.
constexpr int kKindTextureFetch = 3;
constexpr int kKindImageAccess = 4;
constexpr int kKindCommand = 5;
constexpr int kKindBufferUpdate = 8;
constexpr int kKindAtomicCounter = 11;
constexpr int kKindShaderStorage = 12;
// These masks hold glMemoryBarrier bits and limit which owed barriers are issued ahead of an
// operation. The indirect mask is the draw mask plus 0x40, GL_COMMAND_BARRIER_BIT, because only an
// indirect draw fetches its arguments from a buffer.
constexpr uint32_t kDrawBarrierMask = 0x3C2F;
constexpr uint32_t kDispatchBarrierMask = 0x382C;
constexpr uint32_t kIndirectDrawBarrierMask = 0x3C6F;
constexpr int kCounterBlockSize = 1024;
constexpr int kIndirectArgumentsFlag = 0x100;

bool HasCompute() { return GetGraphicsCaps().gles.hasComputeShaders; }
// A compute program handle points to a heap uint32_t that holds the GL program name. The handle
// must not be null here.
uint32_t ProgramName(ComputeProgramHandle program) { return *static_cast<const uint32_t*>(program); }
} // namespace

// Issues the part of pendingBarriers that the current barrierMask allows, then stamps the issued
// kinds. Callers collect pending bits while binding resources and set barrierMask first, so one
// glMemoryBarrier call covers all the bindings of an operation.
void GfxDeviceGLES::IssuePendingBarriers()
{
    if (m_State.pendingBarriers == 0)
        return;
    // Bits outside the mask stay pending for a later operation that needs them. With pending bits
    // 0x60 and the dispatch mask 0x382C, only 0x20 is issued and 0x40 remains owed.
    const uint32_t owed = m_State.pendingBarriers & m_State.barrierMask;
    if (owed != 0)
        GL_CALL(m_Api, glMemoryBarrier)(owed);
    // The loop covers kinds 0 to 12, so kKindShaderStorage is the last one. A new kind needs a
    // higher bound here.
    for (int kind = 0; kind < 13; ++kind)
    {
        const uint32_t bits = GlesTranslationTables::BarrierBits(kind);
        if ((owed & bits) != 0)
        {
            m_State.lastBarrierSerial[kind] = m_State.barrierSerial;
            m_State.pendingBarriers &= ~bits;
        }
    }
    // The serial moves on after stamping, so writes recorded from now on compare as newer than the
    // barriers just issued.
    ++m_State.barrierSerial;
    m_State.barrierMask = kDrawBarrierMask;
}

// Issues one barrier kind at once, for CPU-side access that cannot wait for the next draw or
// dispatch. Nothing is issued if that kind already has a stamp at or past the write.
void GfxDeviceGLES::WaitForGpuWrites(uint64_t writeSerial, int kind)
{
    if (m_State.lastBarrierSerial[kind] >= writeSerial)
        return;
    const uint32_t bits = GlesTranslationTables::BarrierBits(kind);
    GL_CALL(m_Api, glMemoryBarrier)(bits);
    m_State.lastBarrierSerial[kind] = m_State.barrierSerial++;
    // The bits are no longer owed, so the next IssuePendingBarriers does not repeat this barrier.
    m_State.pendingBarriers &= ~bits;
}

// Binds a compute buffer as shader storage, notes the barriers its last write still calls for, and
// attaches its atomic counter if it has one. Nothing is issued here: the pending bits wait for
// IssuePendingBarriers. An id that is zero or not in the map is ignored.
void GfxDeviceGLES::BindStorageBuffer(uint32_t id, int binding, int counterSlot, int counterOffset,
                                      bool resetCounter, bool markRendered, bool markWritten)
{
    const auto found = m_ComputeBuffers.find(id);
    if (id == 0 || found == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES& buffer = *found->second;
    m_Api.BindShaderStorageBufferBase(binding, buffer.data->Name());
    if (markRendered)
        buffer.data->MarkRendered();
    // This test must come before writeSerial is updated below. It asks about the previous write,
    // while markWritten announces the coming one.
    if (m_State.lastBarrierSerial[kKindShaderStorage] < buffer.writeSerial)
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindShaderStorage);
    // A buffer that can hold indirect arguments also owes the command barrier, since a draw may
    // fetch from it outside any shader.
    if ((buffer.flags & kIndirectArgumentsFlag) != 0 && m_State.lastBarrierSerial[kKindCommand] < buffer.writeSerial)
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindCommand);
    if (markWritten)
    {
        // The write happens after the barriers issued ahead of the operation, hence the plus one.
        // At serial 5 the write is recorded as 6 and those barriers are stamped 5, so a later read
        // sees 5 < 6 and asks for a new barrier. Recording 5 would make the write look already
        // covered.
        buffer.writeSerial = m_State.barrierSerial + 1;
        buffer.data->MarkWritten();
    }
    // A slot past the blocks the device keeps is refused rather than written out of bounds.
    if (counterSlot < 0 || counterOffset < 0 || counterSlot >= 8 || counterOffset > kCounterBlockSize - 4)
        return;
    // CopyBufferCounter uses this slot and offset to find the counter, which lives in the shared
    // block and not in the buffer itself.
    buffer.counterSlot = counterSlot;
    buffer.counterOffset = counterOffset;
    // Taken by reference so that a newly acquired block is stored in the slot. The block is shared
    // by the buffers that use this slot, each with its own 4-byte word, and is kept until
    // ReleaseComputeBuffers.
    DataBufferGLES*& block = m_CounterBlocks[counterSlot];
    if (block == nullptr)
    {
        // A pooled buffer may hold old bytes, so the whole block is cleared and every counter in
        // it starts at zero.
        block = BufferManagerGLES::Get().Acquire(kCounterBlockSize, kGlesUsageCounter);
        if (void* bytes = block->Map(0, kCounterBlockSize, GL_MAP_WRITE_BIT))
            std::memset(bytes, 0, kCounterBlockSize);
        block->Unmap();
    }
    if (resetCounter)
    {
        // Only this buffer's word is cleared. Other counters in the same block keep their values.
        if (void* word = block->Map(counterOffset, 4, GL_MAP_WRITE_BIT))
            std::memset(word, 0, 4);
        block->Unmap();
    }
    m_Api.BindAtomicCounterBufferBase(counterSlot, block->Name());
}

// Binds a texture and a sampler to a unit, skipping GL calls when the cached unit state already
// matches. Code that changes a unit behind this cache must update it too, or a needed bind will be
// skipped.
void GfxDeviceGLES::BindTextureToUnit(uint32_t texture, int dimension, int unit, int samplerMode)
{
    if (unit < 0 || unit >= GlesApi::kMaxTextureUnits)
        return;
    GlesTextureUnitState& state = m_State.textureUnits[unit];
    if (HasCompute() && state.samplerMode != samplerMode)
    {
        // Sampler 0 means no sampler object, so GL falls back to the texture's own sampling
        // parameters. Any mode outside 0 to 3 ends up here.
        uint32_t sampler = 0;
        if (samplerMode >= 0 && samplerMode < 4)
        {
            // The four built-in samplers are created on first use and then shared by all units.
            // Mode 3, for example, passes 1 and 0 as the first two arguments, and mode 0 passes 0
            // and 1.
            uint32_t& builtin = m_State.builtinSamplers[samplerMode];
            if (builtin == 0)
                builtin = m_Api.CreateSampler(samplerMode & 1, (samplerMode & 2) != 0 ? 0 : 1, 0);
            sampler = builtin;
        }
        m_Api.BindSampler(unit, sampler);
        state.samplerMode = samplerMode;
    }
    // A unit at or past boundUnitCount is bound even if its cached texture matches, because the
    // cache only counts for units below that limit.
    if (unit >= m_State.boundUnitCount || state.texture != texture)
    {
        if (unit >= m_State.boundUnitCount)
            m_State.boundUnitCount = unit + 1;
        m_Api.BindTextureOnUnit(unit, texture, dimension);
        state.texture = texture;
        state.dimension = dimension;
    }
    m_State.activeUnit = m_Api.ActiveUnit();
}

// Creates a zero-filled compute buffer of count times stride bytes and registers it under the id.
// Without compute support, or with a negative or oversized request, no entry is made and later
// calls with that id do nothing.
void GfxDeviceGLES::MakeComputeBufferObject(uint32_t id, int count, int stride, int flags)
{
    if (!HasCompute())
        return;
    // The product is formed in 64 bits because two valid ints can overflow: 65536 elements of
    // 65536 bytes would wrap to 0 in 32 bits and pass the size check.
    const int64_t bytes = static_cast<int64_t>(count) * stride;
    if (count < 0 || stride < 0 || bytes > INT32_MAX)
        return;
    DataBufferGLES* data = BufferManagerGLES::Get().Acquire(static_cast<int>(bytes), kGlesUsageCompute);
    data->EnsureStorage(static_cast<int>(bytes));
    // GL rejects mapping a range of length zero, so an empty buffer is left unmapped.
    if (bytes > 0)
    {
        if (void* mapped = data->Map(0, static_cast<int>(bytes), GL_MAP_WRITE_BIT))
            std::memset(mapped, 0, static_cast<size_t>(bytes));
        data->Unmap();
    }
    // An id made twice keeps its first buffer; the second GL buffer goes back to the pool.
    if (m_ComputeBuffers.count(id) != 0)
    {
        data->Release();
        return;
    }
    // The counter slot starts at -1, which CopyBufferCounter reads as having no counter. The write
    // serial starts at 0, so the new buffer owes no barrier until something writes to it.
    m_ComputeBuffers[id] =
        OLVEX_NEW(ComputeBufferGLES, kMemGfxDevice)(ComputeBufferGLES{data, -1, 0, count, stride, flags, 0});
}

// The map owns the entry, and the entry holds the pooled GL buffer. The GL buffer is released
// first, since the pointer to it is lost with the entry.
void GfxDeviceGLES::DropComputeBufferObject(uint32_t id)
{
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    found->second->data->Release();
    OLVEX_DELETE(found->second, kMemGfxDevice);
    m_ComputeBuffers.erase(found);
}

// Releases every compute buffer and counter block.
void GfxDeviceGLES::ReleaseComputeBuffers()
{
    for (auto& [id, buffer] : m_ComputeBuffers)
    {
        buffer->data->Release();
        OLVEX_DELETE(buffer, kMemGfxDevice);
    }
    m_ComputeBuffers.clear();
    for (DataBufferGLES*& block : m_CounterBlocks)
        if (block != nullptr)
        {
            block->Release();
            // A null slot makes BindStorageBuffer acquire and clear a new block the next time the
            // slot is used.
            block = nullptr;
        }
}

// Writes CPU data to the start of the buffer. The GL buffer behind the id may be replaced on the
// way, so its name must be read from the entry at bind time and not kept by callers.
void GfxDeviceGLES::UploadComputeBufferData(uint32_t id, const void* data, size_t size)
{
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || size > INT32_MAX)
        return;
    ComputeBufferGLES& buffer = *found->second;
    const int length = static_cast<int>(size);
    // A buffer the GPU is still using, or one that is too small, is exchanged for another from the
    // pool instead of stalling on it. Only a buffer that is kept has to be ordered after its
    // earlier GPU writes.
    if (buffer.data->IsInFlight() || buffer.data->Size() < length)
    {
        buffer.data->Release();
        buffer.data = BufferManagerGLES::Get().Acquire(length, kGlesUsageCompute);
    }
    else
        WaitForGpuWrites(buffer.writeSerial, kKindBufferUpdate);
    buffer.data->Upload(0, length, data);
    // The upload counts as a write, so later bindings of this buffer compare their barrier stamps
    // against it.
    buffer.writeSerial = m_State.barrierSerial;
    if (m_State.lastBarrierSerial[kKindBufferUpdate] < buffer.writeSerial)
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindBufferUpdate);
}

// Copies buffer contents back to CPU memory, after a barrier for any GPU write not yet covered. If
// mapping fails, the destination is left untouched.
void GfxDeviceGLES::DownloadComputeBufferData(uint32_t id, void* destination, size_t size)
{
    const auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || destination == nullptr)
        return;
    ComputeBufferGLES& buffer = *found->second;
    WaitForGpuWrites(buffer.writeSerial, kKindBufferUpdate);
    // Never read past the GL buffer, whatever length the caller asks for.
    const int length = static_cast<int>(std::min<size_t>(size, static_cast<size_t>(buffer.data->Size())));
    if (length <= 0)
        return;
    if (const void* mapped = buffer.data->Map(0, length, GL_MAP_READ_BIT))
        std::memcpy(destination, mapped, static_cast<size_t>(length));
    buffer.data->Unmap();
}

// Copies the 4-byte counter of the source buffer into the destination buffer at a byte offset. The
// source must have been bound with a valid counter slot before, because only BindStorageBuffer
// assigns one.
void GfxDeviceGLES::CopyBufferCounter(uint32_t source, uint32_t destination, int offset)
{
    const auto from = m_ComputeBuffers.find(source);
    const auto to = m_ComputeBuffers.find(destination);
    if (from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end() || from->second->counterSlot < 0)
        return;
    // The counter has no serial of its own, so the source buffer's write serial stands for it. The
    // destination is ordered as well, so that an earlier GPU write cannot land on top of the
    // copied value.
    WaitForGpuWrites(from->second->writeSerial, kKindBufferUpdate);
    WaitForGpuWrites(from->second->writeSerial, kKindAtomicCounter);
    WaitForGpuWrites(to->second->writeSerial, kKindBufferUpdate);
    DataBufferGLES* block = m_CounterBlocks[from->second->counterSlot];
    // All four bytes must fit: a 16-byte destination accepts offsets 0 to 12.
    if (block != nullptr && offset >= 0 && offset <= to->second->data->Size() - 4)
        to->second->data->CopyFrom(*block, from->second->counterOffset, offset, 4);
}

// A slot holds either a texture or a buffer: storing one clears the other.
void GfxDeviceGLES::SetWritableTarget(int index, TextureID texture, uint32_t buffer)
{
    // The cast folds both bounds into one test, since a negative index becomes a huge unsigned
    // value.
    if (static_cast<unsigned>(index) > 7)
    {
        OLVEX_WARNING("Random write target index out of bounds");
        return;
    }
    // The highest index used bounds the loop in UnbindWritableTargets and tells HasWritableTargets
    // that a slot has been set.
    m_State.randomWriteHighest = std::max(m_State.randomWriteHighest, index);
    m_State.randomWriteTextures[index] = texture;
    m_State.randomWriteBuffers[index] = buffer;
}

void GfxDeviceGLES::BindWritableTexture(int index, TextureID id) { SetWritableTarget(index, id, 0); }
void GfxDeviceGLES::BindWritableBuffer(int index, uint32_t id) { SetWritableTarget(index, 0, id); }

void GfxDeviceGLES::UnbindWritableTargets()
{
    for (int slot = 0; slot <= m_State.randomWriteHighest; ++slot)
    {
        m_State.randomWriteTextures[slot] = 0;
        m_State.randomWriteBuffers[slot] = 0;
    }
    // The value -1 marks that no slot is set. It also makes a repeated unbind skip its loop.
    m_State.randomWriteHighest = -1;
}

bool GfxDeviceGLES::HasWritableTargets() { return m_State.randomWriteHighest != -1; }

// Compiles and links GLSL source into a program and returns a heap cell holding its name, which
// the caller owns until DeleteComputeProgram. Missing compute support, null code or a failed
// compile gives null. A failed link still gives a handle, so a non-null result alone does not
// prove a usable program.
ComputeProgramHandle GfxDeviceGLES::MakeComputeProgram(const uint8_t* code, size_t size)
{
    if (!HasCompute() || code == nullptr)
        return nullptr;
    // The copy guarantees the terminating zero that c_str needs, as the input comes with a size
    // and may lack one.
    const std::string source(reinterpret_cast<const char*>(code), size);
    uint32_t shader = m_Api.CreateShader(kGlesStageCompute, source.c_str());
    if (!m_Api.CheckShader(&shader))
        return nullptr;
    uint32_t program = m_Api.CreateProgram();
    GL_CALL(m_Api, glAttachShader)(program, shader);
    m_Api.LinkProgram(program);
    // The linked program keeps its own executable, so the shader object is not needed after
    // linking.
    m_Api.DeleteShader(&shader);
    if (!m_Api.CheckProgram(&program))
    {
        OLVEX_ERROR("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(&program);
    }
    return OLVEX_NEW(uint32_t, kMemGfxDevice)(program);
}

void GfxDeviceGLES::DeleteComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    uint32_t* name = static_cast<uint32_t*>(program);
    m_Api.DeleteProgram(name);
    OLVEX_DELETE(name, kMemGfxDevice);
    // Clearing the caller's handle turns a second delete into a no-op.
    program = nullptr;
}

// Fills each handle with a pooled constant buffer, or with null when compute is not supported.
// BindComputeConstantBuffers and DropComputeConstantBuffers both skip null handles.
void GfxDeviceGLES::MakeComputeConstantBuffers(int count, const int* sizes, ComputeBufferHandle* handles)
{
    for (int i = 0; i < count; ++i)
        handles[i] = HasCompute() ? BufferManagerGLES::Get().Acquire(sizes[i], kGlesUsageConstant) : nullptr;
}

void GfxDeviceGLES::DropComputeConstantBuffers(int count, ComputeBufferHandle* handles)
{
    for (int i = 0; i < count; ++i)
        if (handles[i] != nullptr)
        {
            static_cast<DataBufferGLES*>(handles[i])->Release();
            handles[i] = nullptr;
        }
}

// Uploads one uniform described by a ComputeUniformDescription, choosing the GL call from its
// type, rows and columns. Type 0 is sent as float, type 1 as int and any other type as unsigned.
// The glProgramUniform calls name their program, so the program currently in use does not change.
void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, const void* uniform, const void* data,
                                      int length)
{
    if (program == nullptr || uniform == nullptr)
        return;
    const ComputeUniformDescription& d = *static_cast<const ComputeUniformDescription*>(uniform);
    const int expected = d.rows * d.columns * d.count;
    // The length is in bytes and each element takes four. A 3 by 4 matrix array of 2 expects 24
    // elements: 100 bytes give 25 and a warning, while 80 bytes give 20 and the call fails.
    const int provided = length / 4;
    if (provided > expected)
        OLVEX_WARNING("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                      "data is being discarded.",
                      provided, expected);
    if (provided < expected)
    {
        OLVEX_ERROR("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set "
                    "uniform.",
                    provided, expected);
        return;
    }
    const GLuint name = ProgramName(program);
    const auto* f = static_cast<const GLfloat*>(data);
    const auto* i = static_cast<const GLint*>(data);
    const auto* u = static_cast<const GLuint*>(data);
    const int location = d.location;
    // The upload size follows the description and not the length passed in, which is how excess
    // data gets dropped.
    const int count = d.count;
    if (d.type == 0 && d.rows == 1)
    {
        switch (d.columns)
        {
        case 1: GL_CALL(m_Api, glProgramUniform1fv)(name, location, count, f); break;
        case 2: GL_CALL(m_Api, glProgramUniform2fv)(name, location, count, f); break;
        case 3: GL_CALL(m_Api, glProgramUniform3fv)(name, location, count, f); break;
        case 4: GL_CALL(m_Api, glProgramUniform4fv)(name, location, count, f); break;
        }
    }
    else if (d.type == 0)
    {
        // Rows and columns become two decimal digits, so 2 rows and 3 columns give 23 and select
        // glProgramUniformMatrix2x3fv. GL_FALSE passes the data on without transposing it. A shape
        // not listed uploads nothing.
        const int shape = d.rows * 10 + d.columns;
        switch (shape)
        {
        case 22: GL_CALL(m_Api, glProgramUniformMatrix2fv)(name, location, count, GL_FALSE, f); break;
        case 33: GL_CALL(m_Api, glProgramUniformMatrix3fv)(name, location, count, GL_FALSE, f); break;
        case 44: GL_CALL(m_Api, glProgramUniformMatrix4fv)(name, location, count, GL_FALSE, f); break;
        case 23: GL_CALL(m_Api, glProgramUniformMatrix2x3fv)(name, location, count, GL_FALSE, f); break;
        case 32: GL_CALL(m_Api, glProgramUniformMatrix3x2fv)(name, location, count, GL_FALSE, f); break;
        case 24: GL_CALL(m_Api, glProgramUniformMatrix2x4fv)(name, location, count, GL_FALSE, f); break;
        case 42: GL_CALL(m_Api, glProgramUniformMatrix4x2fv)(name, location, count, GL_FALSE, f); break;
        case 34: GL_CALL(m_Api, glProgramUniformMatrix3x4fv)(name, location, count, GL_FALSE, f); break;
        case 43: GL_CALL(m_Api, glProgramUniformMatrix4x3fv)(name, location, count, GL_FALSE, f); break;
        }
    }
    else if (d.type == 1)
    {
        switch (d.columns)
        {
        case 1: GL_CALL(m_Api, glProgramUniform1iv)(name, location, count, i); break;
        case 2: GL_CALL(m_Api, glProgramUniform2iv)(name, location, count, i); break;
        case 3: GL_CALL(m_Api, glProgramUniform3iv)(name, location, count, i); break;
        case 4: GL_CALL(m_Api, glProgramUniform4iv)(name, location, count, i); break;
        }
    }
    else
    {
        switch (d.columns)
        {
        case 1: GL_CALL(m_Api, glProgramUniform1uiv)(name, location, count, u); break;
        case 2: GL_CALL(m_Api, glProgramUniform2uiv)(name, location, count, u); break;
        case 3: GL_CALL(m_Api, glProgramUniform3uiv)(name, location, count, u); break;
        case 4: GL_CALL(m_Api, glProgramUniform4uiv)(name, location, count, u); break;
        }
    }
}

// Uploads the constant buffers marked dirty and binds each one that has a handle and a binding of
// zero or more. A dirtyMask of 5 uploads buffers 0 and 2, while the others are bound with the
// contents they have.
void GfxDeviceGLES::BindComputeConstantBuffers(int count, const ComputeBufferHandle* handles, uint32_t dirtyMask,
                                               const uint8_t* dataBase, const int* sizes, const int* offsets,
                                               const int* bindings)
{
    for (int i = 0; i < count; ++i)
    {
        auto* buffer = static_cast<DataBufferGLES*>(handles[i]);
        if (bindings[i] < 0 || buffer == nullptr)
            continue;
        // The mask has 32 bits, and shifting it by 32 or more is undefined in C++, so the index is
        // tested first.
        if (i < 32 && ((dirtyMask >> i) & 1) != 0)
        {
            // Overwriting a buffer the GPU still reads could stall or disturb earlier work, so a
            // different pooled buffer takes the new data.
            if (buffer->IsInFlight())
            {
                buffer->Release();
                buffer = BufferManagerGLES::Get().Acquire(sizes[i], kGlesUsageConstant);
                // The caller's handle follows the fresh buffer.
                const_cast<ComputeBufferHandle*>(handles)[i] = buffer;
            }
            buffer->Upload(0, sizes[i], dataBase + offsets[i]);
        }
        // This must follow the upload step, which may have replaced the buffer and with it the GL
        // name.
        m_Api.BindUniformBufferBase(bindings[i], buffer->Name());
    }
}

// Binds the inputs and outputs of a kernel and collects the barriers they need, to be issued by
// RunComputeDispatch. Inputs go before targets because binding a target advances its write serial:
// a resource that is both read and written must first be checked against its earlier write.
void GfxDeviceGLES::BindComputeResources(const void* bindings)
{
    if (bindings == nullptr)
        return;
    const ComputeResourceBindings& r = *static_cast<const ComputeResourceBindings*>(bindings);
    for (int i = 0; i < r.textureCount; ++i)
    {
        const ComputeTextureBinding& t = r.textures[i];
        if (t.id == 0)
            continue;
        const GlesTextureRecord* record = TextureRecord(t.id, t.dimension, false);
        if (record == nullptr)
            continue;
        if (m_State.lastBarrierSerial[kKindTextureFetch] < record->randomWriteSerial)
            m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindTextureFetch);
        BindTextureToUnit(record->name, t.dimension, t.unit, t.samplerMode);
    }
    for (int i = 0; i < r.bufferCount; ++i)
    {
        const ComputeBufferBinding& b = r.buffers[i];
        BindStorageBuffer(b.id, b.binding, b.counterSlot, b.counterOffset, false, true, false);
    }
    for (int i = 0; i < r.targetCount; ++i)
    {
        const ComputeBufferBinding& b = r.targets[i];
        // A negative binding marks an image target, and the remaining 31 bits are its unit. For
        // example, 0x80000002 means image unit 2, while a plain 2 means storage binding 2.
        if (b.binding < 0)
            BindRandomWriteImage(b.id, b.binding & 0x7FFFFFFF);
        else
            BindStorageBuffer(b.id, b.binding, b.counterSlot, b.counterOffset, false, false, true);
    }
}

// Reflects a linked program into the binding lists of a kernel. Without refresh the lists are
// rebuilt. With refresh, existing entries are matched by name id and only get new binding points,
// so resources that have no entry yet are not added.
void GfxDeviceGLES::ResolveComputeBindings(ComputeProgramHandle program, ComputeKernelBindings* bindings,
                                           void* layouts, void* values, bool refresh)
{
    if (program == nullptr || bindings == nullptr || !HasCompute())
        return;
    ComputeKernelBindings& kernel = *bindings;
    if (!refresh)
    {
        kernel.textures.clear();
        kernel.samplers.clear();
        kernel.buffers.clear();
        kernel.images.clear();
    }
    // Constant buffers are rebuilt in both modes. Clearing happens before the program name is
    // tested, so an unusable program leaves no old constant buffers behind.
    kernel.constantBuffers.clear();
    const uint32_t name = ProgramName(program);
    if (name == 0 || name == static_cast<uint32_t>(-1))
        return;
    m_Api.UseProgram(name, false);
    GpuProgramParameters reflected;
    ReflectGlslUniforms(m_Api, name, reflected);
    const std::vector<GpuImageParameter>& images = reflected.Images();

    if (values != nullptr)
    {
        // Values are appended to whatever the caller's list already holds, so calls for several
        // kernels can share one list.
        ComputeValueList& list = *static_cast<ComputeValueList*>(values);
        for (const GpuValueParameter& value : reflected.Values())
            list.insert(list.end(), {value.nameId, value.index, value.arraySize, value.type, value.rows,
                                     value.columns});
    }
    const std::vector<GpuConstantBlock>& blocks = reflected.ConstantBlocks();
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        if (layouts != nullptr)
        {
            ComputeConstantLayouts& all = *static_cast<ComputeConstantLayouts*>(layouts);
            // Layouts are shared by name id, so a block already known from another kernel is
            // reused and its members are filled in only while they are empty.
            auto layout = std::find_if(all.begin(), all.end(), [&](const ComputeConstantLayout& existing) {
                return existing.nameId == blocks[b].firstInt;
            });
            // The iterator is taken from insert because growing the vector can invalidate the old
            // one.
            if (layout == all.end())
                layout = all.insert(all.end(), ComputeConstantLayout{blocks[b].firstInt, blocks[b].tenthInt, {}});
            if (layout->members.empty())
                layout->members = blocks[b].values;
        }
        kernel.constantBuffers.push_back(ComputeKernelResource{blocks[b].firstInt, static_cast<int32_t>(b)});
    }
    for (const GpuBufferParameter& buffer : reflected.Buffers())
    {
        if (buffer.index < 0)
            continue;  // a binding no storage block uses
        if (!refresh)
        {
            kernel.buffers.push_back(ComputeKernelBuffer{buffer.nameId, buffer.index, buffer.a, buffer.b});
            continue;
        }
        const auto same = [&buffer](const auto& entry) { return entry.nameId == buffer.nameId; };
        auto found = std::find_if(kernel.buffers.begin(), kernel.buffers.end(), same);
        if (found != kernel.buffers.end())
        {
            found->binding = buffer.index;
            // The counter location changes only when reflection reports a slot. Otherwise the
            // entry keeps the one it had.
            if (buffer.a >= 0)
                found->counterSlot = buffer.a, found->counterOffset = buffer.b;
        }
        else
        {
            // A name missing from the buffer list may belong to an image entry, which then takes
            // this binding.
            auto image = std::find_if(kernel.images.begin(), kernel.images.end(), same);
            if (image != kernel.images.end())
                image->binding = buffer.index;
        }
    }
    if (refresh)
    {
        // From the end, so removing an entry keeps the ones still to be visited in place.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            const GpuTextureParameter* texture = nullptr;
            for (const GpuTextureParameter& candidate : reflected.Textures())
                if (candidate.nameId == kernel.textures[i].nameId)
                    texture = &candidate;
            if (texture == nullptr)
            {
                kernel.textures.erase(kernel.textures.begin() + static_cast<ptrdiff_t>(i));
                // Textures and samplers are parallel lists paired by index. Removing one without
                // the other would shift every later pair.
                if (i < kernel.samplers.size())
                    kernel.samplers.erase(kernel.samplers.begin() + static_cast<ptrdiff_t>(i));
                continue;
            }
            // Only the low 16 bits hold the unit and the high bits are preserved: 0x00020003 with
            // new index 5 becomes 0x00020005.
            kernel.textures[i].binding = (kernel.textures[i].binding & ~0xFFFF) | (texture->index & 0xFFFF);
            if (i < kernel.samplers.size())
                kernel.samplers[i].unit = texture->index;
        }
        for (const GpuImageParameter& image : images)
            for (ComputeKernelResource& entry : kernel.images)
                if (entry.nameId == image.nameId)
                    entry.binding = image.unit;
        return;
    }
    for (const GpuTextureParameter& texture : reflected.Textures())
    {
        kernel.textures.push_back(ComputeKernelResource{texture.nameId, texture.index});
        // One sampler entry is added per texture, even without further information, to keep the
        // two lists aligned.
        kernel.samplers.push_back(ComputeKernelSampler{4, 0});
    }
    for (const GpuImageParameter& image : images)
        kernel.images.push_back(ComputeKernelResource{image.nameId, image.unit});
}

// Binds a render texture to an image unit for shader writes and records the coming write. It
// returns without binding if the texture is unknown or its format cannot be used for random
// writes.
void GfxDeviceGLES::BindRandomWriteImage(TextureID id, int unit)
{
    if (id == 0)
        return;
    GlesTextureRecord* record = TextureRecord(id, 2, false);
    const auto format = m_TargetFormats.find(id);
    // Only render textures are written as images: anything else has no format to bind with.
    if (record == nullptr || record->name == 0 || format == m_TargetFormats.end())
        return;
    if (!GetGraphicsCaps().supportsRandomWriteFormat[format->second])
    {
        OLVEX_WARNING("Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    // As with storage buffers, the earlier write is checked before the serial is replaced, and the
    // new serial lies one past the barriers about to be issued.
    if (m_State.lastBarrierSerial[kKindImageAccess] < record->randomWriteSerial)
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindImageAccess);
    record->randomWriteSerial = m_State.barrierSerial + 1;
    // GL_TRUE binds the whole of mip level 0 as a layered image, so the layer argument of 0 has no
    // effect. Access is write-only.
    GL_CALL(m_Api, glBindImageTexture)(static_cast<GLuint>(unit), record->name, 0, GL_TRUE, 0, GL_WRITE_ONLY,
                                       m_Api.Translation().RenderTextureFormat(format->second));
}

void GfxDeviceGLES::IssueProceduralDrawIndirect(int topology, uint32_t bufferId, int offset)
{
    const auto found = m_ComputeBuffers.find(bufferId);
    if (bufferId == 0 || found == m_ComputeBuffers.end())
        return;
    // The arguments themselves may come from a dispatch: the command barrier orders that write.
    if (m_State.lastBarrierSerial[kKindCommand] < found->second->writeSerial)
        m_State.pendingBarriers |= GlesTranslationTables::BarrierBits(kKindCommand);
    // The mask has to be in place before pending barriers are issued. Under the plain draw mask
    // the command bit would be held back and the draw could fetch stale arguments.
    m_State.barrierMask = kIndirectDrawBarrierMask;
    SetRandomWriteAndConstants();
    m_Api.BindDrawIndirectBuffer(found->second->data->Name());
    // With a draw indirect buffer bound, GL reads the pointer argument as a byte offset into that
    // buffer.
    GL_CALL(m_Api, glDrawArraysIndirect)(GlesTranslationTables::Topology(topology),
                                         reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
}

void GfxDeviceGLES::LabelComputeProgram(ComputeProgramHandle program, const char* name)
{
    if (program != nullptr && name != nullptr && ProgramName(program) != 0)
        m_Api.SetObjectLabel(2, ProgramName(program), 0, name);
}

// Starts a dispatch with x, y and z work groups. Resources must be bound beforehand, because
// binding them is what fills pendingBarriers.
void GfxDeviceGLES::RunComputeDispatch(ComputeProgramHandle program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    m_Api.UseProgram(ProgramName(program), false);
    m_State.barrierMask = kDispatchBarrierMask;
    // Issued last before the dispatch, so that the barriers collected by all the bindings order
    // earlier GPU writes ahead of this kernel's reads.
    IssuePendingBarriers();
    GL_CALL(m_Api, glDispatchCompute)(x, y, z);
}
