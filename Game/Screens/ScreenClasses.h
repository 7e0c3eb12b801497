#pragma once
// The screens' script components for a program that meets them only in its data (a scene stores
// them under their scripts): linked and registered here.
// Threads: any, before the scripting manager wakes (also before the runtime starts).

void PublishScreenClasses();
