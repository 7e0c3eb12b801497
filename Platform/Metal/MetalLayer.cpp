/*
 * Runs a Metal-style API on the CPU: objects keep their bytes and state in ordinary memory, calls
 * go into one shared log, and broken rules are added there as errors. A Device turns descriptors
 * into textures, buffers and pipeline states, and a CommandQueue hands out command buffers whose
 * encoders check and record work. One encoder must end before the next opens on the same command
 * buffer, and encoding stops at Commit. Commit queues the buffer on the device, which completes
 * buffers in commit order, on a waiting caller or an optional thread. Completion presents
 * drawables, runs handlers, then drops retained resources.
 */
#include "Platform/Metal/MetalLayer.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

// Sections: formats | call log | objects and descriptors | textures | encoders |
// command buffers and queue | device | classes and the default device.

namespace Mtl
{
namespace
{
// The format attribute has the compiler check the arguments against the format string, as it does
// for printf.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Formats into a fixed buffer, so text longer than 511 characters is cut; vsnprintf still
// terminates it. Log entries and error texts are built here, so a very long label or name can lose
// its end.
std::string Text(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Halves the size once per level and never goes below 1: a size of 20 gives 2 at level 3, and at
// level 5 the shift gives 0, which becomes 1. The level is capped at 31 because shifting a 32-bit
// value by 32 or more is undefined.
uint32_t LevelDimension(uint32_t size, uint32_t level) { return std::max(1u, size >> std::min(level, 31u)); }

// Null maps to 0, which the log can show without confusion because object ids start at 1.
uint32_t IdOf(const Object* object) { return object != nullptr ? object->Id() : 0; }
} // namespace

// ---- formats ----

PixelFormatInfo GetPixelFormatInfo(uint32_t format)
{
    // The values are bytes per block, block width and height, smallest stored width and height,
    // and the PVRTC flag. For uncompressed formats a block is one pixel, so the first value is
    // also the pixel size that the row copies use.
    switch (format)
    {
    case kPixelFormatA8Unorm:
    case kPixelFormatR8Unorm:
    case kPixelFormatR8Unorm_sRGB:
    case kPixelFormatStencil8: return {1, 1, 1, 1, 1, false};
    case kPixelFormatR16Unorm:
    case kPixelFormatR16Float:
    case kPixelFormatB5G6R5Unorm:
    case kPixelFormatA1BGR5Unorm:
    case kPixelFormatABGR4Unorm: return {2, 1, 1, 1, 1, false};
    case kPixelFormatR32Uint:
    case kPixelFormatR32Float:
    case kPixelFormatRG16Float:
    case kPixelFormatRGBA8Unorm:
    case kPixelFormatRGBA8Unorm_sRGB:
    case kPixelFormatBGRA8Unorm:
    case kPixelFormatBGRA8Unorm_sRGB:
    case kPixelFormatRGB10A2Unorm:
    case kPixelFormatRG11B10Float:
    case kPixelFormatDepth32Float: return {4, 1, 1, 1, 1, false};
    case kPixelFormatRG32Uint:
    case kPixelFormatRG32Float:
    case kPixelFormatRGBA16Float: return {8, 1, 1, 1, 1, false};
    case kPixelFormatRGBA32Uint:
    case kPixelFormatRGBA32Float: return {16, 1, 1, 1, 1, false};
    // PVRTC: 2-bit blocks are 8x4 pixels, 4-bit ones 4x4; a level is at least 2x2 blocks.
    case kPixelFormatPVRTC_RGB_2BPP:
    // The value after each PVRTC constant has the same layout, so it shares the entry.
    case kPixelFormatPVRTC_RGB_2BPP + 1:
    case kPixelFormatPVRTC_RGBA_2BPP:
    // 8 bytes cover 8x4 = 32 pixels, which is 2 bits each. The minimum of 16x8 is two blocks in
    // each direction.
    case kPixelFormatPVRTC_RGBA_2BPP + 1: return {8, 8, 4, 16, 8, true};
    case kPixelFormatPVRTC_RGB_4BPP:
    case kPixelFormatPVRTC_RGB_4BPP + 1:
    case kPixelFormatPVRTC_RGBA_4BPP:
    case kPixelFormatPVRTC_RGBA_4BPP + 1: return {8, 4, 4, 8, 8, true};
    case kPixelFormatEAC_R11Unorm:
    case kPixelFormatEAC_R11Snorm:
    case kPixelFormatETC2_RGB8:
    case kPixelFormatETC2_RGB8_sRGB:
    case kPixelFormatETC2_RGB8A1:
    // A 4x4 block in 8 bytes; the minimum is a single block, so a 1x1 level still takes 8 bytes.
    case kPixelFormatETC2_RGB8A1_sRGB: return {8, 4, 4, 4, 4, false};
    case kPixelFormatEAC_RG11Unorm:
    case kPixelFormatEAC_RG11Snorm:
    case kPixelFormatEAC_RGBA8:
    case kPixelFormatEAC_RGBA8_sRGB: return {16, 4, 4, 4, 4, false};
    // An unlisted format has 0 bytes, so its levels get no storage and CheckRegion refuses CPU
    // access to it. The block size stays 1 so that the division in PixelFormatLevelBytes is valid.
    default: return {0, 1, 1, 1, 1, false};
    }
}

// Gives the bytes of one level of one slice: sizes are raised to the format's minimum, rounded up
// to whole blocks and multiplied by the block size and depth. A 4x4 level in 4-bit PVRTC is raised
// to 8x8, so it has 2x2 blocks of 8 bytes, 32 in all. A 5x5 ETC2_RGB8 level rounds up to 2x2
// blocks and also takes 32 bytes.
size_t PixelFormatLevelBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t depth)
{
    const PixelFormatInfo info = GetPixelFormatInfo(format);
    const size_t w = std::max(width, info.minWidth), h = std::max(height, info.minHeight);
    // Adding the block size less one makes the division round up, so a partly covered block is
    // stored whole.
    const size_t blocksX = (w + info.blockWidth - 1) / info.blockWidth;
    const size_t blocksY = (h + info.blockHeight - 1) / info.blockHeight;
    return blocksX * blocksY * info.bytes * std::max(depth, 1u);
}

// ---- call log ----

void CallLog::Record(uint32_t object, const char* selector, std::string args)
{
    // The count is raised even when calls are not kept, so Count still answers in a long run where
    // Of and Sequence have nothing to return.
    ++m_Counts[selector];
    if (m_Keep)
        m_Calls.push_back(Call{object, selector, std::move(args)});
}

void CallLog::Error(std::string text) { m_Errors.push_back(std::move(text)); }

// Empties calls, errors and counts together, so that Count and Of agree afterwards. The switch
// that decides whether calls are kept is left as it was.
void CallLog::Clear()
{
    m_Calls.clear();
    m_Errors.clear();
    m_Counts.clear();
}

// Joins the errors in the order they were logged, one per line with a closing newline; the result
// is empty when nothing was reported.
std::string CallLog::ErrorText() const
{
    std::string all;
    for (const std::string& e : m_Errors)
        all += e + "\n";
    return all;
}

// Counts a selector over all objects since the last Clear. It uses find because indexing the map
// would insert an entry, which a const method cannot do.
size_t CallLog::Count(const std::string& selector) const
{
    auto found = m_Counts.find(selector);
    return found != m_Counts.end() ? found->second : 0;
}

// Returns copies in recorded order, so the result stays valid after Clear or further recording.
std::vector<Call> CallLog::Of(const std::string& selector) const
{
    std::vector<Call> out;
    for (const Call& c : m_Calls)
        if (c.selector == selector)
            out.push_back(c);
    return out;
}

// Keeps the recorded order and repeats, whichever object made the calls. The order of the names
// passed in has no effect: they are only a filter, so a caller can compare the result with the
// sequence it expects.
std::vector<std::string> CallLog::Sequence(const std::vector<std::string>& selectors) const
{
    std::vector<std::string> out;
    for (const Call& c : m_Calls)
        if (std::find(selectors.begin(), selectors.end(), c.selector) != selectors.end())
            out.push_back(c.selector);
    return out;
}

// The log is built on first use, so it is ready for any object that records, whatever the order in
// which globals are initialised.
CallLog& Log()
{
    static CallLog log;
    return log;
}

// ---- objects and descriptors ----

Object::Object()
{
    // Ids start at 1, which leaves 0 for "no object", and the counter is atomic so that objects
    // made on different threads get different ids.
    static std::atomic<uint32_t> next{1};
    m_Id = next.fetch_add(1);
}

void Object::SetLabel(const std::string& label)
{
    Log().Record(m_Id, "setLabel:", label);
    m_Label = label;
}

// The bytes start at zero, so a buffer made by length alone has defined contents.
Buffer::Buffer(size_t length) : m_Bytes(length, 0) {}

// Defines a setter that logs the call and then stores the value. The cast to long long lets one
// macro serve bool and uint32_t: true is logged as 1, and a mask with its top bit set stays
// positive.
#define OLVEX_MTL_SETTER(Class, Name, Field, Type, Selector)                                                   \
    void Class::Name(Type v)                                                                                   \
    {                                                                                                          \
        Log().Record(Id(), Selector, std::to_string(static_cast<long long>(v)));                               \
        Field = v;                                                                                             \
    }

// Some selectors, such as setPixelFormat: and setSampleCount:, belong to more than one class.
// CallLog::Count adds them together; the object id in a kept call tells them apart.
OLVEX_MTL_SETTER(TextureDescriptor, SetTextureType, textureType, uint32_t, "setTextureType:")
OLVEX_MTL_SETTER(TextureDescriptor, SetWidth, width, uint32_t, "setWidth:")
OLVEX_MTL_SETTER(TextureDescriptor, SetHeight, height, uint32_t, "setHeight:")
OLVEX_MTL_SETTER(TextureDescriptor, SetDepth, depth, uint32_t, "setDepth:")
OLVEX_MTL_SETTER(TextureDescriptor, SetPixelFormat, pixelFormat, uint32_t, "setPixelFormat:")
OLVEX_MTL_SETTER(TextureDescriptor, SetArrayLength, arrayLength, uint32_t, "setArrayLength:")
OLVEX_MTL_SETTER(TextureDescriptor, SetMipmapLevelCount, mipmapLevelCount, uint32_t, "setMipmapLevelCount:")
OLVEX_MTL_SETTER(TextureDescriptor, SetSampleCount, sampleCount, uint32_t, "setSampleCount:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetMinFilter, minFilter, uint32_t, "setMinFilter:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetMagFilter, magFilter, uint32_t, "setMagFilter:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetMipFilter, mipFilter, uint32_t, "setMipFilter:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetMaxAnisotropy, maxAnisotropy, uint32_t, "setMaxAnisotropy:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetRAddressMode, rAddressMode, uint32_t, "setRAddressMode:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetSAddressMode, sAddressMode, uint32_t, "setSAddressMode:")
OLVEX_MTL_SETTER(SamplerDescriptor, SetTAddressMode, tAddressMode, uint32_t, "setTAddressMode:")
OLVEX_MTL_SETTER(StencilDescriptor, SetStencilCompareFunction, stencilCompareFunction, uint32_t, "setStencilCompareFunction:")
OLVEX_MTL_SETTER(StencilDescriptor, SetStencilFailureOperation, stencilFailureOperation, uint32_t, "setStencilFailureOperation:")
OLVEX_MTL_SETTER(StencilDescriptor, SetDepthFailureOperation, depthFailureOperation, uint32_t, "setDepthFailureOperation:")
OLVEX_MTL_SETTER(StencilDescriptor, SetDepthStencilPassOperation, depthStencilPassOperation, uint32_t, "setDepthStencilPassOperation:")
OLVEX_MTL_SETTER(StencilDescriptor, SetReadMask, readMask, uint32_t, "setReadMask:")
OLVEX_MTL_SETTER(StencilDescriptor, SetWriteMask, writeMask, uint32_t, "setWriteMask:")
OLVEX_MTL_SETTER(DepthStencilDescriptor, SetDepthCompareFunction, depthCompareFunction, uint32_t, "setDepthCompareFunction:")
OLVEX_MTL_SETTER(DepthStencilDescriptor, SetDepthWriteEnabled, depthWriteEnabled, bool, "setDepthWriteEnabled:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetPixelFormat, pixelFormat, uint32_t, "setPixelFormat:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetBlendingEnabled, blendingEnabled, bool, "setBlendingEnabled:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetRgbBlendOperation, rgbBlendOperation, uint32_t, "setRgbBlendOperation:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetAlphaBlendOperation, alphaBlendOperation, uint32_t, "setAlphaBlendOperation:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetSourceRGBBlendFactor, sourceRGBBlendFactor, uint32_t, "setSourceRGBBlendFactor:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetSourceAlphaBlendFactor, sourceAlphaBlendFactor, uint32_t, "setSourceAlphaBlendFactor:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetDestinationRGBBlendFactor, destinationRGBBlendFactor, uint32_t, "setDestinationRGBBlendFactor:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetDestinationAlphaBlendFactor, destinationAlphaBlendFactor, uint32_t, "setDestinationAlphaBlendFactor:")
OLVEX_MTL_SETTER(RenderPipelineColorAttachmentDescriptor, SetWriteMask, writeMask, uint32_t, "setWriteMask:")
OLVEX_MTL_SETTER(RenderPipelineDescriptor, SetDepthAttachmentPixelFormat, depthAttachmentPixelFormat, uint32_t, "setDepthAttachmentPixelFormat:")
OLVEX_MTL_SETTER(RenderPipelineDescriptor, SetStencilAttachmentPixelFormat, stencilAttachmentPixelFormat, uint32_t, "setStencilAttachmentPixelFormat:")
OLVEX_MTL_SETTER(RenderPipelineDescriptor, SetSampleCount, sampleCount, uint32_t, "setSampleCount:")
OLVEX_MTL_SETTER(RenderPassAttachmentDescriptor, SetSlice, slice, uint32_t, "setSlice:")
OLVEX_MTL_SETTER(RenderPassAttachmentDescriptor, SetLevel, level, uint32_t, "setLevel:")
OLVEX_MTL_SETTER(RenderPassAttachmentDescriptor, SetLoadAction, loadAction, uint32_t, "setLoadAction:")
OLVEX_MTL_SETTER(RenderPassAttachmentDescriptor, SetStoreAction, storeAction, uint32_t, "setStoreAction:")
OLVEX_MTL_SETTER(RenderPassAttachmentDescriptor, SetClearStencil, clearStencil, uint32_t, "setClearStencil:")
#undef OLVEX_MTL_SETTER

std::shared_ptr<TextureDescriptor> TextureDescriptor::CopyWithZone() const
{
    // The entry stands under the original's id and carries the copy's id as its argument. Setters
    // called on either descriptor afterwards do not change the other.
    auto copy = std::make_shared<TextureDescriptor>(*this);
    Log().Record(Id(), "copyWithZone:", std::to_string(copy->Id()));
    return copy;
}

void DepthStencilDescriptor::SetFrontFaceStencil(std::shared_ptr<StencilDescriptor> v)
{
    // The id must be read before the move, which leaves v empty. The pointer setters below keep
    // the same order, and a null pointer is logged as 0, or as an empty name for functions.
    Log().Record(Id(), "setFrontFaceStencil:", std::to_string(IdOf(v.get())));
    // The descriptor is shared, not copied, so changes made through another pointer still count
    // until NewDepthStencilStateWithDescriptor takes its values.
    frontFaceStencil = std::move(v);
}

void DepthStencilDescriptor::SetBackFaceStencil(std::shared_ptr<StencilDescriptor> v)
{
    Log().Record(Id(), "setBackFaceStencil:", std::to_string(IdOf(v.get())));
    backFaceStencil = std::move(v);
}

// The index must lie within the attribute table. bufferIndex names a slot of the layouts table,
// and that link is tested only when a pipeline is made, so attributes and layouts may be set in
// any order.
void VertexDescriptor::SetAttribute(int index, uint32_t format, uint32_t offset, uint32_t bufferIndex)
{
    Log().Record(Id(), "attributes", Text("%d format %u offset %u buffer %u", index, format, offset, bufferIndex));
    attributes[index] = VertexAttribute{format, offset, bufferIndex};
}

// A stride of 0 marks a slot as unused: pipeline creation refuses attributes that read such a
// slot, and CheckDraw asks for no buffer there.
void VertexDescriptor::SetLayout(int index, uint32_t stride, uint32_t stepFunction, uint32_t stepRate)
{
    Log().Record(Id(), "layouts", Text("%d stride %u step %u rate %u", index, stride, stepFunction, stepRate));
    layouts[index] = VertexBufferLayout{stride, stepFunction, stepRate};
}

void RenderPipelineDescriptor::SetColorAttachment(std::shared_ptr<RenderPipelineColorAttachmentDescriptor> v, int index)
{
    // The logged text is the attachment's id and then its slot, following the argument order of
    // the selector.
    Log().Record(Id(), "setObject:atIndexedSubscript:", Text("%u %d", IdOf(v.get()), index));
    colorAttachments[index] = std::move(v);
}

void RenderPipelineDescriptor::SetVertexFunction(std::shared_ptr<Function> v)
{
    // Functions are logged by name instead of id. Each lookup in a library makes a new object, so
    // the id would not show which function was chosen.
    Log().Record(Id(), "setVertexFunction:", v ? v->name : std::string());
    vertexFunction = std::move(v);
}

void RenderPipelineDescriptor::SetFragmentFunction(std::shared_ptr<Function> v)
{
    Log().Record(Id(), "setFragmentFunction:", v ? v->name : std::string());
    fragmentFunction = std::move(v);
}

void RenderPipelineDescriptor::SetVertexDescriptor(std::shared_ptr<VertexDescriptor> v)
{
    Log().Record(Id(), "setVertexDescriptor:", std::to_string(IdOf(v.get())));
    vertexDescriptor = std::move(v);
}

void RenderPassAttachmentDescriptor::SetTexture(std::shared_ptr<Texture> v)
{
    Log().Record(Id(), "setTexture:", std::to_string(IdOf(v.get())));
    texture = std::move(v);
}

void RenderPassAttachmentDescriptor::SetResolveTexture(std::shared_ptr<Texture> v)
{
    Log().Record(Id(), "setResolveTexture:", std::to_string(IdOf(v.get())));
    resolveTexture = std::move(v);
}

void RenderPassAttachmentDescriptor::SetClearColor(const ClearColor& v)
{
    // %g writes six significant digits, so the log can show a rounded colour while the field keeps
    // the full value.
    Log().Record(Id(), "setClearColor:", Text("%g %g %g %g", v.red, v.green, v.blue, v.alpha));
    clearColor = v;
}

void RenderPassAttachmentDescriptor::SetClearDepth(double v)
{
    Log().Record(Id(), "setClearDepth:", Text("%g", v));
    clearDepth = v;
}

void RenderPassDescriptor::SetColorAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v, int index)
{
    Log().Record(Id(), "setObject:atIndexedSubscript:", Text("%u %d", IdOf(v.get()), index));
    colorAttachments[index] = std::move(v);
}

