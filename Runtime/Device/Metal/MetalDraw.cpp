// The Metal device's programs, constant ring, buffers, vertex declarations, pipelines and draws.
#include "Runtime/Device/Metal/GfxDeviceMetal.h"

#include "Runtime/Device/Metal/MetalBackendState.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/Color.h"
#include "Services/Math/MatrixKernels.h"
#include "Services/Memory/MemoryRouter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Sections: programs | constant ring | per-draw constants | buffers | declarations |
// pipelines | draws.

// ---- programs ----

Mtl::LibraryRef MetalCompileLibrary(const std::string& source)
{
    // Without a device the source is not compiled; LoadFunction treats the null library as a
    // failed load.
    if (g_Metal.device == nullptr)
        return nullptr;
    Mtl::ErrorRef error;
    Mtl::LibraryRef library = g_Metal.device->NewLibraryWithSource(source, nullptr, &error);
    // Metal can hand back an error object together with a usable library, for warnings, so the
    // error is only printed here. Callers judge success by the library pointer.
    if (error != nullptr)
    {
        const char* description = error->LocalizedDescription();
        const char* reason = error->LocalizedFailureReason();
        ConsolePrintf("%s\n%s\n\n", description != nullptr ? description : "<unknown>", reason != nullptr ? reason : "");
        ConsolePrintLines(source.c_str(), -1);
    }
    return library;
}

bool GpuProgramMetal::LoadFunction(const std::string& source, const char* entry)
{
    // The library is local to this call; the program keeps just the entry function in m_Function.
    Mtl::LibraryRef library = MetalCompileLibrary(source);
    if (library == nullptr)
        return false;
    m_Function = library->NewFunctionWithName(entry);
    if (m_Function == nullptr)
        ConsolePrintf("Metal: Failed to get shader entry point '%s'\n", entry);
    return m_Function != nullptr;
}

bool GpuProgramMetal::Compile(const char* blob)
{
    // The stage comes from the tag alone: a blob that begins with "metal_vs" becomes stage 1, and
    // anything else becomes stage 2, the fragment stage.
    m_Stage = std::strncmp(blob, "metal_vs", 8) == 0 ? 1 : 2;
    m_ProgramKind = m_Stage;
    m_Reserved = 2;
    // The tag is eight characters and one separator of any kind follows it.
    const size_t length = std::strlen(blob);
    // The length test keeps blob + 9 from pointing past the terminator. A blob of just "metal_vs"
    // and a separator has length 9 and gives an empty source.
    const std::string source = length > 9 ? std::string(blob + 9) : std::string();
    if (!LoadFunction(source, "xlatMtlMain"))
    {
        // The flag marks the program as unusable, but the object stays valid, because Create
        // returns it whatever the outcome here.
        m_NotSupported = true;
        return false;
    }
    return true;
}

// The result is a program object even when compilation fails, so a caller can't take a non-null
// pointer as success. The object comes from plain new, which matches the plain delete in
// DropGpuProgram.
GpuProgramMetal* GpuProgramMetal::Create(const char* blob)
{
    GpuProgramMetal* program = new GpuProgramMetal();
    program->Compile(blob);
    return program;
}

namespace
{
GpuProgram* BuildMetalProgram(const char* text, GpuProgramCreationRecord&) { return GpuProgramMetal::Create(text); }

// Writes n values converted to the parameter's type; answers the bytes written.
size_t WriteConverted(uint8_t* out, const float* values, int n, int type)
{
    // The type codes here must stay in step with ValueBytes, which callers use to check the room
    // before writing. The 2-byte and 4-byte cases go through memcpy, so out needs no alignment.
    switch (type)
    {
    case 2: // boolean
        // Any non-zero value counts as true, so 0.25 is written as 1, in one byte per component.
        for (int i = 0; i < n; ++i)
            out[i] = values[i] != 0.0f ? 1 : 0;
        return size_t(n);
    case 3: // half
        for (int i = 0; i < n; ++i)
        {
            const uint16_t h = FloatToHalf(values[i]);
            std::memcpy(out + 2 * i, &h, 2);
        }
        return size_t(2 * n);
    case 4: // 16-bit integer
        for (int i = 0; i < n; ++i)
        {
            // The value goes through 32 bits first, because converting a float straight to a
            // 16-bit integer is undefined when it does not fit. 40000.0 becomes 40000 and then
            // wraps to -25536.
            const int16_t v = int16_t(int32_t(values[i]));
            std::memcpy(out + 2 * i, &v, 2);
        }
        return size_t(2 * n);
    case 1: // 32-bit integer
        for (int i = 0; i < n; ++i)
        {
            // The fraction is cut off toward zero: -1.7 is written as -1.
            const int32_t v = int32_t(values[i]);
            std::memcpy(out + 4 * i, &v, 4);
        }
        return size_t(4 * n);
    default:
        // Floats need no conversion, and a type code without a case of its own is copied the same
        // way, four bytes per component.
        std::memcpy(out, values, size_t(4 * n));
        return size_t(4 * n);
    }
}

// Gives the size WriteConverted will write for this value, so the bounds checks can run before the
// write. A half value with 3 columns takes 3 * 2 = 6 bytes, and a float matrix takes 16 * 4 = 64.
size_t ValueBytes(const GpuValueParameter& value)
{
    const int n = value.isMatrix ? 16 : value.columns;
    return size_t(n) * (value.type == 2 ? 1 : value.type == 3 || value.type == 4 ? 2 : 4);
}
} // namespace

void RegisterMetalProgramBuilder() { SetMetalProgramBuilder(&BuildMetalProgram); }

