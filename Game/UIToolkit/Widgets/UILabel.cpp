// The text label: settings and their propagation, the layout that fills the printer and shrinks or
// sizes the label, font tracking and texture rebuilds, and the life-cycle hooks.
//
// Sections: [Setup] defaults, statics and life cycle; [Properties] setters; [Layout] printer
// settings and the layout; [Fonts] active font and texture rebuilds. Geometry and text queries
// live in UILabelGeometry.cpp.
#include "Game/UIToolkit/Widgets/UILabel.h"

#include "Game/UIToolkit/Panels/UIRootScaler.h"

#include "Game/UIToolkit/Widgets/UILabelInternal.h"
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/UIPopupList.h"
#include "Game/UIToolkit/Interaction/UIProgressMeter.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Corlib/System/Format.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

#include <cstring>
#include <string>

using namespace UILabelInternal;

// Fills the shared static printer UITextLayout from a label's settings, has it break the text, and
// keeps the wrapped text, its scale and its size. Setters store a value and raise `changed` and
// `needsProcessing`; some lay out at once, while the others leave it to the next size, corner or
// text query through LayOutIfPending. LayOutText prepares the box, ApplyPrintSettings hands over
// fonts and style, and ShrinkLoop tries sizes until the text is accepted. The printer's state is
// common to all labels, so its settings must be written again before another label prints. The
// static list `liveLabels` lets font and atlas changes find the labels they affect.
OLX_REGISTER(UILabel, "", rt::kGameImageName)
{
    // The header groups the members a new text touches; this is the stored order.
    c.members_ordered_by_use();
    c.method("ShowPopupSelection", &UILabel::ShowPopupSelection);
    c.method("ShowSliderValue", &UILabel::ShowSliderValue);
    c.method("ShowSliderPercent", &UILabel::ShowSliderPercent);
    c.field("crispWhenShrunk", &UILabel::crispWhenShrunk, rt::Public);
    // These fields are private, so the SerializeField attribute is what gets them stored with the
    // label. Results of a layout, such as the printed text, its scale and the pixel density, are
    // not registered because they can be worked out again.
    c.field("engineFontValue", &UILabel::engineFontValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("bitmapFontValue", &UILabel::bitmapFontValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("textValue", &UILabel::textValue, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fontSize", &UILabel::fontSize, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("fontStyle", &UILabel::fontStyle, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("alignment", &UILabel::alignment, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("markupEnabled", &UILabel::markupEnabled, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("maxLines", &UILabel::maxLines, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("effect", &UILabel::effect, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("effectColor", &UILabel::effectColor, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("symbolMode", &UILabel::symbolMode, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("effectDistance", &UILabel::effectDistance, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("overflowMethod", &UILabel::overflowMethod, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("materialOverride", &UILabel::materialOverride, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("useGradient", &UILabel::useGradient, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("gradientTop", &UILabel::gradientTop, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("gradientBottom", &UILabel::gradientBottom, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("spacingX", &UILabel::spacingX, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("spacingY", &UILabel::spacingY, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("useFloatSpacing", &UILabel::useFloatSpacing, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("floatSpacingX", &UILabel::floatSpacingX, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("floatSpacingY", &UILabel::floatSpacingY, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyShrinkToFit", &UILabel::legacyShrinkToFit, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyMaxLineWidth", &UILabel::legacyMaxLineWidth, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyMaxLineHeight", &UILabel::legacyMaxLineHeight, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyLineWidth", &UILabel::legacyLineWidth, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.field("legacyMultiline", &UILabel::legacyMultiline, rt::Private).field_attr<OlvexEngine::SerializeField>();
    c.ctor(&UILabel::ctor);
}

// ---- [Setup] ----

void UILabel::ctor()
{
    // The base constructor runs first so that the defaults below are set on top of its own.
    // `textValue` starts as an empty string rather than null because SetText reads its length
    // without a check, and `needsProcessing` starts true so that the first size query lays the
    // label out.
    UIWidgetBase::ctor();
    crispWhenShrunk = NotOnMobile;
    textValue = sys::Str::Empty();
    fontSize = 16;
    markupEnabled = true;
    effectColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    symbolMode = 1;
    effectDistance = Vector2(1.0f, 1.0f);
    gradientTop = Color(1.0f, 1.0f, 1.0f, 1.0f);
    gradientBottom = Color(0.7f, 0.7f, 0.7f, 1.0f);
    legacyMultiline = true;
    pixelDensity = 1.0f;
    needsProcessing = true;
    printScale = 1.0f;
}

// Creates the lists shared by all labels on first need; later calls find them set and change
// nothing. Code that can run before any label is initialized, such as the refresh functions, tests
// `liveLabels` for null instead of calling this.
void UILabel::EnsureStatics()
{
    if (!liveLabels)
        liveLabels = FastList<rt::Ref<UILabel>>::Make();
    if (!scratchPositions)
        scratchPositions = VertexList::Make();
    if (!scratchIndices)
        scratchIndices = FastList<int32_t>::Make();
}

void UILabel::OnInitialize()
{
    UIWidgetBase::OnInitialize();
    EnsureStatics();
    // The list is searched first so that a label initialized twice is entered once; a duplicate
    // would be refreshed twice and would survive the single Remove in OnDisable.
    if (!liveLabels->Contains(rt::Ref<UILabel>(this)))
        liveLabels->Add(rt::Ref<UILabel>(this));
    TrackActiveFont(GetEngineFont());
}

void UILabel::OnEnable()
{
    UIWidgetBase::OnEnable();
    if (!rebuildHookInstalled)
    {
        // The handler is static and receives only the font, finding its labels through
        // `liveLabels`, so one subscription serves them all. The flag is not lowered in OnDisable,
        // so enabling a label again does not subscribe a second time.
        rebuildHookInstalled = true;
        Font::add_textureRebuilt(
            rt::Ref<OlvexEngine::FontTextureRebuiltHandler>(rt::MakeDelegate<void(rt::Ref<Font>)>(&OnFontTextureRebuilt)));
    }
}

void UILabel::OnDisable()
{
    TrackActiveFont(nullptr);
    if (liveLabels)
        liveLabels->Remove(rt::Ref<UILabel>(this));
    UIWidgetBase::OnDisable();
}

// Converts old stored settings before the first layout. Each converted field is reset to its
// neutral value, 0 for the line width and true for multiline, so the conversion does not repeat
// and override later changes.
void UILabel::OnStarted()
{
    UIWidgetBase::OnStarted();
    if (legacyLineWidth > 0.0f)
    {
        legacyMaxLineWidth = RoundEven(legacyLineWidth);
        legacyLineWidth = 0.0f;
    }
    if (!legacyMultiline)
    {
        maxLines = 1;
        legacyMultiline = true;
    }
    // Must come before the layout below, because ApplyPrintSettings copies this flag into the
    // printer.
    premultiplyAlpha = ShaderIsPremultiplied(GetMaterial().get());
    RelayoutIfFont();
}

// A side cannot be set by both its anchors and the text. When top and bottom are both anchored, or
// the whole rect is for a label that sizes both ways, the text gives way and shrinks into the
// anchored box. The switch comes before the base call so that the anchors are applied with the new
// method in force.
void UILabel::ApplyAnchors()
{
    if (overflowMethod == ResizeHeightToText && anchorTop->HasTarget() && anchorBottom->HasTarget())
        overflowMethod = ShrinkContent;
    else if (overflowMethod == ResizeToText && IsFullyAnchored())
        overflowMethod = ShrinkContent;
    UIWidgetBase::ApplyAnchors();
}

// Turns a label whose font size was its transform's scale into one with a width, height and font
// size. The legacy layout has to run first, since it reads the scale and the legacy limits that
// are overwritten or cleared afterwards. It is a one-time step: run again, it would find no legacy
// width and choose ResizeToText.
void UILabel::UpgradeLegacyScale()
{
    LayOutText(true, true);
    if (legacyShrinkToFit)
    {
        if (overflowMethod != ShrinkContent)
        {
            overflowMethod = ShrinkContent;
            Reprocess();
        }
        maxLines = 0;
    }
    // Taken after the shrink step, which has already flagged its own change, so the comparison
    // below covers only the choice made here. With a legacy width of 200 and maxLines 2 the label
    // keeps width 200 and grows in height; with maxLines 0 it shrinks its text instead.
    const int32_t before = overflowMethod;
    if (legacyMaxLineWidth != 0)
    {
        SetWidth(legacyMaxLineWidth);
        overflowMethod = maxLines > 0 ? ResizeHeightToText : ShrinkContent;
    }
    else
    {
        overflowMethod = ResizeToText;
    }
    if (overflowMethod != before)
        Reprocess();
    if (legacyMaxLineHeight != 0)
        SetHeight(legacyMaxLineHeight);
    // A kit font brings its own default size, which becomes the label's size, and the height is
    // raised to hold at least one line of it: a height of 12 with a font of size 20 becomes 20.
    if (Alive(bitmapFontValue.get()))
    {
        const int32_t size = bitmapFontValue->GetDefaultSize();
        if (GetHeight() < size)
            SetHeight(size);
        fontSize = size;
    }
    legacyMaxLineWidth = 0;
    legacyMaxLineHeight = 0;
    legacyShrinkToFit = false;
}

// A width that follows the text counts as anchored, because the next layout would overwrite a
// width set by hand. IsVerticallyAnchored does the same for the height, and there
// ResizeHeightToText counts too.
bool UILabel::IsHorizontallyAnchored() const
{
    return UIWidgetBase::IsHorizontallyAnchored() || overflowMethod == ResizeToText;
}

bool UILabel::IsVerticallyAnchored() const
{
    return UIWidgetBase::IsVerticallyAnchored() || overflowMethod == ResizeToText ||
           overflowMethod == ResizeHeightToText;
}

// The corner, side and size getters below call this before asking the base, since a layout can
// change the width and height of a label that sizes itself to its text. Without a font LayOutText
// returns before lowering the flag, so the work stays pending until a font is set.
void UILabel::LayOutIfPending()
{
    if (needsProcessing)
        LayOutText();
}

rt::Ref<UIAnchoredRect::Points> UILabel::GetLocalCornerPoints()
{
    LayOutIfPending();
    return UIWidgetBase::GetLocalCornerPoints();
}

rt::Ref<UIAnchoredRect::Points> UILabel::GetWorldCornerPoints()
{
    LayOutIfPending();
    return UIWidgetBase::GetWorldCornerPoints();
}

rt::Ref<UIAnchoredRect::Points> UILabel::GetSidePoints(Transform* relativeTo)
{
    LayOutIfPending();
    return UIWidgetBase::GetSidePoints(relativeTo);
}

OlvexEngine::Vector4 UILabel::GetDrawingDimensions()
{
    LayOutIfPending();
    return UIWidgetBase::GetDrawingDimensions();
}

OlvexEngine::Vector2 UILabel::GetLocalSize()
{
    LayOutIfPending();
    return UIWidgetBase::GetLocalSize();
}

// ---- [Properties] ----

void UILabel::MarkChanged()
{
    changed = true;
    needsProcessing = true;
    // While playing the base only sets the flag set above, after an activity check through the
    // game object that costs more than the rest of a text change.
    if (!isPlaying)
        UIWidgetBase::MarkChanged();
}

// Flags the label and lays it out at once when it has a font. Reprocess raises the same two flags
// but leaves the layout to the next query, so several such changes in a row cost one layout.
void UILabel::Relayout()
{
    changed = true;
    needsProcessing = true;
    RelayoutIfFont();
}

void UILabel::Reprocess()
{
    changed = true;
    needsProcessing = true;
}

// Null and empty text are treated alike and stored as the empty string, so `textValue` stays
// non-null. Text equal to the current one returns early and costs no layout.
void UILabel::SetText(rt::Ref<rt::String> value)
{
    if (value == nullptr || value->Length() == 0)
    {
        if (textValue->Length() == 0)
            return;
        textValue = sys::Str::Empty();
    }
    else
    {
        if (SameText(textValue.get(), value.get()))
            return;
        textValue = value;
    }
    MarkChanged();
    RelayoutIfFont();
    // A label that sizes itself to its text changed its rect with the layout.
    if (fitColliderToRect)
        FitBoxCollider();
}

// A label holds either a kit font or an engine font: this setter clears the engine font, and
// SetEngineFont clears the kit font. Detaching comes first, while GetMaterial still answers with
// the old font's material. There is no early return for an unchanged font, and the refresh
// functions below rely on that to force a rebuild.
void UILabel::SetBitmapFont(rt::Ref<UIFont> value)
{
    DetachFromPanel();
    engineFontValue = nullptr;
    bitmapFontValue = value;
    MarkChanged();
}

// The engine font the label prints with, either its own or the one wrapped by a dynamic kit font.
// Null means there is no font or a true bitmap font, and the layout uses that to decide whether
// BitmapScale applies.
rt::Ref<OlvexEngine::Font> UILabel::GetEngineFont()
{
    if (Alive(engineFontValue.get()))
        return engineFontValue;
    if (Alive(bitmapFontValue.get()))
        return bitmapFontValue->GetDynamicFont();
    return nullptr;
}

void UILabel::SetEngineFont(rt::Ref<Font> value)
{
    TrackActiveFont(nullptr);
    DetachFromPanel();
    engineFontValue = value;
    changed = true;
    needsProcessing = true;
    bitmapFontValue = nullptr;
    TrackActiveFont(value);
    RelayoutIfFont();
    if (Alive(activeFont.get()))
        UIWidgetBase::MarkChanged();
}

rt::Ref<rt::Object> UILabel::GetAnyFont()
{
    if (Alive(bitmapFontValue.get()))
        return bitmapFontValue;
    if (Alive(engineFontValue.get()))
        return engineFontValue;
    return nullptr;
}

// An object that is neither kind of font, or null, ends up in SetEngineFont as null, which leaves
// the label without a font.
void UILabel::SetAnyFont(rt::Ref<rt::Object> value)
{
    if (UIFont* font = rt::As<UIFont>(value.get()))
        SetBitmapFont(rt::Ref<UIFont>(font));
    else
        SetEngineFont(rt::Ref<Font>(rt::As<Font>(value.get())));
}

void UILabel::SetFontSize(int32_t value)
{
    // Size 0 is allowed: with an engine font the layout then prints an empty text instead of
    // failing.
    value = value < 0 ? 0 : (value > kMaxFontSize ? kMaxFontSize : value);
    if (fontSize == value)
        return;
    fontSize = value;
    Relayout();
}

void UILabel::SetFontStyle(int32_t value)
{
    if (fontStyle == value)
        return;
    fontStyle = value;
    Relayout();
}

void UILabel::SetAlignment(int32_t value)
{
    if (alignment == value)
        return;
    alignment = value;
    Relayout();
}

void UILabel::SetMarkupEnabled(bool value)
{
    if (markupEnabled == value)
        return;
    markupEnabled = value;
    Reprocess();
}

void UILabel::SetSymbolMode(int32_t value)
{
    if (symbolMode == value)
        return;
    symbolMode = value;
    Reprocess();
}

void UILabel::SetUseFloatSpacing(bool value)
{
    if (useFloatSpacing == value)
        return;
    useFloatSpacing = value;
    Reprocess();
}

void UILabel::SetOverflowMethod(int32_t value)
{
    if (overflowMethod == value)
        return;
    overflowMethod = value;
    Reprocess();
}

void UILabel::SetEffect(int32_t value)
{
    if (effect == value)
        return;
    effect = value;
    Reprocess();
}

void UILabel::SetEffectDistance(Vector2 value)
{
    const float dx = value.x - effectDistance.x, dy = value.y - effectDistance.y;
    // Compares squared lengths to avoid a root: 1e-10 squared means that moves shorter than
    // 0.00001 are ignored.
    if (dx * dx + dy * dy < 1e-10f)
        return;
    effectDistance = value;
    Reprocess();
}

void UILabel::SetEffectColor(Color value)
{
    if (NearlySame(effectColor, value))
        return;
    effectColor = value;
    // Without an effect the color is only stored; SetEffect flags the label when an effect is
    // switched on, and the new color is picked up then. The gradient colors work the same way with
    // SetUseGradient.
    if (effect != EffectNone)
        Reprocess();
}

void UILabel::SetMaxLines(int32_t value)
{
    // Negative counts become 0, the value SetMultiline writes for a label free to use several
    // lines.
    value = value < 0 ? 0 : value;
    if (maxLines == value)
        return;
    maxLines = value;
    Reprocess();
    if (overflowMethod == ShrinkContent)
        SnapToPixels();
}

void UILabel::SetMultiline(bool value)
{
    if (GetMultiline() == value)
        return;
    maxLines = value ? 0 : 1;
    Reprocess();
}

// Only turns shrinking on; false leaves the overflow method as it is, since it would not say which
// other method to use.
void UILabel::SetShrinkToFit(bool value)
{
    if (value && overflowMethod != ShrinkContent)
    {
        overflowMethod = ShrinkContent;
        Reprocess();
    }
}

void UILabel::SetUseGradient(bool value)
{
    if (useGradient == value)
        return;
    useGradient = value;
    MarkChanged();
}

void UILabel::SetGradientTop(Color value)
{
    if (gradientTop == value)
        return;
    gradientTop = value;
    if (useGradient)
        MarkChanged();
}

void UILabel::SetGradientBottom(Color value)
{
    if (gradientBottom == value)
        return;
    gradientBottom = value;
    if (useGradient)
        MarkChanged();
}

void UILabel::SetSpacingX(int32_t value)
{
    if (spacingX == value)
        return;
    spacingX = value;
    MarkChanged();
}

void UILabel::SetSpacingY(int32_t value)
{
    if (spacingY == value)
        return;
    spacingY = value;
    MarkChanged();
}

void UILabel::SetFloatSpacingX(float value)
{
    if (Approximately(floatSpacingX, value))
        return;
    floatSpacingX = value;
    MarkChanged();
}

void UILabel::SetFloatSpacingY(float value)
{
    if (Approximately(floatSpacingY, value))
        return;
    floatSpacingY = value;
    MarkChanged();
}

// Raising the flag also marks the label as changed, but lowering it leaves `changed` alone, so a
// redraw already asked for is not lost.
void UILabel::SetNeedsProcessing(bool value)
{
    needsProcessing = value;
    if (value)
        changed = true;
}

// The label's own override wins, then the kit font's material, then the engine font's. Setters
// that change one of these sources detach the label from its panel first.
rt::Ref<OlvexEngine::Material> UILabel::GetMaterial()
{
    if (Alive(materialOverride.get()))
        return materialOverride;
    if (Alive(bitmapFontValue.get()))
        return bitmapFontValue->GetMaterial();
    if (Alive(engineFontValue.get()))
        return engineFontValue->get_material();
    return nullptr;
}

void UILabel::SetMaterial(rt::Ref<Material> material)
{
    if (materialOverride.get() == material.get())
        return;
    DetachFromPanel();
    materialOverride = material;
    MarkChanged();
}

// The size the printer works at, which for a plain bitmap font is the font's own size and not the
// label's. The label's `fontSize` then enters through BitmapScale.
int32_t UILabel::GetDefaultFontSize()
{
    if (Alive(GetEngineFont().get()))
        return fontSize;
    if (Alive(bitmapFontValue.get()))
        return bitmapFontValue->GetDefaultSize();
    return 16;
}

bool UILabel::HasFont()
{
    return Alive(bitmapFontValue.get()) || Alive(engineFontValue.get());
}

bool UILabel::RendersCrisp()
{
    return Alive(GetEngineFont().get()) && crispWhenShrunk == Always;
}

// Must follow the same rule as the `pixelScale` choice in ApplyPrintSettings. A full layout calls
// this first, so the two agree there and no second layout is started from inside the first.
void UILabel::UpdatePixelDensity()
{
    // Without a root scaler a crisp label keeps the density it printed with last.
    if (!RendersCrisp())
        pixelDensity = 1.0f;
    else if (rt::Ref<UIRootScaler> root = GetRoot(); Alive(root.get()))
        pixelDensity = root->GetPixelSizeAdjustment();
}

// Lays out again when the size differs from the one seen by the last call, even if nothing raised
// `needsProcessing`. The size is noted before the layout, so a layout that itself resizes the
// label can lead to one more on the next call.
rt::Ref<rt::String> UILabel::GetPrintedText()
{
    if (widthValue != lastWidth || heightValue != lastHeight)
    {
        lastWidth = widthValue;
        lastHeight = heightValue;
        LayOutText();
    }
    else
    {
        LayOutIfPending();
    }
    return printedText;
}

OlvexEngine::Vector2 UILabel::GetMeasuredSize()
{
    LayOutIfPending();
    return measuredSize;
}

// ---- [Layout] ----

void UILabel::RelayoutIfFont()
{
    if (GetAnyFont())
        LayOutText(false, true);
}

void UILabel::ResetPrinterFonts()
{
    UITextLayout::bitmapFont = nullptr;
    UITextLayout::engineFont = nullptr;
}

// The share of the width that text may use, from the left and right edges in `drawRegion`. With
// edges 0.1 and 0.9 it is 0.8, so a label 200 wide wraps at 160. RegionY does the same for the
// height.
float UILabel::RegionX() const
{
    return drawRegion.z - drawRegion.x;
}

float UILabel::RegionY() const
{
    return drawRegion.w - drawRegion.y;
}

void UILabel::WriteBoxSettings()
{
    using P = UITextLayout;
    P::boxWidth = widthValue;
    P::boxHeight = heightValue;
    P::wrapWidth = RoundEven(float(widthValue) * RegionX());
    P::wrapHeight = RoundEven(float(heightValue) * RegionY());
}

float UILabel::BitmapScale()
{
    // A bitmap font prints at its own size; the label's size scales it.
    const int32_t own = Alive(bitmapFontValue.get()) ? bitmapFontValue->GetDefaultSize() : 0;
    // A label of size 24 with a font of size 16 prints at 1.5. A missing font or a default size of
    // 0 gives 1, which also avoids a division by zero.
    return own > 0 ? float(fontSize) / float(own) : 1.0f;
}

// Copies everything the printer needs except the text, ending with the call that makes it take the
// values over. Exactly one of the printer's two font slots is filled here and the other is
// cleared, so a font left by an earlier label cannot be picked up.
void UILabel::ApplyPrintSettings()
{
    using P = UITextLayout;
    P::fontSize = printedFontSize;
    P::fontStyle = fontStyle;
    WriteBoxSettings();
    UIFont* font = Alive(bitmapFontValue.get()) ? bitmapFontValue.get() : nullptr;
    // A kit font with a packed shader prints without the gradient, even when the label asks for
    // one.
    P::useGradient = useGradient && (font == nullptr || !font->UsesPackedShader());
    P::gradientTopColor = gradientTop;
    P::gradientBottomColor = gradientBottom;
    P::parseMarkup = markupEnabled;
    P::premultiplyAlpha = premultiplyAlpha;
    P::symbolMode = symbolMode;
    P::lineLimit = maxLines;
    P::charSpacing = GetAppliedSpacingX();
    P::lineSpacing = GetAppliedSpacingY();
    P::fontScale = Alive(GetEngineFont().get()) ? printScale : printScale * BitmapScale();
    if (font != nullptr)
    {
        // The replacement chain is resolved here, so the printer receives the last font and need
        // not follow links itself.
        UIFont* end = font->ChainEnd();
        if (end->IsDynamic())
        {
            P::engineFont = end->GetDynamicFont();
            P::bitmapFont = nullptr;
        }
        else
        {
            P::bitmapFont = rt::Ref<UIFont>(end);
            P::engineFont = nullptr;
        }
    }
    else
    {
        P::engineFont = engineFontValue;
        P::bitmapFont = nullptr;
    }
    // A crisp label prints at its root's pixel density (without a root, at the one it printed with
    // last); a density other than the last layout's means the text is laid out again at it.
    if (!RendersCrisp())
        P::pixelScale = 1.0f;
    else if (rt::Ref<UIRootScaler> root = GetRoot(); Alive(root.get()))
        P::pixelScale = root->GetPixelSizeAdjustment();
    else
        P::pixelScale = pixelDensity;
    // The inner layout passes `full` as false, so it does not come back into this method and does
    // not clear the fonts just set. It may leave the printer's box unbounded or change the label's
    // size, which is why the box is written again afterwards.
    if (pixelDensity != P::pixelScale)
    {
        LayOutText(false, false);
        WriteBoxSettings();
    }
    switch (alignment)
    {
    // Automatic alignment follows the pivot's side: left pivots align left, right pivots align
    // right, and the middle column centers.
    case Automatic:
        if (pivotPoint == TopLeft || pivotPoint == MiddleLeft || pivotPoint == BottomLeft)
            P::alignment = P::AlignLeft;
        else if (pivotPoint == TopRight || pivotPoint == MiddleRight || pivotPoint == BottomRight)
            P::alignment = P::AlignRight;
        else
            P::alignment = P::AlignCenter;
        break;
    default:
        P::alignment = alignment;
        break;
    }
    P::ApplySettings(true);
}

// Wraps the text and settles its size. `legacyMode` takes the box from the legacy limits and the
// font size from the transform's scale. `full` applies all print settings first and clears the
// printer's fonts at the end; with false the caller must have set the fonts and style already.
void UILabel::LayOutText(bool legacyMode, bool full)
{
    using P = UITextLayout;
    if (!HasFont())
        return;
    changed = true;
    // Lowered before the work starts, so a size query made during the layout does not begin
    // another one through LayOutIfPending.
    needsProcessing = false;
    ++layoutSerial;
    const float rx = RegionX();
    const float ry = RegionY();
    if (legacyMode)
    {
        P::boxWidth = legacyMaxLineWidth != 0 ? legacyMaxLineWidth : kUnbounded;
        P::boxHeight = legacyMaxLineHeight != 0 ? legacyMaxLineHeight : kUnbounded;
    }
    else
    {
        P::boxWidth = widthValue;
        P::boxHeight = heightValue;
    }
    P::wrapWidth = rx != 1.0f ? RoundEven(float(P::boxWidth) * rx) : P::boxWidth;
    P::wrapHeight = ry != 1.0f ? RoundEven(float(P::boxHeight) * ry) : P::boxHeight;
    // In legacy mode the local x scale is the font size: a scale of 24 prints at size 24, and a
    // mirrored label at -24 does too, thanks to the absolute value.
    printedFontSize = legacyMode ? OlvexEngine::Mathf::Abs(RoundEven(GetCachedTransform()->get_localScale().x))
                                 : OlvexEngine::Mathf::Abs(GetDefaultFontSize());
    printScale = 1.0f;
    // A box with no width cannot hold a character, so the text becomes empty. A height of 0 still
    // passes, because a label that grows with its text may start from it.
    if (P::wrapWidth < 1 || P::wrapHeight < 0)
    {
        printedText = sys::Str::Empty();
        return;
    }
    UpdatePixelDensity();
    if (full)
        ApplyPrintSettings();
    // The limits are lifted after ApplyPrintSettings, which writes the label's current box and
    // would put them back. ResizeToText frees both axes; ResizeHeightToText keeps the width, so
    // lines still wrap.
    if (overflowMethod == ResizeToText)
    {
        P::boxWidth = kUnbounded;
        P::wrapWidth = kUnbounded;
    }
    if (overflowMethod == ResizeToText || overflowMethod == ResizeHeightToText)
    {
        P::boxHeight = kUnbounded;
        P::wrapHeight = kUnbounded;
    }
    if (printedFontSize < 1)
    {
        GetCachedTransform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        printedText = sys::Str::Empty();
        printScale = 1.0f;
    }
    else
    {
        ShrinkLoop(legacyMode, rx, ry, full);
    }
    // The printer is static and would otherwise go on holding this label's font. A layout that is
    // not full leaves the fonts to the caller that set them.
    if (full)
        ResetPrinterFonts();
}

// Tries the text at falling sizes, two points at a time, until it fits or the smallest size is
// reached: from 16 it goes 14, 12 and so on to 2, and from 17 down to 1. Only ShrinkContent
// repeats; the other methods accept the first wrap, whether or not it fits.
void UILabel::ShrinkLoop(bool legacyMode, float rx, float ry, bool applied)
{
    using P = UITextLayout;
    const bool crisp = RendersCrisp();
    const bool engine = Alive(GetEngineFont().get());
    for (int32_t ps = printedFontSize;; ps -= 2)
    {
        // The first size is the one the print settings were just applied with.
        const bool fresh = applied;
        applied = false;
        // A crisp label asks for real glyphs at the smaller size, so `printedFontSize` itself
        // changes. Any other label keeps its glyphs and scales them: size 14 out of 16 gives
        // 0.875, and a bitmap font with a BitmapScale of 1.5 then prints at 1.3125.
        // `printedFontSize` must stay fixed in that case, as it is the divisor.
        if (crisp)
        {
            printedFontSize = ps;
            P::fontSize = ps;
        }
        else
        {
            printScale = float(ps) / float(printedFontSize);
            P::fontScale = engine ? printScale : printScale * BitmapScale();
        }
        if (!fresh)
            P::ApplySettings(false);
        P::BrokenSize taken{};
        const bool fits = P::BreakLines(textValue.get(), printedText, true, taken);
        if (!fits && overflowMethod == ShrinkContent)
        {
            if (ps >= 3)
                continue;
            return; // the wrap at the smallest size stands
        }
        // The size found while breaking lines is reused when the printer knows it, which saves
        // measuring the same text again.
        measuredSize = taken.known ? taken.size : P::MeasureText(printedText.get());
        if (overflowMethod == ResizeToText)
        {
            // The fields are written directly instead of through SetWidth and SetHeight, so the
            // layout does not set off the setters' own reactions while it is still running.
            widthValue = EvenUp(FitAxis(GetMinWidth(), measuredSize.x, rx));
            heightValue = EvenUp(FitAxis(GetMinHeight(), measuredSize.y, ry));
        }
        else if (overflowMethod == ResizeHeightToText)
        {
            heightValue = EvenUp(FitAxis(GetMinHeight(), measuredSize.y, ry));
        }
        if (legacyMode)
        {
            SetWidth(RoundEven(measuredSize.x));
            SetHeight(RoundEven(measuredSize.y));
            // The size now lives in the font size and the rect, so the scale returns to 1;
            // otherwise it would enlarge the text a second time.
            GetCachedTransform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        }
        return;
    }
}

// ---- [Fonts] ----

void UILabel::TrackActiveFont(rt::Ref<Font> font)
{
    if (activeFont.get() != font.get())
        activeFont = font;
}

// Refreshes the enabled, active labels whose kit font is related to `font`. Clearing the font and
// setting it again detaches each label and marks it changed, and `own` keeps a reference to the
// font while the label has none.
void UILabel::RefreshLabelsUsing(UIFont* font)
{
    if (!liveLabels)
        return;
    for (int32_t i = 0; i < liveLabels->Count(); ++i)
    {
        UILabel* label = liveLabels->GetAt(i).get();
        if (!Alive(label) || !label->get_enabled() || !UITools::GetActive(label->GetCachedGameObject().get()))
            continue;
        rt::Ref<UIFont> own = label->bitmapFontValue;
        if (!UIFont::AreRelated(own.get(), font))
            continue;
        label->SetBitmapFont(nullptr);
        label->SetBitmapFont(own);
    }
}

// Works like RefreshLabelsUsing but matches by the atlas of the label's font, and does not skip
// disabled or inactive labels. Labels without a kit font have no atlas to compare and are passed
// over.
void UILabel::RefreshLabelsInAtlas(UISpriteAtlas* atlas)
{
    if (!liveLabels)
        return;
    for (int32_t i = 0; i < liveLabels->Count(); ++i)
    {
        UILabel* label = liveLabels->GetAt(i).get();
        if (!Alive(label) || !Alive(label->bitmapFontValue.get()))
            continue;
        rt::Ref<UIFont> own = label->bitmapFontValue;
        if (!UISpriteAtlas::AreRelated(own->GetAtlas().get(), atlas))
            continue;
        label->SetBitmapFont(nullptr);
        label->SetBitmapFont(own);
    }
}

void UILabel::OnFontTextureRebuilt(rt::Ref<Font> font)
{
    // The printer's glyph records point into the old atlas; so does every kept fill, also of a
    // label switched off now.
    UITextLayout::ForgetEngineGlyphs();
    ++glyphGeneration;
    if (!liveLabels)
        return;
    // Every label's glyphs go back into the new texture before any label rebuilds from it.
    for (int32_t i = 0; i < liveLabels->Count(); ++i)
    {
        UILabel* label = liveLabels->GetAt(i).get();
        // Asks for the size the last layout settled on, which for a shrunk crisp label is smaller
        // than `fontSize`. Matching through GetEngineFont also catches labels that reach this font
        // by way of a dynamic kit font.
        if (label != nullptr && label->GetEngineFont().get() == font.get())
            font->RequestCharactersInTexture(label->textValue, label->printedFontSize, label->fontStyle);
    }
    for (int32_t i = 0; i < liveLabels->Count(); ++i)
    {
        UILabel* label = liveLabels->GetAt(i).get();
        if (label != nullptr && label->GetEngineFont().get() == font.get())
            label->RejoinPanel();
    }
}

// Meant to be called while a meter is reporting a change, as it reads the meter from
// `UIProgressMeter::current`; without one the text stays as it is. ShowSliderPercent and
// ShowPopupSelection depend on their current sender in the same way.
void UILabel::ShowSliderValue()
{
    UIProgressMeter* meter = UIProgressMeter::current.get();
    if (!OlvexEngine::Object::op_Implicit(meter))
        return;
    SetText(sys::Single::ToString(meter->get_value(), rt::NewStringUtf8(UIToolkitTexts::kSliderValueFormat)));
}

void UILabel::ShowSliderPercent()
{
    UIProgressMeter* meter = UIProgressMeter::current.get();
    if (!OlvexEngine::Object::op_Implicit(meter))
        return;
    // Rounded to a whole number before the suffix is added, so a value of 0.456 shows as 46.
    const int32_t percent = OlvexEngine::Mathf::RoundToInt32(meter->get_value() * 100.0f);
    SetText(rt::NewStringUtf8(std::to_string(percent) + UIToolkitTexts::kSliderPercentSuffix));
}

void UILabel::ShowPopupSelection()
{
    UIPopupList* list = UIPopupList::current.get();
    if (!OlvexEngine::Object::op_Implicit(list))
        return;
    // For a localized list the selected value is a key, so the label shows its translation;
    // otherwise the value is shown as it stands.
    SetText(list->isLocalized ? Localization::Get(list->get_value()) : list->get_value());
}
