#pragma once
// MetalLayer: the Metal objects, calls and enumeration values the Metal device uses, as a
// recording implementation of our own. Names follow the selectors one to one (a colon becomes
// nothing: `replaceRegion:mipmapLevel:withBytes:bytesPerRow:` is ReplaceRegion with those
// arguments), so an adapter over a real framework stays mechanical.
//
// What it does: every call is appended to the process-wide call log with the object's id and its
// arguments; buffers and textures hold real memory (one block per slice and level), so uploads,
// copies and readback can be checked byte for byte; command buffers go new -> committed ->
// completed, their completion handlers running when the test completes them (CompleteThrough,
// CompleteAll), in waitUntilCompleted, or on the device's completion thread once it has one
// (StartCompletionThread; a run with OLVEX_METAL=recording does); states deep-copy the descriptors they were made from.
// Misuse a validation layer reports (encoding after commit, two open encoders, a draw without a
// pipeline, a vertex buffer without layout, formats or samples unlike the pass, a region outside
// a level, row bytes too small) goes to the log's error list and the call is refused.
// What it does not do: rasterise, compile shaders (a library's functions are the names after
// "vertex"/"fragment"/"kernel" in its source), or model GPU timing beyond explicit completion.
//
// On Linux no device exists (MTLCreateSystemDefaultDevice answers none) unless a test or
// OLVEX_METAL=recording asks for the recording device; a run asked for that way keeps only the
// counts of the calls and completes its frames on the completion thread.
// Threads: one thread at a time (the rendering thread) makes the calls; completion runs on the
// caller of CompleteThrough or on the completion thread, one buffer at a time in commit order
// (the device's lists are locked), and touches only the completed buffer, its drawables' presented
// flag and what its handlers touch.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Mtl
{
// ---- enumeration values ----
enum LoadAction : uint32_t { kLoadActionDontCare = 0, kLoadActionLoad = 1, kLoadActionClear = 2 };
enum StoreAction : uint32_t { kStoreActionDontCare = 0, kStoreActionStore = 1, kStoreActionMultisampleResolve = 2 };
enum CullMode : uint32_t { kCullModeNone = 0, kCullModeFront = 1, kCullModeBack = 2 };
enum Winding : uint32_t { kWindingClockwise = 0, kWindingCounterClockwise = 1 };
enum TriangleFillMode : uint32_t { kTriangleFillModeFill = 0, kTriangleFillModeLines = 1 };
enum PrimitiveType : uint32_t
{
    kPrimitiveTypePoint = 0,
    kPrimitiveTypeLine = 1,
    kPrimitiveTypeLineStrip = 2,
    kPrimitiveTypeTriangle = 3,
    kPrimitiveTypeTriangleStrip = 4,
};
enum IndexType : uint32_t { kIndexTypeUInt16 = 0 };
enum BlendFactor : uint32_t
{
    kBlendFactorZero = 0,
    kBlendFactorOne = 1,
    kBlendFactorSourceColor = 2,
    kBlendFactorOneMinusSourceColor = 3,
    kBlendFactorSourceAlpha = 4,
    kBlendFactorOneMinusSourceAlpha = 5,
    kBlendFactorDestinationColor = 6,
    kBlendFactorOneMinusDestinationColor = 7,
    kBlendFactorDestinationAlpha = 8,
    kBlendFactorOneMinusDestinationAlpha = 9,
    kBlendFactorSourceAlphaSaturated = 10,
};
enum BlendOperation : uint32_t
{
    kBlendOperationAdd = 0,
    kBlendOperationSubtract = 1,
    kBlendOperationReverseSubtract = 2,
    kBlendOperationMin = 3,
    kBlendOperationMax = 4,
};
enum CompareFunction : uint32_t
{
    kCompareFunctionNever = 0,
    kCompareFunctionLess = 1,
    kCompareFunctionEqual = 2,
    kCompareFunctionLessEqual = 3,
    kCompareFunctionGreater = 4,
    kCompareFunctionNotEqual = 5,
    kCompareFunctionGreaterEqual = 6,
    kCompareFunctionAlways = 7,
};
// Stencil operations are Keep 0 through DecrementWrap 7, passed as numbers.
enum VertexFormat : uint32_t
{
    kVertexFormatInvalid = 0,
    kVertexFormatUChar2 = 1,
    kVertexFormatUChar3 = 2,
    kVertexFormatUChar4 = 3,
    kVertexFormatUChar4Normalized = 9,
    kVertexFormatHalf2 = 25,
    kVertexFormatHalf3 = 26,
    kVertexFormatHalf4 = 27,
    kVertexFormatFloat = 28,
    kVertexFormatFloat2 = 29,
    kVertexFormatFloat3 = 30,
    kVertexFormatFloat4 = 31,
};
enum VertexStepFunction : uint32_t { kVertexStepFunctionConstant = 0, kVertexStepFunctionPerVertex = 1 };
enum TextureType : uint32_t
{
    kTextureType2D = 2,
    kTextureType2DMultisample = 4,
    kTextureTypeCube = 5,
    kTextureType3D = 7,
};
enum SamplerMinMagFilter : uint32_t { kSamplerMinMagFilterNearest = 0, kSamplerMinMagFilterLinear = 1 };
enum SamplerMipFilter : uint32_t { kSamplerMipFilterNotMipmapped = 0, kSamplerMipFilterNearest = 1, kSamplerMipFilterLinear = 2 };
enum SamplerAddressMode : uint32_t { kSamplerAddressModeClampToEdge = 0, kSamplerAddressModeRepeat = 2 };
enum PixelFormat : uint32_t
{
    kPixelFormatInvalid = 0,
    kPixelFormatA8Unorm = 1,
    kPixelFormatR8Unorm = 10,
    kPixelFormatR8Unorm_sRGB = 11,
    kPixelFormatR16Unorm = 20,
    kPixelFormatR16Float = 25,
    kPixelFormatB5G6R5Unorm = 40,
    kPixelFormatA1BGR5Unorm = 41,
    kPixelFormatABGR4Unorm = 42,
    kPixelFormatR32Uint = 53,
    kPixelFormatR32Float = 55,
    kPixelFormatRG16Float = 65,
    kPixelFormatRGBA8Unorm = 70,
    kPixelFormatRGBA8Unorm_sRGB = 71,
    kPixelFormatBGRA8Unorm = 80,
    kPixelFormatBGRA8Unorm_sRGB = 81,
    kPixelFormatRGB10A2Unorm = 90,
    kPixelFormatRG11B10Float = 92,
    kPixelFormatRG32Uint = 103,
    kPixelFormatRG32Float = 105,
    kPixelFormatRGBA16Float = 115,
    kPixelFormatRGBA32Uint = 123,
    kPixelFormatRGBA32Float = 125,
    kPixelFormatPVRTC_RGB_2BPP = 160,
    kPixelFormatPVRTC_RGB_4BPP = 162,
    kPixelFormatPVRTC_RGBA_2BPP = 164,
    kPixelFormatPVRTC_RGBA_4BPP = 166,
    kPixelFormatEAC_R11Unorm = 170,
    kPixelFormatEAC_R11Snorm = 172,
    kPixelFormatEAC_RG11Unorm = 174,
    kPixelFormatEAC_RG11Snorm = 176,
    kPixelFormatEAC_RGBA8 = 178,
    kPixelFormatEAC_RGBA8_sRGB = 179,
    kPixelFormatETC2_RGB8 = 180,
    kPixelFormatETC2_RGB8_sRGB = 181,
    kPixelFormatETC2_RGB8A1 = 182,
    kPixelFormatETC2_RGB8A1_sRGB = 183,
    kPixelFormatDepth32Float = 252,
    kPixelFormatStencil8 = 253,
};

// Storage facts of a pixel format: bytes per pixel (uncompressed) or per block of blockW x blockH
// (compressed, with the smallest size a level is padded to). Unknown formats answer bytes 0.
struct PixelFormatInfo
{
    uint32_t bytes;
    uint32_t blockWidth, blockHeight;
    uint32_t minWidth, minHeight;
    bool pvrtc;
};
PixelFormatInfo GetPixelFormatInfo(uint32_t format);
// Bytes of one level of w x h x d in the format (rows of blocks for compressed formats).
size_t PixelFormatLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t depth);

