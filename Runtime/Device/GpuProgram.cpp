/*
 * Chooses a builder for a shader blob from its leading kind text and the current device, and keeps
 * parameter lists whose values are written into a flat buffer. CreateGpuProgram makes the choice;
 * IsGpuProgramUnsupported answers a related question without building. A GpuProgramParameters
 * object is filled through its Add methods, sorted by MakeReady on first use and written out by
 * PrepareValues, after which BindTextures reads the texture part of that buffer. The Add methods
 * keep m_ValuesSize in step with the bytes PrepareValues writes, so the two must change together.
 * Builders and property sheet lookups are process-wide globals shared by every program.
 */
#include "Runtime/Device/GpuProgram.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cstring>

namespace
{
GpuProgramBuilder g_GlslBuilder = nullptr;
GpuProgramBuilder g_MetalBuilder = nullptr;
PropertySheetLookups g_Lookups = {};

enum Acceptance
{
    kAcceptES2,
    kAcceptES3,
    kAcceptES31,
};

// The first row whose prefix matches decides alone. Its program is taken when the API level lies
// in firstLevel to lastLevel, both included, or when the acceptance flag is set. At level 3,
// "!!GLES31AEP" misses its range of 4 to 4 and depends on acceptsES31Programs.
struct GlesPrefix
{
    const char* prefix;
    int firstLevel, lastLevel;
    Acceptance acceptance;
};

// Longer ES prefixes first, so "!!GLES3" is never taken for "!!GLES".
const GlesPrefix kGlesPrefixes[] = {
    {"!!GLES31AEP", 4, 4, kAcceptES31},
    {"!!GLES31", 3, 4, kAcceptES31},
    {"!!GLES3", 2, 4, kAcceptES3},
    {"!!GLES", 1, 4, kAcceptES2},
};

// These rows have no acceptance flag, so the level alone decides. Level 8 lies in 6 to 13 but not
// in 11 to 13: "!!GL3x" is taken and "!!GL4x" is refused.
struct DesktopPrefix
{
    const char* prefix;
    int firstLevel, lastLevel;
};
const DesktopPrefix kDesktopPrefixes[] = {{"!!GL3x", 6, 13}, {"!!GL4x", 11, 13}};

// Bytecode of other APIs: never built and never reported.
const char* const kOtherApiPrefixes[] = {
    "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0", "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11", "vs_4_0",
    "vs_5_0", "ps_dx11", "ps_4_0", "ps_5_0", "gs_4_0", "gs_5_0", "hs_5_0", "ds_5_0",
};
const char* const kAgalPrefixes[] = {"agal_vs", "agal_ps"};
const char* const kMetalPrefixes[] = {"metal_vs", "metal_fs"};
const char* const kArbPrefixes[] = {"!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0"};

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// N is deduced from the array argument, so the prefix tables need neither a count nor a
// terminating null.
template <size_t N>
bool StartsWithAny(const char* text, const char* const (&prefixes)[N])
{
    for (const char* prefix : prefixes)
        if (StartsWith(text, prefix))
            return true;
    return false;
}

// Without a device this gives kGfxRendererNull, which is neither a GLES kind nor Metal, so
// CreateGpuProgram can be called early and simply builds nothing.
int DeviceKind()
{
    return HasGfxDevice() ? RealGfxDevice().GetRendererKind() : kGfxRendererNull;
}

// Desktop core counts as a GLES kind here: both go through the GLSL builder and share the apiLevel
// scale.
bool IsGlesKind(int kind)
{
    return kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES3x || kind == kGfxRendererOpenGLCore;
}

bool Accepts(Acceptance acceptance)
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    switch (acceptance)
    {
    case kAcceptES2: return gles.acceptsES2Programs;
    case kAcceptES3: return gles.acceptsES3Programs;
    default: return gles.acceptsES31Programs;
    }
}

bool InRange(int level, int first, int last)
{
    return level >= first && level <= last;
}

int InternName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property.index;
}

