#pragma once
// The natives of the managed Camera (36 calls), Screen (4) and QualitySettings.activeColorSpace,
// registered under their bare names from one table. They follow the conventions of
// Runtime/EngineAPI/Objects/EngineObjectCalls.h: a null or destroyed camera raises NullReferenceException.
// Threads: main thread (registration before the runtime starts).

void RegisterCameraInternalCalls();
