/*
 * Holds the static handler list of RectTransform, passes the engine's reapply call on to it, and
 * registers the class so that this call can be found by name.
 */
#include "Runtime/EngineAPI/Objects/RectTransformApi.h"

#include "Platform/Ravlet/Register.h"

namespace OlvexEngine
{
rt::Ref<RectTransform::ReapplyHandler> RectTransform::reapplyHandlers;

void RectTransform::SendReapplyDrivenProperties(rt::Ref<RectTransform> driven)
{
    // The local reference keeps the delegate alive while it runs, even if a handler removes itself
    // and so replaces the static field.
    if (rt::Ref<ReapplyHandler> handlers = reapplyHandlers)
        handlers->Invoke(driven);
}
} // namespace OlvexEngine

using OlvexEngine::RectTransform;

OLX_REGISTER_NAMED(RectTransform, "RectTransform", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.static_field("reapplyHandlers", &RectTransform::reapplyHandlers, rt::Private);
    c.ctor(&RectTransform::ctor);
    c.method("add_reapplyDrivenProperties", &RectTransform::add_reapplyDrivenProperties);
    c.method("remove_reapplyDrivenProperties", &RectTransform::remove_reapplyDrivenProperties);
    c.method("SendReapplyDrivenProperties", &RectTransform::SendReapplyDrivenProperties);
}
