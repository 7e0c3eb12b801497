#pragma once
// What the animation module object and the skinning-matrix job use of an Animator component:
// whether it keeps its transform hierarchy, its avatar (constant blob and object), its avatar
// memory and output, and the fence its evaluation jobs end with. The Animator implements it;
// the renderers hand it to the module object by reference.
//
// Threads: the main thread, except that the skinning job reads the constant, memory and output
// on a job worker after the fence, while the animator is kept alive by the renderer that
// scheduled the job.

namespace movanto
{
struct AvatarConstant;
struct AvatarMemory;
struct AvatarOutput;
} // namespace movanto
class Object;
struct JobGroupHandle;

class AnimatorServices
{
public:
    // The animator's m_HasTransformHierarchy: it drives transforms, not an optimized pose.
    virtual bool HasTransformHierarchy() const = 0;
    // Its avatar's constant (the avatar bindings built first when needed), null without one.
    virtual const movanto::AvatarConstant* GetAvatarConstant() = 0;
    // Its avatar object (named in reports), null without one.
    virtual const Object* GetAvatarObject() const = 0;
    // Its bound records, null before it binds.
    virtual const movanto::AvatarMemory* GetAvatarMemory() const = 0;
    virtual const movanto::AvatarOutput* GetAvatarOutput() const = 0;
    // The fence later readers of the animator wait for.
    virtual JobGroupHandle& JobFence() = 0;

protected:
    ~AnimatorServices() = default;
};
