/*
 * Holds what all renderers share: the starting field values, the packed sorting key and a world
 * box recomputed on demand through the concrete renderer's UpdateWorldBounds.
 */
#include "Runtime/Rendering/Meshes/BaseRenderer.h"

uint32_t MakeSortingKey(int16_t sortingLayerValue, int16_t sortingOrder)
{
    // Flipping the sign bit, like adding 0x8000 to the order, makes negative values compare lower:
    // layer -1 with order 0 gives 0x7FFF8000, below 0x80008000 for layer 0.
    uint32_t layer = (uint32_t(uint16_t(sortingLayerValue)) << 16) ^ 0x80000000u;
    uint32_t order = uint16_t(int32_t(sortingOrder) + 0x8000);
    return layer | order;
}

BaseRenderer::BaseRenderer(uint8_t rendererType)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f),
      m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f),
      m_LightmapIndex(0xFFFF),
      m_LightmapIndexDynamic(0xFFFF),
      m_RendererType(rendererType),
      m_CastShadows(1),
      m_ReceiveShadows(true),
      m_IsVisibleInScene(false),
      m_ReflectionProbeUsage(0),
      m_TransformDirty(true),
      m_BoundsDirty(true),
      m_TransformInfo{},
      m_CustomProperties(nullptr),
      m_SortingKey(MakeSortingKey(0, 0)),
      m_UseLightProbes(0),
      m_ProbeAnchor(0)
{
    m_TransformInfo.worldMatrix.MakeIdentity();
}

BaseRenderer::~BaseRenderer() = default;

void BaseRenderer::RenderBatched(const RenderBatchEntry*, int, const ChannelBindingMask&) {}

const AABB& BaseRenderer::GetWorldAABB()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        // The flags are cleared only afterwards, since UpdateWorldBounds goes by them.
        UpdateWorldBounds();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_TransformInfo.worldAABB;
}