void RenderPassDescriptor::SetDepthAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v)
{
    Log().Record(Id(), "setDepthAttachment:", std::to_string(IdOf(v.get())));
    depthAttachment = std::move(v);
}

void RenderPassDescriptor::SetStencilAttachment(std::shared_ptr<RenderPassAttachmentDescriptor> v)
{
    Log().Record(Id(), "setStencilAttachment:", std::to_string(IdOf(v.get())));
    stencilAttachment = std::move(v);
}

// Looks the name up among those NewLibraryWithSource found in the source text and returns null for
// any other. A second request for the same name gives a separate Function object.
std::shared_ptr<Function> Library::NewFunctionWithName(const std::string& name)
{
    Log().Record(Id(), "newFunctionWithName:", name);
    if (std::find(functionNames.begin(), functionNames.end(), name) == functionNames.end())
        return nullptr;
    auto function = std::make_shared<Function>();
    function->name = name;
    return function;
}

// ---- textures ----

Texture::Texture(const TextureDescriptor& descriptor) : m_Descriptor(descriptor)
{
    // A level count of 0 is treated as 1 here and in Storage; both must use the same number or the
    // index into the table would be off.
    const uint32_t levels = std::max(1u, m_Descriptor.mipmapLevelCount);
    // The table must have its full size before Storage is called below. A cube with 3 levels needs
    // 6 * 3 = 18 entries, each a zeroed byte array for one level of one slice. Multisampled levels
    // hold the bytes once per sample.
    m_Storage.resize(static_cast<size_t>(SliceCount()) * levels);
    for (uint32_t slice = 0; slice < SliceCount(); ++slice)
        for (uint32_t level = 0; level < levels; ++level)
            Storage(slice, level).assign(PixelFormatLevelBytes(m_Descriptor.pixelFormat, Width(level), Height(level), Depth(level)) *
                                             std::max(1u, m_Descriptor.sampleCount),
                                         0);
}