// Negative ids and ids carrying a built-in kind bit are not ordinary. NoteAdded uses this to keep
// them out of the used names.
bool IsOrdinaryName(int nameId)
{
    return nameId >= 0 && (static_cast<uint32_t>(nameId) & kBuiltinKindMask) == 0;
}
} // namespace

// ---- creation record ----

GpuProgramCreationRecord::~GpuProgramCreationRecord()
{
    // The record owns both objects. A builder that keeps one beyond the record's life has to take
    // the pointer and set the field to null first.
    delete parameters;
    delete channels;
}

// Creates the list on first request, so a null parameters field means that nobody asked for one.
GpuProgramParameters* GpuProgramCreationRecord::MakeParameters()
{
    if (parameters == nullptr)
        parameters = new GpuProgramParameters();
    return parameters;
}

ChannelBindingMask* GpuProgramCreationRecord::MakeChannelMask()
{
    if (channels == nullptr)
    {
        // Reset runs only on creation; later calls must not wipe bindings already noted in the
        // mask.
        channels = new ChannelBindingMask();
        channels->Reset();
    }
    return channels;
}

// ---- factory ----

void SetGlslProgramBuilder(GpuProgramBuilder builder) { g_GlslBuilder = builder; }
void SetMetalProgramBuilder(GpuProgramBuilder builder) { g_MetalBuilder = builder; }
void SetPropertySheetLookups(const PropertySheetLookups& lookups) { g_Lookups = lookups; }
const PropertySheetLookups& GetPropertySheetLookups() { return g_Lookups; }

// Tests the kinds in turn and returns at the first match. A known kind that this device cannot
// take gives null without a message; only "!!error", an empty blob and unknown text are reported.
// The builder receives a pointer into the blob's own storage, valid only while the blob lives
// unchanged.
GpuProgram* CreateGpuProgram(const std::string& blob, GpuProgramCreationRecord& record)
{
    const char* text = blob.c_str();
    const int kind = DeviceKind();
    const int level = GetGraphicsCaps().gles.apiLevel;
    if (StartsWith(text, "!!GLSL"))
        return nullptr;
    for (const GlesPrefix& es : kGlesPrefixes)
    {
        if (!StartsWith(text, es.prefix))
            continue;
        if (!IsGlesKind(kind) || g_GlslBuilder == nullptr)
            return nullptr;
        // The whole matched prefix is skipped: "!!GLES3" drops 7 characters and "!!GLES31AEP"
        // drops 11. Level 8 is outside 2 to 4, so there a "!!GLES3" program depends on
        // acceptsES3Programs.
        if (InRange(level, es.firstLevel, es.lastLevel) || Accepts(es.acceptance))
            return g_GlslBuilder(text + std::strlen(es.prefix), record);
        return nullptr;
    }
    for (const DesktopPrefix& desktop : kDesktopPrefixes)
    {
        if (!StartsWith(text, desktop.prefix))
            continue;
        // Both desktop prefixes are 6 characters long, hence the fixed skip; a longer row in
        // kDesktopPrefixes would need its own length.
        if (IsGlesKind(kind) && InRange(level, desktop.firstLevel, desktop.lastLevel) && g_GlslBuilder != nullptr)
            return g_GlslBuilder(text + 6, record);
        return nullptr;
    }
    if (StartsWithAny(text, kOtherApiPrefixes) || StartsWithAny(text, kAgalPrefixes))
        return nullptr;
    if (StartsWithAny(text, kMetalPrefixes))
        return kind == kGfxRendererMetal && g_MetalBuilder != nullptr ? g_MetalBuilder(text, record) : nullptr;
    // This compares the whole blob, not a prefix, so "!!error" followed by more text ends in the
    // general message below.
    if (blob == "!!error")
    {
        ConsolePrintf("Shader had programs with errors, disabling subshader\n");
        return nullptr;
    }
    if (blob.empty())
    {
        OLVEX_ERROR("GpuProgram creation error: empty shader string");
        return nullptr;
    }
    OLVEX_ERROR("Failed to create a shader variant (starts with '%s'). You probably have precompiled shader asset "
                "from an old Olvex version.",
                blob.substr(0, 10).c_str());
    return nullptr;
}

