/*
 * Registers the hook's fields and message receivers with the runtime under their names, and
 * provides the lookup that puts a hook on an object. Game code calls `GetOrAdd` and stores
 * delegates in the hook's fields; each receiver then passes its message on through `Run`.
 */
#include "Game/UIToolkit/Input/UIInputHook.h"

#include "Game/UIToolkit/Core/UITools.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(UIInputHook, "", rt::kGameImageName)
{
    // No receiver reads this or hands it to a handler, so a handler that needs it has to fetch it
    // from the hook itself.
    c.field("userData", &UIInputHook::userData, rt::Public);
    c.field("confirmHandler", &UIInputHook::confirmHandler, rt::Public);
    c.field("clickHandler", &UIInputHook::clickHandler, rt::Public);
    c.field("doubleClickHandler", &UIInputHook::doubleClickHandler, rt::Public);
    c.field("hoverHandler", &UIInputHook::hoverHandler, rt::Public);
    c.field("pressHandler", &UIInputHook::pressHandler, rt::Public);
    c.field("selectHandler", &UIInputHook::selectHandler, rt::Public);
    c.field("scrollHandler", &UIInputHook::scrollHandler, rt::Public);
    c.field("dragStartHandler", &UIInputHook::dragStartHandler, rt::Public);
    c.field("dragHandler", &UIInputHook::dragHandler, rt::Public);
    c.field("dragOverHandler", &UIInputHook::dragOverHandler, rt::Public);
    c.field("dragOutHandler", &UIInputHook::dragOutHandler, rt::Public);
    c.field("dragEndHandler", &UIInputHook::dragEndHandler, rt::Public);
    c.field("dropHandler", &UIInputHook::dropHandler, rt::Public);
    c.field("keyHandler", &UIInputHook::keyHandler, rt::Public);
    c.field("tooltipHandler", &UIInputHook::tooltipHandler, rt::Public);
    // Each receiver reads one of the handler fields above, so a new event needs a field, a
    // receiver and both registrations.
    c.method("OnConfirm", &UIInputHook::OnConfirm);
    c.method("OnClick", &UIInputHook::OnClick);
    c.method("OnDoubleClick", &UIInputHook::OnDoubleClick);
    c.method("OnHover", &UIInputHook::OnHover);
    c.method("OnPress", &UIInputHook::OnPress);
    c.method("OnSelect", &UIInputHook::OnSelect);
    c.method("OnScroll", &UIInputHook::OnScroll);
    c.method("OnDragStart", &UIInputHook::OnDragStart);
    c.method("OnDrag", &UIInputHook::OnDrag);
    c.method("OnDragOver", &UIInputHook::OnDragOver);
    c.method("OnDragOut", &UIInputHook::OnDragOut);
    c.method("OnDragEnd", &UIInputHook::OnDragEnd);
    c.method("OnDrop", &UIInputHook::OnDrop);
    c.method("OnKey", &UIInputHook::OnKey);
    c.method("OnTooltip", &UIInputHook::OnTooltip);
}

rt::Ref<UIInputHook> UIInputHook::GetOrAdd(rt::Ref<GameObject> go)
{
    // Checked before the reference is unwrapped, so a null object raises here and not somewhere
    // inside the toolkit helper.
    if (!go)
        rt::ThrowNullReference();
    return UITools::GetOrAddComponent<UIInputHook>(go.get());
}
