#pragma once
// What lights the table scenes: each stores its render settings and lightmap settings (the scene's
// fog, ambient light and lightmaps, all at their defaults), and table D its felt, a mesh renderer
// of the lit shader in place of the flat background behind the UI, under a directional light
// named kTableLight shining onto it at a slant.
//
// Threads: main thread. Failures: false with `error` set.
#include <string>

class GameObject;
class WriterKit;

inline constexpr const char* kTableFelt = "TableFelt";
inline constexpr const char* kTableLight = "TableLight";

// Adds the scene's settings managers and, for table D, its felt and light (scene: the table scene).
bool AddTableLighting(WriterKit& kit, GameObject* root, const char* scene, std::string* error);
