/*
 * Holds the render state of a pass and puts it on the device. BuildFromParsed copies the parsed
 * values and makes the state objects for key 0; AttachProgram stores the stage programs, after
 * which FinishPrograms drops the keyword sets that a stage can't run. CollectStateProperties lists
 * the properties the state reads, and Apply hashes their values into a new key when one can come
 * from the global sheet. Apply first gets the variants from SelectPrograms and hands them to the
 * device, then applies the cached state objects of the key. The stencil reference stays outside
 * that cache and is read on each Apply.
 */
#include "Runtime/Rendering/Shaders/PassState.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Rendering/Shaders/PropertySheet.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <strings.h>
#include <vector>

namespace Tintlore
{
namespace
{
// Names from this value up are not looked for in a sheet's property lists; IsSheetName filters
// them out.
constexpr int32_t kFirstBuiltinName = 0x40000000;
// Allows nine restarts of the stage loop in SelectPrograms; the tenth unsupported variant counts
// as a failure.
constexpr int kMaxVariantRetries = 10;
// The device's program type of a fragment program that draws without a vertex stage.
constexpr int kStandaloneFragmentProgramType = 6;

// Both hooks start null, so until they are installed a failing pass draws with the error shader
// and queues nothing.
ShaderFixupHooks g_FixupHooks = {};
bool g_StencilEnabled = true;

bool IsSheetName(int32_t name)
{
    return name != -1 && name < kFirstBuiltinName;
}

// A name of -1 marks a literal. Other names are looked up in the given sheet, then the global one,
// or in the device's built-in table, so reading them needs a device. A property that is found
// nowhere reads 0.
float ReadValue(const FloatValue& v, const PropertySheet* properties, const GlobalShaderState* globals)
{
    if (v.name == -1)
        return v.value;
    PropertyLocation location;
    return LookupFloatProperty(properties, globals != nullptr ? globals->sheet : nullptr,
                               CurrentGfxDevice().GetBuiltinParamValues(), v.name, &location);
}

// The cast drops the fraction before the range is applied: 7.9 becomes 7, -0.5 becomes 0, and 12
// with a high of 10 becomes 10.
int Clamp(float value, int low, int high)
{
    return std::clamp(static_cast<int>(value), low, high);
}

// A named value always gets the literal 0, whatever the parser left there: {5, name 12} becomes
// {0, name 12}, while {5, -1} stays as it is. IsBlendSupported relies on this, as it reads the
// literals without looking at the names.
FloatValue FromParsed(const FloatValue& parsed)
{
    return parsed.name != -1 ? FloatValue{0, parsed.name} : FloatValue{parsed.value, -1};
}

// Only literals can make a group default. A group that names a property counts as used even when
// that property happens to hold the default number, because the answer must not change with the
// property values.
bool IsDefaultGroup(const StencilGroup& g)
{
    return g.comp.name == -1 && g.pass.name == -1 && g.fail.name == -1 && g.zFail.name == -1 && g.comp.value == 8 &&
           g.pass.value == 0 && g.fail.value == 0 && g.zFail.value == 0;
}

struct FaceValues
{
    // Same numbers as the default group, so a face that FillFace skips still gets defined values
    // in the stencil description.
    uint8_t func = 8, pass = 0, fail = 0, zFail = 0;
};

// A face left at the default group stays out of the stencil test.
bool FillFace(const StencilGroup& g, const PropertySheet* properties, const GlobalShaderState* globals,
              FaceValues& out)
{
    // Returns before anything is written, which leaves the caller's FaceValues at their defaults.
    if (IsDefaultGroup(g))
        return false;
    // The comparison has nine values (0 to 8) and the three operations eight (0 to 7), hence the
    // different upper limits.
    out.func = static_cast<uint8_t>(Clamp(ReadValue(g.comp, properties, globals), 0, 8));
    out.pass = static_cast<uint8_t>(Clamp(ReadValue(g.pass, properties, globals), 0, 7));
    out.fail = static_cast<uint8_t>(Clamp(ReadValue(g.fail, properties, globals), 0, 7));
    out.zFail = static_cast<uint8_t>(Clamp(ReadValue(g.zFail, properties, globals), 0, 7));
    return true;
}
} // namespace

void SetShaderFixupHooks(const ShaderFixupHooks& hooks) { g_FixupHooks = hooks; }
void SetPassStencilEnabled(bool enabled) { g_StencilEnabled = enabled; }
bool IsPassStencilEnabled() { return g_StencilEnabled; }

PassState::PassState() = default;

PassState::~PassState()
{
    // Gives back the one reference that AttachProgram took for each stored program.
    for (Program*& program : programs)
        if (program != nullptr)
            program->Release();
}

// Fills the state from the parser's values. The order matters at the end: the shadow caster offset
// has to be settled before PrepareStateObjects, since the offsets are baked into the raster
// object.
void PassState::BuildFromParsed(const ParserRenderState& parsed, const ParserTagMap* tags,
                                GpuUsedNames& usedProperties)
{
    typedef ParserRenderState R;
    cull = FromParsed(parsed.cull);
    offsetUnits = FromParsed(parsed.offsetUnits);
    offsetFactor = FromParsed(parsed.offsetFactor);
    srcBlend = FromParsed(parsed.blendSrc);
    dstBlend = FromParsed(parsed.blendDst);
    srcBlendAlpha = FromParsed(parsed.blendSrcAlpha);
    dstBlendAlpha = FromParsed(parsed.blendDstAlpha);
    blendOp = FromParsed(parsed.blendOp);
    blendOpAlpha = FromParsed(parsed.blendOpAlpha);
    colorMask = FromParsed(parsed.colorMask);
    alphaToMask = FromParsed(parsed.alphaToMask);
    zWrite = FromParsed(parsed.zWrite);
    zTest = FromParsed(parsed.zTest);
    stencilRef = FromParsed(parsed.stencil[R::kStencilRef]);
    stencilReadMask = FromParsed(parsed.stencil[R::kStencilReadMask]);
    stencilWriteMask = FromParsed(parsed.stencil[R::kStencilWriteMask]);
    StencilGroup* groups[] = {&stencilGeneral, &stencilFront, &stencilBack};
    const int bases[] = {0, R::kStencilFront, R::kStencilBack};
    // The three groups keep their members in the same order within the parsed array, so moving the
    // start pointer lets the same four indices read each of them.
    for (int g = 0; g < 3; ++g)
    {
        const FloatValue* s = parsed.stencil + bases[g];
        *groups[g] = {FromParsed(s[R::kStencilComp]), FromParsed(s[R::kStencilPass]), FromParsed(s[R::kStencilFail]),
                      FromParsed(s[R::kStencilZFail])};
    }
    gpuProgramID = parsed.gpuProgramId;

    // Shadow casters ask for a literal offset of 1, 1 by habit; the device's own shadow bias
    // replaces it.
    if (offsetUnits.name == -1 && offsetFactor.name == -1 && offsetUnits.value == 1 && offsetFactor.value == 1 &&
        tags != nullptr && !tags->empty())
    {
        // The tag comparison ignores case, so "ShadowCaster" matches too. An offset that comes
        // from a property is never replaced, even if it evaluates to 1, 1.
        const auto it = tags->find(kTagLightMode);
        if (it != tags->end() && strcasecmp(ShaderTagMap::NameOf(it->second), "SHADOWCASTER") == 0)
            offsetUnits = offsetFactor = FloatValue{0, -1};
    }
    // The reference is recorded here because CollectStateProperties leaves it out. The list must
    // stay sorted and free of duplicates for lower_bound to work: adding 5 to {3, 9} gives {3, 5,
    // 9}, and adding 9 changes nothing. Each new name adds the four bytes of one float.
    if (IsSheetName(stencilRef.name))
    {
        std::vector<int32_t>& names = usedProperties.names;
        const auto at = std::lower_bound(names.begin(), names.end(), stencilRef.name);
        if (at == names.end() || *at != stencilRef.name)
        {
            names.insert(at, stencilRef.name);
            usedProperties.byteCount += 4;
        }
    }
    // Key 0 becomes the first entry when a device exists, and Apply falls back to the first entry
    // for a key it can't find. No material sheet is known yet, so named values are read from the
    // global sheet.
    GlobalShaderState* globals = GetGlobalShaderState();
    PrepareStateObjects(0, globals != nullptr ? globals->sheet : nullptr, globals);
}

// Call this for all stages before FinishPrograms, which works on the keyword sets gathered here.
// The kind indexes the programs array unchecked and must be from 0 to kPassStages - 1.
void PassState::AttachProgram(int kind, Program* program)
{
    if (program == nullptr)
        return;
    // A program without variants is not stored; a program attached earlier for this stage stays in
    // place.
    if (program->SubProgramCount() == 0)
    {
        hasUnsupportedStage = true;
        return;
    }
    for (size_t i = 0; i < program->UnsupportedCount(); ++i)
        unsupportedKeywordSets.push_back(program->GetUnsupportedKeywordSet(i));
    if (programs[kind] != nullptr)
        programs[kind]->Release();
    program->AddRef();
    programs[kind] = program;
    program->UpdateShadowFlag();
}

// Removes every gathered keyword set from all stages, not just from the stage that reported it, so
// that the stages keep offering the same combinations. A program left without variants marks the
// state unsupported.
void PassState::FinishPrograms()
{
    if (unsupportedKeywordSets.empty())
        return;
    for (Program* program : programs)
    {
        if (program == nullptr)
            continue;
        program->RemoveVariants(unsupportedKeywordSets.data(), unsupportedKeywordSets.size());
        if (program->SubProgramCount() == 0)
            hasUnsupportedStage = true;
    }
}

// Rebuilds this pass's own list from scratch but only appends to shaderWide, so calling it for
// several passes gathers their names in one list without duplicates.
void PassState::CollectStateProperties(const PropertySheet* defaults, dynamic_array<int32_t>& shaderWide)
{
    stateProperties.clear();
    dependsOnGlobals = false;
    // The stencil reference is missing on purpose: it is passed along with the stencil object at
    // draw time and is not part of any cached object.
    const FloatValue* values[] = {
        &srcBlend,  &dstBlend,    &srcBlendAlpha, &dstBlendAlpha, &colorMask,       &alphaToMask,     &blendOp,
        &blendOpAlpha, &zWrite,   &zTest,         &cull,          &offsetUnits,     &offsetFactor,    &stencilReadMask,
        &stencilWriteMask,
        &stencilGeneral.comp, &stencilGeneral.pass, &stencilGeneral.fail, &stencilGeneral.zFail,
        &stencilFront.comp,   &stencilFront.pass,   &stencilFront.fail,   &stencilFront.zFail,
        &stencilBack.comp,    &stencilBack.pass,    &stencilBack.fail,    &stencilBack.zFail,
    };
    for (const FloatValue* v : values)
    {
        if (!IsSheetName(v->name))
            continue;
        if (std::find(stateProperties.begin(), stateProperties.end(), v->name) == stateProperties.end())
            stateProperties.push_back(v->name);
        // A name that the defaults don't hold may be answered by the global sheet, so a key for
        // this pass has to take the global values into account. Without a defaults sheet this is
        // true of every name.
        if (defaults == nullptr || defaults->FindFloat(v->name) < 0)
            dependsOnGlobals = true;
    }
    for (int32_t name : stateProperties)
        if (std::find(shaderWide.begin(), shaderWide.end(), name) == shaderWide.end())
            shaderWide.push_back(name);
}

const DeviceStateSet* PassState::FindEntry(int32_t key) const
{
    for (const DeviceStateSet& entry : deviceStates)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

// Makes the four device objects for one set of property values and stores them under the key. It
// returns at once for a known key, so Apply can call it on each draw. Adding an entry can move the
// array, which makes pointers from FindEntry stale.
void PassState::PrepareStateObjects(int32_t key, const PropertySheet* properties, const GlobalShaderState* globals)
{
    // Without a device (tools, start-up) the objects are made at the first Apply instead.
    if (FindEntry(key) != nullptr || !HasGfxDevice())
        return;
    auto read = [&](const FloatValue& v) { return ReadValue(v, properties, globals); };

    BlendDescription blend = DefaultBlendDescription();
    // Property values are free floats, so each is forced into its field's range before the
    // narrowing cast; a blend factor of 300 becomes 10 instead of wrapping to 44.
    blend.writeMask = static_cast<uint32_t>(Clamp(read(colorMask), 0, 15));
    blend.srcColor = static_cast<uint8_t>(Clamp(read(srcBlend), 0, 10));
    blend.dstColor = static_cast<uint8_t>(Clamp(read(dstBlend), 0, 10));
    blend.srcAlpha = static_cast<uint8_t>(Clamp(read(srcBlendAlpha), 0, 10));
    blend.dstAlpha = static_cast<uint8_t>(Clamp(read(dstBlendAlpha), 0, 10));
    blend.colorOp = static_cast<uint8_t>(Clamp(read(blendOp), 0, 35));
    blend.alphaOp = static_cast<uint8_t>(Clamp(read(blendOpAlpha), 0, 35));
    blend.alphaToCoverage = read(alphaToMask) != 0;

    DepthDescription depth = DefaultDepthDescription();
    depth.write = read(zWrite) != 0;
    depth.func = static_cast<uint8_t>(Clamp(read(zTest), 0, 8));

    RasterDescription raster = DefaultRasterDescription();
    raster.cullMode = Clamp(read(cull), 0, 2);
    // The units lose their fraction (1.9 becomes 1), while the slope factor stays a float.
    raster.depthBias = static_cast<int32_t>(read(offsetUnits));
    raster.slopeScaledDepthBias = read(offsetFactor);

    StencilDescription stencil = DefaultStencilDescription();
    // The masks are not clamped but keep their low eight bits: 255 stays 255, -1 gives 255 and 256
    // gives 0.
    stencil.readMask = static_cast<uint8_t>(static_cast<int>(read(stencilReadMask)));
    stencil.writeMask = static_cast<uint8_t>(static_cast<int>(read(stencilWriteMask)));
    const StencilGroup* frontGroup = &stencilFront;
    const StencilGroup* backGroup = &stencilBack;
    // A general group that is not default replaces the group of the faces that can be drawn: both
    // for cull mode 0, the back for 1 and the front for 2. The other face keeps its own group. The
    // switch uses the clamped cull mode, so raster must be filled first.
    if (!IsDefaultGroup(stencilGeneral))
    {
        switch (raster.cullMode)
        {
        case 0: frontGroup = backGroup = &stencilGeneral; break;
        case 1: backGroup = &stencilGeneral; break;
        default: frontGroup = &stencilGeneral; break;
        }
    }
    FaceValues front, back;
    const bool frontUsed = FillFace(*frontGroup, properties, globals, front);
    const bool backUsed = FillFace(*backGroup, properties, globals, back);
    // One used face turns the test on for both; the unused one then gets the FaceValues defaults.
    stencil.enabled = frontUsed || backUsed;
    stencil.frontFunc = front.func;
    stencil.frontPass = front.pass;
    stencil.frontFail = front.fail;
    stencil.frontZFail = front.zFail;
    stencil.backFunc = back.func;
    stencil.backPass = back.pass;
    stencil.backFail = back.fail;
    stencil.backZFail = back.zFail;

    GfxDevice& device = CurrentGfxDevice();
    DeviceStateSet entry;
    entry.key = key;
    entry.blend = device.MakeBlendStateObject(blend);
    entry.depth = device.MakeDepthStateObject(depth);
    entry.raster = device.MakeRasterStateObject(raster);
    entry.stencil = device.MakeStencilStateObject(stencil);
    deviceStates.push_back(entry);
}

// Picks one variant per stage for the current keywords. When a stage reports its variant
// unsupported, the keyword sets are marked in all programs and the search starts over from the
// first stage, so the chosen stages always come from the same round.
void PassState::SelectPrograms(const void* shader, SubProgram* out[kPassStages], const GlobalShaderState* globals)
{
    const ShaderKeywordSet keywordsIn = globals != nullptr ? globals->keywords : ShaderKeywordSet();
    ShaderKeywordSet keywordsOut;
    int restarts = 0;
    bool retried = false, failed = false;
    for (int stage = 0; stage < kPassStages; ++stage)
    {
        out[stage] = nullptr;
        if (programs[stage] == nullptr)
            continue;
        int status = kSubProgramFound;
        out[stage] = programs[stage]->FindSubProgram(keywordsIn, keywordsOut, status);
        if (status == 1)
            failed = true;
        if (status != kSubProgramUnsupported)
            continue;
        for (Program* program : programs)
            if (program != nullptr)
            {
                program->AddUnsupportedKeywordSet(keywordsIn);
                program->AddUnsupportedKeywordSet(keywordsOut);
            }
        std::fill(out, out + kPassStages, nullptr);
        retried = true;
        // The loop's own increment brings -1 back to stage 0. Once the retries are used up the
        // loop moves on to the next stage, with the failure already noted.
        if (++restarts < kMaxVariantRetries)
            stage = -1;
        else
            failed = true;
    }
    // The sets marked during the search are now removed for good, so later draws don't meet the
    // same variants again.
    if (retried)
    {
        for (Program* program : programs)
            if (program != nullptr)
                for (size_t i = 0; i < program->UnsupportedCount(); ++i)
                    unsupportedKeywordSets.push_back(program->GetUnsupportedKeywordSet(i));
        FinishPrograms();
    }
    const SubProgram* fragment = out[kProgramFragment];
    const bool standaloneFragment = fragment != nullptr && fragment->GetGpuProgram() != nullptr &&
                                    fragment->GetGpuProgram()->GetProgramKind() == kStandaloneFragmentProgramType;
    const bool stands = !(retried && hasUnsupportedStage) && !failed && (out[kProgramVertex] != nullptr || !standaloneFragment);
    if (stands)
        return;

    // Draw with the error shader's programs, and let the shader be fixed up at the next fix-up point.
    std::fill(out, out + kPassStages, nullptr);
    // The replacement takes the first variant of each stage in the first pass of the error
    // shader's active subshader, without matching keywords. If no such pass exists, all stages
    // stay null.
    const RuntimeShader* errorShader = GetDefaultRuntimeShader();
    if (errorShader != nullptr && !errorShader->subShaders.empty())
    {
        const SubShader* sub = errorShader->subShaders[errorShader->activeSubShader];
        if (!sub->passes.empty())
            for (int stage = 0; stage < kPassStages; ++stage)
            {
                Program* program = sub->passes[0]->state.programs[stage];
                if (program == nullptr || program->SubProgramCount() == 0)
                    continue;
                out[stage] = program->GetSubProgram(0);
                out[stage]->EnsureGpuProgram();
            }
    }
    // A retry has changed the variants, so the subshaders are checked again; a plain failure asks
    // for the default shader. This runs on each draw that fails, so the hook can get the same
    // shader repeatedly.
    void (*queue)(const void*) = retried ? g_FixupHooks.queueRecheckSubShaders : g_FixupHooks.queueSetToDefault;
    if (queue != nullptr)
        queue(shader);
}

const ChannelBindingMask* PassState::Apply(int32_t key, const PropertySheet* properties,
                                           const GlobalShaderState* globals, const void* shader, Pass*)
{
    SubProgram* subs[kPassStages];
    SelectPrograms(shader, subs, globals);
    GfxDevice& device = CurrentGfxDevice();
    PropertySheetSet sheets = {properties, globals != nullptr ? globals->sheet : nullptr};
    if (device.IsThreadable())
    {
        // The worker never reads the sheets: the values are written here and handed over.
        GpuProgram* gpu[kPassStages] = {};
        GpuProgramParameters* parameters[kPassStages] = {};
        const uint8_t* streams[kPassStages] = {};
        size_t offsets[kPassStages] = {};
        size_t total = 0;
        // Sizes are summed in a first pass because the buffer may move when it grows; pointers
        // into it are taken only afterwards.
        for (int stage = 0; stage < kPassStages; ++stage)
        {
            if (subs[stage] == nullptr)
                continue;
            GpuProgramParameters& params = subs[stage]->GetParameters();
            if (!params.IsReady())
                params.MakeReady();
            gpu[stage] = subs[stage]->GetGpuProgram();
            parameters[stage] = &params;
            offsets[stage] = total;
            // Rounds each block up to 16 bytes so that the next one starts aligned: sizes 20 and
            // 40 give offsets 0 and 32 and a total of 80.
            total += (static_cast<size_t>(params.ValuesSize()) + 15) & ~size_t(15);
        }
        // The device takes (or copies) the values before SetShadersOnWorker returns, so one
        // scratch area per thread serves every draw instead of an allocation per stage.
        thread_local std::vector<uint8_t> scratch;
        // The 15 spare bytes leave room for moving the start up to a 16-byte boundary. The buffer
        // only grows, so repeated draws soon stop allocating.
        if (scratch.size() < total + 15)
            scratch.resize(total + 15);
        uint8_t* base = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(scratch.data()) + 15) & ~uintptr_t(15));
        for (int stage = 0; stage < kPassStages; ++stage)
        {
            // A stage without values keeps a null stream, though its program and parameters are
            // still handed over.
            if (parameters[stage] == nullptr || parameters[stage]->ValuesSize() <= 0)
                continue;
            uint8_t* values = base + offsets[stage];
            bool failedValues = false;
            parameters[stage]->PrepareValues(&sheets, values, values, nullptr, &failedValues);
            streams[stage] = values;
        }
        static_cast<GfxThreadableDevice&>(device).SetShadersOnWorker(gpu, parameters, streams);
    }
    else
    {
        GpuStageEntry entries[kPassStages] = {};
        for (int stage = 0; stage < kPassStages; ++stage)
            if (subs[stage] != nullptr)
                entries[stage] = GpuStageEntry{&subs[stage]->GetParameters(), subs[stage]->GetGpuProgram()};
        device.SetShadersMainThread(entries, &sheets);
    }

