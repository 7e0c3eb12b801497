/*
 * Builds the shader objects that the data writer puts into its files, from embedded source texts
 * and from UI shaders generated as text. The tables pair each text with a declared name and a
 * local identifier, and MakeShaderAsset turns one entry into an unparsed Shader object.
 * AddBuiltinShaders stores the fixed-identifier entries under exactly those identifiers;
 * AddShippedShadersToMainData and SetDeferredPathShaders refer to them from another file through
 * the same identifiers, so both sides must read the same tables. The UI shaders carry identifier 0
 * and are stored directly in the main data, where the builder picks their identifiers. The tables
 * are function-local statics, built on first use and shared by later callers.
 */
#include "Tools/DataWriter/ShaderAssets.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Environment/GraphicsSettings.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/MetalPrograms.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

// The shader sources of Assets/Shaders, compiled into the program as byte arrays.
#define OLVEX_EMBEDDED_SHADER(stem)                                                                                   \
    extern const uint8_t kShader_##stem[];                                                                             \
    extern const size_t kShader_##stem##_size;
// These declarations stay outside the unnamed namespace below: inside it they would name internal
// symbols and no longer match the arrays defined elsewhere. Each stem must equal the one in the
// array's own name, or linking fails once the text is used.
OLVEX_EMBEDDED_SHADER(Internal_ErrorShader)
OLVEX_EMBEDDED_SHADER(Internal_BlitCopy)
OLVEX_EMBEDDED_SHADER(Camera_DepthNormalTexture)
OLVEX_EMBEDDED_SHADER(Internal_Clear)
OLVEX_EMBEDDED_SHADER(Font)
OLVEX_EMBEDDED_SHADER(Internal_GUITexture)
OLVEX_EMBEDDED_SHADER(Internal_GUITextureClip)
OLVEX_EMBEDDED_SHADER(Internal_GUITextureClipText)
OLVEX_EMBEDDED_SHADER(Sprites_Default)
OLVEX_EMBEDDED_SHADER(Lit_Diffuse)
OLVEX_EMBEDDED_SHADER(Lit_Felt)
OLVEX_EMBEDDED_SHADER(Internal_PrePassCollectShadows)
OLVEX_EMBEDDED_SHADER(Internal_Flare)
OLVEX_EMBEDDED_SHADER(Internal_Halo)
OLVEX_EMBEDDED_SHADER(Internal_CubeBlend)
OLVEX_EMBEDDED_SHADER(Internal_CubeCopy)
OLVEX_EMBEDDED_SHADER(Internal_CubeBlur)
OLVEX_EMBEDDED_SHADER(Internal_DeferredShading)
OLVEX_EMBEDDED_SHADER(Internal_DeferredReflections)
OLVEX_EMBEDDED_SHADER(Internal_PrePassLighting)
OLVEX_EMBEDDED_SHADER(Internal_CombineDepthNormals)
OLVEX_EMBEDDED_SHADER(GIDebug_TextureUV)
OLVEX_EMBEDDED_SHADER(GIDebug_UV1sAsPositions)
OLVEX_EMBEDDED_SHADER(Unlit_Color)
#undef OLVEX_EMBEDDED_SHADER