void GpuProgramMetal::ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* values)
{
    // The renderer kind is tested before the cast below, which is valid only for a Metal device.
    // Without a value stream neither constants nor textures are touched.
    if (!HasGfxDevice() || RealGfxDevice().GetRendererKind() != kGfxRendererMetal || values == nullptr)
        return;
    GfxDeviceMetal& device = static_cast<GfxDeviceMetal&>(RealGfxDevice());
    // This can be null while the ring has no buffer. The walk still runs in that case, because the
    // texture records can only be found by stepping over the values.
    uint8_t* block = device.StageBlock(m_Stage);
    // The first block's size bounds the writes below. A negative size, or a parameter set without
    // blocks, gives 0, and then no value passes the check.
    const size_t blockSize =
        parameters.ConstantBlocks().empty() ? 0 : size_t(std::max(parameters.ConstantBlocks()[0].tenthInt, 0));
    // The stream holds every value in the order PrepareValues writes them: the loose values, then
    // each block's; only the first block lives in the stage's constants.
    const uint8_t* stream = values;
    // Steps through one list of values and moves stream along, writing into the stage's block when
    // asked. The lists must be walked in the order they were recorded, since the stream carries no
    // names or offsets.
    const auto walk = [&](const std::vector<GpuValueParameter>& list, bool write) {
        for (const GpuValueParameter& value : list)
        {
            // A matrix record has 4 bytes ahead of its 64 bytes of floats; they are stepped over
            // here and counted in the 68 below.
            const float* floats = reinterpret_cast<const float*>(stream + (value.isMatrix ? 4 : 0));
            // The whole converted value has to fit. A half value with 3 columns at index 60 would
            // end at 66, so it is left out of a 64-byte block.
            if (write && block != nullptr && value.index >= 0 && size_t(value.index) + ValueBytes(value) <= blockSize)
            {
                // The floats are copied out of the byte stream first, so WriteConverted reads them
                // from an aligned array. A plain value occupies 16 bytes in the stream however
                // many columns it has.
                float copy[16];
                std::memcpy(copy, floats, value.isMatrix ? 64 : 16);
                WriteConverted(block + value.index, copy, value.isMatrix ? 16 : value.columns, value.type);
            }
            // The stream advances even when the value was not written; otherwise everything after
            // it would be read from the wrong place. One plain value and one matrix together take
            // 16 + 68 = 84 bytes.
            stream += value.isMatrix ? 68 : 16;
        }
    };
    walk(parameters.Values(), true);
    // Blocks after the first are walked with write off, just to move the stream past their values.
    for (size_t i = 0; i < parameters.ConstantBlocks().size(); ++i)
        walk(parameters.ConstantBlocks()[i].values, i == 0);
    // After the walks stream stands at the texture records, which follow the last block's values.
    parameters.BindTextures(device, m_Stage, reinterpret_cast<const TextureBindingRecord*>(stream));
}

void GfxDeviceMetal::ApplyShaderParameterBlock(const ShaderPropertyBlock* block)
{
    // When the constants did not fit, no room was reserved for this program set, so there is no
    // block to write into.
    if (block == nullptr || m_Ring.oversized)
        return;
    const dynamic_array<uint32_t>& words = block->Words();
    // This relies on SetShadersOnWorker having stored the programs and laid out their blocks. The
    // values written here also reach later draws with the same programs, because CommitBlocks
    // copies the block forward.
    for (int stage = 1; stage < 6; ++stage)
    {
        GpuProgramParameters* parameters = m_Parameters[stage];
        if (m_Programs[stage] == nullptr || parameters == nullptr)
            continue;
        // Writes go into the stage's current block, over the values the program's apply wrote.
        uint8_t* constants = StageBlock(stage);
        const size_t blockSize =
            parameters->ConstantBlocks().empty() ? 0 : size_t(std::max(parameters->ConstantBlocks()[0].tenthInt, 0));
        for (const ShaderPropertyDesc& entry : block->Entries())
        {
            // Blocks rebuilt from the command stream are views over recorded bytes.
            const size_t size = size_t(entry.rows) * entry.columns * size_t(std::max(entry.count, 0));
            // The entry must lie wholly inside the recorded words. A 4 by 4 entry with count 1
            // needs 16 words, so at offset 8 it is skipped if the block holds just 20. A negative
            // count was turned into 0 above and is skipped as well.
            if (entry.offset < 0 || size == 0 || size_t(entry.offset) + size > words.size())
                continue;
            const uint32_t* at = words.data() + entry.offset;
            if (entry.textureDimension != 0)
            {
                // Name and dimension must both match, so a texture of one dimension is not bound
                // to a sampler declared for another. The entry's first word holds the texture's
                // ID, and the search stops at the first match.
                for (const GpuTextureParameter& texture : parameters->Textures())
                    if (texture.nameId == entry.name && texture.dimension == entry.textureDimension)
                    {
                        const TextureBindingRecord record = {texture.index, texture.samplerIndex, TextureID(at[0])};
                        BindTextureUnit(stage, 1, &record);
                        break;
                    }
                continue;
            }
            int blockIndex = -1;
            const GpuValueParameter* value = parameters->FindParam(entry.name, &blockIndex);
            // Only loose values and the first block's live in the stage's constants.
            if (value == nullptr || blockIndex > 0 || (value->isMatrix != 0) != (entry.rows == 4) ||
                constants == nullptr || value->index < 0 || size_t(value->index) + ValueBytes(*value) > blockSize)
                continue;
            // The array starts as zeros because an entry can hold fewer words than the value has
            // components. A one-column entry of 0.5 on a value with 4 columns is written as 0.5,
            // 0, 0, 0. From an entry with a larger count, just the leading element is used.
            float floats[16] = {};
            std::memcpy(floats, at, std::min<size_t>(size, value->isMatrix ? 16 : entry.columns == 4 ? 4 : 1) * 4);
            WriteConverted(constants + value->index, floats, value->isMatrix ? 16 : value->columns, value->type);
        }
    }
}

bool GfxDeviceMetal::IsProgramStageBound(int stage) { return stage >= 0 && stage < 6 && m_Programs[stage] != nullptr; }

void GfxDeviceMetal::ReleaseProgramParameters(GpuProgramParameters* parameters)
{
    // The pass that applied them may still be current: its next block or draw must not read them.
    for (GpuProgramParameters*& bound : m_Parameters)
        if (bound == parameters)
            bound = nullptr;
    // The set is deleted after its pointers are cleared. A stage left with a null set is passed
    // over by ApplyShaderParameterBlock and by the per-draw constants.
    delete parameters;
}

void GfxDeviceMetal::DropGpuProgram(GpuProgram* program)
{
    for (int stage = 0; stage < 6; ++stage)
        if (m_Programs[stage] == program)
        {
            // Program and parameters are cleared together, so a later draw sees the stage as empty
            // and does not reach the deleted program through m_Programs.
            m_Programs[stage] = nullptr;
            m_Parameters[stage] = nullptr;
        }
    delete program;
}

// ---- constant ring ----

void MetalConstantBufferRing::NextBuffer(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted)
{
    // Four buffers are used in rotation: after slot 3 comes slot 0 again.
    slot = (slot + 1) % 4;
    // A buffer the GPU may still read is replaced, never rewritten; the command buffers that use
    // it keep the old one alive.
    if (buffers[slot] == nullptr || frames[slot] > lastCompleted)
    {
        // frames[slot] is the last frame that took this buffer. If that was 12 and the GPU has
        // completed 11, a new buffer is made; once 12 is completed, the old one is used again.
        buffers[slot] = device.NewBufferWithLength(kBufferSize, 0);
        char label[32];
        std::snprintf(label, sizeof(label), "ConstBuffer_%i", int(frame));
        buffers[slot]->SetLabel(label);
    }
    // The slot is stamped with the current frame, which is what the reuse test above compares on
    // the next round.
    frames[slot] = frame;
    contents = static_cast<uint8_t*>(buffers[slot]->Contents());
    writeOffset = 0;
}

