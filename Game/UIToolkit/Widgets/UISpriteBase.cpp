// Sections: [Setup] defaults; [Properties] setters and minimum sizes; [Drawing] texture coordinates
// and colour; [Fills] simple, sliced and tiled; [Partial] linear and radial fills with the radial
// cut; [Advanced] nine sections stretched, tiled or hidden.
#include "Game/UIToolkit/Widgets/UISpriteBase.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"

#include <iterator>
#include <utility>

namespace
{
using OlvexEngine::Color;
using OlvexEngine::Color32;
using OlvexEngine::Mathf;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;
using Verts = FastList<Vector3>;
using Uvs = FastList<Vector2>;
using Cols = FastList<Color32>;

// An unknown flip value counts as no flip here and in FlippedVertically, which agrees with the
// default case of ComputeDrawingUVs.
bool FlippedHorizontally(int32_t flip)
{
    return flip == UISpriteBase::FlipMode::Horizontal || flip == UISpriteBase::FlipMode::Both;
}

bool FlippedVertically(int32_t flip)
{
    return flip == UISpriteBase::FlipMode::Vertical || flip == UISpriteBase::FlipMode::Both;
}

// Adds four entries to each of the three lists, so an index stands for the same vertex in all of
// them. The corners go bottom left, top left, top right, bottom right, and the arguments come in
// pairs per axis. A mirrored picture passes uL greater than uR, or vB greater than vT; the
// positions stay as they are.
void AppendQuad(Verts* verts, Uvs* uvs, Cols* cols, float x0, float x1, float y0, float y1, float uL, float uR,
                float vB, float vT, Color32 c)
{
    verts->Add(Vector3(x0, y0, 0.0f));
    verts->Add(Vector3(x0, y1, 0.0f));
    verts->Add(Vector3(x1, y1, 0.0f));
    verts->Add(Vector3(x1, y0, 0.0f));
    uvs->Add(Vector2(uL, vB));
    uvs->Add(Vector2(uL, vT));
    uvs->Add(Vector2(uR, vT));
    uvs->Add(Vector2(uR, vB));
    for (int32_t i = 0; i < 4; ++i)
        cols->Add(c);
}
// Where a tile starting at `at` ends, and the texture coordinate there: a whole tile, or the rest
// up to `end` with its coordinate interpolated; a direction that is not tiled spans to `end`.
void TileEnd(float at, float end, float step, float t0, float t1, bool tiled, float& edge, float& coord)
{
    edge = end;
    coord = t1;
    if (!tiled)
        return;
    // A tile that would pass the end is cut, and its texture is cut in the same proportion instead
    // of squeezed. With at 80, end 100 and step 40, the edge stays at 100 and the coordinate lies
    // 20 / 40 = 0.5 of the way from t0 to t1.
    if (at + step > end)
        coord = Mathf::Lerp(t0, t1, (end - at) / step);
    else
        edge = at + step;
}
} // namespace

