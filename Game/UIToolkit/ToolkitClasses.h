#pragma once
// The toolkit's script classes for a program that reaches them only through its data: a scene or
// asset that stores a widget, a panel or an atlas names its script class, and the class must be
// linked and registered for the script asset to find it.
// Threads: any, before the scripting manager wakes (also before the runtime starts).

void PublishToolkitClasses();
