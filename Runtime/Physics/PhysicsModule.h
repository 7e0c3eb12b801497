#pragma once
// The 3D physics module: the IPhysics object (Runtime/Startup/ModuleInterfaces.h) that kit
// start-up publishes and shutdown withdraws. Main thread only.

#include "Runtime/Startup/ModuleInterfaces.h"

IPhysics& GetPhysicsModule();
