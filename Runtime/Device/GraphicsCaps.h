#pragma once
// GraphicsCaps: the one process-wide record of what the device can do: identity strings,
// versions, limits, feature flags and one support flag per texture and render-texture format.
// Built with defaults before start-up, filled once by the backend's survey when the device is
// created, read-only afterwards. GlesCaps is its OpenGL ES part.
//
// Threads: written on the thread that creates the device before any other thread reads it.

#include "Runtime/Image/TextureFormat.h"

#include <cstdint>
#include <string>

constexpr int kTextureFormatCount = 62;
constexpr int kRenderTextureFormatCount = 22;

// The OpenGL ES part. Flags are bytes, counts and enumerations 32-bit integers.
struct GlesCaps
{
    int32_t apiLevel;
    bool forceClamped;
    int32_t maxVertexAttributes;
    int32_t maxSamples;
    int32_t maxSamplesQuery;
    int32_t glMajorVersion, glMinorVersion, glesMajorVersion;
    int32_t maxVertexUniformComponents, maxUniformBufferBindings, maxUniformBlockSize;
    int32_t maxComputeBufferBindings, maxAtomicCounterBindings, maxTransformFeedbackBuffers;
    int32_t npotSupport, renderTextureNpotSupport;
    int32_t directStateAccess;  // 0 none, 1 EXT, 2 ARB
    int32_t textureSwizzle;     // 0 none, 1 BGRA upload formats only, 2 swizzle
    int32_t bufferCopyTargets;  // 1 or 2
    uint32_t halfFloatType, srgbAlphaInternalFormat;
    int32_t defaultRenderTextureFormat;

    bool isPowerVR, isMali, isAdreno, isTegra, isIntel, isAmd, isVivante;
    bool isPowerVROrAdreno, isAdrenoCopy, isPowerVROrMali, isMaliCopy;
    bool isDesktopGL, isNotES2, isGLES, isES2;
    bool hasMipMaxLevel, hasStereo, hasMultisampledRenderToTexture, hasMultisampleFramebuffer;
    bool hasBlendMinMax, hasAdvancedBlend, hasAdvancedBlendCoherent, hasS3TC, hasTimerQuery, hasDisjointTimerQuery;
    bool has3DTextures, hasComputeShaders, hasInstancing, hasRenderTextures, hasCubeRenderTextures, hasRandomWrite3D;
    bool hasPackedDepthStencil, hasShadowSamplers, hasRenderTargetStencil, hasDepthTextures,
        hasDepthStencilTextures;
    bool hasHalfVertexAttributes, hasTransformFeedback;
    bool hasSRGBTextures, hasSRGBDecode, hasSRGBCompressedS3TC, hasSRGBPVRTC;
    bool hasES2Compatibility, hasES3Compatibility, hasES31Compatibility;
    bool hasGeometryShaders, hasTessellation, hasUniformBuffers, uniformBufferOptOut, useUniformBufferSkinning;
    bool hasDebugOutput, hasDebugLabel, hasFramebufferBlit, hasMultisampleResolve, hasSRGBWriteControl,
        hasMultisampleBlitScaled;
    bool hasInvalidateFramebuffer, hasMultipleDrawBuffers, desktopVendorWorkaround, hasDepth24;
    bool hasTextureStorage, hasTextureStorageES2, hasHalfFloatLinearFilter, hasFloatLinearFilter;
    bool hasMultisampleTextures, desktopContextRequested, hasSamplerObjects, hasMapBuffer, hasMapBufferRange;
    bool hasQueryBufferObject, hasCopyBuffer, hasIndirectParameters, useVertexArrayObjects;
    bool hasIndirectDraw, hasMultiDrawIndirect, hasBaseVertex, hasStencilTexturing, highpFragmentPrecision;
    bool hasClearDepthf, hasImplementationReadFormat, hasInternalFormatQuery, hasDepthNonLinear,
        hasCoverageSample;
    bool hasSeparateReadDrawFramebuffers, hasTextureCubeMapSeamless, hasPolygonMode;
    // Program acceptance beyond the level (desktop compatibility profiles).
    bool acceptsES2Programs, acceptsES3Programs, acceptsES31Programs;
    bool disableColorWritesWithBlend;
    const char* programTags[10];
    int32_t programTagCount;
};

struct GraphicsCaps
{
    GraphicsCaps();

    std::string vendorString, rendererString, versionString, fullVersionString, driverVersionString;

    int32_t shaderLevel;
    int32_t defaultChannelSet;  // 4 on GLES, 0 on Metal
    float videoMemoryMB;
    int32_t maxAnisotropy;
    bool hasAnisoFilter;
    int32_t maxTextureUnits;
    int32_t maxVertexTextureUnits, maxFragmentTextureUnits;
    bool hasVertexTextures;
    // Whether the device draws quads itself; no survey sets it, so quads become triangles.
    bool hasNativeQuads = false;
    int32_t maxTextureSize, maxCubemapSize, maxRenderbufferSize, maxRenderTargets;
    bool usesOpenGLConventions;
    bool immediateUsesDynamicBuffer, immediateInputSlotsFrom12;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool supportsRandomWriteFormat[kRenderTextureFormatCount];
    uint8_t formatTable[188];
    bool conservativeOption;
    // Render-texture limits. Sample masks hold bit (1 << samples) for every sample count a
    // colour format (linear or sRGB) or a depth format (0-2) can be rendered with.
    uint32_t renderTextureSampleMask[kRenderTextureFormatCount];
    uint32_t renderTextureSrgbSampleMask[kRenderTextureFormatCount];
    uint32_t depthSampleMask[3];
    bool hasRenderTextureMips, refusesCubeRenderTextureMips, refusesVolumeRenderTextureMips;
    bool hasVolumeRenderTextures;
    // The two deferred rendering paths (legacy deferred lighting, deferred shading): both need
    // four colour targets, depth textures and a stencil with render targets; the cameras fall
    // back to forward without them.
    bool hasLegacyDeferred = false, hasDeferredShading = false;
    // The deferred loops' depth can be sampled (on OpenGL ES through the copy they make of it):
    // a deferred camera's depth texture is taken from it, with the forward objects' depth drawn
    // in, pushed back by the extra depth offset (1, 0) where `forwardDepthOffset` is set so their
    // own pass still passes its depth test.
    bool hasSampledDeferredDepth = false, forwardDepthOffset = false;

    GlesCaps gles;
    // The driver's own version numbers; no survey reads them, so they stay 0 and 0.
    int32_t driverVersionMajor = 0, driverVersionMinor = 0;
};

// The record of this process.
GraphicsCaps& GetGraphicsCaps();
// Rebuilds the process record with the constructor's defaults (device start and tests).
void ResetGraphicsCaps();