// Follows the level and acceptance rules of CreateGpuProgram but does not look at whether a
// builder is registered, so false does not promise a program. With the null renderer nothing
// counts as unsupported, and text of an unknown kind also answers false.
bool IsGpuProgramUnsupported(const char* blob)
{
    const int kind = DeviceKind();
    if (kind == kGfxRendererNull)
        return false;
    if (StartsWith(blob, "!!GLSL"))
        return true;
    const int level = GetGraphicsCaps().gles.apiLevel;
    for (const GlesPrefix& es : kGlesPrefixes)
    {
        if (!StartsWith(blob, es.prefix))
            continue;
        if (!IsGlesKind(kind))
            return true;
        return !InRange(level, es.firstLevel, es.lastLevel) && !Accepts(es.acceptance);
    }
    for (const DesktopPrefix& desktop : kDesktopPrefixes)
        if (StartsWith(blob, desktop.prefix))
            return !(IsGlesKind(kind) && InRange(level, desktop.firstLevel, desktop.lastLevel));
    if (StartsWithAny(blob, kOtherApiPrefixes))
        return true;
    if (StartsWithAny(blob, kMetalPrefixes))
        return kind != kGfxRendererMetal;
    return StartsWithAny(blob, kArbPrefixes);
}

// ---- source splitting ----

std::string ExtractDefineBlock(const char* keyword, const std::string& source, std::string* remainder)
{
    const std::string opening = std::string("#ifdef ") + keyword;
    std::string body;
    std::string rest;
    size_t copiedUpTo = 0;
    size_t searchFrom = 0;
    for (;;)
    {
        const size_t start = source.find(opening, searchFrom);
        if (start == std::string::npos)
            break;
        const size_t afterKeyword = start + opening.size();
        // A longer identifier that only begins with the keyword is another block.
        if (afterKeyword >= source.size() || std::strchr("\t\n\v\f\r ", source[afterKeyword]) == nullptr)
        {
            searchFrom = afterKeyword;
            continue;
        }
        size_t position = afterKeyword;
        int depth = 1;
        size_t endif = std::string::npos;
        // Looks for whichever comes first, a further "#if" or an "#endif". The three characters
        // "#if" also match "#ifdef" and "#ifndef", so every nested form raises the depth, and only
        // the "#endif" that brings it back to 0 closes the block.
        while (depth > 0)
        {
            const size_t nextEndif = source.find("#endif", position);
            if (nextEndif == std::string::npos)
                break;
            const size_t nextIf = source.find("#if", position);
            if (nextIf != std::string::npos && nextIf < nextEndif)
            {
                ++depth;
                position = nextIf + 3;
                continue;
            }
            --depth;
            if (depth == 0)
                endif = nextEndif;
            position = nextEndif + 6;
        }
        // A block that is never closed ends the search; its text stays in the remainder, opening
        // line included, because copiedUpTo has not moved.
        if (endif == std::string::npos)
            break;
        body.append(source, afterKeyword, endif - afterKeyword);
        rest.append(source, copiedUpTo, start - copiedUpTo);
        // Skips the 6 characters of "#endif" and the one after it, normally the line break. The
        // minimum covers an "#endif" that ends the source, where 7 would point past the end and
        // the later append would throw.
        copiedUpTo = std::min(endif + 7, source.size());
        searchFrom = copiedUpTo;
    }
    // The remainder is assigned only after the last read of source, so a caller may pass the same
    // string for both.
    if (remainder != nullptr)
    {
        rest.append(source, copiedUpTo, std::string::npos);
        *remainder = rest;
    }
    return body;
}

// A name counts as an array when it ends in "[0]" or when more than one element is reported. The
// minimum length of 4 asks for at least one character before the brackets: "a[0]" qualifies and
// "[0]" alone does not.
bool IsArrayParamName(const char* name, int length, int arraySize, bool* endsWithZeroIndex)
{
    const bool zeroIndex = length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    if (endsWithZeroIndex != nullptr)
        *endsWithZeroIndex = zeroIndex;
    return zeroIndex || arraySize > 1;
}

// ---- parameters ----

