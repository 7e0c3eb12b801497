#pragma once
// GUITexture: one texture drawn in a camera's pixel space by the camera's GUI layer, placed by its
// transform (viewport units: position is the centre, scale the size) plus a pixel inset, tinted by
// a colour and stretched with fixed-size borders (nine cells, the corners keep their pixels).
// DrawGUITexture is the same drawing for any pixel rectangle, texture part, colour and material.
//
// Both draw through the shared material of the built-in "Internal-GUITexture.shader" (the error
// shader when the resources lack it) and the device's dynamic vertex buffer. Each element keeps a
// private copy of that material holding its texture and the texture's scale for padded textures.
//
// Threads: main thread only. Failures: no texture draws nothing; a refused vertex-buffer chunk
// draws nothing; DrawGUITexture with a null texture logs "DrawGUITexture: texture is null".

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture.h"
#include "Services/Math/Color.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUILayer.h"

#include <cstdint>

class Material;

// One vertex of every GUI texture draw: position (z 0), packed colour, one texture coordinate.
struct GUITextureVertex
{
    float x, y, z;
    PackedColor32 color;
    float u, v;
};
static_assert(sizeof(GUITextureVertex) == 24);

// The 54 indices of the 16-vertex grid (4 per row, row 0 at the bottom): two triangles per cell.
const uint16_t* GUITextureGridIndices();

class GUITexture : public GUIElement
{
public:
    static constexpr int kClassID = kClassID_GUITexture;
    GUITexture(int memoryLabel, ObjectCreationMode mode);
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GUITexture"; }
    void ResetToDefaults() override;
    void AwakeAfterLoad(int awakeMode) override;
    void ReleaseOnMainThread() override;
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    const ColorRGBA& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBA& color);
    Texture* GetTexture() const { return m_Texture; }
    // Null clears the texture.
    void SetTexture(Texture* texture);

    // The texture's scale last given to the element's material copy ((1, 1) before a texture).
    Vector2f GetMainTextureScale() const { return m_MainTextureScale; }
    // The element's material copy, or null before a texture was set.
    Material* GetSheetMaterial() const;

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{};
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

private:
    void BuildPropertySheet();
    void DrawElementTexture(const Rectf& rect);

    InstanceID m_Sheet = 0;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipShift = 0;
    Vector2f m_MainTextureScale{1.0f, 1.0f};
};

// Draws a texture, or the part `sourceRect` (0..1 texture units) of it, into a y-down GUI pixel
// rectangle with optional borders; `material` null uses the shared GUI texture material.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, const PackedColor32& color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const PackedColor32& color, Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, const PackedColor32& color, Material* material);

// The scale a texture padded to a larger allocation needs so that 0..1 covers its data, when the
// device cannot sample it at its own size; (1, 1) otherwise.
Vector2f GUITextureScale(const Texture& texture, int dataWidth, int dataHeight, int mipShift);

void PublishGUITextureClass();

template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", 0x800);
    transfer.Transfer(m_Color, "m_Color", 0x800);
    StoredRect inset{m_PixelInset};
    transfer.Transfer(inset, "m_PixelInset");
    m_PixelInset = inset.rect;
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}
