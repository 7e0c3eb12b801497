#pragma once
// What lights the table scenes: each stores its render settings and lightmap settings (the scene's
// fog, ambient light and lightmaps, all at their defaults), and table D its felt, a mesh renderer
// in place of the flat background behind the UI whose procedural material (the felt package's
// graph, generated when the scene loads) gives the lit felt shader its colour and normals, under a
// directional light named kTableLight shining onto it at a slant.
//
// Threads: main thread. Failures: false with `error` set.
#include <string>

class GameObject;
class WriterKit;

inline constexpr const char* kTableFelt = "TableFelt";
inline constexpr const char* kTableLight = "TableLight";

class ObjectFileBuilder;
inline constexpr const char* kTableFeltPackage = "TableFelt";

// Table D's felt package, in the scene's shared-assets file: loading the scene integrates that
// file's objects before the scene's materials wake, so the felt's material finds its package.
bool AddTableFeltPackage(ObjectFileBuilder& builder, std::string* error);

// Adds the scene's settings managers and, for table D, its felt and light (scene: the table scene).
bool AddTableLighting(WriterKit& kit, GameObject* root, const char* scene, std::string* error);
