#pragma once
// Plain records that cross the graphics device interface: rectangles, render targets, draw
// ranges, vertex channel layouts and the statistics record. Layouts shared with the command
// stream and the render-target code are pinned by size.

#include <cstddef>
#include <cstdint>

typedef uint32_t TextureID;

class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;
class GpuProgram;
class GpuProgramParameters;
struct GpuProgramCreationRecord;
class ShaderPropertyBlock;
class SkinPoseBuffer;
class ThreadSharedObject;
class ImageView;
struct PropertySheetSet;
struct ComputeKernelBindings;
typedef void* ComputeProgramHandle;
typedef void* ComputeBufferHandle;

// A uniform of a compute program as SetComputeUniform receives it: type 0 float, 1 int, any other
// unsigned; columns and rows of one element.
struct ComputeUniformDescription
{
    int32_t type;
    int32_t location;
    int32_t count;
    int32_t columns;
    int32_t rows;
};

// The resources a dispatch reads and writes, as BindComputeResources receives them. A writable
// target with a negative binding is a texture bound as an image at the binding's low 31 bits.
struct ComputeTextureBinding
{
    TextureID id;
    int32_t dimension;
    int32_t unit;
    int32_t samplerMode;
};
struct ComputeBufferBinding
{
    uint32_t id;
    int32_t binding;
    int32_t counterSlot;
    int32_t counterOffset;
};
struct ComputeResourceBindings
{
    const ComputeTextureBinding* textures;
    int textureCount;
    const ComputeBufferBinding* buffers;
    int bufferCount;
    const ComputeBufferBinding* targets;
    int targetCount;
};

// Backend kinds (GfxRendererKind).
enum GfxRendererKind
{
    kGfxRendererNull = 4,
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// The rendering APIs the shell may select.
enum ShellRenderingApi
{
    kShellApiGLES2 = 2,
    kShellApiGLES3 = 3,
    kShellApiMetal = 4,
};

struct GfxRect
{
    int32_t x, y, width, height;
    bool operator==(const GfxRect&) const = default;
};

struct GfxTextureSize
{
    int32_t width, height;
};

// What IssueBufferDraw reports back to the caller's statistics.
struct GfxDrawStats
{
    int32_t primitives, vertices;
};

// The device's view of a colour or depth surface; the backend that made it owns it.
struct RenderSurfaceBase
{
    TextureID textureId;
    int32_t width, height, samples, volumeDepth, dimension, format;
    uint32_t flags;
    uint8_t colorSurface;
    uint8_t pendingLoadAction, pendingStoreAction;
    // 1 for the display's own surfaces (the shell's wrapped buffers and placeholders).
    uint8_t backBuffer = 0;
};

// Surface flags shared with the render-texture code. A no-storage surface has no GL object of
// its own (the colour of a depth-only target, a display placeholder): nothing is drawn into,
// cleared or labelled on it.
enum RenderSurfaceFlags : uint32_t
{
    kSurfaceFlagMips = 0x02,
    kSurfaceFlagSRGB = 0x04,
    kSurfaceFlagShadowMap = 0x08,
    kSurfaceFlagNoStorage = 0x40,
    kSurfaceFlagAutoMips = 0x80,
    kSurfaceFlagExternal = 0x400,
};

// The active targets handed to SetRenderTargets (112 bytes).
struct RenderTargetSetup
{
    RenderSurfaceBase* color[8];
    RenderSurfaceBase* depth;
    int32_t colorCount, mipLevel, cubeFace;
    int32_t reserved;
    int32_t flags;
    uint8_t colorLoadAction[8];
    uint8_t colorStoreAction[8];
    uint8_t depthLoadAction, depthStoreAction;
};
static_assert(sizeof(RenderTargetSetup) == 112);

// One vertex channel of a layout: stream, byte offset, vertex format, component count.
struct ChannelInfo
{
    uint8_t stream, offset, format, dimension;
    bool operator==(const ChannelInfo&) const = default;

    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(stream, "stream", 0);
        transfer.Transfer(offset, "offset", 0);
        transfer.Transfer(format, "format", 0);
        transfer.Transfer(dimension, "dimension", 0);
    }
};
static_assert(sizeof(ChannelInfo) == 4);

enum VertexChannel
{
    kVertexChannelVertex = 0,
    kVertexChannelNormal,
    kVertexChannelColor,
    kVertexChannelTexCoord0,
    kVertexChannelTexCoord1,
    kVertexChannelTexCoord2,
    kVertexChannelTexCoord3,
    kVertexChannelTangent,
    kVertexChannelCount
};

struct VertexChannelLayout
{
    ChannelInfo channels[kVertexChannelCount];
};
static_assert(sizeof(VertexChannelLayout) == 32);

struct VertexStreamSource
{
    VertexBuffer* buffer;
    uint32_t stride;
    uint32_t reserved;
};
static_assert(sizeof(VertexStreamSource) == 16);

// Topology codes shared with every caller.
enum GfxTopology
{
    kTopologyTriangles = 0,
    kTopologyTriangleStrip = 1,
    kTopologyQuads = 2,
    kTopologyLines = 3,
    kTopologyLineStrip = 4,
    kTopologyPoints = 5,
};

struct DrawRange
{
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    uint32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t instanceCount;
};
static_assert(sizeof(DrawRange) == 28);

// The texture binding a draw hands to BindTextureUnit: unit, sampler index, texture id.
struct TextureBindingRecord
{
    int32_t unit;
    int32_t sampler;
    TextureID textureId;
};
static_assert(sizeof(TextureBindingRecord) == 12);

// Per shader stage: the program's parameter record and the program (null when unused).
struct GpuStageEntry
{
    GpuProgramParameters* parameters;
    GpuProgram* program;
};
constexpr int kShaderStageCount = 6;

struct BatchedDrawRecord;
struct BatchedMeshRecord;
struct DynamicVBOChunk;
typedef void JobFunc(void* userData);
typedef void (*PluginRenderEventCallback)(int eventId);

// Counters of one frame. Screen values default to a 64x64 screen with 4 bytes per pixel.
class GfxDeviceStats
{
public:
    GfxDeviceStats();
    virtual ~GfxDeviceStats() = default;
    GfxDeviceStats(const GfxDeviceStats&) = default;
    GfxDeviceStats& operator=(const GfxDeviceStats&) = default;

    // Negative byte counts or samples keep the stored values; samples 0 count as one.
    virtual void SetScreenParams(int width, int height, int backBytes, int frontBytes, int depthBytes, int samples);
    virtual void Unused() {}

    void ResetFrame();
    void ResetPartial();
    void StartTimer();
    void StopTimer();

    int32_t batches = 0, batchedObjects = 0, batchedPrimitives = 0, batchedVertices = 0;
    int32_t drawCalls = 0, drawnObjects = 0, drawnPrimitives = 0, drawnVertices = 0;
    int32_t setPassCalls = 0;
    int32_t renderTargetChanges = 0, bufferUploads = 0;
    // Meshes skinned on the device this frame, and their vertices.
    int32_t skinnedMeshes = 0, skinnedVertices = 0;
    int64_t batchingTicks = 0;
    int64_t uploadedBytes = 0;

    int32_t screenWidth = 64, screenHeight = 64;
    int32_t frontBytesPerPixel = 4, backBytesPerPixel = 4, depthBytesPerPixel = 4;
    int32_t antialiasingSamples = 0;
    int32_t screenMemoryBytes = 49152;
    int64_t renderTextureMemory = 0;
    double timerStart = 0.0;
    float timerTotal = 0.0f;
    bool timerRunning = false;
};
