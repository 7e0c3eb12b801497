/*
 * Gives the capability record cautious starting values and holds its single process-wide instance,
 * which is built on the first GetGraphicsCaps call and can be put back to those values.
 */
#include "Runtime/Device/GraphicsCaps.h"

#include <cstring>

GraphicsCaps::GraphicsCaps()
{
    shaderLevel = 20;
    defaultChannelSet = 4;
    videoMemoryMB = 16.0f;
    maxAnisotropy = 1;
    hasAnisoFilter = false;
    maxTextureUnits = 8;
    maxVertexTextureUnits = 1;
    maxFragmentTextureUnits = 1;
    hasVertexTextures = false;
    maxTextureSize = 256;
    maxCubemapSize = 64;
    maxRenderbufferSize = 128;
    maxRenderTargets = 1;
    usesOpenGLConventions = false;
    immediateUsesDynamicBuffer = false;
    immediateInputSlotsFrom12 = false;
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
    {
        supportsRenderTextureFormat[i] = i == kRTFormatDefault || i == kRTFormatDefaultHDR;
        supportsRandomWriteFormat[i] = false;
    }
    // Every byte of the table becomes 255.
    std::memset(formatTable, 0xFF, sizeof(formatTable));
    conservativeOption = false;
    // One sample only until a survey says more.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        renderTextureSampleMask[i] = renderTextureSrgbSampleMask[i] = 1u << 1;
    // Bit 1 stands for one sample, so each mask starts as 2.
    for (uint32_t& mask : depthSampleMask)
        mask = 1u << 1;
    hasRenderTextureMips = false;
    refusesCubeRenderTextureMips = false;
    refusesVolumeRenderTextureMips = false;
    hasVolumeRenderTextures = false;
    // Clearing by bytes works because GlesCaps holds only plain numbers, flags and pointers;
    // maxSamples must be set afterwards.
    std::memset(&gles, 0, sizeof(gles));
    gles.maxSamples = 1;
}

GraphicsCaps& GetGraphicsCaps()
{
    static GraphicsCaps s_Caps;
    return s_Caps;
}

void ResetGraphicsCaps()
{
    // Assigns into the existing object, so references obtained earlier stay valid and see the
    // defaults.
    GetGraphicsCaps() = GraphicsCaps();
}
