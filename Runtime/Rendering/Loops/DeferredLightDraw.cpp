/*
 * Draws deferred lights and reflection probes as screen quads or volume meshes on the current
 * device, and applies the states that confine them to their pixels. A marked volume follows a
 * fixed order: MarkVolumeStencil sets the marking pass, the shape is drawn with the binding it
 * returns, EnableColorWritesAfterMark turns colour back on, and then the material's pass is set
 * and its states are overridden. Setting the material's pass earlier would lose it to the marking
 * pass. The blend, raster, depth and stencil states are left as last applied; only the quad puts
 * back the matrices it changes.
 */
#include "Runtime/Rendering/Loops/DeferredLightDraw.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GfxDeviceTypes.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Loops/DeferredReflections.h"
#include "Runtime/Rendering/Loops/DrawUtilities.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"

namespace
{
// Instance ids of the volume meshes once found; 0 until then.
InstanceID s_MeshIDs[3] = {};

// The instance id is cached rather than the pointer, so a mesh that has been unloaded gives null
// instead of a dangling pointer. A failed lookup leaves the id at 0, and the next call tries
// again.
Mesh* VolumeMesh(int index, const char* name)
{
    if (s_MeshIDs[index] == 0)
        if (BuiltinResources* resources = GetBuiltinResources(); resources != nullptr && resources->IsReady())
            if (Object* mesh = resources->GetResource(kClassID_Mesh, name))
                s_MeshIDs[index] = mesh->GetInstanceID();
    return s_MeshIDs[index] != 0 ? DynamicObjectCast<Mesh>(FindLoadedObject(s_MeshIDs[index])) : nullptr;
}
} // namespace

LightVolumeMeshes LoadLightVolumeMeshes()
{
    LightVolumeMeshes meshes;
    meshes.icosahedron = VolumeMesh(0, DeferredLightShapeMesh(kDeferredShapeIcosahedron));
    meshes.icosphere = VolumeMesh(1, DeferredLightShapeMesh(kDeferredShapeIcosphere));
    meshes.pyramid = VolumeMesh(2, DeferredLightShapeMesh(kDeferredShapePyramid));
    return meshes;
}

void DrawViewportQuadWithRays(Camera& camera, const ChannelBindingMask* pass, float x0, float x1, float y0, float y1,
                              float depth)
{
    GfxDevice& device = CurrentGfxDevice();
    ViewProjectionSaver saver(device);
    Matrix4x4f ortho, identity;
    ortho.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, 0.0f, camera.GetFar());
    identity.MakeIdentity();
    device.LoadProjMatrix(ortho);
    device.LoadCameraMatrix(identity);
    const float corners[4][2] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    device.ImmStartPrimitive(kTopologyQuads, pass);
    for (const auto& corner : corners)
    {
        // The corner's point is passed on without being normalised. At one fixed depth the four
        // points lie in a plane, so linear interpolation over the quad gives the right point for
        // the pixels in between.
        const Vector3f ray = camera.ViewportToCameraPoint(corner[0], corner[1], depth);
        device.ImmPushNormal(ray.x, ray.y, ray.z);
        device.ImmPushVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmFinishPrimitive();
}

void DrawLightShape(Camera& camera, const ActiveLight& light, int shape, const Matrix4x4f& localToWorld,
                    float spotCotangent, const LightVolumeMeshes& meshes, const ChannelBindingMask* pass)
{
    Matrix4x4f matrix;
    // False means a quad shape, for which the matrix was not filled in and must not be used.
    if (!DeferredLightShapeMatrix(shape, localToWorld, light.position, spotCotangent, light.range, matrix))
    {
        const Rectf& r = light.screenRect;
        // A screen rectangle with x 0.25 and width 0.5 becomes a quad from 0.25 to 0.75.
        DrawViewportQuadWithRays(camera, pass, r.x, r.x + r.width, r.y, r.y + r.height, camera.GetNear() * 1.001f);
        return;
    }
    // Quad shapes have returned above, so the last branch can stand for the icosahedron alone.
    Mesh* mesh = shape == kDeferredShapePyramid      ? meshes.pyramid
                 : shape == kDeferredShapeIcosphere ? meshes.icosphere
                                                     : meshes.icosahedron;
    // The pass is null when MarkVolumeStencil or the material could not set one.
    if (mesh != nullptr && pass != nullptr)
        DrawMeshWithMatrix(*pass, *mesh, matrix, -1);
}