// The private fields carry SerializeField so that the engine stores them with the object. The
// scratch arrays and the two texture rectangles are not registered: FillSprite sets them up again
// on each fill.
OLX_REGISTER(UISpriteBase, "", rt::kGameImageName)
{
    c.abstract_();
    c.field("spriteType", &UISpriteBase::spriteType, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fillDirection", &UISpriteBase::fillDirection, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fillAmount", &UISpriteBase::fillAmount, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("invertFill", &UISpriteBase::invertFill, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("flipMode", &UISpriteBase::flipMode, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("centerType", &UISpriteBase::centerType, rt::Public);
    c.field("leftEdgeType", &UISpriteBase::leftEdgeType, rt::Public);
    c.field("rightEdgeType", &UISpriteBase::rightEdgeType, rt::Public);
    c.field("bottomEdgeType", &UISpriteBase::bottomEdgeType, rt::Public);
    c.field("topEdgeType", &UISpriteBase::topEdgeType, rt::Public);
    c.ctor(&UISpriteBase::ctor);
}

// ---- [Setup] ----

void UISpriteBase::ctor()
{
    // The base constructor runs first. The fields after it are assigned directly, not through the
    // setters, so construction does not call MarkChanged.
    UIWidgetBase::ctor();
    spriteType = SpriteType::Simple;
    fillDirection = FillDirection::Radial360;
    fillAmount = 1.0f;
    flipMode = FlipMode::None;
    centerType = SectionType::Sliced;
    leftEdgeType = SectionType::Sliced;
    rightEdgeType = SectionType::Sliced;
    bottomEdgeType = SectionType::Sliced;
    topEdgeType = SectionType::Sliced;
}

// The two four-element arrays are made once and reused by later fills. Their meaning depends on
// the fill: BuildGrid stores four grid lines per axis in them, FillPartial the four corners of a
// quad. The contents therefore hold only within one fill.
void UISpriteBase::EnsureScratch()
{
    if (!scratchPositions)
        scratchPositions = rt::NewArray<Vector2>(4);
    if (!scratchUVs)
        scratchUVs = rt::NewArray<Vector2>(4);
}

// ---- [Properties] ----

void UISpriteBase::SetSpriteType(int32_t value)
{
    if (spriteType == value)
        return;
    spriteType = value;
    // Unlike the fill setters, which only set the flag, a change of type or flip goes through
    // MarkChanged. A change of type can also alter the minimum size, since HasSections depends on
    // it.
    MarkChanged();
}

void UISpriteBase::SetFlipMode(int32_t value)
{
    if (flipMode == value)
        return;
    flipMode = value;
    MarkChanged();
}

// The fill setters leave the refill to the panel's pass, so animated fills cost only the refill.
void UISpriteBase::SetFillDirection(int32_t value)
{
    if (fillDirection == value)
        return;
    fillDirection = value;
    changed = true;
}

void UISpriteBase::SetInvertFill(bool value)
{
    if (invertFill == value)
        return;
    invertFill = value;
    changed = true;
}

void UISpriteBase::SetFillAmount(float value)
{
    // Clamping comes before the comparison, so setting 1.5 on a sprite that is already full counts
    // as no change and causes no refill.
    value = Mathf::ClampUnit(value);
    if (fillAmount == value)
        return;
    fillAmount = value;
    changed = true;
}

bool UISpriteBase::HasBorder()
{
    const Vector4 b = GetBorder();
    return b.x != 0.0f || b.y != 0.0f || b.z != 0.0f || b.w != 0.0f;
}

// Only these two types keep their borders at a fixed size, so only they need a minimum size that
// leaves room for the borders. The other types get the plain minimum of 2.
bool UISpriteBase::HasSections()
{
    const int32_t type = GetSpriteType();
    return type == SpriteType::Sliced || type == SpriteType::Advanced;
}

// Rounds an odd number up to the next even one, then applies the lower limit: 7 gives 8, and 0
// with a limit of 2 gives 2. The limit is returned as it stands, so it must be even for the result
// to be even.
int32_t UISpriteBase::EvenAtLeast(int32_t n, int32_t least)
{
    if ((n & 1) != 0)
        ++n;
    return n > least ? n : least;
}

// Adds the left (x) and right (z) borders after scaling. Borders of 5 and 6 at a pixel size of 1
// give 11, which becomes 12.
int32_t UISpriteBase::GetMinWidth()
{
    const Vector4 b = ScaledBorder();
    return HasSections() ? EvenAtLeast(Mathf::RoundToInt32(b.x + b.z), 2) : 2;
}

// A live material decides the shader. Without one, the default shader is looked up by name and
// kept in the caller's reference, so the search is repeated only when that reference is no longer
// alive.
rt::Ref<OlvexEngine::Shader> UISpriteBase::MaterialOrOwnShader(const rt::Ref<OlvexEngine::Material>& material,
                                                               rt::Ref<OlvexEngine::Shader>& own)
{
    if (Alive(material.get()))
        return material->get_shader();
    if (!Alive(own.get()))
        own = OlvexEngine::Shader::Find(rt::NewStringUtf8(kUIDefaultShaderName));
    return own;
}

// The marker is searched for anywhere in the shader's name with an ordinal comparison, so case
// matters and the culture does not. A missing shader answers false.
bool UISpriteBase::HasPremultipliedMarker(const rt::Ref<OlvexEngine::Shader>& shader)
{
    return Alive(shader.get()) && sys::Str::IndexOf(shader->get_name(), rt::NewStringUtf8(kUIPremultipliedMarker), 0,
                                                    sys::StringComparison::Ordinal) >= 0;
}

// Returns whether the border was replaced. The test uses the squared distance, so changes shorter
// than about 0.00001 are ignored. The old value is then kept, which means tiny steps add up until
// together they pass the limit.
bool UISpriteBase::StoreBorder(Vector4& border, Vector4 value)
{
    const Vector4 d(value.x - border.x, value.y - border.y, value.z - border.z, value.w - border.w);
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w < 1e-10f)
        return false;
    border = value;
    return true;
}

// Centres a picture of the given width-to-height ratio by narrowing the draw region, whose values
// are fractions of the widget. The ratio and both widget sizes must be above zero, since each is
// used as a divisor.
void UISpriteBase::LetterboxPicture(float ratio)
{
    const float width = float(widthValue);
    const float height = float(heightValue);
    if (ratio < width / height)
    {
        // The widget is too wide, so equal margins go left and right. At 200 by 100 with a ratio
        // of 1, m is (200 - 100) / 200 * 0.5 = 0.25 and the picture spans 0.25 to 0.75.
        const float m = (width - height * ratio) / width * 0.5f;
        SetDrawRegion(Vector4(m, 0.0f, 1.0f - m, 1.0f));
    }
    else
    {
        // The widget is too tall or fits exactly. At 100 by 200 with a ratio of 1 the margins
        // above and below are 0.25 each; on an exact fit m is 0 and the whole widget is used.
        const float m = (height - width / ratio) / height * 0.5f;
        SetDrawRegion(Vector4(0.0f, m, 1.0f, 1.0f - m));
    }
}

// Scales the edges and does not turn y over, so a rectangle counted from the top must be converted
// by the caller. In a texture 256 wide, x 64 with width 32 becomes 0.25 with width 0.125. The
// texture sizes must not be zero.
UISpriteBase::Rect UISpriteBase::PixelsToFractions(Rect pixels, float textureWidth, float textureHeight)
{
    const float xMin = pixels.get_minX() * (1.0f / textureWidth), xMax = pixels.get_maxX() * (1.0f / textureWidth);
    const float yMin = pixels.get_minY() * (1.0f / textureHeight), yMax = pixels.get_maxY() * (1.0f / textureHeight);
    return Rect(xMin, yMin, xMax - xMin, yMax - yMin);
}

int32_t UISpriteBase::GetMinHeight()
{
    const Vector4 b = ScaledBorder();
    return HasSections() ? EvenAtLeast(Mathf::RoundToInt32(b.y + b.w), 2) : 2;
}

// ---- [Drawing] ----

Vector4 UISpriteBase::ComputeDrawingUVs() const
{
    // The result is ordered left, bottom, right, top as seen on the widget. A flip exchanges
    // texture coordinates rather than positions, so the corner order of the quad does not change.
    const float xMin = outerUV.get_minX(), xMax = outerUV.get_maxX();
    const float yMin = outerUV.get_minY(), yMax = outerUV.get_maxY();
    switch (flipMode)
    {
    case FlipMode::Horizontal:
        return Vector4(xMax, yMin, xMin, yMax);
    case FlipMode::Vertical:
        return Vector4(xMin, yMax, xMax, yMin);
    case FlipMode::Both:
        return Vector4(xMax, yMax, xMin, yMin);
    default:
        return Vector4(xMin, yMin, xMax, yMax);
    }
}

// The alpha comes from effectiveAlpha, not from the colour's own alpha. Premultiplying happens
// before the conversion to linear; as that conversion is not a straight line, exchanging the two
// steps would give other colours. Alpha itself is not converted, and the packing into bytes comes
// last so that the earlier steps keep float precision.
UISpriteBase::Color32 UISpriteBase::ComputeDrawingColor()
{
    Color c(colorValue.r, colorValue.g, colorValue.b, effectiveAlpha);
    if (IsPremultipliedAlpha())
        c = UITools::PremultiplyColor(c);
    if (OlvexEngine::QualitySettings::get_activeColorSpace() == OlvexEngine::ColorSpace(1))
    {
        c.r = Mathf::GammaToLinearSpace(c.r);
        c.g = Mathf::GammaToLinearSpace(c.g);
        c.b = Mathf::GammaToLinearSpace(c.b);
    }
    return Color32::op_Implicit(c);
}

// Same quad as AppendQuad, but from a float colour, which is converted again on each call.
// FillAdvanced draws its sections through this one.
void UISpriteBase::AddQuad(Verts* verts, Uvs* uvs, Cols* cols, float x0, float x1, float y0, float y1, float uL,
                           float uR, float vB, float vT, Color colour)
{
    AppendQuad(verts, uvs, cols, x0, x1, y0, y1, uL, uR, vB, vT, Color32::op_Implicit(colour));
}

// Reads the scratch arrays as four corners in index order. Call it only while they hold a quad;
// after BuildGrid the same entries are grid lines and would give a meaningless shape.
void UISpriteBase::AddScratchQuad(Verts* verts, Uvs* uvs, Cols* cols, Color32 c)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        const Vector2 p = (*scratchPositions)[i];
        verts->Add(Vector3(p.x, p.y, 0.0f));
        uvs->Add((*scratchUVs)[i]);
        cols->Add(c);
    }
}