// ---- value structs ----
struct Viewport
{
    double originX, originY, width, height, znear, zfar;
};
struct ScissorRect
{
    uint32_t x, y, width, height;
};
struct ClearColor
{
    double red, green, blue, alpha;
};
struct Origin
{
    uint32_t x, y, z;
};
struct Size
{
    uint32_t width, height, depth;
};
struct Region
{
    Origin origin;
    Size size;
};

// ---- the call log ----
struct Call
{
    uint32_t object;      // id of the receiver
    std::string selector; // "commit", "setViewport:", ...
    std::string args;     // the arguments as text, "" when none
};

class CallLog
{
public:
    void Record(uint32_t object, const char* selector, std::string args = std::string());
    void Error(std::string text);
    void Clear();
    const std::vector<Call>& Calls() const { return m_Calls; }
    const std::vector<std::string>& Errors() const { return m_Errors; }
    // Every error, one a line ("" when none).
    std::string ErrorText() const;
    size_t Count(const std::string& selector) const;
    // A long run keeps only the counts per selector (and the errors), not every call.
    void SetKeepCalls(bool keep) { m_Keep = keep; }
    bool KeepsCalls() const { return m_Keep; }
    // The calls of one selector, in order.
    std::vector<Call> Of(const std::string& selector) const;
    // The selectors of every call whose selector is in `selectors`, in order.
    std::vector<std::string> Sequence(const std::vector<std::string>& selectors) const;

private:
    std::vector<Call> m_Calls;
    std::vector<std::string> m_Errors;
    std::map<std::string, size_t> m_Counts;
    bool m_Keep = true;
};
CallLog& Log();