GpuProgramParameters::GpuProgramParameters()
{
    // Location -1 marks a per-draw matrix that the program does not have.
    for (PerDraw& record : m_PerDraw)
        record = PerDraw{-1, 0, 0, 0};
}

// Any index that names no existing block, such as -1, selects the plain uniforms. The reference is
// for immediate use, since adding a block can move the lists.
std::vector<GpuValueParameter>& GpuProgramParameters::BlockValues(int blockIndex)
{
    if (blockIndex >= 0 && static_cast<size_t>(blockIndex) < m_Blocks.size())
        return m_Blocks[static_cast<size_t>(blockIndex)].values;
    return m_Values;
}

// The returned index is what the Add methods expect as blockIndex.
int GpuProgramParameters::AddConstantBlock(int firstInt, int tenthInt, int bindPoint)
{
    GpuConstantBlock block;
    block.firstInt = firstInt;
    block.tenthInt = tenthInt;
    block.bindPoint = bindPoint;
    m_Blocks.push_back(block);
    return static_cast<int>(m_Blocks.size()) - 1;
}

// Shared bookkeeping of the Add methods. The program's own size grows on every call, while the
// used names stay sorted and unique and count bytes once per name: a vector found in two programs
// adds 16 to byteCount once. The kChanged state makes the next MakeReady sort again.
void GpuProgramParameters::NoteAdded(int nameId, int size, GpuUsedNames* used)
{
    m_ValuesSize += size;
    m_State = kChanged;
    if (used == nullptr || !IsOrdinaryName(nameId))
        return;
    std::vector<int32_t>::iterator at = std::lower_bound(used->names.begin(), used->names.end(), nameId);
    if (at != used->names.end() && *at == nameId)
        return;
    used->names.insert(at, nameId);
    used->byteCount += size;
}

void GpuProgramParameters::AddVectorParam(const char* name, int index, int type, int columns, int blockIndex,
                                          GpuUsedNames* used)
{
    const int nameId = InternName(name);
    BlockValues(blockIndex).push_back(
        GpuValueParameter{nameId, index, 1, type, 1, static_cast<uint8_t>(columns), 0});
    // A vector takes 16 bytes whatever its column count; PrepareValues pads a single float with
    // zeros.
    NoteAdded(nameId, 16, used);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int index, int type, int rows, int columns,
                                          int blockIndex, GpuUsedNames* used)
{
    int perDraw = -1;
    // Built-in per-draw matrices are kept apart by location and do not enter the value lists, so
    // they add nothing to m_ValuesSize and PrepareValues does not look them up.
    if (IsBuiltinPerDrawMatrix(name, &perDraw))
    {
        PerDraw& record = m_PerDraw[perDraw];
        record.location = index;
        record.rows = static_cast<uint16_t>(rows);
        record.columns = static_cast<uint16_t>(columns);
        if (blockIndex >= 0 && static_cast<size_t>(blockIndex) < m_Blocks.size())
        {
            const GpuConstantBlock& block = m_Blocks[static_cast<size_t>(blockIndex)];
            // The name id fills the low 16 bits and the size the high ones: id 5 with 256 bytes
            // gives 5 + 256 * 65536 = 16777221. The id has to fit in 16 bits or it would mix with
            // the size.
            record.blockInfo = block.firstInt | (block.tenthInt << 16);
        }
        return;
    }
    const int nameId = InternName(name);
    BlockValues(blockIndex).push_back(GpuValueParameter{nameId, index, 1, type, static_cast<uint8_t>(rows),
                                                        static_cast<uint8_t>(columns), 1});
    // 68 is the leading int of 4 bytes plus 16 floats of 4 bytes.
    NoteAdded(nameId, 68, used);
}

void GpuProgramParameters::AddTextureParam(const char* name, int index, int samplerIndex, int dimension,
                                           GpuUsedNames* used)
{
    const int nameId = InternName(name);
    m_Textures.push_back(GpuTextureParameter{nameId, index, samplerIndex, dimension});
    // PrepareValues advances by sizeof(TextureBindingRecord) for each texture, so the 12 has to
    // equal that size.
    NoteAdded(nameId, 12, used);
}