// The entry point for the fills, which take no rectangles themselves: they read outerUV and
// innerUV. Both must be stored, and the scratch arrays must exist, before a fill is called,
// because BuildGrid and FillPartial use the arrays without checking them.
void UISpriteBase::FillSprite(Verts* verts, Uvs* uvs, Cols* cols, Rect outer, Rect inner)
{
    outerUV = outer;
    innerUV = inner;
    EnsureScratch();
    // By sprite type, in the order of its values; any other value adds nothing.
    using Fill = void (UISpriteBase::*)(Verts*, Uvs*, Cols*);
    static constexpr Fill kFills[] = {&UISpriteBase::FillSimple, &UISpriteBase::FillSliced, &UISpriteBase::FillTiled,
                                      &UISpriteBase::FillPartial, &UISpriteBase::FillAdvanced};
    // The table is indexed by the type's value, so a new type after Advanced needs its own entry
    // in the same position or the build stops here.
    static_assert(std::size(kFills) == SpriteType::Advanced + 1);
    const int32_t type = GetSpriteType();
    if (type >= 0 && type < int32_t(std::size(kFills)))
        (this->*kFills[type])(verts, uvs, cols);
}

// ---- [Fills] ----

void UISpriteBase::FillSimple(Verts* verts, Uvs* uvs, Cols* cols)
{
    // Draws the whole outer rectangle and ignores the borders. Both vectors are ordered left,
    // bottom, right, top, while AppendQuad wants its arguments in pairs per axis, hence the x, z,
    // y, w order below.
    const Vector4 d = GetDrawingDimensions();
    const Vector4 t = ComputeDrawingUVs();
    AppendQuad(verts, uvs, cols, d.x, d.z, d.y, d.w, t.x, t.z, t.y, t.w, ComputeDrawingColor());
}