uint32_t Texture::Width(uint32_t level) const { return LevelDimension(m_Descriptor.width, level); }
uint32_t Texture::Height(uint32_t level) const { return LevelDimension(m_Descriptor.height, level); }
// Only 3D textures have depth that shrinks by level; for other types the descriptor's depth is
// ignored and one plane is stored.
uint32_t Texture::Depth(uint32_t level) const
{
    return m_Descriptor.textureType == kTextureType3D ? LevelDimension(m_Descriptor.depth, level) : 1;
}

// A cube has six faces per array element, so a cube array of length 2 has 12 slices. An array
// length of 0 counts as 1.
uint32_t Texture::SliceCount() const
{
    const uint32_t arrays = std::max(1u, m_Descriptor.arrayLength);
    return m_Descriptor.textureType == kTextureTypeCube ? arrays * 6 : arrays;
}

// Levels of one slice lie next to each other: with 3 levels, slice 2 level 1 is entry 2 * 3 + 1 =
// 7. Neither index is tested here, so callers run CheckRegion first.
std::vector<uint8_t>& Texture::Storage(uint32_t slice, uint32_t level)
{
    return m_Storage[static_cast<size_t>(slice) * std::max(1u, m_Descriptor.mipmapLevelCount) + level];
}

const std::vector<uint8_t>& Texture::Storage(uint32_t slice, uint32_t level) const
{
    return m_Storage[static_cast<size_t>(slice) * std::max(1u, m_Descriptor.mipmapLevelCount) + level];
}

// Decides whether a CPU copy may go ahead. The first rule broken is logged as one error and false
// is returned; the callers then copy nothing, since their pointer arithmetic relies on these
// limits.
bool Texture::CheckRegion(const char* selector, const Region& region, uint32_t level, uint32_t slice,
                          size_t bytesPerRow) const
{
    const PixelFormatInfo info = GetPixelFormatInfo(PixelFormat());
    std::string problem;
    // Level and slice come first because the later size tests need an existing level. The sums in
    // the region test are made in 64 bits, so a huge origin plus size cannot wrap around and seem
    // to fit.
    if (level >= std::max(1u, m_Descriptor.mipmapLevelCount) || slice >= SliceCount())
        problem = "level or slice outside the texture";
    else if (m_Descriptor.sampleCount > 1)
        problem = "multisampled textures take no CPU access";
    else if (uint64_t(region.origin.x) + region.size.width > Width(level) ||
             uint64_t(region.origin.y) + region.size.height > Height(level) ||
             uint64_t(region.origin.z) + region.size.depth > Depth(level))
        problem = "region outside the level";
    else if (info.bytes == 0)
        problem = "pixel format without storage";
    else if (info.blockWidth > 1 || info.pvrtc)
    {
        // The copies move a compressed level as one piece, so the region has to start at 0,0 and
        // have the level's own size. That size is in pixels, before any rounding up to blocks.
        if (region.origin.x != 0 || region.origin.y != 0 || region.size.width != Width(level) ||
            region.size.height != Height(level))
            problem = "compressed regions must cover the level";
        else if (bytesPerRow == 0 && !info.pvrtc)
            problem = "row bytes 0 outside PVRTC";
    }
    else if (bytesPerRow < size_t(region.size.width) * info.bytes)
        problem = "row bytes shorter than the region";
    if (problem.empty())
        return true;
    Log().Error(Text("%s on texture %u (level %u slice %u, region %u,%u %ux%u): %s", selector, Id(), level, slice,
                     region.origin.x, region.origin.y, region.size.width, region.size.height, problem.c_str()));
    return false;
}

// Writes a box of pixels into one level of one slice, with separate source pitches for rows and
// for depth planes. The call is logged before it is checked, so refused calls appear in the log
// too.
bool Texture::ReplaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow,
                            size_t bytesPerImage)
{
    Log().Record(Id(), "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
                 Text("%u,%u,%u %ux%ux%u level %u slice %u row %zu image %zu", region.origin.x, region.origin.y,
                      region.origin.z, region.size.width, region.size.height, region.size.depth, level, slice, bytesPerRow,
                      bytesPerImage));
    if (!CheckRegion("replaceRegion:", region, level, slice, bytesPerRow))
        return false;
    std::vector<uint8_t>& storage = Storage(slice, level);
    const PixelFormatInfo info = GetPixelFormatInfo(PixelFormat());
    if (info.blockWidth > 1 || info.pvrtc)
    {
        // For compressed data the whole stored level is read from the source and the pitches are
        // not used, so the caller must supply that many bytes: 32 for an 8x8 level in ETC2_RGB8.
        std::memcpy(storage.data(), bytes, storage.size());
        return true;
    }
    // Stored rows are packed without gaps, while the source may have padding after each row. In an
    // 8-pixel-wide RGBA8 level a stored row is 32 bytes, so a region at 2,1 starts at byte 32 + 2
    // * 4 = 40 and its next row at 72.
    const size_t pixel = info.bytes, rowBytes = size_t(Width(level)) * pixel;
    const size_t imageBytes = rowBytes * Height(level);
    // An image pitch of 0 means that the planes follow each other directly, each as long as the
    // region's rows at the given row pitch.
    const size_t sourceImage = bytesPerImage != 0 ? bytesPerImage : bytesPerRow * region.size.height;
    for (uint32_t z = 0; z < region.size.depth; ++z)
        for (uint32_t y = 0; y < region.size.height; ++y)
            std::memcpy(storage.data() + (region.origin.z + z) * imageBytes + (region.origin.y + y) * rowBytes +
                            region.origin.x * pixel,
                        static_cast<const uint8_t*>(bytes) + z * sourceImage + y * bytesPerRow, region.size.width * pixel);
    return true;
}

// The shorter form works on slice 0 and copies a single plane of rows. It logs under its own
// selector, so the two forms are counted apart.
bool Texture::ReplaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
{
    Log().Record(Id(), "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
                 Text("%u,%u %ux%u level %u row %zu", region.origin.x, region.origin.y, region.size.width,
                      region.size.height, level, bytesPerRow));
    if (!CheckRegion("replaceRegion:", region, level, 0, bytesPerRow))
        return false;
    const PixelFormatInfo info = GetPixelFormatInfo(PixelFormat());
    std::vector<uint8_t>& storage = Storage(0, level);
    if (info.blockWidth > 1 || info.pvrtc)
    {
        std::memcpy(storage.data(), bytes, storage.size());
        return true;
    }
    const size_t pixel = info.bytes, rowBytes = size_t(Width(level)) * pixel;
    for (uint32_t y = 0; y < region.size.height; ++y)
        std::memcpy(storage.data() + (region.origin.y + y) * rowBytes + region.origin.x * pixel,
                    static_cast<const uint8_t*>(bytes) + y * bytesPerRow, region.size.width * pixel);
    return true;
}

