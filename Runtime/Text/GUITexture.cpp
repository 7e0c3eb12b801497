/*
 * Turns a texture and a pixel rectangle into a quad or a nine-cell grid and draws it through the
 * dynamic vertex buffer. An element works in two stages: BuildPropertySheet puts the texture and
 * its scale into a private material copy, and RenderGUIElement refreshes that copy when the cached
 * size or mip shift is out of date, then fills vertices from the screen rectangle. DrawGUITexture
 * skips the copy and writes straight into the material it draws with. Both meet in DrawGeometry,
 * and both depend on the shared material, which is held by id and made on demand.
 */
#include "Runtime/Text/GUITexture.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Geometry/VertexData.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Cameras/CameraUtils.h"
#include "Runtime/Rendering/Environment/EffectDrawing.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Services/Logging/Logging.h"

#include <array>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kHideAndDontSave = 61;
constexpr int kGridVertices = 16;
// Nine cells of two triangles each: 9 * 6 = 54.
constexpr int kGridIndices = 54;
constexpr int kLightmapFormatNoScale = 6;

// Made on first use, forgotten by the class clean-up; the material is a hidden engine object.
InstanceID s_SharedMaterial = 0;

Material* SharedMaterial()
{
    // Looking the id up on each call means a destroyed material is simply made again instead of
    // being used through a stale pointer.
    if (Material* material = DynamicObjectCast<Material>(FindLoadedObject(s_SharedMaterial)))
        return material;
    Shader* shader = nullptr;
    BuiltinResources* resources = GetBuiltinResources();
    if (resources != nullptr && AreBuiltinResourcesInitialized())
        shader = DynamicObjectCast<Shader>(resources->GetResource(kClassID_Shader, "Internal-GUITexture.shader"));
    Material* material = Material::CreateWithShader(shader, kHideAndDontSave);
    s_SharedMaterial = material->GetInstanceID();
    return material;
}

// Drops the id only and does not destroy the material. It runs as the class clean-up callback
// registered at the end of the file.
void ForgetSharedMaterial() { s_SharedMaterial = 0; }

constexpr std::array<uint16_t, kGridIndices> MakeGridIndices()
{
    std::array<uint16_t, kGridIndices> indices{};
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
        {
            // The lower left corner of the cell; the row above starts 4 further on. The middle
            // cell has v = 5 and gives 5, 9, 6 and 6, 9, 10. FillGrid must keep the same
            // row-by-row order.
            const uint16_t v = static_cast<uint16_t>(4 * r + c);
            const uint16_t cell[6] = {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4),
                                      uint16_t(v + 5)};
            for (uint16_t index : cell)
                indices[n++] = index;
        }
    return indices;
}
constexpr std::array<uint16_t, kGridIndices> kGridIndexList = MakeGridIndices();

float RoundEdge(float v) { return std::floor(v + 0.5f); }

// Zero and negative sizes count as powers of two, so a size that has not been cached yet never
// looks padded. 256 passes; 100 fails because 100 & 99 is 96.
bool IsPowerOfTwo(int v) { return v <= 0 || (v & (v - 1)) == 0; }

// The global mip limit matters only to textures that have mips to drop.
int MipShiftOf(const Texture& texture) { return texture.HasMipMap() ? GlobalTextureMipLimit() : 0; }

// The texture and its scale-and-offset into the material's "_MainTex"; answers the scale.
Vector2f SetMainTexture(Material& material, Texture& texture, int dataWidth, int dataHeight, int mipShift)
{
    // Static, so the name is looked up once and not on every draw.
    static const int32_t mainTex = FastPropertyName::IndexOf("_MainTex");
    const Vector2f scale = GUITextureScale(texture, dataWidth, dataHeight, mipShift);
    material.SetTexture(mainTex, &texture);
    material.SetTextureScale(mainTex, scale);
    material.SetTextureOffset(mainTex, Vector2f{0.0f, 0.0f});
    return scale;
}

// Every pass of the material over one released chunk.
void DrawChunkWithMaterial(GfxDevice& device, DynamicVBO& vbo, DynamicVBOChunk& chunk, Material& material)
{
    const int passes = material.PassCount();
    if (passes == 0)
        return;
    const Shader* shader = material.ShaderOrDefault();
    const int subShader = shader != nullptr && shader->GetRuntimeShader() != nullptr
                              ? shader->GetRuntimeShader()->activeSubShader
                              : 0;
    VertexDeclaration* declaration = device.FetchVertexDeclaration(EffectVertexLayout());
    // A pass without channels is left out; the same chunk serves all the others.
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelBindingMask* channels = material.SetPassByIndex(pass, GetGlobalShaderState(), subShader))
            vbo.DrawChunk(&chunk, *channels, declaration);
}