namespace
{
std::string Text(const uint8_t* bytes, size_t size)
{
    // The explicit size means the array needs no terminating zero, and a zero byte inside it would
    // not cut the text short.
    return std::string(reinterpret_cast<const char*>(bytes), size);
}

// How a UI shader colours a fragment: atlas colour times vertex colour (straight or premultiplied
// alpha), or (text) vertex colour with the glyph atlas's alpha as coverage, or (packed text) with
// the one channel the vertex colour selects as coverage.
enum class UIColouring
{
    kTextured,
    kPremultiplied,
    kGlyphCoverage,
    kPackedGlyphs,
};

// How a UI shader clips: not at all, by 1-4 regions, by one region carried in the main
// texture's scale and offset (soft clip), or by a mask texture over one region.
struct UIClip
{
    // Stays 0 for the soft and mask forms, which produce their clip code from their own flags. A
    // mask declares only region 0's range, so pairing it with two or more regions would produce
    // code that reads undeclared uniforms.
    int regions;
    bool soft;
    bool mask;
};

std::string Number(int value) { return std::to_string(value); }

// Declares the material properties that match the uniforms of UIProgram. The two must branch on
// the clip form in the same way, since a uniform without its property would lack the default given
// here.
std::string UIProperties(const UIClip& clip)
{
    std::string text = "    _MainTex (\"Atlas\", 2D) = \"white\" {}\n";
    // A zero range keeps every position at the region's centre: unclipped until the toolkit
    // writes its regions.
    const int ranges = clip.mask ? 1 : clip.regions;
    for (int i = 0; i < ranges; ++i)
        text += std::string("    ") + kUIClipRectNames[i] + " (\"Clip Range " + Number(i) +
                "\", Vector) = (0, 0, 0, 0)\n";
    // The edge packs sharpness in x and y, and the sine and cosine of the region's rotation in z
    // and w. The default (1000, 1000, 0, 1) is thus a nearly hard edge with no rotation.
    for (int i = 0; i < clip.regions; ++i)
        text += std::string("    ") + kUIClipEdgeNames[i] + " (\"Clip Edge " + Number(i) +
                "\", Vector) = (1000, 1000, 0, 1)\n";
    if (clip.soft)
        text += std::string("    ") + kUIClipSharpnessName + " (\"Clip Sharpness\", Vector) = (1000, 1000, 0, 0)\n";
    if (clip.mask)
        text += std::string("    ") + kUIClipMaskName + " (\"Clip Mask\", 2D) = \"white\" {}\n";
    return text;
}

// One GLSL ES 1.00 text for both stages. Per clip region the vertex stage passes
// (position across the region times sharpness, sharpness); sharpness is constant over the
// draw, so the fragment's (1 - |c|) * sharpness = sharpness - |c * sharpness| stays exact under
// interpolation and needs no uniform in the fragment stage.
std::string UIProgram(UIColouring colouring, const UIClip& clip)
{
    // The soft form has no counted regions but still needs one varying, xlv_CLIP0. The mask form
    // gets none here and uses xlv_MASK instead.
    const int clipVaryings = clip.soft ? 1 : clip.regions;
    // Shared declarations stand ahead of both stage blocks, so the varyings cannot differ in type
    // or precision between vertex and fragment stage.
    std::string shared = "varying lowp vec4 xlv_COLOR;\nvarying mediump vec2 xlv_TEXCOORD0;\n";
    for (int i = 0; i < clipVaryings; ++i)
        shared += "varying mediump vec4 xlv_CLIP" + Number(i) + ";\n";
    if (clip.mask)
        shared += "varying mediump vec2 xlv_MASK;\n";

    std::string vertex = "attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nattribute vec4 _glesMultiTexCoord0;\n"
                         "uniform highp mat4 glstate_matrix_mvp;\nuniform highp vec4 _MainTex_ST;\n";
    // The mask form has a region count of 0 but still places its mask by region 0's range, hence
    // the forced 1.
    for (int i = 0; i < (clip.mask ? 1 : clip.regions); ++i)
        vertex += std::string("uniform highp vec4 ") + kUIClipRectNames[i] + ";\n";
    for (int i = 0; i < clip.regions; ++i)
        vertex += std::string("uniform highp vec4 ") + kUIClipEdgeNames[i] + ";\n";
    if (clip.soft)
        vertex += std::string("uniform highp vec4 ") + kUIClipSharpnessName + ";\n";
    vertex += "void main() {\n  gl_Position = glstate_matrix_mvp * _glesVertex;\n  xlv_COLOR = _glesColor;\n";
    // The soft-clip form's main texture scale and offset carry the clip range, not a UV transform.
    vertex += clip.soft ? "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy;\n"
                        : "  xlv_TEXCOORD0 = _glesMultiTexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;\n";
    // Each region writes its own varying, so the regions can have different ranges, rotations and
    // sharpness within one draw.
    for (int i = 0; i < clip.regions; ++i)
    {
        const std::string c = "c" + Number(i), range = kUIClipRectNames[i], edge = kUIClipEdgeNames[i];
        // The range holds an offset in xy and a scale in zw that map the region to -1..1 on both
        // axes. For a region 200 wide centred at x = 300, scale 0.01 and offset -3 take x = 400 to
        // 1, the edge.
        vertex += "  highp vec2 " + c + " = _glesVertex.xy * " + range + ".zw + " + range + ".xy;\n";
        // Rotates by the edge's sine (z) and cosine (w). Both components are computed from the old
        // value before the assignment, so the second does not see an already rotated x.
        vertex += "  " + c + " = vec2(" + c + ".x * " + edge + ".w - " + c + ".y * " + edge + ".z, " + c + ".x * " +
                  edge + ".z + " + c + ".y * " + edge + ".w);\n";
        vertex += "  xlv_CLIP" + Number(i) + " = vec4(" + c + " * " + edge + ".xy, " + edge + ".xy);\n";
    }
    // Here the main texture's scale and offset take the role of a region's range, and there is no
    // rotation. This is why the texture coordinate above is passed on unscaled in this form.
    if (clip.soft)
        vertex += std::string("  xlv_CLIP0 = vec4((_glesVertex.xy * _MainTex_ST.xy + _MainTex_ST.zw) * ") +
                  kUIClipSharpnessName + ".xy, " + kUIClipSharpnessName + ".xy);\n";
    // Moves -1..1 across the region to 0..1 across the mask: the left edge -1 samples at 0, the
    // centre 0 at 0.5. With the default zero range every vertex samples the centre of the mask,
    // which is white by default.
    if (clip.mask)
        vertex += std::string("  xlv_MASK = (_glesVertex.xy * ") + kUIClipRectNames[0] + ".zw + " +
                  kUIClipRectNames[0] + ".xy) * 0.5 + 0.5;\n";
    vertex += "}\n";

    std::string fragment = "precision mediump float;\nuniform sampler2D _MainTex;\n";
    if (clip.mask)
        fragment += std::string("uniform sampler2D ") + kUIClipMaskName + ";\n";
    fragment += "void main() {\n";
    // Each case must declare a variable named colour, since the clip code after the switch scales
    // it by name.
    switch (colouring)
    {
    case UIColouring::kTextured:
        fragment += "  lowp vec4 colour = texture2D(_MainTex, xlv_TEXCOORD0) * xlv_COLOR;\n";
        break;
    case UIColouring::kPremultiplied:
        // The vertex colour arrives straight, so its rgb is multiplied by its alpha here to match
        // the One source factor chosen in UIShaderText.
        fragment += "  lowp vec4 colour = texture2D(_MainTex, xlv_TEXCOORD0) * vec4(xlv_COLOR.rgb * xlv_COLOR.a, xlv_COLOR.a);\n";
        break;
    case UIColouring::kGlyphCoverage:
        // Only the atlas's alpha is read; its rgb has no effect on the text's colour.
        fragment += "  lowp vec4 colour = vec4(xlv_COLOR.rgb, xlv_COLOR.a * texture2D(_MainTex, xlv_TEXCOORD0).a);\n";
        break;
    case UIColouring::kPackedGlyphs:
        // The printer scales the tint by 0.49 and adds 0.51 to the glyph's channel: that channel is
        // the only one at 0.5 or above, and the tint is recovered from the rest.
        fragment += "  lowp vec4 select = step(vec4(0.5), xlv_COLOR);\n"
                    "  lowp vec4 tint = clamp((xlv_COLOR - select * 0.51) / 0.49, 0.0, 1.0);\n"
                    "  lowp vec4 colour = vec4(tint.rgb, tint.a * dot(texture2D(_MainTex, xlv_TEXCOORD0), select));\n";
        break;
    }
    // Premultiplied colours fade as a whole; straight ones through their alpha.
    const std::string faded = colouring == UIColouring::kPremultiplied ? "colour" : "colour.a";
    for (int i = 0; i < clipVaryings; ++i)
    {
        const std::string f = "f" + Number(i), v = "xlv_CLIP" + Number(i);
        // The result is the distance to the edge times sharpness. At sharpness 1000 and position
        // 0.9995 the varying holds 999.5, leaving 0.5, so the fragment is half faded; at 1 or
        // beyond nothing remains, and at 0.999 or less it is untouched.
        fragment += "  vec2 " + f + " = " + v + ".zw - abs(" + v + ".xy);\n";
        // The nearer of the two axes decides. Clamping before multiplying matters with several
        // regions: two negative factors would otherwise give a positive product outside both. The
        // product keeps only what lies inside all regions.
        fragment += "  " + faded + " *= clamp(min(" + f + ".x, " + f + ".y), 0.0, 1.0);\n";
    }
    if (clip.mask)
        fragment += "  " + faded + " *= texture2D(" + kUIClipMaskName + ", xlv_MASK).a;\n";
    fragment += "  gl_FragData[0] = colour;\n}\n";

    // The same text is compiled once per stage, with VERTEX or FRAGMENT defined to select the
    // block.
    return shared + "#ifdef VERTEX\n" + vertex + "#endif\n#ifdef FRAGMENT\n" + fragment + "#endif\n";
}

// Wraps the generated program in a shader with one transparent pass. The whole GLSL text goes into
// the "vp" program, while "fp" holds only the bare marker because the fragment stage is already in
// that text.
std::string UIShaderText(const std::string& name, UIColouring colouring, const UIClip& clip)
{
    return "Shader \"" + name + "\" {\n  Properties {\n" + UIProperties(clip) +
           "  }\n  SubShader {\n"
           "    Tags { \"Queue\" = \"Transparent\" \"IgnoreProjector\" = \"True\" }\n"
           "    Pass {\n"
           "      Cull Off ZWrite Off\n"
           "      Blend " +
           (colouring == UIColouring::kPremultiplied ? "One" : "SrcAlpha") +
           " OneMinusSrcAlpha\n"
           "      Program \"vp\" { SubProgram \"gles gles3 \" { \"!!GLES\n" +
           UIProgram(colouring, clip) +
           "\" } }\n"
           "      Program \"fp\" { SubProgram \"gles gles3 \" { \"!!GLES\" } }\n"
           "    }\n  }\n  Fallback Off\n}\n";
}

// Makes every base in every clip form: unclipped, one per region count, soft and masked. That is
// kUIMaxClipRegions + 3 shaders per base, so a limit of 4 gives 7 for each base and 28 in all. The
// names are composed from the shared prefix and suffix constants and must stay in step with
// whoever looks the variants up.
std::vector<ShippedShader> MakeUIShaders()
{
    std::vector<ShippedShader> shaders;
    const struct
    {
        const char* base;
        UIColouring colouring;
    } bases[] = {{kUIDefaultShaderName, UIColouring::kTextured},
                 {kUITextShaderName, UIColouring::kGlyphCoverage},
                 {kUIPremultipliedShaderName, UIColouring::kPremultiplied},
                 {kUIPackedTextShaderName, UIColouring::kPackedGlyphs}};
    // Compares the counts only: a base added to the shared list without a colouring here stops the
    // build, but a wrong name or pairing does not.
    static_assert(std::size(bases) == std::size(kUIShaderBaseNames), "one colouring per shipped base");
    for (const auto& base : bases)
    {
        const std::string name = base.base;
        auto add = [&](const std::string& declared, const UIClip& clip) {
            // Identifier 0 means no fixed place: AddShippedShadersToMainData lets the builder
            // choose one. The declared name serves both as the file name and inside the text, so
            // the two cannot drift apart.
            shaders.push_back({"Assets/Shaders/" + declared + ".shader", declared, 0,
                               UIShaderText(declared, base.colouring, clip)});
        };
        add(name, UIClip{0, false, false});
        // The name and range arrays are indexed from 0 up to the region count, so they need at
        // least kUIMaxClipRegions entries each.
        for (int regions = 1; regions <= kUIMaxClipRegions; ++regions)
            add(kUIHiddenPrefix + name + kUIClipSeparator + Number(regions), UIClip{regions, false, false});
        add(name + kUISoftClipSuffix, UIClip{0, true, false});
        add(kUIHiddenPrefix + name + kUIMaskClipSuffix, UIClip{0, false, true});
    }
    return shaders;
}
} // namespace

