#pragma once
// The ordinary sprite widget: draws one named sprite of a `UISpriteAtlas` with the atlas's
// material, border from the record, pixel size and premultiplied flag from the atlas. The record
// is looked up once per change and cached; a name the atlas does not have leaves the sprite
// without a record (nothing drawn, zero border) while the name stays stored for a later atlas.
// The record's paddings shrink the drawn rectangle; `SnapToPixels` sizes the widget to the sprite.
// The main texture is the widget's default: the atlas material's.
// Threads: main thread only.

#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Game/UIToolkit/Widgets/UISpriteBase.h"

class UIAtlasSprite : public UISpriteBase
{
    OLX_CLASS(UIAtlasSprite, UISpriteBase)
public:
    rt::Ref<UISpriteAtlas> atlas;
    rt::Ref<rt::String> spriteName;
    bool legacyFillCenter;
    rt::Ref<UISpriteInfo> cachedSprite;
    bool spriteResolved;

    void ctor();

    rt::Ref<UISpriteAtlas> GetAtlas() const { return atlas; }
    void SetAtlas(rt::Ref<UISpriteAtlas> value);
    rt::Ref<rt::String> GetSpriteName() const { return spriteName; }
    void SetSpriteName(rt::Ref<rt::String> value);
    rt::Ref<UISpriteInfo> GetAtlasSprite();
    void SetAtlasSprite(rt::Ref<UISpriteInfo> record);
    bool IsValid() { return GetAtlasSprite() != nullptr; }
    // Kept for old callers: whether the centre is drawn ("Use 'centerType' instead").
    bool GetFillCenter() const { return centerType != SectionType::Hidden; }
    void SetFillCenter(bool value);

    // ---- Overrides ----
    rt::Ref<OlvexEngine::Material> GetMaterial() override;
    Vector4 GetBorder() override;
    float GetPixelSize() override;
    bool IsPremultipliedAlpha() override;
    int32_t GetMinWidth() override;
    int32_t GetMinHeight() override;
    Vector4 GetDrawingDimensions() override;
    void SnapToPixels() override;
    void OnInitialize() override;
    void OnFrameUpdate() override;
    void FillGeometry(FastList<Vector3>* verts, FastList<Vector2>* uvs, FastList<Color32>* cols) override;
};
