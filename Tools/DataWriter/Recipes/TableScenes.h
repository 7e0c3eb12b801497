#pragma once
// The objects of the four table scenes that their controllers use: the controller (A, B, C or D by
// the scene) with its field references set, the buttons its class hooks (A's info button, B, C and
// D's change-table buttons, C's extra and avatar buttons), labels, panels, A's match information,
// the played-card anchors, the current-card area and the discard row; the seats root with one seat
// object per view position (action mark, and a panel with name, score, banker, badge and ready
// marks, a counter and an avatar: a seat avatar button over its face picture; the panel stays
// hidden until a player sits there; a meld row above it), and one seat view per view position
// carrying its clock (the second clock, or table B's ring), hidden until started; the own hand's
// eight numbered columns under the columns root, the new-card column and the dealing parent. Beside them what the table-side effects
// find in a table scene: the screen shake on the UI camera and the dealt hand's parent.
//
// Threads: main thread. Failures: false with `error` set.
#include <string>

class GameObject;
class WriterKit;

// True for the four table scenes.
bool IsTableScene(const char* scene);
// Adds the scene's table objects under the UI root.
bool AddTableScene(WriterKit& kit, GameObject* root, const char* scene, std::string* error);