// The reverse of ReplaceRegion for a single plane: packed rows are read from storage and written
// bytesPerRow apart. Padding between the caller's rows is left untouched, and so is the whole
// buffer when the check fails.
bool Texture::GetBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level, uint32_t slice) const
{
    Log().Record(Id(), "getBytes:bytesPerRow:fromRegion:mipmapLevel:",
                 Text("%u,%u %ux%u level %u row %zu", region.origin.x, region.origin.y, region.size.width,
                      region.size.height, level, bytesPerRow));
    const PixelFormatInfo info = GetPixelFormatInfo(PixelFormat());
    if (!CheckRegion("getBytes:", region, level, slice, bytesPerRow))
        return false;
    const std::vector<uint8_t>& storage = Storage(slice, level);
    if (info.blockWidth > 1 || info.pvrtc)
    {
        std::memcpy(bytes, storage.data(), storage.size());
        return true;
    }
    const size_t pixel = info.bytes, rowBytes = size_t(Width(level)) * pixel;
    for (uint32_t y = 0; y < region.size.height; ++y)
        std::memcpy(static_cast<uint8_t*>(bytes) + y * bytesPerRow,
                    storage.data() + (region.origin.y + y) * rowBytes + region.origin.x * pixel, region.size.width * pixel);
    return true;
}

// ---- encoders ----

RenderCommandEncoder::RenderCommandEncoder(CommandBuffer* owner, const RenderPassDescriptor& pass)
    : m_Owner(owner), m_Pass(pass)
{
}

// Tests first that this encoder is still open and then, through its owner, that the command buffer
// is not yet committed. The owner is called on each check, so the command buffer must outlive the
// use of its encoders.
bool RenderCommandEncoder::CheckEncoding(const char* selector)
{
    if (!m_Open)
    {
        Log().Error(Text("%s on render encoder %u after endEncoding", selector, Id()));
        return false;
    }
    return m_Owner->CheckEncoding(*this, selector);
}

// The encoder setters share this pattern: log the call, check that encoding is still allowed, and
// only then change state. A late call therefore shows up in the log together with an error and has
// no other effect.
void RenderCommandEncoder::SetViewport(const Viewport& v)
{
    Log().Record(Id(), "setViewport:", Text("%g %g %g %g %g %g", v.originX, v.originY, v.width, v.height, v.znear, v.zfar));
    if (CheckEncoding("setViewport:"))
        m_Viewport = v;
}

void RenderCommandEncoder::SetScissorRect(const ScissorRect& r)
{
    Log().Record(Id(), "setScissorRect:", Text("%u %u %u %u", r.x, r.y, r.width, r.height));
    // The result is not needed because the rectangle is kept nowhere but in the log; the check is
    // made for the error it may report. The other setters that ignore the result work the same
    // way.
    CheckEncoding("setScissorRect:");
}

// Compares the pipeline with the render pass. A mismatch is logged but the pipeline is still
// bound, so one call can report several mismatches and later draws are still checked. Only a
// closed encoder, a committed buffer or a null state leaves the previous pipeline in place.
void RenderCommandEncoder::SetRenderPipelineState(std::shared_ptr<RenderPipelineState> state)
{
    Log().Record(Id(), "setRenderPipelineState:", std::to_string(IdOf(state.get())));
    if (!CheckEncoding("setRenderPipelineState:"))
        return;
    if (state == nullptr)
    {
        Log().Error(Text("setRenderPipelineState: on encoder %u with no pipeline", Id()));
        return;
    }
    // The pipeline's attachment formats and sample count must be those of the pass.
    for (int i = 0; i < 8; ++i)
    {
        const RenderPassAttachmentDescriptor* a = m_Pass.colorAttachments[i].get();
        // 0 stands for "no attachment" on both sides, so a slot unused by pass and pipeline
        // compares equal, while a slot used by just one of them is reported.
        const uint32_t passFormat = a != nullptr && a->texture ? a->texture->PixelFormat() : 0;
        const uint32_t pipeFormat = state->hasColorAttachment[i] ? state->colorAttachments[i].pixelFormat : 0;
        if (passFormat != pipeFormat)
            Log().Error(Text("pipeline %u colour %d format %u unlike the pass's %u", state->Id(), i, pipeFormat, passFormat));
        // Sample counts of 0 and 1 both mean a single sample, so they are raised to 1 before they
        // are compared.
        if (a != nullptr && a->texture && std::max(1u, a->texture->Descriptor().sampleCount) != std::max(1u, state->sampleCount))
            Log().Error(Text("pipeline %u samples %u unlike the pass's %u", state->Id(), state->sampleCount,
                             a->texture->Descriptor().sampleCount));
    }
    // The pipeline's depth format has to be 0 when the pass has no depth texture: a pipeline made
    // with a depth format is reported in a pass without one. Stencil follows the same rule below.
    const uint32_t passDepth = m_Pass.depthAttachment && m_Pass.depthAttachment->texture ? m_Pass.depthAttachment->texture->PixelFormat() : 0;
    if (passDepth != state->depthAttachmentPixelFormat)
        Log().Error(Text("pipeline %u depth format %u unlike the pass's %u", state->Id(), state->depthAttachmentPixelFormat, passDepth));
    const uint32_t passStencil =
        m_Pass.stencilAttachment && m_Pass.stencilAttachment->texture ? m_Pass.stencilAttachment->texture->PixelFormat() : 0;
    if (passStencil != state->stencilAttachmentPixelFormat)
        Log().Error(Text("pipeline %u stencil format %u unlike the pass's %u", state->Id(), state->stencilAttachmentPixelFormat, passStencil));
    // The command buffer takes its reference before the move on the next line empties the pointer.
    // It keeps the pipeline alive until completion even if the caller lets go of it.
    m_Owner->Retain(state);
    m_Pipeline = std::move(state);
}

void RenderCommandEncoder::SetDepthStencilState(std::shared_ptr<DepthStencilState> state)
{
    Log().Record(Id(), "setDepthStencilState:", std::to_string(IdOf(state.get())));
    // The state is retained for the life of the encoded work, but no field remembers it, since no
    // later check depends on it.
    if (CheckEncoding("setDepthStencilState:") && state)
        m_Owner->Retain(state);
}

void RenderCommandEncoder::SetStencilReferenceValue(uint32_t value)
{
    Log().Record(Id(), "setStencilReferenceValue:", std::to_string(value));
    CheckEncoding("setStencilReferenceValue:");
}

void RenderCommandEncoder::SetCullMode(uint32_t mode)
{
    Log().Record(Id(), "setCullMode:", std::to_string(mode));
    CheckEncoding("setCullMode:");
}

void RenderCommandEncoder::SetFrontFacingWinding(uint32_t winding)
{
    Log().Record(Id(), "setFrontFacingWinding:", std::to_string(winding));
    CheckEncoding("setFrontFacingWinding:");
}

void RenderCommandEncoder::SetDepthBias(float bias, float slopeScale, float clamp)
{
    Log().Record(Id(), "setDepthBias:slopeScale:clamp:", Text("%g %g %g", bias, slopeScale, clamp));
    CheckEncoding("setDepthBias:slopeScale:clamp:");
}

void RenderCommandEncoder::SetTriangleFillMode(uint32_t mode)
{
    Log().Record(Id(), "setTriangleFillMode:", std::to_string(mode));
    CheckEncoding("setTriangleFillMode:");
}

// Binds a buffer to one of 31 slots, and the binding lasts for later draws until it is replaced. A
// null buffer empties the slot, after which CheckDraw refuses a pipeline whose layout reads it.
void RenderCommandEncoder::SetVertexBuffer(std::shared_ptr<Buffer> buffer, size_t offset, uint32_t index)
{
    Log().Record(Id(), "setVertexBuffer:offset:atIndex:", Text("%u %zu %u", IdOf(buffer.get()), offset, index));
    if (!CheckEncoding("setVertexBuffer:offset:atIndex:") || index >= 31)
        return;
    // An offset equal to the length passes, as it is not past the end. A larger one is reported,
    // yet the buffer is still bound, so the draw check will not also complain of an empty slot.
    if (buffer && offset > buffer->Length())
        Log().Error(Text("setVertexBuffer: offset %zu past buffer %u of %zu bytes", offset, buffer->Id(), buffer->Length()));
    if (buffer)
        m_Owner->Retain(buffer);
    m_VertexBuffers[index] = std::move(buffer);
}

void RenderCommandEncoder::SetFragmentBuffer(std::shared_ptr<Buffer> buffer, size_t offset, uint32_t index)
{
    Log().Record(Id(), "setFragmentBuffer:offset:atIndex:", Text("%u %zu %u", IdOf(buffer.get()), offset, index));
    // Unlike vertex buffers, fragment buffers are given no slot here: CheckDraw tests vertex
    // layouts only, so keeping the buffer alive is enough.
    if (CheckEncoding("setFragmentBuffer:offset:atIndex:") && buffer)
        m_Owner->Retain(buffer);
}

void RenderCommandEncoder::SetVertexTexture(std::shared_ptr<Texture> texture, uint32_t index)
{
    Log().Record(Id(), "setVertexTexture:atIndex:", Text("%u %u", IdOf(texture.get()), index));
    if (CheckEncoding("setVertexTexture:atIndex:") && texture)
        m_Owner->Retain(texture);
}

