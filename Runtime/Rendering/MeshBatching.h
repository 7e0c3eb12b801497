#pragma once
// The checks a run of mesh renderers passes before its meshes are merged into one dynamic
// geometry batch: small meshes only (at most 300 vertices and 900 channel x vertex products) whose
// indices are kept in memory, submesh indices clamped to what the mesh has, and the pass's channel
// mask widened so that every batched mesh writes the same packed layout.
//
// Threads: main thread (meshes are read, never written).

#include <cstdint>

class Mesh;

constexpr uint32_t kDynamicBatchMaxVertices = 300;
constexpr uint32_t kDynamicBatchMaxChannelVertices = 900;
constexpr uint32_t kDynamicBatchMaxTotalVertices = 65535;
constexpr uint32_t kDynamicBatchMaxIndices = 32000;
constexpr uint32_t kStaticBatchMaxIndices = 49152;

bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount);
// The index limited to the last submesh; 0 for a mesh without submeshes.
uint32_t ClampSubmeshIndex(const Mesh& mesh, int index);
// Among colour and the texture coordinates, sets every bit from the lowest set one to the highest.
uint32_t WidenBatchChannelMask(uint32_t channelMask);
