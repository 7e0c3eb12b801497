/*
 * Turns a shader's parsed tags and passes into the choice of what to draw with: which subshader
 * serves each render path, in which queue and with which options. RemoveUnsupportedSubShaders
 * comes first, since it parses the light mode of the passes that EvaluateTags later reads;
 * ComputeSelection then fills the indices that FindTag and SubShaderQueue use. Passes are
 * reference counted and may be shared by several subshaders, while each runtime shader owns its
 * subshaders. The global LOD limit and the current shader name are file-wide state, the name
 * serving only the warnings. Two hashes condense the property values that affect state.
 */
#include "Runtime/Rendering/Shaders/RuntimeShader.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/ShaderGrabPass.h"
#include "Services/Logging/Logging.h"
#include "Services/Utility/Hashes.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <strings.h>

namespace Tintlore
{
namespace
{
// Indexed by light mode, in step with kLightModePaths below: a new mode needs a row at the same
// position in both tables.
const char* const kLightModeNames[kLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",
    "PREPASSBASE",  "PREPASSFINAL", "SHADOWCASTER",    "SHADOWCOLLECTOR", "DEFERRED", "META",
};
// kRenderPathNone marks modes that belong to no path, so such passes add no bit to a subshader's
// renderPathMask.
const RenderPath kLightModePaths[kLightModeCount] = {
    kRenderPathNone,      kRenderPathVertex,         kRenderPathVertexLightmapped, kRenderPathVertexLightmapped,
    kRenderPathForward,   kRenderPathForward,        kRenderPathLightPrepass,      kRenderPathLightPrepass,
    kRenderPathNone,      kRenderPathNone,           kRenderPathDeferred,          kRenderPathNone,
};

// Names must be upper case, because ParseQueueName compares them with an upper-cased copy of the
// text.
const struct
{
    const char* name;
    int32_t queue;
} kQueueNames[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

constexpr uint32_t kValuesHashSeed = 0x9747b28c;
// Bound in bytes, not floats: the stack array holds 499 floats (1996 bytes), and 500 names (2000
// bytes) already go to the heap.
constexpr size_t kStackHashBytes = 1999;

int g_GlobalMaximumLOD = INT_MAX;
RuntimeShader* g_DefaultRuntimeShader = nullptr;
std::string g_CurrentShaderName;


// Answers -1 for an absent tag, so -1 can't be told from a stored value and callers treat it as
// "not set".
ShaderTagID FindIn(const ShaderTags& tags, ShaderTagID tag)
{
    const auto it = tags.find(tag);
    return it == tags.end() ? -1 : it->second;
}

bool IsVertexLightMode(int mode)
{
    return mode == kLightModeVertex || mode == kLightModeVertexLM || mode == kLightModeVertexLMRGBM;
}
} // namespace

RenderPath RenderPathOfLightMode(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModePaths[lightMode] : kRenderPathNone;
}

const char* LightModeName(int lightMode)
{
    return lightMode >= 0 && lightMode < kLightModeCount ? kLightModeNames[lightMode] : "";
}

std::string ToUpperCopy(const std::string& text)
{
    std::string upper = text;
    ToUpperInPlace(upper);
    return upper;
}

// Changes only ASCII a to z, so the result doesn't depend on the locale and bytes above 127 stay
// as they are.
void ToUpperInPlace(std::string& text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

// Accepts a queue name in any case, optionally followed by a signed number: "Geometry+10" gives
// 2010 and "Transparent-5" gives 2995. On failure queue is left untouched, which lets
// ComputeSelection keep its default of 2000.
bool ParseQueueName(const std::string& text, int32_t& queue)
{
    const std::string upper = ToUpperCopy(text);
    for (const auto& row : kQueueNames)
    {
        const size_t length = std::char_traits<char>::length(row.name);
        if (upper.size() < length || upper.compare(0, length, row.name) != 0)
            continue;
        if (upper.size() == length)
        {
            queue = row.queue;
            return true;
        }
        const char* rest = upper.c_str() + length;
        char* end = nullptr;
        const long offset = std::strtol(rest, &end, 10);
        // Without digits after the name, strtol leaves end at rest; "GeometryLast" therefore
        // matches no row and fails. Text after the digits is not looked at.
        if (end != rest)
        {
            queue = row.queue + static_cast<int32_t>(offset);
            return true;
        }
    }
    return false;
}

int GetGlobalMaximumShaderLOD() { return g_GlobalMaximumLOD; }
// Only stores the limit: a shader's chosen subshaders change at its next ComputeSelection.
void SetGlobalMaximumShaderLOD(int lod) { g_GlobalMaximumLOD = lod; }
RuntimeShader* GetDefaultRuntimeShader() { return g_DefaultRuntimeShader; }
void SetDefaultRuntimeShader(RuntimeShader* shader) { g_DefaultRuntimeShader = shader; }
const std::string& CurrentShaderName() { return g_CurrentShaderName; }
void SetCurrentShaderName(const std::string& name) { g_CurrentShaderName = name; }

// ---- pass ----

Pass::Pass(PassKind kind) : kind(kind) {}

void Pass::Release()
{
    if (--m_RefCount == 0)
        delete this;
}

// Only a normal pass binds state and can answer a channel mask. A grab pass does its work here and
// then answers null like the other kinds, so null doesn't mean that nothing ran.
const ChannelBindingMask* Pass::Apply(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals,
                                      const void* shader)
{
    if (kind == kPassGrab)
        GrabPass::Execute(grabTextureName, globals);
    if (kind != kPassNormal)
        return nullptr;
    return state.Apply(key, properties, globals, shader, this);
}

// Hashes one block of bytes: the pass pointer at 0, the keyword bits from 8, then from 24 the
// prepared parameter values of each selected subprogram in stage order. Because the pointer takes
// part, the hash has meaning only within the running process.
uint32_t Pass::ShadowStateHash(const ShaderKeywordSet& keywords, const PropertySheet* properties,
                               const GlobalShaderState* globals)
{
    SubProgram* selected[PassState::kPassStages] = {};
    // The 24 header bytes; the keyword bits must fit between bytes 8 and 23, or they would run
    // into the values.
    size_t total = 24;
    for (int stage = 0; stage < PassState::kPassStages; ++stage)
    {
        Program* program = state.programs[stage];
        if (program == nullptr)
            continue;
        ShaderKeywordSet resolved;
        int status = 0;
        selected[stage] = program->FindSubProgram(keywords, resolved, status);
        if (selected[stage] == nullptr)
            continue;
        GpuProgramParameters& parameters = selected[stage]->GetParameters();
        // Parameters are made ready before ValuesSize is read, as the buffer is sized from these
        // numbers and the second loop advances by them again.
        if (!parameters.IsReady())
            parameters.MakeReady();
        total += static_cast<size_t>(parameters.ValuesSize());
    }
    // Zero-filled, so bytes that no parameter writes are the same on each call and can't change
    // the hash.
    std::vector<uint8_t> buffer(total, 0);
    const Pass* self = this;
    std::memcpy(buffer.data(), &self, sizeof(self));
    std::memcpy(buffer.data() + 8, keywords.bits, sizeof(keywords.bits));
    const PropertySheetSet sheets = {properties, globals != nullptr ? globals->sheet : nullptr};
    size_t at = 24;
    for (SubProgram* sub : selected)
    {
        // A skipped stage added nothing to total, so leaving the write position alone keeps both
        // loops in step.
        if (sub == nullptr || sub->GetParameters().ValuesSize() <= 0)
            continue;
        bool failed = false;
        sub->GetParameters().PrepareValues(&sheets, buffer.data() + at, buffer.data() + at, nullptr, &failed);
        at += static_cast<size_t>(sub->GetParameters().ValuesSize());
    }
    return MurmurHash2A(buffer.data(), static_cast<uint32_t>(buffer.size()), kValuesHashSeed);
}

// A normal pass needs a vertex and a fragment program and a supported blend state; the warning
// names the first missing program. Kinds other than normal and grab answer false. The shader name
// in the warning is whatever SetCurrentShaderName last stored.
bool Pass::IsSupported() const
{
    if (kind == kPassGrab)
    {
        // The device has no separate grab flag: grabbing needs render textures of any size.
        const GlesCaps& caps = GetGraphicsCaps().gles;
        return caps.hasRenderTextures && caps.renderTextureNpotSupport > 0;
    }
    if (kind != kPassNormal)
        return false;
    const char* missing = state.programs[kProgramVertex] == nullptr ? "vertex" : state.programs[kProgramFragment] == nullptr ? "fragment" : nullptr;
    if (missing != nullptr)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Pass '%s' has no %s shader\n", g_CurrentShaderName.c_str(), name.c_str(),
                      missing);
        return false;
    }
    return state.IsBlendSupported();
}

// A missing or unknown LightMode value leaves the pass at Always; only the unknown one is
// reported. Callers that must tell an untagged pass from an explicit "Always" look at the tag
// itself, as RemoveUnsupportedPasses does.
void Pass::ParseLightModeTags()
{
    lightMode = kLightModeAlways;
    const ShaderTagID value = FindIn(tags, kTagLightMode);
    if (value != -1)
    {
        const char* text = ShaderTagMap::NameOf(value);
        int found = -1;
        for (int mode = 0; mode < kLightModeCount && found < 0; ++mode)
            if (strcasecmp(text, kLightModeNames[mode]) == 0)
                found = mode;
        if (found >= 0)
            lightMode = found;
        else
            OLVEX_ERROR("Invalid lightMode: %s", text);
    }
    const ShaderTagID options = FindIn(tags, kTagRequireOptions);
    // A substring search, so the option is found in any case and also among other words in the
    // same value.
    requiresSoftVegetation =
        options != -1 && ToUpperCopy(ShaderTagMap::NameOf(options)).find("SOFTVEGETATION") != std::string::npos;
}

// ---- subshader ----

SubShader::~SubShader()
{
    for (Pass* pass : passes)
        pass->Release();
}

// Takes over the caller's reference without adding one; the destructor or RemovePassAt releases it
// later.
void SubShader::AddPass(Pass* pass)
{
    passes.push_back(pass);
}

// Shares the passes instead of copying them, so a change to a pass shows in both subshaders. The
// path mask, queue and forward-add flags aren't carried over; EvaluateTags on the copy works them
// out.
SubShader* SubShader::Clone() const
{
    SubShader* copy = new SubShader();
    for (Pass* pass : passes)
    {
        pass->AddRef();
        copy->passes.push_back(pass);
    }
    copy->tags = tags;
    copy->lod = lod;
    copy->castsShadows = castsShadows;
    copy->shadowCasterPass = shadowCasterPass;
    return copy;
}

// Each pass appended to out carries a reference of its own, which the caller must hand on or
// release.
void SubShader::CollectPassesByName(const std::string& passName, std::vector<Pass*>& out) const
{
    for (Pass* pass : passes)
    {
        if (pass->name != passName)
            continue;
        pass->AddRef();
        out.push_back(pass);
    }
}

// The release may delete the pass, and later passes move down by one, so loops must not advance
// after calling this and stored indices go stale.
void SubShader::RemovePassAt(size_t index)
{
    passes[index]->Release();
    passes.erase(passes.begin() + static_cast<std::ptrdiff_t>(index));
}

// Answers false when the subshader can't be used at all. An early false leaves the passes partly
// processed, so the caller should discard the subshader, as RemoveUnsupportedSubShaders does.
bool SubShader::RemoveUnsupportedPasses()
{
    int removedPaths = 0;
    bool removedAny = false;
    for (size_t i = 0; i < passes.size();)
    {
        Pass* pass = passes[i];
        pass->ParseLightModeTags();
        if (pass->IsSupported())
        {
            ++i;
            continue;
        }
        // Without a light mode, or in a vertex-lit path, the subshader has nothing to fall back to.
        if (FindIn(pass->tags, kTagLightMode) == -1 || IsVertexLightMode(pass->lightMode))
            return false;
        // Light modes of no render path share bit 5: they go together too.
        removedPaths |= 1 << RenderPathOfLightMode(pass->lightMode);
        RemovePassAt(i);
        removedAny = true;
    }
    // For example, an unsupported FORWARDADD pass sets the forward bit, and a working FORWARDBASE
    // pass is then removed as well. The light modes read here were all parsed in the loop above.
    if (removedPaths != 0)
    {
        // A render path loses all of its passes when one of them cannot run.
        for (size_t i = 0; i < passes.size();)
        {
            if ((removedPaths & (1 << RenderPathOfLightMode(passes[i]->lightMode))) != 0)
                RemovePassAt(i);
            else
                ++i;
        }
    }
    // Removals shift the indices, so the stored one may now name another pass.
    if (shadowCasterPass >= 0 && removedAny)
        shadowCasterPass = FindShadowCasterPass();
    if (!passes.empty())
        return true;
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - All passes removed\n", g_CurrentShaderName.c_str());
    return false;
}

// Compares the tag text rather than the parsed lightMode, so it also works on passes whose tags
// haven't been parsed yet.
int SubShader::FindShadowCasterPass() const
{
    for (size_t i = 0; i < passes.size(); ++i)
    {
        const ShaderTagID value = FindIn(passes[i]->tags, kTagLightMode);
        if (value != -1 && strcasecmp(ShaderTagMap::NameOf(value), "SHADOWCASTER") == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Needs the passes' lightMode already parsed. Most results are rebuilt from scratch, but
// castsShadows is only ever cleared here, so a false set earlier stays.
void SubShader::EvaluateTags()
{
    renderPathMask = 0;
    hasForwardAdd = forwardAddNeedsShadows = usesLitPath = false;
    bool sawAlways = false;
    for (Pass* pass : passes)
    {
        const RenderPath path = RenderPathOfLightMode(pass->lightMode);
        if (path != kRenderPathNone)
            renderPathMask |= 1 << path;
        if (pass->lightMode == kLightModeAlways)
            sawAlways = true;
        if (pass->lightMode == kLightModeForwardAdd)
        {
            hasForwardAdd = true;
            forwardAddNeedsShadows |= pass->HasShadowVariants() || FindIn(pass->tags, kTagShadowSupport) != -1;
        }
    }
    // Computed before the Always fallback below, which sets the vertex and forward bits and would
    // make an unlit subshader count as lit.
    usesLitPath = (renderPathMask & ((1 << kRenderPathVertex) | (1 << kRenderPathForward) |
                                     (1 << kRenderPathLightPrepass))) != 0;
    // Passes for every light mode serve the vertex and forward paths.
    if (renderPathMask == 0 && sawAlways)
        renderPathMask = (1 << kRenderPathVertex) | (1 << kRenderPathForward);
    shadowCasterPass = FindShadowCasterPass();
    if (FindIn(tags, kTagForceNoShadowCasting) == kTagTrue)
        castsShadows = false;
    // -1 means no valid queue of its own; SubShaderQueue then answers the shader's queue.
    queue = -1;
    const ShaderTagID queueTag = FindIn(tags, kTagQueue);
    if (queueTag != -1)
    {
        int32_t parsed = -1;
        if (ParseQueueName(ShaderTagMap::NameOf(queueTag), parsed))
            queue = parsed;
        else
            OLVEX_ERROR("Undefined Queue: '%s'", ShaderTagMap::NameOf(queueTag));
    }
}

// ---- runtime shader ----

RuntimeShader::RuntimeShader() : stateProperties(kMemDynamicArray)
{
    std::fill(std::begin(pathSubShader), std::end(pathSubShader), -1);
}

RuntimeShader::~RuntimeShader()
{
    if (defaultProperties != nullptr)
        defaultProperties->Release(kMemShader);
    for (SubShader* sub : subShaders)
        delete sub;
}

// Subshaders are in order of preference: each path gets the first one that has passes, is within
// the LOD limit and serves the path. Run it again after the subshader list, the tags or a LOD
// limit change, since the results are stored indices.
void RuntimeShader::ComputeSelection()
{
    hasLitPaths = false;
    for (SubShader* sub : subShaders)
    {
        sub->EvaluateTags();
        hasLitPaths |= sub->usesLitPath;
    }
    // A shader's own limit replaces the global one even when it is higher; -1 means it has none.
    const int maxLOD = lod != -1 ? lod : g_GlobalMaximumLOD;
    const int count = static_cast<int>(subShaders.size());
    activeSubShader = -1;
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        pathSubShader[path] = -1;
        for (int i = 0; i < count; ++i)
        {
            const SubShader& sub = *subShaders[i];
            if (sub.PassCount() < 1 || sub.lod > maxLOD)
                continue;
            // The first subshader that has passes and fits the LOD limit becomes active, whether
            // or not it serves any path.
            if (activeSubShader < 0)
                activeSubShader = i;
            if (sub.renderPathMask & (1 << path))
            {
                pathSubShader[path] = i;
                break;
            }
        }
        // A later path is offered only when no earlier one is served by a more preferred
        // subshader; the lightmapped vertex path is never withdrawn.
        if (path != kRenderPathVertexLightmapped && pathSubShader[path] != -1)
            for (int earlier = 0; earlier < path; ++earlier)
                if (pathSubShader[earlier] != -1 && pathSubShader[earlier] < pathSubShader[path])
                {
                    pathSubShader[path] = -1;
                    break;
                }
    }
    // With nothing eligible, index 0 is used despite its LOD or lack of passes; an empty list
    // leaves before the index is used.
    if (activeSubShader < 0)
        activeSubShader = 0;

    // Looked up at each selection: ids kept across a release of the tag table would name other tags.
    const ShaderTagID disableBatchingTag = ShaderTagMap::Intern("DisableBatching");
    const ShaderTagID trueTag = ShaderTagMap::Intern("true");
    const ShaderTagID lodFadingTag = ShaderTagMap::Intern("LodFading");

    queue = 2000;
    ignoreProjector = false;
    forbidsSixSided = false;
    disableBatching = 0;
    if (subShaders.empty())
        return;
    const ShaderTags& activeTags = subShaders[activeSubShader]->tags;
    const ShaderTagID queueTag = FindIn(activeTags, kTagQueue);
    if (queueTag != -1 && !ParseQueueName(ShaderTagMap::NameOf(queueTag), queue))
        OLVEX_ERROR("Undefined Queue: '%s'", ShaderTagMap::NameOf(queueTag));
    ignoreProjector = FindIn(activeTags, kTagIgnoreProjector) == kTagTrue;
    forbidsSixSided = FindIn(activeTags, ShaderTagMap::Intern("ForceNoSixSided")) == kTagTrue;
    const ShaderTagID batching = FindIn(activeTags, disableBatchingTag);
    // 1 for "true", 2 for "LodFading", 0 for other values.
    if (batching != -1)
        disableBatching = batching == trueTag ? 1 : batching == lodFadingTag ? 2 : 0;
}

// With onlyActive, only the active subshader is asked; otherwise the first subshader in list order
// that has the tag answers, even one that the LOD limit excludes.
ShaderTagID RuntimeShader::FindTag(ShaderTagID tag, bool onlyActive) const
{
    if (subShaders.empty())
        return -1;
    if (onlyActive)
        return FindIn(subShaders[activeSubShader]->tags, tag);
    for (const SubShader* sub : subShaders)
    {
        const ShaderTagID value = FindIn(sub->tags, tag);
        if (value != -1)
            return value;
    }
    return -1;
}

int RuntimeShader::SubShaderQueue(int subShaderIndex) const
{
    const int own = subShaders[subShaderIndex]->queue;
    return own != -1 ? own : queue;
}

// Runs backwards so that an erase doesn't move entries still to be visited. Indices from an
// earlier ComputeSelection no longer hold afterwards.
void RuntimeShader::RemoveUnsupportedSubShaders()
{
    for (size_t i = subShaders.size(); i-- > 0;)
    {
        if (subShaders[i]->RemoveUnsupportedPasses())
            continue;
        delete subShaders[i];
        subShaders.erase(subShaders.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Gives the caller a separate sheet, filled from the shader's defaults when there are any, so
// setting values on it doesn't go through defaultProperties.
PropertySheet* RuntimeShader::CreatePropertySheet(MemoryLabel label) const
{
    if (defaultProperties == nullptr)
        return OLVEX_NEW(PropertySheet, kMemShader)(label);
    return OLVEX_NEW(PropertySheet, kMemShader)(label, *defaultProperties);
}

void RuntimeShader::PrepareStateObjects(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals)
{
    for (SubShader* sub : subShaders)
        for (Pass* pass : sub->passes)
            if (pass->kind == kPassNormal)
                pass->state.PrepareStateObjects(key, properties, globals);
}

// Hashes the float values in the order of names, without the names themselves, so results compare
// only between calls with the same list. An empty list gives 0.
uint32_t PropertyValuesHash(const int32_t* names, size_t count, const PropertySheet* properties,
                            const GlobalShaderState* global)
{
    if (count == 0)
        return 0;
    const size_t bytes = count * sizeof(float);
    float stackValues[kStackHashBytes / sizeof(float)];
    // Declared outside the branch because values may point into it until the hash is taken.
    std::vector<float> heapValues;
    float* values = stackValues;
    if (bytes > kStackHashBytes)
    {
        heapValues.resize(count);
        values = heapValues.data();
    }
    const BuiltinParamValues& builtins = CurrentGfxDevice().GetBuiltinParamValues();
    const PropertySheet* second = global != nullptr ? global->sheet : nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        PropertyLocation location;
        values[i] = LookupFloatProperty(properties, second, builtins, names[i], &location);
    }
    return MurmurHash2A(values, static_cast<uint32_t>(bytes), kValuesHashSeed);
}
} // namespace Tintlore
