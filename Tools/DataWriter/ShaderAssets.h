#pragma once
// The shaders the client ships, as Tintlore texts and as shader objects for the data writer.
// The engine's own shaders (error, clear, blit copy, font) come from Assets/Shaders and go into
// the default resource file at the local identifiers the engine's built-in table names; the UI
// toolkit's shaders (default and text, each with its clip variants) are generated here from one
// template and go into mainData, named in its script mapper (Runtime/EngineAPI/Rendering/UIShaderNames.h).
//
// Threads: main thread. Failures: the adding functions answer false with the reason; the texts
// themselves are checked by the tests (they parse, convert, compile and draw).

#include <cstdint>
#include <string>
#include <vector>

class Shader;

struct ShippedShader
{
    std::string fileName;      // the built-in resource name, or the path of the source asset
    std::string declaredName;  // the name the text declares (and the script mapper registers)
    int64_t localIdentifier;   // in the default resource file; 0 for shaders of the client's data
    std::string text;
    bool foundByName = true;   // named in mainData's script mapper (built-in shaders: when scripts look them up)
};

// The sprite renderers' default shader, found by name as well.
inline constexpr const char* kSpriteShaderName = "Sprites/Default";

// The engine's shaders: the error shader (17), the camera's depth-normals shader (62), the
// screen-space shadow collection (64), "Hidden/BlitCopy" (66), the 8-pass clear shader (68), the
// lens-flare (102) and halo (105) shaders, the GUI shaders (9000 clipped texture,
// 9001 clipped text, 9002 GUI texture elements), the font shader (10101), the sprite shader
// (10753) and the GI debug view's three (10760 texture, 10761 lightmap layout, 10762 one colour).
const std::vector<ShippedShader>& BuiltinShaders();

// The lit surface shader of the table scenes' 3D objects (the felt): forward base, additive and
// vertex-lit passes. It goes into the scene file that uses it.
inline constexpr const char* kLitDiffuseShaderName = "Lit/Diffuse";
const ShippedShader& LitDiffuseShader();
// Table D's felt: the lit surface textured by its generated colour and normal outputs.
inline constexpr const char* kLitFeltShaderName = "Lit/Felt";
const ShippedShader& LitFeltShader();

// The toolkit's shaders: for each base of kUIShaderBaseNames (default, text, premultiplied, packed
// text), the plain form, the variants for 1 to 4 clip regions, the soft-clip form and the
// mask-texture form.
const std::vector<ShippedShader>& UIShaders();

// The reflection probes' cube filters, "Hidden/CubeBlend", "Hidden/CubeCopy" and "Hidden/CubeBlur"
// (OpenGL ES 3 only: they sample chosen mip levels).
const std::vector<ShippedShader>& CubeFilterShaders();

// A shader object holding the text (not parsed: the writer has no device), named as declared,
// with its source path; the caller owns it. Null when the shader class is not registered.
Shader* MakeShaderAsset(const ShippedShader& shipped);

// The shader of the list declared under `declaredName`, made as above and parsed for the current
// device (tests that draw with the shipped shaders); the caller owns it. Null when the list has no
// such shader or its text does not parse.
Shader* MakeParsedShippedShader(const std::vector<ShippedShader>& list, const char* declaredName);

class ObjectFileBuilder;
class ScriptMapper;

// Adds the toolkit's shaders to a mainData file and names them, with the default resource file's
// shaders scripts look up ("Hidden/BlitCopy", the sprite shader), in its script mapper (which is set to preload its shaders). False with
// `error` set when an object cannot be added.
bool AddShippedShadersToMainData(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error);

// The default resource file's shaders at their local identifiers (the deferred paths' too).
bool AddBuiltinShaders(ObjectFileBuilder& builder, std::string* error);

// The deferred paths' shaders, in the default resource file: the deferred shading lights and
// final pass "Hidden/Internal-DeferredShading" (69), the reflections
// "Hidden/Internal-DeferredReflections" (70), the legacy lighting "Hidden/Internal-PrePassLighting"
// (71), and "Hidden/Internal-CombineDepthNormals" (72, found by name).
const std::vector<ShippedShader>& DeferredPathShaders();
inline constexpr int64_t kDeferredShadingLocalIdentifier = 69;
inline constexpr int64_t kDeferredReflectionsLocalIdentifier = 70;
inline constexpr int64_t kLegacyDeferredLocalIdentifier = 71;

class GraphicsSettings;
// Points the graphics settings' deferred, reflections and legacy deferred shaders at the default
// resource file's (the mainData being written names that file).
void SetDeferredPathShaders(ObjectFileBuilder& builder, GraphicsSettings& settings);
