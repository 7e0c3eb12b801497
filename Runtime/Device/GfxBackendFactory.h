#pragma once
// The backend factory registered with SetGfxBackendFactory (GfxDevice.h), for a backend that
// registers itself for its own kinds and hands every other kind on to the one before it.
// Threads: main thread, at device set-up.

#include "Runtime/Device/GfxDevice.h"

GfxBackendFactory GetGfxBackendFactory();