// Lists shaders with fixed local identifiers. Changing an identifier changes where
// AddBuiltinShaders stores the shader as well as what other files refer to, so files written
// before and after no longer fit together. The last field decides whether
// AddShippedShadersToMainData registers the name: "Hidden/BlitCopy" (66) is registered,
// "Hidden/InternalClear" (68) is not.
const std::vector<ShippedShader>& BuiltinShaders()
{
    static const std::vector<ShippedShader> shaders = {
        {"Internal-ErrorShader.shader", "Hidden/InternalErrorShader", 17,
         Text(kShader_Internal_ErrorShader, kShader_Internal_ErrorShader_size), false},
        {"Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture", 62,
         Text(kShader_Camera_DepthNormalTexture, kShader_Camera_DepthNormalTexture_size), true},
        {"Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows", 64,
         Text(kShader_Internal_PrePassCollectShadows, kShader_Internal_PrePassCollectShadows_size), true},
        {"Internal-BlitCopy.shader", "Hidden/BlitCopy", 66, Text(kShader_Internal_BlitCopy, kShader_Internal_BlitCopy_size),
         true},
        {"Internal-Clear.shader", "Hidden/InternalClear", 68, Text(kShader_Internal_Clear, kShader_Internal_Clear_size),
         false},
        {"Internal-Flare.shader", "Hidden/Internal-Flare", 102, Text(kShader_Internal_Flare, kShader_Internal_Flare_size),
         true},
        {"Internal-Halo.shader", "Hidden/Internal-Halo", 105, Text(kShader_Internal_Halo, kShader_Internal_Halo_size),
         true},
        {"Internal-GUITextureClip.shader", "Hidden/Internal-GUITextureClip", 9000,
         Text(kShader_Internal_GUITextureClip, kShader_Internal_GUITextureClip_size), false},
        {"Internal-GUITextureClipText.shader", "Hidden/Internal-GUITextureClipText", 9001,
         Text(kShader_Internal_GUITextureClipText, kShader_Internal_GUITextureClipText_size), false},
        {"Internal-GUITexture.shader", "Hidden/Internal-GUITexture", 9002,
         Text(kShader_Internal_GUITexture, kShader_Internal_GUITexture_size), false},
        {"Font.shader", kUIFontShaderName, 10101, Text(kShader_Font, kShader_Font_size), false},
        {"Sprites-Default.shader", kSpriteShaderName, 10753, Text(kShader_Sprites_Default, kShader_Sprites_Default_size),
         true},
        {"GIDebug-TextureUV.shader", "Hidden/GIDebug/TextureUV", 10760,
         Text(kShader_GIDebug_TextureUV, kShader_GIDebug_TextureUV_size), true},
        {"GIDebug-UV1sAsPositions.shader", "Hidden/GIDebug/UV1sAsPositions", 10761,
         Text(kShader_GIDebug_UV1sAsPositions, kShader_GIDebug_UV1sAsPositions_size), true},
        {"Unlit-Color.shader", "Unlit/Color", 10762, Text(kShader_Unlit_Color, kShader_Unlit_Color_size), true},
    };
    return shaders;
}

