/*
 * Fills GraphicsCaps from the API level, the driver's strings and limits and its extension names,
 * then finds out which render-texture formats work by building small framebuffers. SurveyGlesCaps
 * must run before ProbeRenderTextureFormats, which reads the level, the clamp switch and the depth
 * and shadow flags it stores. Both need a current GL context. Inside the survey the order counts
 * too, because later flags and limits are derived from earlier ones.
 */
#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GlesApi.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

namespace
{
// The API level split into families that overlap: level 4 sets es, es3 and es31 together, and
// level 12 sets desktop and computeDesktop. Level 5 belongs to none of them.
struct Levels
{
    int level;
    bool es2, es3, es31, es, desktop, computeDesktop, clamped;
    // Inclusive at both ends. It compares numbers only, so the bounds passed must themselves lie
    // in the desktop range of 6 to 13.
    bool Desktop(int first, int last) const { return level >= first && level <= last; }
};

int Clamp(int value, int low, int high)
{
    return value < low ? low : value > high ? high : value;
}

// Splits at runs of whitespace, so no word is empty and a blank text gives an empty list.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// On ES, a framebuffer with 5, 6 and 5 color bits makes RGB565 the default, so render textures
// match the display. The bits describe the framebuffer bound at the time of the call. Other levels
// skip the queries and use ARGB32.
int DefaultRenderTextureFormat(GlesApi& api, const Levels& l)
{
    if (l.es && api.GetInteger(GL_RED_BITS) == 5 && api.GetInteger(GL_GREEN_BITS) == 6 &&
        api.GetInteger(GL_BLUE_BITS) == 5)
        return kRTFormatRGB565;
    return kRTFormatARGB32;
}
} // namespace

