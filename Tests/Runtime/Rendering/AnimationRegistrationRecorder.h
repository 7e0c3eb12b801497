#pragma once
// An animation module that only records the bindings registered with it.

#include "Runtime/Startup/ModuleInterfaces.h"

#include <vector>

struct AnimationRegistrationRecorder : IAnimation
{
    void RegisterBinding(int classID, int index, IAnimationBinding* binding) override
    {
        seen.push_back({classID, index, binding});
    }
    struct Seen
    {
        int classID, index;
        IAnimationBinding* binding;
    };
    std::vector<Seen> seen;
};