void RenderCommandEncoder::SetVertexSamplerState(std::shared_ptr<SamplerState> sampler, uint32_t index)
{
    Log().Record(Id(), "setVertexSamplerState:atIndex:", Text("%u %u", IdOf(sampler.get()), index));
    // Samplers are logged and checked but, unlike textures, not added to the command buffer's
    // retained objects.
    CheckEncoding("setVertexSamplerState:atIndex:");
}

void RenderCommandEncoder::SetFragmentTexture(std::shared_ptr<Texture> texture, uint32_t index)
{
    Log().Record(Id(), "setFragmentTexture:atIndex:", Text("%u %u", IdOf(texture.get()), index));
    if (CheckEncoding("setFragmentTexture:atIndex:") && texture)
        m_Owner->Retain(texture);
}

void RenderCommandEncoder::SetFragmentSamplerState(std::shared_ptr<SamplerState> sampler, uint32_t index)
{
    Log().Record(Id(), "setFragmentSamplerState:atIndex:", Text("%u %u", IdOf(sampler.get()), index));
    CheckEncoding("setFragmentSamplerState:atIndex:");
}

// A draw is accepted when the encoder may still encode, a pipeline is bound and the vertex buffers
// are in place. Layout slot i is matched with the buffer bound at index i, and the first empty
// slot that is needed ends the check with an error.
bool RenderCommandEncoder::CheckDraw(const char* selector)
{
    if (!CheckEncoding(selector))
        return false;
    if (m_Pipeline == nullptr)
    {
        Log().Error(Text("%s on encoder %u without a pipeline state", selector, Id()));
        return false;
    }
    // Every buffer the pipeline's vertex layouts read must be bound.
    if (m_Pipeline->hasVertexDescriptor)
        for (int i = 0; i < VertexDescriptor::kSlots; ++i)
            if (m_Pipeline->vertexDescriptor.layouts[i].stride != 0 && m_VertexBuffers[i] == nullptr)
            {
                Log().Error(Text("%s: pipeline %u reads vertex buffer %d, none bound", selector, m_Pipeline->Id(), i));
                return false;
            }
    return true;
}

void RenderCommandEncoder::DrawIndexedPrimitives(uint32_t primitive, uint32_t indexCount, uint32_t indexType,
                                                 std::shared_ptr<Buffer> indexBuffer, size_t indexBufferOffset)
{
    // The arguments are logged before any check, so a refused draw is in the call log but not in
    // m_Draws.
    Log().Record(Id(), "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:",
                 Text("%u %u %u %u %zu", primitive, indexCount, indexType, IdOf(indexBuffer.get()), indexBufferOffset));
    if (!CheckDraw("drawIndexedPrimitives:"))
        return;
    if (indexBuffer == nullptr || indexBufferOffset + size_t(indexCount) * 2 > indexBuffer->Length())
    {
        Log().Error(Text("drawIndexedPrimitives: %u indices at %zu outside the index buffer", indexCount, indexBufferOffset));
        return;
    }
    m_Owner->Retain(indexBuffer);
    // One record type serves both kinds of draw. Here it holds the index count and the byte offset
    // into the index buffer, and the flag is true; in DrawPrimitives the same places hold the
    // vertex count and the first vertex.
    m_Draws.push_back(DrawRecord{primitive, indexCount, static_cast<uint32_t>(indexBufferOffset), true, m_Pipeline->Id()});
}

void RenderCommandEncoder::DrawPrimitives(uint32_t primitive, uint32_t vertexStart, uint32_t vertexCount)
{
    Log().Record(Id(), "drawPrimitives:vertexStart:vertexCount:", Text("%u %u %u", primitive, vertexStart, vertexCount));
    // The record takes the count before the start, the reverse of this method's parameters.
    // m_Pipeline can be used without a test because CheckDraw has already refused a missing one.
    if (CheckDraw("drawPrimitives:"))
        m_Draws.push_back(DrawRecord{primitive, vertexCount, vertexStart, false, m_Pipeline->Id()});
}

// Closing the encoder is what lets the command buffer open another and commit without an error. A
// second call is reported and changes nothing.
void RenderCommandEncoder::EndEncoding()
{
    Log().Record(Id(), "endEncoding");
    if (!m_Open)
        Log().Error(Text("endEncoding twice on render encoder %u", Id()));
    m_Open = false;
}

// The blit encoder starts without a pass or pipeline; it needs its owner only for the commit check
// and for retaining textures.
BlitCommandEncoder::BlitCommandEncoder(CommandBuffer* owner) : m_Owner(owner) {}

bool BlitCommandEncoder::CheckEncoding(const char* selector)
{
    if (!m_Open)
    {
        Log().Error(Text("%s on blit encoder %u after endEncoding", selector, Id()));
        return false;
    }
    return m_Owner->CheckEncoding(*this, selector);
}

// Logs the request and retains the texture. No pixels are computed, so the bytes of the smaller
// levels stay as they were.
void BlitCommandEncoder::GenerateMipmapsForTexture(std::shared_ptr<Texture> texture)
{
    Log().Record(Id(), "generateMipmapsForTexture:", std::to_string(IdOf(texture.get())));
    if (CheckEncoding("generateMipmapsForTexture:") && texture)
        m_Owner->Retain(texture);
}

// Copies the pixels at once, while encoding, and not when the command buffer completes. Code that
// reads the destination sees the result as soon as this call returns.
void BlitCommandEncoder::CopyFromTexture(std::shared_ptr<Texture> source, uint32_t sourceSlice, uint32_t sourceLevel,
                                         const Origin& sourceOrigin, const Size& sourceSize,
                                         std::shared_ptr<Texture> destination, uint32_t destinationSlice,
                                         uint32_t destinationLevel, const Origin& destinationOrigin)
{
    Log().Record(Id(), "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:destinationLevel:destinationOrigin:",
                 Text("%u %u %u %u,%u %ux%u -> %u %u %u %u,%u", IdOf(source.get()), sourceSlice, sourceLevel, sourceOrigin.x,
                      sourceOrigin.y, sourceSize.width, sourceSize.height, IdOf(destination.get()), destinationSlice,
                      destinationLevel, destinationOrigin.x, destinationOrigin.y));
    if (!CheckEncoding("copyFromTexture:") || !source || !destination)
        return;
    // The bytes are moved without conversion, so both textures must have the same pixel format.
    if (source->PixelFormat() != destination->PixelFormat())
    {
        Log().Error(Text("copyFromTexture: formats %u and %u differ", source->PixelFormat(), destination->PixelFormat()));
        return;
    }
    const uint32_t pixel = GetPixelFormatInfo(source->PixelFormat()).bytes;
    // The pixels pass through a temporary array of packed rows, so source and destination may be
    // the same texture, even with overlapping regions.
    std::vector<uint8_t> rows(size_t(sourceSize.width) * sourceSize.height * pixel);
    const Region from{sourceOrigin, Size{sourceSize.width, sourceSize.height, 1}};
    const Region to{destinationOrigin, Size{sourceSize.width, sourceSize.height, 1}};
    // The destination is written only if the read was accepted. Both calls record and check for
    // themselves, so an accepted blit leaves a getBytes and a replaceRegion entry in the log after
    // its own.
    if (source->GetBytes(rows.data(), size_t(sourceSize.width) * pixel, from, sourceLevel, sourceSlice))
        destination->ReplaceRegion(to, destinationLevel, destinationSlice, rows.data(), size_t(sourceSize.width) * pixel, 0);
    // Both textures are retained even when a region was refused; the refusal itself is already in
    // the error list.
    m_Owner->Retain(source);
    m_Owner->Retain(destination);
}

void BlitCommandEncoder::EndEncoding()
{
    Log().Record(Id(), "endEncoding");
    if (!m_Open)
        Log().Error(Text("endEncoding twice on blit encoder %u", Id()));
    m_Open = false;
}

// ---- command buffers and queue ----

CommandBuffer::CommandBuffer(Device* device) : m_Device(device) {}

// Encoders stay in their lists after they end, so the flag of each one is looked at. Render and
// blit encoders count alike, because only one encoder of either kind may be open at a time.
bool CommandBuffer::HasOpenEncoder() const
{
    for (const auto& e : m_RenderEncoders)
        if (e->IsOpen())
            return true;
    for (const auto& e : m_BlitEncoders)
        if (e->IsOpen())
            return true;
    return false;
}

// Called by both kinds of encoder before they change state. The encoder is passed only so that its
// id can appear in the error text.
bool CommandBuffer::CheckEncoding(const Object& encoder, const char* selector)
{
    if (m_Status != kNew)
    {
        Log().Error(Text("%s on %u: command buffer %u already committed", selector, encoder.Id(), Id()));
        return false;
    }
    return true;
}

