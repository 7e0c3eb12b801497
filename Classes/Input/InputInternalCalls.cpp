#include "Classes/Input/InputInternalCalls.h"

#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/DeviceQueries.h"
#include "Platform/Ravlet/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

namespace
{
int32_t ManagedTouchCount() { return static_cast<int32_t>(GetTouchCount()); }

TouchRecord ManagedGetTouch(int32_t index)
{
    if (index < 0 || static_cast<uint32_t>(index) >= GetTouchCount())
        RaiseArgumentException("Index out of bounds.");
    TouchRecord record;
    if (!GetTouchRecord(static_cast<uint32_t>(index), record))
        RaiseEngineException("Internal error.");
    return record;
}

int32_t ManagedInternetReachability() { return GetInternetReachability(); }

template <class F>
void Bind(const char* name, F* function)
{
    rt::RegisterInternalCall(name, reinterpret_cast<void*>(function));
}
} // namespace

void RegisterTouchInternalCalls()
{
    Bind("OlvexEngine.Input::get_touchCount()", &ManagedTouchCount);
    Bind("OlvexEngine.Input::GetTouch(System.Int32)", &ManagedGetTouch);
    Bind("OlvexEngine.Application::get_internetReachability()", &ManagedInternetReachability);
}
