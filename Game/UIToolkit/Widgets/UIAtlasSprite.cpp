// Sections: [Setup]; [Record] name, atlas and the cached record; [Shape] minimum size, drawing
// rectangle and pixel snapping; [Geometry] the fill.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector4;

// Keeps a widget's sprite name, its atlas and the cached record of that sprite in step, and turns
// the record into sizes, a drawing rectangle and vertices. The name and atlas setters store the
// new value and clear `cachedSprite` and `spriteResolved`, so the next request looks the sprite up
// again. GetAtlasSprite does that lookup, and SetAtlasSprite caches the result and copies the
// record's name back into `spriteName`. Border, minimum size, drawing rectangle and snapping read
// the record through GetAtlasSprite, while FillGeometry fills an empty cache by itself.
bool HasText(const rt::Ref<rt::String>& s)
{
    return s && s->Length() > 0;
}
} // namespace

OLX_REGISTER(UIAtlasSprite, "", rt::kGameImageName)
{
    c.field("atlas", &UIAtlasSprite::atlas, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("spriteName", &UIAtlasSprite::spriteName, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyFillCenter", &UIAtlasSprite::legacyFillCenter, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UIAtlasSprite::ctor);
}

// ---- [Setup] ----

void UIAtlasSprite::ctor()
{
    UISpriteBase::ctor();
    legacyFillCenter = true;
}

// Carries a stored `legacyFillCenter` of false over to `centerType`. The flag goes back to true
// first, so the conversion happens once and a later call cannot hide a centre that was chosen
// since.
void UIAtlasSprite::OnInitialize()
{
    if (!legacyFillCenter)
    {
        legacyFillCenter = true;
        centerType = SectionType::Hidden;
    }
    UISpriteBase::OnInitialize();
}

void UIAtlasSprite::OnFrameUpdate()
{
    UISpriteBase::OnFrameUpdate();
    if (changed || !spriteResolved)
    {
        // True with an empty cache makes the next GetAtlasSprite look the sprite up and then keep
        // what it finds. `changed` is set as well, for the case where only the unresolved flag led
        // here.
        spriteResolved = true;
        cachedSprite = nullptr;
        changed = true;
    }
}

// ---- [Record] ----

void UIAtlasSprite::SetSpriteName(rt::Ref<rt::String> value)
{
    if (!HasText(value))
    {
        // Null and empty count as the same name, so clearing a nameless sprite changes nothing.
        if (!HasText(spriteName))
            return;
        spriteName = sys::Str::Empty();
    }
    else
    {
        if (sys::Str::Equals(value, spriteName, sys::StringComparison::Ordinal))
            return;
        spriteName = value;
    }
    cachedSprite = nullptr;
    changed = true;
    spriteResolved = false;
}

// Swaps the atlas but keeps the sprite name, so a widget showing "card_7" shows the new atlas's
// "card_7". A nameless widget takes the name of the new atlas's first sprite; with an empty atlas
// it stays nameless.
void UIAtlasSprite::SetAtlas(rt::Ref<UISpriteAtlas> value)
{
    if (OlvexEngine::Object::op_Equality(atlas.get(), value.get()))
        return;
    DetachFromPanel();
    atlas = value;
    spriteResolved = false;
    cachedSprite = nullptr;
    if (!HasText(spriteName) && Alive(value.get()))
    {
        rt::Ref<UISpriteAtlas::SpriteList> list = value->GetSpriteList();
        if (list->get_Count() > 0)
            SetAtlasSprite(list->get_Item(0));
    }
    if (HasText(spriteName))
    {
        // Through the change path even when the name is the same.
        rt::Ref<rt::String> name = spriteName;
        // SetSpriteName returns early on an equal name, so the stored one is blanked first to
        // force the reset.
        spriteName = sys::Str::Empty();
        SetSpriteName(name);
        MarkChanged();
    }
}

// Not a plain getter: a successful lookup goes through SetAtlasSprite, which sets `changed` and
// may rewrite `spriteName`. A name the atlas lacks returns null without being cached, so the next
// call searches again.
rt::Ref<UISpriteInfo> UIAtlasSprite::GetAtlasSprite()
{
    if (!spriteResolved)
        cachedSprite = nullptr;
    else if (cachedSprite)
        return cachedSprite;
    if (!Alive(atlas.get()))
        return cachedSprite;
    if (HasText(spriteName))
    {
        rt::Ref<UISpriteInfo> found = atlas->GetSprite(spriteName);
        if (!found)
            return nullptr;
        SetAtlasSprite(found);
        return found;
    }
    // Without a name the first sprite of the atlas is adopted, and its name is stored from then
    // on.
    rt::Ref<UISpriteAtlas::SpriteList> list = atlas->GetSpriteList();
    if (list->get_Count() == 0)
        return nullptr;
    rt::Ref<UISpriteInfo> first = list->get_Item(0);
    SetAtlasSprite(first);
    return first;
}

void UIAtlasSprite::SetAtlasSprite(rt::Ref<UISpriteInfo> record)
{
    changed = true;
    spriteResolved = true;
    if (record)
    {
        cachedSprite = record;
        spriteName = record->name;
        return;
    }
    // A null record drops the cache but keeps the name of the record that was cached, so a later
    // lookup can find it again. With nothing cached the name becomes empty.
    spriteName = cachedSprite ? cachedSprite->name : sys::Str::Empty();
    cachedSprite = nullptr;
}

// Every centre type except Hidden counts as filled, so passing true leaves such a type as it is
// and only turns Hidden into Sliced.
void UIAtlasSprite::SetFillCenter(bool value)
{
    if (GetFillCenter() == value)
        return;
    centerType = value ? SectionType::Sliced : SectionType::Hidden;
    MarkChanged();
}

rt::Ref<OlvexEngine::Material> UIAtlasSprite::GetMaterial()
{
    return Alive(atlas.get()) ? atlas->GetSpriteMaterial() : nullptr;
}

bool UIAtlasSprite::IsPremultipliedAlpha()
{
    return Alive(atlas.get()) && atlas->IsPremultipliedAlpha();
}

float UIAtlasSprite::GetPixelSize()
{
    return Alive(atlas.get()) ? atlas->GetPixelSize() : 1.0f;
}

UIAtlasSprite::Vector4 UIAtlasSprite::GetBorder()
{
    rt::Ref<UISpriteInfo> r = GetAtlasSprite();
    if (!r)
        return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    // The order is left, bottom, right, top in x, y, z, w; the size methods rely on it when they
    // add x + z for the width and y + w for the height.
    return Vector4(float(r->borderLeft), float(r->borderBottom), float(r->borderRight), float(r->borderTop));
}

// ---- [Shape] ----

int32_t UIAtlasSprite::GetMinWidth()
{
    if (!HasSections())
        return UISpriteBase::GetMinWidth();
    const float ps = GetPixelSize();
    const Vector4 b = ScaledBorder();
    int32_t n = Mathf::RoundToInt32(b.x + b.z);
    if (rt::Ref<UISpriteInfo> r = GetAtlasSprite())
        n += Mathf::RoundToInt32(ps * float(r->paddingLeft + r->paddingRight));
    return EvenAtLeast(n, UISpriteBase::GetMinWidth());
}

int32_t UIAtlasSprite::GetMinHeight()
{
    if (!HasSections())
        return UISpriteBase::GetMinHeight();
    const Vector4 b = ScaledBorder();
    int32_t n = Mathf::RoundToInt32(b.y + b.w);
    if (rt::Ref<UISpriteInfo> r = GetAtlasSprite())
        n += r->paddingTop + r->paddingBottom; // unscaled, unlike the width
    return EvenAtLeast(n, UISpriteBase::GetMinHeight());
}

// Returns left, bottom, right, top relative to the pivot. A simple sprite 90 wide with paddings 4
// and 6 has a full width of 100; on a widget 200 wide with a centred pivot the scale is 2, so
// -100..100 shrinks to -92..88, which is the 90 at double size.
UIAtlasSprite::Vector4 UIAtlasSprite::GetDrawingDimensions()
{
    const Vector2 offset = GetPivotOffset();
    const float w = float(widthValue);
    const float h = float(heightValue);
    float x0 = -offset.x * w;
    float y0 = -offset.y * h;
    float x1 = x0 + w;
    float y1 = y0 + h;
    const int32_t type = GetSpriteType();
    rt::Ref<UISpriteInfo> r = GetAtlasSprite();
    if (r && type != SpriteType::Tiled)
    {
        int32_t padL = r->paddingLeft, padB = r->paddingBottom, padR = r->paddingRight, padT = r->paddingTop;
        const float ps = GetPixelSize();
        if (ps != 1.0f)
        {
            padL = Mathf::RoundToInt32(float(padL) * ps);
            padB = Mathf::RoundToInt32(float(padB) * ps);
            padR = Mathf::RoundToInt32(float(padR) * ps);
            padT = Mathf::RoundToInt32(float(padT) * ps);
        }
        const int32_t fw = padL + padR + r->width;
        const int32_t fh = padB + padT + r->height;
        float sx = 1.0f, sy = 1.0f;
        if (fw >= 1 && fh >= 1 && (type == SpriteType::Simple || type == SpriteType::Filled))
        {
            // SnapToPixels rounds an odd full size up to even; the extra unit is counted as right
            // or top padding here, so that it does not stretch the picture.
            if ((fw & 1) != 0)
                ++padR;
            if ((fh & 1) != 0)
                ++padT;
            sx = (1.0f / float(fw)) * w;
            sy = (1.0f / float(fh)) * h;
        }
        const bool flipH = flipMode == FlipMode::Horizontal || flipMode == FlipMode::Both;
        const bool flipV = flipMode == FlipMode::Vertical || flipMode == FlipMode::Both;
        // A flipped sprite is mirrored together with its empty margins, so the paddings change
        // sides.
        x0 += float(flipH ? padR : padL) * sx;
        x1 -= float(flipH ? padL : padR) * sx;
        y0 += float(flipV ? padT : padB) * sy;
        y1 -= float(flipV ? padB : padT) * sy;
    }
    float bw = 0.0f, bh = 0.0f;
    if (Alive(atlas.get()))
    {
        const Vector4 b = ScaledBorder();
        bw = b.x + b.z;
        bh = b.y + b.w;
    }
    const Vector4 r4 = drawRegion;
    // `drawRegion` holds fractions of the rectangle, and the borders are held back so that they
    // still fit when the region shrinks to nothing. For 0..100 with borders of 20 in all, a right
    // fraction of 0.5 ends at 60 and a fraction of 0 ends at 20.
    return Vector4(Mathf::Lerp(x0, x1 - bw, r4.x), Mathf::Lerp(y0, y1 - bh, r4.y), Mathf::Lerp(x0 + bw, x1, r4.z),
                   Mathf::Lerp(y0 + bh, y1, r4.w));
}

void UIAtlasSprite::SnapToPixels()
{
    rt::Ref<UISpriteInfo> r = GetAtlasSprite();
    if (!r)
        return;
    UISpriteBase::SnapToPixels();
    const int32_t type = GetSpriteType();
    if (type == SpriteType::Tiled || !Alive(GetMainTexture().get()))
        return;
    // A bordered sprite of the remaining types is meant to be stretched, so it keeps the size it
    // has.
    if (type != SpriteType::Simple && type != SpriteType::Filled && r->HasBorder())
        return;
    const float ps = GetPixelSize();
    int32_t w = Mathf::RoundToInt32(ps * float(r->width + r->paddingLeft + r->paddingRight));
    int32_t h = Mathf::RoundToInt32(ps * float(r->height + r->paddingTop + r->paddingBottom));
    // An even size keeps the edges of a centred widget on whole units: 49 becomes 50, which runs
    // from -25 to 25.
    if ((w & 1) != 0)
        ++w;
    if ((h & 1) != 0)
        ++h;
    SetWidth(w);
    SetHeight(h);
}

// ---- [Geometry] ----

void UIAtlasSprite::FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols)
{
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return;
    // Looked up directly because GetAtlasSprite would set `changed` and could rewrite the name in
    // the middle of a fill.
    if (!cachedSprite && Alive(atlas.get()))
        cachedSprite = atlas->GetSprite(spriteName);
    rt::Ref<UISpriteInfo> r = cachedSprite;
    if (!r)
        return;
    const int32_t tw = tex->get_width();
    const int32_t th = tex->get_height();
    const Rect outer(float(r->x), float(r->y), float(r->width), float(r->height));
    // The part inside the borders, in texture pixels: x 10 and width 40 with side borders of 5
    // give x 15 and width 30.
    const Rect inner(float(r->x + r->borderLeft), float(r->y + r->borderTop),
                     float(r->width - r->borderLeft - r->borderRight),
                     float(r->height - r->borderTop - r->borderBottom));
    // The lists may already hold vertices, so listeners are told where this sprite's own begin.
    const int32_t first = verts->Count();
    FillSprite(verts, uvs, cols, UIMathUtil::ToTexCoords(outer, tw, th), UIMathUtil::ToTexCoords(inner, tw, th));
    RaiseGeometryFilled(first, verts, uvs, cols);
}

// The sprite type is chosen once, from the border of the named sprite, and SetSpriteName does not
// revisit it. SetAtlas first gives the nameless new widget the atlas's first sprite, which the
// requested name then replaces.
rt::Ref<UIAtlasSprite> UITools::AddAtlasSprite(rt::Ref<GameObject> go, rt::Ref<UISpriteAtlas> atlas,
                                               rt::Ref<rt::String> name)
{
    rt::Ref<UISpriteInfo> info = Alive(atlas.get()) ? atlas->GetSprite(name) : nullptr;
    rt::Ref<UIAtlasSprite> sprite = AddWidgetChild<UIAtlasSprite>(go);
    sprite->SetSpriteType(info && info->HasBorder() ? UISpriteBase::SpriteType::Sliced : UISpriteBase::SpriteType::Simple);
    sprite->SetAtlas(atlas);
    sprite->SetSpriteName(name);
    return sprite;
}