// Has identifier 0 and belongs to none of the lists, so neither AddBuiltinShaders nor
// AddShippedShadersToMainData writes it; a caller has to add it.
const ShippedShader& LitDiffuseShader()
{
    static const ShippedShader shader = {"Assets/Shaders/Lit-Diffuse.shader", kLitDiffuseShaderName, 0,
                                         Text(kShader_Lit_Diffuse, kShader_Lit_Diffuse_size), false};
    return shader;
}

const ShippedShader& LitFeltShader()
{
    static const ShippedShader shader = {"Assets/Shaders/Lit-Felt.shader", kLitFeltShaderName, 0,
                                         Text(kShader_Lit_Felt, kShader_Lit_Felt_size), false};
    return shader;
}

// Like the single lit shaders, these are not added by the functions below. The list form suits
// MakeParsedShippedShader, which searches by declared name.
const std::vector<ShippedShader>& CubeFilterShaders()
{
    static const std::vector<ShippedShader> shaders = {
        {"Assets/Shaders/Internal-CubeBlend.shader", "Hidden/CubeBlend", 0,
         Text(kShader_Internal_CubeBlend, kShader_Internal_CubeBlend_size), true},
        {"Assets/Shaders/Internal-CubeCopy.shader", "Hidden/CubeCopy", 0,
         Text(kShader_Internal_CubeCopy, kShader_Internal_CubeCopy_size), true},
        {"Assets/Shaders/Internal-CubeBlur.shader", "Hidden/CubeBlur", 0,
         Text(kShader_Internal_CubeBlur, kShader_Internal_CubeBlur_size), true},
    };
    return shaders;
}

