#pragma once
// The lobby's account panels' prefabs for "resources.assets", at the paths of
// Game/Content/ContentNames.h: the bank (its knob on a track scaled so its 760 units fit the frame,
// the two end markers, three buttons, two amount labels), the mail box with its row (list and
// detail views), the rankings with their row (a medal of the first place), the information panel
// (four tabs over four pages: the home page with its sub-tabs, text 1's page, texts 2..5's page and
// a fixed page), feedback with its question and answer rows (form and history panes), the task list
// with its row, phone binding, code redemption, the web form, the result list with its item, the
// result detail with its row, the web information panel, and the holder of the lobby's entry
// buttons in ContentNames::kBankEntryPanels' order. Every behaviour's fields are set; frames and rows
// carry colliders so taps reach them, and nothing behind a frame takes its taps.
//
// Threads: main thread. Failures: false with `error` set.

#include <string>
#include <utility>
#include <vector>

class Object;
class WriterKit;

// Adds the prefabs to the kit and their paths to `paths`.
bool AddBankScreenPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error);