// ---- objects ----
// Every object has an id (the log's receiver) and a label; ownership is shared: a command buffer
// or encoder keeps what it is given alive until it completes.
class Object
{
public:
    Object();
    virtual ~Object() = default;
    uint32_t Id() const { return m_Id; }
    const std::string& Label() const { return m_Label; }
    void SetLabel(const std::string& label);

private:
    uint32_t m_Id;
    std::string m_Label;
};

class Error : public Object
{
public:
    // Empty optional texts stand for absent ones.
    bool hasDescription = false, hasFailureReason = false;
    std::string description, failureReason;
    const char* LocalizedDescription() const { return hasDescription ? description.c_str() : nullptr; }
    const char* LocalizedFailureReason() const { return hasFailureReason ? failureReason.c_str() : nullptr; }
};
using ErrorRef = std::shared_ptr<Error>;

class Buffer : public Object
{
public:
    explicit Buffer(size_t length);
    void* Contents() { return m_Bytes.data(); }
    size_t Length() const { return m_Bytes.size(); }

private:
    std::vector<uint8_t> m_Bytes;
};
using BufferRef = std::shared_ptr<Buffer>;

class TextureDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLTextureDescriptor";
    uint32_t textureType = kTextureType2D;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t pixelFormat = kPixelFormatRGBA8Unorm;
    uint32_t arrayLength = 1, mipmapLevelCount = 1, sampleCount = 1;
    std::shared_ptr<TextureDescriptor> CopyWithZone() const;
    void SetTextureType(uint32_t v);
    void SetWidth(uint32_t v);
    void SetHeight(uint32_t v);
    void SetDepth(uint32_t v);
    void SetPixelFormat(uint32_t v);
    void SetArrayLength(uint32_t v);
    void SetMipmapLevelCount(uint32_t v);
    void SetSampleCount(uint32_t v);
};
using TextureDescriptorRef = std::shared_ptr<TextureDescriptor>;

