#pragma once
// Dynamic geometry batches: small meshes, sprites and indexed vertex records transformed on the
// CPU into one chunk of the device's dynamic vertex buffer and drawn with one call. The batch is
// opened by GfxDevice::OpenGeometryBatch, filled by the Add*ToGeometryBatch slots and drawn by
// CloseGeometryBatch; only one batch can be open in the process.
//
// Threads: the device's thread only.
// Failures: a refused chunk leaves the batch closed and every add does nothing; an add that
// would pass the counts reserved at open is dropped whole rather than written past the chunk.

#include "Runtime/Device/BuiltinParams.h"
#include "Services/Math/Matrix.h"

#include <cstdint>

class VertexData;

// Writes the source indices shifted by (baseVertex - firstVertex). A strip that is not the batch's
// first piece (baseVertex not 0) starts with two stitching indices, the previous last index and
// the new first one; a strip of odd length ends with its last index twice so the next piece keeps
// its winding. Answers the number of indices written.
int RemapBatchIndices(uint16_t* destination, const uint16_t* source, int count, int firstVertex, int baseVertex,
                      bool strip);

// The indices a piece of `indexCount` source indices may take in a batch of that topology: a
// strip adds the two stitching indices and the odd repeat, quads become six per four.
int BatchIndexSpace(int topology, int indexCount);

// Primitives drawn from `count` vertices or indices of a topology (quads counted per four).
int PrimitiveCountForTopology(int topology, int count);

// Transforms vertices [firstVertex, firstVertex + vertexCount) of `vertices` into the packed batch
// layout of `channelMask`: position, normal, the other channels in channel order, tangent.
void TransformMeshIntoBatch(uint8_t* destination, const Matrix4x4f& matrix, const VertexData& vertices,
                            int firstVertex, int vertexCount, uint32_t channelMask, uint32_t transformFlags);

// The sprite renderer installs the writer slot 72 uses: it writes `vertexCount` vertices of the
// batch's layout and `indexCount` indices (already offset by firstVertex) and answers the number
// of objects it wrote.
struct SpriteBatchTarget
{
    uint8_t* vertices;
    uint16_t* indices;
    int firstVertex;
    uint32_t channelMask;
    int stride;
};
typedef int (*SpriteBatchWriter)(const void* records, const void* data, int count, const SpriteBatchTarget& target);
void SetSpriteBatchWriter(SpriteBatchWriter writer);

// Whether a batch is open (tests and callers that must not nest batches).
bool IsGeometryBatchOpen();
