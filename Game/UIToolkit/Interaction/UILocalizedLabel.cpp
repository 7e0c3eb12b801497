/*
 * Looks up a key in the localization table and hands the result to whichever widget sits on the
 * same object. Localize is the shared entry: Start, later enables and language changes lead to it,
 * and it settles the key before passing the text to set_localizedValue, which picks the label or
 * the sprite route.
 */
#include "Game/UIToolkit/Interaction/UILocalizedLabel.h"

#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Buttons/UIClickButton.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Register.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

void UILocalizedLabel::set_localizedValue(rt::Ref<rt::String> text)
{
    if (sys::Str::IsNullOrEmpty(text))
        return;
    rt::Ref<UIWidgetBase> widget = get_gameObject()->GetComponent<UIWidgetBase>();
    if (auto* label = rt::As<UILabel>(widget.get()))
    {
        // A label elsewhere under the same input field, such as a caption, is not the field's own
        // label and gets the text directly.
        rt::Ref<UIInput> input = UITools::FindComponentUpward<UIInput>(label->get_gameObject().get());
        if (Alive(input.get()) && input->label.get() == label)
            input->set_defaultText(text);
        else
            label->SetText(text);
        return;
    }
    if (auto* sprite = rt::As<UIAtlasSprite>(widget.get()))
    {
        rt::Ref<UIClickButton> button = UITools::FindComponentUpward<UIClickButton>(sprite->get_gameObject().get());
        if (Alive(button.get()) && button->tintTarget.get() == sprite->get_gameObject().get())
            button->set_normalSprite(text);
        sprite->SetSpriteName(text);
        sprite->SnapToPixels();
    }
}

void UILocalizedLabel::Localize()
{
    // The label's text is stored as the key once; without that, the next language change would
    // look up the already translated text.
    if (sys::Str::IsNullOrEmpty(localizationKey))
        if (rt::Ref<UILabel> label = get_gameObject()->GetComponent<UILabel>(); Alive(label.get()))
            localizationKey = label->GetText();
    if (!sys::Str::IsNullOrEmpty(localizationKey))
        set_localizedValue(Localization::Get(localizationKey));
}

void UILocalizedLabel::Start()
{
    started = true;
    Localize();
}

void UILocalizedLabel::OnEnable()
{
    // Start does the first localization, so an enable that comes before it leaves the widget
    // alone.
    if (started)
        Localize();
}

OLX_REGISTER(UILocalizedLabel, "", rt::kGameImageName)
{
    c.field("localizationKey", &UILocalizedLabel::localizationKey, rt::Public);
    c.method("Start", &UILocalizedLabel::Start);
    c.method("OnEnable", &UILocalizedLabel::OnEnable);
    c.method("Localize", &UILocalizedLabel::Localize);
    c.method("OnLanguageChanged", &UILocalizedLabel::Localize);
    c.method("set_localizedValue", &UILocalizedLabel::set_localizedValue);
}