void MetalConstantBufferRing::ResetBlocks()
{
    // The offset moves past the previous program set's block before new blocks are laid out. After
    // an oversized set pending is 0, so the offset stays where it was.
    writeOffset += pending;
    pending = 0;
    std::fill(std::begin(blockOffset), std::end(blockOffset), 0);
}

void MetalConstantBufferRing::ReserveBlock(int stage, size_t size)
{
    // Offsets count from writeOffset, not from the start of the buffer, so they stay right when
    // the whole set moves to a new place or a new buffer. Stages of 256 and 64 bytes get offsets 0
    // and 256, and pending becomes 320.
    blockOffset[stage] = pending;
    pending += size;
}

void MetalConstantBufferRing::AlignPending(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted)
{
    // The total is rounded up to a multiple of 64: 100 becomes 128, and 128 stays 128. As
    // writeOffset advances by this total, the next set starts on such a boundary too.
    pending = (pending + 63) & ~size_t(63);
    // Blocks larger than one buffer cannot be placed: the draw is refused instead of writing past it.
    oversized = pending > kBufferSize;
    if (oversized)
    {
        OLVEX_ERROR("Metal: the constants of a draw take %zu bytes, more than a constant buffer of %zu", pending,
                    kBufferSize);
        // With pending at 0, ResetBlocks does not advance by the refused size and CommitBlocks has
        // nothing to copy.
        pending = 0;
        return;
    }
    // The set must fit whole in the current buffer. No values have to be carried over here,
    // because the programs write theirs after this call.
    if (writeOffset + pending > kBufferSize)
        NextBuffer(device, frame, lastCompleted);
}

// Runs once a draw has bound its offsets, and gives the next draw its own copy of the constants,
// so that changing them does not alter what the encoded draw reads. With 320 bytes at offset 640,
// the draw keeps 640 to 959 and the next one works from 960.
void MetalConstantBufferRing::CommitBlocks(Mtl::Device& device, uint32_t frame, uint32_t lastCompleted)
{
    if (pending == 0)
        return;
    // The source address is taken before writeOffset and contents change.
    const uint8_t* previous = contents + writeOffset;
    // This reference holds the buffer that previous points into while NextBuffer switches the ring
    // to another slot.
    Mtl::BufferRef keep = buffers[slot];
    writeOffset += pending;
    if (writeOffset + pending > kBufferSize)
        NextBuffer(device, frame, lastCompleted);
    // The next draw starts from the same values; only what changes is written again.
    std::memmove(contents + writeOffset, previous, pending);
}

// Answers where the stage's constants for the next draw live, or null for a stage out of range or
// a ring without a buffer. The pointer must not be kept across ResetBlocks, AlignPending or
// CommitBlocks, since they can move the block.
uint8_t* GfxDeviceMetal::StageBlock(int stage)
{
    if (m_Ring.contents == nullptr || stage < 0 || stage >= 6)
        return nullptr;
    return m_Ring.contents + m_Ring.writeOffset + m_Ring.blockOffset[stage];
}

void GfxDeviceMetal::SetShadersOnWorker(GpuProgram* const* programs, GpuProgramParameters* const* parameters,
                                        const uint8_t* const* valueStreams)
{
    EnsureRenderPass();
    // The order matters: old blocks are stepped over, each stage reserves its room, the total is
    // aligned and placed, and only then do the programs write. Writing earlier could put values
    // into a buffer that AlignPending then leaves.
    m_Ring.ResetBlocks();
    for (int stage = 1; stage < 6; ++stage)
    {
        m_Programs[stage] = programs[stage];
        m_Parameters[stage] = parameters[stage];
        // A stage without a constant block reserves nothing and keeps offset 0. Its block size is
        // then 0 in ApplyGpuProgram too, so no values are written through that offset.
        if (programs[stage] != nullptr && parameters[stage] != nullptr && !parameters[stage]->ConstantBlocks().empty())
            m_Ring.ReserveBlock(stage, size_t(std::max(parameters[stage]->ConstantBlocks()[0].tenthInt, 0)));
    }
    m_Ring.AlignPending(*m_Device, g_Metal.frameCounter.load(), g_Metal.lastCompleted.load());
    // The programs are already stored, but their values and textures are not applied. The
    // oversized flag stays up, and IssueBufferDraw refuses draws while it does.
    if (m_Ring.oversized)
        return;
    // A stage without a value stream passes null, on which ApplyGpuProgram returns at once.
    for (int stage = 1; stage < 6; ++stage)
        if (programs[stage] != nullptr && parameters[stage] != nullptr)
            programs[stage]->ApplyGpuProgram(*parameters[stage], valueStreams != nullptr ? valueStreams[stage] : nullptr);
}

// ---- per-draw constants ----

void GfxDeviceMetal::SetRandomWriteAndConstants()
{
    // Called for a draw to write the matrices that depend on the object's transform, bind the
    // constants and move the ring on. The programs and their blocks must have been set before.
    const Matrix4x4f& modelView = FetchObjectCameraMatrix();
    EnsureRenderPass();
    // Nothing is bound or committed in this case; IssueBufferDraw tests the same two conditions
    // afterwards and skips the draw.
    if (g_Metal.encoder == nullptr || m_Ring.oversized)
        return;
    Matrix4x4f mvp, transposed, inverse, invTrans, worldInverse;
    MultiplyMatrices4x4(&GetBuiltinParamValues().Matrix(kBuiltinMatrixProjection), &modelView, &mvp);
    transposed = modelView;
    transposed.Transpose();
    InvertAffineMatrix4x4(&modelView, &inverse);
    // The transpose of the inverse is the form that keeps normals perpendicular to their surface
    // when the model is scaled unevenly.
    invTrans = inverse;
    invTrans.Transpose();
    InvertAffineMatrix4x4(&m_World, &worldInverse);
    const Matrix4x4f* perDraw[kBuiltinPerDrawMatrixCount] = {};
    for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
    {
        // Matrices are matched by name, so this code does not depend on the order of the built-in
        // list. A name that is not listed here leaves a null pointer, and the copy below passes
        // over it.
        const std::string name = BuiltinPerDrawMatrixName(i) != nullptr ? BuiltinPerDrawMatrixName(i) : "";
        perDraw[i] = name == "glstate_matrix_mvp"                     ? &mvp
                     : name == "glstate_matrix_modelview0"            ? &modelView
                     : name == "glstate_matrix_transpose_modelview0"  ? &transposed
                     : name == "glstate_matrix_invtrans_modelview0"   ? &invTrans
                     : name == "_Object2World"                        ? &m_World
                     : name == "_World2Object"                        ? &worldInverse
                                                                      : nullptr;
    }
    for (int stage = 1; stage < 6; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        uint8_t* block = StageBlock(stage);
        for (int i = 0; i < kBuiltinPerDrawMatrixCount; ++i)
        {
            // A negative location means that the stage's parameters have no place for this matrix.
            // The 64 bytes go over the values in the current block, which has not been bound for
            // an earlier draw.
            const int location = m_Parameters[stage]->PerDrawLocation(i);
            if (location >= 0 && perDraw[i] != nullptr && block != nullptr)
                std::memcpy(block + location, perDraw[i]->GetPtr(), 64);
        }
        // Buffer index 0 is kept for constants on both sides; the vertex streams start at index 1.
        // Stage 1 binds its own block, and the other stages take the fragment path with stage 2's
        // offset.
        const size_t offset = m_Ring.writeOffset + m_Ring.blockOffset[stage == 1 ? 1 : 2];
        if (stage == 1)
            g_Metal.encoder->SetVertexBuffer(m_Ring.buffers[m_Ring.slot], offset, 0);
        else
            g_Metal.encoder->SetFragmentBuffer(m_Ring.buffers[m_Ring.slot], offset, 0);
    }
    // This must come after the bindings above. Moving the ring first would bind the next draw's
    // copy instead of the block just filled.
    m_Ring.CommitBlocks(*m_Device, g_Metal.frameCounter.load(), g_Metal.lastCompleted.load());
}