// Takes a chunk, lets `fill` write the vertices and indices, releases it with the counts and draws
// it with the material; a refused chunk draws nothing.
template <class Fill>
void DrawGeometry(int vertexCount, int indexCount, Material& material, Fill fill)
{
    GfxDevice& device = CurrentGfxDevice();
    DynamicVBO& vbo = device.AcquireDynamicVBO();
    DynamicVBOChunk chunk;
    if (!vbo.GetChunk(sizeof(GUITextureVertex), vertexCount, indexCount, kTopologyTriangles, &chunk) ||
        chunk.vertexData == nullptr || chunk.indexData == nullptr)
        return;
    // The callback has to write exactly the promised number of vertices and indices, because the
    // release below announces those counts. It also has to finish before the release, after which
    // the chunk is drawn.
    fill(reinterpret_cast<GUITextureVertex*>(chunk.vertexData), chunk.indexData);
    vbo.ReleaseChunk(&chunk, vertexCount, indexCount);
    DrawChunkWithMaterial(device, vbo, chunk, material);
}

void FillGrid(GUITextureVertex* out, const float xs[4], const float us[4], const float ys[4], const float vs[4],
              PackedColor32 color)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = GUITextureVertex{xs[c], ys[r], 0.0f, color, us[c], vs[r]};
}
} // namespace

// The list has static storage, so the pointer stays valid and callers do not own it.
const uint16_t* GUITextureGridIndices() { return kGridIndexList.data(); }

// The size arguments only help decide whether the texture is padded; the ratio itself comes from
// the texture. Data 100 wide in a 128-wide allocation gives 100 / 128 = 0.78125.
Vector2f GUITextureScale(const Texture& texture, int dataWidth, int dataHeight, int mipShift)
{
    const bool padded = texture.GetDimension() == kTexDim2D && (!IsPowerOfTwo(dataWidth) || !IsPowerOfTwo(dataHeight)) &&
                        !texture.AllowsNonPowerOfTwo() && texture.GetLightmapFormat() != kLightmapFormatNoScale;
    if (!padded)
        return Vector2f{1.0f, 1.0f};
    // Both sizes are shifted as integers before dividing, so the ratio fits the mip level in use:
    // at shift 3, 100 and 128 become 12 and 16, which gives 0.75.
    const int m = texture.HasMipMap() ? mipShift : 0;
    const int gpuWidth = texture.GetGpuWidth() >> m, gpuHeight = texture.GetGpuHeight() >> m;
    // A shift can bring a small allocation down to 0, and the fallback of 1 avoids the division.
    const float sx = gpuWidth < 1 ? 1.0f : static_cast<float>(texture.GetDataWidth() >> m) / static_cast<float>(gpuWidth);
    const float sy =
        gpuHeight < 1 ? 1.0f : static_cast<float>(texture.GetDataHeight() >> m) / static_cast<float>(gpuHeight);
    return Vector2f{sx, sy};
}

OLVEX_IMPLEMENT_SERIALIZE(GUITexture)

GUITexture::GUITexture(int memoryLabel, ObjectCreationMode mode)
    : GUIElement(memoryLabel, mode), m_CachedMipShift(GlobalTextureMipLimit())
{
}

void GUITexture::ResetToDefaults()
{
    // The material copy and the cached size stay as they are; with the texture cleared, nothing is
    // drawn from them.
    GUIElement::ResetToDefaults();
    m_Texture = PPtr<Texture>();
    m_Color = ColorRGBA{0.5f, 0.5f, 0.5f, 0.5f};
    m_PixelInset = Rectf{};
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeAfterLoad(int awakeMode)
{
    GUIElement::AwakeAfterLoad(awakeMode);
    // A freshly loaded element still has a cached size of 0 by 0, which counts as unpadded and
    // gives a scale of (1, 1). The first RenderGUIElement sees that the size differs and builds
    // the sheet again with the real one.
    BuildPropertySheet();
}

void GUITexture::ReleaseOnMainThread()
{
    // The element owns its copy and destroys it before the base class lets go; the shared material
    // is left alone.
    if (Material* sheet = GetSheetMaterial())
        DestroyObjectNow(sheet);
    m_Sheet = 0;
    GUIElement::ReleaseOnMainThread();
}

// Resolved from the id on each call, so callers must expect null if the copy is gone.
Material* GUITexture::GetSheetMaterial() const { return DynamicObjectCast<Material>(FindLoadedObject(m_Sheet)); }

void GUITexture::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    // The tint is not kept in the sheet: DrawElementTexture packs m_Color into the vertices. This
    // call refreshes only the texture and its scale.
    BuildPropertySheet();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture = PPtr<Texture>(texture);
    if (texture != nullptr)
    {
        // The cached values must be set before BuildPropertySheet, which computes the scale from
        // them.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipShift = MipShiftOf(*texture);
    }
    else
        m_CachedMipShift = GlobalTextureMipLimit();
    BuildPropertySheet();
}

