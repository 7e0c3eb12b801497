/*
 * Places one laid-out text mesh on the screen and answers the rectangle it covers. Rendering and
 * measuring follow the same steps: choose a font, fetch the cached mesh for the current text and
 * layout fields, turn the anchor into an offset and add the transform's world position. The
 * pixel-correct flag splits both into two modes, whole pixels or viewport units scaled by the
 * transform, so a placement change in one method has to be matched in the other. The draw loop at
 * the end is a free function that relies on matrices its caller has already loaded.
 */
#include "Runtime/Text/GUIText.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/UnicodeConversion.h"
#include "Runtime/Text/TextMeshCache.h"

#include <cmath>
#include <vector>

namespace
{
// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3.
float Snap(float v) { return std::floor(v + 0.5f); }

const Transform* TransformOf(const Component& component)
{
    const GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? static_cast<const Transform*>(go->FindTransform()) : nullptr;
}

// Without a transform the element sits at the viewport origin.
Vector3f WorldPosition(const Component& component)
{
    const Transform* transform = TransformOf(component);
    return transform != nullptr ? transform->GetWorldPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

namespace TextRenderingPrivate
{
OLVEX_IMPLEMENT_SERIALIZE(GUIText)

void GUIText::ResetToDefaults()
{
    // Only the layout fields are reset here; text, font, material, size, style, colour and the
    // rich-text flag keep their values.
    GUIElement::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f{0.0f, 0.0f};
}

// The pair comes back complete or wholly null. A missing half is filled separately: a material
// without a font is paired with the built-in font, and a font without any material keeps its
// glyphs and borrows the built-in font's material.
std::pair<Font*, Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font;
    Material* material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return {font, material};
    Font* fallback = BuiltinDefaultFont();
    if (fallback == nullptr)
    {
        OLVEX_LOG("Couldn't load default font!");
        return {nullptr, nullptr};
    }
    Material* fallbackMaterial = fallback->m_DefaultMaterial;
    if (fallbackMaterial == nullptr)
    {
        OLVEX_LOG("Couldn't load default font material!");
        return {nullptr, nullptr};
    }
    return {font != nullptr ? font : fallback, material != nullptr ? material : fallbackMaterial};
}

TextMeshCacheEntry* GUIText::GetTextMesh(Font* font)
{
    // UTF-16 never needs more units than UTF-8 needs bytes, so the byte count is enough room; the
    // extra unit keeps the buffer non-empty.
    std::vector<uint16_t> units(m_Text.size() + 1);
    unsigned count = 0;
    UTF8ToUTF16(m_Text.c_str(), static_cast<int>(m_Text.size()), units.data(), &count);
    // The leading :: is needed, because this method hides the cache's function of the same name.
    return ::GetTextMesh(units.data(), static_cast<int>(count), font, m_Anchor, m_Alignment, m_RichText,
                         m_PixelCorrect, m_Color, m_FontSize, 0.0f, m_TabSize, m_LineSpacing, 1.0f, m_FontStyle);
}

Vector2f GUIText::AnchorOffset(const TextMeshCacheEntry& entry) const
{
    return TextMeshCacheEntry::GetOffset(entry, TextRect{0.0f, 0.0f, -entry.rect.width, 2.0f * entry.rect.height});
}

float GUIText::AlignmentShift(const TextMeshCacheEntry& entry, float anchorX) const
{
    // With a width of 101 and an anchor of 0, alignment 1 shifts by 51 when pixel-correct and by
    // 50.5 otherwise; alignment 2 shifts by 101. Snapping the half keeps glyphs on whole pixels.
    const float width = entry.rect.width;
    if (m_Alignment == 1)
        return anchorX + (m_PixelCorrect ? Snap(width * 0.5f) : width * 0.5f);
    if (m_Alignment == 2)
        return anchorX + width;
    return anchorX;
}

Vector2f GUIText::TextScale(Font& font) const
{
    const Transform* transform = TransformOf(*this);
    Vector3f scale(1.0f, 1.0f, 1.0f);
    if (transform != nullptr)
    {
        // Only the diagonal is read, so what a rotated parent puts into the other cells has no
        // effect on the text.
        const Matrix3x3f m = transform->GetWorldScaleMatrix();
        scale = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    }
    const float k = font.m_PixelScale * 0.05f;
    // Y is negated because the text mesh grows downwards while the viewport grows upwards. A pixel
    // scale of 0.1 under a unit transform gives (0.005, -0.005).
    return Vector2f{scale.x * k, scale.y * -k};
}

void GUIText::RenderGUIElement(const Rectf& cameraPixelRect)
{
    if (m_Text.empty())
        return;
    auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    TextMeshCacheEntry* entry = GetTextMesh(font);
    if (entry == nullptr || entry->mesh == nullptr || entry->mesh->GetVertexCount() == 0)
        return;

    GfxDevice& device = CurrentGfxDevice();
    // Both branches below replace device matrices, so the saver has to be created before them and
    // live until the draw is done.
    MatrixStateSaver saved(device);
    const Vector2f anchor = AnchorOffset(*entry);
    const float shift = AlignmentShift(*entry, anchor.x);
    const Vector3f position = WorldPosition(*this);
    Matrix4x4f matrix;
    matrix.MakeIdentity();
    if (m_PixelCorrect)
    {
        LoadPixelSpaceMatrices(device, Rectf{0.0f, 0.0f, cameraPixelRect.width, cameraPixelRect.height}, false);
        // The sum is rounded once, after the offset is added: position 0.5 in an 801-pixel camera
        // with no offset lands on 401.
        const float px = std::floor(position.x * cameraPixelRect.width + m_PixelOffset.x + 0.5f);
        const float py = std::floor(position.y * cameraPixelRect.height + m_PixelOffset.y + 0.5f);
        matrix.Translate(Vector3f(px, py, 0.0f));
        matrix.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        matrix.Translate(Vector3f(shift, -anchor.y, 0.0f));
    }
    else
    {
        // This projection makes one unit the whole viewport, so the transform's position is used
        // as it is. The pixel offset plays no part in this mode, here or in GetScreenRect.
        Matrix4x4f projection;
        projection.MakeOrthographic(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.LoadProjMatrix(projection);
        const Vector2f s = TextScale(*font);
        matrix.Translate(Vector3f(position.x + shift * s.x, position.y - anchor.y * s.y, 0.0f));
        matrix.Scale(Vector3f(s.x, s.y, 1.0f));
    }
    // All placement lives in this matrix; the cached mesh keeps its own text units and is not
    // rewritten when the element moves.
    device.LoadCameraMatrix(matrix);

    DrawTextMeshWithMaterial(*entry->mesh, *material);
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf{};
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf{};
    TextMeshCacheEntry* entry = GetTextMesh(font);
    ScreenManager* screen = ScreenManagerInstanceOrNull();
    if (entry == nullptr || screen == nullptr)
        return Rectf{};
    const float sw = static_cast<float>(screen->Width()), sh = static_cast<float>(screen->Height());
    const Vector2f anchor = AnchorOffset(*entry);
    const Vector3f position = WorldPosition(*this);
    const float width = entry->rect.width, height = entry->rect.height;
    // The text hangs below its point: with no anchor offset, position 0.5 on a 600-pixel screen
    // and a height of 20, it covers y 280 to 300.
    if (m_PixelCorrect)
        return Rectf{anchor.x + std::floor(m_PixelOffset.x + sw * position.x + 0.5f),
                     anchor.y + std::floor(sh * position.y + m_PixelOffset.y + 0.5f) - height, width, height};
    const Vector2f s = TextScale(*font);
    Rectf rect{(position.x + anchor.x * s.x) * sw, (position.y - anchor.y * s.y) * sh, width * s.x * sw,
               height * s.y * sh};
    // TextScale's negative y makes the height negative, and ContainsPoint needs a normal
    // rectangle. A y of 300 with height -60 becomes y 240 with height 60.
    if (rect.height < 0.0f)
    {
        rect.y += rect.height;
        rect.height = -rect.height;
    }
    return rect;
}
} // namespace TextRenderingPrivate

void DrawTextMeshWithMaterial(Mesh& mesh, Material& material)
{
    GfxDevice& device = CurrentGfxDevice();
    const int passes = material.PassCount();
    const Shader* shader = material.ShaderOrDefault();
    // The shader is looked into only when there is a pass to draw.
    const int subShader = passes > 0 ? shader->GetRuntimeShader()->activeSubShader : 0;
    for (int pass = 0; pass < passes; ++pass)
    {
        const ChannelBindingMask* channels = material.SetPassByIndex(pass, GetGlobalShaderState(), subShader);
        // A pass that yields no channels is skipped and the later ones still draw.
        if (channels == nullptr)
            continue;
        MeshBuffers buffers;
        if (!mesh.GetMeshBuffers(buffers, kChannelMaskVertex | kChannelMaskColor | kChannelMaskTexCoord0, nullptr, 0))
            continue;
        for (uint32_t subMesh = 0; subMesh < mesh.GetSubMeshCount(); ++subMesh)
        {
            const DrawRange range = mesh.GetSubMeshForDraw(subMesh, false);
            device.IssueBufferDraw(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1,
                                   buffers.declaration, *channels);
        }
    }
}

void PublishGUITextClass()
{
    // The base classes go first, since GUIText derives from GUIElement.
    PublishGUILayerClasses();
    PublishClassCallbacks(kClassID_GUIText, &ProduceObject<GUIText>, sizeof(GUIText), nullptr, nullptr, nullptr);
}