    // The caller's key is replaced by a hash that includes the global values, and the objects for
    // it are made on first use.
    if (dependsOnGlobals)
    {
        key = static_cast<int32_t>(PropertyValuesHash(stateProperties.data(), stateProperties.size(), properties, globals));
        PrepareStateObjects(key, properties, globals);
    }
    // Looked up only after PrepareStateObjects, which may have moved the array.
    const DeviceStateSet* entry = FindEntry(key);
    if (entry == nullptr && !deviceStates.empty())
        entry = &deviceStates[0];
    if (entry != nullptr)
    {
        device.ApplyBlendStateObject(entry->blend);
        device.ApplyDepthStateObject(entry->depth);
        device.ApplyRasterStateObject(entry->raster);
        const int reference = static_cast<int>(ReadValue(stencilRef, properties, globals));
        // With the switch off the stencil object is left alone, but the device still gets the
        // reference value.
        if (g_StencilEnabled)
            device.ApplyStencilStateObject(entry->stencil, reference);
        else
            device.SetDeviceFlagValue(reference);
    }
    SubProgram* vertex = subs[kProgramVertex];
    return vertex != nullptr ? &vertex->GetChannels() : nullptr;
}

bool PassState::IsBlendSupported() const
{
    if (hasUnsupportedStage)
        return false;
    if (deviceStates.empty())
        return true;
    // The blend record of the first entry is rebuilt from the literals: the device keeps only
    // its objects.
    const GlesCaps& caps = GetGraphicsCaps().gles;
    // A blend operation that comes from a property has the literal 0 here, so it passes these
    // checks whatever the property holds.
    const int ops[] = {Clamp(blendOp.value, 0, 35), Clamp(blendOpAlpha.value, 0, 35)};
    for (int op : ops)
    {
        if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
            return false;
        if (op >= 21 && !caps.hasAdvancedBlend)
            return false;
    }
    // The OpenGL ES devices have no logical blend operations.
    if (ops[0] >= 5 && ops[0] <= 20)
        return false;
    // Operations from 21 up must be the same for colour and alpha: 21 with 21 passes, 21 with 0 is
    // refused, and 0 with 1 is fine.
    if (ops[0] != ops[1] && (ops[0] >= 21 || ops[1] >= 21))
        return false;
    return true;
}

bool PassState::HasShadowVariants() const
{
    for (Program* program : programs)
        if (program != nullptr && program->HasShadowVariants())
            return true;
    return false;
}
} // namespace Tintlore