class Texture : public Object
{
public:
    explicit Texture(const TextureDescriptor& descriptor);
    uint32_t PixelFormat() const { return m_Descriptor.pixelFormat; }
    const TextureDescriptor& Descriptor() const { return m_Descriptor; }
    uint32_t Width(uint32_t level = 0) const;
    uint32_t Height(uint32_t level = 0) const;
    uint32_t Depth(uint32_t level = 0) const;
    uint32_t SliceCount() const;
    // False (and a validation error) when the region lies outside the level or the rows are too
    // short; the texture is then unchanged.
    bool ReplaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                       size_t bytesPerImage);
    bool ReplaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow);
    bool GetBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice = 0) const;
    // The raw storage of one slice and level (tests and blits).
    std::vector<uint8_t>& Storage(uint32_t slice, uint32_t level);
    const std::vector<uint8_t>& Storage(uint32_t slice, uint32_t level) const;

private:
    bool CheckRegion(const char* selector, const Region& region, uint32_t level, uint32_t slice, size_t bytesPerRow) const;
    TextureDescriptor m_Descriptor;
    std::vector<std::vector<uint8_t>> m_Storage; // slice-major: slice * levels + level
};
using TextureRef = std::shared_ptr<Texture>;

class SamplerDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLSamplerDescriptor";
    uint32_t minFilter = 0, magFilter = 0, mipFilter = 0, maxAnisotropy = 1;
    uint32_t rAddressMode = 0, sAddressMode = 0, tAddressMode = 0;
    void SetMinFilter(uint32_t v);
    void SetMagFilter(uint32_t v);
    void SetMipFilter(uint32_t v);
    void SetMaxAnisotropy(uint32_t v);
    void SetRAddressMode(uint32_t v);
    void SetSAddressMode(uint32_t v);
    void SetTAddressMode(uint32_t v);
};
using SamplerDescriptorRef = std::shared_ptr<SamplerDescriptor>;

class SamplerState : public Object
{
public:
    SamplerDescriptor descriptor; // deep copy
};
using SamplerStateRef = std::shared_ptr<SamplerState>;

class StencilDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLStencilDescriptor";
    uint32_t stencilCompareFunction = kCompareFunctionAlways;
    uint32_t stencilFailureOperation = 0, depthFailureOperation = 0, depthStencilPassOperation = 0;
    uint32_t readMask = 0xFF, writeMask = 0xFF;
    void SetStencilCompareFunction(uint32_t v);
    void SetStencilFailureOperation(uint32_t v);
    void SetDepthFailureOperation(uint32_t v);
    void SetDepthStencilPassOperation(uint32_t v);
    void SetReadMask(uint32_t v);
    void SetWriteMask(uint32_t v);
};
using StencilDescriptorRef = std::shared_ptr<StencilDescriptor>;

class DepthStencilDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLDepthStencilDescriptor";
    uint32_t depthCompareFunction = kCompareFunctionAlways;
    bool depthWriteEnabled = false;
    std::shared_ptr<StencilDescriptor> frontFaceStencil, backFaceStencil;
    void SetDepthCompareFunction(uint32_t v);
    void SetDepthWriteEnabled(bool v);
    void SetFrontFaceStencil(std::shared_ptr<StencilDescriptor> v);
    void SetBackFaceStencil(std::shared_ptr<StencilDescriptor> v);
};
using DepthStencilDescriptorRef = std::shared_ptr<DepthStencilDescriptor>;

class DepthStencilState : public Object
{
public:
    DepthStencilDescriptor descriptor; // deep copy (faces copied too)
    StencilDescriptor front, back;
    bool hasFront = false, hasBack = false;
};
using DepthStencilStateRef = std::shared_ptr<DepthStencilState>;

class Function : public Object
{
public:
    std::string name;
};
using FunctionRef = std::shared_ptr<Function>;

class Library : public Object
{
public:
    std::vector<std::string> functionNames;
    std::shared_ptr<Function> NewFunctionWithName(const std::string& name);
};
using LibraryRef = std::shared_ptr<Library>;

