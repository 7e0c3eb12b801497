/*
 * Translates the engine's small integer enums into OpenGL constants. Mappings that are the same
 * everywhere are constant arrays read by the static functions, while those that depend on the
 * context's level and capabilities are filled in by the constructor. An enum's value is its
 * position in the array, so reordering either side silently changes the meaning. Nothing here
 * calls GL or checks an index, so callers must pass values in range and watch for the invalid
 * marker where a value has no GL counterpart.
 */
#include "Runtime/Device/GLES/GlesTranslation.h"

#include <cstring>

namespace
{
// Kept short so that it stands out as a hole in the tables below. It differs from 0, which is
// itself a valid constant such as GL_ZERO or GL_NONE.
constexpr uint32_t X = kGlesInvalidEnum;

// Both ends, 0 and 8, give GL_ALWAYS.
const uint32_t kCompare[] = {GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL,
                             GL_ALWAYS};
const uint32_t kStencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
const uint32_t kBlendFactors[] = {GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
                                  GL_ONE_MINUS_SRC_COLOR, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE,
                                  GL_ONE_MINUS_SRC_ALPHA};
// Positions 0 to 4 are the core equations and 5 to 20 have no GL equation here. Positions 21 to 35
// are the advanced blend equations, which need the KHR extension, so a caller has to check support
// before using them.
const uint32_t kBlendOps[36] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX, X, X, X, X, X, X, X, X, X, X, X, X, X, X,
    X, X, GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR,
    GL_COLORBURN_KHR, GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR,
    GL_HSL_SATURATION_KHR, GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR};
// Searched in reverse by ShaderStageFromGL, so its length must match kGlesStageCount.
const uint32_t kStages[] = {GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER,
                            GL_FRAGMENT_SHADER, GL_COMPUTE_SHADER};
// Runs parallel to kStages: a stage added or moved there must be added or moved here.
const char* const kStageNames[] = {"vertex shader", "tessellation control shader", "tessellation evaluation shader",
                                   "geometry evaluation shader", "fragment evaluation shader",
                                   "compute evaluation shader"};
const uint32_t kTopologies[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, X, GL_LINES, GL_LINE_STRIP, GL_POINTS};
// Colour attachment n sits at n + 3, so attachment 2 is at position 5.
const uint32_t kReadBuffers[] = {GL_NONE, X, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2,
                                 GL_COLOR_ATTACHMENT3, GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5,
                                 GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7};