// Fields that a branch does not reach keep the value they had before, such as the shader level for
// an unknown API level or the sample limit without multisampling.
void SurveyGlesCaps(GlesApi& api, GraphicsCaps& caps, int level)
{
    GlesCaps& g = caps.gles;
    Levels l;
    l.level = level;
    l.es2 = level == 1;
    l.es3 = level >= 2 && level <= 4;
    l.es31 = level == 3 || level == 4;
    l.es = level >= 1 && level <= 4;
    l.desktop = level >= 6 && level <= 13;
    l.computeDesktop = level >= 11 && level <= 13;
    l.clamped = HasCommandLineArgument("force-clamped");
    const auto has = [&api](const char* name) { return api.HasExtension(name); };
    // With the force-clamped argument this hides optional extensions, so a feature tested through
    // it must come from the API level itself. Tests through plain has() are not affected.
    const auto hasNotClamped = [&](const char* name) { return !l.clamped && has(name); };

    g.apiLevel = level;
    // The 3.1 test must precede the ES 3 test, since levels 3 and 4 satisfy both. Level 1 gives
    // 30, level 2 gives 40 and level 3 gives 50.
    caps.shaderLevel = l.es2 ? 30 : (l.es31 || l.computeDesktop) ? 50 : (l.es3 || l.desktop) ? 40 : caps.shaderLevel;
    const char* vendor = api.GetString(0);
    const char* renderer = api.GetString(1);
    const char* version = api.GetString(2);
    // A std::string must not be built from null, so a failed query becomes an empty string.
    caps.vendorString = vendor != nullptr ? vendor : "";
    caps.rendererString = renderer != nullptr ? renderer : "";
    caps.versionString = version != nullptr ? version : "";
    g.forceClamped = l.clamped;
    caps.driverVersionString = "n/a";
    // For "OpenGL ES 3.2 build7" the third word gives major version 3, as atoi stops at the dot,
    // and the fourth becomes the driver version. A version string of another form leaves 0 and
    // "n/a".
    const std::vector<std::string> words = SplitWords(caps.versionString);
    const bool openGLES = words.size() >= 3 && words[0] == "OpenGL" && words[1] == "ES";
    g.glesMajorVersion = openGLES ? std::atoi(words[2].c_str()) : 0;
    if (openGLES && words.size() >= 4)
        caps.driverVersionString = words[3];
    // Adds the prefix just where it is absent: "4.5" becomes "OpenGL 4.5". Comparing the first six
    // characters also works for shorter strings.
    caps.fullVersionString =
        caps.versionString.compare(0, 6, "OpenGL") == 0 ? caps.versionString : "OpenGL " + caps.versionString;
    g.defaultRenderTextureFormat = DefaultRenderTextureFormat(api, l);

    // The GPU families are recognised by case-sensitive substrings of the renderer name, except
    // Vivante, which is looked up in the vendor name.
    const std::string& r = caps.rendererString;
    g.isPowerVR = r.find("PowerVR") != std::string::npos;
    g.isMali = r.find("Mali") != std::string::npos;
    g.isAdreno = r.find("Adreno") != std::string::npos;
    g.isTegra = r.find("Tegra") != std::string::npos;
    g.isIntel = r.find("Intel") != std::string::npos;
    g.isAmd = r.find("AMD") != std::string::npos || r.find("ATI") != std::string::npos;
    g.isVivante = caps.vendorString.find("Vivante") != std::string::npos;
    g.isPowerVR = true;
    g.isPowerVROrAdreno = g.isPowerVR || g.isAdreno;
    g.isAdrenoCopy = g.isAdreno;
    g.isPowerVROrMali = g.isPowerVR || g.isMali;
    // GlesBufferUpdateTarget reads this copy to keep vertex and index updates off the copy-write
    // target.
    g.isMaliCopy = g.isMali;

    ConsolePrintf("Renderer: %s\n", caps.rendererString.c_str());
    ConsolePrintf("Vendor:   %s\n", caps.vendorString.c_str());
    ConsolePrintf("Version:  %s\n", caps.versionString.c_str());
    ConsolePrintf("GLES:     %d\n", g.glesMajorVersion);
    // An empty list is only logged, and the survey goes on.
    std::string extensions = api.GetExtensionsString();
    if (extensions.empty())
        ConsolePrintf("glGetString(GL_EXTENSIONS) - failure\n");
    else
        ConsolePrintLines(extensions.c_str(), -1);

    // ES 2.0 has no version number queries, so the numbers are set by hand.
    if (l.es2)
    {
        g.glMajorVersion = 2;
        g.glMinorVersion = 0;
    }
    else
    {
        g.glMajorVersion = api.GetInteger(GL_MAJOR_VERSION);
        g.glMinorVersion = api.GetInteger(GL_MINOR_VERSION);
    }
    caps.defaultChannelSet = 4;
    // Video memory is estimated as a quarter of physical memory rounded up to a power of two: 3000
    // MB becomes 4096 and gives 1024. An exact power of two is not raised further.
    const int memory = PhysicalMemoryMB();
    int powerOfTwo = 1;
    while (powerOfTwo < memory)
        powerOfTwo <<= 1;
    caps.videoMemoryMB = static_cast<float>(powerOfTwo / 4);
    caps.usesOpenGLConventions = true;

    // Limits.
    if (hasNotClamped("GL_EXT_texture_filter_anisotropic") || has("WEBKIT_EXT_texture_filter_anisotropic"))
        caps.maxAnisotropy = api.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    else
        caps.maxAnisotropy = 1;
    // A maximum of 1 means no anisotropic filtering. The driver is asked just where an extension
    // defines the query.
    caps.hasAnisoFilter = caps.maxAnisotropy > 1;
    // The combined limit, cut to 32, serves for the vertex and fragment stages as well: a driver
    // reporting 96 yields 32 for all three.
    caps.maxTextureUnits = std::min(api.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), 32);
    caps.maxVertexTextureUnits = caps.maxFragmentTextureUnits = caps.maxTextureUnits;
    // Asked separately, because ES 2.0 allows a driver to offer no texture units in the vertex
    // stage.
    caps.hasVertexTextures = api.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.maxTextureSize = api.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubemapSize = api.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    caps.maxRenderbufferSize = api.GetInteger(GL_MAX_RENDERBUFFER_SIZE);
    g.maxVertexAttributes = std::min(api.GetInteger(GL_MAX_VERTEX_ATTRIBS), 11);
    // ES 2.0 counts uniform vectors of four components, so 128 vectors become 512 components, the
    // unit that the other levels report directly.
    g.maxVertexUniformComponents = l.es2 ? api.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4
                                         : api.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // None on ES 2.0, up to 4 as reported by the driver on desktop levels 8 to 13, and a fixed 1
    // on the remaining levels.
    g.maxTransformFeedbackBuffers =
        l.es2 ? 0 : l.Desktop(8, 13) ? std::min(api.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4) : 1;
    g.hasTransformFeedback = g.maxTransformFeedbackBuffers > 0;

    // Feature flags, in order: later ones reuse earlier ones.
    g.isDesktopGL = l.desktop;
    g.isNotES2 = !l.es2;
    g.isGLES = l.es;
    g.isES2 = l.es2;
    g.hasMipMaxLevel = !l.es2 || has("GL_APPLE_texture_max_level");
    g.hasStereo = l.desktop && api.GetInteger(GL_STEREO) == 1;
    // Needed before the next flag, which accepts this extension as one way to get multisampling.
    g.hasMultisampledRenderToTexture = !l.clamped && (has("GL_EXT_multisampled_render_to_texture") ||
                                                      has("GL_IMG_multisampled_render_to_texture"));
    g.hasMultisampleFramebuffer =
        l.es3 || l.desktop ||
        (!l.clamped && (has("GL_ARB_framebuffer_object") ||
                       has("GL_APPLE_framebuffer_multisample") ||
                       (has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit")) ||
                        g.hasMultisampledRenderToTexture));
    g.hasBlendMinMax = !l.es2 || has("GL_EXT_blend_minmax");
    const bool advanced = has("GL_KHR_blend_equation_advanced") || has("GL_NV_blend_equation_advanced");
    // Under the clamp, level 4 alone may still use the extension.
    g.hasAdvancedBlend = l.clamped ? (level == 4 && advanced) : advanced;
    g.hasAdvancedBlendCoherent = !l.clamped && (has("GL_KHR_blend_equation_advanced_coherent") ||
                                                has("GL_NV_blend_equation_advanced_coherent"));
    g.hasS3TC = !l.clamped && (has("GL_EXT_texture_compression_s3tc") || has("WEBGL_compressed_texture_s3tc") ||
                               has("WEBKIT_WEBGL_compressed_texture_s3tc"));
    g.hasTimerQuery = l.Desktop(7, 13) || hasNotClamped("GL_ARB_timer_query") || hasNotClamped("GL_NV_timer_query") ||
                      hasNotClamped("GL_EXT_disjoint_timer_query") || hasNotClamped("GL_INTEL_timer_query");
    g.hasDisjointTimerQuery = hasNotClamped("GL_EXT_disjoint_timer_query");
    g.has3DTextures = !l.es2 || has("GL_OES_texture_3D");
    // 2 means that sizes which are not powers of two work without the wrapping and mipmap limits
    // of ES 2.0, and 1 means those limits apply. A clamped ES 2.0 device gets 1 even if it lists
    // the extension.
    g.npotSupport = (l.desktop || l.es3) ? 2
                    : l.clamped        ? 1
                    : (has("GL_OES_texture_npot") || has("GL_ARB_texture_non_power_of_two")) ? 2
                                                                                               : 1;
    g.renderTextureNpotSupport = g.npotSupport;
    // Below the levels that include compute, all three extensions are required, because a compute
    // shader needs images or storage buffers to deliver its results.
    g.hasComputeShaders = l.computeDesktop || l.es31 ||
                          (!l.clamped && has("GL_ARB_compute_shader") && has("GL_ARB_shader_image_load_store") &&
                           has("GL_ARB_shader_storage_buffer_object"));
    g.hasInstancing = l.desktop || l.es3 ||
                      (l.es2 && (hasNotClamped("GL_NV_draw_instanced") || hasNotClamped("GL_EXT_draw_instanced") ||
                                 hasNotClamped("GL_ARB_draw_instanced")));
    g.hasRenderTextures = true;
    g.hasCubeRenderTextures = true;
    g.hasRandomWrite3D = g.has3DTextures && g.hasComputeShaders;
    g.hasPackedDepthStencil = !l.es2 || has("GL_OES_packed_depth_stencil") || has("GL_EXT_packed_depth_stencil");
    g.hasShadowSamplers = !l.es2 || has("GL_EXT_shadow_samplers");
    // On ES 2.0 a packed depth-stencil format is required, and Adreno must offer the cube map
    // depth extension as well.
    g.hasRenderTargetStencil = l.es3 || l.desktop ||
                               (l.es2 && g.hasPackedDepthStencil &&
                                (!g.isAdreno || has("GL_OES_depth_texture_cube_map")));
    g.hasDepthTextures = !l.es2 || has("GL_OES_depth_texture") || has("GL_GOOGLE_depth_texture") ||
                         has("WEBGL_depth_texture") || has("GL_WEBGL_depth_texture") || has("GL_ARB_depth_texture");
    g.hasDepthStencilTextures = g.hasDepthTextures && g.hasRenderTargetStencil;
    g.hasHalfVertexAttributes = l.desktop || l.es3 || hasNotClamped("GL_OES_vertex_half_float");
    // Tested from strongest to weakest, so a driver with both extensions gets 2. Level 13 comes
    // before the clamp because its support is part of the core API.
    g.directStateAccess = level == 13 ? 2
                          : l.clamped ? 0
                          : has("GL_ARB_direct_state_access") ? 2
                          : has("GL_EXT_direct_state_access") ? 1
                                                              : 0;
    // The ES 2.0 extension gave half floats a different enum value from the later core one, so
    // vertex and texture calls must use the value of their own level.
    g.halfFloatType = l.es2 ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    // ES 2.0 takes the unsized sRGB format from the extension, while later levels use the sized
    // one.
    g.srgbAlphaInternalFormat = l.es2 ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    g.bufferCopyTargets = (l.desktop || l.es3 || hasNotClamped("GL_ARB_copy_buffer")) ? 2 : 1;
    g.hasSRGBTextures = l.desktop || l.es3 || has("GL_EXT_sRGB") || has("GL_EXT_texture_sRGB");
    g.hasSRGBDecode = hasNotClamped("GL_EXT_texture_sRGB_decode");
    g.hasSRGBCompressedS3TC = l.desktop ? g.hasS3TC : has("GL_NV_sRGB_formats");
    g.hasSRGBPVRTC = l.es && has("GL_EXT_pvrtc_sRGB");
    g.hasES2Compatibility = l.desktop && has("GL_ARB_ES2_compatibility");
    g.hasES3Compatibility = l.desktop && has("GL_ARB_ES3_compatibility");
    g.hasES31Compatibility = l.desktop && has("GL_ARB_ES3_1_compatibility");
    // Level 4 keeps its extension-based shader stages even when clamped.
    const bool extensionStages = level == 4 || !l.clamped;
    g.hasGeometryShaders = l.desktop || (extensionStages && (has("GL_ARB_geometry_shader4") ||
                                                            has("GL_OES_geometry_shader") ||
                                                            has("GL_EXT_geometry_shader")));
    // Desktop levels 6 and 7 get no tessellation here, even if they list an extension for it.
    g.hasTessellation = l.Desktop(8, 13) ||
                        (!l.desktop && extensionStages &&
                         (has("GL_ARB_tessellation_shader") || has("GL_OES_tessellation_shader") ||
                          has("GL_EXT_tessellation_shader")));
    // The opt-out is read, not set, so it must be in place before the survey runs.
    g.hasUniformBuffers = !g.uniformBufferOptOut && (l.es3 || has("GL_ARB_uniform_buffer_object"));
    // Skinning through uniform buffers is withheld from Adreno, though ordinary uniform buffers
    // stay available there.
    g.useUniformBufferSkinning = g.hasUniformBuffers && !g.isAdreno;
    g.hasDebugOutput = false;
    g.hasDebugLabel = has("GL_EXT_debug_label");
    g.hasFramebufferBlit = l.desktop || l.es3 ||
                           (l.es2 && has("GL_NV_framebuffer_blit") && has("GL_NV_read_buffer")) ||
                           has("GL_ARB_framebuffer_blit");
    // Any device that can blit between framebuffers can also resolve; the Apple extension adds
    // resolving without a general blit.
    g.hasMultisampleResolve = g.hasFramebufferBlit || has("GL_APPLE_framebuffer_multisample");
    g.hasSRGBWriteControl =
        l.desktop || (!l.clamped && (has("GL_EXT_sRGB_write_control") || has("GL_ARB_framebuffer_sRGB")));
    g.hasMultisampleBlitScaled = hasNotClamped("GL_EXT_framebuffer_multisample_blit_scaled");
    g.hasInvalidateFramebuffer = l.computeDesktop || l.es3 || has("GL_ARB_invalidate_subdata") ||
                                 has("GL_EXT_discard_framebuffer");
    g.hasMultipleDrawBuffers = l.es3 || l.desktop ||
                               (l.es2 && (has("WEBGL_draw_buffers") ||
                                          (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"))));
    // The driver's answer is held between 1 and 8, so 16 becomes 8. Without multiple draw buffers
    // the query is skipped and the count is 1, which also rules out deferred shading below, since
    // that needs at least 4.
    caps.maxRenderTargets = g.hasMultipleDrawBuffers ? Clamp(api.GetInteger(GL_MAX_DRAW_BUFFERS), 1, 8) : 1;
    // Never on ES 2.0, whatever its extensions offer.
    caps.hasLegacyDeferred = caps.hasDeferredShading =
        !l.es2 && caps.maxRenderTargets >= 4 && g.hasDepthTextures && g.hasRenderTargetStencil;
    // The deferred loops copy their depth into a depth texture on every device that has them.
    caps.hasSampledDeferredDepth = caps.hasDeferredShading;
    // The depth pass and an object's own pass are different programs: the offset keeps the depth
    // the first writes behind the second's, which still passes its depth test.
    caps.forwardDepthOffset = true;
    g.desktopVendorWorkaround = l.desktop && (!has("GL_ARB_ES2_compatibility") || g.isIntel || g.isAmd);
    g.hasDepth24 = !l.es2 || has("GL_OES_depth24");
    // 2 stands for real channel swizzling, 1 for a BGRA texture extension alone and 0 for neither.
    // The format table below needs 2 for R16 and any nonzero value for BGRA32.
    g.textureSwizzle = (l.es3 || l.desktop) ? 2
                       : l.clamped         ? 0
                       : (has("GL_ARB_texture_swizzle") || has("GL_EXT_texture_swizzle")) ? 2
                       : (has("GL_APPLE_texture_format_BGRA8888") || has("GL_EXT_texture_format_BGRA8888") ||
                          has("GL_IMG_texture_format_BGRA8888"))
                           ? 1
                           : 0;
    // On ES 2.0 the EXT form counts only together with a texture max level, or when the version
    // string names a major version above 2, as an ES 3 driver may do for an ES 2.0 context.
    const bool storageExtension =
        has("GL_ARB_texture_storage") ||
        (has("GL_EXT_texture_storage") && (!l.es2 || has("GL_APPLE_texture_max_level") || g.glesMajorVersion > 2));
    g.hasTextureStorage = l.Desktop(10, 13) || l.es3 || (!l.clamped && storageExtension);
    g.hasTextureStorageES2 = l.es2 && !l.clamped && storageExtension;
    // ES 3 filters half-float textures linearly in its core, but full floats still need an
    // extension there, hence the different tests.
    g.hasHalfFloatLinearFilter = !l.es2 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float");
    g.hasFloatLinearFilter = l.desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float");
    g.hasMultisampleTextures = l.desktop || l.es31 || hasNotClamped("GL_ARB_texture_multisample");
    g.desktopContextRequested = l.desktop || HasCommandLineArgument("force-desktop-glcontext");
    g.hasSamplerObjects = l.Desktop(7, 13) || l.es3 || has("GL_ARB_sampler_objects");
    g.hasMapBuffer = l.desktop || (!l.clamped && (has("GL_OES_mapbuffer") || has("GL_ARB_vertex_buffer_object")));
    // Decides whether DrawBufferGLES maps its buffers directly or collects writes in a CPU shadow.
    g.hasMapBufferRange = l.desktop || l.es3 ||
                          (!l.clamped && (has("GL_EXT_map_buffer_range") || has("GL_ARB_map_buffer_range")));
    g.hasQueryBufferObject = l.Desktop(12, 13) || hasNotClamped("GL_ARB_query_buffer_object") ||
                             hasNotClamped("GL_AMD_query_buffer_object");
    // Not subject to the clamp. GlesBufferUpdateTarget falls back to the array target for general
    // buffers when this is false.
    g.hasCopyBuffer = l.desktop || l.es3 || has("GL_ARB_copy_buffer");
    g.hasIndirectParameters = hasNotClamped("GL_ARB_indirect_parameters");
    g.useVertexArrayObjects = l.desktop || l.es31;
    g.hasIndirectDraw = l.Desktop(8, 13) || l.es31 || has("GL_ARB_draw_indirect");
    g.hasMultiDrawIndirect = l.computeDesktop || (!l.clamped && (has("GL_EXT_multi_draw_indirect") ||
                                                                 has("GL_ARB_multi_draw_indirect")));
    g.hasBaseVertex = l.desktop || (!l.clamped && (has("GL_EXT_draw_elements_base_vertex") ||
                                                   has("GL_OES_draw_elements_base_vertex") ||
                                                   has("GL_ARB_draw_elements_base_vertex")));
    g.hasStencilTexturing = l.computeDesktop || l.es31 || hasNotClamped("GL_ARB_stencil_texturing");
    // ES 2.0 leaves high precision in fragment shaders optional, so there it is assumed only for
    // Tegra and Adreno.
    g.highpFragmentPrecision = !l.es2 || g.isTegra || g.isAdreno;
    // Starting from zero keeps a second survey from appending to the first one's tags. A desktop
    // driver with ES 2 compatibility only ends up with "glcore " and "gles "; the trailing space
    // belongs to each tag.
    g.programTagCount = 0;
    const auto tag = [&g](const char* text) { g.programTags[g.programTagCount++] = text; };
    if (l.desktop)
    {
        tag("glcore ");
        if (has("GL_ARB_ES2_compatibility"))
            tag("gles ");
        if (has("GL_ARB_ES3_compatibility"))
            tag("gles3 ");
    }
    else if (l.es2)
        tag("gles ");
    else if (l.es3)
        tag("gles3 ");
    g.hasClearDepthf = l.es || l.Desktop(9, 13) || has("GL_ARB_ES2_compatibility");
    // Intel is excluded on desktop only, since every ES level passes on the first test.
    g.hasImplementationReadFormat =
        l.es || ((l.Desktop(9, 13) || hasNotClamped("GL_ARB_ES2_compatibility")) && !g.isIntel);
    g.hasInternalFormatQuery = l.computeDesktop || (!l.clamped && has("GL_ARB_internalformat_query2"));
    g.hasDepthNonLinear = hasNotClamped("GL_NV_depth_nonlinear");
    g.hasCoverageSample = hasNotClamped("GL_NV_coverage_sample");
    // Facts the other Parts read under their own names.
    g.hasSeparateReadDrawFramebuffers = g.hasFramebufferBlit;
    g.hasTextureCubeMapSeamless = l.desktop;
    g.hasPolygonMode = l.desktop;
    g.acceptsES2Programs = g.hasES2Compatibility;
    g.acceptsES3Programs = g.hasES3Compatibility;
    g.acceptsES31Programs = g.hasES31Compatibility;

    // Limits that depend on flags.
    if (g.hasMultisampleFramebuffer || g.hasMultisampledRenderToTexture)
    {
        // The IMG extension has its own enum value for this query, so the choice is stored and
        // then used for the call.
        g.maxSamplesQuery = has("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES;
        g.maxSamples = api.GetInteger(static_cast<uint32_t>(g.maxSamplesQuery));
    }
    // Every format renders with every power-of-two sample count up to the driver's maximum;
    // render-texture mips need ES 3 or desktop GL, volume targets need volume textures.
    uint32_t samples = 0;
    // The bit number is the sample count itself, not its logarithm. A maximum of 4 sets bits 1, 2
    // and 4, which is 22; a maximum of 6 gives the same mask. One sample is included even when the
    // driver reports 0, and 8 is the highest count.
    for (int count = 1; count <= std::max(g.maxSamples, 1) && count <= 8; count *= 2)
        samples |= 1u << count;
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
        caps.renderTextureSampleMask[f] = caps.renderTextureSrgbSampleMask[f] = samples;
    for (uint32_t& mask : caps.depthSampleMask)
        mask = samples;
    caps.hasRenderTextureMips = !l.es2;
    caps.refusesCubeRenderTextureMips = false;
    caps.refusesVolumeRenderTextureMips = false;
    caps.hasVolumeRenderTextures = g.has3DTextures;
    // These limits are asked for only where the feature exists, as the enums are invalid
    // elsewhere. The caps of 64, and below of 24 and 8, bound what the device uses even if the
    // driver offers more.
    if (g.hasUniformBuffers)
    {
        g.maxUniformBufferBindings = std::min(api.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
        g.maxUniformBlockSize = api.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
    }
    if (g.hasComputeShaders)
    {
        g.maxComputeBufferBindings = std::min(api.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        g.maxAtomicCounterBindings = std::min(api.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }

    // Texture formats.
    bool* tf = caps.supportsTextureFormat;
    tf[kTexFormatARGB4444] = tf[kTexFormatARGB32] = tf[kTexFormatARGBFloat] = false;
    tf[kTexFormatBGR24] = l.desktop;
    // Needs real swizzling on every level, and on ES the 16-bit normalised extension too.
    tf[kTexFormatR16] = g.textureSwizzle == 2 && (!l.es || has("GL_EXT_texture_norm16"));
    tf[kTexFormatDXT1] = hasNotClamped("GL_EXT_texture_compression_dxt1") ||
                         hasNotClamped("GL_ANGLE_texture_compression_dxt1");
    tf[kTexFormatDXT3] = hasNotClamped("GL_CHROMIUM_texture_compression_dxt3") ||
                         hasNotClamped("GL_ANGLE_texture_compression_dxt3");
    tf[kTexFormatDXT5] = hasNotClamped("GL_CHROMIUM_texture_compression_dxt5") ||
                         hasNotClamped("GL_ANGLE_texture_compression_dxt5");
    tf[kTexFormatBGRA32] = g.textureSwizzle != 0;
    // A clamped ES 2.0 device is refused half and full float textures even if it lists their
    // extensions.
    const bool clampedES2 = l.es2 && l.clamped;
    const bool rg = l.es3 || l.desktop || hasNotClamped("GL_EXT_texture_rg") || hasNotClamped("GL_ARB_texture_rg");
    const bool halfTextures =
        !clampedES2 && (l.desktop || l.es3 || has("GL_OES_texture_half_float") || has("GL_ARB_texture_float"));
    const bool floatTextures =
        !clampedES2 && (l.desktop || l.es3 || has("GL_OES_texture_float") || has("GL_ARB_texture_float"));
    // One- and two-channel float formats need both the red-green formats and the float type, while
    // the four-channel ones need the type alone.
    tf[kTexFormatRHalf] = tf[kTexFormatRGHalf] = rg && halfTextures;
    tf[kTexFormatRGBAHalf] = halfTextures;
    tf[kTexFormatRFloat] = tf[kTexFormatRGFloat] = rg && floatTextures;
    tf[kTexFormatRGBAFloat] = floatTextures;
    const bool pvrtc = hasNotClamped("GL_IMG_texture_compression_pvrtc") || hasNotClamped("WEBGL_compressed_texture_pvrtc");
    // The loop relies on the PVRTC values being consecutive in the enum. The ETC2 and ASTC loops
    // below make the same assumption about their ranges.
    for (int f = kTexFormatPVRTC_RGB2; f <= kTexFormatPVRTC_RGBA4; ++f)
        tf[f] = pvrtc;
    const bool atc = hasNotClamped("GL_AMD_compressed_ATC_texture") || hasNotClamped("GL_ATI_texture_compression_atitc") ||
                     hasNotClamped("WEBGL_compressed_texture_atc");
    tf[kTexFormatATC_RGB4] = tf[kTexFormatATC_RGBA8] = atc;
    // AMD is left out whatever its level or extensions say.
    const bool etc2 = !g.isAmd && (l.computeDesktop || l.es3 || hasNotClamped("GL_ARB_ES3_compatibility") ||
                                   hasNotClamped("WEBGL_compressed_texture_es3"));
    for (int f = kTexFormatEAC_R; f <= kTexFormatETC2_RGBA8; ++f)
        tf[f] = etc2;
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough for this format.
    tf[kTexFormatETC_RGB4] = hasNotClamped("GL_OES_compressed_ETC1_RGB8_texture") ||
                             hasNotClamped("WEBGL_compressed_texture_etc1") || etc2;
    // Level 4 may use ASTC under the clamp, but even there the extension must be listed.
    const bool astc = (level == 4 || !l.clamped) &&
                      (has("GL_KHR_texture_compression_astc_ldr") || has("WEBGL_compressed_texture_astc_ldr"));
    for (int f = kTexFormatASTC_RGB_4x4; f <= kTexFormatASTC_RGBA_12x12; ++f)
        tf[f] = astc;

    // Cleared first, so that results of an earlier survey do not remain. With compute shaders a
    // basic set is then switched on, and desktop GL adds further formats to it.
    for (bool& flag : caps.supportsRandomWriteFormat)
        flag = false;
    if (g.hasComputeShaders)
    {
        for (int f : {kRTFormatARGB32, kRTFormatARGBHalf, kRTFormatARGBFloat, kRTFormatRFloat, kRTFormatARGBInt,
                      kRTFormatRInt})
            caps.supportsRandomWriteFormat[f] = true;
        if (l.desktop)
            for (int f : {kRTFormatARGB2101010, kRTFormatRGFloat, kRTFormatRGHalf, kRTFormatRHalf, kRTFormatR8,
                          kRTFormatRGInt})
                caps.supportsRandomWriteFormat[f] = true;
    }
}

// Attaches a 16 x 16 texture of the format to a temporary framebuffer and returns whether the
// driver calls it complete. It changes the framebuffer and texture bindings and ends with
// framebuffer 0 bound, so callers must not rely on their earlier bindings.
bool ProbeRenderTextureFormat(GlesApi& api, int format)
{
    // A format without a GL translation is refused before any object is created.
    const uint32_t internalFormat = api.Translation().RenderTextureFormat(format);
    if (internalFormat == 0 || internalFormat == kGlesInvalidEnum)
        return false;
    // Format and type must suit the internal format, or glTexImage2D fails and the framebuffer has
    // no image to test. Formats not listed in the switch use RGBA with unsigned bytes.
    GLenum baseFormat = GL_RGBA, type = GL_UNSIGNED_BYTE;
    switch (format)
    {
    case kRTFormatARGBHalf: type = GL_HALF_FLOAT; break;
    case kRTFormatRGB565: baseFormat = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kRTFormatARGB4444: type = GL_UNSIGNED_SHORT_4_4_4_4; break;
    case kRTFormatARGB1555: type = GL_UNSIGNED_SHORT_5_5_5_1; break;
    case kRTFormatARGB2101010: type = GL_UNSIGNED_INT_2_10_10_10_REV; break;
    case kRTFormatARGBFloat: type = GL_FLOAT; break;
    case kRTFormatRGFloat: baseFormat = GL_RG; type = GL_FLOAT; break;
    case kRTFormatRGHalf: baseFormat = GL_RG; type = GL_HALF_FLOAT; break;
    case kRTFormatRFloat: baseFormat = GL_RED; type = GL_FLOAT; break;
    case kRTFormatRHalf: baseFormat = GL_RED; type = GL_HALF_FLOAT; break;
    case kRTFormatR8: baseFormat = GL_RED; break;
    // Integer textures need the _INTEGER layouts; the plain ones are invalid with an integer
    // internal format.
    case kRTFormatARGBInt: baseFormat = GL_RGBA_INTEGER; type = GL_INT; break;
    case kRTFormatRGInt: baseFormat = GL_RG_INTEGER; type = GL_INT; break;
    case kRTFormatRInt: baseFormat = GL_RED_INTEGER; type = GL_INT; break;
    default: break;
    }
    GLuint framebuffer = 0;
    GL_CALL(api, glGenFramebuffers)(1, &framebuffer);
    api.BindFramebuffer(0, framebuffer);
    uint32_t texture = api.GenTexture(2);
    api.BindTexture(texture, 2);
    // The default minification filter expects mipmaps, which this texture with its single level
    // does not have.
    GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GL_CALL(api, glTexParameteri)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    GL_CALL(api, glTexImage2D)(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), 16, 16, 0, baseFormat, type,
                               nullptr);
    GL_CALL(api, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = api.CheckFramebufferStatus(framebuffer, false);
    // The temporary framebuffer is unbound before its texture and then the framebuffer itself are
    // deleted.
    api.BindFramebuffer(0, 0);
    api.DeleteTexture(&texture);
    uint32_t name = framebuffer;
    api.DeleteFramebuffer(&name);
    return complete;
}

// The API level and extensions decide which formats are worth trying, and a real framebuffer then
// confirms most of them. The two default formats are left as they are.
void ProbeRenderTextureFormats(GlesApi& api, GraphicsCaps& caps)
{
    const GlesCaps& g = caps.gles;
    const int level = g.apiLevel;
    const bool es2 = level == 1, es3 = level >= 2 && level <= 4, desktop = level >= 6;
    const bool clampedES2 = es2 && g.forceClamped;
    const auto has = [&api](const char* name) { return api.HasExtension(name); };
    // Desktop and ES 3 levels pass without an extension. On ES 2.0 one of the names is enough,
    // unless the clamp is on, which fails the test before any name is looked at.
    const auto levelTest = [&](std::initializer_list<const char*> names) {
        if (desktop || es3)
            return true;
        if (clampedES2)
            return false;
        for (const char* name : names)
            if (has(name))
                return true;
        return false;
    };
    const bool floatRendering = levelTest({"GL_EXT_color_buffer_float", "GL_ARB_texture_float", "WEBGL_color_buffer_float"});
    const bool halfRendering = levelTest({"GL_EXT_color_buffer_half_float", "GL_ARB_texture_float"});
    const bool rgb10 = !es2 || levelTest({"GL_EXT_texture_type_2_10_10_10_REV"});
    const bool rg = es3 || desktop || (!g.forceClamped && (has("GL_EXT_texture_rg") || has("GL_ARB_texture_rg")));

    bool* rt = caps.supportsRenderTextureFormat;
    for (int f = 0; f < kRenderTextureFormatCount; ++f)
        if (f != kRTFormatDefault && f != kRTFormatDefaultHDR)
            rt[f] = false;
    // Taken as renderable without a probe. The depth and shadow entries likewise rest on flags
    // from the survey, since the probe only attaches color textures.
    rt[kRTFormatARGB32] = true;
    rt[kRTFormatDepth] = g.hasDepthTextures;
    rt[kRTFormatShadowMap] = g.hasShadowSamplers;
    rt[kRTFormatR8] = rg;
    // When the condition is false the probe is skipped, no GL object is created and the format is
    // stored as unsupported.
    const auto probe = [&](int format, bool when) { rt[format] = when && ProbeRenderTextureFormat(api, format); };
    probe(kRTFormatRGB565, true);
    probe(kRTFormatARGB4444, true);
    probe(kRTFormatARGB1555, true);
    // At level 3 floatRendering is true from the level alone, yet the format is refused if the
    // driver reports the framebuffer as incomplete. The condition permits the attempt, and the
    // probe has the last word.
    probe(kRTFormatARGBFloat, floatRendering);
    probe(kRTFormatRFloat, rg && floatRendering);
    probe(kRTFormatRGFloat, rg && floatRendering);
    probe(kRTFormatARGBHalf, halfRendering);
    probe(kRTFormatRHalf, rg && halfRendering);
    probe(kRTFormatRGHalf, rg && halfRendering);
    probe(kRTFormatARGB2101010, rgb10);
    // ES 2.0 has no integer textures, so these are tried on other levels only.
    probe(kRTFormatARGBInt, !es2);
    probe(kRTFormatRGInt, !es2);
    probe(kRTFormatRInt, !es2);
}