// ---- buffers ----

namespace
{
// Usage 0 means a static buffer with one copy; other usages are dynamic and hold three copies,
// which MetalBufferMap takes in turn.
template <typename Buffer>
void MetalBufferUpdate(Mtl::Device& device, Buffer& buffer, int usage, int flags, const void* bytes, size_t size)
{
    // Existing storage is written in place only when the usage is 1 or 2 and has not changed. A
    // static buffer therefore gets new storage at each update.
    const bool forceNew = usage != buffer.usage || (usage != 1 && usage != 2);
    buffer.dynamic = usage != 0;
    const int copies = buffer.dynamic ? 3 : 1;
    for (int i = 0; i < copies; ++i)
    {
        Mtl::BufferRef& copy = buffer.copies[i];
        if (copy != nullptr && copy->Length() == size && !forceNew)
        {
            // The data goes into all the copies in use, so whichever one is current afterwards
            // holds it. With null bytes the old contents stay.
            if (bytes != nullptr)
                std::memcpy(copy->Contents(), bytes, size);
        }
        else
            copy = bytes != nullptr ? device.NewBufferWithBytes(bytes, size, 0) : device.NewBufferWithLength(size, 0);
    }
    // A buffer that turns from dynamic to static lets go of its second and third copies, and
    // current must return to 0, the one copy that is left.
    for (int i = copies; i < 3; ++i)
        buffer.copies[i].reset();
    if (!buffer.dynamic)
        buffer.current = 0;
    buffer.usage = usage;
    buffer.flags = flags;
    buffer.size = size;
}

// Gives a write address in the copy for this frame. The first write in a frame moves to the next
// copy, for example from 2 to 0, and later writes in that frame stay on it. The new copy keeps its
// own older contents, so the caller has to write everything the frame will draw.
template <typename Buffer>
void* MetalBufferMap(Buffer& buffer, size_t offset)
{
    const int frame = int(g_Metal.frameCounter.load());
    if (buffer.dynamic && buffer.lastWriteFrame != frame)
    {
        buffer.lastWriteFrame = frame;
        buffer.current = (buffer.current + 1) % 3;
    }
    Mtl::BufferRef copy = buffer.Current();
    // An offset equal to the length passes and gives the end of the buffer; a larger one, or a
    // buffer without storage, gives null.
    if (copy == nullptr || offset > copy->Length())
        return nullptr;
    return static_cast<uint8_t*>(copy->Contents()) + offset;
}

template <typename Buffer>
void UpdateAndCount(Mtl::Device& device, GfxDeviceStats& stats, Buffer& buffer, int usage, int flags, const void* bytes,
                    size_t size)
{
    MetalBufferUpdate(device, buffer, usage, flags, bytes, size);
    // A null source just allocates room, so it does not count as an upload.
    if (bytes != nullptr)
    {
        stats.bufferUploads++;
        stats.uploadedBytes += int64_t(size);
    }
}

// A write counts as an upload of the whole buffer.
template <typename Buffer>
void* MapAndCount(GfxDeviceStats& stats, Buffer& buffer, size_t offset)
{
    stats.bufferUploads++;
    stats.uploadedBytes += int64_t(buffer.size);
    return MetalBufferMap(buffer, offset);
}
} // namespace

