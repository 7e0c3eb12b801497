/*
 * Decides whether a mesh is small and complete enough to be merged on the CPU, and puts the
 * submesh index and channel mask into usable form.
 */
#include "Runtime/Rendering/MeshBatching.h"

#include "Runtime/Rendering/Mesh.h"

#include <bit>

bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxVertices)
        return false;
    // The CPU remap reads the indices: a mesh that dropped them cannot be batched.
    if (mesh.GetSharedData().m_IndexBuffer.empty())
        return false;
    // Three channels allow the full 300 vertices, four allow only 225.
    return uint32_t(std::popcount(channelMask)) * vertexCount <= kDynamicBatchMaxChannelVertices;
}

uint32_t ClampSubmeshIndex(const Mesh& mesh, int index)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0 || index < 0)
        return 0;
    return uint32_t(index) < count ? uint32_t(index) : count - 1;
}

uint32_t WidenBatchChannelMask(uint32_t channelMask)
{
    constexpr uint32_t kWidened = 0x7C;  // colour and texture coordinates 0-3
    const uint32_t bits = channelMask & kWidened;
    if (bits == 0)
        return channelMask;
    // Low and high are the lowest and highest set bits: mask 0x29 gives 0x08 and 0x20, so the gap
    // at 0x10 is filled and 0x39 returned.
    const uint32_t low = bits & (~bits + 1);
    const uint32_t high = 1u << (31 - std::countl_zero(bits));
    return channelMask | ((high - low) | high);
}
