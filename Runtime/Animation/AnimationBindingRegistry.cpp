#include "Runtime/Animation/AnimationBindingRegistry.h"

#include "Runtime/Services/Logging/Logging.h"

namespace
{
AnimationBindingRegistry* s_BindingRegistry = nullptr;
}

bool RegisterAnimationBinding(AnimationBindingRegistry& registry, int classID, int bindingIndex, IAnimationBinding* binding)
{
    if (bindingIndex < 0 || bindingIndex >= AnimationBindingRegistry::kHandlerCount)
    {
        OLVEX_ERROR("Animation binding index %d of class %d is outside the handler table.", bindingIndex, classID);
        return false;
    }
    registry.registrations.push_back(AnimationBindingRegistration{classID, bindingIndex});
    registry.handlers[bindingIndex] = binding;
    return true;
}

AnimationBindingRegistry* AnimationBindingRegistryInstance()
{
    return s_BindingRegistry;
}

void CreateAnimationBindingRegistry()
{
    if (s_BindingRegistry == nullptr)
        s_BindingRegistry = OLVEX_NEW(AnimationBindingRegistry, kMemAnimation)();
}

void DestroyAnimationBindingRegistry()
{
    OLVEX_DELETE(s_BindingRegistry, kMemAnimation);
    s_BindingRegistry = nullptr;
}
