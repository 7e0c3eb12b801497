#pragma once
// What lights the table scenes: each stores its render settings and lightmap settings (the scene's
// fog, ambient light and lightmaps, all at their defaults), and table D its felt, a mesh renderer
// in place of the flat background behind the UI whose procedural material (the felt package's
// graph, generated when the scene loads) gives the lit felt shader its colour and normals, under a
// directional light named kTableLight shining onto it at a slant. The light has hard shadows and
// lights only the felt's layer, kTableFeltLayer, and the felt casts none: with no caster in its
// view the client draws no shadow map (the UI's draw calls, on their own layer, are none of its).
//
// Table D's felt is also one real-time GI system: the scene's GI mapping ties the felt to it (its
// dynamic lightmap index 0, the whole of a 16 x 16 atlas), and its precomputed data files are
// written under "GI/<level file>/" beside the scene (TableGIFileRecipes).
//
// Threads: main thread. Failures: false with `error` set.
#include "Services/Utility/ValueTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class GameObject;
class WriterKit;

inline constexpr const char* kTableFelt = "TableFelt";
inline constexpr const char* kTableLight = "TableLight";
inline constexpr int kTableFeltLayer = 11;

class ObjectFileBuilder;
inline constexpr const char* kTableFeltPackage = "TableFelt";

// Table D's felt package, in the scene's shared-assets file: loading the scene integrates that
// file's objects before the scene's materials wake, so the felt's material finds its package.
bool AddTableFeltPackage(ObjectFileBuilder& builder, std::string* error);

// Adds the scene's settings managers and, for table D, its felt and light (scene: the table scene).
bool AddTableLighting(WriterKit& kit, GameObject* root, const char* scene, std::string* error);

// The felt system's hash (its input and radiosity hash, and its kit GUID) and its atlas size.
Hash128 TableFeltGISystemHash();
inline constexpr int32_t kTableFeltGIAtlasSize = 16;
// The felt system's files: {file name relative to the data folder, bytes}, for the level file.
struct TableGIFile
{
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<TableGIFile> TableFeltGIFiles(const char* levelFileName);
