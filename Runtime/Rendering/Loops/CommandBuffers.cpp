/*
 * Replays recorded rendering commands from a byte stream and manages the buffers that hold them.
 * ExecuteCommandBuffer reads one command at a time through a bounded reader and runs it, resolving
 * any target it names through ResolveCommandTarget. Temporary textures acquired by a command stay
 * listed in the buffer, where later commands find them by name id, until a free command or
 * ReleaseTemporaries returns them. CommandBufferLists holds counted references to buffers, grouped
 * by event, and ExecuteCommandBuffers runs the group of one event. Matrices are restored after
 * each buffer, and so are the render targets when a command may have changed them.
 */
#include "Runtime/Rendering/Loops/CommandBuffers.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/ImageFilters.h"
#include "Runtime/Rendering/Loops/DrawUtilities.h"
#include "Runtime/Rendering/Loops/RenderLoop.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Runtime/Rendering/Textures/TempRenderTexturePool.h"
#include "Services/Logging/Logging.h"

#include <cstring>

// ---- buffer and lists ----

RenderingCommandBuffer::RenderingCommandBuffer(std::string name) : m_Name(std::move(name)) {}

RenderingCommandBuffer::~RenderingCommandBuffer() = default;

// fetch_sub returns the count before the decrement, so 1 means this was the last reference. The
// acquire and release ordering makes other threads' earlier writes visible before the delete. A
// caller must not touch the buffer after giving up its reference.
void RenderingCommandBuffer::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void RenderingCommandBuffer::ReleaseTemporaries()
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    for (Temporary& temporary : m_Temporaries)
        if (pool != nullptr && temporary.texture != nullptr)
            pool->Release(temporary.texture);
    // The list is emptied even when there is no pool, so no entry can be returned twice.
    m_Temporaries.clear();
}

// A negative count is treated as 0, which allocates nothing and makes Add refuse every index.
CommandBufferLists::CommandBufferLists(int count) : m_Count(count > 0 ? count : 0)
{
    if (m_Count > 0)
        m_Lists = new dynamic_array<RenderingCommandBuffer*>[static_cast<size_t>(m_Count)];
}

CommandBufferLists::~CommandBufferLists()
{
    // Clear has to come first: Destroy frees only the arrays and gives back no references.
    Clear();
    Destroy();
}

void CommandBufferLists::Add(int index, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr || index < 0 || index >= m_Count || m_Lists == nullptr)
        return;
    // Each entry owns one reference. A buffer added twice is retained twice, and Clear releases it
    // twice.
    buffer->Retain();
    m_Lists[index].push_back(buffer);
}

void CommandBufferLists::Clear()
{
    if (m_Lists == nullptr)
        return;
    for (int i = 0; i < m_Count; ++i)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[i])
            buffer->Release();
        // Assigning a fresh array drops the pointers just released, since a Release may have
        // deleted its buffer.
        m_Lists[i] = dynamic_array<RenderingCommandBuffer*>();
    }
}

void CommandBufferLists::Destroy()
{
    delete[] m_Lists;
    m_Lists = nullptr;
    m_Count = 0;
}

void ReleaseCommandBufferTemporaries(const CommandBufferLists& lists)
{
    // A buffer found in several lists is released at its first visit; later visits find its list
    // of temporaries empty.
    for (int i = 0; i < lists.Count(); ++i)
        for (RenderingCommandBuffer* buffer : lists.List(i))
            buffer->ReleaseTemporaries();
}

// ---- target references ----

