#pragma once
// OlvexEngine.SystemInfo (device facts, every member an extern wrapper) and the LayerMask value
// type (a 32-bit mask, bit n = layer n, with the layer-name calls and the mask built from names).
// Threads: main thread. Failures: GetMask of a null array raises NullReferenceException; the
// natives' exceptions pass through unchanged.

#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

namespace OlvexEngine
{
class SystemInfo : public rt::Object
{
    OLX_CLASS(SystemInfo, rt::Object)
public:
    static rt::Ref<rt::String> get_operatingSystem();
    static rt::Ref<rt::String> get_graphicsDeviceVersion();
    static int32_t get_graphicsShaderLevel();
    static rt::Ref<rt::String> get_deviceUniqueIdentifier();
    static rt::Ref<rt::String> get_deviceName();
    static rt::Ref<rt::String> get_deviceModel();
};

struct LayerMask
{
    OLX_VALUE_TYPE(LayerMask)
    int32_t m_Mask;

    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
    static rt::Ref<rt::String> LayerToName(int32_t layer);
    // -1 for a name no layer has.
    static int32_t NameToLayer(rt::Ref<rt::String> layerName);
    // Layers 0 and unknown names add nothing.
    static int32_t GetMask(rt::Ref<rt::Array<rt::Ref<rt::String>>> layerNames);
    static int32_t op_ImplicitToInt32(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_ImplicitFromInt32(int32_t value) { return LayerMask{value}; }
};
static_assert(sizeof(LayerMask) == 4);
} // namespace OlvexEngine