// Hands the callback the same lists that were filled, so it can change the geometry in place.
// FillSprite does not call this; whoever calls it must do so after the fill and supply the first
// index.
void UISpriteBase::RaiseGeometryFilled(int32_t first, Verts* verts, Uvs* uvs, Cols* cols)
{
    if (PostFillCallback* filled = GetOnGeometryFilled())
        filled->Invoke(rt::Ref<UIWidgetBase>(this), first, rt::Ref<Verts>(verts), rt::Ref<Uvs>(uvs),
                                 rt::Ref<Cols>(cols));
}

// Converts the borders from sheet pixels to widget units, in the order left, bottom, right, top.
UISpriteBase::Vector4 UISpriteBase::ScaledBorder()
{
    const float ps = GetPixelSize();
    const Vector4 b = GetBorder();
    return Vector4(b.x * ps, b.y * ps, b.z * ps, b.w * ps);
}

// Afterwards entry i holds the i-th vertical line in x and the i-th horizontal line in y; the two
// halves of one entry are not a point. The fills combine entry i's x with entry j's y to get the
// nine sections.
void UISpriteBase::BuildGrid(Vector4 b, Vector4 d)
{
    // One axis at a time: lines at the edges and inside the two borders, mirrored when flipped.
    auto axis = [&](float Vector2::*along, float lo, float hi, float bLo, float bHi, float outerLo, float innerLo,
                    float innerHi, float outerHi, bool flipped) {
        Vector2* p = scratchPositions->Items();
        Vector2* t = scratchUVs->Items();
        p[0].*along = lo;
        // A flip exchanges the border sizes along with the coordinates, so each border keeps its
        // own size on the other side. From 0 to 100 with borders 10 and 4, the lines are 0, 10,
        // 96, 100, or 0, 4, 90, 100 when flipped. They stay in order only while the extent is at
        // least both borders together.
        p[1].*along = lo + (flipped ? bHi : bLo);
        p[2].*along = hi - (flipped ? bLo : bHi);
        p[3].*along = hi;
        t[0].*along = flipped ? outerHi : outerLo;
        t[1].*along = flipped ? innerHi : innerLo;
        t[2].*along = flipped ? innerLo : innerHi;
        t[3].*along = flipped ? outerLo : outerHi;
    };
    axis(&Vector2::x, d.x, d.z, b.x, b.z, outerUV.get_minX(), innerUV.get_minX(), innerUV.get_maxX(),
         outerUV.get_maxX(), FlippedHorizontally(flipMode));
    axis(&Vector2::y, d.y, d.w, b.y, b.w, outerUV.get_minY(), innerUV.get_minY(), innerUV.get_maxY(),
         outerUV.get_maxY(), FlippedVertically(flipMode));
}