IndexBuffer* GfxDeviceMetal::MakeIndexBuffer()
{
    // The allocation is paired with OLVEX_DELETE under the same memory label in DropIndexBuffer,
    // and the registration with its unregister call. Metal storage is created later, by
    // UpdateIndexBufferData.
    IndexBufferMetal* buffer = OLVEX_NEW(IndexBufferMetal, kMemGfxDevice)();
    RegisterIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::MakeVertexBuffer()
{
    VertexBufferMetal* buffer = OLVEX_NEW(VertexBufferMetal, kMemGfxDevice)();
    RegisterVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateIndexBufferData(IndexBuffer* b, int usage, int flags, size_t size, const void* data, uint32_t)
{
    if (b != nullptr)
        UpdateAndCount(*m_Device, GetFrameStats(), *static_cast<IndexBufferMetal*>(b), usage, flags, data, size);
}

void GfxDeviceMetal::UpdateVertexBufferData(VertexBuffer* b, int usage, int flags, size_t size, const void* data, uint32_t)
{
    if (b != nullptr)
        UpdateAndCount(*m_Device, GetFrameStats(), *static_cast<VertexBufferMetal*>(b), usage, flags, data, size);
}

// The size argument is not used, and a null buffer gives null. The returned pointer leads straight
// into the Metal buffer's contents.
void* GfxDeviceMetal::BeginWriteIndices(IndexBuffer* b, size_t offset, size_t)
{
    return b != nullptr ? MapAndCount(GetFrameStats(), *static_cast<IndexBufferMetal*>(b), offset) : nullptr;
}

void* GfxDeviceMetal::BeginWriteVertices(VertexBuffer* b, size_t offset, size_t)
{
    return b != nullptr ? MapAndCount(GetFrameStats(), *static_cast<VertexBufferMetal*>(b), offset) : nullptr;
}

void GfxDeviceMetal::DropIndexBuffer(IndexBuffer* b)
{
    if (b == nullptr)
        return;
    UnregisterIndexBuffer(b);
    OLVEX_DELETE(static_cast<IndexBufferMetal*>(b), kMemGfxDevice);
}

void GfxDeviceMetal::DropVertexBuffer(VertexBuffer* b)
{
    if (b == nullptr)
        return;
    UnregisterVertexBuffer(b);
    // The cached stream bindings may refer to the buffer being dropped. Clearing them lets its
    // storage go and makes the next draw bind its streams again.
    for (Mtl::BufferRef& stream : m_StreamBuffers)
        stream.reset();
    OLVEX_DELETE(static_cast<VertexBufferMetal*>(b), kMemGfxDevice);
}

// ---- declarations ----

VertexDeclaration* GfxDeviceMetal::FetchVertexDeclaration(const VertexChannelLayout& layout)
{
    // The key is the layout's raw bytes, with the length given so that zero bytes count. Equal
    // bytes lead to one shared declaration, which lets pipeline keys compare declarations by
    // pointer. The map keeps the pointer, so callers must not delete the result.
    const std::string key(reinterpret_cast<const char*>(&layout), sizeof(layout));
    auto found = m_Declarations.find(key);
    if (found != m_Declarations.end())
        return found->second;
    VertexDeclarationMetal* declaration = OLVEX_NEW(VertexDeclarationMetal, kMemGfxDevice)();
    declaration->layout = layout;
    m_Declarations.emplace(key, declaration);
    return declaration;
}

// ---- pipelines ----

namespace
{
// The index is the engine's blend factor and the entry is the number Metal takes, so the order of
// the entries matters: factor 2 becomes 6 and factor 10 becomes 5. A factor out of range gives 0.
const uint32_t kMetalBlendFactors[11] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
// Engine values 0 and 8 both become 7, which in Metal is the test that always passes; so does a
// value out of range.
const uint32_t kMetalCompare[9] = {7, 0, 1, 2, 3, 4, 5, 6, 7};

uint32_t MetalBlendFactor(int f) { return f >= 0 && f < 11 ? kMetalBlendFactors[f] : 0; }
// Operations 0 to 4 are passed on unchanged, and anything else falls back to 0, which is add.
uint32_t MetalBlendOperation(int op) { return op >= 0 && op <= 4 ? uint32_t(op) : 0; }
uint32_t MetalCompareFunction(int f) { return f >= 0 && f < 9 ? kMetalCompare[f] : 7; }

// Builds Metal's vertex format number from the channel's format and dimension. Floats start at 28,
// so three of them give 27 + 3 = 30; two halves give 23 + 2 = 25. A pair that is not covered gives
// 0, Metal's invalid format.
uint32_t MetalVertexFormat(const ChannelInfo& c)
{
    switch (c.format)
    {
    case 0: return c.dimension >= 1 && c.dimension <= 4 ? 27u + c.dimension : 0u;
    case 1: return c.dimension >= 2 && c.dimension <= 4 ? 23u + c.dimension : 0u;
    case 2: return Mtl::kVertexFormatUChar4Normalized;
    case 3: return c.dimension >= 2 && c.dimension <= 4 ? uint32_t(c.dimension) - 1 : 0u;
    default: return 0;
    }
}

uint32_t MetalPrimitiveType(int topology)
{
    // Entries are Metal's primitive types. Topologies 0 and 2 both draw as triangle lists, and a
    // value out of range does as well.
    static const uint32_t table[6] = {3, 4, 3, 1, 2, 0};
    return topology >= 0 && topology < 6 ? table[topology] : 3;
}

// Used for the statistics only, not for the draw itself. A list of 9 vertices gives 3 triangles,
// and a strip of 10 gives 8.
int PrimitiveCount(int topology, int n)
{
    switch (topology)
    {
    case 0: return n / 3;
    case 1: return n - 2;
    case 2: return (n / 4) * 2;
    case 3: return n / 2;
    case 4: return n - 1;
    case 5: return n;
    default: return 0;
    }
}

// The channel an attribute reads, or the default attribute (stream 4, four floats).
ChannelInfo AttributeChannel(const MetalPipelineKey& key, int attribute, bool* isDefault)
{
    // Vertex attributes occupy the slots from 12 up, so attribute 0 is slot 12, the same shift
    // used to test slotMask.
    const int channel = key.channels.channelForSlot[12 + attribute];
    const VertexDeclarationMetal* d = static_cast<const VertexDeclarationMetal*>(key.declaration);
    if (channel < 0 || channel >= kVertexChannelCount || d == nullptr || d->layout.channels[channel].dimension == 0)
    {
        *isDefault = true;
        // Stream 4 is one past the four real streams. It lands at buffer index 5, where the draw
        // binds m_DefaultAttribute.
        return ChannelInfo{4, 0, 0, 4};
    }
    *isDefault = false;
    return d->layout.channels[channel];
}
} // namespace

// Looks the pipeline up by key and builds it on the first request. A failed build is cached as
// null, so the error is printed once for that key and later draws with it are skipped without
// another attempt.
Mtl::RenderPipelineStateRef GfxDeviceMetal::GetPipelineState(const MetalPipelineKey& key)
{
    auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    auto d = NewOf<Mtl::RenderPipelineDescriptor>(kClassPipeline);
    d->SetDepthAttachmentPixelFormat(key.depthFormat);
    d->SetStencilAttachmentPixelFormat(key.stencilFormat);
    d->SetSampleCount(key.samples);
    const BlendDescription* blend = key.blend != nullptr ? &static_cast<const MetalBlendState*>(key.blend)->d : nullptr;
    // The attachment count comes from the current render target setup, not from the key, so the
    // key must have been filled from that same setup.
    for (int i = 0; i < g_Metal.setup.colorCount && i < 8; ++i)
    {
        auto color = NewOf<Mtl::RenderPipelineColorAttachmentDescriptor>(kClassPipelineColor);
        color->SetPixelFormat(key.colorFormats[i]);
        if (blend != nullptr && key.colorFormats[i] != 0)
        {
            // A trivial blend with a partial write mask still blends, so the mask takes effect.
            const bool trivial = blend->srcColor == 1 && blend->dstColor == 0 && blend->srcAlpha == 1 &&
                                 blend->dstAlpha == 0 && blend->colorOp == 0 && blend->alphaOp == 0 && blend->writeMask == 15;
            color->SetBlendingEnabled(!trivial);
            // For a trivial blend the descriptor's defaults stay, which write all four channels
            // without blending.
            if (!trivial)
            {
                color->SetRgbBlendOperation(MetalBlendOperation(blend->colorOp));
                color->SetAlphaBlendOperation(MetalBlendOperation(blend->alphaOp));
                color->SetSourceRGBBlendFactor(MetalBlendFactor(blend->srcColor));
                color->SetSourceAlphaBlendFactor(MetalBlendFactor(blend->srcAlpha));
                color->SetDestinationRGBBlendFactor(MetalBlendFactor(blend->dstColor));
                color->SetDestinationAlphaBlendFactor(MetalBlendFactor(blend->dstAlpha));
                color->SetWriteMask(blend->writeMask);
            }
        }
        d->SetColorAttachment(color, i);
    }
    const GpuProgramMetal* vertex = static_cast<const GpuProgramMetal*>(key.programs[0]);
    const GpuProgramMetal* fragment = static_cast<const GpuProgramMetal*>(key.programs[1]);
    d->SetVertexFunction(vertex != nullptr ? vertex->Function() : nullptr);
    d->SetFragmentFunction(fragment != nullptr ? fragment->Function() : nullptr);
    if (fragment != nullptr && !fragment->label.empty())
        d->SetLabel(fragment->label);
    auto vd = g_Metal.classes[kClassVertex] != nullptr ? g_Metal.classes[kClassVertex]->New<Mtl::VertexDescriptor>()
                                                       : std::make_shared<Mtl::VertexDescriptor>();
    // Indexes 0 to 3 mark the real streams that some attribute reads, and index 4 marks the
    // default attribute.
    bool used[5] = {};
    for (int i = 0; i < 16; ++i)
    {
        if (!(key.channels.slotMask & (1u << (12 + i))))
            continue;
        bool isDefault = false;
        const ChannelInfo c = AttributeChannel(key, i, &isDefault);
        // The stream number is raised by one because buffer index 0 holds the constants: an
        // attribute in stream 1 reads from buffer index 2.
        vd->SetAttribute(i, MetalVertexFormat(c), c.offset, uint32_t(c.stream) + 1);
        used[std::min<int>(c.stream, 4)] = true;
    }
    // A layout is described just for streams that an attribute reads and that have a stride.
    for (int s = 0; s < 4; ++s)
        if (key.strides[s] != 0 && used[s])
            vd->SetLayout(s + 1, key.strides[s], Mtl::kVertexStepFunctionPerVertex, 1);
    // With the constant step function and rate 0, every vertex reads the same 16 bytes, so the
    // default attribute needs a single four-float value.
    if (used[4])
        vd->SetLayout(5, 16, Mtl::kVertexStepFunctionConstant, 0);
    d->SetVertexDescriptor(vd);
    Mtl::ErrorRef error;
    Mtl::RenderPipelineStateRef state = m_Device->NewRenderPipelineStateWithDescriptor(*d, &error);
    if (state == nullptr)
    {
        const char* description = error != nullptr ? error->LocalizedDescription() : nullptr;
        const char* reason = error != nullptr ? error->LocalizedFailureReason() : nullptr;
        ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n", description != nullptr ? description : "<unknown>",
                      reason != nullptr ? reason : "");
    }
    m_Pipelines.emplace(key, state);
    return state;
}

Mtl::DepthStencilStateRef GfxDeviceMetal::GetDepthStencilState()
{
    // Without a depth state, depth is written and compared with function 4, which the table turns
    // into Metal's less-or-equal.
    const DepthDescription depth = m_Depth != nullptr ? m_Depth->d : DepthDescription{1, 4};
    // The key packs the write flag at bit 0, the function from bit 8, the flip at bit 16 and the
    // stencil state's address from bit 17. Depth writes on with function 4, no flip and no stencil
    // give 1 + 4 * 256 = 1025.
    uint64_t key = uint64_t(depth.write) | uint64_t(depth.func) << 8 | uint64_t(IsProjectionFlipped() ? 1 : 0) << 16 |
                   uint64_t(reinterpret_cast<uintptr_t>(m_Stencil)) << 17;
    auto found = m_DepthStencilStates.find(key);
    if (found != m_DepthStencilStates.end())
        return found->second;
    Mtl::StencilDescriptorRef front, back;
    if (m_Stencil != nullptr)
    {
        const StencilDescription& s = m_Stencil->d;
        // The compare function goes through the table, but the stencil operations are handed to
        // Metal with their numbers unchanged.
        const auto face = [&](int func, int pass, int fail, int zfail) {
            auto f = NewOf<Mtl::StencilDescriptor>(kClassStencil);
            f->SetStencilCompareFunction(MetalCompareFunction(func));
            f->SetStencilFailureOperation(uint32_t(fail));
            f->SetDepthFailureOperation(uint32_t(zfail));
            f->SetDepthStencilPassOperation(uint32_t(pass));
            f->SetReadMask(s.readMask);
            f->SetWriteMask(s.writeMask);
            return f;
        };
        // A face whose function is 0 keeps a null descriptor, which leaves the stencil test off
        // for that face.
        if (s.frontFunc != 0)
            front = face(s.frontFunc, s.frontPass, s.frontFail, s.frontZFail);
        if (s.backFunc != 0)
            back = face(s.backFunc, s.backPass, s.backFail, s.backZFail);
    }
    auto d = NewOf<Mtl::DepthStencilDescriptor>(kClassDepthStencil);
    d->SetDepthCompareFunction(MetalCompareFunction(depth.func));
    d->SetDepthWriteEnabled(depth.write != 0);
    // A missing hook counts as a newer system. On an older one, front and back are exchanged while
    // the projection is flipped, which is why the flip is part of the cache key.
    const bool newer = GetMetalShellHooks().systemVersionAtLeast81 == nullptr || GetMetalShellHooks().systemVersionAtLeast81();
    if (!newer && IsProjectionFlipped())
        std::swap(front, back);
    d->SetFrontFaceStencil(front);
    d->SetBackFaceStencil(back);
    char label[32];
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencilStates.size()));
    d->SetLabel(label);
    Mtl::DepthStencilStateRef state = m_Device->NewDepthStencilStateWithDescriptor(*d);
    m_DepthStencilStates.emplace(key, state);
    return state;
}

