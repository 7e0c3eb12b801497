#pragma once
// The shop's prefabs for "resources.assets", at the paths of Game/Content/ContentNames.h: the shop
// window (four tab buttons carrying their captions, a marker under each, the score and the exchange
// rate, the four pages - recharge with the balance, membership cards, props, exchange with the
// exchange request - each with its list's grid, only the first page and marker stored active, and a
// close button), the recharge, card, prop and exchange rows, the prop purchase panel, the store and
// web payment panels with their wait masks (stored inactive), and the lobby's prop, prop box, record
// list (with its row) and tab-pages popups. Every behaviour's fields are set; rows, frames and
// buttons carry colliders so taps reach them.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class Object;
class WriterKit;

// Adds the prefabs to the kit and their paths to `paths`.
bool AddShopPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