struct VertexAttribute
{
    uint32_t format = kVertexFormatInvalid, offset = 0, bufferIndex = 0;
};
struct VertexBufferLayout
{
    uint32_t stride = 0, stepFunction = kVertexStepFunctionPerVertex, stepRate = 1;
};
class VertexDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLVertexDescriptor";
    static constexpr int kSlots = 31;
    VertexAttribute attributes[kSlots];
    VertexBufferLayout layouts[kSlots];
    void SetAttribute(int index, uint32_t format, uint32_t offset, uint32_t bufferIndex);
    void SetLayout(int index, uint32_t stride, uint32_t stepFunction, uint32_t stepRate);
};
using VertexDescriptorRef = std::shared_ptr<VertexDescriptor>;

class RenderPipelineColorAttachmentDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLRenderPipelineColorAttachmentDescriptor";
    uint32_t pixelFormat = kPixelFormatInvalid;
    bool blendingEnabled = false;
    uint32_t rgbBlendOperation = 0, alphaBlendOperation = 0;
    uint32_t sourceRGBBlendFactor = 1, sourceAlphaBlendFactor = 1;
    uint32_t destinationRGBBlendFactor = 0, destinationAlphaBlendFactor = 0;
    uint32_t writeMask = 15;
    void SetPixelFormat(uint32_t v);
    void SetBlendingEnabled(bool v);
    void SetRgbBlendOperation(uint32_t v);
    void SetAlphaBlendOperation(uint32_t v);
    void SetSourceRGBBlendFactor(uint32_t v);
    void SetSourceAlphaBlendFactor(uint32_t v);
    void SetDestinationRGBBlendFactor(uint32_t v);
    void SetDestinationAlphaBlendFactor(uint32_t v);
    void SetWriteMask(uint32_t v);
};
using RenderPipelineColorAttachmentDescriptorRef = std::shared_ptr<RenderPipelineColorAttachmentDescriptor>;

class RenderPipelineDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLRenderPipelineDescriptor";
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0, sampleCount = 1;
    std::shared_ptr<RenderPipelineColorAttachmentDescriptor> colorAttachments[8];
    std::shared_ptr<Function> vertexFunction, fragmentFunction;
    std::shared_ptr<VertexDescriptor> vertexDescriptor;
    void SetDepthAttachmentPixelFormat(uint32_t v);
    void SetStencilAttachmentPixelFormat(uint32_t v);
    void SetSampleCount(uint32_t v);
    void SetColorAttachment(std::shared_ptr<RenderPipelineColorAttachmentDescriptor> v, int index);
    void SetVertexFunction(std::shared_ptr<Function> v);
    void SetFragmentFunction(std::shared_ptr<Function> v);
    void SetVertexDescriptor(std::shared_ptr<VertexDescriptor> v);
};
using RenderPipelineDescriptorRef = std::shared_ptr<RenderPipelineDescriptor>;

// A deep copy of the descriptor it was made from.
class RenderPipelineState : public Object
{
public:
    uint32_t depthAttachmentPixelFormat = 0, stencilAttachmentPixelFormat = 0, sampleCount = 1;
    RenderPipelineColorAttachmentDescriptor colorAttachments[8];
    bool hasColorAttachment[8] = {};
    std::shared_ptr<Function> vertexFunction, fragmentFunction;
    VertexDescriptor vertexDescriptor;
    bool hasVertexDescriptor = false;
    std::string label;
};
using RenderPipelineStateRef = std::shared_ptr<RenderPipelineState>;

class RenderPassAttachmentDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLRenderPassAttachmentDescriptor";
    std::shared_ptr<Texture> texture, resolveTexture;
    uint32_t slice = 0, level = 0;
    uint32_t loadAction = kLoadActionDontCare, storeAction = kStoreActionDontCare;
    ClearColor clearColor = {0, 0, 0, 1};
    double clearDepth = 1.0;
    uint32_t clearStencil = 0;
    void SetTexture(std::shared_ptr<Texture> v);
    void SetResolveTexture(std::shared_ptr<Texture> v);
    void SetSlice(uint32_t v);
    void SetLevel(uint32_t v);
    void SetLoadAction(uint32_t v);
    void SetStoreAction(uint32_t v);
    void SetClearColor(const ClearColor& v);
    void SetClearDepth(double v);
    void SetClearStencil(uint32_t v);
};
using RenderPassAttachmentDescriptorRef = std::shared_ptr<RenderPassAttachmentDescriptor>;