void GpuProgramParameters::AddBufferParam(const char* name, int index, int a, int b, GpuUsedNames* used)
{
    const int nameId = InternName(name);
    const GpuBufferParameter record{nameId, index, a, b};
    // The old size is needed for the correction at the end. In an empty list, index 2 creates 3
    // slots: 4 from NoteAdded plus 4 * 3 - 4 makes 12 bytes. Filling slot 0 afterwards adds 4 + 0
    // - 4 = 0.
    const size_t before = m_Buffers.size();
    if (IsGlesKind(DeviceKind()) && index >= 0)
    {
        // GLES buffer parameters sit at their binding index.
        if (m_Buffers.size() <= static_cast<size_t>(index))
            m_Buffers.resize(static_cast<size_t>(index) + 1, GpuBufferParameter{-1, -1, -1, -1});
        m_Buffers[static_cast<size_t>(index)] = record;
    }
    else
    {
        m_Buffers.push_back(record);
    }
    NoteAdded(nameId, 4, used);
    // PrepareValues writes a word for every slot, padding included: the size counts slots.
    m_ValuesSize += 4 * static_cast<int32_t>(m_Buffers.size() - before) - 4;
}

void GpuProgramParameters::AddImageParam(const char* name, int unit, GpuUsedNames* used)
{
    const int nameId = InternName(name);
    m_Images.push_back(GpuImageParameter{nameId, unit});
    NoteAdded(nameId, 4, used);
}

// Sorts the value lists by name and builds one lookup across all of them. The sort comes before
// the lookup entries because these store positions, and it also fixes the order in which
// PrepareValues writes, so offsets taken before a later Add no longer hold.
void GpuProgramParameters::MakeReady()
{
    if (m_State == kReady)
        return;
    m_Lookup.clear();
    const auto byName = [](const GpuValueParameter& a, const GpuValueParameter& b) { return a.nameId < b.nameId; };
    std::sort(m_Values.begin(), m_Values.end(), byName);
    for (size_t i = 0; i < m_Values.size(); ++i)
        m_Lookup.push_back(GpuLookupEntry{m_Values[i].nameId, -1, static_cast<uint16_t>(i)});
    for (size_t b = 0; b < m_Blocks.size(); ++b)
    {
        std::vector<GpuValueParameter>& values = m_Blocks[b].values;
        std::sort(values.begin(), values.end(), byName);
        for (size_t i = 0; i < values.size(); ++i)
            m_Lookup.push_back(GpuLookupEntry{values[i].nameId, static_cast<int16_t>(b), static_cast<uint16_t>(i)});
    }
    // Stable, so that for a name present in several lists the plain uniform comes first and then
    // the lowest block, which is the entry FindParam returns.
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(),
                     [](const GpuLookupEntry& a, const GpuLookupEntry& b) { return a.nameId < b.nameId; });
    m_State = kReady;
}

// Not const because it may have to sort first. The pointer holds until parameters or blocks are
// added; blockIndex receives -1 for a plain uniform and is left untouched when the name is not
// found.
const GpuValueParameter* GpuProgramParameters::FindParam(int nameId, int* blockIndex)
{
    MakeReady();
    std::vector<GpuLookupEntry>::const_iterator at =
        std::lower_bound(m_Lookup.begin(), m_Lookup.end(), nameId,
                         [](const GpuLookupEntry& entry, int id) { return entry.nameId < id; });
    if (at == m_Lookup.end() || at->nameId != nameId)
        return nullptr;
    if (blockIndex != nullptr)
        *blockIndex = at->blockIndex;
    return &BlockValues(at->blockIndex)[at->recordIndex];
}

// Both ids must match, since one texture name can be listed with different samplers.
const GpuTextureParameter* GpuProgramParameters::FindTextureParam(int nameId, int samplerIndex) const
{
    for (const GpuTextureParameter& texture : m_Textures)
        if (texture.nameId == nameId && texture.samplerIndex == samplerIndex)
            return &texture;
    return nullptr;
}

