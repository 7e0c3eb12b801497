/*
 * Adds pictures, a collider switch and click handlers to the tinted button, and defines a simpler
 * button that only swaps sprites. In `UIClickButton` a state change first runs the base class,
 * which initializes and tints, and then picks the picture for that state. Whether it counts as
 * enabled depends on its collider as well as on the component, so the inherited message methods
 * follow the collider too. `UISpriteStateButton` stores no state: it works out its picture from
 * the collider and the highlight whenever it refreshes.
 */
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"

#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Widgets/UISpriteAssetWidget.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Physics/Physics2DApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

// ---- [Click button] ----

OLX_REGISTER(UIClickButton, "", rt::kGameImageName)
{
    c.field("dragHighlight", &UIClickButton::dragHighlight, rt::Public);
    c.field("hoverSprite", &UIClickButton::hoverSprite, rt::Public);
    c.field("pressedSprite", &UIClickButton::pressedSprite, rt::Public);
    c.field("disabledSprite", &UIClickButton::disabledSprite, rt::Public);
    c.field("hoverSpriteAsset", &UIClickButton::hoverSpriteAsset, rt::Public);
    c.field("pressedSpriteAsset", &UIClickButton::pressedSpriteAsset, rt::Public);
    c.field("disabledSpriteAsset", &UIClickButton::disabledSpriteAsset, rt::Public);
    c.field("snapAfterSwap", &UIClickButton::snapAfterSwap, rt::Public);
    c.field("onClick", &UIClickButton::onClick, rt::Public);
    c.ctor(&UIClickButton::ctor);
    c.method("OnClick", &UIClickButton::OnClick);
    // The normal picture is exposed through accessors, unlike the other pictures, because reading
    // it may need initialization and writing it may have to change what is on screen.
    c.property("normalSprite", &UIClickButton::get_normalSprite, &UIClickButton::set_normalSprite);
    c.property("normalSpriteAsset", &UIClickButton::get_normalSpriteAsset, &UIClickButton::set_normalSpriteAsset);
}

void UIClickButton::ctor()
{
    // The base constructor supplies the colours, duration and starting state, which this class
    // does not set itself.
    UIButtonTint::ctor();
    onClick = rt::New<EventDelegate::List>();
}

namespace
{
// The button's switch: the enabled flag of its 3D collider, else of its 2D one; false without
// either (and nothing is switched).
bool HasButtonCollider(OlvexEngine::GameObject* go, bool* enabled)
{
    // A live 3D collider decides the answer even when it is disabled; the 2D one is not consulted
    // then. `enabled` is written only when the result is true, so callers initialize it.
    rt::Ref<OlvexEngine::Collider> collider = go->GetComponent<OlvexEngine::Collider>();
    if (Alive(collider.get()))
    {
        *enabled = collider->get_enabled();
        return true;
    }
    rt::Ref<OlvexEngine::Collider2D> collider2D = go->GetComponent<OlvexEngine::Collider2D>();
    if (Alive(collider2D.get()))
    {
        *enabled = collider2D->get_enabled();
        return true;
    }
    return false;
}

// The picture a state shows: its own, the normal one for a hover without its own.
template <class T, class IsEmpty>
T PictureFor(int32_t state, const T& normal, const T& hover, const T& pressed, const T& disabled, IsEmpty empty)
{
    switch (state)
    {
    case UIButtonTint::Normal:
        return normal;
    case UIButtonTint::Hover:
        return empty(hover) ? normal : hover;
    case UIButtonTint::Pressed:
        // Returned even when empty, unlike the hover picture. With no pressed picture, going from
        // Hover to Pressed therefore leaves the hover picture on screen.
        return pressed;
    case UIButtonTint::Disabled:
        return disabled;
    default:
        // An unknown state gives an empty picture, which the show methods ignore.
        return T();
    }
}

// Searches in the same order as `HasButtonCollider`, so the collider that is switched is the one
// whose flag was read.
void SetButtonColliderEnabled(OlvexEngine::GameObject* go, bool value)
{
    rt::Ref<OlvexEngine::Collider> collider = go->GetComponent<OlvexEngine::Collider>();
    if (Alive(collider.get()))
        collider->set_enabled(value);
    else if (rt::Ref<OlvexEngine::Collider2D> collider2D = go->GetComponent<OlvexEngine::Collider2D>();
             Alive(collider2D.get()))
        collider2D->set_enabled(value);
}
} // namespace

// Needs both the component and its collider to be enabled. A button without a collider reports
// false even while its component is on.
bool UIClickButton::get_isEnabled()
{
    if (!get_enabled())
        return false;
    bool enabled = false;
    return HasButtonCollider(get_gameObject().get(), &enabled) && enabled;
}

void UIClickButton::set_isEnabled(bool value)
{
    if (value == get_isEnabled())
        return;
    bool enabled = false;
    if (!HasButtonCollider(get_gameObject().get(), &enabled))
    {
        set_enabled(value);
        return;
    }
    // The collider is shared by every click button on this object, so all of them are moved to the
    // matching state below, not just the one that was called.
    SetButtonColliderEnabled(get_gameObject().get(), value);
    rt::Ref<rt::Array<rt::Ref<UIClickButton>>> buttons = get_gameObject()->GetComponents<UIClickButton>();
    for (int32_t i = 0; buttons && i < buttons->Length(); ++i)
        if (Alive(buttons->Items()[i].get()))
            buttons->Items()[i]->SetState(value ? Normal : Disabled, false);
}

