#pragma once
// BaseRenderer: what the culling and the render loops see of anything that draws. The renderer
// registry's entries point at this part; the render loops call its operations and read its
// transform block, lightmap placement, shadow flags and sorting key directly.
//
// Threads: main thread for every write. Culling jobs read the world bounds only through the
// registry's own copy, never through this object.
// Failures: none are reported here; the abstract operations belong to the concrete renderer.

#include "Services/Math/Matrix.h"
#include "Services/Math/Vector.h"

#include <cstdint>

typedef int SceneHandle; // index of a renderer's entry in the renderer registry; -1: none
typedef int32_t InstanceID;
class ShaderPropertyBlock;
struct RenderBatchEntry;
struct ChannelBindingMask;

// Renderer kinds, the byte culling sorts visible renderers by (0 to 10).
enum RendererKind : uint8_t
{
    kRendererKindNone = 0,
    kRendererKindMesh = 1,
    kRendererKindSprite = 4,
    kRendererKindCount = 11,
};

// What a culled renderer hands the render loops, copied as one block after the will-render
// pass: world matrix, world box, local box, transform type.
struct TransformInfo
{
    Matrix4x4f worldMatrix;
    AABB worldAABB;
    AABB localAABB;
    uint32_t transformType;
};
static_assert(sizeof(TransformInfo) == 116);

// The sorting key orders by layer value, then by order, both signed, as one unsigned compare.
uint32_t MakeSortingKey(int16_t sortingLayerValue, int16_t sortingOrder);

class BaseRenderer
{
public:
    explicit BaseRenderer(uint8_t rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Drawing, after the render loop has set the material pass whose input binding is `channels`.
    virtual void Render(int subsetIndex, const ChannelBindingMask& channels) = 0;
    virtual bool CanRenderBatched() const { return false; }
    virtual void RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels);

    // Visibility notices from the renderer registry.
    virtual void NotifyBecameVisible() { m_IsVisibleInScene = true; }
    virtual void NotifyBecameInvisible() { m_IsVisibleInScene = false; }

    virtual int GetLayer() const = 0;
    virtual Vector4f GetSortingDistanceBias() const { return Vector4f(); }
    virtual int GetMaterialCount() const = 0;
    virtual InstanceID GetMaterial(int index) const = 0;
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchKey() const { return 0; }
    virtual uint32_t GetShadowCasterSortKey() const { return 0; }
    // The class id of the renderer object (0 for renderers that are no object): shadow casters of
    // one material draw grouped by it.
    virtual int GetRendererClassID() const { return 0; }
    virtual int GetDrawSortValue() const { return 0; }
    // Recomputes the world box from the transform and local box as the dirty flags ask.
    virtual void UpdateWorldBounds() = 0;
    // The registry moved this renderer's entry (or forgot it: -1).
    virtual void SetSceneHandle(SceneHandle handle) { (void)handle; }

    // Refreshes the world box first when the transform or the bounds are marked dirty.
    const AABB& GetWorldAABB();
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    // The recomputation the culling's snapshot step asks for: as GetWorldAABB.
    void RefreshTransformInfoIfDirty() { GetWorldAABB(); }

    uint8_t GetRendererType() const { return m_RendererType; }
    bool IsVisibleInScene() const { return m_IsVisibleInScene; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    uint8_t GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }

    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    uint8_t m_RendererType;
    uint8_t m_CastShadows;
    bool m_ReceiveShadows;
    bool m_IsVisibleInScene;
    int32_t m_ReflectionProbeUsage;
    bool m_TransformDirty;
    bool m_BoundsDirty;
    TransformInfo m_TransformInfo; // m_TransformMatrix, m_WorldAABB, m_LocalAABB, m_TransformType
    ShaderPropertyBlock* m_CustomProperties; // owned by the concrete renderer
    uint32_t m_SortingKey;
    int32_t m_UseLightProbes;
    InstanceID m_ProbeAnchor;
    // Usage 1: the light-probe cell found last (the next walk's start); usage 2: the fixed probe.
    int32_t m_LightProbeCacheSlot = -1;
};
