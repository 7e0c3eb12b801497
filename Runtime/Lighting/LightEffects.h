#pragma once
// What the lights give the environment's drawing in rendering: the sky's sun (the render
// settings' sun, its direction towards the light and final colour).
//
// Threads: main thread only. Failures: none.

// Installs the lighting area's sources in rendering (done when the lighting classes are published).
void InstallLightEffects();
