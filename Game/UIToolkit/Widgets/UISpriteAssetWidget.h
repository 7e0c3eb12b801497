#pragma once
// A sprite widget drawing an engine Sprite asset: the sprite's packed rectangle of its texture,
// shrunk inside the widget by the margins the packing trimmed, with an optional material or
// shader (the kit's default shader when none is set). A sprite queued in `pendingSprite` is
// swapped in at the next frame update, so an animator can hand over a frame at any time of the
// frame. With `fixedAspect` the widget narrows its draw region to letterbox the whole picture.
// Without a sprite the picture is the material's main texture, and the aspect and sizing steps do
// nothing; without a main texture nothing is drawn.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UISpriteBase.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"

class UISpriteAssetWidget : public UISpriteBase
{
    OLX_CLASS(UISpriteAssetWidget, UISpriteBase)
public:
    rt::Ref<OlvexEngine::Sprite> spriteAsset;
    rt::Ref<OlvexEngine::Material> material;
    rt::Ref<OlvexEngine::Shader> shader;
    Vector4 borderValue;
    bool fixedAspect;
    float pixelSize;
    rt::Ref<OlvexEngine::Sprite> pendingSprite;
    int32_t premultipliedState;

    void ctor();

    rt::Ref<OlvexEngine::Sprite> GetSpriteAsset() const { return spriteAsset; }
    void SetSpriteAsset(rt::Ref<OlvexEngine::Sprite> value);
    bool GetFixedAspect() const { return fixedAspect; }
    void SetFixedAspect(bool value);

    // ---- Overrides ----
    rt::Ref<OlvexEngine::Material> GetMaterial() override { return material; }
    void SetMaterial(rt::Ref<OlvexEngine::Material> value) override;
    rt::Ref<OlvexEngine::Texture> GetMainTexture() override;
    rt::Ref<OlvexEngine::Shader> GetShader() override;
    void SetShader(rt::Ref<OlvexEngine::Shader> value) override;
    bool IsPremultipliedAlpha() override;
    float GetPixelSize() override { return pixelSize; }
    Vector4 GetBorder() override { return borderValue; }
    void SetBorder(Vector4 value) override;
    Vector4 GetDrawingDimensions() override;
    void SnapToPixels() override;
    void OnFrameUpdate() override;
    void FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols) override;

private:
    // The sprite's rounded full size and the margins its packing trimmed (left, bottom, right, top).
    struct Margins
    {
        int32_t fw, fh, padL, padB, padR, padT;
    };
    Margins SpriteMargins();
};