const std::vector<ShippedShader>& UIShaders()
{
    static const std::vector<ShippedShader> shaders = MakeUIShaders();
    return shaders;
}

// Returns a new object that the caller must hand over or destroy, or null when no Shader could be
// created. The source is stored but not parsed; MakeParsedShippedShader adds that step.
Shader* MakeShaderAsset(const ShippedShader& shipped)
{
    // Made without waking: waking would parse, and the writer has no device to parse for.
    Object* object = CreateObjectOfClass(kClassID_Shader, 0, kMemBaseObject, kCreateObjectDefault);
    Shader* shader = dynamic_cast<Shader*>(object);
    if (shader == nullptr)
    {
        // An object of another class is still ours at this point and would leak if only null were
        // returned.
        if (object != nullptr)
            DestroyObjectNow(object);
        return nullptr;
    }
    // Defaults go first so that they cannot overwrite the text and names set next.
    shader->ResetToDefaults();
    shader->SetScriptText(WithMetalPrograms(shipped.text), 0);
    shader->SetObjectName(shipped.declaredName.c_str());
    shader->SetPathName(shipped.fileName);
    return shader;
}

// Finds a shader by its declared name and returns it parsed, owned by the caller. Null stands for
// an unknown name, a failed creation or a failed parse alike. The name itself must not be null,
// since it is compared with a std::string.
Shader* MakeParsedShippedShader(const std::vector<ShippedShader>& list, const char* declaredName)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const ShippedShader& s) { return s.declaredName == declaredName; });
    Shader* shader = it != list.end() ? MakeShaderAsset(*it) : nullptr;
    // A non-null shader implies that the search succeeded, so reading the text through the
    // iterator is valid here.
    if (shader != nullptr && !shader->SetSourceAndParse(WithMetalPrograms(it->text)))
    {
        DestroyObjectNow(shader);
        return nullptr;
    }
    return shader;
}