void UISpriteBase::FillSliced(Verts* verts, Uvs* uvs, Cols* cols)
{
    const Vector4 b = ScaledBorder();
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f && b.w == 0.0f)
    {
        // Without borders one quad does the work of nine. This path does not look at centerType,
        // so a sprite without borders is drawn even when its centre is set to hidden.
        FillSimple(verts, uvs, cols);
        return;
    }
    const Color32 c = ComputeDrawingColor();
    BuildGrid(b, GetDrawingDimensions());
    const Vector2* p = scratchPositions->Items();
    const Vector2* t = scratchUVs->Items();
    // Columns run left to right and rows bottom to top within each column. The result is nine
    // quads, or eight with a hidden centre. Sections with no extent, from a border of zero, are
    // still added. A centre set to tiled is stretched here; only FillAdvanced tiles it.
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            if (i == 1 && j == 1 && centerType == SectionType::Hidden)
                continue;
            AppendQuad(verts, uvs, cols, p[i].x, p[i + 1].x, p[j].y, p[j + 1].y, t[i].x, t[i + 1].x, t[j].y,
                       t[j + 1].y, c);
        }
}

void UISpriteBase::FillTiled(Verts* verts, Uvs* uvs, Cols* cols)
{
    // The size of a tile depends on the texture's size, so nothing can be laid out without a
    // texture.
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return;
    const float ps = GetPixelSize();
    // The tile is the inner rectangle in widget units: a quarter of a texture 256 wide at a pixel
    // size of 1 is 64 wide.
    const float tw = innerUV.width * float(tex->get_width()) * ps;
    const float th = innerUV.height * float(tex->get_height()) * ps;
    // The loops below advance by these sizes. A size of zero would never reach the end, and a very
    // small one would add a huge number of quads.
    if (tw < 2.0f || th < 2.0f)
        return;
    const Color32 c = ComputeDrawingColor();
    const Vector4 d = GetDrawingDimensions();
    float uL = innerUV.get_minX(), uR = innerUV.get_maxX();
    float vB = innerUV.get_minY(), vT = innerUV.get_maxY();
    // The flip mirrors the picture inside each tile. The tiling itself still starts at the left
    // and bottom, so the cut tiles stay at the right and top.
    if (FlippedHorizontally(flipMode))
        std::swap(uL, uR);
    if (FlippedVertically(flipMode))
        std::swap(vB, vT);
    for (float y = d.y; y < d.w; y += th)
    {
        float top, v;
        TileEnd(y, d.w, th, vB, vT, true, top, v);
        for (float x = d.x; x < d.z; x += tw)
        {
            float right, u;
            TileEnd(x, d.z, tw, uL, uR, true, right, u);
            AppendQuad(verts, uvs, cols, x, right, y, top, uL, u, vB, v, c);
        }
    }
}

// ---- [Partial] ----

