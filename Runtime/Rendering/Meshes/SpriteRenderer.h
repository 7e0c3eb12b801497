#pragma once
// SpriteRenderer (class 212): draws one Sprite tinted by a colour. A single draw streams the
// sprite's geometry into a chunk of the device's dynamic vertex buffer (the object matrix is
// already current); a batched run is cut into device geometry batches of at most 2048 indices
// (a larger sprite alone), each sprite placed by its entry's matrix. The sprite's texture, texel
// size and alpha texture go to the material through the renderer's own property block, and the
// alpha-split keyword is switched on the renderer's (shared) materials; both follow the sprite,
// refreshed on SetSprite and after loading.
//
// Only material slot 0 draws; another slot warns with the game object's name and draws nothing.
// Sprites in a batch carry the batch's device fence, so their arrays outlive the render thread's
// reads.
//
// Threads: main thread (loading threads only run the serializers).
// Failures: a missing sprite, or one without vertices or indices, draws nothing and has a zero
// box; a refused dynamic-buffer chunk skips the draw silently.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Services/Math/Color.h"

#include <cstdint>

class IAnimationBinding;
class Sprite;
struct SpriteVertex;

// A geometry batch takes at most this many indices from several sprites.
constexpr int kSpriteBatchMaxIndices = 2048;
// The custom animation binding of class 212 that swaps the sprite ("m_Sprite" reference curves).
constexpr int kSpriteRendererBindingType = 23;

// The vertex colour of a tint: r, g, b through the sRGB curve in linear colour space (1), alpha
// kept; packed as the vertex colour channel stores it.
uint32_t SpriteVertexColor(const ColorRGBA& color, int colorSpace);
// Vertex, Color and TexCoord0, plus Normal and Tangent when the pass's channels ask for them.
uint32_t SpriteChannelMask(uint32_t passChannels);

class SpriteRenderer : public Renderer
{
public:
    static constexpr int kClassID = kClassID_SpriteRenderer;

    SpriteRenderer(int memoryLabel, ObjectCreationMode mode);
    ~SpriteRenderer() override;

    int ClassIDOfInstance() const override { return kClassID; }
    void AwakeAfterLoad(int awakeMode) override;
    void Reset();
    void ResetWithScriptCallback() override { Reset(); }
    static const char* GetTypeString() { return "SpriteRenderer"; }
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Renderer / BaseRenderer.
    void UpdateLocalBounds() override;
    void UpdateWorldBounds() override;
    void Render(int subsetIndex, const ChannelBindingMask& channels) override;
    bool CanRenderBatched() const override { return true; }
    void RenderBatched(const RenderBatchEntry* entries, int count, const ChannelBindingMask& channels) override;

    // An equal id changes nothing; another marks the bounds and refreshes the sprite properties.
    void SetSprite(InstanceID sprite);
    InstanceID GetSprite() const { return m_Sprite.GetInstanceID(); }
    Sprite* ResolveSprite() const { return m_Sprite; }
    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color) { m_Color = color; }

    // The sprite's index and vertex counts; false (both 0) without a sprite or geometry.
    bool GetGeometryCounts(int& indexCount, int& vertexCount) const;
    // The sprite's first vertex and index; both null unless both arrays have elements.
    void GetGeometryPointers(const SpriteVertex*& vertices, const uint16_t*& indices) const;

    // Writes "_MainTex", "_MainTex_TexelSize", "_AlphaTex" and "_AlphaSplitEnabled" and switches the
    // alpha-split keyword on every material slot.
    void RefreshSpriteProperties();

    // The material Reset gives slot 0 ("Sprites-Default.mat"), loaded after graphics start.
    static InstanceID GetDefaultMaterial();
    static void LoadDefaultMaterial();

private:
    void DrawSpriteRun(const RenderBatchEntry* entries, int count, int indexTotal, int vertexTotal,
                       const ChannelBindingMask& channels);

    PPtr<Sprite> m_Sprite;
    ColorRGBA m_Color;
};

// The process's sprite binding, registered with the animation module at post-initialise.
IAnimationBinding& SpriteRendererBinding();
// Registers it with the animation module when there is one (the class's post-initialise).
void RegisterSpriteRendererAnimationBinding();

// Class hooks: registration of class 212, the default material's loading after graphics
// start and the sprite animation binding.
void PublishSpriteRendererClass();

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite", 0);
    transfer.Transfer(m_Color, "m_Color", 0);
    transfer.Align();
}
