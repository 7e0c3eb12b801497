/*
 * Answers managed code's questions about the device and its graphics: five natives return a new
 * managed string and the shader level returns a plain integer. RegisterSystemInfoInternalCalls
 * ties each to its entry in device_classes_calls. Nothing is kept here, so each call asks the
 * device or the graphics caps again.
 */
#include "Classes/Olvex/System/SystemInfoInternalCalls.h"

#include "Classes/Olvex/System/SystemInfo.h"
#include "Platform/Ravlet/String.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/Calls/DeviceClassesCalls.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/Scripting/InternalCalls.h"

#include <cstdint>
#include <string>

namespace
{
// A text the system cannot give reads as empty.
rt::String* Text(const char* text)
{
    return rt::NewStringUtf8(text != nullptr ? text : "");
}

rt::String* OperatingSystem()
{
    const char* name = DeviceSystemName();
    const char* version = DeviceSystemVersion();
    // Either half may be null, which std::string must not be given, so a missing one becomes empty
    // text. The space stays regardless: "iOS" with no version reads "iOS ".
    return rt::NewStringUtf8(std::string(name != nullptr ? name : "") + " " + (version != nullptr ? version : ""));
}

rt::String* GraphicsDeviceVersion() { return rt::NewStringUtf8(GetGraphicsCaps().versionString); }
int32_t GraphicsShaderLevel() { return GetGraphicsCaps().shaderLevel; }
rt::String* UniqueIdentifier() { return Text(DeviceUniqueIdentifier()); }
rt::String* Name() { return Text(DeviceName()); }
rt::String* Model() { return Text(DeviceModelIdentifier()); }
} // namespace

void RegisterSystemInfoInternalCalls()
{
    RegisterInternalCall(device_classes_calls::OperatingSystem, &OperatingSystem);
    RegisterInternalCall(device_classes_calls::GraphicsDeviceVersion, &GraphicsDeviceVersion);
    RegisterInternalCall(device_classes_calls::GraphicsShaderLevel, &GraphicsShaderLevel);
    RegisterInternalCall(device_classes_calls::DeviceUniqueIdentifier, &UniqueIdentifier);
    RegisterInternalCall(device_classes_calls::DeviceName, &Name);
    RegisterInternalCall(device_classes_calls::DeviceModel, &Model);
}
