#pragma once
// The kit's text widget. It prints its text with a kit font (`UIFont`) or an engine font through
// the shared text printer: it fills the printer's settings before every use, lays the text out
// (wrapping, shrinking until it fits, or sizing itself to the text), turns the laid-out text into
// quads placed at its pivot with shadow or outline copies, and answers the text queries of the
// input field (character at a point, words, links, caret movement, caret and selection quads).
//
// States: laid out, or pending (`needsProcessing`); setters make it pending and the text and the
// layout-changing properties lay it out again at once when it has a font. Reading the printed text
// after a size change, reading geometry, filling geometry or any query lays a pending label out.
// A label without a font never lays out, prints nothing and answers 0 or null.
// After every printer use the printer's font settings are cleared, so no font stays referenced by
// the static printer. When an engine font's texture is rebuilt, every label printing with it asks
// for its glyphs again before any of them rebuilds.
// Threads: main thread only; the statics are shared and unprotected.

#include "Game/UIToolkit/Widgets/UIFont.h"
#include "Game/UIToolkit/Widgets/UIMeshBuffer.h"
#include "Game/UIToolkit/Core/UITextLayout.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"

class UILabel : public UIWidgetBase
{
    OLX_CLASS(UILabel, UIWidgetBase)
public:
    using Font = OlvexEngine::Font;
    using Material = OlvexEngine::Material;
    using Vector3 = OlvexEngine::Vector3;
    using VertexList = FastList<Vector3>;
    using TexCoordList = FastList<Vector2>;
    using ColorList = FastList<Color32>;

    enum Overflow : int32_t
    {
        ShrinkContent = 0,
        ClipContent = 1,
        ResizeToText = 2,
        ResizeHeightToText = 3,
    };
    enum Effect : int32_t
    {
        EffectNone = 0,
        Shadow = 1,
        Outline = 2,
        OutlineEight = 3,
    };
    enum Crispness : int32_t
    {
        Never = 0,
        NotOnMobile = 1,
        Always = 2,
    };
    enum TextAlignment : int32_t
    {
        Automatic = 0,
        Left = 1,
        Center = 2,
        Right = 3,
        Justified = 4,
    };
    // Engine key codes the caret moves by.
    static constexpr int32_t kKeyUp = 273;
    static constexpr int32_t kKeyDown = 274;
    static constexpr int32_t kKeyHome = 278;
    static constexpr int32_t kKeyEnd = 279;
    static constexpr int32_t kMaxFontSize = 256;
    // The size an axis takes while it is unbounded.
    static constexpr int32_t kUnbounded = 1000000;

    // The fields a new text reads or writes (the layout, the print settings, the fill and the
    // material) come first and together, so a label refilled from a cold cache touches few lines;
    // the rest follow. Stored fields are marked; the others are worked out at run time.
    rt::Ref<rt::String> textValue;        // stored
    rt::Ref<Font> engineFontValue;        // stored
    rt::Ref<UIFont> bitmapFontValue;      // stored
    rt::Ref<Material> materialOverride;   // stored
    rt::Ref<rt::String> printedText;
    int32_t fontSize;                     // stored
    int32_t fontStyle;                    // stored
    int32_t alignment;                    // stored
    int32_t maxLines;                     // stored
    int32_t effect;                       // stored
    int32_t symbolMode;                   // stored
    int32_t overflowMethod;               // stored
    int32_t crispWhenShrunk;              // stored
    int32_t spacingX;                     // stored
    int32_t spacingY;                     // stored
    float floatSpacingX;                  // stored
    float floatSpacingY;                  // stored
    float pixelDensity;
    float printScale;
    int32_t printedFontSize;
    int32_t lastWidth;
    int32_t lastHeight;
    Vector2 measuredSize;
    Vector2 effectDistance;               // stored
    bool markupEnabled;                   // stored
    bool useGradient;                     // stored
    bool useFloatSpacing;                 // stored
    bool needsProcessing;
    bool premultiplyAlpha;
    Color gradientTop;                    // stored
    Color gradientBottom;                 // stored

