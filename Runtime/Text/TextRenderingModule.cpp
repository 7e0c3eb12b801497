// The text-rendering module object: the interface the rest of the engine reaches text meshes and
// measuring through, and the hooks that keep the text-mesh cache honest (every frame evicts what
// went unused, scene loads and device resets flush it, a device reset empties the dynamic fonts'
// atlases, any change of a font's atlas flushes it).

#include "Runtime/Device/GfxDeviceCallbacks.h"
#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Services/Memory/MemoryRouter.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerLoop.h"
#include "Runtime/Text/TextMeshCache.h"

namespace
{
// Holds no state of its own: each override hands its arguments on unchanged to the mesh cache or
// the font, so callers behind the interface need not link against either.
class TextRenderingModule final : public TextRendering::ITextRendering
{
public:
    TextMeshCacheEntry* GetTextMesh(const uint16_t* text, int length, Font* font, int anchor, int alignment,
                                    bool richText, bool pixelCorrect, const PackedColor32& color, int fontSize,
                                    float widthLimit, float tabSize, float lineSpacing, float sizeScale,
                                    int fontStyle) override
    {
        // The leading :: is needed. Inside the class the plain name finds this override first, so
        // the call would recurse instead of reaching the free function.
        return ::GetTextMesh(text, length, font, anchor, alignment, richText, pixelCorrect, color, fontSize,
                             widthLimit, tabSize, lineSpacing, sizeScale, fontStyle);
    }
    Vector2f GetCursorPosition(const TextMeshCacheEntry& entry, const TextRect& rect, int index) override
    {
        return TextMeshCacheEntry::GetCursorPosition(entry, rect, index);
    }
    int GetCursorIndexAtPosition(const TextMeshCacheEntry& entry, const TextRect& rect, Vector2f point) override
    {
        return TextMeshCacheEntry::GetCursorIndexAtPosition(entry, rect, point);
    }
    void FlushTextMeshCache() override { ::FlushTextMeshCache(); }
    int GetCharacterIndexAtWidth(Font& font, const uint16_t* text, int length, int fontSize, int fontStyle,
                                 float width) override
    {
        // Measuring goes straight to the font and leaves the mesh cache untouched.
        return font.GetCharacterIndexAtWidth(text, length, fontSize, fontStyle, width);
    }
};

// Non-null exactly while the hooks below are installed; create and destroy both test it, so
// repeating either call does nothing.
TextRenderingModule* s_Module = nullptr;
} // namespace

void EvictUnusedTextMeshesHook() { EvictUnusedTextMeshes(); }

void CreateTextRenderingModule()
{
    // A second pass would replace the live module and register the same callbacks again.
    if (s_Module != nullptr)
        return;
    s_Module = OLVEX_NEW(TextRenderingModule, kMemFont)();
    SetTextRenderingInterface(s_Module);
    EngineEventHooks::Instance().afterSingleSceneLoad.Register(&FlushTextMeshCache);
    GfxDeviceCallbacks::Instance().afterObjectsLost.Register(&FlushTextMeshCache);
    GfxDeviceCallbacks::Instance().afterDeviceReset.Register(&ResetAllDynamicFonts);
    GetPlayerLoopHookTable().hooks[kTextMeshEvictionHookSlot] = &EvictUnusedTextMeshesHook;
    // Cached meshes hold texture coordinates into the font's atlas, so they are stale once the
    // atlas changes.
    SetFontChangedCallback(&FlushTextMeshCache);
}

void DestroyTextRenderingModule()
{
    if (s_Module == nullptr)
        return;
    EngineEventHooks::Instance().afterSingleSceneLoad.Unregister(&FlushTextMeshCache);
    GfxDeviceCallbacks::Instance().afterObjectsLost.Unregister(&FlushTextMeshCache);
    GfxDeviceCallbacks::Instance().afterDeviceReset.Unregister(&ResetAllDynamicFonts);
    // The slot is cleared only if it still holds this module's function, so a hook installed there
    // later by other code survives.
    if (GetPlayerLoopHookTable().hooks[kTextMeshEvictionHookSlot] == &EvictUnusedTextMeshesHook)
        GetPlayerLoopHookTable().hooks[kTextMeshEvictionHookSlot] = nullptr;
    SetFontChangedCallback(nullptr);
    OLVEX_DELETE(s_Module, kMemFont);
    s_Module = nullptr;
    SetTextRenderingInterface(nullptr);
    // Runs last because the per-frame eviction is already unhooked; entries left here would no
    // longer be aged out by it.
    FlushTextMeshCache();
}

void PublishTextRenderingModule()
{
    // Only hands over the two function pointers; the module itself is created when the first of
    // them is called.
    SetEngineModuleHooks(kModuleTextRendering, EngineModuleHooks{&CreateTextRenderingModule, &DestroyTextRenderingModule});
}
