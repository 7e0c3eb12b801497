/*
 * Draws sprites, either singly through a dynamic vertex chunk or in runs through a device geometry
 * batch. Changing the sprite or waking up refreshes a property block with its textures, and both
 * draw paths apply that block before drawing. Geometry comes from the sprite's render data at draw
 * time, so stale texture coordinates are rebuilt on the way. The batched path stamps its sprites
 * with a fence that their release waits for. The class hooks also connect sprite animation, the
 * rectangle frame source and the default material.
 */
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"

#include "Runtime/Device/Geometry/BatchVertexTransform.h"
#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Cameras/Intersection.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/AnimationBindingInterface.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <cstring>

OLVEX_IMPLEMENT_SERIALIZE(SpriteRenderer)

namespace
{
constexpr char kAlphaSplitKeyword[] = "OLVEX_ETC1_EXTERNAL_ALPHA";
constexpr uint32_t kSpriteBaseChannels = kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0;
constexpr uint32_t kSpriteOptionalChannels = kChannelMaskNormal | kChannelMaskTangent;

// Zero until LoadDefaultMaterial finds the built-in material; Reset assigns whatever it holds at
// that moment.
InstanceID s_DefaultMaterial = 0;

struct SpritePropertyNames
{
    int32_t mainTex, alphaTex, alphaSplitEnabled, mainTexTexelSize;
};

// Looked up at each refresh (a sprite change or a load, not a draw), so the ids always belong to
// the name table of the moment.
SpritePropertyNames PropertyNames()
{
    return {FastPropertyName::IndexOf("_MainTex"), FastPropertyName::IndexOf("_AlphaTex"),
            FastPropertyName::IndexOf("_AlphaSplitEnabled"), FastPropertyName::IndexOf("_MainTex_TexelSize")};
}

VertexDeclaration* SpriteDeclaration(uint32_t mask, uint32_t passChannels)
{
    return MeshVertexFormatManager::Instance().GetFormatForMask(mask)->GetVertexDeclaration(passChannels);
}

int SpriteStride(uint32_t mask)
{
    uint8_t offsets[kShaderChannelCount];
    return ComputeChannelOffsets(mask, kDefaultChannelsLayout, offsets);
}

void WriteSpriteTextureProperties(ShaderPropertyBlock& props, const SpriteRenderData& rd)
{
    const SpritePropertyNames names = PropertyNames();
    if (const Texture2D* texture = rd.texture)
    {
        props.SetTexture(names.mainTex, kTexDim2D, texture->GetTextureId());
        const float texel[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), float(texture->GetDataWidth()),
                                float(texture->GetDataHeight())};
        props.SetVector(names.mainTexTexelSize, texel);
    }
    else
    {
        // Zeros overwrite what an earlier sprite may have left in the block, so its texture does
        // not linger.
        const float none[4] = {0, 0, 0, 0};
        props.SetTexture(names.mainTex, kTexDim2D, 0);
        props.SetVector(names.mainTexTexelSize, none);
    }
    const bool split = rd.alphaTexture.GetInstanceID() != 0;
    if (split)
        if (const Texture2D* alpha = rd.alphaTexture)
            props.SetTexture(names.alphaTex, kTexDim2D, alpha->GetTextureId());
    props.SetFloat(names.alphaSplitEnabled, split ? 1.0f : 0.0f);
}

// Swaps the sprite of the bound renderer from an object-reference curve on "m_Sprite".
class SpriteRendererAnimationBinding : public IAnimationBinding
{
public:
    // The float calls are empty because ParseAttribute accepts object-reference curves and nothing
    // else.
    float GetFloatValue(const BoundValueSlot&) override { return 0.0f; }
    void SetFloatValue(const BoundValueSlot&, float) override {}
    void SetObjectValue(const BoundValueSlot& slot, int32_t instanceID) override
    {
        if (SpriteRenderer* renderer = static_cast<SpriteRenderer*>(slot.target))
            renderer->SetSprite(instanceID);
    }
    int32_t GetObjectValue(const BoundValueSlot& slot) override
    {
        const SpriteRenderer* renderer = static_cast<SpriteRenderer*>(slot.target);
        return renderer != nullptr ? renderer->GetSprite() : 0;
    }
    bool ParseAttribute(const char* attribute, bool objectReference, CurveBindingKey& key) override
    {
        if (!objectReference || attribute == nullptr || std::strcmp(attribute, "m_Sprite") != 0)
            return false;
        // One attribute is supported, so the key is a constant and the get and set calls do not
        // look at it.
        key.attribute = 0;
        return true;
    }
    int32_t BindValue(Object&, const CurveBindingKey&, void*&) override { return kClassID_Sprite; }
};

