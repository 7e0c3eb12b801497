#include "Game/App/ServicesHolder.h"

#include "Platform/Ravlet/Register.h"

OLX_REGISTER(ServicesHolder, "", "Assembly - Game.dll")
{
    c.method("Awake", &ServicesHolder::Awake);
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
}
