#pragma once
// The table-side prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h: the
// player-info panel, the prop shop and its buy dialog, the reward popup, a thrown prop's flight,
// hit animation and floating text, and the practice hand's card. Each is made of the writer kit's
// pieces with its behaviour's fields set; panels are frames with a collider that keeps taps from
// the table beneath them.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class Object;
class WriterKit;

// Adds the prefabs to the kit and their paths to `paths`.
bool AddTableSidePrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
