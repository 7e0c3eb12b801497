#pragma once
// The kit's sprite sheet: one material whose main texture is the packed sheet, and the records
// (`UISpriteInfo`) naming each sprite's rectangle, borders and paddings in that sheet. An atlas may
// hand everything to another atlas (`replacement`); most operations first walk that chain to its
// end. Every walk stops when it meets an atlas a second time, so a cycle of any length ends the
// chain instead of looping. Sprites in the older record format (`LegacySprite`) are converted the
// first time the list is needed. Lookups of a null, empty or unknown name answer null.
// Threads: main thread only.

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Corlib/System/List.h"
#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"

#include <cstdint>

class UISpriteInfo : public rt::Object
{
    OLX_CLASS(UISpriteInfo, rt::Object)
public:
    rt::Ref<rt::String> name;
    int32_t x;
    int32_t y; // counted downward from the top of the sheet
    int32_t width;
    int32_t height;
    int32_t borderLeft;
    int32_t borderRight;
    int32_t borderTop;
    int32_t borderBottom;
    int32_t paddingLeft;
    int32_t paddingRight;
    int32_t paddingTop;
    int32_t paddingBottom;

    void ctor();
    static rt::Ref<UISpriteInfo> Make(rt::Ref<rt::String> name);

    bool HasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
    bool HasPadding() const { return (paddingLeft | paddingRight | paddingTop | paddingBottom) != 0; }
    void SetRect(int32_t rx, int32_t ry, int32_t rw, int32_t rh);
    // Note the order: left, bottom, right, top.
    void SetPadding(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void SetBorder(int32_t left, int32_t bottom, int32_t right, int32_t top);
    void CopyFrom(UISpriteInfo* other);
    void CopyBorderFrom(UISpriteInfo* other);
};

class UISpriteAtlas : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISpriteAtlas, OlvexEngine::ScriptBehaviour)
public:
    using Material = OlvexEngine::Material;
    using Rect = OlvexEngine::Rect;
    using StringRef = rt::Ref<rt::String>;

    enum CoordinateMode : int32_t
    {
        Pixels = 0,
        TextureFractions = 1,
    };

    // The older record: rectangles in the atlas's `legacyCoordinates`, y downward; paddings as
    // fractions of the outer size.
    class LegacySprite : public rt::Object
    {
        OLX_CLASS(LegacySprite, rt::Object)
    public:
        rt::Ref<rt::String> name;
        Rect outer;
        Rect inner;
        float paddingLeft;
        float paddingRight;
        float paddingTop;
        float paddingBottom;

        void ctor();
        bool HasPadding() const { return paddingLeft != 0 || paddingRight != 0 || paddingTop != 0 || paddingBottom != 0; }
    };

    using SpriteList = sys::List<rt::Ref<UISpriteInfo>>;
    using LegacyList = sys::List<rt::Ref<LegacySprite>>;
    using NameIndex = sys::Dictionary<StringRef, int32_t>;
    using NameList = FastList<StringRef>;
    // Refreshes the text users (fonts on this atlas and the labels drawing them) after a change.
    using TextUsersRefresh = rt::Delegate<void(UISpriteAtlas*)>;

    rt::Ref<Material> spriteMaterial;
    rt::Ref<SpriteList> spriteList;
    float pixelSize;
    rt::Ref<UISpriteAtlas> replacement;
    int32_t legacyCoordinates;
    rt::Ref<LegacyList> legacySprites;
    int32_t premultipliedState;
    rt::Ref<NameIndex> spriteIndex;
    bool refreshing; // guards `MarkAsChanged` against a replacement cycle

    // The font classes install this; without it only atlas sprites are refreshed.
    static inline rt::Ref<TextUsersRefresh> refreshTextUsers;

    void ctor();

    // The end of the replacement chain (this atlas when it has none).
    UISpriteAtlas* Resolve();

    rt::Ref<Material> GetSpriteMaterial() { return Resolve()->spriteMaterial; }
    void SetSpriteMaterial(rt::Ref<Material> material);
    bool IsPremultipliedAlpha();
    rt::Ref<SpriteList> GetSpriteList();
    void SetSpriteList(rt::Ref<SpriteList> list) { Resolve()->spriteList = list; }
    rt::Ref<OlvexEngine::Texture> GetTexture();
    float GetPixelSize() { return Resolve()->pixelSize; }
    void SetPixelSize(float value);
    rt::Ref<UISpriteAtlas> GetReplacement() const { return replacement; }
    void SetReplacement(rt::Ref<UISpriteAtlas> value);

    rt::Ref<UISpriteInfo> GetSprite(StringRef name);
    StringRef GetRandomSprite(StringRef prefix);
    rt::Ref<NameList> GetSpriteNames();
    // One name when a sprite's name equals the match ignoring case; otherwise the names holding
    // every space-separated keyword, ignoring case.
    rt::Ref<NameList> GetSpriteNames(StringRef match);
    void RebuildSpriteIndex();
    void SortAlphabetically();
    static int32_t CompareByName(UISpriteInfo* a, UISpriteInfo* b);

    bool References(UISpriteAtlas* atlas);
    static bool AreRelated(UISpriteAtlas* a, UISpriteAtlas* b);
    void MarkAsChanged();
    bool UpgradeLegacySprites();

private:
    // The atlas after `from` on this atlas's chain, or null at the end (or where the chain would
    // come back to an atlas already walked).
    UISpriteAtlas* NextInChain(UISpriteAtlas* from);
};
