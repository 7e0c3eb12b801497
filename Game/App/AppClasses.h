#pragma once
// The bootstrap's script components for a program that reaches them only through its data: a
// scene that stores one names its script class, which must be linked and registered for the
// script asset to find it.
// Threads: any, before the scripting manager wakes (also before the runtime starts).

void PublishAppClasses();
