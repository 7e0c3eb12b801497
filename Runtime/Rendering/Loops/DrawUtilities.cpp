/*
 * Issues single draws at once on the current device, outside any batch, with the pass that is
 * already set. The mesh path swaps the camera and object matrices in, draws through DrawMeshSubset
 * and puts them back. The procedural paths check the device's capabilities first, then draw and
 * add to the frame statistics themselves.
 */
#include "Runtime/Rendering/Loops/DrawUtilities.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Logging/Logging.h"

void DrawMeshWithMatrix(const ChannelBindingMask& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int transformFlags)
{
    GfxDevice& device = CurrentGfxDevice();
    // Saved by value, because the loads below overwrite the device's matrices.
    const Matrix4x4f savedCamera = device.FetchCameraMatrix();
    const Matrix4x4f savedObject = device.FetchObjectMatrix();
    // Without a registry or a current camera the view matrix already on the device is used.
    if (CameraRegistry* registry = CameraRegistry::Instance())
        if (Camera* camera = ResolveCamera(registry->GetCurrentCamera()))
            device.LoadCameraMatrix(camera->WorldToCameraMatrix());
    device.LoadObjectMatrixAndWinding(matrix, transformFlags);
    if (subMeshIndex == -1)
    {
        for (uint32_t i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(channels, mesh, int(i), nullptr);
    }
    else
        DrawMeshSubset(channels, mesh, subMeshIndex, nullptr);
    device.LoadCameraMatrix(savedCamera);
    device.LoadObjectMatrix(savedObject);
}

void DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    // A single instance needs no instancing support, so only larger counts are refused.
    if (instanceCount > 1 && !GetGraphicsCaps().gles.hasInstancing)
    {
        OLVEX_ERROR("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    GfxDevice& device = CurrentGfxDevice();
    device.IssueProceduralDraw(topology, vertexCount, instanceCount);
    GfxDeviceStats& stats = device.GetFrameStats();
    // Six vertices with ten instances count as 60 drawn vertices but as one draw call.
    const int32_t vertices = vertexCount * instanceCount;
    ++stats.drawCalls;
    ++stats.batches;
    stats.drawnVertices += vertices;
    stats.drawnPrimitives += vertices;
    stats.batchedVertices += vertices;
}

void DrawProceduralIndirect(int topology, uint32_t buffer, int argumentsOffset)
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    if (!gles.hasInstancing || !gles.hasIndirectDraw)
    {
        OLVEX_ERROR("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    if (buffer == 0)
    {
        OLVEX_ERROR("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    GfxDevice& device = CurrentGfxDevice();
    device.IssueProceduralDrawIndirect(topology, buffer, argumentsOffset);
    GfxDeviceStats& stats = device.GetFrameStats();
    ++stats.drawCalls;
    ++stats.batches;
    // The real counts lie in the argument buffer and are not read back, so the statistics take one
    // of each.
    ++stats.drawnVertices;
    ++stats.drawnPrimitives;
    ++stats.batchedVertices;
}
