#include "Game/Tween/TweenLaunchers.h"

#include "Game/Tween/HashTween.h"
#include "Game/Tween/TweenKeys.h"
#include "Platform/Ravlet/Box.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

namespace
{
// The named settings, as member names (parsed in any letter case).
constexpr const char* kNudgeEasing = "QuadInOut";
constexpr const char* kTurnEasing = "SineInOut";
constexpr const char* kRepeat = "None";

rt::Ref<rt::Object> Text(const char* text)
{
    return rt::Ref<rt::Object>(rt::NewStringUtf8(text));
}

// The launchers' pairs as a script writes them: a whole number or a double for the axis, a double
// for the delay; launching turns both into floats.
template <class Axis>
rt::Ref<Hashtable> Settings(Axis axis, const char* easing, double delay)
{
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> pairs(rt::NewArray<rt::Ref<rt::Object>>(8));
    (*pairs)[0] = Text(TweenKeys::kAxisX);
    (*pairs)[1] = rt::Ref<rt::Object>(rt::BoxValue(axis));
    (*pairs)[2] = Text(TweenKeys::kEasing);
    (*pairs)[3] = Text(easing);
    (*pairs)[4] = Text(TweenKeys::kRepeatMode);
    (*pairs)[5] = Text(kRepeat);
    (*pairs)[6] = Text(TweenKeys::kStartDelay);
    (*pairs)[7] = rt::Ref<rt::Object>(rt::BoxValue(delay));
    return HashTween::BuildArgs(pairs);
}
} // namespace

OLX_REGISTER(AxisNudgeLauncher, "", rt::kGameImageName)
{
    c.method("OnMouseDown", &AxisNudgeLauncher::OnMouseDown);
}

OLX_REGISTER(AxisTurnLauncher, "", rt::kGameImageName)
{
    c.method("OnMouseDown", &AxisTurnLauncher::OnMouseDown);
}

void AxisNudgeLauncher::OnMouseDown()
{
    HashTween::TweenPositionBy(get_gameObject(), Settings(int32_t(2), kNudgeEasing, 0.1));
}

void AxisTurnLauncher::OnMouseDown()
{
    HashTween::TweenRotationBy(get_gameObject(), Settings(0.25, kTurnEasing, 0.4));
}

OLX_REGISTER(UrlButtonPanel, "", rt::kGameImageName)
{
    c.method("OnGUI", &UrlButtonPanel::OnGUI);
}

// Laid out anew on every GUI event; the click reaches the system's URL opener, which reports nothing.
void UrlButtonPanel::OnGUI()
{
    using OlvexEngine::GUILayout;
    const GUILayout::Options none;
    GUILayout::Label(rt::NewStringUtf8(kTitle), none);
    GUILayout::BeginHorizontal(none);
    GUILayout::Label(rt::NewStringUtf8(kPrompt), none);
    if (GUILayout::Button(rt::NewStringUtf8(kAddress), none))
        OlvexEngine::Application::OpenURL(rt::NewStringUtf8(kAddress));
    GUILayout::EndHorizontal();
}
