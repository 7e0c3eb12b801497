/*
 * Settles in Awake which holder survives; only that one reaches ScheduleQuit, which may have the
 * engine call QuitGame later by name.
 */
#include "Game/App/ServicesHolder.h"

#include "Game/Net/HostBridges.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Web/ClientStores.h"

#include <cmath>
#include <cstdlib>

OLX_REGISTER(ServicesHolder, "", rt::kGameImageName)
{
    c.method("Awake", &ServicesHolder::Awake);
    // Shares its name constant with the Invoke call in ScheduleQuit, so the two cannot drift
    // apart.
    c.method(ServicesHolder::kQuitMethod, &ServicesHolder::QuitGame);
}

void ServicesHolder::Awake()
{
    // The engine's truth test: a holder destroyed with an earlier scene is no holder.
    if (Instance && Instance.get() != this)
    {
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(get_gameObject()));
        return;
    }
    Instance = this;
    OlvexEngine::Object::DontDestroyOnLoad(rt::Ref<OlvexEngine::Object>(get_gameObject()));
    ScheduleQuit();
}

void ServicesHolder::QuitGame()
{
    Engine().Log(kQuitLogText);
    Engine().Quit();
}

void ServicesHolder::ScheduleQuit()
{
    // The null default marks an unset setting, which ends quietly below instead of with the
    // warning.
    rt::Ref<rt::String> setting = OlvexEngine::ClientSettings::GetString(rt::NewStringUtf8(kQuitAfterSetting), nullptr);
    if (!setting)
        return;
    const std::string text = rt::StringToUtf8(setting.get());
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use: "90s" yields 90 with end at the "s" and
    // is refused. It also parses "inf" and "nan", hence isfinite.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(seconds) || seconds <= 0.0)
    {
        Engine().LogWarning("The quit_after setting is not a positive number of seconds, so the game does not quit by "
                            "itself: " + text);
        return;
    }
    Engine().Invoke(this, kQuitMethod, static_cast<float>(seconds), 0.0f);
}
