/*
 * Forwards the device facts and the layer-name lookups to engine natives through call slots, and
 * builds layer masks from names. Natives that return a string give a raw pointer, which is wrapped
 * in a Ref before it leaves. GetMask alone has logic of its own, and it relies on NameToLayer for
 * each name. The registrations at the end publish both types to the script runtime under their
 * managed names.
 */
#include "Runtime/EngineAPI/System/DeviceClasses.h"

#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/Calls/DeviceClassesCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"

namespace OlvexEngine
{
namespace
{
OLVEX_DEVICE_CLASSES_CALLS(OLVEX_INTERNAL_CALL_SLOT)

rt::Ref<rt::String> Text(InternalCallSlotOf<rt::String*()>& slot)
{
    // Calls the native on each request and keeps no copy; the return converts the raw string
    // pointer into a Ref.
    return slot();
}
} // namespace

rt::Ref<rt::String> SystemInfo::get_operatingSystem() { return Text(s_OperatingSystem); }
rt::Ref<rt::String> SystemInfo::get_graphicsDeviceVersion() { return Text(s_GraphicsDeviceVersion); }
int32_t SystemInfo::get_graphicsShaderLevel() { return s_GraphicsShaderLevel(); }
rt::Ref<rt::String> SystemInfo::get_deviceUniqueIdentifier() { return Text(s_DeviceUniqueIdentifier); }
rt::Ref<rt::String> SystemInfo::get_deviceName() { return Text(s_DeviceName); }
rt::Ref<rt::String> SystemInfo::get_deviceModel() { return Text(s_DeviceModel); }

rt::Ref<rt::String> LayerMask::LayerToName(int32_t layer)
{
    return s_LayerToName(layer);
}

int32_t LayerMask::NameToLayer(rt::Ref<rt::String> layerName)
{
    return s_NameToLayer(layerName.get());
}

// Sets one bit per name. Names of layers 8 and 9 give 256 + 512 = 768, and a repeated name changes
// nothing, since its bit is already set.
int32_t LayerMask::GetMask(rt::Ref<rt::Array<rt::Ref<rt::String>>> layerNames)
{
    int32_t mask = 0;
    const int32_t count = layerNames->Length();
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t layer = NameToLayer(layerNames->Items()[i]);
        // -1 must be skipped, because -1 & 31 is 31 and an unknown name would set the top bit. The
        // shift is done unsigned so that layer 31 can reach the sign bit.
        if (layer != 0 && layer != -1)
            mask = static_cast<int32_t>(static_cast<uint32_t>(mask) | (1u << (layer & 31)));
    }
    return mask;
}
} // namespace OlvexEngine

using namespace OlvexEngine;

OLX_REGISTER_NAMED(SystemInfo, "SystemInfo", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.property("operatingSystem", &SystemInfo::get_operatingSystem);
    c.property("graphicsDeviceVersion", &SystemInfo::get_graphicsDeviceVersion);
    c.property("graphicsShaderLevel", &SystemInfo::get_graphicsShaderLevel);
    c.property("deviceUniqueIdentifier", &SystemInfo::get_deviceUniqueIdentifier);
    c.property("deviceName", &SystemInfo::get_deviceName);
    c.property("deviceModel", &SystemInfo::get_deviceModel);
}

OLX_REGISTER_NAMED(LayerMask, "LayerMask", "OlvexEngine", rt::kEngineImageName)
{
    c.serializable();
    c.field("m_Mask", &LayerMask::m_Mask, rt::Private);
    c.property("value", &LayerMask::get_value, &LayerMask::set_value);
    c.method("LayerToName", &LayerMask::LayerToName);
    c.method("NameToLayer", &LayerMask::NameToLayer);
    c.method("GetMask", &LayerMask::GetMask);
    c.method("op_ImplicitToInt32", &LayerMask::op_ImplicitToInt32);
    c.method("op_ImplicitFromInt32", &LayerMask::op_ImplicitFromInt32);
}