// What a rectangle added beside the renderer fits itself to: the sprite's pixels and its bounds
// around the origin. A sprite without a positive pixels-per-unit has no size to give.
bool SpriteFrameOfRenderer(Component* spriteRenderer, SpriteFrame& out)
{
    Sprite* sprite = static_cast<SpriteRenderer*>(spriteRenderer)->ResolveSprite();
    // The negated test also refuses NaN, which a plain comparison with <= 0 would let through;
    // GetLocalBounds divides by this value.
    if (sprite == nullptr || !(sprite->GetPixelsToUnits() > 0.0f))
        return false;
    out.rect = sprite->GetRect();
    out.pixelsToUnits = sprite->GetPixelsToUnits();
    const AABB bounds = sprite->GetLocalBounds(0.0f, 0.0f);
    out.boundsCenter = bounds.m_Center;
    out.boundsExtent = bounds.m_Extent;
    return true;
}

void PostInitializeSpriteRendererClass()
{
    EngineEventHooks::Instance().didInitializeEngineGraphics.Register(&SpriteRenderer::LoadDefaultMaterial);
    RegisterSpriteRendererAnimationBinding();
    SetSpriteFrameSource(&SpriteFrameOfRenderer);
}

void CleanupSpriteRendererClass()
{
    SetSpriteFrameSource(nullptr);
    EngineEventHooks::Instance().didInitializeEngineGraphics.Unregister(&SpriteRenderer::LoadDefaultMaterial);
    s_DefaultMaterial = 0;
}
} // namespace

IAnimationBinding& SpriteRendererBinding()
{
    static SpriteRendererAnimationBinding binding;
    return binding;
}

void RegisterSpriteRendererAnimationBinding()
{
    if (IAnimation* animation = AnimationInterface())
        animation->RegisterBinding(kClassID_SpriteRenderer, kSpriteRendererBindingType, &SpriteRendererBinding());
}

uint32_t SpriteVertexColor(const ColorRGBA& color, int colorSpace)
{
    ColorRGBA c = color;
    // Colour space 1 converts red, green and blue but not alpha: a grey of 0.5 becomes about 0.21,
    // while an alpha of 0.5 stays 0.5.
    if (colorSpace == 1)
    {
        c.r = GammaToLinearSpace(c.r);
        c.g = GammaToLinearSpace(c.g);
        c.b = GammaToLinearSpace(c.b);
    }
    PackedColor32 packed;
    ColorRGBA::ToPacked32(&packed, &c);
    uint32_t word;
    std::memcpy(&word, &packed, sizeof(word));
    return word;
}

// Position, colour and the first texture coordinate are in the mask whatever the pass reads;
// normal and tangent join when it asks for them, and its other channels are dropped. Stride,
// declaration and written vertices must all follow this one mask.
uint32_t SpriteChannelMask(uint32_t passChannels) { return kSpriteBaseChannels | (passChannels & kSpriteOptionalChannels); }

SpriteRenderer::SpriteRenderer(int memoryLabel, ObjectCreationMode mode)
    : Renderer(kRendererKindSprite, memoryLabel, mode), m_Color(1, 1, 1, 1)
{
    m_CastShadows = 0;
    m_ReceiveShadows = false;
    m_ReflectionProbeUsage = 0;
    m_UseLightProbes = 0;
}

SpriteRenderer::~SpriteRenderer() = default;

void SpriteRenderer::AwakeAfterLoad(int awakeMode)
{
    Renderer::AwakeAfterLoad(awakeMode);
    // Loading sets the sprite reference without going through SetSprite, so that method's two
    // follow-up steps are repeated here.
    MarkBoundsDirty();
    RefreshSpriteProperties();
}

void SpriteRenderer::Reset()
{
    // One slot, because Render draws subset 0 and refuses higher ones.
    SetMaterialCount(1);
    SetMaterial(s_DefaultMaterial, 0);
}

InstanceID SpriteRenderer::GetDefaultMaterial() { return s_DefaultMaterial; }

void SpriteRenderer::LoadDefaultMaterial()
{
    BuiltinResources* resources = GetBuiltinResources();
    Object* material = resources != nullptr && AreBuiltinResourcesInitialized()
                           ? resources->GetResource(kClassID_Material, "Sprites-Default.mat")
                           : nullptr;
    s_DefaultMaterial = material != nullptr ? material->GetInstanceID() : 0;
}

void SpriteRenderer::SetSprite(InstanceID sprite)
{
    // Comparing IDs needs no object to be resolved, so setting the same sprite again, as an
    // animation curve may do frame after frame, costs next to nothing.
    if (sprite == m_Sprite.GetInstanceID())
        return;
    m_Sprite = PPtr<Sprite>(sprite);
    MarkBoundsDirty();
    RefreshSpriteProperties();
}