namespace
{
void ApplyBlend(GfxDevice& device, uint32_t writeMask)
{
    BlendDescription blend = DefaultBlendDescription();
    blend.writeMask = writeMask;
    blend.srcColor = blend.srcAlpha = kBlendOne;
    blend.dstColor = blend.dstAlpha = kBlendZero;
    device.ApplyBlendStateObject(device.MakeBlendStateObject(blend));
}

void ApplyRasterAndDepth(GfxDevice& device, int cull, int depthCompare)
{
    RasterDescription raster = DefaultRasterDescription();
    raster.cullMode = cull;
    device.ApplyRasterStateObject(device.MakeRasterStateObject(raster));
    DepthDescription depth = DefaultDepthDescription();
    // Lights and probes test against the scene's depth; writing their volumes into it would spoil
    // the test for the next one.
    depth.write = 0;
    depth.func = static_cast<uint8_t>(depthCompare);
    device.ApplyDepthStateObject(device.MakeDepthStateObject(depth));
}
} // namespace

const ChannelBindingMask* MarkVolumeStencil(int testBits, int baseRef)
{
    Material* material = Material::DefaultMaterialInstance();
    if (material == nullptr)
        return nullptr;
    // The pass brings its own render states, so it has to be set before the marking states that
    // replace them.
    const ChannelBindingMask* binding = material->SetPassByIndex(0, GetGlobalShaderState(), 0);
    GfxDevice& device = CurrentGfxDevice();
    ApplyBlend(device, 0);
    // Culling is off because front and back faces both count. Where the scene lies inside the
    // volume only the back face fails the depth test and the scratch bit is inverted once, to 1.
    // Where the scene lies in front, both faces fail and the bit returns to 0. Where it lies
    // behind, neither fails and the bit stays 0.
    ApplyRasterAndDepth(device, kCullOff, kFuncLEqual);
    device.ApplyStencilStateObject(device.MakeStencilStateObject(MarkVolumeStencilDescription(testBits)),
                                   testBits | baseRef);
    return binding;
}

void EnableColorWritesAfterMark() { ApplyBlend(CurrentGfxDevice(), 0xF); }

void ApplyDeferredPassStates(const DeferredLightPass& pass)
{
    GfxDevice& device = CurrentGfxDevice();
    ApplyRasterAndDepth(device, pass.cull, pass.depthCompare);
    device.ApplyStencilStateObject(
        device.MakeStencilStateObject(DeferredPassStencilDescription(pass.readMask, pass.writeMask, pass.stencilOp)),
        pass.reference);
}

void DrawDeferredProbeVolume(Camera& camera, const DeferredProbePlan& plan, Material& material, int subShader,
                             Mesh* cube, const Matrix4x4f& box, float nearPlane)
{
    if (plan.marked && cube != nullptr)
    {
        // Without test bits the compare is Always, so the reference of 128 rejects no pixel here.
        if (const ChannelBindingMask* mark = MarkVolumeStencil(0, 128))
            DrawMeshWithMatrix(*mark, *cube, box, -1);
        EnableColorWritesAfterMark();
    }
    // Set after the marking, which made the default material's pass current.
    const ChannelBindingMask* binding = material.SetPassByIndex(0, GetGlobalShaderState(), subShader);
    if (binding == nullptr)
        return;
    if (plan.asQuad)
    {
        DrawViewportQuadWithRays(camera, binding, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane * 1.001f);
        return;
    }
    // With the near plane inside the box, its front faces may be clipped away. The back faces with
    // Greater cover the pixels whose scene depth is nearer than the far side of the box.
    if (plan.inside)
        ApplyDeferredPassStates(
            DeferredLightPass{plan.reference, plan.readMask, plan.writeMask, plan.stencilOp, kCullFront, kFuncGreater, false});
    else
    {
        // The pass's own cull and depth states stand; only the probe's stencil test is added.
        GfxDevice& device = CurrentGfxDevice();
        device.ApplyStencilStateObject(
            device.MakeStencilStateObject(DeferredPassStencilDescription(plan.readMask, plan.writeMask, plan.stencilOp)),
            plan.reference);
    }
    if (cube != nullptr)
        DrawMeshWithMatrix(*binding, *cube, box, -1);
}