// Creates the copy the first time and updates the same one afterwards. Without a texture it
// returns early, leaving an existing copy and the last scale unchanged.
void GUITexture::BuildPropertySheet()
{
    Material* shared = SharedMaterial();
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    Material* sheet = GetSheetMaterial();
    if (sheet == nullptr)
    {
        sheet = Material::CreateWithMaterial(shared, kHideAndDontSave);
        m_Sheet = sheet->GetInstanceID();
    }
    m_MainTextureScale = SetMainTexture(*sheet, *texture, m_CachedWidth, m_CachedHeight, m_CachedMipShift);
}

// Scale is centred on the position, then the inset moves the rectangle and adds to its size. For
// an 800-wide camera, position 0.5, scale 0.25 and an inset with x 10 and width 20, x runs from
// 310 to 530: 200 from the scale plus 20. At scale 0 the inset alone sets the size, in pixels
// around the position.
Rectf GUITexture::GetScreenRect(const Rectf& cameraPixelRect)
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* transform = go != nullptr ? static_cast<const Transform*>(go->FindTransform()) : nullptr;
    Vector3f p(0.0f, 0.0f, 0.0f), s(1.0f, 1.0f, 1.0f);
    if (transform != nullptr)
    {
        p = transform->GetWorldPosition();
        const Matrix3x3f m = transform->GetWorldScaleMatrix();
        s = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    }
    const float w = cameraPixelRect.width, h = cameraPixelRect.height;
    const float x = m_PixelInset.x + w * (p.x - s.x / 2.0f);
    const float y = m_PixelInset.y + h * (p.y - s.y / 2.0f);
    const float xMax = w * (p.x + s.x / 2.0f) + m_PixelInset.x + m_PixelInset.width;
    const float yMax = h * (p.y + s.y / 2.0f) + m_PixelInset.y + m_PixelInset.height;
    return Rectf{x, y, xMax - x, yMax - y};
}

void GUITexture::RenderGUIElement(const Rectf& cameraPixelRect)
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        return;
    const int mipShift = MipShiftOf(*texture);
    // Catches a texture resized in place, a changed global mip limit and a lost copy. It compares
    // sizes, not which texture is set, so use SetTexture to swap textures rather than writing
    // m_Texture directly.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipShift != m_CachedMipShift || GetSheetMaterial() == nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipShift = mipShift;
        BuildPropertySheet();
    }
    GfxDevice& device = CurrentGfxDevice();
    MatrixStateSaver saved(device);
    // The rectangle starts at 0, 0, so element coordinates are relative to the camera's own
    // rectangle and not to the whole screen.
    LoadPixelSpaceMatrices(device, Rectf{0.0f, 0.0f, cameraPixelRect.width, cameraPixelRect.height}, true);
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The vertices are already in pixels, so no object transform may be applied to them.
    device.LoadObjectMatrix(identity);
    DrawElementTexture(GetScreenRect(cameraPixelRect));
}