// Opens a render encoder, or returns null if the buffer is committed or another encoder is still
// open. Faults in the pass itself are only logged and the encoder is still made, so callers need
// to test for null but must look in the log for the rest.
std::shared_ptr<RenderCommandEncoder> CommandBuffer::RenderCommandEncoderWithDescriptor(const RenderPassDescriptor& pass)
{
    Log().Record(Id(), "renderCommandEncoderWithDescriptor:", std::to_string(pass.Id()));
    if (m_Status != kNew)
    {
        Log().Error(Text("renderCommandEncoderWithDescriptor: on committed command buffer %u", Id()));
        return nullptr;
    }
    if (HasOpenEncoder())
    {
        Log().Error(Text("renderCommandEncoderWithDescriptor: on %u while another encoder is open", Id()));
        return nullptr;
    }
    // Attachments must agree on size and samples; a resolve needs a resolve texture.
    uint32_t width = 0, height = 0, samples = 0;
    // Gathers eight colour slots, depth and stencil into one list, so that a single loop applies
    // the same rules to all ten. Unused entries stay null and are skipped.
    const RenderPassAttachmentDescriptor* all[10] = {};
    for (int i = 0; i < 8; ++i)
        all[i] = pass.colorAttachments[i].get();
    all[8] = pass.depthAttachment.get();
    all[9] = pass.stencilAttachment.get();
    for (const RenderPassAttachmentDescriptor* a : all)
    {
        if (a == nullptr || !a->texture)
            continue;
        // Sizes are taken at the attachment's level: level 1 of a 512x512 texture is compared as
        // 256x256 and matches a 256x256 texture at level 0.
        const uint32_t w = a->texture->Width(a->level), h = a->texture->Height(a->level);
        const uint32_t s = std::max(1u, a->texture->Descriptor().sampleCount);
        // The first attachment with a texture sets the reference for the rest. A width of 0 can
        // mean "none seen yet" because Texture::Width never returns less than 1.
        if (width == 0)
            width = w, height = h, samples = s;
        else if (w != width || h != height || s != samples)
            Log().Error(Text("render pass %u: attachment %u is %ux%u x%u, unlike %ux%u x%u", pass.Id(), a->texture->Id(), w, h,
                             s, width, height, samples));
        if (a->storeAction == kStoreActionMultisampleResolve && !a->resolveTexture)
            Log().Error(Text("render pass %u: resolve without a resolve texture", pass.Id()));
        if (a->slice >= a->texture->SliceCount())
            Log().Error(Text("render pass %u: slice %u outside texture %u", pass.Id(), a->slice, a->texture->Id()));
        // Target and resolve textures are held until completion, so the caller may drop the pass
        // right after encoding.
        Retain(a->texture);
        if (a->resolveTexture)
            Retain(a->resolveTexture);
    }
    auto encoder = std::make_shared<RenderCommandEncoder>(this, pass);
    m_RenderEncoders.push_back(encoder);
    return encoder;
}

std::shared_ptr<BlitCommandEncoder> CommandBuffer::NewBlitCommandEncoder()
{
    Log().Record(Id(), "blitCommandEncoder");
    if (m_Status != kNew)
    {
        Log().Error(Text("blitCommandEncoder on committed command buffer %u", Id()));
        return nullptr;
    }
    if (HasOpenEncoder())
    {
        Log().Error(Text("blitCommandEncoder on %u while another encoder is open", Id()));
        return nullptr;
    }
    // The buffer keeps its own reference to the encoder, so HasOpenEncoder still finds one that
    // the caller dropped without ending.
    auto encoder = std::make_shared<BlitCommandEncoder>(this);
    m_BlitEncoders.push_back(encoder);
    return encoder;
}

// Handlers run in the order they were added. Adding one after Commit is refused because the
// completion thread may already be working through the list.
void CommandBuffer::AddCompletedHandler(CompletedHandler handler)
{
    Log().Record(Id(), "addCompletedHandler:");
    if (m_Status != kNew)
        Log().Error(Text("addCompletedHandler: on committed command buffer %u", Id()));
    else
        m_Handlers.push_back(std::move(handler));
}

// Only queues the drawable; its presented flag is set in Complete, before the handlers run. A null
// drawable is logged and otherwise ignored.
void CommandBuffer::PresentDrawable(std::shared_ptr<Drawable> drawable)
{
    Log().Record(Id(), "presentDrawable:", std::to_string(IdOf(drawable.get())));
    if (m_Status != kNew)
        Log().Error(Text("presentDrawable: on committed command buffer %u", Id()));
    else if (drawable)
        m_Drawables.push_back(std::move(drawable));
}

// Holds a reference until Complete clears the list. The same object may be added many times, once
// for each use, which costs memory but changes nothing else.
void CommandBuffer::Retain(std::shared_ptr<Object> object) { m_Retained.push_back(std::move(object)); }

void CommandBuffer::Commit()
{
    Log().Record(Id(), "commit");
    if (m_Status != kNew)
    {
        Log().Error(Text("commit twice on command buffer %u", Id()));
        return;
    }
    // An open encoder is reported but does not stop the commit. Later calls on that encoder then
    // fail the owner's check, as the status has changed.
    if (HasOpenEncoder())
        Log().Error(Text("commit on command buffer %u with an encoder open", Id()));
    // The status must change before the device gets the buffer. The completion thread may pick it
    // up at once, and Complete returns without doing anything unless the status is kCommitted; in
    // the other order the buffer could leave the queue unfinished.
    m_Status = kCommitted;
    // Find turns this plain pointer into the shared pointer that the pending list holds. It relies
    // on the buffer having been tracked, which CommandQueue::NewCommandBuffer does.
    m_Device->OnCommit(m_Device->Find(this));
}

// The wait does the work itself: the calling thread completes this buffer and those committed
// before it, handlers included. With buffers 1, 2 and 3 pending, waiting on 2 finishes 1 and 2 and
// leaves 3. A buffer that is already complete returns without further work.
void CommandBuffer::WaitUntilCompleted()
{
    Log().Record(Id(), "waitUntilCompleted");
    if (m_Status == kNew)
    {
        Log().Error(Text("waitUntilCompleted on uncommitted command buffer %u", Id()));
        return;
    }
    m_Device->CompleteThrough(m_CommitSerial);
}

void CommandBuffer::Complete()
{
    // Only a committed buffer can complete, so a second call neither runs the handlers nor
    // presents again.
    if (m_Status != kCommitted)
        return;
    m_Status = kCompleted;
    for (auto& drawable : m_Drawables)
        drawable->presented = true;
    // The handlers are moved to a local list, so whatever they captured is released when this
    // method returns, even if the buffer lives on. That also breaks a cycle when a handler holds
    // the buffer itself.
    std::vector<CompletedHandler> handlers;
    handlers.swap(m_Handlers);
    for (CompletedHandler& handler : handlers)
        handler(*this);
    // Resources are let go only after the handlers have run, so a handler can still count on what
    // the buffer retained.
    m_Retained.clear();
}

std::shared_ptr<CommandBuffer> CommandQueue::NewCommandBuffer()
{
    auto buffer = std::make_shared<CommandBuffer>(m_Device);
    Log().Record(Id(), "commandBuffer", std::to_string(buffer->Id()));
    // The device must know the buffer before it is handed out, since Commit looks it up there.
    m_Device->Track(buffer);
    return buffer;
}

// ---- device ----

// The lock of the pending and tracked lists, the lock that orders completions (a completion
// runs handlers, which may wait on nothing of the device's), and the completion thread.
struct Device::Completion
{
    // Guards the pending and tracked lists, the commit counter and the stop flag. It is not held
    // while handlers run, so a handler may create or commit command buffers. Where both locks are
    // needed, the completing lock is taken first.
    mutable std::mutex lists;
    // Recursive so that a handler which reaches CompleteThrough again on the same thread does not
    // block on itself.
    std::recursive_mutex completing;
    // Used with the lists lock; signalled by a commit and by the destructor.
    std::condition_variable committed;
    std::thread thread;
    bool stop = false;
};

// A new device has no thread: until StartCompletionThread is called, committed buffers stay
// pending until somebody waits or calls CompleteAll.
Device::Device() : m_Completion(std::make_unique<Completion>()) {}

// Stops the thread first and then finishes the rest on this thread. The loop leaves as soon as it
// sees the stop flag, even with buffers pending, so CompleteAll is needed after the join.
Device::~Device()
{
    if (m_Completion->thread.joinable())
    {
        {
            // The flag is set under the lock so that the loop cannot miss it between testing its
            // condition and going to sleep. The block ends before the join because the thread
            // needs this lock to wake up and leave.
            std::lock_guard<std::mutex> lock(m_Completion->lists);
            m_Completion->stop = true;
        }
        m_Completion->committed.notify_all();
        m_Completion->thread.join();
    }
    // Completion handlers may hold the device's users; finish what is still in flight.
    CompleteAll();
}

// Starting twice has no effect. The thread works on this device through its plain pointer, which
// is why the destructor has to join it.
void Device::StartCompletionThread()
{
    if (!m_Completion->thread.joinable())
        m_Completion->thread = std::thread([this] { CompletionLoop(); });
}

bool Device::HasCompletionThread() const { return m_Completion->thread.joinable(); }

void Device::CompletionLoop()
{
    for (;;)
    {
        // The serial is carried out of the locked block because CompleteThrough takes the lists
        // lock itself, and that lock is not recursive.
        uint64_t through = 0;
        {
            std::unique_lock<std::mutex> lock(m_Completion->lists);
            // The condition is tested before sleeping and after each wake-up, so a commit made
            // while the thread was busy is not lost and a spurious wake-up does no harm.
            m_Completion->committed.wait(lock, [this] { return m_Completion->stop || !m_Pending.empty(); });
            if (m_Completion->stop)
                return;
            // The last pending buffer has the highest serial, so one pass covers all that is
            // committed by now. If a waiter finishes them first, CompleteThrough finds nothing
            // left to do.
            through = m_Pending.back()->CommitSerial();
        }
        CompleteThrough(through);
    }
}

