#pragma once
// The kit's font asset, a component kept on a prefab: a bitmap font (a glyph table over its own
// material's texture), a dynamic font wrapping an engine font, or a mere reference forwarding
// everything to another kit font (`replacement`), so a whole interface switches fonts by changing
// one asset. It also owns the symbols: character sequences printed as sprites.
//
// Replacement chains: properties and operations act on the last font of the chain unless a member
// says otherwise. Every walk stops when it meets a font a second time, so a chain that loops back
// on itself (A -> B -> C -> A) ends at the font before the repeat instead of hanging.
// A destroyed engine font or material counts as none. Threads: main thread only.
// A bitmap font may live in a sprite atlas: its texture is then the sprite named by the glyph
// table (or, failing that, by the font's object), and its uv rectangle that sprite's, grown by
// the sprite's padding. Symbols are drawn from the font's atlas and only match when their sprite
// is there.

#include "Game/UIToolkit/Widgets/BitmapFont.h"
#include "Game/UIToolkit/Core/FastList.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Rendering/MaterialApi.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"

#include <cstdint>

class UIFont : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UIFont, OlvexEngine::ScriptBehaviour)
public:
    using Material = OlvexEngine::Material;
    using Font = OlvexEngine::Font;
    using Rect = OlvexEngine::Rect;
    using SymbolList = FastList<rt::Ref<BitmapSymbol>>;

    // ---- Stored ----
    rt::Ref<Material> materialValue;
    Rect uvRectValue;
    rt::Ref<BitmapFontData> glyphData;
    rt::Ref<UISpriteAtlas> atlasValue;
    rt::Ref<UIFont> replacementValue;
    rt::Ref<SymbolList> symbolList;
    rt::Ref<Font> dynamicFontValue;
    int32_t dynamicFontSize;
    int32_t dynamicFontStyleValue;

    // ---- Runtime ----
    rt::Ref<UISpriteInfo> resolvedSprite; // null until first resolved
    int32_t premultipliedState; // -1 until tested, then 0 or 1
    int32_t packedState;

    void ctor();

    // The font every forwarded member acts on: the end of the replacement chain.
    UIFont* ChainEnd();

    BitmapFontData* GetGlyphData() { return ChainEnd()->glyphData.get(); }
    void SetGlyphData(rt::Ref<BitmapFontData> value) { ChainEnd()->glyphData = value; }
    int32_t GetTextureWidth();
    void SetTextureWidth(int32_t value);
    int32_t GetTextureHeight();
    void SetTextureHeight(int32_t value);
    bool HasSymbols();
    rt::Ref<UISpriteAtlas> GetAtlas() { return ChainEnd()->atlasValue; }
    void SetAtlas(rt::Ref<UISpriteAtlas> value);
    // The atlas sprite holding the font's texture, or null.
    rt::Ref<UISpriteInfo> GetAtlasSprite();
    void RefreshUvRect();
    void TrimToSprite();
    SymbolList* GetSymbols() { return ChainEnd()->symbolList.get(); }
    rt::Ref<Material> GetMaterial();
    void SetMaterial(rt::Ref<Material> value);
    bool IsPremultipliedAlphaShader();
    bool UsesPackedShader();
    rt::Ref<OlvexEngine::Texture2D> GetTexture();
    rt::Ref<OlvexEngine::Texture> GetDynamicTexture();
    Rect GetUvRect();
    void SetUvRect(Rect value);
    rt::Ref<rt::String> GetSpriteName();
    void SetSpriteName(rt::Ref<rt::String> value);
    // Not forwarded: whether this font itself can print.
    bool IsUsable();
    int32_t GetDefaultSize();
    void SetDefaultSize(int32_t value);
    rt::Ref<UIFont> GetReplacement() const { return replacementValue; }
    void SetReplacement(rt::Ref<UIFont> value);
    bool IsDynamic();
    rt::Ref<Font> GetDynamicFont();
    void SetDynamicFont(rt::Ref<Font> value);
    int32_t GetDynamicFontStyle();
    void SetDynamicFontStyle(int32_t value);

    [[deprecated("Use UIFont.premultipliedAlphaShader instead")]] bool GetPremultipliedAlpha()
    {
        return IsPremultipliedAlphaShader();
    }
    [[deprecated("Use UIFont.defaultSize instead")]] int32_t GetSize() { return GetDefaultSize(); }
    [[deprecated("Use UIFont.defaultSize instead")]] void SetSize(int32_t value) { SetDefaultSize(value); }

    // Every label printing with a font related to this one rebuilds.
    void MarkAsChanged();
    bool References(UIFont* font);
    static bool AreRelated(UIFont* a, UIFont* b);
    // The first listed symbol whose sequence stands at `offset` and that can be drawn, or null.
    BitmapSymbol* MatchSymbolAt(rt::String* text, int32_t offset, int32_t textLength);
    BitmapSymbol* FindSymbol(rt::String* sequence, bool create);
    void AddSymbol(rt::String* sequence, rt::Ref<rt::String> spriteName);
    void RemoveSymbol(rt::String* sequence);
    void RenameSymbol(rt::String* sequence, rt::Ref<rt::String> newSequence);
    bool UsesSprite(rt::String* name);

    // Installed as the atlases' hook: fonts in a related atlas and the labels using them refresh.
    static void RefreshAtlasUsers(UISpriteAtlas* atlas);
    static void InstallAtlasHook();

private:
    // The font `steps` links down the chain; the walk never revisits a font.
    int32_t ChainLength();
    UIFont* ChainAt(int32_t steps);
    bool ChainContains(UIFont* font);
    void MarkOwnUsersChanged();
    void InvalidateSymbols();
};
