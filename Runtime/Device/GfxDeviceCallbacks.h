#pragma once
// The device's event lists, beside the device base: modules register plain functions here to hear
// that the device lost its objects and came back. A device raises them when it recovers from a
// lost context, in list order: first once its own pooled buffers and reloadable resources are
// back, second when it is ready to draw again. The third is raised by nothing yet.
//
// Owns: one static record, empty at process start. Threads: main thread (registration and the
// device's recovery). Failures: a registration into a full list is reported and dropped.

#include "Runtime/Objects/Managers/GlobalCallbacks.h"

struct GfxDeviceCallbacks
{
    // Objects made on the device by modules outside it are gone (meshes of cached text).
    EngineEventList afterObjectsLost;
    // The device draws again: contents the modules built on it at run time need rebuilding.
    EngineEventList afterDeviceReset;
    EngineEventList list2;

    static GfxDeviceCallbacks& Instance();
};
static_assert(sizeof(GfxDeviceCallbacks) == 3 * sizeof(EngineEventList));
