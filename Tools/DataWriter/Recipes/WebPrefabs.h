#pragma once
// The web screens' prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h: the
// offers frame (two tabs, a close button, the balance, the offer page with its grid and the record
// page, stored inactive so its request waits for its tab, the order sender), an offer and a record
// row, the contact popup, the web list frame with its grid, a list row, the detail panel (its
// lines a scrolling text list that takes taps for links) and the lobby's two entry buttons. Every
// behaviour's fields are set; rows and frames carry colliders so taps reach them.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class GameObject;
class Object;
class WriterKit;

// Adds the prefabs to the kit and their paths to `paths`.
bool AddWebPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
// The lobby's two entry buttons on a holder object at (x, y) under `parent` (null: a root); the
// holder, or null.
GameObject* AddWebEntryButtons(WriterKit& kit, GameObject* parent, float x, float y);
