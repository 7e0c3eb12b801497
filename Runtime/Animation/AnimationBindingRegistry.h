#pragma once
// The animation-binding registry: the handlers other areas register for animated values they
// serve themselves, indexed by custom binding type, and the list of registrations in order.
//
// One per process, made with the animation module and freed with it (label "Animation"); the
// module object's RegisterBinding fills it. Threads: main thread only.

#include "Runtime/Services/Containers/DynamicArray.h"

#include <cstdint>

// A handler of values bound by custom type; its operations come with the Animator's bindings.
class IAnimationBinding;

struct AnimationBindingRegistration
{
    int32_t classID;
    int32_t bindingIndex;
};

struct AnimationBindingRegistry
{
    static constexpr int kHandlerCount = 25;
    dynamic_array<AnimationBindingRegistration> registrations{kMemDynamicArray};
    IAnimationBinding* handlers[kHandlerCount] = {};
};

// Appends (class id, index) and stores the handler at the index; false, with nothing changed,
// for an index outside the handler table.
bool RegisterAnimationBinding(AnimationBindingRegistry& registry, int classID, int bindingIndex, IAnimationBinding* binding);

// The process's registry, null while the animation module does not exist.
AnimationBindingRegistry* AnimationBindingRegistryInstance();
void CreateAnimationBindingRegistry();
void DestroyAnimationBindingRegistry();