// Kept apart from BuiltinShaders but stored in the same file by AddBuiltinShaders, so its
// identifiers must not collide with those in that table. The first three use named constants
// because SetDeferredPathShaders refers to them too.
const std::vector<ShippedShader>& DeferredPathShaders()
{
    static const std::vector<ShippedShader> shaders = {
        {"Internal-DeferredShading.shader", "Hidden/Internal-DeferredShading", kDeferredShadingLocalIdentifier,
         Text(kShader_Internal_DeferredShading, kShader_Internal_DeferredShading_size), false},
        {"Internal-DeferredReflections.shader", "Hidden/Internal-DeferredReflections",
         kDeferredReflectionsLocalIdentifier,
         Text(kShader_Internal_DeferredReflections, kShader_Internal_DeferredReflections_size), false},
        {"Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting", kLegacyDeferredLocalIdentifier,
         Text(kShader_Internal_PrePassLighting, kShader_Internal_PrePassLighting_size), false},
        {"Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals", 72,
         Text(kShader_Internal_CombineDepthNormals, kShader_Internal_CombineDepthNormals_size), true},
    };
    return shaders;
}

namespace
{
bool AddDeferredPathShaders(ObjectFileBuilder& builder, std::string* error)
{
    for (const ShippedShader& shipped : DeferredPathShaders())
    {
        Shader* shader = MakeShaderAsset(shipped);
        // The returned identifier must be the requested one. Any other value counts as failure,
        // even if the object was added, because references from other files would miss it.
        if (shader == nullptr || builder.AddOwnedObject(shader, shipped.localIdentifier) != shipped.localIdentifier)
        {
            *error = "the shader " + shipped.fileName + " was not added";
            return false;
        }
    }
    return true;
}

// Registers only entries marked as found by name, which here is
// "Hidden/Internal-CombineDepthNormals" alone. The other three are reached through the graphics
// settings instead.
void NameDeferredPathShaders(ObjectFileBuilder& builder, int32_t resources, NameToObjectMap& names)
{
    for (const ShippedShader& shipped : DeferredPathShaders())
        if (shipped.foundByName)
            names.Add(PPtr<Shader>(MapStandIn(builder, resources, shipped.localIdentifier)), shipped.declaredName);
}
} // namespace

