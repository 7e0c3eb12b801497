/*
 * Lets scripts read the frame's touches and the network reachability. RegisterTouchInternalCalls
 * binds three engine calls to the small functions of the unnamed namespace, which ask the touch
 * layer or the device queries anew on each call and keep no state. Scripts should therefore ask
 * for the count and the records within the same frame, as an index is checked against the list of
 * the moment.
 */
#include "Classes/Input/InputInternalCalls.h"

#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/System/DeviceQueries.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace
{
int32_t ManagedTouchCount() { return static_cast<int32_t>(GetTouchCount()); }

// The managed Touch has the record's layout field for field; it is filled by name all the same.
OlvexEngine::Touch ManagedGetTouch(int32_t index)
{
    // With 2 touches, indices 0 and 1 pass, while -1 and 2 raise. The sign is tested before the
    // cast to unsigned.
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    TouchRecord record;
    // The index is in range by now, so a refusal here means the touch layer disagrees with its own
    // count; raising keeps an unfilled record from the script.
    if (!GetTouchRecord(static_cast<uint32_t>(index), record))
        RaiseEngineException("Internal error.");
    OlvexEngine::Touch touch;
    touch.m_FingerId = record.fingerId;
    touch.m_Position = {record.position[0], record.position[1]};
    touch.m_RawPosition = {record.rawPosition[0], record.rawPosition[1]};
    touch.m_PositionDelta = {record.positionDelta[0], record.positionDelta[1]};
    touch.m_TimeDelta = record.timeDelta;
    touch.m_TapCount = record.tapCount;
    touch.m_Phase = record.phase;
    touch.m_Type = record.type;
    touch.m_Pressure = record.force;
    touch.m_MaximumPossiblePressure = record.maximumPossibleForce;
    touch.m_Radius = record.majorRadius;
    touch.m_RadiusVariance = record.majorRadiusTolerance;
    touch.m_AltitudeAngle = record.altitudeAngle;
    touch.m_AzimuthAngle = record.azimuthAngle;
    return touch;
}

int32_t ManagedInternetReachability() { return GetInternetReachability(); }

} // namespace

void RegisterTouchInternalCalls()
{
    RegisterInternalCall(application_calls::TouchCount, &ManagedTouchCount);
    RegisterInternalCall(application_calls::GetTouch, &ManagedGetTouch);
    RegisterInternalCall(application_calls::InternetReachability, &ManagedInternetReachability);
}
