#pragma once
// The kit's buttons. `UIClickButton` is a `UIButtonTint` whose enabled state is its collider's
// (a button without a collider is never enabled and ignores clicks; a 3D collider, else a 2D
// one), which swaps the sprite name of its target atlas sprite per state, or the sprite asset of
// its target sprite-asset widget (an empty name or sprite keeps the one shown before; the hover
// sprite falls back to the normal one), and whose click runs `onClick` with `current` set to it
// (a click that arrives while another button's list runs is ignored).
// `UISpriteStateButton` only swaps the sprite name of one atlas sprite per state; names the atlas
// lacks are ignored.
// Threads: main thread only (engine and event-system messages).

#include "Game/UIToolkit/Core/EventDelegate.h"
#include "Game/UIToolkit/Interaction/Buttons/UIButtonTint.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"

class UISpriteAssetWidget;

class UIClickButton : public UIButtonTint
{
    OLX_CLASS(UIClickButton, UIButtonTint)
public:
    bool dragHighlight;
    rt::Ref<rt::String> hoverSprite;
    rt::Ref<rt::String> pressedSprite;
    rt::Ref<rt::String> disabledSprite;
    rt::Ref<OlvexEngine::Sprite> hoverSpriteAsset;
    rt::Ref<OlvexEngine::Sprite> pressedSpriteAsset;
    rt::Ref<OlvexEngine::Sprite> disabledSpriteAsset;
    bool snapAfterSwap;
    rt::Ref<EventDelegate::List> onClick;
    rt::Ref<UIAtlasSprite> atlasSprite;
    rt::Ref<UISpriteAssetWidget> assetSprite;
    rt::Ref<rt::String> normalSprite;
    rt::Ref<OlvexEngine::Sprite> normalSpriteAsset;

    static inline rt::Ref<UIClickButton> current;

    void ctor();

    bool get_isEnabled() override;
    void set_isEnabled(bool value) override;
    rt::Ref<rt::String> get_normalSprite();
    void set_normalSprite(rt::Ref<rt::String> value);
    void ShowSprite(rt::Ref<rt::String> name);
    rt::Ref<OlvexEngine::Sprite> get_normalSpriteAsset();
    void set_normalSpriteAsset(rt::Ref<OlvexEngine::Sprite> value);
    void ShowSpriteAsset(rt::Ref<OlvexEngine::Sprite> sprite);

    void Initialize() override;
    void OnEnable() override;
    void OnDragOver() override;
    void OnDragOut() override;
    void SetState(int32_t newState, bool instant) override;
    void OnClick();

private:
    bool PressedByPointerOrHighlights();
};

class UISpriteStateButton : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UISpriteStateButton, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<UIAtlasSprite> target;
    rt::Ref<rt::String> normalSprite;
    rt::Ref<rt::String> hoverSprite;
    rt::Ref<rt::String> pressedSprite;
    rt::Ref<rt::String> disabledSprite;
    bool snapAfterSwap;

    void ctor() { snapAfterSwap = true; }
    bool get_isEnabled();
    void set_isEnabled(bool value);
    void RefreshSprite();
    void ShowSprite(rt::Ref<rt::String> name);

    void OnEnable();
    void OnValidate();
    void OnHover(bool isOver);
    void OnPress(bool pressed);
};
