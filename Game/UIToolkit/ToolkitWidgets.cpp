/*
 * Carries out the widget requests of the game's services on toolkit components, so that those
 * services deal only in game objects, UTF-8 text and textures. `InstallToolkitWidgets` hands the
 * one bridge object over, and later calls arrive through the `WidgetBridge` interface. Each call
 * looks its component up afresh and keeps nothing between calls.
 */
#include "Game/UIToolkit/ToolkitWidgets.h"

#include "Game/Net/HostBridges.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"

namespace {

class ToolkitWidgets final : public WidgetBridge
{
public:
    void SetClickHandler(OlvexEngine::GameObject* target, ClickHandler* handler) override
    {
        // The hook is added when the object has none, and the assignment replaces any earlier
        // handler, so an object has one click handler at a time.
        if (target)
            UIInputHook::GetOrAdd(rt::Ref<OlvexEngine::GameObject>(target))->clickHandler = handler;
    }
    void SetLabelText(OlvexEngine::GameObject* target, const std::string& text) override
    {
        if (rt::Ref<UILabel> label = LabelOf(target))
            label->SetText(rt::NewStringUtf8(text));
    }
    std::string GetLabelText(OlvexEngine::GameObject* target) override
    {
        rt::Ref<UILabel> label = LabelOf(target);
        return label ? rt::StringToUtf8(label->GetText().get()) : std::string();
    }
    void SetSpriteName(OlvexEngine::GameObject* target, const std::string& name) override
    {
        if (!target)
            return;
        // Only the object itself is searched here, unlike the label calls, which also look below
        // it.
        if (rt::Ref<UIAtlasSprite> sprite = target->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(rt::NewStringUtf8(name));
    }
    void SetWidgetTexture(OlvexEngine::GameObject* target, OlvexEngine::Texture2D* texture) override
    {
        if (!target)
            return;
        if (rt::Ref<UITextureWidget> widget = target->GetComponent<UITextureWidget>())
            widget->SetMainTexture(rt::Ref<OlvexEngine::Texture>(texture));
    }

private:
    static rt::Ref<UILabel> LabelOf(OlvexEngine::GameObject* target)
    {
        return target ? target->GetComponentInChildren<UILabel>() : nullptr;
    }
};

// The bridge has no fields, and it lives as long as the program, so the pointer given to
// `InstallWidgets` does not dangle while scripts run.
ToolkitWidgets gToolkitWidgets;

}  // namespace

void InstallToolkitWidgets()
{
    InstallWidgets(&gToolkitWidgets);
}