// Counts buffers that are committed and not yet taken up. A buffer whose handlers are running has
// already left the list and is not counted.
size_t Device::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_Completion->lists);
    return m_Pending.size();
}

std::shared_ptr<CommandQueue> Device::NewCommandQueue()
{
    auto queue = std::make_shared<CommandQueue>(this);
    Log().Record(Id(), "newCommandQueue", std::to_string(queue->Id()));
    return queue;
}

uint64_t Device::OnCommit(std::shared_ptr<CommandBuffer> buffer)
{
    uint64_t serial = 0;
    {
        // Numbering and queuing happen under one lock, so the pending list stays sorted by serial
        // even when several threads commit. CompleteThrough and CompletionLoop depend on that
        // order.
        std::lock_guard<std::mutex> lock(m_Completion->lists);
        serial = ++m_CommitCount;
        buffer->SetCommitSerial(serial);
        m_Pending.push_back(std::move(buffer));
    }
    // Signalled after the lock is released, so that the woken thread can take it at once. One
    // wake-up is enough, as the device has at most one completion thread.
    m_Completion->committed.notify_one();
    return serial;
}

// The device keeps a reference from creation until completion, so a committed buffer survives even
// if the caller drops it. One that is never committed stays in the list.
void Device::Track(std::shared_ptr<CommandBuffer> buffer)
{
    std::lock_guard<std::mutex> lock(m_Completion->lists);
    m_AllBuffers.push_back(std::move(buffer));
}

// Returns a copy of the list, so the caller can walk it without the lock while other threads add
// or remove buffers.
std::vector<std::shared_ptr<CommandBuffer>> Device::AllCommandBuffers() const
{
    std::lock_guard<std::mutex> lock(m_Completion->lists);
    return m_AllBuffers;
}

// Gives null for a buffer that is not tracked, which includes one that has completed and been
// removed.
std::shared_ptr<CommandBuffer> Device::Find(const CommandBuffer* buffer) const
{
    std::lock_guard<std::mutex> lock(m_Completion->lists);
    for (const auto& b : m_AllBuffers)
        if (b.get() == buffer)
            return b;
    return nullptr;
}

// Completes pending buffers up to and including the given serial. With 4, 5 and 6 pending and
// serial 5, it finishes 4 and 5 and stops at 6.
void Device::CompleteThrough(uint64_t serial)
{
    // One completion at a time, in commit order: a waiter returns only once its buffer is done,
    // even when the completion thread had taken it.
    std::lock_guard<std::recursive_mutex> order(m_Completion->completing);
    for (;;)
    {
        // This reference keeps the buffer alive once it is off the pending list, so Complete can
        // run after the lists lock is released. Handlers may then commit new work without a
        // deadlock.
        std::shared_ptr<CommandBuffer> buffer;
        {
            std::lock_guard<std::mutex> lock(m_Completion->lists);
            // The front has the lowest serial, so the first one above the limit ends the search.
            if (m_Pending.empty() || m_Pending.front()->CommitSerial() > serial)
                break;
            buffer = m_Pending.front();
            m_Pending.erase(m_Pending.begin());
        }
        buffer->Complete();
    }
    // Completed buffers leave the device's list; the caller's references keep them readable.
    std::lock_guard<std::mutex> lock(m_Completion->lists);
    m_AllBuffers.erase(std::remove_if(m_AllBuffers.begin(), m_AllBuffers.end(),
                                      [](const std::shared_ptr<CommandBuffer>& b) { return b->GetStatus() == CommandBuffer::kCompleted; }),
                       m_AllBuffers.end());
}

// No serial is above the largest 64-bit value, so the loop runs until the list is empty, taking in
// buffers that handlers commit on the way.
void Device::CompleteAll() { CompleteThrough(UINT64_MAX); }

// Does not compile anything: it scans the source for entry points and makes a library of their
// names. The public compile fields let a caller simulate a failure, or a warning where the error
// is filled in and a library still comes back. A non-null error therefore does not by itself mean
// failure.
std::shared_ptr<Library> Device::NewLibraryWithSource(const std::string& source, void*, ErrorRef* error)
{
    Log().Record(Id(), "newLibraryWithSource:options:error:", std::to_string(source.size()));
    if (compileFails)
    {
        if (error != nullptr)
        {
            *error = std::make_shared<Error>();
            (*error)->hasDescription = true;
            (*error)->description = compileDescription;
            (*error)->hasFailureReason = compileHasReason;
            (*error)->failureReason = compileReason;
        }
        if (!compileWarningOnly)
            return nullptr;
    }
    auto library = std::make_shared<Library>();
    // Matches a stage keyword and takes the last identifier before the next opening bracket:
    // "vertex VOut vmain(" gives vmain, as VOut is not followed by a bracket. A semicolon or brace
    // in between ends the attempt. The expression is static because building it is costly.
    static const std::regex function(R"((?:vertex|fragment|kernel)\b[^;{(]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), function); it != std::sregex_iterator(); ++it)
        library->functionNames.push_back((*it)[1].str());
    return library;
}

// Checks the descriptor and either returns a state or fills the error and returns null. A refusal
// is reported through the error argument and not in the log's error list.
std::shared_ptr<RenderPipelineState> Device::NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& d,
                                                                                  ErrorRef* error)
{
    Log().Record(Id(), "newRenderPipelineStateWithDescriptor:error:", d.Label());
    // Holds the first problem found; each later check runs only while it is empty, so the message
    // names the earliest fault.
    std::string problem;
    if (d.vertexFunction == nullptr)
        problem = "no vertex function";
    for (int i = 0; i < 8 && problem.empty(); ++i)
        if (d.colorAttachments[i] && d.colorAttachments[i]->blendingEnabled && d.colorAttachments[i]->pixelFormat == 0)
            problem = Text("blending on colour attachment %d without a pixel format", i);
    // Each attribute in use needs a layout with a stride in the slot it reads: one with
    // bufferIndex 2 requires layouts[2].stride to be nonzero. The limit of 31 is tested first so
    // that the table is not read past that slot.
    if (d.vertexDescriptor && problem.empty())
        for (const VertexAttribute& a : d.vertexDescriptor->attributes)
            if (a.format != kVertexFormatInvalid && (a.bufferIndex >= 31 || d.vertexDescriptor->layouts[a.bufferIndex].stride == 0))
            {
                problem = Text("attribute reads buffer %u, which has no layout", a.bufferIndex);
                break;
            }
    // The refusePipeline callback is asked only when the descriptor passed the checks above. An
    // empty problem after a refusal thus means that the callback refused, and the preset error
    // texts are used.
    const bool refused = !problem.empty() || (refusePipeline && refusePipeline(d));
    if (refused)
    {
        if (error != nullptr)
        {
            *error = std::make_shared<Error>();
            (*error)->hasDescription = true;
            (*error)->description = problem.empty() ? refuseDescription : problem;
            (*error)->hasFailureReason = problem.empty() ? refuseHasReason : false;
            (*error)->failureReason = refuseReason;
        }
        return nullptr;
    }
    auto state = std::make_shared<RenderPipelineState>();
    state->depthAttachmentPixelFormat = d.depthAttachmentPixelFormat;
    state->stencilAttachmentPixelFormat = d.stencilAttachmentPixelFormat;
    state->sampleCount = d.sampleCount;
    for (int i = 0; i < 8; ++i)
        if (d.colorAttachments[i])
        {
            // Attachments and the vertex layout are copied by value, so changing the descriptor
            // afterwards does not alter a pipeline already made. The flags record which parts were
            // present, and the encoder reads them in its checks.
            state->colorAttachments[i] = *d.colorAttachments[i];
            state->hasColorAttachment[i] = true;
        }
    state->vertexFunction = d.vertexFunction;
    state->fragmentFunction = d.fragmentFunction;
    if (d.vertexDescriptor)
    {
        state->vertexDescriptor = *d.vertexDescriptor;
        state->hasVertexDescriptor = true;
    }
    state->label = d.Label();
    return state;
}

std::shared_ptr<DepthStencilState> Device::NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& d)
{
    Log().Record(Id(), "newDepthStencilStateWithDescriptor:", d.Label());
    auto state = std::make_shared<DepthStencilState>();
    // This copy still shares the face descriptors with the caller through its pointers. Front and
    // back are therefore also copied by value below, which fixes them as they are now.
    state->descriptor = d;
    if (d.frontFaceStencil)
        state->front = *d.frontFaceStencil, state->hasFront = true;
    if (d.backFaceStencil)
        state->back = *d.backFaceStencil, state->hasBack = true;
    return state;
}

std::shared_ptr<Buffer> Device::NewBufferWithBytes(const void* bytes, size_t length, uint32_t options)
{
    // The buffer is made before the call is logged so that its id can be part of the entry. The
    // options are logged and have no other effect.
    auto buffer = std::make_shared<Buffer>(length);
    Log().Record(Id(), "newBufferWithBytes:length:options:", Text("%u %zu %u", buffer->Id(), length, options));
    // Null bytes or a length of 0 skip the copy, since memcpy must not be given a null pointer;
    // the buffer then stays zeroed.
    if (bytes != nullptr && length != 0)
        std::memcpy(buffer->Contents(), bytes, length);
    return buffer;
}