class RenderPassDescriptor : public Object
{
public:
    static constexpr const char* kClassName = "MTLRenderPassDescriptor";
    std::shared_ptr<RenderPassAttachmentDescriptor> colorAttachments[8];
    std::shared_ptr<RenderPassAttachmentDescriptor> depthAttachment, stencilAttachment;
    void SetColorAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v, int index);
    void SetDepthAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v);
    void SetStencilAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v);
};
using RenderPassDescriptorRef = std::shared_ptr<RenderPassDescriptor>;

class CommandBuffer;

// One draw as the encoder saw it, for tests.
struct DrawRecord
{
    uint32_t primitive = 0, count = 0, start = 0;
    bool indexed = false;
    uint32_t pipeline = 0;
};

class RenderCommandEncoder : public Object
{
public:
    RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& pass);
    void SetViewport(const Viewport& v);
    void SetScissorRect(const ScissorRect& r);
    void SetRenderPipelineState(std::shared_ptr<RenderPipelineState> state);
    void SetDepthStencilState(std::shared_ptr<DepthStencilState> state);
    void SetStencilReferenceValue(uint32_t value);
    void SetCullMode(uint32_t mode);
    void SetFrontFacingWinding(uint32_t winding);
    void SetDepthBias(float bias, float slopeScale, float clamp);
    void SetTriangleFillMode(uint32_t mode);
    void SetVertexBuffer(std::shared_ptr<Buffer> buffer, size_t offset, uint32_t index);
    void SetFragmentBuffer(std::shared_ptr<Buffer> buffer, size_t offset, uint32_t index);
    void SetVertexTexture(std::shared_ptr<Texture> texture, uint32_t index);
    void SetVertexSamplerState(std::shared_ptr<SamplerState> sampler, uint32_t index);
    void SetFragmentTexture(std::shared_ptr<Texture> texture, uint32_t index);
    void SetFragmentSamplerState(std::shared_ptr<SamplerState> sampler, uint32_t index);
    void DrawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType,
                               std::shared_ptr<Buffer> indexBuffer, size_t indexBufferOffset);
    void DrawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount);
    void EndEncoding();

    bool IsOpen() const { return m_Open; }
    const RenderPassDescriptor& Pass() const { return m_Pass; }
    const std::vector<DrawRecord>& Draws() const { return m_Draws; }
    const Viewport& CurrentViewport() const { return m_Viewport; }

private:
    bool CheckEncoding(const char* selector);
    bool CheckDraw(const char* selector);
    CommandBuffer* m_Owner;
    RenderPassDescriptor m_Pass; // shallow copy: the attachments are shared, as Metal copies them
    std::shared_ptr<RenderPassAttachmentDescriptor> m_Attachments[10];
    bool m_Open = true;
    std::shared_ptr<RenderPipelineState> m_Pipeline;
    std::shared_ptr<Buffer> m_VertexBuffers[31];
    std::vector<DrawRecord> m_Draws;
    Viewport m_Viewport = {};
};
using RenderCommandEncoderRef = std::shared_ptr<RenderCommandEncoder>;

class BlitCommandEncoder : public Object
{
public:
    explicit BlitCommandEncoder(CommandBuffer* owner);
    void GenerateMipmapsForTexture(std::shared_ptr<Texture> texture);
    void CopyFromTexture(std::shared_ptr<Texture> source, uint32_t sourceSlice, uint32_t sourceLevel,
                         const Origin& sourceOrigin, const Size& sourceSize, std::shared_ptr<Texture> destination,
                         uint32_t destinationSlice, uint32_t destinationLevel, const Origin& destinationOrigin);
    void EndEncoding();
    bool IsOpen() const { return m_Open; }

private:
    bool CheckEncoding(const char* selector);
    CommandBuffer* m_Owner;
    bool m_Open = true;
};
using BlitCommandEncoderRef = std::shared_ptr<BlitCommandEncoder>;

