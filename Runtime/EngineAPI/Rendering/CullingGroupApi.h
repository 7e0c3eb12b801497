#pragma once
// OlvexEngine.CullingGroup: a script's set of bounding spheres whose visibility and distance
// band the engine follows per camera (Runtime/Rendering/Cameras/CullingGroup.h), and the events it sends
// when they change. The engine fills nativePtr; Dispose releases the engine's group; a finalizer
// that still finds it set calls FinalizerFailure, which reports the missing Dispose.
// Threads: main thread (Dispose must not run while a camera culls).

#include "Platform/Ravlet/Delegate.h"
#include "Platform/Ravlet/Object.h"

#include <cstdint>

namespace OlvexEngine
{
// One change of one sphere; the engine's record has the same 8 bytes.
struct CullingGroupEvent
{
    OLX_VALUE_TYPE(CullingGroupEvent)
    int32_t m_Index;
    uint8_t m_PrevState;
    uint8_t m_ThisState;

    int32_t get_index() { return m_Index; }
    bool get_isVisible() { return (m_ThisState & 0x80) != 0; }
    bool get_wasVisible() { return (m_PrevState & 0x80) != 0; }
    bool get_hasBecomeVisible() { return get_isVisible() && !get_wasVisible(); }
    bool get_hasBecomeInvisible() { return !get_isVisible() && get_wasVisible(); }
    int32_t get_currentDistance() { return m_ThisState & 0x7F; }
    int32_t get_previousDistance() { return m_PrevState & 0x7F; }
};

using CullingGroupStateChanged = rt::Delegate<void(CullingGroupEvent)>;

class CullingGroup : public rt::Object
{
    OLX_CLASS(CullingGroup, rt::Object)
public:
    void* nativePtr;
    rt::Ref<CullingGroupStateChanged> m_OnStateChanged;

    void Dispose();
    void FinalizerFailure();
    void Finalize() override;
    rt::Ref<CullingGroupStateChanged> get_onStateChanged() { return m_OnStateChanged; }
    void set_onStateChanged(rt::Ref<CullingGroupStateChanged> value) { m_OnStateChanged = value; }

    // The engine's report: events points at count consecutive records. A null group raises
    // NullReferenceException, and so does a callback cleared between two events.
    static void SendEvents(rt::Ref<CullingGroup> group, void* events, int32_t count);
};
} // namespace OlvexEngine
