#include "Runtime/Device/GfxDeviceCallbacks.h"

GfxDeviceCallbacks& GfxDeviceCallbacks::Instance()
{
    // Zero-filled static storage: three empty lists before any static constructor runs.
    static GfxDeviceCallbacks callbacks;
    return callbacks;
}