void SpriteRenderer::RefreshSpriteProperties()
{
    Sprite* sprite = m_Sprite;
    // With no sprite the old block stays as it is; it goes unused, because Render and
    // GetGeometryCounts stop at a null sprite as well.
    if (sprite == nullptr)
        return;
    const SpriteRenderData& rd = sprite->GetRenderData();
    ShaderPropertyBlock& props = GetOrCreateCustomProperties();
    WriteSpriteTextureProperties(props, rd);
    // The hash must follow the last write, or it would describe the block's earlier contents.
    props.ComputeHash();
    const bool alpha = static_cast<Texture2D*>(rd.alphaTexture) != nullptr;
    // The keyword goes onto the shared material asset, as every renderer of it shares its passes.
    for (int i = 0; i < GetMaterialCount(); ++i)
        if (Material* material = PPtr<Material>(GetMaterial(i)))
        {
            if (alpha)
                material->EnableKeyword(kAlphaSplitKeyword);
            else
                material->DisableKeyword(kAlphaSplitKeyword);
        }
}

// Const for the renderer, not for the sprite: GetRenderData may rewrite the texture coordinates or
// empty a corrupt sprite here. False with zero counts means there is nothing to draw, and both
// draw paths test this before asking for pointers.
bool SpriteRenderer::GetGeometryCounts(int& indexCount, int& vertexCount) const
{
    indexCount = vertexCount = 0;
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return false;
    const SpriteRenderData& rd = sprite->GetRenderData();
    if (rd.vertices.empty() || rd.indices.empty())
        return false;
    indexCount = int(rd.indices.size());
    vertexCount = int(rd.vertices.size());
    return true;
}

void SpriteRenderer::GetGeometryPointers(const SpriteVertex*& vertices, const uint16_t*& indices) const
{
    vertices = nullptr;
    indices = nullptr;
    Sprite* sprite = m_Sprite;
    if (sprite == nullptr)
        return;
    const SpriteRenderData& rd = sprite->GetRenderData();
    if (rd.vertices.empty() || rd.indices.empty())
        return;
    // These point into the sprite's own arrays, which is why the batched path needs a fence.
    // StoredSpriteVertex adds no field to SpriteVertex, as the size assert confirms, so the array
    // can be walked as its base type.
    vertices = rd.vertices.data();
    indices = rd.indices.data();
}

void SpriteRenderer::UpdateLocalBounds()
{
    const Sprite* sprite = m_Sprite;
    m_TransformInfo.localAABB = sprite != nullptr ? sprite->GetLocalBounds(0, 0) : AABB{};
}

void SpriteRenderer::UpdateWorldBounds()
{
    if (m_TransformDirty)
    {
        // Sprites are drawn from both sides: the flipped-winding bit stays clear.
        const uint8_t type = ComputeWorldMatrix(m_TransformInfo.worldMatrix);
        // Replaces the low three bits with 2 whatever the matrix gave and keeps the higher ones:
        // 13 (binary 1101) becomes 8 + 2 = 10.
        m_TransformInfo.transformType = (uint32_t(type) & ~7u) | 2u;
    }
    if (m_BoundsDirty)
        UpdateLocalBounds();
    m_TransformInfo.worldAABB = TransformAABBByCorners(m_TransformInfo.localAABB, m_TransformInfo.worldMatrix);
}

