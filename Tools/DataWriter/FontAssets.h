#pragma once
// Font assets for the data writer's recipes: dynamic fonts that carry a font file's bytes (read
// with FreeType when the client runs) and their atlas texture, and the engine's built-in font
// resource "Arial.ttf", which stands on DejaVu Sans.
//
// Threads: main thread. Failures: null (or false) with `error` set; nothing is left behind.

#include "Runtime/Serialize/ObjectReferenceHooks.h"

#include <string>
#include <vector>

class ObjectFileBuilder;
class Texture2D;
namespace TextRenderingPrivate
{
class Font;
}

struct FontAsset
{
    TextRenderingPrivate::Font* font = nullptr;
    Texture2D* texture = nullptr;
};

// A dynamic font named `name` over the bytes of the file at `path`, default size `size`, looking
// up `familyNames` (after the file's own family) for characters the file lacks.
FontAsset MakeDynamicFontAsset(const char* name, const std::string& path, int size,
                               const std::vector<std::string>& familyNames, std::string* error);

// Adds the built-in font "Arial.ttf" (local id 10102) and its atlas texture (10103) over DejaVu
// Sans to a builder that owns them; what the built-in resource file's recipe calls. `material`
// (when not 0) is the id that stands for the material the font draws with.
bool AddBuiltinFontResources(ObjectFileBuilder& builder, std::string* error, InstanceID material = 0);
