#pragma once
// The toolkit's answer to what the game's services ask of widgets (WidgetBridge, Game/Net's
// HostBridges.h): a click handler on the object's input hook, the text of the label on the object
// or below it, the sprite of its atlas sprite, the texture of its texture widget. An object
// without that widget changes nothing and reads as the empty text.
// Threads: main thread; install before scripts run.

void InstallToolkitWidgets();