void GfxDeviceMetal::ApplyExtraDepthOffset(float bias, float slopeBias)
{
    GfxDevice::ApplyExtraDepthOffset(bias, slopeBias);
    // The offset reaches the encoder with the raster state, so that state is marked for the next
    // draw to encode again.
    m_RasterDirty = true;
}

void GfxDeviceMetal::AdoptOutsideTexture(TextureID id, void* native, int)
{
    // The native object of an outside texture is a Metal texture the caller keeps alive.
    Mtl::Texture* texture = static_cast<Mtl::Texture*>(native);
    // The pointer is wrapped with an empty owner, so dropping the reference does not delete the
    // texture. The caller has to keep it alive until ReleaseOutsideTexture; a null native object
    // registers nothing.
    if (texture != nullptr)
        MetalRegisterTexture(id, Mtl::TextureRef(Mtl::TextureRef(), texture));
}

void GfxDeviceMetal::ReleaseOutsideTexture(TextureID id) { MetalForgetTexture(id); }

// ---- draws ----

GfxDrawStats GfxDeviceMetal::IssueBufferDraw(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                                             const DrawRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                             const ChannelBindingMask& channels)
{
    GfxDrawStats drawn = {0, 0};
    if (declaration == nullptr)
        return drawn;
    MetalPipelineKey key;
    // Zeroing the whole key gives entries this draw does not fill, such as strides past
    // streamCount, the same value from draw to draw.
    std::memset(&key, 0, sizeof(key));
    key.programs[0] = m_Programs[1];
    key.programs[1] = m_Programs[2];
    key.declaration = declaration;
    key.blend = m_Blend;
    key.channels = channels;
    for (int s = 0; s < streamCount && s < 4; ++s)
    {
        // Strides enter the pipeline as one byte: a wider one cannot be described.
        if (streams[s].stride > 255)
        {
            OLVEX_ERROR("Metal: vertex stride %u is above 255 bytes; the draw is skipped", streams[s].stride);
            ++m_SkippedDraws;
            return drawn;
        }
        key.strides[s] = uint8_t(streams[s].stride);
    }
    for (int i = 0; i < g_Metal.setup.colorCount && i < 8; ++i)
    {
        const RenderSurfaceMetal* c = AsMetal(g_Metal.setup.color[i]);
        // A missing surface, or one without storage or texture, enters the key with format 0,
        // which also turns blending setup off for that attachment.
        key.colorFormats[i] =
            c != nullptr && !(c->flags & kSurfaceFlagNoStorage) && c->texture != nullptr ? c->texture->PixelFormat() : 0;
    }
    const RenderSurfaceMetal* depth = AsMetal(g_Metal.setup.depth);
    if (depth != nullptr && !(depth->flags & kSurfaceFlagNoStorage))
    {
        key.depthFormat = depth->texture != nullptr ? depth->texture->PixelFormat() : 0;
        key.stencilFormat = depth->second != nullptr ? depth->second->PixelFormat() : 0;
    }
    const RenderSurfaceMetal* color0 = AsMetal(g_Metal.setup.color[0]);
    key.samples = uint32_t(color0 != nullptr ? std::max(color0->samples, 1) : 1);
    key.depthWrite = m_Depth != nullptr ? m_Depth->d.write : 0;
    key.stencilPresent = key.stencilFormat != 0 ? 1 : 0;
    // Runs after the declaration and channels are in the key, because AttributeChannel reads both.
    // One attribute without a real channel is enough to require the default buffer.
    for (int i = 0; i < 16; ++i)
        if (channels.slotMask & (1u << (12 + i)))
        {
            bool isDefault = false;
            AttributeChannel(key, i, &isDefault);
            key.defaultAttribute |= isDefault ? 1 : 0;
        }
    Mtl::RenderPipelineStateRef pipeline = GetPipelineState(key);
    SetRandomWriteAndConstants();
    // The encoder is read after SetRandomWriteAndConstants, whose EnsureRenderPass may have opened
    // a new pass.
    Mtl::RenderCommandEncoderRef encoder = g_Metal.encoder;
    // A refused pipeline, constants that did not fit, or no pass: nothing valid can be encoded.
    if (pipeline == nullptr || m_Ring.oversized || encoder == nullptr)
    {
        ++m_SkippedDraws;
        return drawn;
    }
    // The pipeline is encoded only when it differs from the last one bound. The raw pointer stays
    // good because m_Pipelines holds a reference to the state.
    if (pipeline.get() != m_BoundPipeline)
    {
        m_BoundPipeline = pipeline.get();
        encoder->SetRenderPipelineState(pipeline);
    }
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        encoder->SetDepthStencilState(GetDepthStencilState());
        // The reference value is not part of the cached state object, so it is encoded beside it,
        // under the same dirty flag.
        encoder->SetStencilReferenceValue(uint32_t(m_StencilRef));
    }
    // Without a raster state the flag stays set, and the state is encoded at the first draw that
    // has one.
    if (m_RasterDirty && m_Raster != nullptr)
    {
        m_RasterDirty = false;
        // An override of -1 means none, and then the raster state's own cull mode applies.
        const int cull = GetCullOverride() != -1 ? GetCullOverride() : m_Raster->d.cullMode;
        encoder->SetCullMode(uint32_t(std::clamp(cull, 0, 2)));
        // Negative scale, inverted winding and a flipped projection each reverse the winding, so
        // two of them cancel out. With none set, the inner test is true and the flip false, which
        // gives clockwise; with just the flip set it is counter-clockwise.
        const bool counterClockwise = (m_NegativeScaleWinding == GetInvertedWinding()) == IsProjectionFlipped();
        encoder->SetFrontFacingWinding(cull != 0 && counterClockwise ? Mtl::kWindingCounterClockwise : Mtl::kWindingClockwise);
        encoder->SetDepthBias(float(m_Raster->d.depthBias) + ExtraDepthBias(),
                              m_Raster->d.slopeScaledDepthBias + ExtraSlopeScaledDepthBias(), 0.0f);
        encoder->SetTriangleFillMode(m_Wireframe ? Mtl::kTriangleFillModeLines : Mtl::kTriangleFillModeFill);
    }
    // The textures recorded for each stage are bound again; units holding TextureID(-1) have none
    // and are passed over.
    if (m_TexturesDirty)
    {
        for (int stage = 0; stage < 6; ++stage)
            for (int unit = 0; unit < 32; ++unit)
                if (m_BoundTextures[stage][unit] != TextureID(-1))
                    BindTexture(stage, unit, unit, m_BoundTextures[stage][unit]);
        m_TexturesDirty = false;
    }
    // -1 can't equal a real base vertex, so the first range always goes through the stream
    // bindings.
    int64_t previousBase = -1;
    GfxDeviceStats& stats = GetFrameStats();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawRange& range = ranges[r];
        if (int64_t(range.baseVertex) != previousBase && streamCount > 0)
            for (int k = 0; k < streamCount && k < 4; ++k)
            {
                Mtl::BufferRef buffer =
                    streams[k].buffer != nullptr ? static_cast<VertexBufferMetal*>(streams[k].buffer)->Current() : nullptr;
                // The base vertex is applied by moving the stream's start, as the draw calls below
                // take no base: stride 32 and base 100 give offset 3200.
                const size_t offset = size_t(streams[k].stride) * range.baseVertex;
                // Current() can name another copy after a dynamic buffer was written in a new
                // frame, so the buffer is compared as well as the offset. The cache outlives this
                // call, and an unchanged stream is not bound again.
                if (buffer != m_StreamBuffers[k] || offset != m_StreamOffsets[k])
                {
                    m_StreamBuffers[k] = buffer;
                    m_StreamOffsets[k] = offset;
                    encoder->SetVertexBuffer(buffer, offset, uint32_t(k + 1));
                }
            }
        if (key.defaultAttribute)
            encoder->SetVertexBuffer(m_DefaultAttribute, 0, 5);
        int n;
        if (indices != nullptr)
        {
            n = int(range.indexCount);
            // Indices are 16-bit, and firstIndexByte is an offset in bytes, not a count of
            // indices.
            encoder->DrawIndexedPrimitives(MetalPrimitiveType(range.topology), range.indexCount, Mtl::kIndexTypeUInt16,
                                           static_cast<IndexBufferMetal*>(indices)->Current(), range.firstIndexByte);
        }
        else
        {
            n = int(range.vertexCount);
            encoder->DrawPrimitives(MetalPrimitiveType(range.topology), range.firstVertex, range.vertexCount);
        }
        const int primitives = PrimitiveCount(range.topology, n);
        stats.drawCalls++;
        stats.drawnPrimitives += primitives;
        stats.batchedPrimitives += primitives;
        stats.drawnVertices += int32_t(range.vertexCount);
        // One call counts as one batch however many ranges it draws, while each range counts as a
        // draw call.
        if (r == 0)
            stats.batches++;
        drawn.primitives += primitives;
        drawn.vertices += int32_t(range.vertexCount);
        previousBase = int64_t(range.baseVertex);
    }
    return drawn;
}

