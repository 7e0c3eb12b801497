/*
 * Two static calls that pass straight through to the engine's unscaled clock; nothing is stored
 * here, so each call asks the engine again.
 */
#include "Game/UIToolkit/Core/UIUnscaledTime.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(UIUnscaledTime, "", rt::kGameImageName)
{
    c.method("GetTime", &UIUnscaledTime::GetTime);
    c.method("GetDeltaTime", &UIUnscaledTime::GetDeltaTime);
}

float UIUnscaledTime::GetTime()
{
    return OlvexEngine::Time::get_unscaledTime();
}

float UIUnscaledTime::GetDeltaTime()
{
    return OlvexEngine::Time::get_unscaledDeltaTime();
}
