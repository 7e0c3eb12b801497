// Sections: [Properties] texture, material, shader, border, rectangle and aspect; [Shape] drawing
// rectangle, aspect and pixel snapping; [Geometry] the fill.
#include "Game/UIToolkit/Widgets/UITextureWidget.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"

#include <algorithm>
#include <cstring>

namespace
{
using OlvexEngine::Mathf;
using OlvexEngine::Vector4;
} // namespace

OLX_REGISTER(UITextureWidget, "", rt::kGameImageName)
{
    c.field("uvRect", &UITextureWidget::uvRect, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("texture", &UITextureWidget::texture, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("material", &UITextureWidget::material, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("shader", &UITextureWidget::shader, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("borderValue", &UITextureWidget::borderValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fixedAspect", &UITextureWidget::fixedAspect, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UITextureWidget::ctor);
}

// ---- [Properties] ----

void UITextureWidget::ctor()
{
    UISpriteBase::ctor();
    uvRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
    // -1 stands for "not worked out yet": `IsPremultipliedAlpha` replaces it with 0 or 1 on the
    // first ask, and setters that may change the answer put -1 back.
    premultipliedState = -1;
}

rt::Ref<OlvexEngine::Texture> UITextureWidget::GetMainTexture()
{
    if (Alive(texture.get()))
        return texture;
    return Alive(material.get()) ? material->get_mainTexture() : nullptr;
}

// A draw call shared with other widgets must not have its texture or shader swapped, since that
// would change their picture too. A widget with a material is left out as well and takes the
// slower way through the panel.
bool UITextureWidget::AloneInDrawCall()
{
    return Alive(drawCall.get()) && drawCall->widgetTotal == 1 && !Alive(material.get());
}

void UITextureWidget::SetMainTexture(rt::Ref<OlvexEngine::Texture> value)
{
    if (OlvexEngine::Object::op_Equality(texture.get(), value.get()))
        return;
    if (AloneInDrawCall())
    {
        // Pictures that change every frame swap the draw call's texture instead of refilling.
        texture = value;
        drawCall->SetBatchTexture(value);
        return;
    }
    // Leaves the panel before the new value is stored, so the draw call grouped under the old
    // texture lets go of this widget. `OnFrameUpdate` in the base class joins a panel again, and
    // that join invalidates the widget so it is filled anew.
    DetachFromPanel();
    texture = value;
    premultipliedState = -1;
    MarkChanged();
}

void UITextureWidget::SetMaterial(rt::Ref<OlvexEngine::Material> value)
{
    if (OlvexEngine::Object::op_Equality(material.get(), value.get()))
        return;
    DetachFromPanel();
    material = value;
    // Material and own shader exclude each other: a live material supplies the shader, so the
    // stored one is dropped here, and `SetShader` drops the material in turn.
    shader = nullptr;
    premultipliedState = -1;
    MarkChanged();
}

rt::Ref<OlvexEngine::Shader> UITextureWidget::GetShader()
{
    return MaterialOrOwnShader(material, shader);
}

void UITextureWidget::SetShader(rt::Ref<OlvexEngine::Shader> value)
{
    if (OlvexEngine::Object::op_Equality(shader.get(), value.get()))
        return;
    if (AloneInDrawCall())
    {
        shader = value;
        drawCall->SetBatchShader(value);
        return;
    }
    DetachFromPanel();
    shader = value;
    premultipliedState = -1;
    // `GetShader` prefers the material's shader, so a material left in place would hide the one
    // just set.
    material = nullptr;
    MarkChanged();
}

bool UITextureWidget::IsPremultipliedAlpha()
{
    if (premultipliedState == -1)
    {
        rt::Ref<OlvexEngine::Material> m = GetMaterial();
        premultipliedState = HasPremultipliedMarker(Alive(m.get()) ? m->get_shader() : nullptr) ? 1 : 0;
    }
    return premultipliedState == 1;
}

void UITextureWidget::SetBorder(Vector4 value)
{
    if (StoreBorder(borderValue, value))
        MarkChanged();
}

void UITextureWidget::SetUVRect(Rect value)
{
    if (value.x == uvRect.x && value.y == uvRect.y && value.width == uvRect.width && value.height == uvRect.height)
        return;
    uvRect = value;
    MarkChanged();
}

void UITextureWidget::SetFixedAspect(bool value)
{
    if (fixedAspect == value)
        return;
    fixedAspect = value;
    // `OnFrameUpdate` narrows this region while the aspect is fixed. Without the reset a widget
    // switched back to free aspect would stay letterboxed.
    drawRegion = Vector4(0.0f, 0.0f, 1.0f, 1.0f);
    MarkChanged();
}

// ---- [Shape] ----

UITextureWidget::Vector4 UITextureWidget::GetDrawingDimensions()
{
    const Vector2 offset = GetPivotOffset();
    const float w = float(widthValue);
    const float h = float(heightValue);
    float x0 = -offset.x * w;
    float y0 = -offset.y * h;
    float x1 = x0 + w;
    float y1 = y0 + h;
    const int32_t type = GetSpriteType();
    if (Alive(texture.get()) && type != SpriteType::Tiled)
    {
        // During a fill the size read by `FillGeometry` is reused. `fillSizeKnown` is false at
        // other times, and also when the picture comes from the material, whose size need not be
        // that of `texture`.
        const int32_t tw = fillSizeKnown ? fillTextureWidth : texture->get_width();
        const int32_t th = fillSizeKnown ? fillTextureHeight : texture->get_height();
        float sx = 1.0f, sy = 1.0f;
        int32_t ox = 0, oy = 0;
        if (tw > 0 && th > 0 && (type == SpriteType::Simple || type == SpriteType::Filled))
        {
            // Widget units per texel, and one texel to give up on an odd side. A 101-texel texture
            // on a centred widget 202 wide gives sx = 2 and ox = 1, so the quad runs from -101 to
            // 99, or from -99 to 101 when flipped horizontally.
            sx = w / float(tw);
            sy = h / float(th);
            ox = tw & 1;
            oy = th & 1;
        }
        if (flipMode == FlipMode::Horizontal || flipMode == FlipMode::Both)
            x0 += sx * float(ox);
        else
            x1 -= sx * float(ox);
        if (flipMode == FlipMode::Vertical || flipMode == FlipMode::Both)
            y0 += sy * float(oy);
        else
            y1 -= sy * float(oy);
    }
    float bw = 0.0f, bh = 0.0f;
    if (!fixedAspect)
    {
        // Keeps room for both borders however far the draw region closes. With edges at -50 and
        // 50, borders adding up to 20 and a region of 0.5 to 0.5, the left side lands on -10 and
        // the right on 10: still 20 wide. With a fixed aspect the region is applied without this
        // reserve.
        const Vector4 b = GetBorder();
        bw = b.x + b.z;
        bh = b.y + b.w;
    }
    const Vector4 r = drawRegion;
    return Vector4(Mathf::Lerp(x0, x1 - bw, r.x), Mathf::Lerp(y0, y1 - bh, r.y), Mathf::Lerp(x0 + bw, x1, r.z),
                   Mathf::Lerp(y0 + bh, y1, r.w));
}

void UITextureWidget::OnFrameUpdate()
{
    UISpriteBase::OnFrameUpdate();
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!fixedAspect || !Alive(tex.get()))
        return;
    const int32_t tw = tex->get_width();
    const int32_t th = tex->get_height();
    // Odd sides are rounded up to even, the same size `SnapToPixels` gives: 101 x 50 counts as 102
    // / 50, a ratio of 2.04.
    LetterboxPicture(float(tw + (tw & 1)) / float(th + (th & 1)));
}

void UITextureWidget::SnapToPixels()
{
    UISpriteBase::SnapToPixels();
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    const int32_t type = GetSpriteType();
    if (type == SpriteType::Tiled || !Alive(tex.get()))
        return;
    // A bordered picture of the remaining types is meant to be stretched, so its size is left
    // alone and only the base class's snapping applies.
    if (type != SpriteType::Simple && type != SpriteType::Filled && HasBorder())
        return;
    const int32_t w = tex->get_width();
    const int32_t h = tex->get_height();
    // An odd texture gets an even widget, 101 becoming 102; `GetDrawingDimensions` then leaves the
    // extra unit empty, so one texel still covers one unit.
    SetWidth(w + (w & 1));
    SetHeight(h + (h & 1));
}

// ---- [Geometry] ----

void UITextureWidget::PictureFractions(int32_t textureWidth, int32_t textureHeight, Rect& outer, Rect& inner)
{
    const float tw = float(textureWidth);
    const float th = float(textureHeight);
    // Borders are in texels, so the rectangle goes to pixels before they are taken off. For a
    // 200-wide texture, `uvRect` x 0.25 and width 0.5 give pixels 50 to 150; left and right
    // borders of 10 leave 60 to 140, and the inner fractions are x 0.3 and width 0.4.
    const Rect pixels(uvRect.x * tw, uvRect.y * th, tw * uvRect.width, th * uvRect.height);
    const Vector4 b = GetBorder();
    const Rect innerPixels(pixels.x + b.x, pixels.y + b.y, pixels.width - b.x - b.z, pixels.height - b.y - b.w);
    outer = PixelsToFractions(pixels, tw, th);
    inner = PixelsToFractions(innerPixels, tw, th);
}

// `RefillColours` trusts this list to be complete: a new value that shapes the simple quad must be
// added here, or a change to it would keep the old quad on screen.
UITextureWidget::QuadInputs UITextureWidget::CurrentQuadInputs(int32_t textureWidth, int32_t textureHeight)
{
    // Everything the simple fill reads besides the colour; zeroed first so the bytes compare.
    QuadInputs in;
    std::memset(&in, 0, sizeof(in));
    in.textureWidth = textureWidth;
    in.textureHeight = textureHeight;
    in.ownTexture = Alive(texture.get()) ? 1 : 0;
    in.spriteType = GetSpriteType();
    in.flipMode = flipMode;
    in.fixedAspect = fixedAspect ? 1 : 0;
    in.pivot = pivotPoint;
    in.width = widthValue;
    in.height = heightValue;
    in.uvRect = uvRect;
    in.border = GetBorder();
    in.drawRegion = drawRegion;
    return in;
}

void UITextureWidget::FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols)
{
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return;
    const int32_t width = tex->get_width();
    const int32_t height = tex->get_height();
    Rect outer, inner;
    PictureFractions(width, height, outer, inner);
    // Fills append, so this index marks where the new vertices begin; the callback at the end
    // needs it, and only 0 allows the quad to be kept.
    const int32_t first = verts->Count();
    {
        struct SizeForFill
        {
            UITextureWidget* self;
            // Clearing the flag in a destructor covers every way out of the fill, so a later call
            // never works with a stale texture size.
            ~SizeForFill() { self->fillSizeKnown = false; }
        } scope{this};
        fillTextureWidth = width;
        fillTextureHeight = height;
        fillSizeKnown = tex.get() == texture.get();
        FillSprite(verts, uvs, cols, outer, inner);
    }
    // Kept only for this class's own simple quad filled into the widget's own lists: a derived
    // class may shape its quad from more than these inputs.
    UIMeshBuffer* g = geometry.get();
    quadKept = klass_ == StaticClass() && GetSpriteType() == SpriteType::Simple && first == 0 &&
               verts == g->vertices.get() && uvs == g->uvs.get() && cols == g->colors.get() && verts->count == 4 &&
               uvs->count == 4 && cols->count == 4;
    if (quadKept)
    {
        // Copied before the geometry-filled callback runs, so the memo holds what the fill itself
        // wrote, and later edits to the lists show up as a difference in `RefillColours`.
        KeptQuad kept;
        kept.inputs = CurrentQuadInputs(width, height);
        kept.outer = outer;
        kept.inner = inner;
        std::memcpy(kept.positions, verts->buffer->Items(), sizeof(kept.positions));
        std::memcpy(kept.uvs, uvs->buffer->Items(), sizeof(kept.uvs));
        // The byte array is reused from fill to fill and made only when absent or of another
        // length.
        if (!g->fillMemo || g->fillMemo->Length() != int32_t(sizeof(KeptQuad)))
            g->fillMemo = rt::NewArray<uint8_t>(int32_t(sizeof(KeptQuad)));
        std::memcpy(g->fillMemo->Items(), &kept, sizeof(kept));
    }
    RaiseGeometryFilled(first, verts, uvs, cols);
}

bool UITextureWidget::RefillColours()
{
    // Returning false asks `RebuildGeometry` for a full clear and fill, so each doubtful case ends
    // that way and nothing is written before the last check has passed.
    UIMeshBuffer* g = geometry.get();
    // A watched fill is always made afresh: the watcher is told of every fill and may change the
    // lists it is given.
    if (!quadKept || !g->fillMemo || GetOnGeometryFilled())
        return false;
    FastList<Vector3>* verts = g->vertices.get();
    FastList<Vector2>* uvs = g->uvs.get();
    FastList<Color32>* cols = g->colors.get();
    if (verts->count != 4 || uvs->count != 4 || cols->count != 4)
        return false;
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return false;
    const int32_t width = tex->get_width();
    const int32_t height = tex->get_height();
    const QuadInputs now = CurrentQuadInputs(width, height);
    // Same inputs, and the lists still hold what that fill wrote (nothing wrote over them since).
    KeptQuad kept;
    std::memcpy(&kept, g->fillMemo->Items(), sizeof(kept));
    // A byte comparison is stricter than a numeric one: 0.0 and -0.0 count as different, which
    // costs at most an unneeded refill.
    if (std::memcmp(&now, &kept.inputs, sizeof(now)) != 0 ||
        std::memcmp(verts->buffer->Items(), kept.positions, sizeof(kept.positions)) != 0 ||
        std::memcmp(uvs->buffer->Items(), kept.uvs, sizeof(kept.uvs)) != 0)
        return false;
    // What the fill leaves besides the lists: the same inputs give the same fractions.
    outerUV = kept.outer;
    innerUV = kept.inner;
    std::fill_n(cols->buffer->Items(), 4, ComputeDrawingColor());
    return true;
}