    Color effectColor;                    // stored
    bool legacyShrinkToFit;               // stored
    bool legacyMultiline;                 // stored
    int32_t legacyMaxLineWidth;           // stored
    int32_t legacyMaxLineHeight;          // stored
    float legacyLineWidth;                // stored
    rt::Ref<Font> activeFont;
    // Counts the layouts; a fill remembers the one it printed.
    int32_t layoutSerial;
    // What the last fill of the label's own lists printed from, besides its alpha, when every
    // glyph took the one text colour (no markup, gradient, symbols or bitmap glyphs): an alpha
    // that moves then only recolours (`RefillColours`).
    struct KeptColours
    {
        int32_t layoutSerial, glyphGeneration, vertices, effect, width, height, pivot, printedFontSize;
        float r, g, b, printScale, pixelDensity;
        float effectR, effectG, effectB, effectA, effectX, effectY;
        float regionX, regionY, regionZ, regionW;
        bool premultiplied, linear;
        bool operator==(const KeptColours&) const = default;
    };
    KeptColours keptColours;
    bool coloursKept;

    // ---- Statics ----
    static inline rt::Ref<FastList<rt::Ref<UILabel>>> liveLabels;
    static inline bool rebuildHookInstalled = false;
    // Counts the rebuilds of engine fonts' textures (glyphs printed before one sample the old places).
    static inline int32_t glyphGeneration = 0;
    static inline rt::Ref<VertexList> scratchPositions;
    static inline rt::Ref<FastList<int32_t>> scratchIndices;

    void ctor();

    // ---- Properties ----
    rt::Ref<rt::String> GetText() const { return textValue; }
    void SetText(rt::Ref<rt::String> value);
    rt::Ref<UIFont> GetBitmapFont() const { return bitmapFontValue; }
    void SetBitmapFont(rt::Ref<UIFont> value);
    rt::Ref<Font> GetEngineFont();
    void SetEngineFont(rt::Ref<Font> value);
    rt::Ref<rt::Object> GetAnyFont();
    void SetAnyFont(rt::Ref<rt::Object> value);
    int32_t GetFontSize() const { return fontSize; }
    void SetFontSize(int32_t value);
    void SetFontStyle(int32_t value);
    void SetAlignment(int32_t value);
    void SetMarkupEnabled(bool value);
    void SetSymbolMode(int32_t value);
    void SetUseFloatSpacing(bool value);
    void SetOverflowMethod(int32_t value);
    void SetEffect(int32_t value);
    void SetEffectDistance(Vector2 value);
    void SetEffectColor(Color value);
    void SetMaxLines(int32_t value);
    bool GetMultiline() const { return maxLines != 1; }
    void SetMultiline(bool value);
    void SetUseGradient(bool value);
    void SetGradientTop(Color value);
    void SetGradientBottom(Color value);
    void SetSpacingX(int32_t value);
    void SetSpacingY(int32_t value);
    void SetFloatSpacingX(float value);
    void SetFloatSpacingY(float value);
    float GetAppliedSpacingX() const { return useFloatSpacing ? floatSpacingX : float(spacingX); }
    float GetAppliedSpacingY() const { return useFloatSpacing ? floatSpacingY : float(spacingY); }
    int32_t GetDefaultFontSize();
    bool HasFont();
    bool RendersCrisp();
    // The density the layout prints at: the root scaler's pixel size for a crisp label, else 1.
    void UpdatePixelDensity();
    rt::Ref<rt::String> GetPrintedText();
    Vector2 GetMeasuredSize();
    void SetNeedsProcessing(bool value);

    [[deprecated("Use UILabel.bitmapFont instead")]] rt::Ref<UIFont> GetFont() const { return bitmapFontValue; }
    [[deprecated("Use UILabel.bitmapFont instead")]] void SetFont(rt::Ref<UIFont> value) { SetBitmapFont(value); }
    [[deprecated("Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead")]] bool GetShrinkToFit() const
    {
        return overflowMethod == ShrinkContent;
    }
    [[deprecated("Use 'overflowMethod == UILabel.Overflow.ShrinkContent' instead")]] void SetShrinkToFit(bool value);
    [[deprecated("Use 'width' instead")]] int32_t GetLineWidth() const { return GetWidth(); }
    [[deprecated("Use 'width' instead")]] void SetLineWidth(int32_t value) { SetWidth(value); }
    [[deprecated("Use 'height' instead")]] int32_t GetLineHeight() const { return GetHeight(); }
    [[deprecated("Use 'height' instead")]] void SetLineHeight(int32_t value) { SetHeight(value); }
    [[deprecated("Use UILabel.GetCharacterAtPosition instead")]] int32_t GetCharacterIndex(Vector3 worldPoint)
    {
        return GetCharacterAtPosition(worldPoint, false);
    }
    [[deprecated("Use UILabel.GetCharacterAtPosition instead")]] int32_t GetCharacterIndex(Vector2 localPoint)
    {
        return GetCharacterAtPosition(localPoint, false);
    }