std::shared_ptr<Buffer> Device::NewBufferWithLength(size_t length, uint32_t options)
{
    auto buffer = std::make_shared<Buffer>(length);
    Log().Record(Id(), "newBufferWithLength:options:", Text("%u %zu %u", buffer->Id(), length, options));
    return buffer;
}

// Checks size, level count, sample count and cube shape before making the texture. A broken rule
// is logged as an error and gives null, so callers must test the result.
std::shared_ptr<Texture> Device::NewTextureWithDescriptor(const TextureDescriptor& d)
{
    Log().Record(Id(), "newTextureWithDescriptor:",
                 Text("type %u %ux%ux%u format %u levels %u samples %u", d.textureType, d.width, d.height, d.depth,
                      d.pixelFormat, d.mipmapLevelCount, d.sampleCount));
    uint32_t maxLevels = 1;
    // Counts how often the largest side can be halved: 100x40 goes through 100, 50, 25, 12, 6, 3
    // and 1, so 7 levels fit. Depth takes part for 3D textures only.
    for (uint32_t size = std::max({d.width, d.height, d.textureType == kTextureType3D ? d.depth : 1u}); size > 1; size >>= 1)
        ++maxLevels;
    std::string problem;
    if (d.width == 0 || d.height == 0 || d.depth == 0)
        problem = "an empty size";
    else if (d.mipmapLevelCount == 0 || d.mipmapLevelCount > maxLevels)
        problem = Text("%u levels where at most %u fit", d.mipmapLevelCount, maxLevels);
    else if ((d.sampleCount > 1) != (d.textureType == kTextureType2DMultisample))
        problem = "sample count and texture type disagree";
    else if (d.textureType == kTextureTypeCube && d.width != d.height)
        problem = "a cube that is not square";
    if (!problem.empty())
    {
        Log().Error("newTextureWithDescriptor: " + problem);
        return nullptr;
    }
    // A refusal by this callback returns null without an entry in the error list, as the
    // descriptor itself broke no rule.
    if (refuseTexture && refuseTexture(d))
        return nullptr;
    // Pixel format 0 makes a texture without storage (a depth surface of no depth format).
    return std::make_shared<Texture>(d);
}

std::shared_ptr<SamplerState> Device::NewSamplerStateWithDescriptor(const SamplerDescriptor& d)
{
    Log().Record(Id(), "newSamplerStateWithDescriptor:", d.Label());
    auto state = std::make_shared<SamplerState>();
    // The state keeps its own copy, so the descriptor can be changed and reused for the next
    // sampler.
    state->descriptor = d;
    return state;
}

// ---- the view's layer ----

void DrawableLayer::SetDevice(DeviceRef v)
{
    // The layer shares ownership of the device, which NextDrawable uses to create its textures.
    Log().Record(Id(), "setDevice:", std::to_string(IdOf(v.get())));
    device = std::move(v);
}

void DrawableLayer::SetPixelFormat(uint32_t v)
{
    Log().Record(Id(), "setPixelFormat:", std::to_string(v));
    pixelFormat = v;
}

void DrawableLayer::SetFramebufferOnly(bool v)
{
    Log().Record(Id(), "setFramebufferOnly:", std::to_string(v));
    framebufferOnly = v;
}

void DrawableLayer::SetPresentsWithTransaction(bool v)
{
    Log().Record(Id(), "setPresentsWithTransaction:", std::to_string(v));
    presentsWithTransaction = v;
}

void DrawableLayer::SetDrawsAsynchronously(bool v)
{
    Log().Record(Id(), "setDrawsAsynchronously:", std::to_string(v));
    drawsAsynchronously = v;
}

void DrawableLayer::SetBackgroundColor(const ClearColor& v)
{
    Log().Record(Id(), "setBackgroundColor:", Text("%g %g %g %g", v.red, v.green, v.blue, v.alpha));
    backgroundColor = v;
}

// Affects drawables made from now on; those already handed out keep their textures. A width or
// height of 0 makes NextDrawable return null.
void DrawableLayer::SetDrawableSize(uint32_t width, uint32_t height)
{
    Log().Record(Id(), "setDrawableSize:", Text("%u %u", width, height));
    drawableWidth = width;
    drawableHeight = height;
}

// Makes a new drawable with a new texture on each call, so none is ever waited for or reused.
// Callers have to allow for two outcomes: no drawable at all, or a drawable without a texture.
DrawableRef DrawableLayer::NextDrawable()
{
    Log().Record(Id(), "nextDrawable");
    if (giveNoDrawable || device == nullptr || drawableWidth == 0 || drawableHeight == 0)
        return nullptr;
    if (drawableWithoutTexture)
        return std::make_shared<Drawable>(nullptr);
    // The fields are set directly, not through the setters, so no descriptor calls appear in the
    // log. The device still logs the texture's creation.
    TextureDescriptor d;
    d.width = drawableWidth, d.height = drawableHeight, d.pixelFormat = pixelFormat;
    return std::make_shared<Drawable>(device->NewTextureWithDescriptor(d));
}

// ---- classes and the default device ----

namespace
{
// The names that Bundle::ClassNamed can find; a name that is not listed here gives null.
const char* const kClassNames[] = {
    "MTLDepthStencilDescriptor", "MTLStencilDescriptor", "MTLRenderPipelineDescriptor",
    "MTLRenderPipelineColorAttachmentDescriptor", "MTLRenderPassDescriptor", "MTLRenderPassAttachmentDescriptor",
    "MTLRenderPassColorAttachmentDescriptor", "MTLRenderPassDepthAttachmentDescriptor",
    "MTLRenderPassStencilAttachmentDescriptor", "MTLSamplerDescriptor", "MTLVertexDescriptor",
    "MTLVertexAttributeDescriptor", "MTLVertexBufferLayoutDescriptor", "MTLTextureDescriptor",
};

std::shared_ptr<Device> g_DefaultDevice;
// Tells "decided that there is no device" apart from "not decided yet", which a null pointer alone
// could not do.
bool g_DefaultDeviceSet = false;
} // namespace

// Reports an error when a class is used to make an object of another kind.
// MTLRenderPassDepthAttachmentDescriptor is accepted where MTLRenderPassAttachmentDescriptor is
// expected, since it has the right start and end. MTLRenderPassDescriptor is not, as it lacks the
// ending.
void ClassObject::CheckClass(const char* expected) const
{
    const std::string want = expected;
    // The three pass attachment classes make the one attachment descriptor.
    const std::string tail = "AttachmentDescriptor";
    // rfind from position 0 tests only the start of the name. The length is compared before the
    // subtraction so that a short name cannot make the unsigned result wrap.
    const bool attachment = want == "MTLRenderPassAttachmentDescriptor" && m_Name.rfind("MTLRenderPass", 0) == 0 &&
                            m_Name.size() > tail.size() && m_Name.compare(m_Name.size() - tail.size(), tail.size(), tail) == 0;
    // Logged under id 0, the value used for "no object", because the call is made on a class.
    Log().Record(0, "new", m_Name);
    if (m_Name != want && !attachment)
        Log().Error("new on class " + m_Name + " for a " + want);
}

const ClassObject* Bundle::ClassNamed(const std::string& name) const
{
    Log().Record(Id(), "classNamed:", name);
    // Built once and never changed afterwards, so the pointers returned stay valid and equal names
    // give the same pointer.
    static const std::vector<ClassObject> classes(std::begin(kClassNames), std::end(kClassNames));
    for (const ClassObject& c : classes)
        if (c.Name() == name)
            return &c;
    return nullptr;
}

Bundle& FrameworkBundle()
{
    static Bundle bundle;
    return bundle;
}

// Decides once whether there is a default device. Only the value "recording" in OLVEX_METAL
// creates one; otherwise null is returned, and later calls repeat that answer without reading the
// environment again.
std::shared_ptr<Device> CreateSystemDefaultDevice()
{
    if (!g_DefaultDeviceSet)
    {
        const char* choice = std::getenv("OLVEX_METAL");
        if (choice != nullptr && std::strcmp(choice, "recording") == 0)
        {
            g_DefaultDevice = std::make_shared<Device>();
            // Kept calls would grow without limit over a long run. Counts and errors are still
            // collected.
            Log().SetKeepCalls(false);
            // A run's frames complete as a GPU completes them: on a thread of its own.
            g_DefaultDevice->StartCompletionThread();
        }
        // Set even when no device was made, so that the absence is remembered too.
        g_DefaultDeviceSet = true;
    }
    return g_DefaultDevice;
}

// Replaces the default and marks it as decided, so the environment is not consulted. Passing null
// makes CreateSystemDefaultDevice report that there is no device.
void SetSystemDefaultDevice(std::shared_ptr<Device> device)
{
    g_DefaultDevice = std::move(device);
    g_DefaultDeviceSet = true;
}

// Drops the default and makes the next CreateSystemDefaultDevice call read the environment again.
// If this was the last reference, the device's destructor finishes its pending buffers here.
void ResetSystemDefaultDevice()
{
    g_DefaultDevice.reset();
    g_DefaultDeviceSet = false;
}
} // namespace Mtl
