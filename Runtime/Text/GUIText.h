#pragma once
// GUIText: a string drawn in screen space over a camera's image by the camera's GUI layer. The
// transform's position is read as viewport coordinates (0 to 1); the text is laid out and cached
// by the text-mesh cache, placed by its anchor and alignment, and drawn with every pass of its
// material (the font's default material when it has none; the built-in "Arial.ttf" when it has
// no font).
//
// Threads: main thread only. Failures: no default font, or no material for it, is logged; the
// element then draws nothing and covers an empty rectangle.

#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUILayer.h"

#include <string>
#include <utility>

struct TextMeshCacheEntry;

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
public:
    static constexpr int kClassID = kClassID_GUIText;
    GUIText(int memoryLabel, ObjectCreationMode mode) : GUIElement(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "GUIText"; }
    void ResetToDefaults() override;
    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void RenderGUIElement(const Rectf& cameraPixelRect) override;
    Rectf GetScreenRect(const Rectf& cameraPixelRect) override;

    // Either may be null.
    std::pair<Font*, Material*> GetFontAndMaterial();
    Material* GetMaterial() { return GetFontAndMaterial().second; }
    void SetMaterial(Material* material) { m_Material = PPtr<Material>(material); }

    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    PackedColor32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;

private:
    TextMeshCacheEntry* GetTextMesh(Font* font);
    // Where the anchor puts the text origin relative to the element's point.
    Vector2f AnchorOffset(const TextMeshCacheEntry& entry) const;
    float AlignmentShift(const TextMeshCacheEntry& entry, float anchorX) const;
    Vector2f TextScale(Font& font) const;
};
} // namespace TextRenderingPrivate

using TextRenderingPrivate::GUIText;

void PublishGUITextClass();

class Mesh;
// Draws a text mesh (positions, colours, first UVs) with every pass of the material, under the
// device's current matrices. GUI text and the immediate-mode GUI share it.
void DrawTextMeshWithMaterial(Mesh& mesh, Material& material);

template <class TransferFunction>
void TextRenderingPrivate::GUIText::Transfer(TransferFunction& transfer)
{
    GUIElement::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", 2048);
    transfer.Transfer(m_Anchor, "m_Anchor", 2048);
    transfer.Transfer(m_Alignment, "m_Alignment", 2048);
    transfer.Align();
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", 0x200000);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}
