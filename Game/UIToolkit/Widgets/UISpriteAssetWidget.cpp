// Sections: [Properties] sprite, material, shader, border and aspect; [Shape] drawing rectangle,
// aspect and pixel snapping; [Geometry] the fill.
#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector4;
} // namespace

OLX_REGISTER(UISpriteAssetWidget, "", rt::kGameImageName)
{
    c.field("spriteAsset", &UISpriteAssetWidget::spriteAsset, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("material", &UISpriteAssetWidget::material, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("shader", &UISpriteAssetWidget::shader, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("borderValue", &UISpriteAssetWidget::borderValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fixedAspect", &UISpriteAssetWidget::fixedAspect, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("pixelSize", &UISpriteAssetWidget::pixelSize, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UISpriteAssetWidget::ctor);
}

// ---- [Properties] ----

void UISpriteAssetWidget::ctor()
{
    UISpriteBase::ctor();
    pixelSize = 1.0f;
    // -1 means not worked out yet; IsPremultipliedAlpha replaces it with 0 or 1.
    premultipliedState = -1;
}

void UISpriteAssetWidget::SetSpriteAsset(rt::Ref<OlvexEngine::Sprite> value)
{
    if (OlvexEngine::Object::op_Equality(spriteAsset.get(), value.get()))
        return;
    DetachFromPanel(); // while the old picture is still the one its draw call holds
    spriteAsset = value;
    // A sprite set directly drops a queued frame. OnFrameUpdate passes this very field, but value
    // is a separate reference and still holds the sprite.
    pendingSprite = nullptr;
    // Joining the panel again refills the widget with the new picture.
    RejoinPanel();
}

void UISpriteAssetWidget::SetFixedAspect(bool value)
{
    if (fixedAspect == value)
        return;
    fixedAspect = value;
    // Letterboxing narrows this region, so without the reset the old bars would stay once
    // fixedAspect is off. When it goes on, OnFrameUpdate fits the region again.
    drawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    MarkChanged();
}

void UISpriteAssetWidget::SetMaterial(rt::Ref<OlvexEngine::Material> value)
{
    if (OlvexEngine::Object::op_Equality(material.get(), value.get()))
        return;
    // The panel is left while the old material is still set. The premultiplied answer is then
    // forgotten, because the new material may bring another shader.
    DetachFromPanel();
    material = value;
    premultipliedState = -1;
    MarkChanged();
}

rt::Ref<OlvexEngine::Texture> UISpriteAssetWidget::GetMainTexture()
{
    // The sprite's own texture wins over the material's main texture, so a material can supply the
    // shader alone.
    if (Alive(spriteAsset.get()))
        return rt::Ref<OlvexEngine::Texture>(spriteAsset->get_texture().get());
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

rt::Ref<OlvexEngine::Shader> UISpriteAssetWidget::GetShader()
{
    return MaterialOrOwnShader(material, shader);
}

void UISpriteAssetWidget::SetShader(rt::Ref<OlvexEngine::Shader> value)
{
    if (OlvexEngine::Object::op_Equality(shader.get(), value.get()))
        return;
    DetachFromPanel();
    shader = value;
    // With a material the material's shader draws: the answer cannot change.
    if (!Alive(material.get()))
    {
        premultipliedState = -1;
        MarkChanged();
    }
}

bool UISpriteAssetWidget::IsPremultipliedAlpha()
{
    // SetMaterial, and SetShader when no material is alive, put this back to -1; between those
    // calls the stored answer is reused.
    if (premultipliedState == -1)
        premultipliedState = HasPremultipliedMarker(GetShader()) ? 1 : 0;
    return premultipliedState == 1;
}

void UISpriteAssetWidget::SetBorder(Vector4 value)
{
    if (StoreBorder(borderValue, value))
        MarkChanged();
}

// ---- [Shape] ----

UISpriteAssetWidget::Margins UISpriteAssetWidget::SpriteMargins()
{
    // Needs a live spriteAsset, which both callers check first. A 64 by 64 sprite packed as 60 by
    // 50 at offset (1, 4) gives left 1, bottom 4, right 64 - 60 - 1 = 3 and top 64 - 50 - 4 = 10.
    const Rect rect = spriteAsset->get_rect();
    const Rect packed = spriteAsset->get_textureRect();
    const Vector2 offset = spriteAsset->get_textureRectOffset();
    Margins m;
    m.fw = Mathf::RoundToInt32(rect.width);
    m.fh = Mathf::RoundToInt32(rect.height);
    m.padL = Mathf::RoundToInt32(offset.x);
    m.padB = Mathf::RoundToInt32(offset.y);
    m.padR = Mathf::RoundToInt32(rect.width - packed.width - offset.x);
    m.padT = Mathf::RoundToInt32(rect.height - packed.height - offset.y);
    return m;
}

UISpriteAssetWidget::Vector4 UISpriteAssetWidget::GetDrawingDimensions()
{
    const Vector2 offset = GetPivotOffset();
    const float w = float(widthValue);
    const float h = float(heightValue);
    // The rectangle is relative to the pivot: a width of 100 with a pivot offset of 0.5 runs from
    // -50 to 50.
    float x0 = -offset.x * w;
    float y0 = -offset.y * h;
    float x1 = x0 + w;
    float y1 = y0 + h;
    const int32_t type = GetSpriteType();
    if (Alive(spriteAsset.get()) && type != SpriteType::Tiled)
    {
        Margins m = SpriteMargins();
        // Simple and filled pictures scale with the widget, and their margins with them: a 64
        // pixel sprite on a width of 128 turns a margin of 3 into 6. Other types keep the factor
        // 1, so their margins stay in sprite pixels.
        float sx = 1.0f, sy = 1.0f;
        if (m.fw > 0 && m.fh > 0 && (type == SpriteType::Simple || type == SpriteType::Filled))
        {
            // An odd size leaves one more pixel empty at the top or right, to match the even size
            // SnapToPixels sets: 33 pixels on a width of 34 still draw about 33 wide.
            m.padT += m.fh & 1;
            m.padR += m.fw & 1;
            sx = w / float(m.fw);
            sy = h / float(m.fh);
        }
        const bool flipH = flipMode == FlipMode::Horizontal || flipMode == FlipMode::Both;
        const bool flipV = flipMode == FlipMode::Vertical || flipMode == FlipMode::Both;
        // A mirrored picture has its trimmed margins mirrored too, so the two sides trade places.
        x0 += float(flipH ? m.padR : m.padL) * sx;
        x1 -= float(flipH ? m.padL : m.padR) * sx;
        y0 += float(flipV ? m.padT : m.padB) * sy;
        y1 -= float(flipV ? m.padB : m.padT) * sy;
    }
    float bw = 0.0f, bh = 0.0f;
    if (!fixedAspect)
    {
        const Vector4 b = ScaledBorder();
        bw = b.x + b.z;
        bh = b.y + b.w;
    }
    const Vector4 r = drawRegion;
    // Each edge moves only over the span the borders leave free, which keeps room for both
    // borders. From 0 to 100 with borders totalling 20 and a region of 0.25 to 0.75, the edges
    // land on 20 and 80. With fixedAspect the borders count as 0 and the same region gives 25 and
    // 75.
    return Vector4(Mathf::Lerp(x0, x1 - bw, r.x), Mathf::Lerp(y0, y1 - bh, r.y), Mathf::Lerp(x0 + bw, x1, r.z),
                   Mathf::Lerp(y0 + bh, y1, r.w));
}

void UISpriteAssetWidget::OnFrameUpdate()
{
    // The swap comes before the base update and the letterboxing, so both work with the new
    // sprite.
    if (pendingSprite)
    {
        if (!OlvexEngine::Object::op_Equality(spriteAsset.get(), pendingSprite.get()))
            SetSpriteAsset(pendingSprite);
        pendingSprite = nullptr;
    }
    UISpriteBase::OnFrameUpdate();
    if (!fixedAspect || !Alive(spriteAsset.get()) || !Alive(GetMainTexture().get()))
        return;
    const Margins m = SpriteMargins();
    // The full rectangle plus its margins once more, as the picture's own proportion.
    LetterboxPicture(float(m.fw + m.padL + m.padR) / float(m.fh + m.padB + m.padT));
}

void UISpriteAssetWidget::SnapToPixels()
{
    UISpriteBase::SnapToPixels();
    const int32_t type = GetSpriteType();
    if (type == SpriteType::Tiled || !Alive(GetMainTexture().get()))
        return;
    if (type != SpriteType::Simple && type != SpriteType::Filled && HasBorder())
        return;
    if (!Alive(spriteAsset.get()))
        return;
    // The size comes from the full sprite rectangle, trimmed margins included, and odd values go
    // up by one: 33 becomes 34, 64 stays.
    const Rect rect = spriteAsset->get_rect();
    const int32_t w = Mathf::RoundToInt32(rect.width);
    const int32_t h = Mathf::RoundToInt32(rect.height);
    SetWidth(w + (w & 1));
    SetHeight(h + (h & 1));
}

// ---- [Geometry] ----

void UISpriteAssetWidget::FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols)
{
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return;
    const float tw = float(tex->get_width());
    const float th = float(tex->get_height());
    const Rect pixels = Alive(spriteAsset.get()) ? spriteAsset->get_textureRect() : Rect(0.0f, 0.0f, tw, th);
    const Vector4 b = GetBorder();
    // The border holds left, bottom, right, top: pixels at (10, 20) sized 60 by 50 with border (5,
    // 6, 7, 8) leave an inner rectangle at (15, 26) sized 48 by 36.
    const Rect innerPixels(pixels.x + b.x, pixels.y + b.y, pixels.width - b.x - b.z, pixels.height - b.y - b.w);
    // Taken before FillSprite appends, so RaiseGeometryFilled is told where this fill's vertices
    // begin.
    const int32_t first = verts->Count();
    FillSprite(verts, uvs, cols, PixelsToFractions(pixels, tw, th), PixelsToFractions(innerPixels, tw, th));
    RaiseGeometryFilled(first, verts, uvs, cols);
}
