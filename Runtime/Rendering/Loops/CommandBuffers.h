#pragma once
// Rendering command buffers: named, reference-counted streams of recorded rendering commands,
// attached to one of a camera's 23 events and run by the render loops when they reach that
// event. Nothing in the player records one (there is no script interface for it): the camera's
// lists stay empty in the game, and the layouts below are what a recorder must write. A command's
// render target may name one of the running render's built-in targets (RenderLoop::BuiltinTarget),
// so a buffer can read or write the intermediate textures of a render.
//
// Stream: commands back to back, each at the next 4-byte boundary (a plugin event's payload at
// the next 8-byte boundary after its code); a draw's property block (e 16-byte entries, then v
// 32-bit values) follows its fixed part at the next 4-byte boundary.
//
// Threads: main thread only; the reference count is atomic.
// Failures (messages without an object): an unknown code logs the error "Unknown
// RenderingCommandBuffer command: <code> (previous command: <code>) in <name>" and ends the
// walk; a command whose bytes run past the stream's end logs "RenderingCommandBuffer: command
// <code> cut short in <name>" and ends it too. A draw's pass outside its material logs
// "RenderingCommandBuffer: invalid pass index <i> in <command>" and draws nothing. A target that
// does not resolve logs the warning "CommandBuffer: built-in render texture type <kind> not found
// while executing <name> (<what>)" or "CommandBuffer: temporary render texture <property> not
// found while executing <name> (<what>)" and its command does nothing. Targets changed by a
// buffer are bound again after it, even when it ended early.

#include "Runtime/Device/GfxDeviceTypes.h"
#include "Services/Containers/DynamicArray.h"

#include <atomic>
#include <cstdint>
#include <string>

class Camera;
class RenderTexture;
struct GlobalShaderState;

enum RenderCommandCode : int32_t
{
    kRenderCommandDrawRenderer = 0,
    kRenderCommandDrawMesh = 1,
    kRenderCommandDrawProcedural = 2,
    kRenderCommandDrawProceduralIndirect = 3,
    kRenderCommandSetRenderTarget = 4,
    kRenderCommandSetRenderTargetMulti = 5,
    kRenderCommandBlit = 6,
    kRenderCommandClearTargets = 7,
    kRenderCommandAcquireTemporaryTexture = 8,
    kRenderCommandFreeTemporaryTexture = 9,
    kRenderCommandSetGlobalFloat = 10,
    kRenderCommandSetGlobalVector = 11,
    kRenderCommandSetGlobalMatrix = 12,
    kRenderCommandSetGlobalTexture = 13,
    kRenderCommandRunPluginEvent = 14,
    kRenderCommandCount = 15,
};

// A target named by a command: built-in kinds 1-14 (1 the device's active render texture, 2 the
// camera's current target, others the render loop's slot of that number); any other kind is the
// texture itself when nameID is -1, else this buffer's first temporary of that property name.
struct RenderTargetReference
{
    int32_t texture; // render texture instance id
    int32_t builtinKind;
    int32_t nameID;
};
static_assert(sizeof(RenderTargetReference) == 12);

// ---- command layouts (code first; sizes pinned)
struct DrawRendererCommand
{
    int32_t code;
    int32_t renderer; // instance id
    int32_t material; // instance id
    int16_t materialSlot;
    int16_t pass; // -1: every pass
};
static_assert(sizeof(DrawRendererCommand) == 16);

struct DrawMeshCommand
{
    int32_t code;
    float matrix[16];
    int32_t mesh;
    int32_t material;
    int16_t subMesh;
    int16_t pass;
    int32_t propertyEntries;
    int32_t propertyValues;
};
static_assert(sizeof(DrawMeshCommand) == 88);

struct DrawProceduralCommand
{
    int32_t code;
    float matrix[16];
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t vertexCount;
    int32_t instanceCount;
    int32_t propertyEntries;
    int32_t propertyValues;
};
static_assert(sizeof(DrawProceduralCommand) == 96);

struct DrawProceduralIndirectCommand
{
    int32_t code;
    float matrix[16];
    int32_t material;
    int32_t pass;
    int32_t topology;
    int32_t argumentsBuffer;
    int32_t argumentsOffset;
    int32_t propertyEntries;
    int32_t propertyValues;
};
static_assert(sizeof(DrawProceduralIndirectCommand) == 96);

struct SetRenderTargetCommand
{
    int32_t code;
    RenderTargetReference target;
    int32_t mipLevel;
    int32_t cubeFace;
};
static_assert(sizeof(SetRenderTargetCommand) == 24);

