#pragma once
// The voice chat's controls in a room:
// - `VoiceMuteIndicator`: a mark shown while voice is off (the preference kPrefVoiceMuted is 1);
//   with voice on it joins the room's voice channel when it starts; a click opens the voice panel.
// - `VoiceTalkPanel`: hold the talk button to record (a touch that begins on it), release on it to
//   send or elsewhere to discard; a mute switch flips the preference and the indicator; a close
//   button closes the panel through the panel manager. With voice off the talk button does nothing.
// Both reach the voice SDK only through `VoiceTalkLink`, which the voice-chat glue installs; with
// none installed the talk steps do nothing (the texts still change).
// Failures: toggling mute with no indicator raises NullReferenceException after the preference
// is stored.
// Threads: main thread only.
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

#include <cstdint>

// What the controls need of the voice-chat glue.
class VoiceTalkLink
{
public:
    virtual ~VoiceTalkLink() = default;
    virtual void UseCurrentRoom() = 0;
    virtual void StartTalk() = 0;
    // Ends a recording: sent when `send`, discarded otherwise.
    virtual void StopTalk(bool send) = 0;

    // The installed link, or null; the glue installs itself and removes itself when it goes.
    static VoiceTalkLink*& Installed()
    {
        static VoiceTalkLink* installed = nullptr;
        return installed;
    }
};

class VoiceMuteIndicator : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(VoiceMuteIndicator, OlvexEngine::ScriptBehaviour)
public:
    rt::Ref<OlvexEngine::GameObject> mutedMark;
    bool voiceOn;

    static inline rt::Ref<VoiceMuteIndicator> Instance;

    void ctor() { voiceOn = true; }
    void Awake() { Instance = this; }
    void Start();
    static int32_t IsVoiceMuted();
    void Refresh();
    void OnClick(rt::Ref<OlvexEngine::GameObject>);
};

class VoiceTalkPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(VoiceTalkPanel, OlvexEngine::ScriptBehaviour)
public:
    static inline const char* kMuteOnText = "Voice off";     // the switch while voice is on
    static inline const char* kMuteOffText = "Voice on";     // the switch while voice is off
    static inline const char* kStatusOn = "Hold to talk";
    static inline const char* kStatusOff = "Voice is off";
    static inline const char* kStatusRecording = "Recording...";
    static constexpr int32_t kTouchBegan = 0;
    static constexpr int32_t kTouchEnded = 3;

    rt::Ref<OlvexEngine::GameObject> talkButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<OlvexEngine::GameObject> muteButton;
    rt::Ref<UILabel> statusLabel;
    rt::Ref<UILabel> muteButtonLabel;
    bool talking;

    static inline rt::Ref<VoiceTalkPanel> Instance;

    void Awake() { Instance = this; }
    void Start();
    void Update();
    void SetStatusText(rt::Ref<rt::String> text);
    void OnClose(rt::Ref<OlvexEngine::GameObject>);
    void OnMuteToggle(rt::Ref<OlvexEngine::GameObject>);

private:
    void ShowVoiceState(bool muted);
};