void UISpriteBase::FillPartial(Verts* verts, Uvs* uvs, Cols* cols)
{
    // Below a thousandth nothing is added, which avoids quads of practically no area.
    if (fillAmount < 0.001f)
        return;
    Vector4 d = GetDrawingDimensions();
    Vector4 t = ComputeDrawingUVs();
    const Color32 c = ComputeDrawingColor();
    const float f = fillAmount;
    // A linear fill keeps the start part (left or bottom), or the end part when inverted.
    auto shrink = [&](float& lo, float& hi, float& tLo, float& tHi) {
        // Both sizes are taken before an edge moves. They carry a sign, so flipped coordinates,
        // where tHi is below tLo, shrink correctly too. From 0 to 200 at 0.25 the kept part is 0
        // to 50, or 150 to 200 when inverted.
        const float size = (hi - lo) * f, tSize = (tHi - tLo) * f;
        if (!invertFill)
        {
            hi = lo + size;
            tHi = tLo + tSize;
        }
        else
        {
            lo = hi - size;
            tLo = tHi - tSize;
        }
    };
    if (fillDirection == FillDirection::Horizontal)
        shrink(d.x, d.z, t.x, t.z);
    else if (fillDirection == FillDirection::Vertical)
        shrink(d.y, d.w, t.y, t.w);
    Vector2* p = scratchPositions->Items();
    Vector2* q = scratchUVs->Items();
    // CutCornerRadially finds a corner's neighbours by index, so this order, bottom left, top
    // left, top right, bottom right, must not change.
    auto setQuad = [&](float x0, float x1, float y0, float y1, float uL, float uR, float vB, float vT) {
        p[0] = Vector2(x0, y0);
        p[1] = Vector2(x0, y1);
        p[2] = Vector2(x1, y1);
        p[3] = Vector2(x1, y0);
        q[0] = Vector2(uL, vB);
        q[1] = Vector2(uL, vT);
        q[2] = Vector2(uR, vT);
        q[3] = Vector2(uR, vB);
    };
    // Linear fills, already shrunk, and full radial fills are drawn from this quad at the end of
    // the method. The partial radial branches return before that.
    setQuad(d.x, d.z, d.y, d.w, t.x, t.z, t.y, t.w);
    if (fillAmount < 1.0f)
    {
        if (fillDirection == FillDirection::Radial90)
        {
            // The pivot is the bottom left corner. The fill grows upward from the bottom edge, or
            // from the left edge toward the bottom when inverted.
            if (CutQuadRadially(scratchPositions.get(), scratchUVs.get(), fillAmount, invertFill, 0))
                AddScratchQuad(verts, uvs, cols, c);
            return;
        }
        if (fillDirection == FillDirection::Radial180)
        {
            // The left and right halves share the middle of the bottom edge as pivot: corner 3 of
            // the left half and corner 0 of the right. The sweep runs clockwise from the left, or
            // counterclockwise from the right when inverted.
            for (int32_t side = 0; side < 2; ++side)
            {
                const float a = side == 0 ? 0.0f : 0.5f;
                const float b = side == 0 ? 0.5f : 1.0f;
                setQuad(Mathf::Lerp(d.x, d.z, a), Mathf::Lerp(d.x, d.z, b), d.y, d.w, Mathf::Lerp(t.x, t.z, a),
                        Mathf::Lerp(t.x, t.z, b), t.y, t.w);
                // k is the half's place in the sweep. At 0.75 the left half gets 1.5 - 0, clamped
                // to 1, and the right half 1.5 - 1 = 0.5; inverted, the two amounts change places.
                const float k = invertFill ? float(1 - side) : float(side);
                const float amount = Mathf::ClampUnit(2.0f * fillAmount - k);
                if (CutQuadRadially(scratchPositions.get(), scratchUVs.get(), amount, !invertFill,
                                    UIMathUtil::WrapIndex(side + 3, 4)))
                    AddScratchQuad(verts, uvs, cols, c);
            }
            return;
        }
        if (fillDirection == FillDirection::Radial360)
        {
            // Quarters bottom-left, top-left, top-right, bottom-right: fractions of width and height.
            static constexpr float kX[4][2] = {{0.0f, 0.5f}, {0.0f, 0.5f}, {0.5f, 1.0f}, {0.5f, 1.0f}};
            static constexpr float kY[4][2] = {{0.0f, 0.5f}, {0.5f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.5f}};
            for (int32_t quarter = 0; quarter < 4; ++quarter)
            {
                const float fx0 = kX[quarter][0], fx1 = kX[quarter][1];
                const float fy0 = kY[quarter][0], fy1 = kY[quarter][1];
                setQuad(Mathf::Lerp(d.x, d.z, fx0), Mathf::Lerp(d.x, d.z, fx1), Mathf::Lerp(d.y, d.w, fy0),
                        Mathf::Lerp(d.y, d.w, fy1), Mathf::Lerp(t.x, t.z, fx0), Mathf::Lerp(t.x, t.z, fx1),
                        Mathf::Lerp(t.y, t.w, fy0), Mathf::Lerp(t.y, t.w, fy1));
                // The pivot is the quarter's corner at the centre of the sprite, which lies
                // opposite the quarter's own outer corner: 2, 3, 0, 1 for the four quarters.
                const int32_t pivot = UIMathUtil::WrapIndex(quarter + 2, 4);
                // Places the quarter in the sweep, which starts at the top and runs
                // counterclockwise, or clockwise when inverted. At 0.6 the total is 2.4: top left
                // and bottom left are full, bottom right gets 0.4, and top right is clamped to 0
                // and skipped.
                const float k = invertFill ? float(pivot) : float(3 - pivot);
                const float amount = Mathf::ClampUnit(4.0f * fillAmount - k);
                if (CutQuadRadially(scratchPositions.get(), scratchUVs.get(), amount, invertFill, pivot))
                    AddScratchQuad(verts, uvs, cols, c);
            }
            return;
        }
    }
    AddScratchQuad(verts, uvs, cols, c);
}

