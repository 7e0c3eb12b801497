/*
 * Forwards a culling group's release to the engine and delivers the engine's batches of sphere
 * changes to the script's callback. SendEvents walks the raw records in order and invokes
 * m_OnStateChanged once for each. Finalize looks at nativePtr, so a group finalised with it still
 * set goes through FinalizerFailure. The two registration blocks publish the event and the group
 * under their managed names.
 */
#include "Runtime/EngineAPI/Rendering/CullingGroupApi.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/CullingGroupCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_CULLING_GROUP_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

void CullingGroup::Dispose() { s_Dispose(this); }

void CullingGroup::FinalizerFailure() { s_FinalizerFailure(this); }

void CullingGroup::Finalize()
{
    FinalizeReleasing(
        [this] {
            if (nativePtr != nullptr)
                FinalizerFailure();
        },
        [this] { rt::Object::Finalize(); });
}

void CullingGroup::SendEvents(rt::Ref<CullingGroup> group, void* events, int32_t count)
{
    // A negative count is treated like zero, and in both cases events is not read. The group is
    // dereferenced first, so it must not be null even for an empty batch.
    if (group->m_OnStateChanged.is_null_ref() || count < 1)
        return;
    const CullingGroupEvent* records = static_cast<const CullingGroupEvent*>(events);
    // The callback is read again for each record, so one installed by a handler receives the rest
    // of the same batch.
    for (int32_t i = 0; i < count; ++i)
        group->m_OnStateChanged->Invoke(records[i]);
}
} // namespace OlvexEngine

OLX_REGISTER_NAMED(OlvexEngine::CullingGroupEvent, "CullingGroupEvent", "OlvexEngine", rt::kEngineImageName)
{
    using OlvexEngine::CullingGroupEvent;
    c.field("m_Index", &CullingGroupEvent::m_Index, rt::Private);
    c.field("m_PrevState", &CullingGroupEvent::m_PrevState, rt::Private);
    c.field("m_ThisState", &CullingGroupEvent::m_ThisState, rt::Private);
    // With m_ThisState 0x83 and m_PrevState 0x02, bit 0x80 makes isVisible true, wasVisible false
    // and hasBecomeVisible true; the low seven bits give distances 3 and 2.
    c.property("index", &CullingGroupEvent::get_index);
    c.property("isVisible", &CullingGroupEvent::get_isVisible);
    c.property("wasVisible", &CullingGroupEvent::get_wasVisible);
    c.property("hasBecomeVisible", &CullingGroupEvent::get_hasBecomeVisible);
    c.property("hasBecomeInvisible", &CullingGroupEvent::get_hasBecomeInvisible);
    c.property("currentDistance", &CullingGroupEvent::get_currentDistance);
    c.property("previousDistance", &CullingGroupEvent::get_previousDistance);
}

OLX_REGISTER_NAMED(OlvexEngine::CullingGroup, "CullingGroup", "OlvexEngine", rt::kEngineImageName)
{
    using OlvexEngine::CullingGroup;
    c.sealed();
    c.field("m_Ptr", &CullingGroup::nativePtr, rt::Private);
    c.field("m_OnStateChanged", &CullingGroup::m_OnStateChanged, rt::Private);
    c.property("onStateChanged", &CullingGroup::get_onStateChanged, &CullingGroup::set_onStateChanged);
    c.method("Dispose", &CullingGroup::Dispose);
    c.method("FinalizerFailure", &CullingGroup::FinalizerFailure);
    c.method("SendEvents", &CullingGroup::SendEvents);
}
