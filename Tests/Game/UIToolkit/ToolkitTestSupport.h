#pragma once
// The toolkit's scripts on engine game objects, with the clock and the preference store in the
// test's hands: every Frame() advances the time manager by 1/32 s and runs the script updates and
// the end-of-frame destroys; preferences live in a map of the test (`Prefs()`) and the screen size
// is the test's (`Screen()`).
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Tests/Runtime/EngineAPI/Objects/FrameClockTestSupport.h"
#include "Runtime/EngineAPI/Calls/AudioCalls.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit_test
{
using GO = rt::Ref<OlvexEngine::GameObject>;

inline rt::Ref<rt::String> S(const char* text)
{
    return rt::NewStringUtf8(text);
}
inline std::string U(const rt::Ref<rt::String>& text)
{
    return text ? rt::StringToUtf8(text.get()) : "<null>";
}
inline rt::Ref<rt::Array<uint8_t>> Bytes(std::string_view text)
{
    rt::Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(int32_t(text.size()));
    if (!text.empty())
        std::memcpy(bytes->Items(), text.data(), text.size());
    return bytes;
}

// The preference store of the tests: texts by key, as the natives see them.
std::map<std::string, std::string>& Prefs();

// The screen the natives report; every test starts at 1024 x 768.
struct TestScreen
{
    int32_t width = 1024;
    int32_t height = 768;
};
TestScreen& Screen();

// What the sound natives were asked, in order ("priority 50", "pitch 1.500000", "play 0.500000"),
// once `RecordSounds` put its recorders in their place. The natives resolve once per program, so
// every test that plays sounds registers these same functions.
inline std::vector<std::string>& SoundCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
inline void RecordSoundPriority(rt::Object*, int32_t priority)
{
    SoundCalls().push_back("priority " + std::to_string(priority));
}
inline void RecordSoundPitch(rt::Object*, float pitch)
{
    SoundCalls().push_back("pitch " + std::to_string(pitch));
}
inline void RecordOneShot(rt::Object*, rt::Object*, float volume)
{
    SoundCalls().push_back("play " + std::to_string(volume));
}
inline void RecordSounds()
{
    RegisterInternalCall(audio_calls::SetPriority, &RecordSoundPriority);
    RegisterInternalCall(audio_calls::SetPitch, &RecordSoundPitch);
    RegisterInternalCall(audio_calls::PlayOneShot, &RecordOneShot);
    SoundCalls().clear();
}

class ToolkitWorld : public FrameClockTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Points the screen natives at `Screen()`.
    static void RegisterScreen();
    // A new top object with a panel: widgets started under it draw there, as on a screen, and the
    // kit builds no UI root for them (it does for a widget that starts with no panel above).
    GO MakePanelObject(const char* name);
};
} // namespace toolkit_test