// ---- final blit ----

namespace
{
// The vertex function fetches its corner by vertex ID from buffer 0 and reads xy as position and
// zw as texture coordinates, so the quad built in Prepare must keep that layout. The two function
// names are looked up there as well.
const char kFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct VOut { float4 position [[position]]; float2 uv; };\n"
    "vertex VOut vprog(const device float4* v [[buffer(0)]], uint id [[vertex_id]])\n"
    "{ VOut o; o.position = float4(v[id].xy, 0.0, 1.0); o.uv = v[id].zw; return o; }\n"
    "constexpr sampler blitSampler(address::clamp_to_edge, filter::linear);\n"
    "fragment half4 fshader(VOut in [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{ return tex.sample(blitSampler, in.uv); }\n";
} // namespace

// Builds the shared objects on the first call and a pipeline whenever the target's format changes,
// then remembers the target for Draw. The target is kept as a plain pointer, so it must stay alive
// until Draw has run.
bool MetalFinalBlit::Prepare(MetalFinalBlit& blit, GfxDeviceMetal& device, RenderSurfaceBase* target)
{
    if (!blit.compiled)
    {
        // Set before compiling, so a failed compile is not tried again on later calls.
        blit.compiled = true;
        if (Mtl::LibraryRef library = MetalCompileLibrary(kFinalBlitSource))
        {
            blit.vertex = library->NewFunctionWithName("vprog");
            blit.fragment = library->NewFunctionWithName("fshader");
        }
        // Four corners of x, y, u, v. The top edge, y = 1, has v = 0, because Metal's textures
        // start at the top left, so the image comes out upright. The indices below make triangles
        // 0, 1, 2 and 2, 3, 0 of them.
        const float quad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        blit.quad = device.MetalDevice().NewBufferWithBytes(quad, sizeof(quad), 0);
        blit.indices = device.MetalDevice().NewBufferWithBytes(indices, sizeof(indices), 0);
        blit.vertexDescriptor = g_Metal.classes[kClassVertex] != nullptr
                                    ? g_Metal.classes[kClassVertex]->New<Mtl::VertexDescriptor>()
                                    : std::make_shared<Mtl::VertexDescriptor>();
        blit.vertexDescriptor->SetAttribute(0, Mtl::kVertexFormatFloat4, 0, 0);
        blit.vertexDescriptor->SetLayout(0, 16, Mtl::kVertexStepFunctionPerVertex, 1);
    }
    const RenderSurfaceMetal* surface = AsMetal(target);
    const uint32_t format = surface != nullptr && surface->texture != nullptr ? surface->texture->PixelFormat() : 0;
    // A null pipeline is tried again at each call, while an existing one is kept as long as the
    // format stays the same.
    if (blit.pipeline == nullptr || format != blit.pipelineFormat)
    {
        auto d = NewOf<Mtl::RenderPipelineDescriptor>(kClassPipeline);
        // No depth, no stencil and one sample: this has to match the pass Draw opens, which has a
        // single colour attachment.
        d->SetDepthAttachmentPixelFormat(0);
        d->SetStencilAttachmentPixelFormat(0);
        d->SetSampleCount(1);
        auto color = NewOf<Mtl::RenderPipelineColorAttachmentDescriptor>(kClassPipelineColor);
        color->SetPixelFormat(format);
        color->SetBlendingEnabled(false);
        d->SetColorAttachment(color, 0);
        d->SetVertexFunction(blit.vertex);
        d->SetFragmentFunction(blit.fragment);
        d->SetVertexDescriptor(blit.vertexDescriptor);
        d->SetLabel("Final Blit");
        Mtl::ErrorRef error;
        blit.pipeline = device.MetalDevice().NewRenderPipelineStateWithDescriptor(*d, &error);
        blit.pipelineFormat = format;
        if (blit.pipeline == nullptr)
        {
            const char* description = error != nullptr ? error->LocalizedDescription() : nullptr;
            const char* reason = error != nullptr ? error->LocalizedFailureReason() : nullptr;
            ConsolePrintf("Metal: Error creating pipeline state: %s\n%s\n",
                          description != nullptr ? description : "<unknown>", reason != nullptr ? reason : "");
        }
    }
    blit.target = target;
    // The answer reflects the vertex function alone; whether a pipeline exists is checked in Draw.
    return blit.vertex != nullptr;
}

