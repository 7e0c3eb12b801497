#pragma once
// The objects of the four table scenes that their controllers use: the controller (A, B, C or D by
// the scene) with its field references set, its buttons, labels and panels, the seats root with
// one seat object per view position (action mark, and a panel with name, banker, badge and ready
// marks and a counter; the panel stays hidden until a player sits there), and one seat view per
// view position carrying its clock (the second clock, or table B's ring), hidden until started.
//
// Threads: main thread. Failures: false with `error` set.
#include <string>

class GameObject;
class WriterKit;

// True for the four table scenes.
bool IsTableScene(const char* scene);
// Adds the scene's table objects under the UI root.
bool AddTableScene(WriterKit& kit, GameObject* root, const char* scene, std::string* error);
