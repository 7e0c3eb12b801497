#pragma once
// The toolkit's scripts on engine game objects, with the clock and the preference store in the
// test's hands: every Frame() advances the time manager by 1/32 s and runs the script updates and
// the end-of-frame destroys; preferences live in a map of the test (`Prefs()`).
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/EngineAPI/Application.h"
#include "Runtime/EngineAPI/EngineApiClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/UpdateManager.h"
#include "Runtime/Startup/TimeManager.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

#include <cstring>
#include <map>
#include <string>
#include <string_view>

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

class ToolkitWorld : public EngineObjectTest
{
protected:
    static constexpr double kStep = 1.0 / 32.0; // exact in binary, so times add up exactly
    static inline double s_Now = 0.0;

    void SetUp() override;
    void TearDown() override;
    void Frame();
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }

    DelayedCallTestClock m_Clock;
    TimeManager* m_Time = nullptr;
};
} // namespace toolkit_test