bool ResolveCommandTarget(RenderingCommandBuffer& buffer, Camera* camera, const RenderTargetReference& reference,
                          const char* what, RenderTexture*& texture)
{
    // Three ways to name a target are tried in order: a built-in kind, a texture's instance id
    // when nameID is -1, and last a temporary's name id. A kind of 0 or outside the known range
    // falls through to the other two. An answer of true with a null texture is a valid result,
    // which the target commands take as the default surfaces. On false a warning has been logged
    // and the output is left as it was.
    const int kind = reference.builtinKind;
    if (kind >= 1 && kind < kBuiltinTargetCount)
    {
        if (kind == 1)
        {
            texture = ActiveRenderSurfaceTexture();
            return true;
        }
        // The camera's own current target; without a camera this resolves to null but still
        // succeeds.
        if (kind == 2)
        {
            texture = camera != nullptr ? static_cast<RenderTexture*>(PPtr<RenderTexture>(camera->GetCurrentTarget())) : nullptr;
            return true;
        }
        // The other kinds are looked up in the camera's render loop. A missing camera and an empty
        // slot end in the same warning.
        if (camera != nullptr)
            if (RenderTexture* slot = camera->GetRenderLoop().BuiltinTarget(kind))
            {
                texture = slot;
                return true;
            }
        OLVEX_WARNING("CommandBuffer: built-in render texture type %i not found while executing %s (%s)", kind,
                      buffer.GetName().c_str(), what);
        return false;
    }
    if (reference.nameID == -1)
    {
        texture = PPtr<RenderTexture>(reference.texture);
        return true;
    }
    for (const RenderingCommandBuffer::Temporary& temporary : buffer.Temporaries())
        if (temporary.nameID == reference.nameID)
        {
            if (temporary.texture == nullptr)
                break;
            texture = temporary.texture;
            return true;
        }
    // Built straight from the number, only to get the text of the name for the warning.
    FastPropertyName name;
    name.index = reference.nameID;
    OLVEX_WARNING("CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                  buffer.GetName().c_str(), what);
    return false;
}

// ---- executor ----

namespace
{
// A bounded cursor over one stream: every read checks the bytes left.
class CommandStreamReader
{
public:
    // Keeps only a pointer and a size, so the stream must outlive the reader and must not be
    // resized meanwhile.
    explicit CommandStreamReader(const dynamic_array<uint8_t>& stream) : m_Data(stream.data()), m_Size(stream.size()) {}
    // Moves the cursor as well: commands start on multiples of 4, so any padding after the
    // previous one is skipped here before the next code is read.
    bool AtEnd() { return Align(4) >= m_Size; }
    size_t Align(size_t alignment)
    {
        // Rounds up, counting from the start of the stream: offset 13 with alignment 4 gives 16.
        // The result can pass the end, which the later checks allow for.
        m_Offset = (m_Offset + alignment - 1) / alignment * alignment;
        return m_Offset;
    }
    // Leaves the cursor in place, because the code is also the first field of the command that is
    // then read whole.
    bool PeekCode(int32_t& code) const
    {
        if (m_Offset + sizeof(int32_t) > m_Size)
            return false;
        std::memcpy(&code, m_Data + m_Offset, sizeof(int32_t));
        return true;
    }
    template <class T>
    bool Read(T& out)
    {
        // The first test protects the second: both values are unsigned, so with the cursor past
        // the end the subtraction would wrap to a huge number.
        if (m_Offset > m_Size || m_Size - m_Offset < sizeof(T))
            return false;
        std::memcpy(&out, m_Data + m_Offset, sizeof(T));
        m_Offset += sizeof(T);
        return true;
    }
    bool Skip(size_t bytes)
    {
        if (m_Offset > m_Size || m_Size - m_Offset < bytes)
            return false;
        m_Offset += bytes;
        return true;
    }
    const uint8_t* Here() const { return m_Data + m_Offset; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};

enum class BlockRead
{
    kOk,
    kCut,   // past the stream's end: the walk ends
    kBad,   // entries pointing past the values: the command is passed over
};

// A draw's property block, copied out of the stream.
struct CommandPropertyBlock
{
    dynamic_array<ShaderPropertyDesc> entries{kMemTempAlloc};
    dynamic_array<uint32_t> words{kMemTempAlloc};
};

// The entries follow the command at the next multiple of 4, and the value words follow the entries
// directly. If either count is zero or negative, nothing is read and the block stays empty.
BlockRead ReadPropertyBlock(CommandStreamReader& reader, int32_t entryCount, int32_t valueCount,
                            CommandPropertyBlock& block)
{
    if (entryCount <= 0 || valueCount <= 0)
        return BlockRead::kOk;
    reader.Align(4);
    const size_t entryBytes = static_cast<size_t>(entryCount) * sizeof(ShaderPropertyDesc);
    const size_t wordBytes = static_cast<size_t>(valueCount) * sizeof(uint32_t);
    const uint8_t* start = reader.Here();
    // Both parts are checked against the stream before the arrays are sized, so a huge count ends
    // in kCut and not in a large allocation.
    if (!reader.Skip(entryBytes) || !reader.Skip(wordBytes))
        return BlockRead::kCut;
    block.entries.resize_uninitialized(static_cast<size_t>(entryCount));
    block.words.resize_uninitialized(static_cast<size_t>(valueCount));
    std::memcpy(block.entries.data(), start, entryBytes);
    std::memcpy(block.words.data(), start + entryBytes, wordBytes);
    for (const ShaderPropertyDesc& entry : block.entries)
    {
        // A texture entry takes one word per element, any other rows times columns. With 20
        // values, one 4 x 4 matrix at offset 4 ends at 20 and fits; at offset 5 it ends at 21 and
        // the block is bad.
        const int64_t words = int64_t(entry.textureDimension != 0 ? 1 : entry.rows * entry.columns) * entry.count;
        if (entry.offset < 0 || entry.count < 0 || words < 0 || int64_t(entry.offset) + words > valueCount)
            return BlockRead::kBad;
    }
    return BlockRead::kOk;
}

// Gives -1 when the shader has no runtime form.
int ActiveSubShaderOf(const Material& material)
{
    const Shader* shader = material.ShaderOrDefault();
    const Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->activeSubShader : -1;
}

// The passes a draw command runs: every pass for -1, else the one; a pass outside the material
// logs the command's error and runs none.
bool CommandPassRange(const Material& material, int pass, const char* command, int& first, int& count)
{
    const int passes = material.PassCount();
    if (pass == -1)
    {
        first = 0;
        count = passes;
        return true;
    }
    // With three passes, -1 gives the range (0, 3), 2 gives (2, 1), and 3 is an error.
    if (pass < 0 || pass >= passes)
    {
        OLVEX_ERROR("RenderingCommandBuffer: invalid pass index %i in %s", pass, command);
        return false;
    }
    first = pass;
    count = 1;
    return true;
}

// Copies the 16 floats in the order the matrix stores them, without transposing.
Matrix4x4f MatrixOf(const float values[16])
{
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), values, sizeof(float) * 16);
    return matrix;
}

// Runs `draw(binding)` for each pass that can be set, with the block applied after the pass.
template <class Draw>
void DrawWithPasses(Material& material, int pass, const char* command, GlobalShaderState& state,
                    const CommandPropertyBlock& block, Draw draw)
{
    int first = 0, count = 0;
    if (!CommandPassRange(material, pass, command, first, count))
        return;
    GfxDevice& device = CurrentGfxDevice();
    // Only a view of the block's arrays, so the block must live until the last draw. The casts are
    // needed because the view takes non-const pointers.
    ShaderPropertyBlock view(const_cast<ShaderPropertyDesc*>(block.entries.data()), block.entries.size(),
                             const_cast<uint32_t*>(block.words.data()), block.words.size());
    const int subShader = ActiveSubShaderOf(material);
    // A pass that cannot be set is skipped and the others still run.
    for (int p = first; p < first + count; ++p)
        if (const ChannelBindingMask* binding = material.SetPassByIndex(p, &state, subShader))
        {
            // Applied again for each pass and after setting it, so the block's values are not
            // replaced by the material's own.
            if (!block.entries.empty())
                device.ApplyShaderParameterBlock(&view);
            draw(*binding);
        }
}

// Shared by the commands of one run. targetsChanged tells the executor at the end whether the
// saved targets must be bound again.
struct ExecutionState
{
    RenderingCommandBuffer& buffer;
    GlobalShaderState& state;
    Camera* camera;
    bool targetsChanged = false;
};

// Without a property sheet the texture is dropped without a message.
void SetTexturesOnSheet(GlobalShaderState& state, int32_t nameID, const Texture* texture)
{
    if (state.sheet != nullptr)
        state.sheet->SetTexture(nameID, texture);
}

void RunAcquire(ExecutionState& run, const AcquireTemporaryTextureCommand& command)
{
    TempRenderTexturePool* pool = GetTemporaryTexturePool();
    RenderTexture* texture = pool != nullptr ? pool->Get(command.width, command.height, command.depth, command.format, 0,
                                                         command.colorSpace, command.antiAliasing)
                                             : nullptr;
    // On failure nothing is recorded, so a later command that names this id gets the warning from
    // ResolveCommandTarget.
    if (texture == nullptr)
        return;
    texture->ChangeFilterMode(command.filterMode);
    // The texture becomes visible in two ways: to shaders as a global property, and to later
    // commands through the buffer's list, both under the same name id.
    SetTexturesOnSheet(run.state, command.nameID, texture);
    run.buffer.Temporaries().push_back(RenderingCommandBuffer::Temporary{command.nameID, texture});
}

void RunFree(ExecutionState& run, const FreeTemporaryTextureCommand& command)
{
    dynamic_array<RenderingCommandBuffer::Temporary>& temporaries = run.buffer.Temporaries();
    for (size_t i = 0; i < temporaries.size(); ++i)
        if (temporaries[i].nameID == command.nameID)
        {
            if (TempRenderTexturePool* pool = GetTemporaryTexturePool())
                if (temporaries[i].texture != nullptr)
                    pool->Release(temporaries[i].texture);
            // Fills the gap with the last entry, so the order of the list is not kept. When the
            // freed entry is itself the last, the copy changes nothing. An id that is not listed
            // is ignored.
            temporaries[i] = temporaries.back();
            temporaries.pop_back();
            return;
        }
}

void RunSetTargets(ExecutionState& run, const SetRenderTargetMultiCommand& command)
{
    // Clamped to the size of the local arrays; a count below 1 still sets one target.
    const int count = command.count < 1 ? 1 : command.count > kMaxCommandColorTargets ? kMaxCommandColorTargets : command.count;
    GfxDevice& device = CurrentGfxDevice();
    RenderSurfaceBase* colors[kMaxCommandColorTargets] = {};
    RenderTexture* textures[kMaxCommandColorTargets] = {};
    // Everything is resolved and created before anything is bound, so a failure at any target
    // leaves the current targets as they were.
    for (int i = 0; i < count; ++i)
    {
        const RenderTargetReference reference{command.colorTextures[i], command.colorKinds[i], command.colorNameIDs[i]};
        if (!ResolveCommandTarget(run.buffer, run.camera, reference, "SetRenderTarget color buffer", textures[i]))
            return;
        // Create runs before the surface is asked for. A null texture needs none and takes the
        // device's default colour surface.
        if (textures[i] != nullptr && !textures[i]->Create())
            return;
        colors[i] = textures[i] != nullptr ? textures[i]->GetColorSurface() : device.DefaultColorSurfaceHolder();
    }
    RenderTexture* depthTexture = nullptr;
    if (!ResolveCommandTarget(run.buffer, run.camera, command.depth, "SetRenderTarget depth buffer", depthTexture))
        return;
    if (depthTexture != nullptr && !depthTexture->Create())
        return;
    RenderSurfaceBase* depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device.DefaultDepthSurfaceHolder();
    RenderTexture::SetRenderTargets(count, colors, depth, textures, command.mipLevel, command.cubeFace, 0);
}

void RunBlit(ExecutionState& run, const BlitCommand& command)
{
    RenderTexture* source = nullptr;
    if (!ResolveCommandTarget(run.buffer, run.camera, command.source, "Blit source", source))
        return;
    Texture* sourceTexture = source;
    // ResolveCommandTarget yields render textures only. When it gives null, the source's id is
    // tried again as any kind of texture, which lets an ordinary texture be blitted.
    if (sourceTexture == nullptr)
        sourceTexture = PPtr<Texture>(command.source.texture);
    RenderTexture* destination = nullptr;
    if (!ResolveCommandTarget(run.buffer, run.camera, command.destination, "Blit destination", destination))
        return;
    // Without a material the blit is a plain copy and the command's pass is not used.
    if (Material* material = PPtr<Material>(command.material))
        Blit(sourceTexture, destination, material, command.pass, true, -1);
    else
        BlitCopy(sourceTexture, destination);
}

void RunDrawRenderer(ExecutionState& run, const DrawRendererCommand& command)
{
    Renderer* renderer = PPtr<Renderer>(command.renderer);
    Material* material = PPtr<Material>(command.material);
    if (renderer == nullptr || material == nullptr || material->ResolvedShader() == nullptr)
        return;
    // Refreshed before the transform is read, so the draw does not use an outdated position.
    if (renderer->IsTransformDirty() || renderer->IsBoundsDirty())
        renderer->RefreshTransformInfoIfDirty();
    ApplyObjectTransform(renderer->GetTransformInfo(), static_cast<int>(renderer->GetTransformInfo().transformType));
    const int subset = renderer->GetSubsetIndex(command.materialSlot);
    // This command carries no property block, so an empty one is passed and DrawWithPasses applies
    // none.
    const CommandPropertyBlock none;
    DrawWithPasses(*material, command.pass, "DrawRenderer", run.state, none,
                   [&](const ChannelBindingMask& binding) { renderer->Render(subset, binding); });
}

// A draw with a material and a property block: false when its bytes run past the stream. The
// matrix is loaded before `draw` runs; a block naming values past its own is refused.
template <class Command, class Draw>
bool RunDrawCommand(CommandStreamReader& reader, ExecutionState& run, const char* name, Draw draw)
{
    Command command;
    if (!reader.Read(command))
        return false;
    CommandPropertyBlock block;
    // Read before the material is looked up, so the cursor passes the whole command even when the
    // material is gone and nothing is drawn.
    const BlockRead blockRead = ReadPropertyBlock(reader, command.propertyEntries, command.propertyValues, block);
    if (blockRead == BlockRead::kCut)
        return false;
    if (blockRead == BlockRead::kBad)
    {
        OLVEX_ERROR("RenderingCommandBuffer: bad property block in %s of %s", name, run.buffer.GetName().c_str());
        // A bad block still answers true: its bytes have been consumed, so the walk can go on with
        // the next command.
        return true;
    }
    if (Material* material = PPtr<Material>(command.material))
    {
        CurrentGfxDevice().LoadObjectMatrixAndWinding(MatrixOf(command.matrix), 0);
        draw(command, *material, block);
    }
    return true;
}
} // namespace

