/*
 * Turns shader source text into a runtime model and keeps each shader object pointing at a usable
 * one. Text that gives no model, or one without subshaders, leaves the shader on the model it
 * shares with the error shader, so a shader compares its pointer with the shared one before
 * deleting it. Conversion can look up and parse other shaders, which is why the parsing state is
 * saved and restored around it. Problems met while drawing are queued by instance id and applied
 * later by the player loop. A device reload drops the models first, then parses the error shader
 * ahead of the rest.
 */
#include "Runtime/Rendering/Shaders/Shader.h"
#include "Runtime/Rendering/Shaders/ShaderVariantWarmUp.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GpuResources.h"
#include "Runtime/Persistence/BuiltinResources.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ScriptMapper.h"
#include "Runtime/Rendering/Shaders/ShaderConversion.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>
#include <strings.h>

namespace
{
const char* const kErrorShaderName = "Internal-ErrorShader.shader";
const char* const kClearShaderName = "Internal-Clear.shader";

// Plain cached pointers that own nothing; the destructor clears whichever one names the dying
// shader.
Shader* g_ErrorShader = nullptr;
Shader* g_ClearShader = nullptr;
bool g_MissingErrorShaderReported = false;
// Ids rather than pointers, so a shader destroyed between queueing and applying is simply not
// found.
std::vector<InstanceID> g_SetToDefault, g_RecheckSubShaders;
// Main thread only, as parsing is.
uint32_t g_LatestRuntimeStamp = 0;
// The first stamp is 1. Parsing, falling back and unloading each take a new one, so a holder that
// remembers a stamp can tell that the model behind it was replaced.
uint32_t NextRuntimeStamp() { return ++g_LatestRuntimeStamp; }

// The shader whose text is being converted: references resolve through its dependency list.
Shader* g_ParsingShader = nullptr;
// Points at the dependency list inside g_ParsingShader, so the two are set and restored together.
std::vector<PPtr<Shader>>* g_ParsingDependencies = nullptr;

// Names are compared whole and with case, so a leading space counts: "Diffuse" and " Diffuse" are
// separate rows that lead to the same current name. Several old names may share one current name,
// but an old name should appear once, because the scan stops at its first row.
const struct
{
    const char* oldName;
    const char* currentName;
} kLegacyShaderAliases[] = {
    {"Diffuse", "Legacy Shaders/Diffuse"},
    {"Bumped Specular", "Legacy Shaders/Bumped Specular"},
    {"Bumped Diffuse", "Legacy Shaders/Bumped Diffuse"},
    {"VertexLit", "Legacy Shaders/VertexLit"},
    {"Parallax Specular", "Legacy Shaders/Parallax Specular"},
    {"Parallax Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"Specular", "Legacy Shaders/Specular"},
    {"Diffuse Detail", "Legacy Shaders/Diffuse Detail"},
    {"Decal", "Legacy Shaders/Decal"},
    {"Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit"},
    {"Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"Reflective/Specular", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse"},
    {"Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit"},
    {"Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit"},
    {"Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {"Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse"},
    {"Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit"},
    {"Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"Transparent/Specular", "Legacy Shaders/Transparent/Specular"},
    {"Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit"},
    {"Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit"},
    {"Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular"},
    {"Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse"},
    {"Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular"},
    {"Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse"},
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
    {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
    {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};
// Adding or removing a row must change this count too, or the build stops.
static_assert(sizeof(kLegacyShaderAliases) / sizeof(kLegacyShaderAliases[0]) == 78);

Tintlore::RuntimeShader* DefaultRuntimeShader() { return Tintlore::GetDefaultRuntimeShader(); }

// The converter calls this for each reference to another shader. `exists` separates two null
// answers: false means that no such shader was found, true with null means that it was found but
// has no model at the moment, as when two shaders refer to each other and the outer one is still
// converting.
Tintlore::RuntimeShader* FindReferenceForConversion(const std::string& name, bool* exists)
{
    *exists = false;
    if (g_ParsingShader == nullptr)
        return nullptr;
    Shader* parsing = g_ParsingShader;
    std::vector<PPtr<Shader>>* dependencies = g_ParsingDependencies;
    Shader* found = FindShaderForReference(name, *dependencies, parsing->IsBaked());
    // The lookup may have parsed the found shader, which moves both globals to that shader; the
    // outer conversion needs its own back.
    g_ParsingShader = parsing;
    g_ParsingDependencies = dependencies;
    *exists = found != nullptr;
    return found != nullptr ? found->GetRuntimeShader() : nullptr;
}

Shader* ShaderOf(InstanceID id)
{
    Object* object = FindLoadedObject(id);
    // A stored id may by now name nothing or an object of another class, so the class is checked
    // before the cast.
    return object != nullptr && object->ClassIDOfInstance() == kClassID_Shader ? static_cast<Shader*>(object) : nullptr;
}

// The hooks pass an untyped pointer; it must be the Shader itself, since the cast checks nothing.
void QueueRecheck(const void* shader) { Shader::QueueRecheckSubShaders(static_cast<const Shader*>(shader)); }
void QueueDefault(const void* shader) { Shader::QueueSetToDefault(static_cast<const Shader*>(shader)); }
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(Shader)

namespace
{
// Null before the class is initialized and after its cleanup; name lookups then answer null.
ShaderNameLookup g_NameLookup = nullptr;
}
void SetShaderNameLookup(ShaderNameLookup lookup) { g_NameLookup = lookup; }
Shader* FindShaderByName(const std::string& name) { return g_NameLookup != nullptr ? g_NameLookup(name) : nullptr; }

// Answers a pointer to a string literal, so the caller never frees it; null means that the name
// has no alias.
const char* LegacyShaderAlias(const std::string& name)
{
    for (const auto& row : kLegacyShaderAliases)
        if (name == row.oldName)
            return row.currentName;
    return nullptr;
}

Shader::Shader(int memoryLabel, ObjectCreationMode mode) : TextAsset(memoryLabel, mode)
{
    // The shared model stands in until the text is parsed. It is null while no error shader has
    // been set.
    m_RuntimeShader = DefaultRuntimeShader();
    // Finding the caster computes the model's selection, which is main-thread work. A shader made
    // on the loading thread skips it and gets its caster in AwakeAfterLoad.
    if (mode != kCreateObjectFromLoadingThread)
        FindShadowCasterPass();
}

Shader::~Shader()
{
    if (g_ErrorShader == this)
        g_ErrorShader = nullptr;
    if (g_ClearShader == this)
        g_ClearShader = nullptr;
    // When the error shader dies, its model stays behind because it is the shared one;
    // ReleaseDefaultRuntimeShader deletes that.
    ReleaseOnMainThread();
}

void Shader::ReleaseOnMainThread()
{
    // Other shaders may point at the shared model, so only a model of the shader's own is deleted
    // here.
    if (m_RuntimeShader != DefaultRuntimeShader())
        delete m_RuntimeShader;
    m_RuntimeShader = nullptr;
    ClearShadowCaster();
}

void Shader::AwakeAfterLoad(int awakeMode)
{
    TextAsset::AwakeAfterLoad(awakeMode);
    Parse(m_Script.data(), m_Script.size());
    // Parse only clears the old caster, so every caller has to search again afterwards.
    FindShadowCasterPass();
}

uint32_t Shader::LatestRuntimeStamp() { return g_LatestRuntimeStamp; }

void Shader::UseDefaultRuntimeShader()
{
    if (m_RuntimeShader != DefaultRuntimeShader())
        delete m_RuntimeShader;
    m_RuntimeShader = DefaultRuntimeShader();
    m_RuntimeStamp = NextRuntimeStamp();
    // The cached caster points into the model just left behind and would dangle.
    ClearShadowCaster();
}

void Shader::Parse(const char* text, size_t length)
{
    // Cleared before the conversion starts, so that a chain of references leading back to this
    // shader ends: EnsureParsed then returns at once instead of parsing it again without end.
    m_NeedsParsing = false;
    m_RuntimeStamp = NextRuntimeStamp();
    if (m_RuntimeShader != DefaultRuntimeShader())
        delete m_RuntimeShader;
    m_RuntimeShader = nullptr;

    // Parse can run inside another Parse when a reference names a shader not parsed yet. The outer
    // values are kept on the stack and put back once this conversion is over.
    Shader* outerShader = g_ParsingShader;
    std::vector<PPtr<Shader>>* outerDependencies = g_ParsingDependencies;
    g_ParsingShader = this;
    g_ParsingDependencies = &m_Dependencies;
    Tintlore::SetShaderReferenceLookup(&FindReferenceForConversion);
    ShaderErrorSet errors;
    Tintlore::ParserShader* parsed = nullptr;
    // Without a device no program text is usable: the shader converts as for the null device.
    const int rendererKind = HasGfxDevice() ? CurrentGfxDevice().GetRendererKind() : static_cast<int>(kGfxRendererNull);
    Tintlore::RuntimeShader* result =
        Tintlore::ParseAndConvertShader(text, length, &parsed, errors, rendererKind, IsPersistent());
    // The parsed tree serves the conversion only and is freed whether or not a model came out of
    // it.
    if (parsed != nullptr)
        Tintlore::DestroyParserShader(parsed);
    g_ParsingShader = outerShader;
    g_ParsingDependencies = outerDependencies;

    ClearShadowCaster();
    // The current name is global. Nested parses put it back when they finish, so what it holds
    // here belongs to this shader's text.
    m_ParsedName = Tintlore::CurrentShaderName();
    if (result == nullptr)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ParsedName.c_str());
        m_RuntimeShader = DefaultRuntimeShader();
        return;
    }
    // A model without subshaders cannot draw. Unlike the null result above, it exists and has to
    // be deleted before the shared one takes its place. The logged name is cut to 230 bytes.
    if (result->subShaders.empty())
    {
        ConsolePrintf("ERROR: Shader ");
        ConsolePrintf("%s - Has No SubShaders - Setting to default shader.\n", m_ParsedName.c_str());
        OLVEX_ERROR_OBJECT(GetInstanceID(), "No valid subshaders in '%.230s'.shader", m_ParsedName.c_str());
        delete result;
        m_RuntimeShader = DefaultRuntimeShader();
        return;
    }
    m_RuntimeShader = result;
}

// Clears the caster first, so a shader without a model or without a caster pass ends with none.
// The selection is computed again on each call because the set of subshaders may have changed
// since the last one.
void Shader::FindShadowCasterPass()
{
    ClearShadowCaster();
    if (m_RuntimeShader == nullptr)
        return;
    m_RuntimeShader->ComputeSelection();
    for (Tintlore::SubShader* sub : m_RuntimeShader->subShaders)
    {
        const int index = sub->FindShadowCasterPass();
        if (index >= 0)
        {
            m_ShadowCasterPass = sub->passes[static_cast<size_t>(index)];
            // The index counts within the subshader that holds the pass, not over the whole
            // shader. If subshader 0 has no caster and subshader 1 has one as its third pass, the
            // stored index is 2.
            m_ShadowCasterPassIndex = index;
            return;
        }
    }
}

bool Shader::SetSourceAndParse(const std::string& text)
{
    // Material pass caches are reset before Parse deletes the old model together with the passes
    // it holds.
    Material::ResetAllLinkedPassCaches();
    AssignScript(text);
    ClearShadowCaster();
    Parse(m_Script.data(), m_Script.size());
    FindShadowCasterPass();
    // False means that the text did not give a usable model and the shader now draws with the
    // shared one; the new text is kept all the same.
    return m_RuntimeShader != DefaultRuntimeShader();
}

void Shader::DropDefaultRuntimeShader()
{
    // The null test matters while no shared model is set: null would equal null, and a shader that
    // has no model would be marked for parsing.
    if (m_RuntimeShader != nullptr && m_RuntimeShader == DefaultRuntimeShader())
    {
        m_RuntimeShader = nullptr;
        m_RuntimeStamp = NextRuntimeStamp();
        ClearShadowCaster();
        m_NeedsParsing = true;
    }
}

// Parses on demand after the model was dropped or unloaded; otherwise it costs one test. It may
// run in the middle of another shader's conversion.
void Shader::EnsureParsed()
{
    if (!m_NeedsParsing)
        return;
    // Parsing changes the global current name, which messages of an outer conversion still print,
    // so it is saved here and restored at the end.
    const std::string current = Tintlore::CurrentShaderName();
    Parse(m_Script.data(), m_Script.size());
    FindShadowCasterPass();
    Tintlore::SetCurrentShaderName(current);
}

// Also false for the error shader, whose own model is the shared one. ApplyQueuedFixups relies on
// this test and so never strips subshaders from the model that others fall back to.
bool Shader::IsSupported() const
{
    return m_RuntimeShader != nullptr && m_RuntimeShader != DefaultRuntimeShader();
}

// Picks the caster for one subshader: none if it casts no shadows, its own pass if it has one,
// else the caster found for the whole shader. In that last case the pass may belong to another
// subshader, so `passIndex` must be read together with the returned pass, not as an index into
// `subShader`. The answer can still be null when no subshader has a caster.
Tintlore::Pass* Shader::ShadowCasterPassForSubShader(int subShader, int* passIndex) const
{
    *passIndex = 0;
    if (m_RuntimeShader == nullptr || subShader < 0 ||
        subShader >= static_cast<int>(m_RuntimeShader->subShaders.size()))
        return nullptr;
    const Tintlore::SubShader& sub = *m_RuntimeShader->subShaders[static_cast<size_t>(subShader)];
    if (!sub.castsShadows)
        return nullptr;
    if (sub.shadowCasterPass < 0)
    {
        *passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    *passIndex = sub.shadowCasterPass;
    return sub.passes[static_cast<size_t>(sub.shadowCasterPass)];
}

// Answers the first subshader in order of preference whose tag has exactly this value. A subshader
// without the tag never matches, and -1 means that none does.
int Shader::FindSubShaderWithTag(ShaderTagID tag, ShaderTagID value) const
{
    if (m_RuntimeShader == nullptr)
        return -1;
    for (size_t i = 0; i < m_RuntimeShader->subShaders.size(); ++i)
    {
        const Tintlore::ShaderTags& tags = m_RuntimeShader->subShaders[i]->tags;
        const auto it = tags.find(tag);
        if (it != tags.end() && it->second == value)
            return static_cast<int>(i);
    }
    return -1;
}

bool Shader::IsBatchingDisabled(float lodFade) const
{
    if (m_RuntimeShader == nullptr)
        return false;
    // With mode 2 batching is off only during a LOD fade: a fade of 0.5 answers true, 0 answers
    // false. Mode 1 turns it off whatever the fade, and other values leave it on.
    return m_RuntimeShader->disableBatching == 2 ? lodFade != 0 : m_RuntimeShader->disableBatching == 1;
}

Tintlore::PropertySheet* Shader::CreatePropertySheet(MemoryLabel label) const
{
    // The empty sheet is allocated under the same label as a sheet made by the model, so the
    // caller releases both in the same way.
    if (m_RuntimeShader == nullptr)
        return OLVEX_NEW(Tintlore::PropertySheet, kMemShader)(label);
    return m_RuntimeShader->CreatePropertySheet(label);
}

// ---- the error and clear shaders ----

void Shader::SetDefault(Shader* shader)
{
    g_ErrorShader = shader;
    // Publishes the pointer the error shader holds at this moment, so the call has to come after
    // that shader is parsed and again whenever its model is rebuilt.
    Tintlore::SetDefaultRuntimeShader(shader != nullptr ? shader->m_RuntimeShader : nullptr);
    Tintlore::SetShaderFixupHooks({&QueueRecheck, &QueueDefault});
}

Shader* Shader::GetDefault()
{
    if (g_ErrorShader != nullptr)
        return g_ErrorShader;
    BuiltinResources* resources = GetBuiltinResources();
    Object* object = resources != nullptr ? resources->GetResource(kClassID_Shader, kErrorShaderName) : nullptr;
    if (object == nullptr || object->ClassIDOfInstance() != kClassID_Shader)
    {
        if (!g_MissingErrorShaderReported)
            OLVEX_ERROR("The built-in error shader '%s' is missing: unsupported shaders will not draw",
                        kErrorShaderName);
        // Later calls still look for the resource but stay silent until
        // ReleaseDefaultRuntimeShader resets this.
        g_MissingErrorShaderReported = true;
        return nullptr;
    }
    SetDefault(static_cast<Shader*>(object));
    return g_ErrorShader;
}

// A failed lookup is not remembered: the call answers null without a message and the next call
// tries again.
Shader* Shader::GetClearShader()
{
    if (g_ClearShader != nullptr)
        return g_ClearShader;
    BuiltinResources* resources = GetBuiltinResources();
    Object* object = resources != nullptr ? resources->GetResource(kClassID_Shader, kClearShaderName) : nullptr;
    if (object != nullptr && object->ClassIDOfInstance() == kClassID_Shader)
        g_ClearShader = static_cast<Shader*>(object);
    return g_ClearShader;
}

void Shader::ReleaseDefaultRuntimeShader()
{
    Tintlore::RuntimeShader* shared = DefaultRuntimeShader();
    if (g_ErrorShader != nullptr && g_ErrorShader->m_RuntimeShader == shared)
        g_ErrorShader->m_RuntimeShader = nullptr;
    Tintlore::SetDefaultRuntimeShader(nullptr);
    delete shared;
    g_ErrorShader = nullptr;
    g_MissingErrorShaderReported = false;
    Tintlore::SetShaderFixupHooks({});
}

// ---- rebuilding every shader ----

void Shader::UnloadAllRuntimeShaders(dynamic_array<Object*>& shaders)
{
    shaders.clear();
    FindObjectsOfClass(kClassID_Shader, shaders, false);
    Tintlore::RuntimeShader* shared = DefaultRuntimeShader();
    // Decided before the loop, which sets the error shader's pointer to null and would make the
    // comparison fail afterwards.
    const bool errorShaderOwnsShared =
        shared != nullptr && g_ErrorShader != nullptr && g_ErrorShader->m_RuntimeShader == shared;
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_RuntimeShader != shared)
            delete shader->m_RuntimeShader;
        shader->m_RuntimeShader = nullptr;
        shader->m_RuntimeStamp = NextRuntimeStamp();
        shader->ClearShadowCaster();
        // The text stays in place, so EnsureParsed can rebuild the model from it.
        shader->m_NeedsParsing = true;
    }
    // The shared model goes once no shader points at it: its programs belong to the old context too.
    if (errorShaderOwnsShared)
    {
        Tintlore::SetDefaultRuntimeShader(nullptr);
        delete shared;
    }
    Material::ResetAllLinkedPassCaches();
}

void Shader::ReparseShaders(const dynamic_array<Object*>& shaders)
{
    // The error shader first: the shaders that fall back take its model.
    Shader* error = g_ErrorShader;
    if (error != nullptr && error->m_NeedsParsing)
    {
        error->EnsureParsed();
        // The unload may have cleared the shared pointer, so the rebuilt model is published before
        // any other shader can fall back to it.
        SetDefault(error);
    }
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader != error)
            shader->EnsureParsed(); // a fallback or dependency of an earlier one is parsed already
    }
    Material::ResetAllLinkedPassCaches();
}

// Every model is dropped before the first one is rebuilt, so no conversion picks up a referenced
// shader's model from before the reload. The list carries the same objects from one step to the
// next.
void Shader::ReloadAllShaders()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    UnloadAllRuntimeShaders(shaders);
    ReparseShaders(shaders);
}