// Cuts the quad to the part swept around one corner, changing both arrays in place. False means
// that nothing is left to draw and the arrays are untouched; true means the quad is ready to add.
bool UISpriteBase::CutQuadRadially(Vector2Array* positions, Vector2Array* uvs, float amount, bool invert,
                                   int32_t corner)
{
    if (amount < 0.001f)
        return false;
    // Neighbouring corners are mirror images, so the sense of the cut turns over at odd ones. This
    // lets the same invert value keep one direction of rotation through all four quarters.
    const bool e = invert != ((corner & 1) == 1);
    if (amount > 0.999f && !e)
        return true;
    float a = Mathf::ClampUnit(amount);
    // The angle is measured from the horizontal side. When the kept part starts at the vertical
    // side instead, the cut lies at the rest of the turn: an amount of 0.25 puts it at 0.75 of the
    // quarter.
    if (e)
        a = 1.0f - a;
    const float angle = a * 1.5707964f;
    const float cos = Mathf::Cos(angle);
    const float sin = Mathf::Sin(angle);
    // Positions and coordinates are cut with the same values, so the texture is cropped and not
    // distorted. The cut works in fractions of the quad's sides, so a half amount falls on the
    // diagonal even when the quad is not square.
    CutCornerRadially(positions, cos, sin, e, corner);
    CutCornerRadially(uvs, cos, sin, e, corner);
    return true;
}

void UISpriteBase::CutCornerRadially(Vector2Array* points, float cos, float sin, bool invert, int32_t corner)
{
    if (points == nullptr)
        rt::ThrowNullReference();
    // An odd corner is an even one with its two neighbours exchanged.
    const bool odd = (corner & 1) == 1;
    // i0 is the pivot and i2 the opposite corner. i1 shares the pivot's x and i3 shares its y,
    // whichever corner is the pivot.
    const int32_t i0 = corner;
    const int32_t i1 = UIMathUtil::WrapIndex(corner + (odd ? 3 : 1), 4);
    const int32_t i2 = UIMathUtil::WrapIndex(corner + 2, 4);
    const int32_t i3 = UIMathUtil::WrapIndex(corner + (odd ? 1 : 3), 4);
    Vector2* p = points->Items();
    // The fractions tell where the ray from the pivot leaves the quad: fs up the far vertical
    // side, fc along the far horizontal side. Dividing by the larger value avoids a zero divisor
    // and keeps the result at 1 or less. At 30 degrees fs is about 0.58 and fc stays 1.
    float fc = 1.0f, fs = 1.0f;
    if (cos > sin)
        fs = sin / cos;
    else if (sin > cos)
        fc = cos / sin;
    // Here the kept part is a triangle, so i1 and i2 end at the same point and the quad still has
    // four vertices. Each step changes one axis and later steps read only the other axis of i2, so
    // no step sees a value already moved.
    if (cos > sin && !invert)
        p[i1].y = p[i2].y = Mathf::Lerp(p[i0].y, p[i2].y, fs);
    if (sin > cos && invert)
        p[i2].x = p[i3].x = Mathf::Lerp(p[i0].x, p[i2].x, fc);
    if (invert)
        p[i3].y = Mathf::Lerp(p[i0].y, p[i2].y, fs);
    else
        p[i1].x = Mathf::Lerp(p[i0].x, p[i2].x, fc);
}