    // ---- Layout ----
    void RelayoutIfFont();
    void LayOutText() { LayOutText(false, true); }
    void LayOutText(bool legacyMode, bool full);
    void ApplyPrintSettings();
    void TrackActiveFont(rt::Ref<Font> font);
    // Every live label printing with a font related to `font` rebuilds.
    static void RefreshLabelsUsing(UIFont* font);
    // Every live label whose kit font lives in an atlas related to `atlas` rebuilds.
    static void RefreshLabelsInAtlas(UISpriteAtlas* atlas);
    static void OnFontTextureRebuilt(rt::Ref<Font> font);

    // ---- Geometry and queries ----
    Vector2 OffsetToPivot(VertexList* verts, int32_t start);
    void AddEffectCopy(VertexList* verts, TexCoordList* uvs, ColorList* cols, int32_t start, int32_t end, float dx,
                       float dy);
    void FillCaretAndSelection(int32_t start, int32_t end, UIMeshBuffer* caret, UIMeshBuffer* highlight,
                               Color caretColor, Color highlightColor);
    int32_t GetCharacterAtPosition(Vector3 worldPoint, bool precise);
    int32_t GetCharacterAtPosition(Vector2 localPoint, bool precise);
    rt::Ref<rt::String> WordAtPoint(Vector3 worldPoint);
    rt::Ref<rt::String> WordAtPoint(Vector2 localPoint);
    rt::Ref<rt::String> WordAtCharacter(int32_t index);
    rt::Ref<rt::String> LinkAtPoint(Vector3 worldPoint);
    rt::Ref<rt::String> LinkAtPoint(Vector2 localPoint);
    rt::Ref<rt::String> LinkAtCharacter(int32_t index);
    int32_t CharacterAfterKey(int32_t current, int32_t key);
    int32_t CharsToDropToFit(rt::String* text);
    bool WrapForLabel(rt::String* text, rt::Ref<rt::String>& wrapped) { return WrapForLabel(text, wrapped, kUnbounded); }
    bool WrapForLabel(rt::String* text, rt::Ref<rt::String>& wrapped, int32_t height);
    void FitSizeToText();

    // ---- Event targets ----
    // The value of the popup list whose callbacks are running (localized when it localizes its
    // items); nothing outside a list's callbacks.
    void ShowPopupSelection();
    // The value of the slider or progress meter whose callbacks are running, with two decimals or
    // as a whole percent (halves to even); nothing outside a meter's callbacks.
    void ShowSliderValue();
    void ShowSliderPercent();

    // ---- Overrides ----
    bool IsHorizontallyAnchored() const override;
    bool IsVerticallyAnchored() const override;
    rt::Ref<Points> GetLocalCornerPoints() override;
    rt::Ref<Points> GetWorldCornerPoints() override;
    rt::Ref<Points> GetSidePoints(Transform* relativeTo) override;
    void OnInitialize() override;
    void OnEnable() override;
    void OnDisable() override;
    void ApplyAnchors() override;
    void OnStarted() override;
    rt::Ref<Material> GetMaterial() override;
    void SetMaterial(rt::Ref<Material> material) override;
    Vector4 GetDrawingDimensions() override;
    Vector2 GetLocalSize() override;
    void MarkChanged() override;
    void UpgradeLegacyScale() override;
    void SnapToPixels() override;
    void FillGeometry(VertexList* verts, TexCoordList* uvs, ColorList* cols) override;
    bool RefillColours() override;

private:
    // The colour the glyphs are printed in, at the label's alpha.
    Color PrintColour();
    KeptColours ColourInputs(int32_t vertices);
    float RegionX() const;
    float RegionY() const;
    void WriteBoxSettings();
    float BitmapScale();
    // `applied`: the print settings were applied for the label's own size just before.
    void ShrinkLoop(bool legacyMode, float rx, float ry, bool applied);
    void LayOutIfPending();
    void Relayout();
    void Reprocess();
    static void ResetPrinterFonts();
    static void EnsureStatics();
    void ClearScratch();
    bool FontUsesPremultiplied();
    Color32 EffectColor32(Color c, float alphaScale);
};