// The caller provides ValuesSize() bytes at out, aligned for floats; the steps of 68, 16, 12 and 4
// bytes keep that alignment. The result points just past the last byte written. Recorded offsets
// count from bufferStart, which may lie before out when several programs share a buffer.
uint8_t* GpuProgramParameters::PrepareValues(const PropertySheetSet* sheets, uint8_t* out, const uint8_t* bufferStart,
                                             GpuParameterRecorder* recorder, bool* failed)
{
    MakeReady();
    const auto record = [&](int nameId, const uint8_t* at, int valueKind, int source) {
        // Source kind 3 is a value the sheets computed, not one they hold.
        if (recorder == nullptr || source == 0 || source == 3)
            return true;
        return recorder->Record(nameId, static_cast<int>(at - bufferStart), valueKind, source);
    };
    const auto writeValues = [&](const std::vector<GpuValueParameter>& values) {
        for (const GpuValueParameter& value : values)
        {
            int source = 0;
            if (value.isMatrix)
            {
                const int32_t sixteen = 16;
                float matrix[16] = {};
                if (g_Lookups.lookupMatrix != nullptr)
                    g_Lookups.lookupMatrix(sheets, value.nameId, matrix, &source);
                // The recorded offset is that of the leading int, not of the first float 4 bytes
                // later.
                record(value.nameId, out, 2, source);
                std::memcpy(out, &sixteen, 4);
                std::memcpy(out + 4, matrix, 64);
                out += 68;
            }
            else
            {
                // Written in place: a local copy moved in one block would wait for its
                // separate stores on every value of every draw.
                if (value.columns == 1)
                {
                    const float single =
                        g_Lookups.lookupFloat != nullptr ? g_Lookups.lookupFloat(sheets, value.nameId, &source) : 0.0f;
                    std::memcpy(out, &single, 4);
                    std::memset(out + 4, 0, 12);
                    record(value.nameId, out, 0, source);
                }
                else
                {
                    // The buffer is not cleared beforehand, so an installed lookupVector has to
                    // fill all four floats even when no sheet holds the name.
                    if (g_Lookups.lookupVector != nullptr)
                        g_Lookups.lookupVector(sheets, value.nameId, reinterpret_cast<float*>(out), &source);
                    else
                        std::memset(out, 0, 16);
                    record(value.nameId, out, 1, source);
                }
                out += 16;
            }
        }
    };
    writeValues(m_Values);
    for (const GpuConstantBlock& block : m_Blocks)
        writeValues(block.values);
    for (const GpuTextureParameter& texture : m_Textures)
    {
        TextureBindingRecord binding = {texture.index, texture.samplerIndex, 0};
        int source = 0;
        if (g_Lookups.lookupTexture != nullptr)
            g_Lookups.lookupTexture(sheets, texture.nameId, &binding, &source);
        // Set again after the lookup, which receives the whole record and could have changed the
        // unit.
        binding.unit = texture.index;
        // The flag is only ever raised here, so the caller sets it to false beforehand.
        if (!record(texture.nameId, out, 3, source) && failed != nullptr)
            *failed = true;
        std::memcpy(out, &binding, sizeof(binding));
        out += sizeof(binding);
    }
    // One zero word per slot keeps the layout in step with m_ValuesSize; the buffer itself is not
    // looked up.
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        const int32_t none = 0;
        std::memcpy(out, &none, 4);
        out += 4;
    }
    for (const GpuImageParameter& image : m_Images)
    {
        TextureBindingRecord binding = {image.unit, -1, 0};
        int source = 0;
        if (g_Lookups.lookupTexture != nullptr)
            g_Lookups.lookupTexture(sheets, image.nameId, &binding, &source);
        std::memcpy(out, &binding.textureId, 4);
        out += 4;
    }
    return out;
}

// Expects records at the start of the texture part that PrepareValues wrote, and returns the
// position after it, where the buffer words begin.
const TextureBindingRecord* GpuProgramParameters::BindTextures(GfxDevice& device, int stage,
                                                               const TextureBindingRecord* records) const
{
    const int count = static_cast<int>(m_Textures.size());
    if (count > 0)
        device.BindTextureUnit(stage, count, records);
    return records + count;
}
