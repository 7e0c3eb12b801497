#pragma once
// The widget that turns a rectangular picture into quads. A concrete sprite knows where its picture
// lies in a texture and calls `FillSprite` with the whole picture (outer) and the picture without
// its borders (inner), both as texture fractions with y upward; this class appends quads to the
// widget's lists by sprite type: one stretched quad, a nine-section grid, tiles at the picture's
// pixel size, a linear or radial partial fill, or nine sections each stretched, tiled or hidden.
// Quads are four vertices bottom-left, top-left, top-right, bottom-right with z = 0, and one colour
// per vertex computed once per fill from the widget colour, its effective alpha, premultiplied
// alpha and the engine's colour space. Fills append only and allocate nothing: their corner
// arrays are two class-wide scratch arrays, so fills are not reentrant.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"

class UISpriteBase : public UIWidgetBase
{
    OLX_CLASS(UISpriteBase, UIWidgetBase)
public:
    using Rect = OlvexEngine::Rect;
    using Vector2Array = rt::Array<Vector2>;

    // Each value set in its own scope: several share names (Sliced, Tiled, Horizontal, Vertical).
    struct SpriteType
    {
        enum : int32_t { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, Advanced = 4 };
    };
    struct FillDirection
    {
        enum : int32_t { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    };
    struct FlipMode
    {
        enum : int32_t { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };
    };
    struct SectionType
    {
        enum : int32_t { Hidden = 0, Sliced = 1, Tiled = 2 };
    };

    int32_t spriteType;
    int32_t fillDirection;
    float fillAmount;
    bool invertFill;
    int32_t flipMode;
    Rect innerUV;
    Rect outerUV;
    int32_t centerType;
    int32_t leftEdgeType;
    int32_t rightEdgeType;
    int32_t bottomEdgeType;
    int32_t topEdgeType;

    static inline rt::Ref<Vector2Array> scratchPositions;
    static inline rt::Ref<Vector2Array> scratchUVs;

    void ctor();

    int32_t GetFlipMode() const { return flipMode; }
    void SetFlipMode(int32_t value);
    int32_t GetFillDirection() const { return fillDirection; }
    void SetFillDirection(int32_t value);
    bool GetInvertFill() const { return invertFill; }
    void SetInvertFill(bool value);
    float GetFillAmount() const { return fillAmount; }
    void SetFillAmount(float value);
    bool HasBorder();

    // (uL, vB, uR, vT) of `outerUV` after the flip.
    Vector4 ComputeDrawingUVs() const;
    Color32 ComputeDrawingColor();
    void FillSprite(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols, Rect outer, Rect inner);

    // Reshapes both four-corner arrays into the part of the quad a sweep of `amount` around
    // `corner` covers; false when nothing of it is drawn.
    static bool CutQuadRadially(Vector2Array* positions, Vector2Array* uvs, float amount, bool invert, int32_t corner);
    static void CutCornerRadially(Vector2Array* points, float cos, float sin, bool invert, int32_t corner);
    static void AddQuad(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols, float x0, float x1,
                        float y0, float y1, float uL, float uR, float vB, float vT, Color colour);

    // ---- Overrides ----
    int32_t GetMinWidth() override;
    int32_t GetMinHeight() override;

    // ---- Overridable, in slot order ----
    virtual int32_t GetSpriteType() { return spriteType; }
    virtual void SetSpriteType(int32_t value);
    virtual bool IsPremultipliedAlpha() { return false; }
    virtual float GetPixelSize() { return 1.0f; }

protected:
    // Whether the type draws sections (`Sliced`, `Advanced`), whose borders set the minimum size.
    bool HasSections();
    // n raised to even, and at least `least`.
    static int32_t EvenAtLeast(int32_t n, int32_t least);
    // `GetBorder` times `GetPixelSize`.
    Vector4 ScaledBorder();
    // Tells the geometry-filled callback, when set, which vertices the last fill appended.
    void RaiseGeometryFilled(int32_t first, FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);

    // ---- Shared by the widgets whose picture is not an atlas sprite ----
    // The material's shader when there is a material; else `own`, first looked up by the kit's
    // default shader name when null.
    static rt::Ref<OlvexEngine::Shader> MaterialOrOwnShader(const rt::Ref<OlvexEngine::Material>& material,
                                                             rt::Ref<OlvexEngine::Shader>& own);
    // Whether the shader's name carries the kit's premultiplied marker (ordinal).
    static bool HasPremultipliedMarker(const rt::Ref<OlvexEngine::Shader>& shader);
    // Stores `value` in `border` when it lies at least 1e-10 (squared) away; true when stored.
    static bool StoreBorder(Vector4& border, Vector4 value);
    // Narrows the draw region so a picture of width / height `ratio` sits centred, letterboxed.
    void LetterboxPicture(float ratio);
    // A rectangle of texture pixels (y upward, as the engine counts) as texture fractions.
    static Rect PixelsToFractions(Rect pixels, float textureWidth, float textureHeight);

private:
    static void EnsureScratch();
    void FillSimple(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);
    void FillSliced(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);
    void FillTiled(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);
    void FillPartial(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);
    void FillAdvanced(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols);
    // The grid lines and their texture coordinates of the sliced and advanced fills.
    void BuildGrid(Vector4 border, Vector4 d);
    // Appends the scratch quad (positions and texture coordinates) in the standard order.
    static void AddScratchQuad(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols, Color32 c);
};