void UIClickButton::Initialize()
{
    // Has to run first, because it finds `targetWidget`, from which both casts below are made. A
    // widget of another type leaves the cast result null, and the picture code then skips it.
    UIButtonTint::Initialize();
    atlasSprite = rt::Ref<UIAtlasSprite>(rt::As<UIAtlasSprite>(targetWidget.get()));
    assetSprite = rt::Ref<UISpriteAssetWidget>(rt::As<UISpriteAssetWidget>(targetWidget.get()));
    // The picture shown at this moment becomes the normal one, so a sprite swapped in before
    // initialization is what the button returns to.
    if (Alive(atlasSprite.get()))
        normalSprite = atlasSprite->GetSpriteName();
    if (Alive(assetSprite.get()))
        normalSpriteAsset = assetSprite->GetSpriteAsset();
}

rt::Ref<rt::String> UIClickButton::get_normalSprite()
{
    EnsureInitialized();
    return normalSprite;
}

void UIClickButton::set_normalSprite(rt::Ref<rt::String> value)
{
    EnsureInitialized();
    // Worked out before the new name is stored, since it compares the old name with the one on
    // screen. If "a" is normal and also stands in for a missing hover picture, setting "b" while
    // hovered replaces it at once.
    const bool normalShowing = Alive(atlasSprite.get()) && !sys::Str::IsNullOrEmpty(normalSprite) &&
                               sys::Str::Equals(normalSprite, atlasSprite->GetSpriteName());
    normalSprite = value;
    if (normalShowing || state == Normal)
        ShowSprite(value);
}

rt::Ref<OlvexEngine::Sprite> UIClickButton::get_normalSpriteAsset()
{
    EnsureInitialized();
    return normalSpriteAsset;
}

void UIClickButton::set_normalSpriteAsset(rt::Ref<OlvexEngine::Sprite> value)
{
    EnsureInitialized();
    // Two empty references count as the same picture.
    const bool normalShowing =
        Alive(assetSprite.get()) && OlvexEngine::Object::op_Equality(normalSpriteAsset.get(), assetSprite->GetSpriteAsset().get());
    normalSpriteAsset = value;
    if (normalShowing || state == Normal)
        ShowSpriteAsset(value);
}

void UIClickButton::ShowSpriteAsset(rt::Ref<OlvexEngine::Sprite> sprite)
{
    // An empty picture keeps the current one, and a picture already shown is not set again, which
    // also avoids a needless snap.
    if (!Alive(sprite.get()) || !Alive(assetSprite.get()) ||
        OlvexEngine::Object::op_Equality(sprite.get(), assetSprite->GetSpriteAsset().get()))
        return;
    assetSprite->SetSpriteAsset(sprite);
    if (snapAfterSwap)
        assetSprite->SnapToPixels();
}

void UIClickButton::ShowSprite(rt::Ref<rt::String> name)
{
    if (!Alive(atlasSprite.get()) || sys::Str::IsNullOrEmpty(name) ||
        sys::Str::Equals(name, atlasSprite->GetSpriteName()))
        return;
    atlasSprite->SetSpriteName(name);
    // Snapping follows the swap so that it works on the new sprite.
    if (snapAfterSwap)
        atlasSprite->SnapToPixels();
}

void UIClickButton::SetState(int32_t newState, bool instant)
{
    // Runs first because it may initialize the button, and only then are the widget references
    // tested below filled in.
    UIButtonTint::SetState(newState, instant);
    // Whether the state changed or not: the empty picture of a state keeps the one shown.
    if (Alive(atlasSprite.get()))
        ShowSprite(PictureFor(newState, normalSprite, hoverSprite, pressedSprite, disabledSprite,
                              [](const rt::Ref<rt::String>& name) { return sys::Str::IsNullOrEmpty(name); }));
    else if (Alive(assetSprite.get()))
        ShowSpriteAsset(PictureFor(newState, normalSpriteAsset, hoverSpriteAsset, pressedSpriteAsset, disabledSpriteAsset,
                                   [](const rt::Ref<OlvexEngine::Sprite>& sprite) { return !Alive(sprite.get()); }));
}

void UIClickButton::OnEnable()
{
    // Tested before `initialized`, so a disabled button takes on its disabled look at once, even
    // if this is what initializes it.
    if (!get_isEnabled())
    {
        SetState(Disabled, true);
        return;
    }
    if (!initialized)
        return;
    // Each scheme has its own notion of what is highlighted: the selection for Controller, the
    // object under the ray for Mouse. With any other scheme nothing hovers, so the button returns
    // to Normal.
    if (UICamera::inputScheme == UICamera::Controller)
        OnHover(IsOwnObject(UICamera::GetSelection()));
    else if (UICamera::inputScheme == UICamera::Mouse)
        OnHover(IsOwnObject(UICamera::rayHitObject));
    else
        SetState(Normal, false);
}

