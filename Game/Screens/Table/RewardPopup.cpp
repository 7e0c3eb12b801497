/*
 * Shows one granted reward and closes itself after a fixed time. Awake stores the newest popup in
 * the static Instance, Start schedules Close by name, and Show picks the icon whose position in
 * kRewardIconKinds matches the reward's kind. Update only turns the glow once Show has set the
 * spinning flag and while the spinner exists. Close goes through the panel manager and does not
 * destroy the object itself.
 */
#include "Game/Screens/Table/RewardPopup.h"

#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

OLX_REGISTER(RewardPopup, "", rt::kGameImageName)
{
    c.field("spinner", &RewardPopup::spinner, rt::Public);
    c.field("amountLabel", &RewardPopup::amountLabel, rt::Public);
    c.field("icons", &RewardPopup::icons, rt::Public);
    c.method("Awake", &RewardPopup::Awake);
    c.method("Start", &RewardPopup::Start);
    c.method("Update", &RewardPopup::Update);
    c.method("OnDestroy", &RewardPopup::OnDestroy);
    // Start passes this name as a string to Invoke, so the two must stay the same.
    c.method("Close", &RewardPopup::Close);
}

rt::Ref<RewardPopup> RewardPopup::get_Instance()
{
    // Instance may still refer to an object that has been destroyed, so callers get null in that
    // case.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void RewardPopup::OnDestroy()
{
    // A newer popup may already have taken Instance in its Awake; clearing it unconditionally
    // would drop that one.
    if (Instance.get() == this)
        Instance = nullptr;
}

void RewardPopup::Start()
{
    Invoke(ScreenText("Close"), kShownSeconds);
}

void RewardPopup::Close()
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(get_gameObject());
}

void RewardPopup::Update()
{
    if (!spinning || !Alive(spinner.get()))
        return;
    if (rt::Ref<UIAtlasSprite> sprite = spinner->GetComponent<UIAtlasSprite>())
        sprite->SetSpriteName(ScreenText(kSpinSprite));
    // Scaling by the frame time keeps the speed independent of the frame rate: a 0.02 s frame
    // turns it 5 degrees.
    spinner->get_transform()->Rotate(
        OlvexEngine::Vector3(0.0f, 0.0f, OlvexEngine::Time::get_deltaTime() * kSpinDegreesPerSecond));
}

void RewardPopup::Show(int32_t kind, int32_t amount, int32_t spin)
{
    if (spin != 0)
        spinning = true;
    // The index found here also selects the entry in icons, so both lists must keep the same
    // order; -1 marks an unknown kind.
    int32_t slot = -1;
    for (int32_t i = 0; i < kIconCount; ++i)
        if (UIAssetNames::kRewardIconKinds[i] == kind)
            slot = i;
    if (slot < 0)
        return;
    // Score rewards count in units of their kind; 64 bits so a large count cannot wrap.
    const int64_t shown = kind >= 3000 ? int64_t(amount) * kind : int64_t(amount);
    const std::string sprite = kind >= 3000 ? std::string(UIAssetNames::kRewardIconPrefix) + std::to_string(kind)
                                            : std::string(UIAssetNames::kPropPrefix) + std::to_string(kind);
    // Checked before the label or an icon is touched, so a failure here leaves both as they were.
    if (!Alive(amountLabel.get()) || !icons || slot >= icons->Length() || !Alive((*icons)[slot].get()))
        rt::ThrowNullReference();
    // An amount of 2 with kind 3000 reads "x6000", while 5 of kind 1001 reads "x5".
    amountLabel->SetText(ScreenText(kAmountPrefix + std::to_string(shown)));
    rt::Ref<OlvexEngine::GameObject> icon = (*icons)[slot];
    icon->SetActive(true);
    if (rt::Ref<UIAtlasSprite> iconSprite = icon->GetComponent<UIAtlasSprite>())
        iconSprite->SetSpriteName(ScreenText(sprite));
}