// Filter 2 blends between mip levels, so without mips it has no counterpart here. Magnification
// never uses mips, and kMag maps the same filter to GL_LINEAR.
const uint32_t kMinNoMips[] = {GL_NEAREST, GL_LINEAR, X};
// Filter 1 smooths within a single level; only filter 2 also blends between two levels.
const uint32_t kMinMips[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
const uint32_t kMag[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
const uint32_t kWraps[] = {GL_REPEAT, GL_CLAMP_TO_EDGE};
const uint32_t kBlitBits[] = {GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT,
                              GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT};
// The explicit size catches an extra entry at compile time but not a missing one, which would
// leave a 0 at the end.
const uint32_t kEnableCaps[kGlesCapCount] = {
    GL_BLEND, GL_COLOR_LOGIC_OP, GL_CULL_FACE, GL_DEBUG_OUTPUT, GL_DEBUG_OUTPUT_SYNCHRONOUS, GL_DEPTH_CLAMP,
    GL_DEPTH_TEST, GL_DITHER, GL_FRAMEBUFFER_SRGB, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_POLYGON_OFFSET_FILL,
    GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT, GL_POLYGON_SMOOTH, GL_PRIMITIVE_RESTART,
    GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_RASTERIZER_DISCARD, GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_ONE,
    GL_SAMPLE_COVERAGE, GL_SAMPLE_SHADING, GL_SAMPLE_MASK, GL_SCISSOR_TEST, GL_STENCIL_TEST,
    GL_TEXTURE_CUBE_MAP_SEAMLESS, GL_PROGRAM_POINT_SIZE};
const uint32_t kBarriers[] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT, GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT, GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT, GL_TEXTURE_UPDATE_BARRIER_BIT, GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT, GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
// Each row names the stored channel that red, green, blue and alpha are sampled from, and a format
// entry's last field picks the row. Row 7 serves alpha kept in a red-only texture: colour reads as
// 0 and alpha comes from red. Row 6 swaps red and blue for BGRA data stored as RGBA.
const uint32_t kSwizzles[9][4] = {
    {GL_ZERO, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_ZERO, GL_ZERO, GL_ONE},   {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},   {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, {GL_BLUE, GL_GREEN, GL_RED, GL_ONE},
    {GL_BLUE, GL_GREEN, GL_RED, GL_ALPHA}, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED},  {GL_ALPHA, GL_RED, GL_GREEN, GL_BLUE}};
} // namespace

// Works from defaults to specifics: all formats start as invalid, then the known ones are
// overwritten. The order matters once more for format 14, which copies values from entry 4 and so
// must be set after it.
GlesTranslationTables::GlesTranslationTables(const GraphicsCaps& caps, int level)
{
    const GlesCaps& gles = caps.gles;
    const bool es2 = level == 1;
    const bool desktop = level >= 6;
    const bool storage = gles.hasTextureStorage;
    // Plain ES 2 image calls take unsized internal formats such as GL_RGBA, while texture storage
    // accepts only sized ones such as GL_RGBA8. Storage on an ES 2 context therefore switches the
    // tables to sized formats too.
    const bool sized = !es2 || storage;
    const uint32_t I = storage ? 4 : 0, C = storage ? 5 : 1, E = storage ? 7 : 3;
    // The ES 2 extension gave half floats an enum value of their own, and each context accepts
    // only its own value.
    const uint32_t half = es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;

    // Slot 0 is for drawing and slot 1 for reading. Without separate bindings both are
    // GL_FRAMEBUFFER, so binding one also replaces the other.
    m_FramebufferTargets[0] = gles.hasSeparateReadDrawFramebuffers ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = gles.hasSeparateReadDrawFramebuffers ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_TextureTargets[0] = GL_TEXTURE_2D;
    m_TextureTargets[1] = gles.has3DTextures ? GL_TEXTURE_3D : X;
    m_TextureTargets[2] = GL_TEXTURE_CUBE_MAP;

    // Formats that are not set below, 21 and 22 for instance, keep the marker and can be told from
    // format 0, whose entry is all zeros.
    for (GlesTextureFormatEntry& entry : m_TextureFormats)
        entry = GlesTextureFormatEntry{X, X, X, X, X, 0, 0};
    m_TextureFormats[0] = GlesTextureFormatEntry{0, 0, 0, 0, 0, 0, 0};
    const auto set = [this](int format, GlesTextureFormatEntry entry) { m_TextureFormats[format] = entry; };
    // Chooses between sized and unsized names for formats that have both.
    const auto pick = [sized](uint32_t sizedFormat, uint32_t unsized) { return sized ? sizedFormat : unsized; };
    // GL's constants are ints: choosing between two through a plain conditional would narrow in the tables.
    const auto either = [](bool first, uint32_t a, uint32_t b) { return first ? a : b; };
    // In this mode alpha-only textures are stored in the red channel and read back through swizzle
    // row 7; otherwise they use GL's alpha formats.
    const bool swizzle2 = gles.textureSwizzle == 2;
    set(1, {either(swizzle2, GL_R8, GL_ALPHA8_EXT), either(swizzle2, GL_R8, GL_ALPHA), either(swizzle2, GL_R8, GL_ALPHA),
            either(swizzle2, GL_RED, GL_ALPHA), GL_UNSIGNED_BYTE, storage && !es2 ? 4u : 0u, 7});
    set(2, {GL_RGBA4, pick(GL_RGBA4, GL_RGBA), pick(GL_RGBA4, GL_RGBA), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, I, 6});
    set(3, {GL_RGB8, pick(GL_RGB8, GL_RGB), pick(GL_SRGB8, GL_SRGB_EXT), GL_RGB, GL_UNSIGNED_BYTE, I, 4});
    set(4, {GL_RGBA8, pick(GL_RGBA8, GL_RGBA), pick(GL_SRGB8_ALPHA8, GL_SRGB_ALPHA_EXT), GL_RGBA, GL_UNSIGNED_BYTE, I,
            4});
    set(5, {GL_RGBA8, pick(GL_RGBA8, GL_RGBA), pick(GL_SRGB8_ALPHA8, GL_SRGB_ALPHA_EXT), GL_RGBA, GL_UNSIGNED_BYTE, I,
            8});
    set(6, {GL_RGBA32F, pick(GL_RGBA32F, GL_RGBA), pick(GL_RGBA32F, GL_RGBA), GL_RGBA, GL_FLOAT, I, 4});
    set(7, {GL_RGB565, pick(GL_RGB565, GL_RGB), pick(GL_RGB565, GL_RGB), GL_RGB, GL_UNSIGNED_SHORT_5_6_5, I, 3});
    set(8, {GL_RGB8, pick(GL_RGB8, GL_RGB), pick(GL_SRGB8, GL_SRGB_EXT), GL_RGB, GL_UNSIGNED_BYTE, I, 5});
    set(9, {GL_R16, GL_R16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, I, 7});
    // Without the extension the sRGB column repeats the linear format, so the texture still
    // uploads but sampling does no sRGB conversion.
    const bool s3tcSrgb = gles.hasSRGBCompressedS3TC;
    set(10, {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT,
             either(s3tcSrgb, GL_COMPRESSED_SRGB_S3TC_DXT1_NV, GL_COMPRESSED_RGB_S3TC_DXT1_EXT), 0, 0, C, 4});
    set(11, {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
             either(s3tcSrgb, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_NV, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 0, 0, C, 4});
    set(12, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
             either(s3tcSrgb, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_NV, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT), 0, 0, C, 4});
    set(13, {GL_RGBA4, pick(GL_RGBA4, GL_RGBA), pick(GL_RGBA4, GL_RGBA), GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, I, 4});
    {
        // Where BGRA data is accepted directly, desktop GL stores it as RGBA8 and reorders on
        // upload, while ES wants a BGRA internal format, sized only with texture storage. In the
        // other modes the bytes go up labelled as RGBA, and swizzle row 6 puts red and blue right.
        const bool bgraUpload = gles.textureSwizzle == 1;
        const uint32_t linear = bgraUpload ? (desktop ? GL_RGBA8 : storage ? GL_BGRA8_EXT : GL_BGRA_EXT)
                                           : m_TextureFormats[4].linearFormat;
        set(14, {GL_BGRA8_EXT, linear, m_TextureFormats[4].linearFormat, either(bgraUpload, GL_BGRA_EXT, GL_RGBA),
                 GL_UNSIGNED_BYTE, I, 6});
    }
    set(15, {GL_R16F, pick(GL_R16F, GL_RED), pick(GL_R16F, GL_RED), GL_RED, half, I, 1});
    set(16, {GL_RG16F, pick(GL_RG16F, GL_RG), pick(GL_RG16F, GL_RG), GL_RG, half, I, 2});
    set(17, {GL_RGBA16F, pick(GL_RGBA16F, GL_RGBA), pick(GL_RGBA16F, GL_RGBA), GL_RGBA, half, I, 4});
    set(18, {GL_R32F, pick(GL_R32F, GL_RED), pick(GL_R32F, GL_RED), GL_RED, GL_FLOAT, I, 1});
    set(19, {GL_RG32F, pick(GL_RG32F, GL_RG), pick(GL_RG32F, GL_RG), GL_RG, GL_FLOAT, I, 2});
    set(20, {GL_RGBA32F, pick(GL_RGBA32F, GL_RGBA), pick(GL_RGBA32F, GL_RGBA), GL_RGBA, GL_FLOAT, I, 4});
    set(23, {GL_RGB32F, pick(GL_RGB32F, GL_RGB), pick(GL_RGB32F, GL_RGB), GL_RGB, GL_FLOAT, I, 3});
    const bool pvrtcSrgb = gles.hasSRGBPVRTC;
    const uint32_t pvrtc[4] = {GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG,
                               GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG};
    const uint32_t pvrtcSrgbFormats[4] = {GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT,
                                          GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT,
                                          GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT};
    // Even positions are the RGB variants and odd ones the RGBA variants, hence swizzle rows 3 and
    // 4. At i = 2, format 32 is the RGB one at 4 bits per pixel. The sRGB array must keep the same
    // order.
    for (int i = 0; i < 4; ++i)
        set(30 + i, {pvrtc[i], pvrtc[i], pvrtcSrgb ? pvrtcSrgbFormats[i] : pvrtc[i], 0, 0, C, i % 2 == 0 ? 3u : 4u});
    // ETC2 decoders read ETC1 data unchanged, so contexts above ES 2 need no ETC1 extension.
    const uint32_t etc1 = es2 ? GL_ETC1_RGB8_OES : GL_COMPRESSED_RGB8_ETC2;
    set(34, {GL_ETC1_RGB8_OES, etc1, etc1, 0, 0, E, 3});
    set(35, {GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, GL_ATC_RGB_AMD, 0, 0, C, 3});
    set(36, {GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD,
             GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, 0, 0, C, 4});
    const uint32_t eac[7] = {GL_COMPRESSED_R11_EAC,     GL_COMPRESSED_SIGNED_R11_EAC, GL_COMPRESSED_RG11_EAC,
                             GL_COMPRESSED_SIGNED_RG11_EAC, GL_COMPRESSED_RGB8_ETC2,
                             GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_COMPRESSED_RGBA8_ETC2_EAC};
    // Parallel to `eac`, giving the row for the channels each format holds. At i = 2, format 43 is
    // two-channel EAC with row 2, so blue reads as 0 and alpha as 1.
    const uint32_t eacSwizzle[7] = {1, 1, 2, 2, 3, 4, 4};
    for (int i = 0; i < 7; ++i)
        set(41 + i, {eac[i], eac[i], eac[i], 0, 0, E, eacSwizzle[i]});
    const uint32_t astc[6] = {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, GL_COMPRESSED_RGBA_ASTC_5x5_KHR,
                              GL_COMPRESSED_RGBA_ASTC_6x6_KHR, GL_COMPRESSED_RGBA_ASTC_8x8_KHR,
                              GL_COMPRESSED_RGBA_ASTC_10x10_KHR, GL_COMPRESSED_RGBA_ASTC_12x12_KHR};
    // GL has one RGBA format per ASTC block size, so two engine formats share it and differ only
    // in swizzle. At i = 3, formats 51 and 57 both use 8x8 blocks, but row 3 makes 51 opaque.
    for (int i = 0; i < 6; ++i)
    {
        set(48 + i, {astc[i], astc[i], astc[i], 0, 0, C, 3});
        set(54 + i, {astc[i], astc[i], astc[i], 0, 0, C, 4});
    }

    // Position is the render texture format, and 0 marks one with no colour format in GL. The copy
    // below uses this array's size, so the member must have the same length and element type.
    const uint32_t rt[kRenderTextureFormatCount] = {
        GL_RGBA8, 0, GL_RGBA16F, 0, GL_RGB565, GL_RGBA4, GL_RGB5_A1, 0, GL_RGB10_A2, 0, 0,
        GL_RGBA32F, GL_RG32F, GL_RG16F, GL_R32F, GL_R16F, GL_R8, GL_RGBA32I, GL_RG32I, GL_R32I, GL_BGRA8_EXT, 0};
    std::memcpy(m_RenderTextureFormats, rt, sizeof(rt));

    // The nonlinear variant replaces plain 16-bit depth wherever the device has it, including as
    // the last fallback for slot 2.
    const uint32_t depth16 = gles.hasDepthNonLinear ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    m_DepthFormats[0] = 0;
    m_DepthFormats[1] = depth16;
    // Falls back in steps from 24-bit depth with stencil to 24-bit depth alone and then to 16
    // bits. Only the first choice carries stencil bits, so users of stencil cannot rely on this
    // format alone.
    m_DepthFormats[2] = gles.hasPackedDepthStencil ? GL_DEPTH24_STENCIL8 : gles.hasDepth24 ? GL_DEPTH_COMPONENT24 : depth16;

    // The half-float entry follows the context, which is why this table is built here and not kept
    // as a constant.
    const uint32_t vertexTypes[5] = {GL_FLOAT, half, GL_UNSIGNED_BYTE, GL_BYTE, GL_UNSIGNED_INT};
    std::memcpy(m_VertexTypes, vertexTypes, sizeof(vertexTypes));
    const uint32_t buffers[kGlesBufferTargetCount] = {
        GL_ELEMENT_ARRAY_BUFFER, GL_ARRAY_BUFFER,         GL_COPY_WRITE_BUFFER,         GL_COPY_READ_BUFFER,
        GL_PIXEL_PACK_BUFFER,    GL_PIXEL_UNPACK_BUFFER,  GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_PARAMETER_BUFFER_ARB, GL_QUERY_BUFFER,         GL_UNIFORM_BUFFER,            GL_TRANSFORM_FEEDBACK_BUFFER,
        GL_SHADER_STORAGE_BUFFER, GL_ATOMIC_COUNTER_BUFFER};
    std::memcpy(m_BufferTargets, buffers, sizeof(buffers));
    // The first six are names from the debug label extension; the remaining kinds use GL's
    // ordinary object enums.
    const uint32_t labels[11] = {GL_BUFFER_OBJECT_EXT,      GL_SHADER_OBJECT_EXT,          GL_PROGRAM_OBJECT_EXT,
                                 GL_VERTEX_ARRAY_OBJECT_EXT, GL_QUERY_OBJECT_EXT,          GL_PROGRAM_PIPELINE_OBJECT_EXT,
                                 GL_TRANSFORM_FEEDBACK,      GL_SAMPLER,                   GL_TEXTURE,
                                 GL_RENDERBUFFER,            GL_FRAMEBUFFER};
    std::memcpy(m_LabelKinds, labels, sizeof(labels));
}

// Linear search in which the lowest matching position wins; a format not in the table gives the
// invalid marker, so the result must be checked before it is used as an index.
uint32_t GlesTranslationTables::RenderTextureFormatFromGL(uint32_t internalFormat) const
{
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        if (m_RenderTextureFormats[i] == internalFormat)
            return static_cast<uint32_t>(i);
    return X;
}

uint32_t GlesTranslationTables::CompareFunction(int function) { return kCompare[function]; }
uint32_t GlesTranslationTables::StencilOperation(int operation) { return kStencilOps[operation]; }
uint32_t GlesTranslationTables::BlendFactor(int factor) { return kBlendFactors[factor]; }
uint32_t GlesTranslationTables::BlendOperation(int operation) { return kBlendOps[operation]; }
uint32_t GlesTranslationTables::ShaderStage(int stage) { return kStages[stage]; }

uint32_t GlesTranslationTables::ShaderStageFromGL(uint32_t type)
{
    // The stage constants are all different, so the direction of the search does not affect the
    // result.
    for (int i = kGlesStageCount - 1; i >= 0; --i)
        if (kStages[i] == type)
            return static_cast<uint32_t>(i);
    return X;
}

const char* GlesTranslationTables::ShaderStageName(int stage) { return kStageNames[stage]; }
uint32_t GlesTranslationTables::Topology(int topology) { return kTopologies[topology]; }
uint32_t GlesTranslationTables::ReadBuffer(int index) { return kReadBuffers[index]; }
// `hasMips` must reflect the texture's real levels: a mipmap filter on a texture without a full
// set of levels makes it incomplete, and it then samples as black.
uint32_t GlesTranslationTables::MinFilter(int filter, bool hasMips) { return hasMips ? kMinMips[filter] : kMinNoMips[filter]; }
uint32_t GlesTranslationTables::MagFilter(int filter) { return kMag[filter]; }
uint32_t GlesTranslationTables::Wrap(int wrap) { return kWraps[wrap]; }
uint32_t GlesTranslationTables::BlitBits(int kind) { return kBlitBits[kind]; }
uint32_t GlesTranslationTables::EnableCap(int cap) { return kEnableCaps[cap]; }

// Packs an attribute's layout into one integer for use as a key. The kind takes the lowest two
// bits and must stay below 4, the component count the next two, and the type the bits from 16 up.
// Kind 1 with 3 components of type 2 gives 1 | 8 | 48 = 57.
uint32_t GlesTranslationTables::AttributeKeyBits(int kind, int components, int type)
{
    // Zero components sets both kind bits, so an absent attribute gets the same key whatever its
    // kind.
    static const uint32_t kComponentBits[] = {3, 0, 4, 8, 12};
    static const uint32_t kTypeBits[] = {0, 16, 48, 32, 64};
    return static_cast<uint32_t>(kind) | kComponentBits[components] | kTypeBits[type];
}

uint32_t GlesTranslationTables::BarrierBits(int kind) { return kBarriers[kind]; }
// Points at four entries of a constant table, so the result stays valid for the whole run and is
// not to be freed.
const uint32_t* GlesTranslationTables::Swizzle(int set) { return kSwizzles[set]; }