// Decides whether a drag may change the look. Without `dragHighlight`, the drag must have begun
// with a press on this very object, so dragging something else across the button leaves it alone.
bool UIClickButton::PressedByPointerOrHighlights()
{
    if (dragHighlight)
        return true;
    rt::Ref<UICamera::PointerState> pointer = UICamera::activePointer;
    return pointer && IsOwnObject(pointer->pressedObject);
}

void UIClickButton::OnDragOver()
{
    if (get_isEnabled() && PressedByPointerOrHighlights())
        UIButtonTint::OnDragOver();
}

void UIClickButton::OnDragOut()
{
    if (get_isEnabled() && PressedByPointerOrHighlights())
        UIButtonTint::OnDragOut();
}

void UIClickButton::OnClick()
{
    // `current` is set while the handlers run, so a click that arrives during that time is ignored
    // and does not run them again from within.
    if (Alive(current.get()) || !get_isEnabled())
        return;
    current = rt::Ref<UIClickButton>(this);
    try
    {
        EventDelegate::RunAll(onClick.get());
    }
    catch (...)
    {
        // Cleared before the exception travels on; left set, it would make the check above turn
        // down later clicks.
        current = nullptr;
        throw;
    }
    current = nullptr;
}

// ---- [Sprite state button] ----

OLX_REGISTER(UISpriteStateButton, "", rt::kGameImageName)
{
    c.field("target", &UISpriteStateButton::target, rt::Public);
    c.field("normalSprite", &UISpriteStateButton::normalSprite, rt::Public);
    c.field("hoverSprite", &UISpriteStateButton::hoverSprite, rt::Public);
    c.field("pressedSprite", &UISpriteStateButton::pressedSprite, rt::Public);
    c.field("disabledSprite", &UISpriteStateButton::disabledSprite, rt::Public);
    c.field("snapAfterSwap", &UISpriteStateButton::snapAfterSwap, rt::Public);
    c.ctor(&UISpriteStateButton::ctor);
    c.method("OnEnable", &UISpriteStateButton::OnEnable);
    c.method("OnValidate", &UISpriteStateButton::OnValidate);
    c.method("OnHover", &UISpriteStateButton::OnHover);
    c.method("OnPress", &UISpriteStateButton::OnPress);
    c.property("isEnabled", &UISpriteStateButton::get_isEnabled, &UISpriteStateButton::set_isEnabled);
}

// Looks at the 3D collider alone, so an object without one counts as disabled and shows the
// disabled sprite. The component's own enabled flag plays no part.
bool UISpriteStateButton::get_isEnabled()
{
    rt::Ref<OlvexEngine::Collider> collider = get_gameObject()->GetComponent<OlvexEngine::Collider>();
    return Alive(collider.get()) && collider->get_enabled();
}

void UISpriteStateButton::set_isEnabled(bool value)
{
    rt::Ref<OlvexEngine::Collider> collider = get_gameObject()->GetComponent<OlvexEngine::Collider>();
    if (!Alive(collider.get()) || collider->get_enabled() == value)
        return;
    collider->set_enabled(value);
    // The collider changes first because `RefreshSprite` reads the enabled state back from it.
    RefreshSprite();
}

void UISpriteStateButton::OnEnable()
{
    if (!Alive(target.get()))
        target = get_gameObject()->GetComponentInChildren<UIAtlasSprite>();
    RefreshSprite();
}

void UISpriteStateButton::OnValidate()
{
    if (!Alive(target.get()))
        return;
    // Read once, then used for each empty name. If "a" is shown and only the hover name is set,
    // the normal, pressed and disabled names all become "a".
    rt::Ref<rt::String> shown = target->GetSpriteName();
    for (rt::Ref<rt::String>* name : {&normalSprite, &hoverSprite, &pressedSprite, &disabledSprite})
        if (sys::Str::IsNullOrEmpty(*name))
            *name = shown;
}

void UISpriteStateButton::RefreshSprite()
{
    if (!Alive(target.get()))
        return;
    if (get_isEnabled())
        ShowSprite(UICamera::IsHighlightTarget(get_gameObject()) ? hoverSprite : normalSprite);
    else
        ShowSprite(disabledSprite);
}

void UISpriteStateButton::OnHover(bool isOver)
{
    if (get_isEnabled() && Alive(target.get()))
        ShowSprite(isOver ? hoverSprite : normalSprite);
}

void UISpriteStateButton::OnPress(bool pressed)
{
    if (pressed)
        ShowSprite(pressedSprite);
    else
        RefreshSprite();
}

void UISpriteStateButton::ShowSprite(rt::Ref<rt::String> name)
{
    if (!Alive(target.get()))
        return;
    rt::Ref<UISpriteAtlas> atlas = target->GetAtlas();
    // A name the atlas does not contain is dropped and the sprite on screen stays, so a missing
    // picture does not blank the button.
    if (!Alive(atlas.get()) || !atlas->GetSprite(name))
        return;
    target->SetSpriteName(name);
    if (snapAfterSwap)
        target->SnapToPixels();
}
