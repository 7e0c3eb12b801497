#pragma once
// The materials the client ships in the default resource file: the built-in font material (local
// identifier 10100, found as "Arial.ttf" and as "Font.mat"), which draws with the font shader the
// same file holds at 10101, and the sprite renderers' default material "Sprites-Default.mat"
// (10754) over the sprite shader (10753). A material refers to its shader by the shader's local
// identifier only, so it can be written whether or not the shader object is at hand.
//
// Threads: main thread. Failures: false with `error` set when the builder refuses an object.

#include "Runtime/Serialize/ObjectReferenceHooks.h"

#include <cstdint>
#include <string>

class ObjectFileBuilder;
class Material;
class Texture;

constexpr int64_t kFontMaterialLocalIdentifier = 10100;
constexpr int64_t kFontShaderLocalIdentifier = 10101;
constexpr int64_t kSpriteShaderLocalIdentifier = 10753;
constexpr int64_t kSpriteMaterialLocalIdentifier = 10754;

// The font material as written: named `name`, white "_Color", "_MainTex" on `atlas` (empty for
// the built-in one, whose font sets its atlas), the shader's queue. The caller owns it; its shader
// reference names `fontShader` (or an id the caller maps onto the font shader's place in a file).
Material* MakeFontMaterial(InstanceID fontShader, const char* name = "Font Material", Texture* atlas = nullptr);

// An instance id that stands for the object (a shader, a material) at `localIdentifier` of the
// builder's file `fileIndex` (0: the file itself); a reference keeps only that place, not a class.
// No object of this process has it: it belongs to an object made, never awakened, and destroyed at
// once; runtime ids are never handed out again.
InstanceID MapStandIn(ObjectFileBuilder& builder, int32_t fileIndex, int64_t localIdentifier);

// The sprite material as written: named `name`, white "_Color", "_MainTex" on `mainTex` (empty for
// the built-in one: each renderer binds its sprite's), empty "_AlphaTex", "_AlphaSplitEnabled" 0,
// the shader's queue.
Material* MakeSpriteMaterial(InstanceID spriteShader, const char* name = "Sprites-Default", Texture* mainTex = nullptr);

// Adds the built-in materials to a default resource file at their local identifiers, their shader
// references pointing at their shaders' local identifiers in the same file.
bool AddBuiltinMaterials(ObjectFileBuilder& builder, std::string* error);