class Drawable : public Object
{
public:
    explicit Drawable(std::shared_ptr<Texture> texture) : texture(std::move(texture)) {}
    std::shared_ptr<Texture> texture;
    // Set when the command buffer that presents it completes, on whichever thread completes it.
    std::atomic<bool> presented{false};
};
using DrawableRef = std::shared_ptr<Drawable>;

class Device;

class CommandBuffer : public Object
{
public:
    enum Status { kNew, kCommitted, kCompleted };
    using CompletedHandler = std::function<void(CommandBuffer&)>;

    explicit CommandBuffer(Device* device);
    std::shared_ptr<RenderCommandEncoder> RenderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass);
    // blitCommandEncoder
    std::shared_ptr<BlitCommandEncoder> NewBlitCommandEncoder();
    void AddCompletedHandler(CompletedHandler handler);
    void PresentDrawable(std::shared_ptr<Drawable> drawable);
    void Commit();
    void WaitUntilCompleted();

    Status GetStatus() const { return m_Status.load(); }
    uint64_t CommitSerial() const { return m_CommitSerial; }
    // The device numbers a buffer as it takes the commit.
    void SetCommitSerial(uint64_t serial) { m_CommitSerial = serial; }
    // Keeps an object alive until completion, as a command buffer does with what it encodes.
    void Retain(std::shared_ptr<Object> object);
    size_t RetainedCount() const { return m_Retained.size(); }
    const std::vector<std::shared_ptr<RenderCommandEncoder>>& RenderEncoders() const { return m_RenderEncoders; }
    // Validation used by the encoders: false (and an error) after commit or with another encoder open.
    bool CheckEncoding(const Object& encoder, const char* selector);
    void Complete();

private:
    bool HasOpenEncoder() const;
    Device* m_Device;
    std::atomic<Status> m_Status{kNew};
    uint64_t m_CommitSerial = 0;
    std::vector<CompletedHandler> m_Handlers;
    std::vector<std::shared_ptr<Object>> m_Retained;
    std::vector<std::shared_ptr<RenderCommandEncoder>> m_RenderEncoders;
    std::vector<std::shared_ptr<BlitCommandEncoder>> m_BlitEncoders;
    std::vector<std::shared_ptr<Drawable>> m_Drawables;
};
using CommandBufferRef = std::shared_ptr<CommandBuffer>;

class CommandQueue : public Object
{
public:
    explicit CommandQueue(Device* device) : m_Device(device) {}
    // commandBuffer
    std::shared_ptr<CommandBuffer> NewCommandBuffer();

private:
    Device* m_Device;
};
using CommandQueueRef = std::shared_ptr<CommandQueue>;

