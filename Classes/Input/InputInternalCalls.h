#pragma once
// The scripts' calls into the touch layer and the device queries: the frame's touch count and
// records, and network reachability. Registered once at start-up, before scripts run.
// A touch index outside the frame's list raises the engine exception "Index out of bounds.".

void RegisterTouchInternalCalls();