void SpriteRenderer::Render(int subsetIndex, const ChannelBindingMask& channels)
{
    if (ResolveSprite() == nullptr)
        return;
    if (subsetIndex >= 1)
    {
        const GameObject* go = GetGameObjectPtr();
        OLVEX_WARNING_OBJECT(GetInstanceID(),
                             "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                             "reset the SpriteRenderer's material list.",
                             go != nullptr ? go->GetObjectName() : "");
        return;
    }
    int indexCount = 0, vertexCount = 0;
    if (!GetGeometryCounts(indexCount, vertexCount))
        return;
    const SpriteVertex* vertices = nullptr;
    const uint16_t* indices = nullptr;
    GetGeometryPointers(vertices, indices);
    const uint32_t mask = SpriteChannelMask(channels.channelMask);
    const int stride = SpriteStride(mask);
    GfxDevice& device = CurrentGfxDevice();
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(uint32_t(stride), uint32_t(vertexCount), uint32_t(indexCount), kTopologyTriangles, &chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    // The identity matrix leaves positions in sprite-local units, whereas the batched path hands
    // over each entry's matrix. The renderer's colour is written into the vertices, and the normal
    // and tangent flags must match the mask that gave the stride.
    TransformSpriteVertices(chunk.vertexData, Matrix4x4f().MakeIdentity(), size_t(vertexCount) * sizeof(SpriteVertex),
                            vertices, SpriteVertexColor(m_Color, CurrentColorSpace()),
                            (mask & kChannelMaskNormal) != 0, (mask & kChannelMaskTangent) != 0);
    // The chunk holds this one sprite, so the indices go in unshifted. With both arrays copied,
    // the sprite needs no fence stamp on this path.
    std::memcpy(chunk.indexData, indices, size_t(indexCount) * sizeof(uint16_t));
    vbo.ReleaseChunk(&chunk, uint32_t(vertexCount), uint32_t(indexCount));
    if (m_CustomProperties != nullptr)
        device.ApplyShaderParameterBlock(m_CustomProperties);
    vbo.DrawChunk(&chunk, channels, SpriteDeclaration(mask, channels.channelMask));
}

// Packs entries in order into runs of at most kSpriteBatchMaxIndices indices. Suppose the limit
// were 100 and the sprites had 60, 30, 24 and 120: the first two make 90 and 24 more would make
// 114, so those two are drawn and 24 opens the next run. 24 + 120 is too much again, so the third
// is drawn, and the fourth, meeting an empty run and still too large, is drawn alone.
void SpriteRenderer::RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels)
{
    int start = 0, indexTotal = 0, vertexTotal = 0;
    for (int i = 0; i < count; ++i)
    {
        const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(entries[i].renderer);
        int indices = 0, vertices = 0;
        if (!renderer->GetGeometryCounts(indices, vertices))
            continue; // stays inside the current run and draws nothing
        if (indexTotal + indices <= kSpriteBatchMaxIndices)
        {
            indexTotal += indices;
            vertexTotal += vertices;
            continue;
        }
        if (indexTotal == 0)
        {
            // A sprite larger than a batch is drawn alone.
            DrawSpriteRun(entries + i, 1, indices, vertices, channels);
            // Entries passed over before this one had no geometry, as the total was still 0, so
            // moving the start beyond them loses nothing.
            start = i + 1;
            continue;
        }
        DrawSpriteRun(entries + start, i - start, indexTotal, vertexTotal, channels);
        start = i;
        indexTotal = vertexTotal = 0;
        // This cannot loop forever: the totals are now 0, so the second look either fits the entry
        // or draws it alone.
        --i; // look at this entry again as the first of the next run
    }
    if (indexTotal != 0)
        DrawSpriteRun(entries + start, count - start, indexTotal, vertexTotal, channels);
}

// The totals must be the sums of what GetGeometryCounts reports for these entries, since the batch
// is opened with those sizes before a sprite is added. Entries without geometry may lie in the
// range and are skipped again here.
void SpriteRenderer::DrawSpriteRun(const RenderBatchEntry* entries, int count, int indexTotal, int vertexTotal,
                                   const ChannelBindingMask& channels)
{
    if (indexTotal == 0 || vertexTotal == 0)
        return;
    GfxDevice& device = CurrentGfxDevice();
    // Renderers batch together only with equal property blocks, so the first one's serves all.
    if (count > 0 && entries[0].renderer->m_CustomProperties != nullptr)
        device.ApplyShaderParameterBlock(entries[0].renderer->m_CustomProperties);
    const uint32_t mask = SpriteChannelMask(channels.channelMask);
    // Read before recording so that the sprites can be stamped with the fence that PlaceCpuFence
    // sets after the batch is closed; placing another fence in between would break that pairing.
    const uint32_t fence = device.NextCpuFence();
    device.OpenGeometryBatch(channels, int(mask), SpriteStride(mask), SpriteDeclaration(mask, channels.channelMask),
                             size_t(vertexTotal), size_t(indexTotal), kTopologyTriangles);
    const int colorSpace = CurrentColorSpace();
    for (int i = 0; i < count; ++i)
    {
        const SpriteRenderer* renderer = static_cast<const SpriteRenderer*>(entries[i].renderer);
        int indices = 0, vertices = 0;
        if (!renderer->GetGeometryCounts(indices, vertices))
            continue;
        const SpriteVertex* vertexData = nullptr;
        const uint16_t* indexData = nullptr;
        renderer->GetGeometryPointers(vertexData, indexData);
        // GetGeometryCounts has just succeeded, so the sprite resolves. The stamp is what makes
        // Sprite::ReleaseOnMainThread wait before the arrays handed to the batch go away.
        renderer->ResolveSprite()->StampRenderFence(fence);
        device.AddIndexedToGeometryBatch(entries[i].objectMatrix, vertexData, vertices, indexData, indices,
                                         int(SpriteVertexColor(renderer->m_Color, colorSpace)));
    }
    device.CloseGeometryBatch(0);
    device.PlaceCpuFence();
}

void PublishSpriteRendererClass()
{
    PublishClassCallbacks(kClassID_SpriteRenderer, &ProduceObject<SpriteRenderer>, sizeof(SpriteRenderer), nullptr,
                          &PostInitializeSpriteRendererClass, &CleanupSpriteRendererClass);
}
