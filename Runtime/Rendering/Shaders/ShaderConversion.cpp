/*
 * Turns shader text into a runtime shader in two stages: the text is parsed into a ParserShader
 * tree, and the tree is then converted into subshaders, passes, programs and a default property
 * sheet. ParseAndConvertShader drives both stages, and the conversion descends from shader to
 * subshader to pass to program variant. UsePass, fallback and dependency names all go through one
 * installed lookup, which can parse another shader in the middle of this one. The current shader
 * name is global state shared by messages and variants, so it is saved and restored around that
 * lookup. Variants, passes and subshaders that cannot be used are left out along the way, and
 * conversion yields null when no subshader remains.
 */
#include "Runtime/Rendering/Shaders/ShaderConversion.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Tintlore/ShaderParser.h"
#include "Runtime/Tintlore/ShaderScanner.h"

#include <cstring>
#include <strings.h>

namespace Tintlore
{
namespace
{
// Longest shader name a UsePass may give. The name's length equals the position of the last slash,
// so 255 characters are still looked up and 256 are not.
constexpr size_t kMaxUsePassShaderName = 255;
constexpr ShaderKeyword kShadowsNative = 11;

// While this is null every reference counts as missing: a subshader with a UsePass is dropped, and
// fallbacks and dependencies are reported as not found.
ShaderReferenceLookup g_ReferenceLookup = nullptr;

// Null has two meanings, which exists tells apart: no such shader, or a shader that was found but
// has no runtime model to give. The fallback code prints a different message for each.
RuntimeShader* FindShaderForReference(const std::string& name, bool* exists = nullptr)
{
    bool found = false;
    RuntimeShader* shader = nullptr;
    if (g_ReferenceLookup != nullptr)
    {
        // A nested parse of the referenced shader changes the current name.
        const std::string current = CurrentShaderName();
        shader = g_ReferenceLookup(name, &found);
        SetCurrentShaderName(current);
    }
    if (exists != nullptr)
        *exists = found || shader != nullptr;
    return shader;
}

// Adds the parameters of one scope, where block is an index returned by AddConstantBlock, or -1
// for parameters outside any constant buffer. Each name is also passed on to used, which gathers
// what the pass reads.
void BindParameters(GpuProgramParameters& parameters, const std::vector<ParserMatrixParam>& matrices,
                    const std::vector<ParserValueParam>& values, int block, GpuUsedNames& used)
{
    for (const ParserValueParam& v : values)
        parameters.AddVectorParam(v.name.c_str(), v.index, v.type, v.count, block, &used);
    for (const ParserMatrixParam& m : matrices)
        parameters.AddMatrixParam(m.name.c_str(), m.index, m.type, m.rows, 4, block, &used);
}

// The binding the text gives the buffer: the first binding of the same name, byte for byte.
int ConstantBufferBindPoint(const ParserSubProgram& parsed, const std::string& name)
{
    for (const ParserConstantBufferBinding& binding : parsed.constantBufferBindings)
        if (binding.name == name)
            return binding.index;
    // A buffer without a binding in the text is still added as a block, with -1 as its bind point.
    return -1;
}

ChannelBindingMask StoredChannels(const ParserChannelMap& map)
{
    ChannelBindingMask channels;
    channels.slotMask = map.targetMask;
    channels.channelMask = map.sourceMask;
    static_assert(sizeof(channels.channelForSlot) == kVertexComponentCount);
    // Sources are narrowed to one signed byte per component, so a source value has to fit in -128
    // to 127.
    for (int component = 0; component < kVertexComponentCount; ++component)
        channels.channelForSlot[component] = static_cast<int8_t>(map.source[component]);
    // A program that binds nothing still reads positions from the vertex component.
    if (map.targetMask == 0)
        channels.Add(kVertexChannelVertex, 0);
    return channels;
}

// Builds one variant from the parsed data without linking it; EnsureGpuProgram does that later.
// CurrentShaderName must already be the shader being converted, since the variant stores it.
SubProgram* CreateSubProgram(const ParserSubProgram& parsed, GpuUsedNames& usedProperties)
{
    SubProgram* sub = new SubProgram(parsed.programText, &usedProperties);
    sub->SetKeywords(parsed.keywords);
    sub->SetShaderName(CurrentShaderName());
    sub->SetChannels(StoredChannels(parsed.channels));
    GpuProgramParameters& parameters = sub->GetParameters();
    BindParameters(parameters, parsed.matrices, parsed.values, -1, usedProperties);
    for (size_t i = 0; i < parsed.constantBuffers.size(); ++i)
    {
        const ParserConstantBuffer& buffer = parsed.constantBuffers[i];
        const int32_t name = FastPropertyName::IndexOf(buffer.name.c_str());
        // Rounds up to a multiple of 16 bytes: 20 becomes 35 & ~15 = 32, while 32 becomes 47 & ~15
        // = 32 and stays as it is. The device reservation and the block have to use this same
        // size.
        const int size = (buffer.size + 15) & ~15;
        CurrentGfxDevice().ReserveConstantBuffer(name, size);
        // The block has to exist before its parameters are bound, because they refer to it by the
        // index returned here.
        const int block = parameters.AddConstantBlock(name, size, ConstantBufferBindPoint(parsed, buffer.name));
        BindParameters(parameters, buffer.matrices, buffer.values, block, usedProperties);
    }
    for (const ParserTextureParam& t : parsed.textures)
        parameters.AddTextureParam(t.name.c_str(), t.index, t.sampler, t.dimension, &usedProperties);
    for (const ParserBufferParam& b : parsed.buffers)
        parameters.AddBufferParam(b.name.c_str(), b.index, 0, 0, &usedProperties);
    return sub;
}

void BuildDefaultProperties(const ParserShader& parsed, RuntimeShader& shader)
{
    PropertySheet* sheet = OLVEX_NEW(PropertySheet, kMemShader)(kMemShader);
    for (const ParserProperty& property : parsed.properties)
    {
        const int32_t name = FastPropertyName::IndexOf(property.name.c_str());
        switch (property.kind)
        {
        case kParserPropertyTexture:
        {
            // Setting a null texture first creates the record, which is then filled with the
            // declared dimension and default texture name. An empty name in the text is passed on
            // as null.
            sheet->SetTexture(name, nullptr);
            if (TextureEnv* record = sheet->FindTextureRecord(name))
            {
                const TextureEnv declared(property.textureDimension,
                                          property.defaultTexture.empty() ? nullptr : property.defaultTexture.c_str());
                record->dimension = declared.dimension;
                record->declaredDimension = declared.declaredDimension;
                record->defaultTextureName = declared.defaultTextureName;
            }
            break;
        }
        case kParserPropertyFloat:
        case kParserPropertyRange: sheet->SetFloat(name, property.defaultValue[0]); break;
        case kParserPropertyColor:
        case kParserPropertyVector: sheet->SetVector(name, property.defaultValue); break;
        }
        // Colors are always marked; other kinds, such as a float or vector, only when the property
        // carries the gamma flag.
        if (property.kind == kParserPropertyColor || (property.flags & kPropertyGamma) != 0)
        {
            const int entry = sheet->FindEntry(name);
            if (entry >= 0)
                sheet->MarkColor(entry);
        }
    }
    shader.defaultProperties = sheet;
}
} // namespace

void SetShaderReferenceLookup(ShaderReferenceLookup lookup) { g_ReferenceLookup = lookup; }

// The trailing space is part of each word: without it "gles" would also match the start of
// "gles3". Other renderers get an empty list.
std::vector<std::string> PlatformWordsForRenderer(int rendererKind)
{
    switch (rendererKind)
    {
    case kParserRendererGLES2: return {"gles "};
    case kParserRendererGLES3: return {"gles3 "};
    case kParserRendererGLCore: return {"glcore "};
    case kParserRendererMetal: return {"metal "};
    default: return {};
    }
}

// Returns a tree the caller owns, or null when the parse fails, in which case the partial tree is
// destroyed here. The current shader name stays set on both paths.
ParserShader* ParseShaderText(const char* text, size_t length, int rendererKind, ShaderErrorSet& errors)
{
    // Skips a UTF-8 byte order mark so that the scanner starts at the first real character. The
    // length test keeps the compare inside texts shorter than three bytes.
    if (length > 2 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    ShaderParseSettings settings;
    settings.rendererKind = rendererKind;
    settings.platformWords = PlatformWordsForRenderer(rendererKind);
    ParserState root;
    root.ApplyRootDefaults();
    ParserStateStack stack;
    stack.PushRoot(root);
    // Clears the name left by the shader handled before, so that it cannot show up in messages
    // about this text.
    SetCurrentShaderName("");
    ParserShader* shader = new ParserShader();
    ShaderScanner scanner(errors);
    scanner.BeginScan(text, length);
    const int result = Parse(scanner, *shader, stack, settings);
    scanner.EndScan();
    stack.Clear();
    // The name the text declared before any failure is what messages and the asset show.
    SetCurrentShaderName(shader->name);
    if (result != kParseOk)
    {
        DestroyParserShader(shader);
        return nullptr;
    }
    return shader;
}

Pass* ConvertGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = new Pass(kPassGrab);
    pass->name = parsed.name;
    pass->tags.insert(parsed.tags.begin(), parsed.tags.end());
    if (!parsed.textureName.empty())
        pass->grabTextureName = FastPropertyName::IndexOf(parsed.textureName.c_str());
    return pass;
}

// Builds the program of one kind from its list of variants. Variants skipped for their keyword or
// their program text leave no trace, whereas one refused for its sampler count has its keyword set
// recorded on the program.
Program* CreatePassProgram(const ParserSubProgramList& list, int kind, int gpuProgramID,
                           GpuUsedNames& usedProperties, bool buildFirstVariant)
{
    Program* program = Program::Create(static_cast<int>(list.size()), kind);
    program->SetGpuProgramId(gpuProgramID);
    // More samplers than the device has: the variant cannot run, and the program leaves it out
    // (the null device, which runs nothing, keeps it). The count is the text's, so no variant
    // has to be built to know it.
    const bool refusesExtraSamplers = HasGfxDevice() && CurrentGfxDevice().GetRendererKind() != kGfxRendererNull;
    // The devices of this system cannot sample native shadow maps.
    for (size_t i = 0; i < list.size(); ++i)
    {
        const ParserSubProgram& parsed = *list[i];
        if (parsed.keywords.IsEnabled(kShadowsNative))
            continue;
        if (IsGpuProgramUnsupported(parsed.programText.c_str()))
            continue;
        // The limit itself is allowed: where the device has 16 units, 16 textures pass and 17 are
        // refused.
        if (refusesExtraSamplers && static_cast<int>(parsed.textures.size()) > GetGraphicsCaps().maxTextureUnits)
        {
            program->AddUnsupportedKeywordSet(parsed.keywords);
            continue;
        }
        SubProgram* sub = CreateSubProgram(parsed, usedProperties);
        if (i == 0 && buildFirstVariant)
            sub->EnsureGpuProgram();
        program->AddSubProgram(sub);
    }
    return program;
}

// Returns null when the pass is to be left out; the caller then goes on with the other passes of
// the subshader.
Pass* ConvertPass(const ParserPass& parsed)
{
    // A deferred-shading pass is left out where the device has no deferred shading.
    if (!GetGraphicsCaps().hasDeferredShading)
    {
        const ParserTagMap::const_iterator lightMode = parsed.tags.find(kTagLightMode);
        if (lightMode != parsed.tags.end() && lightMode->second == ShaderTagMap::Intern("Deferred"))
            return nullptr;
    }
    Pass* pass = new Pass(kPassNormal);
    pass->state.BuildFromParsed(parsed.renderState, &parsed.tags, pass->usedProperties);
    pass->tags.insert(parsed.tags.begin(), parsed.tags.end());
    // A pass with lighting on and no light mode of its own is tagged "Vertex". This goes into the
    // runtime tags only, so the parsed tags read below are unchanged.
    if (parsed.renderState.lighting && pass->tags.find(kTagLightMode) == pass->tags.end())
        pass->tags[kTagLightMode] = ShaderTagMap::Intern("Vertex");
    pass->name = parsed.name;
    // Variants are linked when a pass first selects them, so loaded shaders that are never drawn
    // cost no link. A shadow caster links its first one now: the names its programs read feed
    // every material's hash names, which are gathered without drawing.
    const ParserTagMap::const_iterator lightMode = parsed.tags.find(kTagLightMode);
    // The comparison ignores case, so "ShadowCaster" in the text matches too.
    const bool shadowCaster = lightMode != parsed.tags.end() &&
                              strcasecmp(ShaderTagMap::NameOf(lightMode->second), "SHADOWCASTER") == 0;
    for (int kind = 0; kind < kProgramKindCount; ++kind)
    {
        if (!parsed.programs[kind])
            continue;
        Program* program = CreatePassProgram(*parsed.programs[kind], kind, parsed.renderState.gpuProgramId,
                                             pass->usedProperties, shadowCaster);
        pass->state.AttachProgram(kind, program);
        // Gives up the reference held since creation; the program now belongs to the pass state
        // and must not be used here any more.
        program->Release();
    }
    // Has to come after the loop, once the programs of all kinds are attached.
    pass->state.FinishPrograms();
    return pass;
}

// Returns null when a UsePass adds no pass, which drops the whole subshader, including passes
// already converted. A pass left out by ConvertPass does not have that effect.
SubShader* ConvertSubShader(const ParserSubShader& parsed, ShaderErrorSet& errors)
{
    SubShader* sub = new SubShader();
    for (const std::unique_ptr<ParserBasePass>& base : parsed.passes)
    {
        if (base->kind == kParserPassNormal)
        {
            if (Pass* pass = ConvertPass(static_cast<const ParserPass&>(*base)))
                sub->AddPass(pass);
        }
        else if (base->kind == kParserPassGrab)
            sub->AddPass(ConvertGrabPass(static_cast<const ParserGrabPass&>(*base)));
        else
        {
            const std::string& text = static_cast<const ParserUsePass&>(*base).passName;
            // The last slash separates the parts, since shader names may contain slashes:
            // "A/B/MAIN" is pass "MAIN" of shader "A/B". Text without a slash, or with its only
            // slash in front, is an error.
            const size_t slash = text.rfind('/');
            size_t appended = 0;
            if (slash == std::string::npos || slash == 0)
                errors.Add("UsePass: unable to separate shader/passname part in '" + text + "'", -1, false);
            else if (slash <= kMaxUsePassShaderName)
            {
                RuntimeShader* other = FindShaderForReference(text.substr(0, slash));
                if (other != nullptr && !other->subShaders.empty())
                {
                    // Only the first subshader of the other shader is searched, and every pass of
                    // that name in it is added.
                    std::vector<Pass*> found;
                    other->subShaders[0]->CollectPassesByName(text.substr(slash + 1), found);
                    for (Pass* pass : found)
                        sub->AddPass(pass);
                    appended = found.size();
                }
            }
            // A shader name too long for any shader finds nothing, like an unknown one.
            if (appended == 0)
            {
                delete sub;
                return nullptr;
            }
        }
    }
    sub->tags.insert(parsed.tags.begin(), parsed.tags.end());
    sub->lod = parsed.lod;
    return sub;
}

RuntimeShader* ConvertParsedShader(const ParserShader& parsed, ShaderErrorSet& errors)
{
    RuntimeShader* shader = new RuntimeShader();
    // A shader naming itself keeps an empty fallbackName, which skips the lookup below. The error
    // does not stop the conversion, so the shader is still used if its own subshaders suffice.
    if (!parsed.fallback.empty() && parsed.fallback == parsed.name)
        errors.Add("can't fallback to the same shader name '" + parsed.name + "'", 0, true);
    else
        shader->fallbackName = parsed.fallback;
    shader->customEditor = parsed.customEditor;
    for (const ParserDependency& dependency : parsed.dependencies)
        shader->dependencies.push_back({dependency.name, dependency.shaderName});
    BuildDefaultProperties(parsed, *shader);
    for (const std::unique_ptr<ParserSubShader>& parsedSub : parsed.subShaders)
        if (SubShader* sub = ConvertSubShader(*parsedSub, errors))
            shader->subShaders.push_back(sub);

    if (!shader->fallbackName.empty())
    {
        bool exists = false;
        RuntimeShader* fallback = FindShaderForReference(shader->fallbackName, &exists);
        // Fallback subshaders go after the shader's own, and as clones, so that removing or
        // changing them here leaves the fallback shader's list alone.
        if (fallback != nullptr)
            for (const SubShader* sub : fallback->subShaders)
                shader->subShaders.push_back(sub->Clone());
        else if (exists)
            ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", CurrentShaderName().c_str(),
                          shader->fallbackName.c_str());
        else
            ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", CurrentShaderName().c_str(),
                          shader->fallbackName.c_str());
    }
    // Each dependency is looked up (which also records it among the shader's references).
    for (const RuntimeShader::Dependency& dependency : shader->dependencies)
    {
        bool exists = false;
        FindShaderForReference(dependency.shaderName, &exists);
        if (!exists)
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", CurrentShaderName().c_str(),
                          dependency.name.c_str(), dependency.shaderName.c_str());
    }
    // Runs after the fallback's subshaders are appended so that they are checked as well. State
    // properties are gathered afterwards, from the passes that remain, and need the default sheet
    // built earlier.
    shader->RemoveUnsupportedSubShaders();
    for (SubShader* sub : shader->subShaders)
        for (Pass* pass : sub->passes)
            pass->state.CollectStateProperties(shader->defaultProperties, shader->stateProperties);
    return shader;
}

// Sets parsedOut before any check, so the caller receives the tree, and has to release it, even
// when the result is null. Errors stop the work only if present before conversion; later ones,
// such as a self fallback, do not discard a shader that has subshaders.
RuntimeShader* ParseAndConvertShader(const char* text, size_t length, ParserShader** parsedOut, ShaderErrorSet& errors,
                                     int rendererKind, bool persistent)
{
    errors.RemoveUnkept();
    ParserShader* parsed = ParseShaderText(text, length, rendererKind, errors);
    *parsedOut = parsed;
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    RuntimeShader* result = ConvertParsedShader(*parsed, errors);
    if (!result->subShaders.empty())
    {
        result->ComputeSelection();
        return result;
    }
    // With the fallback turned off in the text, null is returned without adding this error, so
    // callers must test the result and not rely on the error set. The persistent flag only selects
    // the wording.
    if (!parsed->fallbackOff)
        errors.Add(persistent ? "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)"
                              : "Shader is not supported. Are you creating a fixed function shader using "
                                "Material(string) constructor?",
                   -1, true);
    delete result;
    return nullptr;
}
} // namespace Tintlore
