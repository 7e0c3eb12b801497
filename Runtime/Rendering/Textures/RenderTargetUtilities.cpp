/*
 * Clears, draws quads and binds surfaces on the current device. A clear goes straight to the
 * device when the viewport is the whole back buffer; otherwise it becomes a quad drawn with one
 * pass of the clear shader, whose instance id is cached here between calls. The quad functions use
 * immediate mode, where the order of pushes matters: colour and texture coordinates apply to the
 * vertices pushed after them.
 */
#include "Runtime/Rendering/Textures/RenderTargetUtilities.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"

namespace
{
// By instance id, so a destroyed shader is looked up again rather than used.
InstanceID s_ClearShader = 0;
// One pass for each value of clearFlags & 7, that is 0 to 7. A shader with any other count is
// refused, which keeps the pass index in range.
constexpr int kClearShaderPassCount = 8;

Shader* ClearShader()
{
    // The id resolves to null once the shader is gone, and the lookup below then runs again.
    if (Shader* shader = PPtr<Shader>(s_ClearShader))
        return shader;
    BuiltinResources* resources = GetBuiltinResources();
    if (resources == nullptr || !resources->IsReady())
        return nullptr;
    Shader* shader = DynamicObjectCast<Shader>(resources->GetResource(kClassID_Shader, kClearShaderName));
    // A failed lookup stores 0, so the next call tries again instead of remembering the failure.
    s_ClearShader = shader != nullptr ? shader->GetInstanceID() : 0;
    return shader;
}

// Applies the pass and answers its channel bindings; null when there is nothing to draw with.
const ChannelBindingMask* ApplyClearPass(int pass, const Tintlore::PropertySheet* properties)
{
    Shader* shader = ClearShader();
    Tintlore::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // The active index can be negative or past the end when no subshader is usable, so it is
    // checked before it indexes the vector.
    if (runtime == nullptr || runtime->activeSubShader < 0 ||
        runtime->activeSubShader >= static_cast<int>(runtime->subShaders.size()))
        return nullptr;
    Tintlore::SubShader* subShader = runtime->subShaders[runtime->activeSubShader];
    if (subShader->PassCount() != kClearShaderPassCount)
        return nullptr;
    GlobalShaderState* globals = GetGlobalShaderState();
    // The key is a hash of the current values of the properties the shader's state depends on,
    // taken from the same sheet and globals that Apply receives.
    const int32_t key = static_cast<int32_t>(Tintlore::PropertyValuesHash(
        runtime->stateProperties.data(), runtime->stateProperties.size(), properties, globals));
    return subShader->passes[pass]->Apply(key, properties, globals, shader);
}
} // namespace

void SetClearShader(Shader* shader) { s_ClearShader = shader != nullptr ? shader->GetInstanceID() : 0; }

void ClearCurrentTarget(int clearFlags, const float color[4], int stencil, const Tintlore::PropertySheet* properties,
                        float depth)
{
    GfxDevice& device = CurrentGfxDevice();
    const GfxRect viewport = device.ReadViewportRect();
    // The comparison needs an exact match. With a 1280 x 720 back buffer, a viewport of {0, 0,
    // 1280, 719} already takes the quad path.
    if (viewport == GfxRect{0, 0, device.BackBufferWidth(), device.BackBufferHeight()})
        device.ClearTarget(clearFlags, color, depth, stencil);
    else
        ClearCurrentTargetWithQuad(clearFlags, color, properties);
}

void ClearCurrentTargetWithQuad(int clearFlags, const float color[4], const Tintlore::PropertySheet* properties)
{
    // The flags choose the pass directly: colour and depth, 1 | 2, draw with pass 3. Bits above
    // the low three are dropped.
    const ChannelBindingMask* channels = ApplyClearPass(clearFlags & 7, properties);
    if (channels == nullptr)
        return;
    GfxDevice& device = CurrentGfxDevice();
    // In wireframe the quad would touch only its outlines, so the mode is switched off and the
    // caller's value put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        // The inner block ends this object's life once the quad is drawn, which restores the
        // matrices changed by the next call.
        MatrixStateSaver savedMatrices(device);
        PixelOffsetMatrix(0, device, -1.0f, 100.0f);
        device.ImmStartPrimitive(kTopologyQuads, channels);
        // Pushed once: the colour holds for all four vertices that follow.
        device.ImmPushColor(color[0], color[1], color[2], color[3]);
        device.ImmPushVertex(0.0f, 0.0f, -100.0f);
        device.ImmPushVertex(0.0f, 1.0f, -100.0f);
        device.ImmPushVertex(1.0f, 1.0f, -100.0f);
        device.ImmPushVertex(1.0f, 0.0f, -100.0f);
        device.ImmFinishPrimitive();
    }
    device.SetWireframe(wireframe);
}

void DrawTexturedQuad(GfxDevice& device, const ChannelBindingMask* channels, bool flip, float u, float v)
{
    // t0 goes to the vertices at y 0 and t1 to those at y 1. With v = 0.5, an unflipped quad runs
    // from 0 to 0.5 and a flipped one from 0.5 to 0.
    const float t0 = flip ? v : 0.0f;
    const float t1 = flip ? 0.0f : v;
    device.ImmStartPrimitive(kTopologyQuads, channels);
    device.ImmPushColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmPushTexCoordAll(0.0f, t0, 0.0f);
    device.ImmPushVertex(0.0f, 0.0f, 0.1f);
    device.ImmPushTexCoordAll(0.0f, t1, 0.0f);
    device.ImmPushVertex(0.0f, 1.0f, 0.1f);
    device.ImmPushTexCoordAll(u, t1, 0.0f);
    device.ImmPushVertex(1.0f, 1.0f, 0.1f);
    device.ImmPushTexCoordAll(u, t0, 0.0f);
    device.ImmPushVertex(1.0f, 0.0f, 0.1f);
    device.ImmFinishPrimitive();
}

void SetRenderTargetsFromSurfaces(GfxDevice& device, int count, RenderSurfaceBase* const* colors,
                                  RenderSurfaceBase* depth, int mip, int face, int flags)
{
    RenderTargetSetup setup = {};
    // The setup has room for eight colours, so larger counts are cut to 8 and negative ones become
    // 0.
    count = count < 0 ? 0 : count > 8 ? 8 : count;
    setup.colorCount = count;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors[i];
        setup.color[i] = surface;
        if (surface == nullptr)
            continue;
        setup.colorLoadAction[i] = surface->pendingLoadAction;
        setup.colorStoreAction[i] = surface->pendingStoreAction;
        // Pending actions are good for one binding. Clearing them keeps the next binding of this
        // surface from repeating them; a null slot skips this and keeps the zeros of the empty
        // setup.
        surface->pendingLoadAction = surface->pendingStoreAction = 0;
    }
    setup.depth = depth;
    if (depth != nullptr)
    {
        setup.depthLoadAction = depth->pendingLoadAction;
        setup.depthStoreAction = depth->pendingStoreAction;
        depth->pendingLoadAction = depth->pendingStoreAction = 0;
    }
    setup.mipLevel = mip;
    setup.cubeFace = face;
    setup.flags = flags;
    device.SetRenderTargets(setup);
}
