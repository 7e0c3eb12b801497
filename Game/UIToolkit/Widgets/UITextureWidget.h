#pragma once
// A sprite widget drawing a whole texture, or the part `uvRect` names, with its own material or,
// failing that, a shader (the kit's default shader when none is set). It can keep the texture's
// aspect ratio by narrowing its draw region, letterboxing the picture inside the widget; an
// odd-sized texture loses one texel's worth of the rectangle so texels land on whole pixels.
// Without a main texture nothing is drawn and `SnapToPixels` only rounds the position.
// Threads: main thread only.
// A new texture or shader of a widget alone in its draw call (and without a material) goes
// straight to the draw call, without a refill; any other change leaves the panel and refills.
// A refill of a simple quad from the same shape, texture size and texture rectangle as the last
// fill (a new colour or alpha) finds its positions and texture coordinates still in the lists and
// rewrites only the colours.

#include "Game/UIToolkit/Widgets/UISpriteBase.h"

class UITextureWidget : public UISpriteBase
{
    OLX_CLASS(UITextureWidget, UISpriteBase)
public:
    Rect uvRect;
    rt::Ref<OlvexEngine::Texture> texture;
    rt::Ref<OlvexEngine::Material> material;
    rt::Ref<OlvexEngine::Shader> shader;
    Vector4 borderValue;
    bool fixedAspect;
    int32_t premultipliedState;
    // While a fill runs: `texture`'s size, read once for the fill and the drawing dimensions it asks for.
    int32_t fillTextureWidth;
    int32_t fillTextureHeight;
    bool fillSizeKnown;
    bool quadKept; // the geometry's fill memo holds the last fill's simple quad (a KeptQuad)
    // What the last simple quad was filled from and what it wrote, for `RefillColours`. Apart from
    // the widget, which the panel's pass reads every frame: only a refill reads it.
    struct QuadInputs
    {
        int32_t textureWidth, textureHeight, ownTexture, spriteType, flipMode, fixedAspect;
        int32_t pivot, width, height;
        Rect uvRect;
        Vector4 border;
        Vector4 drawRegion;
    };
    struct KeptQuad
    {
        QuadInputs inputs;
        Vector3 positions[4];
        Vector2 uvs[4];
        Rect outer, inner; // the picture fractions those inputs gave
    };

    void ctor();

    Rect GetUVRect() const { return uvRect; }
    void SetUVRect(Rect value);
    bool GetFixedAspect() const { return fixedAspect; }
    void SetFixedAspect(bool value);

    // ---- Overrides ----
    rt::Ref<OlvexEngine::Material> GetMaterial() override { return material; }
    void SetMaterial(rt::Ref<OlvexEngine::Material> value) override;
    rt::Ref<OlvexEngine::Texture> GetMainTexture() override;
    void SetMainTexture(rt::Ref<OlvexEngine::Texture> value) override;
    rt::Ref<OlvexEngine::Shader> GetShader() override;
    void SetShader(rt::Ref<OlvexEngine::Shader> value) override;
    bool IsPremultipliedAlpha() override;
    Vector4 GetBorder() override { return borderValue; }
    void SetBorder(Vector4 value) override;
    Vector4 GetDrawingDimensions() override;
    void SnapToPixels() override;
    void OnFrameUpdate() override;
    void FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols) override;
    bool RefillColours() override;

private:
    bool AloneInDrawCall();
    // The inputs of a simple quad fill besides the colour, with the drawn texture's size as read.
    QuadInputs CurrentQuadInputs(int32_t textureWidth, int32_t textureHeight);
    // The picture (outer) and the picture without borders (inner) as texture fractions.
    void PictureFractions(int32_t textureWidth, int32_t textureHeight, Rect& outer, Rect& inner);
};
