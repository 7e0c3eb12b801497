#pragma once
// The materials the client ships: the built-in font material of the default resource file (local
// identifier 10100, found as "Arial.ttf" and as "Font.mat"), which draws with the font shader
// the same file holds at 10101. The material refers to that shader by its local identifier
// only, so it can be written whether or not the shader object is at hand.
//
// Threads: main thread. Failures: false with `error` set when the builder refuses an object.

#include "Runtime/Serialize/ObjectReferenceHooks.h"

#include <cstdint>
#include <string>

class ObjectFileBuilder;
class Material;

constexpr int64_t kFontMaterialLocalIdentifier = 10100;
constexpr int64_t kFontShaderLocalIdentifier = 10101;

// The font material as written: "Font Material", white "_Color", an empty "_MainTex" (the font
// sets its atlas), the shader's queue. The caller owns it; its shader reference names `fontShader`
// (or an id the caller maps onto the font shader's place in the file).
Material* MakeFontMaterial(InstanceID fontShader);

// Adds the font material to a default resource file at its local identifier, its shader
// reference pointing at the font shader's local identifier in the same file.
bool AddBuiltinMaterials(ObjectFileBuilder& builder, std::string* error);
