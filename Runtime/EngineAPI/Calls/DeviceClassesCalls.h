#pragma once
// The internal calls behind SystemInfo and LayerMask (DeviceClasses.cpp): one row each, with the
// wrapper's signature text and the native's type. DeviceClasses.cpp makes its slots from the rows
// and every native registers against its row's key (namespace device_classes_calls), so a native of
// another type than the wrapper calls does not compile.
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/Scripting/InternalCalls.h"

#define OLVEX_DEVICE_CLASSES_CALLS(X)                                                                \
    X(OperatingSystem, "OlvexEngine.SystemInfo::get_operatingSystem()", rt::String*())               \
    X(GraphicsDeviceVersion, "OlvexEngine.SystemInfo::get_graphicsDeviceVersion()", rt::String*())   \
    X(GraphicsShaderLevel, "OlvexEngine.SystemInfo::get_graphicsShaderLevel()", int32_t())           \
    X(DeviceUniqueIdentifier, "OlvexEngine.SystemInfo::get_deviceUniqueIdentifier()", rt::String*()) \
    X(DeviceName, "OlvexEngine.SystemInfo::get_deviceName()", rt::String*())                         \
    X(DeviceModel, "OlvexEngine.SystemInfo::get_deviceModel()", rt::String*())                       \
    X(LayerToName, "OlvexEngine.LayerMask::LayerToName(System.Int32)", rt::String*(int32_t))         \
    X(NameToLayer, "OlvexEngine.LayerMask::NameToLayer(System.String)", int32_t(rt::String*))

namespace device_classes_calls
{
OLVEX_DEVICE_CLASSES_CALLS(OLVEX_INTERNAL_CALL_KEY)
}