// ---- [Advanced] ----

void UISpriteBase::FillAdvanced(Verts* verts, Uvs* uvs, Cols* cols)
{
    // This check comes before the one for borders, so without a texture nothing is drawn, not even
    // the simple fill.
    rt::Ref<OlvexEngine::Texture> tex = GetMainTexture();
    if (!Alive(tex.get()))
        return;
    const Vector4 b = ScaledBorder();
    if (b.x == 0.0f && b.y == 0.0f && b.z == 0.0f && b.w == 0.0f)
    {
        FillSimple(verts, uvs, cols);
        return;
    }
    const float ps = GetPixelSize();
    // Turned back into a float colour because AddQuad takes one.
    const Color c = Color32::op_ImplicitToColor(ComputeDrawingColor());
    const Vector4 d = GetDrawingDimensions();
    float tw = innerUV.width * float(tex->get_width()) * ps;
    float th = innerUV.height * float(tex->get_height()) * ps;
    // Small tiles are widened to 1 instead of ending the fill as in FillTiled, because the
    // stretched sections must still be drawn. The limit also keeps the tiling loops moving.
    tw = tw < 1.0f ? 1.0f : tw;
    th = th < 1.0f ? 1.0f : th;
    BuildGrid(b, d);
    const Vector2* p = scratchPositions->Items();
    const Vector2* t = scratchUVs->Items();

    // Tiles one section; a direction that is not tiled spans the section at once.
    auto tile = [&](int32_t i, int32_t j, bool across, bool up) {
        // A section lies between two neighbouring grid lines per axis. Its coordinates are already
        // mirrored by BuildGrid when flipped, so no flip is handled here.
        const float sx0 = p[i].x, sx1 = p[i + 1].x, sy0 = p[j].y, sy1 = p[j + 1].y;
        const float su0 = t[i].x, su1 = t[i + 1].x, sv0 = t[j].y, sv1 = t[j + 1].y;
        // A direction that is not tiled runs once, whatever the section's extent.
        for (float y = sy0; !up || y < sy1; y += th)
        {
            float top, v;
            TileEnd(y, sy1, th, sv0, sv1, up, top, v);
            for (float x = sx0; !across || x < sx1; x += tw)
            {
                float right, u;
                TileEnd(x, sx1, tw, su0, su1, across, right, u);
                AddQuad(verts, uvs, cols, x, right, y, top, su0, u, sv0, v, c);
                // In a direction that is not tiled the loop condition stays true, so this break,
                // like the one for rows, is what ends the loop.
                if (!across)
                    break;
            }
            if (!up)
                break;
        }
    };
    auto stretch = [&](int32_t i, int32_t j) {
        AddQuad(verts, uvs, cols, p[i].x, p[i + 1].x, p[j].y, p[j + 1].y, t[i].x, t[i + 1].x, t[j].y, t[j + 1].y, c);
    };

    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            // For the middle column or row these picks fall to the right or top edge, but the
            // branches below do not use the value in that case.
            const int32_t columnEdge = i == 0 ? leftEdgeType : rightEdgeType;
            const int32_t rowEdge = j == 0 ? bottomEdgeType : topEdgeType;
            if (i == 1 && j == 1)
            {
                // Only the two named types draw the centre; any other value leaves it empty.
                if (centerType == SectionType::Sliced)
                    stretch(i, j);
                else if (centerType == SectionType::Tiled)
                    tile(i, j, true, true);
            }
            else if (i == 1)
            {
                // The bottom and top edges repeat along their length only. A section 100 wide with
                // tiles of 40 gives pieces of 40, 40 and 20, each as high as the border.
                if (rowEdge == SectionType::Tiled)
                    tile(i, j, true, false);
                else if (rowEdge != SectionType::Hidden)
                    stretch(i, j);
            }
            else if (j == 1)
            {
                if (columnEdge == SectionType::Tiled)
                    tile(i, j, false, true);
                else if (columnEdge != SectionType::Hidden)
                    stretch(i, j);
            }
            else if (rowEdge != SectionType::Hidden || columnEdge != SectionType::Hidden)
            {
                // A corner is left out only when both edges that meet in it are hidden. It is
                // stretched even beside tiled edges, as it already has the border's size.
                stretch(i, j);
            }
        }
}
