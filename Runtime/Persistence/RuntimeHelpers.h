#pragma once
// Small runtime helpers that sit among the loading code: the platform code this
// build reports, the runners of the engine modules' create and destroy
// callbacks, and the stop of the screenshot writer thread at shutdown.
//
// Threads: all main thread, called by engine initialisation and shutdown.

#include "Runtime/Objects/Managers/GlobalCallbacks.h"

class Thread;

// The platform code this build reports to scripts and the hardware report.
int GetRuntimePlatform();

// Module registrations first (once per block), then every create callback in
// registration order.
void RunModuleCreateCallbacks(ModuleCallbacks& block);
// Module registrations first (once per block), then every destroy callback.
void RunModuleDestroyCallbacks(ModuleCallbacks& block);

// The process-wide thread the screenshot writer runs its jobs on.
Thread& ScreenshotWriterThread();
// Asks the writer to quit and waits, so a pending screenshot is finished
// before shutdown goes on.
void StopScreenshotWriter();
