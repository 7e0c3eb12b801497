/*
 * Runs the mute mark and the push-to-talk panel, which share one stored mute preference. The
 * panel's switch writes that preference and then has the indicator reread it, so the mark and its
 * flag follow. Talking is polled from the first touch on each update: the press starts a recording
 * and the lift ends it, both through the installed talk link, whose absence is tolerated. The
 * panel's own status texts and those sent by the voice glue end up in the same label.
 */
#include "Game/Screens/Table/VoiceControls.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

using OlvexEngine::GameObject;

OLX_REGISTER(VoiceMuteIndicator, "", rt::kGameImageName)
{
    c.ctor(&VoiceMuteIndicator::ctor);
    c.field("mutedMark", &VoiceMuteIndicator::mutedMark, rt::Public);
    c.field("voiceOn", &VoiceMuteIndicator::voiceOn, rt::Public);
    c.method("Awake", &VoiceMuteIndicator::Awake);
    c.method("Start", &VoiceMuteIndicator::Start);
}
OLX_REGISTER(VoiceTalkPanel, "", rt::kGameImageName)
{
    c.field("talkButton", &VoiceTalkPanel::talkButton, rt::Public);
    c.field("closeButton", &VoiceTalkPanel::closeButton, rt::Public);
    c.field("muteButton", &VoiceTalkPanel::muteButton, rt::Public);
    c.field("statusLabel", &VoiceTalkPanel::statusLabel, rt::Public);
    c.field("muteButtonLabel", &VoiceTalkPanel::muteButtonLabel, rt::Public);
    c.field("talking", &VoiceTalkPanel::talking, rt::Public);
    c.method("Awake", &VoiceTalkPanel::Awake);
    c.method("Start", &VoiceTalkPanel::Start);
    c.method("Update", &VoiceTalkPanel::Update);
}

// ---- VoiceMuteIndicator

int32_t VoiceMuteIndicator::IsVoiceMuted()
{
    // A player who has never used the switch has no stored value and gets 0, voice on.
    return OlvexEngine::PlayerPrefs::GetInt(ScreenText(ContentNames::kPrefVoiceMuted), 0);
}

void VoiceMuteIndicator::Start()
{
    UIInputHook::GetOrAdd(get_gameObject())->clickHandler = rt::Bind(this, &VoiceMuteIndicator::OnClick);
    if (IsVoiceMuted() != 0)
    {
        mutedMark->SetActive(true);
        return;
    }
    // A link exists only after the glue's Awake; without one the mark is still set but no room is
    // entered.
    if (VoiceTalkLink* link = VoiceTalkLink::Installed())
        link->UseCurrentRoom();
    mutedMark->SetActive(false);
}

void VoiceMuteIndicator::Refresh()
{
    const int32_t muted = IsVoiceMuted();
    mutedMark->SetActive(muted != 0);
    voiceOn = muted == 0;
}

void VoiceMuteIndicator::OnClick(rt::Ref<GameObject>)
{
    PanelManager::get_Instance()->OpenPanel(ScreenText(ContentNames::kVoicePanelPrefab));
}

// ---- VoiceTalkPanel

void VoiceTalkPanel::ShowVoiceState(bool muted)
{
    // The button offers the opposite of the current state: when muted it reads "Voice on" while
    // the status reads "Voice is off".
    muteButtonLabel->SetText(GameUtil::LocalText(muted ? kMuteOffText : kMuteOnText));
    statusLabel->SetText(GameUtil::LocalText(muted ? kStatusOff : kStatusOn));
}

void VoiceTalkPanel::Start()
{
    // The close and mute buttons are optional. The talk button gets no click handler because
    // Update needs its press and its release separately.
    if (OlvexEngine::Object::op_Implicit(closeButton.get()))
        UIInputHook::GetOrAdd(closeButton)->clickHandler = rt::Bind(this, &VoiceTalkPanel::OnClose);
    if (OlvexEngine::Object::op_Implicit(muteButton.get()))
        UIInputHook::GetOrAdd(muteButton)->clickHandler = rt::Bind(this, &VoiceTalkPanel::OnMuteToggle);
    ShowVoiceState(VoiceMuteIndicator::IsVoiceMuted() != 0);
}

void VoiceTalkPanel::Update()
{
    if (VoiceMuteIndicator::IsVoiceMuted() != 0 || OlvexEngine::Input::get_touchCount() < 1)
        return;
    const int32_t phase = OlvexEngine::Input::GetTouch(0).m_Phase;
    // The null test matters: without it, no hover target would equal an unassigned talk button and
    // count as a hit.
    const bool onTalkButton = UICamera::hoverTarget && UICamera::hoverTarget.get() == talkButton.get();
    VoiceTalkLink* link = VoiceTalkLink::Installed();
    // `talking` pairs each start with one stop. A touch that begins on the button (phase 0),
    // slides away and lifts elsewhere (phase 3) keeps recording until the lift, then calls
    // StopTalk(false). A touch that begins elsewhere and slides onto the button starts nothing.
    if (!talking && onTalkButton && phase == kTouchBegan)
    {
        talking = true;
        SetStatusText(ScreenText(kStatusRecording));
        if (link)
            link->StartTalk();
    }
    else if (talking && phase == kTouchEnded)
    {
        talking = false;
        // Released off the button: the recording is thrown away.
        if (link)
            link->StopTalk(onTalkButton);
    }
}

void VoiceTalkPanel::SetStatusText(rt::Ref<rt::String> text)
{
    statusLabel->SetText(GameUtil::LocalText(text));
}

void VoiceTalkPanel::OnClose(rt::Ref<GameObject>)
{
    PanelManager::get_Instance()->ClosePanel(get_gameObject());
}

void VoiceTalkPanel::OnMuteToggle(rt::Ref<GameObject>)
{
    const int32_t muted = VoiceMuteIndicator::IsVoiceMuted() == 0 ? 1 : 0;
    ShowVoiceState(muted != 0);
    // Must come before Refresh, which reads the preference back rather than taking the new value.
    OlvexEngine::PlayerPrefs::SetInt(ScreenText(ContentNames::kPrefVoiceMuted), muted);
    rt::Ref<VoiceMuteIndicator> indicator = VoiceMuteIndicator::Instance;
    if (!OlvexEngine::Object::op_Implicit(indicator.get()))
        rt::ThrowNullReference();
    indicator->Refresh();
}
