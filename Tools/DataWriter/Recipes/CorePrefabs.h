#pragma once
// The panel manager's prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h:
// the panel and popup containers (empty objects), the five main views (a frame with its title),
// the message box (text, action button), the confirm box (text, OK and cancel buttons), the info
// box (four lines, action and close buttons) and the waiting indicator, each box a frame with a
// collider that keeps taps from the screen beneath it (the waiting indicator's spans more than any
// screen: nothing is tapped while it waits) and its behaviour's fields set.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class Object;
class WriterKit;

// Texts the boxes show until the manager fills them.
inline constexpr const char* kBoxOkCaption = "OK";
inline constexpr const char* kBoxCancelCaption = "Cancel";
inline constexpr const char* kBoxCloseCaption = "Close";
inline constexpr const char* kWaitingText = "Please wait...";

// Adds the prefabs to the kit and their paths to `paths`.
bool AddCorePrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