class Device : public Object
{
public:
    Device();
    ~Device() override;
    const std::string& Name() const { return m_Name; }
    std::shared_ptr<CommandQueue> NewCommandQueue();
    std::shared_ptr<Library> NewLibraryWithSource(const std::string& source, void* options, ErrorRef* error);
    std::shared_ptr<RenderPipelineState> NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d,
                                                                              ErrorRef* error);
    std::shared_ptr<DepthStencilState> NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d);
    std::shared_ptr<Buffer> NewBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    std::shared_ptr<Buffer> NewBufferWithLength(size_t length, uint32_t options);
    std::shared_ptr<Texture> NewTextureWithDescriptor(const TextureDescriptor& d);
    std::shared_ptr<SamplerState> NewSamplerStateWithDescriptor(const SamplerDescriptor& d);

    // ---- test controls ----
    // Runs the completion of every committed command buffer with commit serial <= serial, in
    // commit order.
    void CompleteThrough(uint64_t serial);
    void CompleteAll();
    // The GPU's completion thread: from now on every committed command buffer is completed there,
    // in commit order, soon after its commit (a GPU that keeps up); its handlers run on that thread.
    // waitUntilCompleted and the calls above still complete on the caller's thread. The thread stops
    // with the device.
    void StartCompletionThread();
    bool HasCompletionThread() const;
    uint64_t CommittedCount() const { return m_CommitCount; }
    size_t PendingCount() const;
    // Refuses pipelines the predicate answers true for (with the error texts given).
    std::function<bool(const RenderPipelineDescriptor&)> refusePipeline;
    std::string refuseDescription = "pipeline refused", refuseReason = "refused by the test";
    bool refuseHasReason = true;
    // Compile results: with compileError set, NewLibraryWithSource answers that error and, unless
    // compileWarningOnly, no library.
    bool compileFails = false, compileWarningOnly = false;
    std::string compileDescription = "compile error", compileReason;
    bool compileHasReason = false;
    // A texture that NewTextureWithDescriptor refuses (answering none).
    std::function<bool(const TextureDescriptor&)> refuseTexture;
    std::vector<std::shared_ptr<CommandBuffer>> AllCommandBuffers() const;
    // Hand-off from CommandBuffer: committed buffers wait here.
    uint64_t OnCommit(std::shared_ptr<CommandBuffer> buffer);
    void Track(std::shared_ptr<CommandBuffer> buffer);
    std::shared_ptr<CommandBuffer> Find(const CommandBuffer* buffer) const;

private:
    struct Completion;
    void CompletionLoop();
    std::string m_Name = "Olvex Recording GPU";
    // Guards the lists below and orders completions (see StartCompletionThread).
    std::unique_ptr<Completion> m_Completion;
    uint64_t m_CommitCount = 0;
    std::vector<std::shared_ptr<CommandBuffer>> m_Pending;
    std::vector<std::shared_ptr<CommandBuffer>> m_AllBuffers;
};
using DeviceRef = std::shared_ptr<Device>;

// The view's layer (a CAMetalLayer): hands out one drawable per frame, a texture of the drawable
// size and pixel format. A test can make it give no drawable, or one without texture.
class DrawableLayer : public Object
{
public:
    DeviceRef device;
    uint32_t pixelFormat = kPixelFormatBGRA8Unorm;
    uint32_t drawableWidth = 0, drawableHeight = 0;
    bool framebufferOnly = true, presentsWithTransaction = false, drawsAsynchronously = false;
    ClearColor backgroundColor = {0, 0, 0, 0};
    bool giveNoDrawable = false, drawableWithoutTexture = false;

    void SetDevice(DeviceRef v);
    void SetPixelFormat(uint32_t v);
    void SetFramebufferOnly(bool v);
    void SetPresentsWithTransaction(bool v);
    void SetDrawsAsynchronously(bool v);
    void SetBackgroundColor(const ClearColor& v);
    void SetDrawableSize(uint32_t width, uint32_t height);
    // nextDrawable
    DrawableRef NextDrawable();
};

// ---- descriptor classes by name ----
// A class object the device looks up with classNamed:; New<T> makes a descriptor of it and
// checks that the class is the one T stands for.
class ClassObject
{
public:
    explicit ClassObject(const char* name) : m_Name(name) {}
    const std::string& Name() const { return m_Name; }
    template <typename T>
    std::shared_ptr<T> New() const
    {
        CheckClass(T::kClassName);
        return std::make_shared<T>();
    }

private:
    void CheckClass(const char* expected) const;
    std::string m_Name;
};

class Bundle : public Object
{
public:
    // The class object of a known descriptor class, none for any other name.
    const ClassObject* ClassNamed(const std::string& name) const;
};

// The framework bundle and the system's default device. On Linux the default device is none,
// unless SetSystemDefaultDevice gave one or OLVEX_METAL=recording asks for a recording device.
Bundle& FrameworkBundle();
std::shared_ptr<Device> CreateSystemDefaultDevice();
// A test sets the device (none included) that CreateSystemDefaultDevice answers.
void SetSystemDefaultDevice(std::shared_ptr<Device> device);
void ResetSystemDefaultDevice();
} // namespace Mtl
