#pragma once
// Drawing "now" with the pass the caller has set: one mesh (one sub-mesh or all of them) under
// an object matrix and the current camera's view, and generated geometry without vertex
// buffers. DrawMeshSubset (Mesh.h) draws a sub-mesh with the matrices as they are.
// Threads: main thread (the current device). Failures are logged and the draw is skipped.

#include "Services/Math/Matrix.h"

#include <cstdint>

struct ChannelBindingMask;
class Mesh;

// subMeshIndex -1 draws every sub-mesh in order. The device's camera and object matrices are
// the same afterwards as before; transformFlags go to the object matrix's winding.
void DrawMeshWithMatrix(const ChannelBindingMask& channels, Mesh& mesh, const Matrix4x4f& matrix, int subMeshIndex,
                        int transformFlags = 0);
// More than one instance needs a device with instancing ("Can't do instanced
// Graphics.DrawProcedural" otherwise; the survey's instancing flag). Counts one draw call and one batch.
void DrawProcedural(int topology, int vertexCount, int instanceCount);
// The counts come from a compute buffer's arguments: needs instancing and indirect draws ("Can't
// do indirect Graphics.DrawProcedural") and a buffer ("Graphics.DrawProcedural with invalid
// buffer" for 0). Counts one draw, one batch and one of each vertex counter.
void DrawProceduralIndirect(int topology, uint32_t buffer, int argumentsOffset);