// Points the three deferred settings at shaders in the default resource file without creating any
// shader object here. The references hold only if that file was filled by AddBuiltinShaders, which
// stores the shaders under the same constants.
void SetDeferredPathShaders(ObjectFileBuilder& builder, GraphicsSettings& settings)
{
    const int32_t resources = builder.AddExternalFile(kDefaultResourcesPath);
    settings.m_Deferred.m_Shader.SetInstanceID(MapStandIn(builder, resources, kDeferredShadingLocalIdentifier));
    settings.m_DeferredReflections.m_Shader.SetInstanceID(
        MapStandIn(builder, resources, kDeferredReflectionsLocalIdentifier));
    settings.m_LegacyDeferred.m_Shader.SetInstanceID(MapStandIn(builder, resources, kLegacyDeferredLocalIdentifier));
}

// Fills the default resource file from both fixed-identifier tables and stops at the first
// failure. Shaders added before it stay in the builder, so a false result means the build should
// be abandoned. The error pointer is written unchecked and must not be null.
bool AddBuiltinShaders(ObjectFileBuilder& builder, std::string* error)
{
    for (const ShippedShader& shipped : BuiltinShaders())
    {
        Shader* shader = MakeShaderAsset(shipped);
        if (shader == nullptr || builder.AddOwnedObject(shader, shipped.localIdentifier) != shipped.localIdentifier)
        {
            *error = "the shader " + shipped.fileName + " was not added";
            return false;
        }
    }
    return AddDeferredPathShaders(builder, error);
}

// Puts the UI shaders into the main data as objects and makes the resource file's shaders findable
// by name through references. The mapper is changed as it goes, so after a failure it may already
// hold some names. The error pointer must not be null.
bool AddShippedShadersToMainData(ObjectFileBuilder& builder, ScriptMapper& mapper, std::string* error)
{
    mapper.SetPreloadShaders(true);
    NameToObjectMap& names = mapper.GetShaders();
    for (const ShippedShader& shipped : UIShaders())
    {
        Shader* shader = MakeShaderAsset(shipped);
        // No particular identifier is asked for, so any non-zero result is success, unlike in
        // AddBuiltinShaders.
        if (shader == nullptr || builder.AddOwnedObject(shader) == 0)
        {
            *error = "the shader " + shipped.declaredName + " was not added";
            return false;
        }
        // Registered only after the builder has accepted the shader, so the map never names a UI
        // shader that is absent from the file.
        names.Add(PPtr<Shader>(shader), shipped.declaredName);
    }
    // Shaders of the default resource file are named through ids that stand for them in this
    // file only.
    const int32_t resources = builder.AddExternalFile(kDefaultResourcesPath);
    for (const ShippedShader& shipped : BuiltinShaders())
        if (shipped.foundByName)
            names.Add(PPtr<Shader>(MapStandIn(builder, resources, shipped.localIdentifier)),
                      shipped.declaredName);
    // The deferred entries live in the same external file, so they share the index obtained above.
    NameDeferredPathShaders(builder, resources, names);
    return true;
}
