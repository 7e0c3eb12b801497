#pragma once
// OlvexEngine.RectTransform: the rectangle-layout transform as scripts see it. The engine calls
// SendReapplyDrivenProperties by name when a rect transform's driven properties must be applied
// again (its size or its father's changed); the call reaches every handler of the static
// `reapplyHandlers`, nothing when there is none. A handler's exception goes back to the engine's
// invocation, which reports it.
// Threads: main thread.

#include "Platform/Ravlet/Delegate.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

namespace OlvexEngine
{
class RectTransform : public Transform
{
    OLX_CLASS(RectTransform, Transform)
public:
    using ReapplyHandler = rt::Delegate<void(rt::Ref<RectTransform>)>;

    static rt::Ref<ReapplyHandler> reapplyHandlers;

    void ctor() {}
    static void add_reapplyDrivenProperties(rt::Ref<ReapplyHandler> handler)
    {
        reapplyHandlers = rt::Combine(reapplyHandlers.get(), handler.get());
    }
    static void remove_reapplyDrivenProperties(rt::Ref<ReapplyHandler> handler)
    {
        reapplyHandlers = rt::Remove(reapplyHandlers.get(), handler.get());
    }
    static void SendReapplyDrivenProperties(rt::Ref<RectTransform> driven);
};
} // namespace OlvexEngine
