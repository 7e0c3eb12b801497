#pragma once
// GL enumeration translation: every engine enumeration (compare function, blend factor, topology,
// texture format...) becomes its GL value at the point of the call. Device-dependent tables are
// built from the capability record and the API level when a GlesApi starts; entries GL cannot
// express, and reverse lookups that find nothing, hold kGlesInvalidEnum (0xBEEFBEEF).
//
// Unlike a process-wide table fixed by the first device, each GlesApi builds its own tables, so
// a later device with other capabilities gets answers that fit it.

#include "Runtime/Device/GLES/GlesTypes.h"
#include "Runtime/Device/GraphicsCaps.h"

#include <cstdint>

enum GlesEnableCap
{
    kGlesCapBlend = 0, kGlesCapColorLogicOp, kGlesCapCullFace, kGlesCapDebugOutput, kGlesCapDebugOutputSynchronous,
    kGlesCapDepthClamp, kGlesCapDepthTest, kGlesCapDither, kGlesCapFramebufferSrgb, kGlesCapLineSmooth,
    kGlesCapMultisample, kGlesCapPolygonOffsetFill, kGlesCapPolygonOffsetLine, kGlesCapPolygonOffsetPoint,
    kGlesCapPolygonSmooth, kGlesCapPrimitiveRestart, kGlesCapPrimitiveRestartFixedIndex, kGlesCapRasterizerDiscard,
    kGlesCapSampleAlphaToCoverage, kGlesCapSampleAlphaToOne, kGlesCapSampleCoverage, kGlesCapSampleShading,
    kGlesCapSampleMask, kGlesCapScissorTest, kGlesCapStencilTest, kGlesCapTextureCubeMapSeamless,
    kGlesCapProgramPointSize, kGlesCapCount
};

enum GlesBufferTarget
{
    kGlesBufferElementArray = 0, kGlesBufferArray, kGlesBufferCopyWrite, kGlesBufferCopyRead, kGlesBufferPixelPack,
    kGlesBufferPixelUnpack, kGlesBufferDispatchIndirect, kGlesBufferDrawIndirect, kGlesBufferParameter,
    kGlesBufferQuery, kGlesBufferUniform, kGlesBufferTransformFeedback, kGlesBufferShaderStorage,
    kGlesBufferAtomicCounter, kGlesBufferTargetCount
};

enum GlesShaderStage
{
    kGlesStageVertex = 0, kGlesStageTessControl, kGlesStageTessEvaluation, kGlesStageGeometry, kGlesStageFragment,
    kGlesStageCompute, kGlesStageCount
};

struct GlesTextureFormatEntry
{
    uint32_t sizedFormat, linearFormat, srgbFormat, externalFormat, externalType, flags, swizzleSet;
};
static_assert(sizeof(GlesTextureFormatEntry) == 28);

class GlesTranslationTables
{
public:
    // Builds the device-dependent tables from a surveyed record and its level.
    GlesTranslationTables(const GraphicsCaps& caps, int level);

    uint32_t FramebufferTarget(int kind) const { return m_FramebufferTargets[kind]; }
    uint32_t TextureTarget(int dimension) const { return m_TextureTargets[dimension - 2]; }
    const GlesTextureFormatEntry& TextureFormat(int format) const { return m_TextureFormats[format]; }
    uint32_t RenderTextureFormat(int format) const { return m_RenderTextureFormats[format]; }
    // The first render-texture format with this internal format, or the marker.
    uint32_t RenderTextureFormatFromGL(uint32_t internalFormat) const;
    uint32_t DepthFormat(int kind) const { return m_DepthFormats[kind]; }
    uint32_t VertexType(int format) const { return m_VertexTypes[format]; }
    uint32_t BufferTarget(int kind) const { return m_BufferTargets[kind]; }
    uint32_t ObjectLabelKind(int kind) const { return m_LabelKinds[kind]; }

    static uint32_t CompareFunction(int function);
    static uint32_t StencilOperation(int operation);
    static uint32_t BlendFactor(int factor);
    static uint32_t BlendOperation(int operation);
    static uint32_t ShaderStage(int stage);
    // The engine stage of a GL shader type, or the marker.
    static uint32_t ShaderStageFromGL(uint32_t type);
    static const char* ShaderStageName(int stage);
    static uint32_t Topology(int topology);
    static uint32_t ReadBuffer(int index);
    static uint32_t MinFilter(int filter, bool hasMips);
    static uint32_t MagFilter(int filter);
    static uint32_t Wrap(int wrap);
    static uint32_t BlitBits(int kind);
    static uint32_t EnableCap(int cap);
    static uint32_t AttributeKeyBits(int kind, int components, int type);
    static uint32_t BarrierBits(int kind);
    static const uint32_t* Swizzle(int set);

private:
    uint32_t m_FramebufferTargets[2];
    uint32_t m_TextureTargets[3];
    GlesTextureFormatEntry m_TextureFormats[kTextureFormatCount];
    uint32_t m_RenderTextureFormats[kRenderTextureFormatCount];
    uint32_t m_DepthFormats[3];
    uint32_t m_VertexTypes[5];
    uint32_t m_BufferTargets[kGlesBufferTargetCount];
    uint32_t m_LabelKinds[11];
};
static_assert(sizeof(GlesTranslationTables) == 494 * 4);
