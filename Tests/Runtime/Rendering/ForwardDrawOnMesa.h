#pragma once
// The renderer pixel tests on Mesa: what they need started, and one renderer drawn on the OpenGL
// ES device as the forward loop draws it (a clear, the material's first pass, pixel-space
// matrices, the renderer's matrix and its first subset, then the target read back).

#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GLES/GlesApi.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Rendering/PixelReference.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// Textures, property names, the shader language with the device's property lookups and a
// renderer registry, from construction to destruction; a device scope made after it goes first.
struct RendererWorldOnMesa
{
    RendererWorldOnMesa()
    {
        EnsureTextureWorld();
        FastPropertyName::StaticInitialize();
        InitializeShaderLanguage(nullptr);
        InstallPropertySheetLookups();
        Renderer::SetRegistry(&registry);
    }
    ~RendererWorldOnMesa()
    {
        Renderer::SetRegistry(nullptr);
        CleanupShaderLanguage(nullptr);
        FastPropertyName::StaticCleanup();
    }
    RendererRegistry registry;
};

// The size x size target's RGBA rows from the bottom; empty, with a failure, when the pass or the
// read-back fails or GL reports an error.
inline std::vector<uint8_t> DrawRendererAsTheForwardLoop(GfxDeviceGLES& device, Material& material, Renderer& renderer,
                                                         int size, const uint8_t background[4])
{
    GlobalShaderState state;
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, size, size});
    const float clear[4] = {background[0] / 255.0f, background[1] / 255.0f, background[2] / 255.0f, 1.0f};
    device.ClearTarget(7, clear, 1.0f, 0);
    std::vector<uint8_t> pixels(size_t(size) * size * 4);
    const ChannelBindingMask* channels = material.SetPassByIndex(0, &state, 0);
    bool drawn = channels != nullptr;
    if (drawn)
    {
        LoadPixelSpaceMatrices(device, size, size);
        renderer.GetWorldAABB();
        device.LoadObjectMatrix(renderer.GetTransformInfo().worldMatrix);
        renderer.Render(renderer.GetSubsetIndex(0), *channels);
        EXPECT_EQ(GL_CALL(device.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        drawn = device.ReadPixelsToImage(0, 0, size, size, pixels.data());
    }
    device.EndFrame();
    if (!drawn)
    {
        ADD_FAILURE() << "the material's pass was not set, or the target was not read back";
        pixels.clear();
    }
    return pixels;
}