void GUITexture::DrawElementTexture(const Rectf& rect)
{
    Texture* texture = m_Texture;
    Material* sheet = GetSheetMaterial();
    if (texture == nullptr || sheet == nullptr)
        return;
    PackedColor32 color;
    ColorRGBA::ToPacked32(&color, &m_Color);
    const float texW = static_cast<float>(texture->GetDataWidth());
    const float texH = static_cast<float>(texture->GetDataHeight());
    // Both edges are rounded, not the width, so elements that share an edge still meet. X 10.4
    // with width 100 gives 10 and 110.
    const float x0 = RoundEdge(rect.x), x3 = RoundEdge(rect.x + rect.width);
    const float y0 = RoundEdge(rect.y), y3 = RoundEdge(rect.y + rect.height);
    // Borders are texels in the texture and the same number of pixels on screen, so the corners do
    // not stretch. With borders of 8, a 64-wide texture and edges 10 and 110, xs is 10, 18, 102,
    // 110 and us is 0, 0.125, 0.875, 1. A border of 0 collapses its cells to no area, so the index
    // list never changes.
    const float xs[4] = {x0, x0 + m_LeftBorder, x3 - m_RightBorder, x3};
    const float us[4] = {0.0f, m_LeftBorder / texW, 1.0f - m_RightBorder / texW, 1.0f};
    const float ys[4] = {y0, y0 + m_BottomBorder, y3 - m_TopBorder, y3};
    const float vs[4] = {0.0f, m_BottomBorder / texH, 1.0f - m_TopBorder / texH, 1.0f};
    DrawGeometry(kGridVertices, kGridIndices, *sheet, [&](GUITextureVertex* vertices, uint16_t* indices) {
        FillGrid(vertices, xs, us, ys, vs, color);
        std::memcpy(indices, kGridIndexList.data(), sizeof(kGridIndexList));
    });
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int left, int right, int top,
                    int bottom, const PackedColor32& color, Material* material)
{
    Material* shared = SharedMaterial();
    if (texture == nullptr)
    {
        OLVEX_ERROR("DrawGUITexture: texture is null");
        return;
    }
    // Whichever material is chosen has its "_MainTex", scale and offset overwritten below, and a
    // caller's material keeps those values after the draw.
    Material& m = material != nullptr ? *material : *shared;
    const float texW = static_cast<float>(texture->GetDataWidth());
    const float texH = static_cast<float>(texture->GetDataHeight());
    const float xa = RoundEdge(screenRect.x), xb = RoundEdge(screenRect.x + screenRect.width);
    const float ya = RoundEdge(screenRect.y), yb = RoundEdge(screenRect.y + screenRect.height);
    const float uLow = sourceRect.x, uHigh = sourceRect.x + sourceRect.width;
    const float vLow = sourceRect.y, vHigh = sourceRect.y + sourceRect.height;
    SetMainTexture(m, *texture, texture->GetDataWidth(), texture->GetDataHeight(), MipShiftOf(*texture));
    if (left != 0 || right != 0 || top != 0 || bottom != 0)
    {
        // The upper edge of the y-down rectangle takes the upper texture edge.
        const float xs[4] = {xa, xa + left, xb - right, xb};
        // Borders are measured from the edges of the source part, not of the texture: a source
        // starting at 0.5 with a left border of 8 on a 64-wide texture puts the second column at
        // 0.625.
        const float us[4] = {uLow, uLow + left / texW, uHigh - right / texW, uHigh};
        // Y runs down here, so the rows go from the larger value to the smaller: edges 10 and 50
        // with borders of 5 give 50, 45, 15, 10. Row 0 is then the lower edge on screen, as in
        // DrawElementTexture, and the same indices fit.
        const float ys[4] = {yb, yb - bottom, ya + top, ya};
        const float vs[4] = {vLow, vLow + bottom / texH, vHigh - top / texH, vHigh};
        DrawGeometry(kGridVertices, kGridIndices, m, [&](GUITextureVertex* vertices, uint16_t* indices) {
            FillGrid(vertices, xs, us, ys, vs, color);
            std::memcpy(indices, kGridIndexList.data(), sizeof(kGridIndexList));
        });
        return;
    }
    // Without borders one cell is enough. The corners and the index order follow the grid's
    // pattern, with 2 vertices per row instead of 4.
    DrawGeometry(4, 6, m, [&](GUITextureVertex* vertices, uint16_t* indices) {
        vertices[0] = GUITextureVertex{xa, yb, 0.0f, color, uLow, vLow};
        vertices[1] = GUITextureVertex{xb, yb, 0.0f, color, uHigh, vLow};
        vertices[2] = GUITextureVertex{xa, ya, 0.0f, color, uLow, vHigh};
        vertices[3] = GUITextureVertex{xb, ya, 0.0f, color, uHigh, vHigh};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quad, sizeof(quad));
    });
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const PackedColor32& color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int left, int right, int top, int bottom,
                    const PackedColor32& color, Material* material)
{
    // The whole texture is the source; if all four borders are 0, this still ends in the plain
    // quad.
    DrawGUITexture(screenRect, texture, Rectf{0.0f, 0.0f, 1.0f, 1.0f}, left, right, top, bottom, color, material);
}

void PublishGUITextureClass()
{
    PublishGUILayerClasses();
    PublishClassCallbacks(kClassID_GUITexture, &ProduceObject<GUITexture>, sizeof(GUITexture), nullptr, nullptr,
                          &ForgetSharedMaterial);
}
