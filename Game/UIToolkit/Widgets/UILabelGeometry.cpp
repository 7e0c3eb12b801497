// The label's geometry and text queries: glyph quads placed at the pivot with shadow and outline
// copies, caret and selection quads, the character, word and link at a point or index, caret
// movement between lines, and sizing the label to its text.
#include "Game/UIToolkit/Widgets/UILabel.h"

#include "Game/UIToolkit/Widgets/UILabelInternal.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Corlib/System/Strings.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"

using namespace UILabelInternal;

namespace
{
using OlvexEngine::Mathf;
using P = UITextLayout;

// When this is true, PrintColour converts the text colour from gamma to linear. The answer is also
// part of ColourInputs, so a changed colour space makes RefillColours refuse.
bool Linear()
{
    return OlvexEngine::QualitySettings::get_activeColorSpace() == OlvexEngine::ColorSpace::Linear;
}

// The first index at or after `from` where `what` stands in the text, or -1.
int32_t Find(rt::String* text, const char16_t* what, int32_t from)
{
    const int32_t n = int32_t(std::char_traits<char16_t>::length(what));
    const char16_t* s = text->Chars();
    // A negative `from` starts at 0. The bound keeps the whole comparison inside the text, so a
    // pattern longer than the text gives -1.
    for (int32_t i = from < 0 ? 0 : from; i + n <= text->Length(); ++i)
        if (std::memcmp(s + i, what, size_t(n) * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

// The last index at or before `at` where `what` starts, or -1.
int32_t FindBack(rt::String* text, const char16_t* what, int32_t at)
{
    const int32_t n = int32_t(std::char_traits<char16_t>::length(what));
    const char16_t* s = text->Chars();
    // Starting no later than Length() - n keeps the comparison inside the text: with 10
    // characters, a pattern of 5 and `at` 8, the scan begins at 5. A pattern longer than the text
    // makes the start negative and the loop never runs.
    for (int32_t i = std::min(at, text->Length() - n); i >= 0; --i)
        if (std::memcmp(s + i, what, size_t(n) * sizeof(char16_t)) == 0)
            return i;
    return -1;
}

// The slots a fill of a short text writes into a cleared list's kept buffer. In a large panel that
// buffer is cold by the time the label is refilled; asked for together, its lines arrive at once
// instead of one after another as the glyph loop's stores reach them. The buffer's length is not
// read for this (that read would wait for the very line being asked for): past a short buffer's
// end the request only fetches a neighbour's lines, and it never faults.
template <class T>
void FetchListAhead(FastList<T>* list)
{
    // Thirty-two slots hold eight quads of four vertices. The request starts at `count`, the first
    // slot the fill will write.
    constexpr size_t kSlots = 32;
    if (list != nullptr && list->buffer)
        OlvexEngine::EngineObjectReads::PrefetchBytes(list->buffer->Items() + list->count, kSlots * sizeof(T));
}

// The list ends at its zero entry, so a zero character in the text is never taken for a word end.
bool IsWordEnd(char16_t ch)
{
    for (const char16_t* e = UIToolkitTexts::kWordEnds; *e != 0; ++e)
        if (*e == ch)
            return true;
    return false;
}
} // namespace

bool UILabel::FontUsesPremultiplied()
{
    // This asks the kit font alone; a label printing with just an engine font answers false and
    // its colours stay unmultiplied.
    return Alive(bitmapFontValue.get()) && bitmapFontValue->IsPremultipliedAlphaShader();
}

// The scratch lists are static and shared by the labels, so each query empties them before it
// returns, on its early exits too. They are used without a null check: EnsureStatics must have run
// first.
void UILabel::ClearScratch()
{
    scratchPositions->Clear();
    scratchIndices->Clear();
}

// ---- Geometry ----

OlvexEngine::Color UILabel::PrintColour()
{
    Color col = colorValue;
    // The order matters: the final alpha goes in first because premultiplying uses it, and the
    // linear conversion comes last because it is not proportional. Red 0.5 at alpha 0.5
    // premultiplies to 0.25 and converts to about 0.05; converting first would give about 0.11.
    // Alpha itself is not converted.
    col.a = effectiveAlpha;
    if (FontUsesPremultiplied())
        col = UITools::PremultiplyColor(col);
    if (Linear())
    {
        col.r = Mathf::GammaToLinearSpace(col.r);
        col.g = Mathf::GammaToLinearSpace(col.g);
        col.b = Mathf::GammaToLinearSpace(col.b);
    }
    return col;
}

UILabel::KeptColours UILabel::ColourInputs(int32_t vertices)
{
    // The values are matched to KeptColours by position, so a field added or moved there must move
    // here too; two swapped floats would still compile. The widget's alpha is left out, since a
    // change of alpha is what RefillColours handles. Any other input that affects the filled
    // vertices belongs in this list.
    return KeptColours{layoutSerial,     glyphGeneration,  vertices,         effect,          widthValue,     heightValue,
                       pivotPoint,       printedFontSize,  colorValue.r,    colorValue.g,   colorValue.b,
                       printScale,       pixelDensity,     effectColor.r,   effectColor.g,  effectColor.b,
                       effectColor.a,    effectDistance.x, effectDistance.y, drawRegion.x,  drawRegion.y,
                       drawRegion.z,     drawRegion.w,     FontUsesPremultiplied(),         Linear()};
}

void UILabel::FillGeometry(VertexList* verts, TexCoordList* uvs, ColorList* cols)
{
    // Cleared before anything can return, so a fill that stops early leaves nothing for
    // RefillColours to reuse.
    coloursKept = false;
    if (!HasFont())
        return;
    FetchListAhead(verts);
    FetchListAhead(uvs);
    FetchListAhead(cols);
    const int32_t offset = verts->Count();
    const Color col = PrintColour();
    // This may lay out a pending label, which uses the shared printer and clears its fonts
    // afterwards. It therefore has to come before ApplyPrintSettings.
    rt::Ref<rt::String> text = GetPrintedText();
    const int32_t start = verts->Count();
    ApplyPrintSettings();
    P::tint = col;
    // Without tags, gradient, symbols or a bitmap font's glyphs (their channel tints), every glyph
    // vertex takes the tint itself.
    const bool oneColour = !P::useGradient && !P::symbolsActive && !P::bitmapFont &&
                           (!P::parseMarkup || !text || Find(text.get(), u"[", 0) < 0);
    P::BuildTextMesh(text.get(), verts, uvs, cols);
    // `oneColour` has to be worked out before this call, because it reads the printer's bitmap
    // font, which is cleared here.
    ResetPrinterFonts();
    // The text is moved before the effect passes, so the copies inherit the pivot offset and need
    // just their own shift.
    OffsetToPivot(verts, start);
    // A font with a packed shader ends here: no effect copies, no call to the geometry callback
    // and no kept colours.
    if (Alive(bitmapFontValue.get()) && bitmapFontValue->UsesPackedShader())
        return;

    const float dx = effectDistance.x;
    const float dy = effectDistance.y;
    // Each pass copies the range the previous pass appended, so the text itself ends up last.
    struct Pass
    {
        float x, y;
    };
    const Pass passes[] = {{dx, -dy}, {-dx, dy}, {dx, dy}, {-dx, -dy}, {-dx, 0.0f}, {dx, 0.0f}, {0.0f, dy}, {0.0f, -dy}};
    // The count takes a prefix of `passes`: the first entry for Shadow, the four diagonals for
    // Outline, and all eight for OutlineEight.
    const int32_t count = effect == EffectNone ? 0 : (effect == Shadow ? 1 : (effect == Outline ? 4 : 8));
    int32_t handled = offset;
    for (int32_t k = 0; k < count; ++k)
    {
        // With one quad and Outline, pass 0 turns vertices 0-3 into an effect copy and appends the
        // text at 4-7. Pass 1 works on 4-7, and so on, until 20 vertices exist with the unshifted
        // text at 16-19. `handled` ends at 12, the start of the last effect copy, and that is the
        // index the callback receives.
        const int32_t end = verts->Count();
        AddEffectCopy(verts, uvs, cols, handled, end, passes[k].x, passes[k].y);
        if (k + 1 < count)
            handled = end;
    }
    if (PostFillCallback* filled = GetOnGeometryFilled())
        filled->Invoke(rt::Ref<UIWidgetBase>(this), handled, rt::Ref<VertexList>(verts),
                                 rt::Ref<TexCoordList>(uvs), rt::Ref<ColorList>(cols));
    // Kept for the label's own lists only, filled from empty and not handed to a watcher.
    UIMeshBuffer* g = geometry.get();
    if (oneColour && !GetOnGeometryFilled() && offset == 0 && g != nullptr && verts == g->vertices.get() &&
        uvs == g->uvs.get() && cols == g->colors.get() && verts->count > 0 && cols->count == verts->count)
    {
        keptColours = ColourInputs(verts->count);
        coloursKept = true;
    }
}

bool UILabel::RefillColours()
{
    // False means the colours cannot simply be rewritten and a full fill is needed. A pending
    // layout could change the glyphs themselves, and a callback may depend on seeing the filled
    // lists.
    if (!coloursKept || needsProcessing || GetOnGeometryFilled())
        return false;
    UIMeshBuffer* g = geometry.get();
    ColorList* cols = g->colors.get();
    const int32_t n = g->vertices->count;
    // The three lists must still have equal lengths, and every recorded input must match, before
    // old positions and texture coordinates can be kept.
    if (n == 0 || cols->count != n || g->uvs->count != n || !(ColourInputs(n) == keptColours))
        return false;
    // The fill's colours again: the text last, in the tint; each effect copy before it in the
    // effect colour at the text's alpha (AddEffectCopy).
    const Color32 text = Color32::op_Implicit(PrintColour());
    const int32_t copies = effect == EffectNone ? 0 : (effect == Shadow ? 1 : (effect == Outline ? 4 : 8));
    // The copies and the text have equal shares: 20 vertices with 4 copies give 4 text vertices,
    // so the first 16 take the effect colour and the last 4 the tint.
    const int32_t textVertices = n / (copies + 1);
    Color32* out = cols->buffer->Items();
    if (copies > 0)
    {
        Color c = effectColor;
        c.a *= effectiveAlpha;
        // This must give the same result as AddEffectCopy, or a fade would jump at the next full
        // fill. The label's alpha enters twice when the text is not opaque: effect alpha 0.8 at
        // label alpha 0.5 becomes 0.4, then about 0.2 after scaling by the text's alpha.
        const Color32 copy = text.a == 255 ? EffectColor32(c, 1.0f) : EffectColor32(c, float(text.a) / 255.0f);
        std::fill_n(out, n - textVertices, copy);
    }
    std::fill_n(out + (n - textVertices), textVertices, text);
    return true;
}

OlvexEngine::Color32 UILabel::EffectColor32(Color c, float alphaScale)
{
    // The scale is applied before premultiplying, so the colour channels fade together with the
    // alpha.
    c.a *= alphaScale;
    if (FontUsesPremultiplied())
        c = UITools::PremultiplyColor(c);
    return Color32::op_Implicit(c);
}

void UILabel::AddEffectCopy(VertexList* verts, TexCoordList* uvs, ColorList* cols, int32_t start, int32_t end, float dx,
                            float dy)
{
    Color c = effectColor;
    c.a *= effectiveAlpha;
    // Opaque glyph vertices share this one value, which saves a conversion for each of them.
    const Color32 solid = EffectColor32(c, 1.0f);
    for (int32_t i = start; i < end; ++i)
    {
        // The original vertex is appended unchanged, and the one at `i` then becomes the shifted
        // copy. Later quads draw over earlier ones within a mesh, so the text covers its effect.
        // Add may replace the buffer, which is why Items() is fetched again after it.
        verts->Add(verts->GetAt(i));
        uvs->Add(uvs->GetAt(i));
        cols->Add(cols->GetAt(i));
        Vector3 v = verts->GetAt(i);
        v.x += dx;
        v.y += dy;
        verts->buffer->Items()[i] = v;
        const Color32 old = cols->GetAt(i);
        // Partly transparent glyph vertices keep their relative transparency in the copy.
        cols->buffer->Items()[i] = old.a == 255 ? solid : EffectColor32(c, float(old.a) / 255.0f);
    }
}

// Moves vertices from `start` on from the printer's space into the label's local space. It uses
// `measuredSize`, so the layout must be current. Calling it twice on the same range would shift
// that range twice.
OlvexEngine::Vector2 UILabel::OffsetToPivot(VertexList* verts, int32_t start)
{
    const Vector2 po = UIMathUtil::PivotToOffset(pivotPoint);
    const float w = float(widthValue);
    const float h = float(heightValue);
    const float fx = float(RoundEven(Mathf::Lerp(0.0f, -w, po.x)));
    // The two terms add up to (1 - po.y) times the measured height. For a 100 by 40 label with
    // text 30 high and a pivot offset of (0.5, 0.5), fx is -50 and fy is 20 - 5 = 15. Rounding
    // keeps the shift in whole units.
    const float fy = float(RoundEven(Mathf::Lerp(h, 0.0f, po.y) + Mathf::Lerp(measuredSize.y - h, 0.0f, po.y)));
    Vector3* v = verts->buffer ? verts->buffer->Items() : nullptr;
    for (int32_t i = start; i < verts->Count(); ++i)
    {
        v[i].x += fx;
        v[i].y += fy;
    }
    return Vector2(fx, fy);
}

void UILabel::FillCaretAndSelection(int32_t start, int32_t end, UIMeshBuffer* caret, UIMeshBuffer* highlight,
                                    Color caretColor, Color highlightColor)
{
    // Both buffers are emptied before the font check, so a label that lost its font shows no old
    // caret or selection. `highlight` may be null, `caret` may not.
    caret->Clear();
    if (highlight != nullptr)
        highlight->Clear();
    if (!HasFont())
        return;
    rt::Ref<rt::String> text = GetPrintedText();
    ApplyPrintSettings();
    const int32_t cs = caret->vertices->Count();
    // Every vertex samples the middle of the texture, so each quad is one flat colour.
    const Vector2 uv(0.5f, 0.5f);
    caretColor.a *= effectiveAlpha;
    highlightColor.a *= effectiveAlpha;
    const Color32 caret32 = Color32::op_Implicit(caretColor);
    const Color32 highlight32 = Color32::op_Implicit(highlightColor);
    if (highlight != nullptr && start != end)
    {
        const int32_t hs = highlight->vertices->Count();
        P::BuildCaretAndSelection(text.get(), start, end, caret->vertices.get(), highlight->vertices.get());
        // The printer appends positions only; one texture coordinate and one colour are added per
        // new vertex to keep the three lists equally long.
        if (highlight->vertices->Count() > hs)
        {
            OffsetToPivot(highlight->vertices.get(), hs);
            for (int32_t i = hs; i < highlight->vertices->Count(); ++i)
            {
                highlight->uvs->Add(uv);
                highlight->colors->Add(highlight32);
            }
        }
    }
    else
    {
        P::BuildCaretAndSelection(text.get(), start, end, caret->vertices.get(), nullptr);
    }
    OffsetToPivot(caret->vertices.get(), cs);
    for (int32_t i = cs; i < caret->vertices->Count(); ++i)
    {
        caret->uvs->Add(uv);
        caret->colors->Add(caret32);
    }
    ResetPrinterFonts();
}

// ---- Queries ----

int32_t UILabel::GetCharacterAtPosition(Vector3 worldPoint, bool precise)
{
    // The world point is brought into the label's local space and its depth is dropped.
    const Vector3 local = GetCachedTransform()->InverseTransformPoint(worldPoint);
    return GetCharacterAtPosition(Vector2(local.x, local.y), precise);
}

int32_t UILabel::GetCharacterAtPosition(Vector2 localPoint, bool precise)
{
    if (!HasFont())
        return 0;
    rt::Ref<rt::String> text = GetPrintedText();
    if (!text || text->Length() == 0)
        return 0;
    EnsureStatics();
    ApplyPrintSettings();
    // The precise mode tests the point against character boxes, the other picks the nearest
    // character anchor. The building call and the lookup below must use the same mode, since their
    // position lists differ.
    if (precise)
        P::BuildCharBoxes(text.get(), scratchPositions.get(), scratchIndices.get());
    else
        P::BuildCharAnchors(text.get(), scratchPositions.get(), scratchIndices.get());
    int32_t index = 0;
    if (scratchPositions->Count() > 0)
    {
        // The printer's positions get the same pivot offset as the drawn glyphs, so they can be
        // compared with a local point.
        OffsetToPivot(scratchPositions.get(), 0);
        index = precise ? P::CharIndexAtExact(scratchPositions.get(), scratchIndices.get(), localPoint.x, localPoint.y)
                        : P::CharIndexNearest(scratchPositions.get(), scratchIndices.get(), localPoint.x, localPoint.y);
    }
    ClearScratch();
    ResetPrinterFonts();
    return index;
}

rt::Ref<rt::String> UILabel::WordAtPoint(Vector3 worldPoint)
{
    return WordAtCharacter(GetCharacterAtPosition(worldPoint, true));
}

rt::Ref<rt::String> UILabel::WordAtPoint(Vector2 localPoint)
{
    return WordAtCharacter(GetCharacterAtPosition(localPoint, true));
}

rt::Ref<rt::String> UILabel::WordAtCharacter(int32_t index)
{
    rt::String* text = textValue.get();
    if (index < 0 || index >= text->Length())
        return nullptr;
    const char16_t* s = text->Chars();
    int32_t start = 0;
    // The word starts just after the nearest space or line break at or before `index`: in "one
    // two", index 5 finds the space at 3 and starts at 4. Without one, it starts at 0.
    for (int32_t i = index; i >= 0; --i)
    {
        if (s[i] == u' ' || s[i] == u'\n')
        {
            start = i + 1;
            break;
        }
    }
    int32_t end = text->Length();
    for (int32_t i = index; i < text->Length(); ++i)
    {
        if (IsWordEnd(s[i]))
        {
            end = i;
            break;
        }
    }
    // On a space `start` is already past `index`; if the forward scan stops at `index` too, the
    // range is empty and there is no word.
    if (end <= start)
        return nullptr;
    return P::StripSymbols(sys::Str::Substring(textValue, start, end - start).get());
}

rt::Ref<rt::String> UILabel::LinkAtPoint(Vector3 worldPoint)
{
    return LinkAtCharacter(GetCharacterAtPosition(worldPoint, true));
}

rt::Ref<rt::String> UILabel::LinkAtPoint(Vector2 localPoint)
{
    return LinkAtCharacter(GetCharacterAtPosition(localPoint, true));
}

rt::Ref<rt::String> UILabel::LinkAtCharacter(int32_t index)
{
    rt::String* text = textValue.get();
    if (index < 0 || index >= text->Length() - 6)
        return nullptr;
    // The nearest opening tag at or before the index is the sole candidate; earlier links are not
    // considered.
    const int32_t tag = FindBack(text, UIToolkitTexts::kLinkOpen, index);
    if (tag < 0)
        return nullptr;
    const int32_t targetStart = tag + int32_t(std::char_traits<char16_t>::length(UIToolkitTexts::kLinkOpen));
    const int32_t close = Find(text, UIToolkitTexts::kLinkTargetClose, targetStart);
    if (close < 0)
        return nullptr;
    const int32_t endTag = Find(text, UIToolkitTexts::kLinkEnd, close);
    // An index beyond the start of the end tag is outside the link. A link without an end tag
    // reaches to the end of the text.
    if (endTag >= 0 && index > endTag)
        return nullptr;
    return sys::Str::Substring(textValue, targetStart, close - targetStart);
}

int32_t UILabel::CharacterAfterKey(int32_t current, int32_t key)
{
    if (!HasFont())
        return current;
    rt::Ref<rt::String> text = GetPrintedText();
    if (!text || text->Length() == 0)
        return 0;
    const int32_t lineStep = GetDefaultFontSize();
    EnsureStatics();
    ApplyPrintSettings();
    P::BuildCharAnchors(text.get(), scratchPositions.get(), scratchIndices.get());
    OffsetToPivot(scratchPositions.get(), 0);
    // Positions and indices are read in pairs, so the shorter list sets the limit.
    const int32_t anchors = std::min(scratchPositions->Count(), scratchIndices->Count());
    for (int32_t k = 0; k < anchors; ++k)
    {
        if (scratchIndices->GetAt(k) != current)
            continue;
        Vector3 p = scratchPositions->GetAt(k);
        // The caret's anchor is moved and the nearest character to the new point is the answer.
        // With a line step of 20 and a vertical spacing of 4, Up adds 24 to y. Home and End push
        // the point 1000 units sideways.
        if (key == kKeyUp)
            p.y += float(lineStep) + GetAppliedSpacingY();
        else if (key == kKeyDown)
            p.y -= float(lineStep) + GetAppliedSpacingY();
        else if (key == kKeyHome)
            p.x -= 1000.0f;
        else if (key == kKeyEnd)
            p.x += 1000.0f;
        const int32_t found = P::CharIndexNearest(scratchPositions.get(), scratchIndices.get(), p.x, p.y);
        // The same character again means there was nowhere to go in that direction. The loop ends
        // and the fallback below picks the start or the end of the text, so Up on the first line
        // can return 0.
        if (found != current)
        {
            ClearScratch();
            ResetPrinterFonts();
            return found;
        }
        break;
    }
    ClearScratch();
    ResetPrinterFonts();
    if (key == kKeyUp || key == kKeyHome)
        return 0;
    if (key == kKeyDown || key == kKeyEnd)
        return text->Length();
    return current;
}

int32_t UILabel::CharsToDropToFit(rt::String* text)
{
    ApplyPrintSettings();
    // These overrides must follow ApplyPrintSettings, which fills the settings from the label, and
    // ApplySettings has to run again to take them in. With markup off, tags count as ordinary
    // characters.
    P::parseMarkup = false;
    P::symbolMode = 0;
    P::ApplySettings(false);
    const int32_t count = P::TailFitOffset(text);
    ResetPrinterFonts();
    return count;
}

bool UILabel::WrapForLabel(rt::String* text, rt::Ref<rt::String>& wrapped, int32_t height)
{
    ApplyPrintSettings();
    // The label's own height is replaced after its settings are applied, so the caller's height
    // decides how many lines fit; the other settings remain the label's.
    P::boxHeight = height;
    P::wrapHeight = height;
    const bool fits = P::BreakLines(text, wrapped, false);
    ResetPrinterFonts();
    return fits;
}

// ---- Sizing ----

void UILabel::FitSizeToText()
{
    if (!GetAnyFont())
        return;
    // The oversized box keeps wrapping and shrinking out of the measurement. The fields are
    // written directly, and MarkChanged is called once the final size is in place.
    widthValue = 100000;
    heightValue = 100000;
    LayOutText();
    widthValue = EvenUp(RoundEven(measuredSize.x));
    heightValue = EvenUp(RoundEven(measuredSize.y));
    MarkChanged();
}

void UILabel::SnapToPixels()
{
    if (!GetAnyFont())
    {
        UIWidgetBase::SnapToPixels();
        return;
    }
    rt::Ref<Transform> t = GetCachedTransform();
    const Vector3 p = t->get_localPosition();
    t->set_localPosition(Vector3(float(RoundEven(p.x)), float(RoundEven(p.y)), float(RoundEven(p.z))));
    t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    if (overflowMethod == ResizeToText)
    {
        FitSizeToText();
        return;
    }
    const int32_t w = widthValue;
    const int32_t h = heightValue;
    // A label that resizes its height keeps its width here, so the text is measured as wrapped at
    // that width. The other modes are measured in an unbounded box.
    if (overflowMethod != ResizeHeightToText)
        widthValue = 100000;
    heightValue = 100000;
    const int32_t kept = overflowMethod;
    // The mode is switched for this one measuring layout and must be restored straight after it,
    // because it is a stored setting.
    overflowMethod = ShrinkContent;
    LayOutText();
    overflowMethod = kept;
    const int32_t mx = EvenUp(std::max(RoundEven(measuredSize.x), 2));
    const int32_t my = EvenUp(std::max(RoundEven(measuredSize.y), 2));
    // The label can grow but not shrink: a width of 80 stays 80 when the text needs 50, and
    // becomes 100 when it needs 100.
    widthValue = std::max(w, mx);
    heightValue = std::max(h, my);
    MarkChanged();
}