constexpr int kMaxCommandColorTargets = 8;
struct SetRenderTargetMultiCommand
{
    int32_t code;
    int32_t count;
    int32_t colorTextures[kMaxCommandColorTargets];
    int32_t colorKinds[kMaxCommandColorTargets];
    int32_t colorNameIDs[kMaxCommandColorTargets];
    RenderTargetReference depth;
    int32_t mipLevel;
    int32_t cubeFace;
};
static_assert(sizeof(SetRenderTargetMultiCommand) == 124);

struct BlitCommand
{
    int32_t code;
    RenderTargetReference source;
    RenderTargetReference destination;
    int32_t material; // instance id; 0: a copy
    int16_t pass;
    int16_t padding;
};
static_assert(sizeof(BlitCommand) == 36);

struct ClearTargetsCommand
{
    int32_t code;
    float color[4];
    int32_t clearFlags;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearTargetsCommand) == 32);

struct AcquireTemporaryTextureCommand
{
    int32_t code;
    int32_t nameID;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t depth;
    int32_t filterMode;
    int32_t colorSpace;
    int32_t antiAliasing;
};
static_assert(sizeof(AcquireTemporaryTextureCommand) == 36);

struct FreeTemporaryTextureCommand
{
    int32_t code;
    int32_t nameID;
};
static_assert(sizeof(FreeTemporaryTextureCommand) == 8);

struct SetGlobalFloatCommand
{
    int32_t code;
    int32_t nameID;
    float value;
};
static_assert(sizeof(SetGlobalFloatCommand) == 12);

struct SetGlobalVectorCommand
{
    int32_t code;
    int32_t nameID;
    float value[4];
};
static_assert(sizeof(SetGlobalVectorCommand) == 24);

struct SetGlobalMatrixCommand
{
    int32_t code;
    int32_t nameID;
    float value[16];
};
static_assert(sizeof(SetGlobalMatrixCommand) == 72);

struct SetGlobalTextureCommand
{
    int32_t code;
    int32_t nameID;
    RenderTargetReference texture;
};
static_assert(sizeof(SetGlobalTextureCommand) == 20);

// Follows the 4-byte code of kRenderCommandRunPluginEvent at the next 8-byte boundary.
struct PluginEventPayload
{
    PluginRenderEventCallback callback;
    int32_t eventID;
    int32_t padding;
};
static_assert(sizeof(PluginEventPayload) == 16);

class RenderingCommandBuffer
{
public:
    struct Temporary
    {
        int32_t nameID;
        RenderTexture* texture;
    };
    static_assert(sizeof(Temporary) == 16);

    // One reference, held by the caller.
    explicit RenderingCommandBuffer(std::string name);
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the buffer.
    void Release();

    const std::string& GetName() const { return m_Name; }
    dynamic_array<uint8_t>& Stream() { return m_Stream; }
    const dynamic_array<uint8_t>& Stream() const { return m_Stream; }
    dynamic_array<Temporary>& Temporaries() { return m_Temporaries; }
    // Back to the pool, and forgotten.
    void ReleaseTemporaries();

private:
    ~RenderingCommandBuffer();
    std::string m_Name;
    dynamic_array<uint8_t> m_Stream;
    dynamic_array<Temporary> m_Temporaries;
    std::atomic<int32_t> m_References{1};
};

// n lists of buffers (a camera's 23, one per camera event), each list holding one reference per
// entry.
class CommandBufferLists
{
public:
    explicit CommandBufferLists(int count);
    ~CommandBufferLists(); // Clear, then Destroy
    CommandBufferLists(const CommandBufferLists&) = delete;
    CommandBufferLists& operator=(const CommandBufferLists&) = delete;

    int Count() const { return m_Count; }
    // Appends the buffer to list `index` with a reference of its own; nothing for a bad index.
    void Add(int index, RenderingCommandBuffer* buffer);
    const dynamic_array<RenderingCommandBuffer*>& List(int index) const { return m_Lists[index]; }
    // Drops one reference of each buffer of every list and frees the lists' storage.
    void Clear();
    // Frees the storage of every list without touching references (owners clear first).
    void Destroy();

private:
    int m_Count = 0;
    dynamic_array<RenderingCommandBuffer*>* m_Lists = nullptr;
};

// Runs every buffer of list `event` in order (nothing for an event past the lists); the camera
// names the built-in targets and the current target.
void ExecuteCommandBuffers(const CommandBufferLists& lists, int event, GlobalShaderState& state, Camera* camera);
void ExecuteCommandBuffer(RenderingCommandBuffer& buffer, GlobalShaderState& state, Camera* camera);
// The texture a reference names (null for the back buffer); false, with the warning, when a
// built-in kind or a temporary is not there. `what` says where it was asked for.
bool ResolveCommandTarget(RenderingCommandBuffer& buffer, Camera* camera, const RenderTargetReference& reference,
                          const char* what, RenderTexture*& texture);
// Every buffer of every list gives its temporaries back to the pool.
void ReleaseCommandBufferTemporaries(const CommandBufferLists& lists);
