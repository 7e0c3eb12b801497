#pragma once
// The account screens' prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h:
// the user information panel, the nickname and avatar picture popups, the avatar crop panel
// (scaled, so an 800-unit photo fits the 320-unit screen), the two password panels, the identity
// check and the settings panel with its three switches. Every behaviour's fields are set; frames,
// buttons, the crop frame and its handle carry colliders so taps reach them.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class Object;
class WriterKit;

// Adds the prefabs to the kit and their paths to `paths`.
bool AddAccountPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);

// The crop panel's scale on the screen: its 800-unit photo shows 800 x kCropPanelScale units wide.
inline constexpr float kCropPanelScale = 0.55f;