void MetalFinalBlit::Draw(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID texture)
{
    // Metal allows one open encoder on a command buffer at a time, so the device's pass must end
    // before the blit opens its own.
    device.EndRenderPass();
    const RenderSurfaceMetal* target = AsMetal(blit.target);
    // A blit without a pipeline would be invalid; it is skipped and counted.
    if (blit.pipeline == nullptr || target == nullptr || target->texture == nullptr)
    {
        ++blit.skipped;
        return;
    }
    MetalAcquireCommandBuffer();
    if (g_Metal.frameBuffer == nullptr)
        return;
    auto pass = NewOf<Mtl::RenderPassDescriptor>(kClassPass);
    auto color = NewOf<Mtl::RenderPassAttachmentDescriptor>(kClassPassColor);
    color->SetTexture(target->texture);
    // The quad covers the whole target, so its old contents need not be loaded; the store action
    // keeps the result.
    color->SetLoadAction(Mtl::kLoadActionDontCare);
    color->SetStoreAction(Mtl::kStoreActionStore);
    pass->SetColorAttachment(color, 0);
    // This encoder stays local and is not put in g_Metal.encoder. The quad can therefore take
    // buffer index 0, which the device's own draws use for constants.
    Mtl::RenderCommandEncoderRef encoder = g_Metal.frameBuffer->RenderCommandEncoderWithDescriptor(*pass);
    if (encoder == nullptr)
        return;
    encoder->SetRenderPipelineState(blit.pipeline);
    encoder->SetCullMode(Mtl::kCullModeNone);
    encoder->SetVertexBuffer(blit.quad, 0, 0);
    const MetalTextureEntry* entry = MetalFindTexture(texture);
    // An ID that is not in the texture table leaves the slot empty, and the blit is still encoded.
    encoder->SetFragmentTexture(entry != nullptr ? entry->texture : nullptr, 0);
    encoder->DrawIndexedPrimitives(Mtl::kPrimitiveTypeTriangle, 6, Mtl::kIndexTypeUInt16, blit.indices, 0);
    // The encoder must be closed here, before another one can be opened on the frame's command
    // buffer or the buffer is committed.
    encoder->EndEncoding();
}