void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, GlobalShaderState& state, Camera* camera)
{
    const dynamic_array<uint8_t>& stream = buffer.Stream();
    if (stream.empty() || !HasGfxDevice())
        return;
    GfxDevice& device = CurrentGfxDevice();
    // Restores the matrices on leaving the function, undoing those loaded by the draw commands.
    MatrixStateSaver savedMatrices(device);
    // Held between 1 and the size of the saved arrays, so the first target is saved even if the
    // device reports none.
    const int targetCount = std::min(std::max(device.GetActiveTargetCount(), 1), kMaxCommandColorTargets);
    RenderSurfaceBase* savedColors[kMaxCommandColorTargets] = {};
    RenderTexture* savedTextures[kMaxCommandColorTargets] = {};
    for (int i = 0; i < targetCount; ++i)
    {
        savedColors[i] = device.ActiveColorSurface(i);
        savedTextures[i] = static_cast<RenderTexture*>(device.ActiveRenderTexture(i));
    }
    // The depth bound with the first target: its texture's, else the back buffer's (the last
    // bound depth surface is only ever compared, it may be gone).
    RenderSurfaceBase* savedDepth = savedTextures[0] != nullptr && savedTextures[0]->GetDepthSurface() != nullptr
                                        ? savedTextures[0]->GetDepthSurface()
                                        : device.DefaultDepthSurfaceHolder();

    ExecutionState run{buffer, state, camera};
    CommandStreamReader reader(stream);
    // Stands for no previous command in the error message until the first command has run.
    int32_t previous = kRenderCommandCount;
    while (!reader.AtEnd())
    {
        int32_t code = 0;
        // With one to three bytes left the peek fails and the code stays 0. The walk then ends in
        // one of the two errors below, since no command fits in those bytes.
        reader.PeekCode(code);
        bool read = true;
        bool unknown = false;
        switch (code)
        {
        case kRenderCommandDrawRenderer:
        {
            DrawRendererCommand command;
            // Most cases use this pattern: the assignment keeps the result for the check after the
            // switch, and a command that was cut short is not run.
            if ((read = reader.Read(command)))
                RunDrawRenderer(run, command);
            break;
        }
        case kRenderCommandDrawMesh:
            read = RunDrawCommand<DrawMeshCommand>(reader, run, "DrawMesh", [&](const DrawMeshCommand& command, Material& material,
                                                                              const CommandPropertyBlock& block) {
                // A mesh that no longer exists skips the draw without a message; the command has
                // still been consumed.
                if (Mesh* mesh = PPtr<Mesh>(command.mesh))
                    DrawWithPasses(material, command.pass, "DrawMesh", state, block, [&](const ChannelBindingMask& binding) {
                        DrawMeshSubset(binding, *mesh, command.subMesh, nullptr);
                    });
            });
            break;
        case kRenderCommandDrawProcedural:
            read = RunDrawCommand<DrawProceduralCommand>(
                reader, run, "DrawProcedural",
                [&](const DrawProceduralCommand& command, Material& material, const CommandPropertyBlock& block) {
                    // There is no mesh whose channels need binding, so the binding is ignored.
                    DrawWithPasses(material, command.pass, "DrawProcedural", state, block, [&](const ChannelBindingMask&) {
                        DrawProcedural(command.topology, command.vertexCount, command.instanceCount);
                    });
                });
            break;
        case kRenderCommandDrawProceduralIndirect:
            read = RunDrawCommand<DrawProceduralIndirectCommand>(
                reader, run, "DrawProceduralIndirect",
                [&](const DrawProceduralIndirectCommand& command, Material& material, const CommandPropertyBlock& block) {
                    DrawWithPasses(material, command.pass, "DrawProceduralIndirect", state, block,
                                   [&](const ChannelBindingMask&) {
                                       DrawProceduralIndirect(command.topology,
                                                              static_cast<uint32_t>(command.argumentsBuffer),
                                                              command.argumentsOffset);
                                   });
                });
            break;
        case kRenderCommandSetRenderTarget:
        {
            SetRenderTargetCommand command;
            if (!(read = reader.Read(command)))
                break;
            // Set before the target is resolved, so the saved targets are bound again even if this
            // command fails part of the way.
            run.targetsChanged = true;
            RenderTexture* texture = nullptr;
            if (ResolveCommandTarget(buffer, camera, command.target, "SetRenderTarget", texture))
                RenderTexture::MakeCurrentTarget(texture, command.mipLevel, command.cubeFace, 0);
            break;
        }
        case kRenderCommandSetRenderTargetMulti:
        {
            SetRenderTargetMultiCommand command;
            if (!(read = reader.Read(command)))
                break;
            run.targetsChanged = true;
            RunSetTargets(run, command);
            break;
        }
        case kRenderCommandBlit:
        {
            BlitCommand command;
            if (!(read = reader.Read(command)))
                break;
            run.targetsChanged = true;
            RunBlit(run, command);
            break;
        }
        case kRenderCommandClearTargets:
        {
            ClearTargetsCommand command;
            if ((read = reader.Read(command)))
                device.ClearTarget(command.clearFlags, command.color, command.depth, command.stencil);
            break;
        }
        case kRenderCommandAcquireTemporaryTexture:
        {
            AcquireTemporaryTextureCommand command;
            if ((read = reader.Read(command)))
                RunAcquire(run, command);
            break;
        }
        case kRenderCommandFreeTemporaryTexture:
        {
            FreeTemporaryTextureCommand command;
            if ((read = reader.Read(command)))
                RunFree(run, command);
            break;
        }
        case kRenderCommandSetGlobalFloat:
        {
            SetGlobalFloatCommand command;
            // The read comes first in the condition, so a missing sheet drops the value but is not
            // reported as a command cut short.
            if ((read = reader.Read(command)) && state.sheet != nullptr)
                state.sheet->SetFloat(command.nameID, command.value);
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            SetGlobalVectorCommand command;
            if ((read = reader.Read(command)) && state.sheet != nullptr)
                state.sheet->SetVector(command.nameID, command.value);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            SetGlobalMatrixCommand command;
            if ((read = reader.Read(command)) && state.sheet != nullptr)
                state.sheet->SetMatrix(command.nameID, command.value);
            break;
        }
        case kRenderCommandSetGlobalTexture:
        {
            SetGlobalTextureCommand command;
            if (!(read = reader.Read(command)))
                break;
            // Counts as a target change too, so the saved targets are bound again after the
            // buffer.
            run.targetsChanged = true;
            RenderTexture* texture = nullptr;
            if (ResolveCommandTarget(buffer, camera, command.texture, "SetGlobalTexture", texture))
                SetTexturesOnSheet(state, command.nameID, texture);
            break;
        }
        case kRenderCommandRunPluginEvent:
        {
            int32_t ownCode = 0;
            PluginEventPayload payload;
            if (!(read = reader.Read(ownCode)))
                break;
            // The payload starts on a multiple of 8, apart from its code, so the two are read
            // separately. A code at offset 16 ends at 20, and the payload begins at 24.
            reader.Align(8);
            if ((read = reader.Read(payload)))
                device.RunPluginCallback(payload.callback, payload.eventID);
            break;
        }
        default:
            OLVEX_ERROR("Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", code, previous,
                        buffer.GetName().c_str());
            unknown = true;
            break;
        }
        // The length of an unknown command cannot be told, so the next one cannot be found and the
        // walk stops. Commands already run keep their effect.
        if (unknown)
            break;
        if (!read)
        {
            OLVEX_ERROR("RenderingCommandBuffer: command %d cut short in %s", code, buffer.GetName().c_str());
            break;
        }
        previous = code;
    }

    // Reached after an error too, since the breaks above leave only the loop. When no command
    // touched the targets, the rebinding is spared.
    if (run.targetsChanged)
        RenderTexture::SetRenderTargets(targetCount, savedColors, savedDepth, savedTextures, 0, -1, 0);
}

// Runs the buffers in the order they were added. Each puts the targets back before the next
// starts, but global properties set by one stay set for those after it. An event outside the lists
// does nothing.
void ExecuteCommandBuffers(const CommandBufferLists& lists, int event, GlobalShaderState& state, Camera* camera)
{
    if (event < 0 || event >= lists.Count())
        return;
    const dynamic_array<RenderingCommandBuffer*>& list = lists.List(event);
    for (size_t i = 0; i < list.size(); ++i)
        ExecuteCommandBuffer(*list[i], state, camera);
}