// ---- deferred fix-ups ----

void Shader::QueueSetToDefault(const Shader* shader)
{
    // Queueing a shader twice does no harm: once it has fallen back it no longer counts as
    // supported, and the second entry is skipped.
    g_SetToDefault.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueRecheckSubShaders(const Shader* shader)
{
    g_RecheckSubShaders.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::ApplyQueuedFixups()
{
    // With nothing queued, the material caches are left alone.
    if (g_SetToDefault.empty() && g_RecheckSubShaders.empty())
        return;
    // Rechecks run before fallbacks because a shader that loses its last subshader here joins the
    // fallback queue, which is then emptied in the same call.
    for (InstanceID id : g_RecheckSubShaders)
    {
        Shader* shader = ShaderOf(id);
        if (shader == nullptr || !shader->IsSupported())
            continue;
        // This may destroy the pass kept as shadow caster. The caster is searched again when
        // subshaders remain and cleared by the fallback when none do.
        shader->m_RuntimeShader->RemoveUnsupportedSubShaders();
        if (shader->m_RuntimeShader->subShaders.empty())
            g_SetToDefault.push_back(id);
        else
            shader->FindShadowCasterPass();
    }
    g_RecheckSubShaders.clear();
    for (InstanceID id : g_SetToDefault)
    {
        Shader* shader = ShaderOf(id);
        if (shader != nullptr && shader->IsSupported())
            shader->UseDefaultRuntimeShader();
    }
    g_SetToDefault.clear();
    // The fix-ups may have deleted passes and whole models, so the caches are rebuilt from what is
    // left.
    Material::ResetAllLinkedPassCaches();
}

// Drops the queued work without applying it.
void Shader::ClearQueuedFixups()
{
    g_SetToDefault.clear();
    g_RecheckSubShaders.clear();
}

// A baked shader finds its references only among the dependencies stored with it, by declared name
// or legacy alias. Other shaders use the global name lookup and record what they find in
// `dependencies`. Either way the found shader is parsed before it is returned, and the current
// shader name is put back for the conversion that asked.
Shader* FindShaderForReference(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked)
{
    const std::string current = Tintlore::CurrentShaderName();
    Shader* found = nullptr;
    if (baked)
    {
        const char* alias = LegacyShaderAlias(name);
        for (const PPtr<Shader>& reference : dependencies)
        {
            // Looks among loaded objects only; a dependency that is not loaded is passed over.
            Shader* shader = ShaderOf(reference.GetInstanceID());
            if (shader == nullptr)
                continue;
            // Parsed before the comparison, so a shader whose model was dropped has its name and
            // model ready if it matches.
            shader->EnsureParsed();
            const std::string& parsedName = shader->DeclaredName();
            if (parsedName == name || (alias != nullptr && parsedName == alias))
            {
                found = shader;
                break;
            }
        }
    }
    else
    {
        found = FindShaderByName(name);
        if (found != nullptr)
        {
            found->EnsureParsed();
            // Compared by instance id, so a shader referenced several times is listed once.
            const bool listed = std::any_of(dependencies.begin(), dependencies.end(), [&](const PPtr<Shader>& p) {
                return p.GetInstanceID() == found->GetInstanceID();
            });
            if (!listed)
                dependencies.push_back(PPtr<Shader>(found));
        }
    }
    Tintlore::SetCurrentShaderName(current);
    return found;
}

namespace
{
// The player loop applies the fix-ups queued while drawing.
Shader* FindThroughScriptMapper(const std::string& name)
{
    // Null until the manager is loaded; names then find nothing.
    const ScriptMapper* mapper = ScriptMapperInstance();
    return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

// Connects this code to the engine: the player loop applies the queued fix-ups, a device reload
// rebuilds the shaders, and name lookups go through the script mapper. CleanupShaderClass undoes
// each of these.
void InitializeShaderClass()
{
    GetPlayerLoopServices().releasePendingShaders = &Shader::ApplyQueuedFixups;
    SetGpuResourceReload(kGpuResourceShaders, &Shader::ReloadAllShaders);
    SetShaderNameLookup(&FindThroughScriptMapper);
    InstallShaderWarmUpServices();
}
void CleanupShaderClass()
{
    // Cleared only if it is still this callback, so one installed later by other code stays.
    if (GetPlayerLoopServices().releasePendingShaders == &Shader::ApplyQueuedFixups)
        GetPlayerLoopServices().releasePendingShaders = nullptr;
    Shader::ClearQueuedFixups();
    SetGpuResourceReload(kGpuResourceShaders, nullptr);
    SetShaderNameLookup(nullptr);
    UninstallShaderWarmUpServices();
}
} // namespace

// Only the shader class has start and cleanup callbacks; the script mapper needs none, since the
// shader class installs the lookup that uses it.
void PublishShaderClass()
{
    PublishClassCallbacks(kClassID_Shader, &ProduceObject<Shader>, sizeof(Shader), &InitializeShaderClass, nullptr,
                          &CleanupShaderClass);
    PublishClassCallbacks(kClassID_ScriptMapper, &ProduceObject<ScriptMapper>, sizeof(ScriptMapper), nullptr, nullptr,
                          nullptr);
}
