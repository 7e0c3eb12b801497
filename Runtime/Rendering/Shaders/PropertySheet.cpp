/*
 * Keeps named shader values in one byte buffer and answers lookups on them with fallbacks.
 * Parallel arrays hold the name, the byte offset and the flags of each entry, grouped by kind,
 * while the values themselves are appended in the order they arrive. Offsets therefore stay valid
 * as a sheet grows, but entry indices and pointers into the buffer don't. Lookups send built-in
 * names to the device's table and other names to a first and then a second sheet, ending in a
 * fixed default. The last part writes the time and colour space built-ins and hands the lookups to
 * the device as callbacks.
 */
#include "Runtime/Rendering/Shaders/PropertySheet.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/Threaded/GfxDeviceWorker.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Image/TextureSizes.h"
#include "Runtime/Rendering/Shaders/GlobalShaderState.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Services/Utility/StartupShutdown.h"
#include "Services/Logging/Logging.h"
#include "Services/Math/Vector.h"
#include "Runtime/Startup/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Tintlore
{
namespace
{
// Answers for vectors and matrices that aren't found, so the pointer lookups never return null.
const float kZeroVector[4] = {0, 0, 0, 0};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The test for -1 is needed because "no name" has all bits set and would otherwise match the mask.
bool IsBuiltinName(int32_t name) { return name != -1 && (static_cast<uint32_t>(name) & kBuiltinKindMask) != 0; }
// Removes the kind bits and leaves the index into the table of that kind. It means something only
// for names that pass IsBuiltinName, and callers still have to check it against the table's size.
int BuiltinPosition(int32_t name) { return static_cast<int>(static_cast<uint32_t>(name) & ~kBuiltinKindMask); }

// Steps shared by every lookup: no name, first sheet, second sheet. Answers the sheet holding
// the value (location filled) or null with location "not found".
const PropertySheet* FindInSheets(const PropertySheet* first, const PropertySheet* second, int32_t name,
                                  PropertyKind kind, PropertyLocation* location, int* offset)
{
    const PropertySheet* sheets[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        *offset = sheets[i]->FindOfKind(name, kind);
        // Being present is enough: a value of 0 in the first sheet hides the second sheet's value.
        // Textures and buffers have their own lookups because an empty one must not hide anything.
        if (*offset != -1)
        {
            *location = MakeLocation(i == 0 ? kLocationFirstSheet : kLocationSecondSheet, *offset);
            return sheets[i];
        }
    }
    *location = MakeLocation(kLocationNotFound, -1);
    return nullptr;
}
} // namespace

PropertySheet::PropertySheet(MemoryLabel label) : m_Names(label), m_Offsets(label), m_Values(label), m_Flags(label) {}

PropertySheet::PropertySheet(MemoryLabel label, const PropertySheet& other)
    : m_Names(label), m_Offsets(label), m_Values(label), m_Flags(label)
{
    *this = other;
    // The assignment copies the owner as well; a sheet built this way starts without one.
    owner = nullptr;
}

PropertySheet::~PropertySheet() { FreeTextureRecords(); }

// Deletes the records but leaves their old pointers in the value bytes, so the caller must
// overwrite or drop the buffer straight afterwards, as the assignment and the destructor do.
void PropertySheet::FreeTextureRecords()
{
    for (int i = m_RangeStart[kPropertyTexture]; i < m_RangeStart[kPropertyTexture + 1]; ++i)
    {
        TextureValue value;
        std::memcpy(&value, m_Values.data() + m_Offsets[static_cast<size_t>(i)], sizeof(value));
        delete value.record;
    }
}

// After a byte copy the texture values point at the other sheet's records: give this sheet its own.
void PropertySheet::AttachCopiedRecords()
{
    for (int i = m_RangeStart[kPropertyTexture]; i < m_RangeStart[kPropertyTexture + 1]; ++i)
    {
        uint8_t* at = m_Values.data() + m_Offsets[static_cast<size_t>(i)];
        TextureValue value;
        std::memcpy(&value, at, sizeof(value));
        // Copies the record's contents, then points it at this sheet. Run this just once after a
        // byte copy: a second run would replace this sheet's own records without deleting them.
        value.record = new TextureEnv(*value.record);
        value.record->owner = this;
        value.record->stOffset = value.stOffset;
        std::memcpy(at, &value, sizeof(value));
    }
}

PropertySheet& PropertySheet::operator=(const PropertySheet& other)
{
    // Without this check a self-assignment would delete the records and then copy from the deleted
    // memory.
    if (this == &other)
        return *this;
    // Must come before the arrays are overwritten, because it finds the old records through the
    // old ranges, offsets and values.
    FreeTextureRecords();
    std::memcpy(m_RangeStart, other.m_RangeStart, sizeof(m_RangeStart));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Offsets.assign(other.m_Offsets.begin(), other.m_Offsets.end());
    m_Values.assign(other.m_Values.begin(), other.m_Values.end());
    m_Flags.assign(other.m_Flags.begin(), other.m_Flags.end());
    owner = other.owner;
    AttachCopiedRecords();
    return *this;
}

// Adds a zeroed value and returns where to write it; the pointer holds until the next entry is
// added. The caller must have checked that the name is new for this kind, since a search would
// keep finding the earlier entry.
uint8_t* PropertySheet::AddEntry(int32_t name, PropertyKind kind, int size, int alignment)
{
    const size_t at = static_cast<size_t>(m_RangeStart[kind + 1]);
    // Rounds the end of the buffer up to the alignment, which must be a power of two: with 20
    // bytes in use and an alignment of 8 the value starts at 24.
    const size_t valueOffset = (m_Values.size() + static_cast<size_t>(alignment) - 1) & ~(static_cast<size_t>(alignment) - 1);
    // Append, then rotate the new element into place at the end of its kind's range.
    m_Names.push_back(name);
    m_Offsets.push_back(static_cast<int32_t>(valueOffset));
    m_Flags.push_back(0);
    // With floats A, B and a vector V, adding float C gives A, B, V, C, and the rotation from
    // index 2 turns that into A, B, C, V. All three arrays must be rotated alike, because an index
    // stands for the same entry in each.
    std::rotate(m_Names.begin() + at, m_Names.end() - 1, m_Names.end());
    std::rotate(m_Offsets.begin() + at, m_Offsets.end() - 1, m_Offsets.end());
    std::rotate(m_Flags.begin() + at, m_Flags.end() - 1, m_Flags.end());
    // The kinds behind this one now start one entry later. The last element is the end of the last
    // range, so the loop includes kPropertyKindCount.
    for (int k = kind + 1; k <= kPropertyKindCount; ++k)
        ++m_RangeStart[k];
    m_Values.resize_initialized(valueOffset + static_cast<size_t>(size), 0);
    return m_Values.data() + valueOffset;
}

// Returns an index into the parallel arrays, which the next added entry can shift; FindOfKind
// turns it into a byte offset, which stays valid.
int PropertySheet::FindEntryOfKind(int32_t name, PropertyKind kind) const
{
    const int32_t* names = m_Names.data();
    for (int i = m_RangeStart[kind]; i < m_RangeStart[kind + 1]; ++i)
        if (names[i] == name)
            return i;
    return -1;
}

int PropertySheet::FindOfKind(int32_t name, PropertyKind kind) const
{
    const int entry = FindEntryOfKind(name, kind);
    return entry >= 0 ? m_Offsets[static_cast<size_t>(entry)] : -1;
}

// Searches across all kinds and gives the first match, unlike the lookups limited to one kind.
int PropertySheet::FindEntry(int32_t name) const
{
    for (int i = 0; i < EntryCount(); ++i)
        if (m_Names[static_cast<size_t>(i)] == name)
            return i;
    return -1;
}

// The size matters only when the entry is new; an existing value is overwritten in place by the
// caller.
uint8_t* PropertySheet::FindOrAdd(int32_t name, PropertyKind kind, int size)
{
    const int offset = FindOfKind(name, kind);
    return offset != -1 ? m_Values.data() + offset : AddEntry(name, kind, size, 4);
}

// The search is limited to the kind, so a float and a vector of the same name are separate entries
// and setting one leaves the other alone.
void PropertySheet::SetFloat(int32_t name, float value) { std::memcpy(FindOrAdd(name, kPropertyFloat, 4), &value, 4); }
void PropertySheet::SetVector(int32_t name, const float value[4]) { std::memcpy(FindOrAdd(name, kPropertyVector, 16), value, 16); }
void PropertySheet::SetMatrix(int32_t name, const float value[16]) { std::memcpy(FindOrAdd(name, kPropertyMatrix, 64), value, 64); }

// Builds the name of a vector that goes with a texture, such as "_MainTex" with "_ST" giving
// "_MainTex_ST", sets it and returns its byte offset. A value already stored under that name is
// overwritten.
int PropertySheet::SetTextureCompanion(int32_t name, const char* suffix, const float value[4])
{
    const std::string full = std::string(FastPropertyName{name}.GetName()) + suffix;
    const int32_t companion = FastPropertyName::IndexOf(full.c_str());
    SetVector(companion, value);
    // The index is looked up after SetVector, because adding the vector may have shifted the
    // entries.
    m_Flags[static_cast<size_t>(FindEntry(companion))] |= 2;
    return FindVector(companion);
}

// Finds the entry or creates it with its three companion vectors. The reference points into the
// value buffer and ends with the next added entry, so callers copy the value or keep only the
// record pointer, which is a separate allocation.
TextureValue& PropertySheet::TextureEntry(int32_t name)
{
    int offset = FindTexture(name);
    if (offset == -1)
    {
        TextureValue value;
        value.record = new TextureEnv();
        value.record->owner = this;
        const float st[4] = {1, 1, 0, 0};
        const float texelSize[4] = {1, 1, 1, 1};
        const Vector4f decode = TextureDecodeValues(0, false);
        // The companions are added before the texture entry. Their offsets can be stored in it at
        // once, since adding more values doesn't change earlier offsets.
        value.stOffset = SetTextureCompanion(name, "_ST", st);
        value.texelSizeOffset = SetTextureCompanion(name, "_TexelSize", texelSize);
        value.decodeOffset = SetTextureCompanion(name, "_HDR", &decode.x);
        value.record->stOffset = value.stOffset;
        // The alignment of 8 suits the pointer inside TextureValue, while the plain float values
        // need only 4.
        std::memcpy(AddEntry(name, kPropertyTexture, sizeof(TextureValue), 8), &value, sizeof(value));
        offset = FindTexture(name);
    }
    return *reinterpret_cast<TextureValue*>(m_Values.data() + offset);
}

// Returns null for an unknown name and, unlike TextureEntry, never creates one. The record still
// belongs to the sheet.
TextureEnv* PropertySheet::FindTextureRecord(int32_t name) const
{
    const int offset = FindTexture(name);
    if (offset == -1)
        return nullptr;
    TextureValue value;
    std::memcpy(&value, m_Values.data() + offset, sizeof(value));
    return value.record;
}

// The scale and offset live in the record, and the vector in the buffer is a copy for the lookups.
// Each setter that changes the record has to call this last, or the vector keeps the old numbers.
void PropertySheet::WriteScaleOffset(const TextureEnv& record)
{
    if (record.stOffset >= 0)
        record.ScaleOffsetVector(reinterpret_cast<float*>(m_Values.data() + record.stOffset));
}

void PropertySheet::SetTexture(int32_t name, const Texture* texture)
{
    const TextureValue value = TextureEntry(name);
    AssignTexture(name, value, texture);
    WriteScaleOffset(*value.record);
}

void PropertySheet::SetTextureWithScaleOffset(int32_t name, const Texture* texture, const float scale[2],
                                              const float offset[2])
{
    const TextureValue value = TextureEntry(name);
    TextureEnv& record = *value.record;
    record.offset[0] = offset[0];
    record.offset[1] = offset[1];
    record.scale[0] = scale[0];
    record.scale[1] = scale[1];
    AssignTexture(name, value, texture);
    WriteScaleOffset(record);
}

// Binds a bare texture id, without a Texture object to ask for sizes or usage, so the caller
// supplies the sizes and the decode values are the plain defaults. An id of 0 empties the
// property. Unlike AssignTexture, this makes no dimension check of its own.
void PropertySheet::SetTextureFromId(int32_t name, TextureID id, int width, int height, float texelWidth,
                                     float texelHeight, float uvScaleX, float uvScaleY)
{
    const TextureValue value = TextureEntry(name);
    TextureEnv& record = *value.record;
    float* texelSize = reinterpret_cast<float*>(m_Values.data() + value.texelSizeOffset);
    if (id != 0)
    {
        record.SetTexture(id, kTexDim2D, nullptr, value.stOffset);
        record.uvScale[0] = uvScaleX;
        record.uvScale[1] = uvScaleY;
        // Texel size first, then the size in pixels: a 256 by 128 texture whose caller passes the
        // reciprocals gives 0.00390625, 0.0078125, 256, 128.
        const float size[4] = {texelWidth, texelHeight, static_cast<float>(width), static_cast<float>(height)};
        std::memcpy(texelSize, size, sizeof(size));
    }
    else
    {
        record.SetTexture(0, kTexDimNone, nullptr, value.stOffset);
        texelSize[0] = texelSize[1] = texelSize[2] = texelSize[3] = 1.0f;
    }
    WriteScaleOffset(record);
    const Vector4f decode = TextureDecodeValues(0, false);
    std::memcpy(m_Values.data() + value.decodeOffset, &decode.x, 16);
}

void PropertySheet::AssignTexture(int32_t name, const TextureValue& value, const Texture* texture)
{
    TextureEnv& record = *value.record;
    // These pointers into the buffer hold for the whole method, because nothing in it adds an
    // entry.
    float* texelSize = reinterpret_cast<float*>(m_Values.data() + value.texelSizeOffset);
    float* decode = reinterpret_cast<float*>(m_Values.data() + value.decodeOffset);
    Vector4f decodeValues = TextureDecodeValues(0, false);
    if (texture != nullptr)
    {
        const int dimension = texture->GetDimension();
        // A mismatch is only logged; the texture is assigned all the same. At draw time a lookup
        // that requires the declared dimension then passes over it.
        if (record.declaredDimension != kTexDimAny && record.declaredDimension != dimension)
            OLVEX_ERROR("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                        TextureDimensionName(dimension), TextureDimensionName(record.declaredDimension),
                        FastPropertyName{name}.GetName());
        // The sheet reports with the property name; the record's own check stays quiet.
        const int declared = record.declaredDimension;
        record.declaredDimension = kTexDimAny;
        record.SetTexture(texture->GetTextureId(), dimension, texture, value.stOffset);
        // The declared dimension is put back so that the next assignment is checked against it
        // again.
        record.declaredDimension = declared;
        const float size[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                               static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())};
        std::memcpy(texelSize, size, sizeof(size));
        decodeValues = TextureDecodeValues(texture->GetUsageMode(), texture->ColorSpaceForDevice() == 1);
    }
    else
    {
        record.SetTexture(0, kTexDimNone, nullptr, value.stOffset);
        // The same four ones that a newly created entry gets, so an emptied property reads like
        // one that was never set.
        texelSize[0] = texelSize[1] = texelSize[2] = texelSize[3] = 1.0f;
    }
    std::memcpy(decode, &decodeValues.x, 16);
}

// Creates the texture entry if needed, so a scale can be set before any texture is assigned.
void PropertySheet::SetTextureScale(int32_t name, float x, float y)
{
    TextureEnv& record = *TextureEntry(name).record;
    record.SetScale(x, y);
    WriteScaleOffset(record);
}

void PropertySheet::SetTextureOffset(int32_t name, float x, float y)
{
    TextureEnv& record = *TextureEntry(name).record;
    record.SetOffset(x, y);
    WriteScaleOffset(record);
}

void PropertySheet::SetTextureScaleOffsetComponent(int32_t name, int component, float value)
{
    TextureEnv& record = *TextureEntry(name).record;
    record.SetScaleOffsetComponent(component, value);
    WriteScaleOffset(record);
}

size_t PropertySheet::MemoryUsage() const
{
    return m_Names.size() + m_Offsets.size() + m_Values.size() + m_Flags.size() + 176;
}

namespace
{
// The value of a name with fallback; null when none is found (location then says why).
const uint8_t* LookupValue(const PropertySheet* first, const PropertySheet* second, int32_t name,
                           PropertyKind kind, PropertyLocation* location)
{
    // Handled apart from the search so that the location can tell "no name given" from "name not
    // found".
    if (name == -1)
    {
        *location = MakeLocation(kLocationNoName, -1);
        return nullptr;
    }
    int offset = -1;
    const PropertySheet* sheet = FindInSheets(first, second, name, kind, location, &offset);
    // The pointer leads into the sheet's own buffer and is valid only until that sheet grows or is
    // assigned to.
    return sheet != nullptr ? sheet->ValueAt(offset) : nullptr;
}
} // namespace

// Always fills the location, which must not be null. A built-in name never reaches the sheets,
// even when the device has no such position.
float LookupFloatProperty(const PropertySheet* first, const PropertySheet* second, const BuiltinParamValues& builtins,
                          int32_t name, PropertyLocation* location)
{
    if (IsBuiltinName(name))
    {
        const int position = BuiltinPosition(name);
        *location = MakeLocation(kLocationBuiltin, position);
        // Built-in floats have no table of their own; they are the x component of the built-in
        // vector at that position.
        return position < kBuiltinVectorCount ? builtins.vectors[position].x : 0.0f;
    }
    const uint8_t* value = LookupValue(first, second, name, kPropertyFloat, location);
    float result = 0.0f;
    if (value != nullptr)
        std::memcpy(&result, value, 4);
    return result;
}

// The answer points into a sheet, the built-in table or the zero constant, so copy it if it has to
// outlive a change to any of them.
const float* LookupVectorProperty(const PropertySheet* first, const PropertySheet* second,
                                  const BuiltinParamValues& builtins, int32_t name, PropertyLocation* location)
{
    if (IsBuiltinName(name))
    {
        const int position = BuiltinPosition(name);
        *location = MakeLocation(kLocationBuiltin, position);
        return position < kBuiltinVectorCount ? &builtins.vectors[position].x : kZeroVector;
    }
    const uint8_t* value = LookupValue(first, second, name, kPropertyVector, location);
    return value != nullptr ? reinterpret_cast<const float*>(value) : kZeroVector;
}

// Works like the vector lookup, except that a missing matrix gives the identity, which leaves what
// it multiplies unchanged.
const float* LookupMatrixProperty(const PropertySheet* first, const PropertySheet* second,
                                  const BuiltinParamValues& builtins, int32_t name, PropertyLocation* location)
{
    if (IsBuiltinName(name))
    {
        const int position = BuiltinPosition(name);
        *location = MakeLocation(kLocationBuiltin, position);
        return position < kBuiltinMatrixCount ? builtins.matrices[position].m_Data : kIdentity;
    }
    const uint8_t* value = LookupValue(first, second, name, kPropertyMatrix, location);
    return value != nullptr ? reinterpret_cast<const float*>(value) : kIdentity;
}

namespace
{
// One record per texture dimension 0-5, for names no sheet holds; made by the shader system's
// start-up hook.
TextureEnv* g_DefaultRecords = nullptr;

// A record that holds no texture, or one of another dimension than required, counts as absent, so
// the search can go on.
bool Usable(const TextureEnv* record, int requiredDimension)
{
    return record != nullptr && record->textureID != 0 &&
           (requiredDimension == kTexDimAny || static_cast<int>(record->dimension) == requiredDimension);
}

// The device's built-in record of a built-in texture name, when it holds a usable texture.
const TextureEnv* UsableBuiltin(int32_t name, int requiredDimension)
{
    // The kind bits must be exactly those of a texture; a built-in vector name is turned down
    // here, although IsBuiltinName accepts it.
    if ((static_cast<uint32_t>(name) & kBuiltinKindMask) != kBuiltinTextureBits || !HasGfxDevice())
        return nullptr;
    const int position = BuiltinPosition(name);
    if (position >= kBuiltinTextureCount)
        return nullptr;
    const TextureEnv* record = &CurrentGfxDevice().GetBuiltinParamValues().textures[position];
    return Usable(record, requiredDimension) ? record : nullptr;
}

void InitShaderSystemDefaultsHook(void*) { InitShaderSystemDefaults(); }
void CleanupShaderSystemDefaultsHook(void*) { CleanupShaderSystemDefaults(); }
StartupShutdownHook g_ShaderSystemHooks(&InitShaderSystemDefaultsHook, &CleanupShaderSystemDefaultsHook, 0);
} // namespace

PropertySheet* GlobalPropertySheet()
{
    GlobalShaderState* state = GetGlobalShaderState();
    return state != nullptr ? state->sheet : nullptr;
}

// Makes one default record for each dimension, with the dimension as its index. A second call does
// nothing, so records already handed out stay valid.
void InitShaderSystemDefaults()
{
    if (g_DefaultRecords != nullptr)
        return;
    g_DefaultRecords = static_cast<TextureEnv*>(OLVEX_MALLOC(kMemShader, sizeof(TextureEnv) * (kTexDimAny + 1)));
    for (int dimension = 0; dimension <= kTexDimAny; ++dimension)
        new (&g_DefaultRecords[dimension]) TextureEnv(dimension, nullptr);
}

void CleanupShaderSystemDefaults()
{
    OLVEX_FREE(kMemShader, g_DefaultRecords);
    g_DefaultRecords = nullptr;
}

// Never returns null: a dimension outside the array, such as -1, is treated as kTexDimAny.
const TextureEnv* DefaultTextureRecord(int dimension)
{
    // Before the shader system starts (tools without start-up) a constant stand-in answers.
    static const TextureEnv kAny(kTexDimAny, nullptr);
    if (dimension < 0 || dimension > kTexDimAny)
        dimension = kTexDimAny;
    return g_DefaultRecords != nullptr ? &g_DefaultRecords[dimension] : &kAny;
}

// Tries the first sheet's texture, then that property's built-in default texture, then the second
// sheet and finally the default record of the required dimension. The result is never null, so
// callers tell a real hit by the location.
const TextureEnv* LookupTextureProperty(const PropertySheet* first, const PropertySheet* second, int32_t name,
                                        int requiredDimension, PropertyLocation* location)
{
    if (name == -1)
    {
        *location = MakeLocation(kLocationNoName, -1);
        return DefaultTextureRecord(requiredDimension);
    }
    // A built-in name skips the sheets; if the device has no usable texture for it, the default
    // record answers.
    if (IsBuiltinName(name))
    {
        if (const TextureEnv* builtin = UsableBuiltin(name, requiredDimension))
        {
            *location = MakeLocation(kLocationBuiltin, BuiltinPosition(name));
            return builtin;
        }
    }
    else
    {
        const TextureEnv* record = first != nullptr ? first->FindTextureRecord(name) : nullptr;
        if (Usable(record, requiredDimension))
        {
            *location = MakeLocation(kLocationFirstSheet, first->FindTexture(name));
            return record;
        }
        // An empty property falls back to its default texture when that is a built-in one.
        if (record != nullptr && record->defaultTextureName != -1)
            if (const TextureEnv* builtin = UsableBuiltin(record->defaultTextureName, requiredDimension))
            {
                *location = MakeLocation(kLocationBuiltin, BuiltinPosition(record->defaultTextureName));
                return builtin;
            }
        // Reached also when the first sheet has the property but its texture is empty or of the
        // wrong dimension. The second sheet's own default texture name isn't consulted.
        record = second != nullptr ? second->FindTextureRecord(name) : nullptr;
        if (Usable(record, requiredDimension))
        {
            *location = MakeLocation(kLocationSecondSheet, second->FindTexture(name));
            return record;
        }
    }
    *location = MakeLocation(kLocationNotFound, -1);
    return DefaultTextureRecord(requiredDimension);
}

int32_t LookupBufferProperty(const PropertySheet* first, const PropertySheet* second, int32_t name,
                             PropertyLocation* location)
{
    if (name == -1)
    {
        *location = MakeLocation(kLocationNoName, -1);
        return 0;
    }
    // Only a set handle counts as found.
    const PropertySheet* sheets[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        const int offset = sheets[i] != nullptr ? sheets[i]->FindBuffer(name) : -1;
        int32_t handle = 0;
        if (offset != -1)
            std::memcpy(&handle, sheets[i]->ValueAt(offset), 4);
        // A handle of 0 in the first sheet doesn't hide the second sheet's: with 0 in the first
        // and 7 in the second the answer is 7.
        if (handle != 0)
        {
            *location = MakeLocation(i == 0 ? kLocationFirstSheet : kLocationSecondSheet, offset);
            return handle;
        }
    }
    *location = MakeLocation(kLocationNotFound, -1);
    return 0;
}

void WriteTimeAndColorSpaceBuiltins(const ShaderTimeInputs& inputs, BuiltinParamValues& builtins)
{
    const float t = inputs.time;
    const bool linear = inputs.linearColorSpace;
    const float pi = 3.14159265358979f;
    // The limits keep the reciprocals finite and moderate: a frame time of 0 counts as 0.005 and
    // gives 200, and a stall of 3 seconds counts as 0.2 and gives 5.
    const float d = std::clamp(inputs.deltaTime, 0.005f, 0.2f);
    const float s = std::clamp(inputs.smoothDeltaTime, 0.005f, 0.2f);
    const float b = linear ? 0.04000205f : 0.22092226f;
    // The values are matched to table positions by name, so the order of the rows doesn't matter.
    // At t = 2 "_Time" is 0.1, 2, 4, 6. The remainders in "_PiTime" stay below pi for times from 0
    // up: at t = 4 the first is about 0.858 and the second, from 8, about 1.717.
    const struct
    {
        const char* name;
        BuiltinVector value;
    } values[] = {
        {"_Time", {t * 0.05f, t, 2 * t, 3 * t}},
        {"_SinTime", {std::sin(t / 8), std::sin(t / 4), std::sin(t / 2), std::sin(t)}},
        {"_CosTime", {std::cos(t / 8), std::cos(t / 4), std::cos(t / 2), std::cos(t)}},
        {"_PiTime", {std::fmod(t, pi), std::fmod(2 * t, pi), std::fmod(3 * t, pi), std::fmod(4 * t, pi)}},
        {"olvex_DeltaTime", {d, 1 / d, s, 1 / s}},
        {"olvex_ColorSpaceGrey", linear ? BuiltinVector{0.21404114f, 0.21404114f, 0.21404114f, 0.5f}
                                        : BuiltinVector{0.5f, 0.5f, 0.5f, 0.5f}},
        {"olvex_ColorSpaceDouble", linear ? BuiltinVector{4.594794f, 4.594794f, 4.594794f, 2} : BuiltinVector{2, 2, 2, 2}},
        {"olvex_ColorSpaceDielectricSpec", {b, b, b, 1 - b}},
        {"olvex_ColorSpaceLuminance", linear ? BuiltinVector{0.03968192f, 0.45802179f, 0.00609654f, 1}
                                             : BuiltinVector{0.22f, 0.707f, 0.071f, 0}},
        {"olvex_LightGammaCorrectionConsts", linear ? BuiltinVector{0.78539819f, 0.15915494f, 8, 0.79788452f}
                                                    : BuiltinVector{0.57937318f, 0.02177416f, 97.005867f, 0.60024792f}},
    };
    for (const auto& v : values)
    {
        // A name that IsBuiltinVector doesn't know is skipped, and the other rows are still
        // written.
        int position = -1;
        if (IsBuiltinVector(v.name, &position))
            builtins.vectors[position] = v.value;
    }
}

// A negative time asks for the clock's time; zero or more is used as given. Without a clock a
// negative time becomes 0, and the zero frame times are later raised to 0.005. Without a device
// there is no table to write, so nothing happens.
void UpdateTimeAndColorSpaceBuiltins(float time)
{
    if (!HasGfxDevice())
        return;
    const TimeManager* clock = TimeManagerInstance();
    ShaderTimeInputs inputs = {time, 0.0f, 0.0f, CurrentColorSpace() == 1};
    if (clock != nullptr)
    {
        if (inputs.time < 0)
            inputs.time = static_cast<float>(clock->GetTime());
        inputs.deltaTime = clock->GetDeltaTime();
        inputs.smoothDeltaTime = clock->GetSmoothDeltaTime();
    }
    else if (inputs.time < 0)
        inputs.time = 0;
    WriteTimeAndColorSpaceBuiltins(inputs, CurrentGfxDevice().GetBuiltinParamValues());
}
} // namespace Tintlore

namespace
{
// The device counts sources from 1 (first sheet 1, second 2, built-in 3) and 0 for "none".
int DeviceSource(Tintlore::PropertyLocation location)
{
    const int source = Tintlore::LocationSource(location);
    // Relies on the first sheet, second sheet and built-in codes being the lowest, in that order;
    // the codes for "not found" and "no name" must lie above them to become 0.
    return source <= Tintlore::kLocationBuiltin ? source + 1 : 0;
}

const BuiltinParamValues& NoBuiltins()
{
    static const BuiltinParamValues kNone = {};
    return kNone;
}

// Without a device (tools, tests) built-in names read zero. Only a built-in name reads the
// device's values: sheet names, the common case per draw, skip asking the device.
const BuiltinParamValues& BuiltinsFor(int name)
{
    return Tintlore::IsBuiltinName(name) && HasGfxDevice() ? CurrentGfxDevice().GetBuiltinParamValues() : NoBuiltins();
}

// A null sheet set is allowed and acts like two missing sheets, which leaves only built-in names
// with a value.
float DeviceLookupFloat(const PropertySheetSet* sheets, int name, int* source)
{
    Tintlore::PropertyLocation location = 0;
    const float value = Tintlore::LookupFloatProperty(sheets ? sheets->first : nullptr, sheets ? sheets->second : nullptr,
                                                      BuiltinsFor(name), name, &location);
    *source = DeviceSource(location);
    return value;
}

// Copies a vector (4 floats) or a matrix (16) found by one of the pointer-answering lookups.
template <int Count, const float* (*Lookup)(const Tintlore::PropertySheet*, const Tintlore::PropertySheet*,
                                            const BuiltinParamValues&, int32_t, Tintlore::PropertyLocation*)>
void DeviceLookupFloats(const PropertySheetSet* sheets, int name, float* out, int* source)
{
    Tintlore::PropertyLocation location = 0;
    const float* value =
        Lookup(sheets ? sheets->first : nullptr, sheets ? sheets->second : nullptr, BuiltinsFor(name), name, &location);
    // Needs no null check, because both lookups fall back to a constant. Count must match what
    // Lookup points at: 4 floats for a vector, 16 for a matrix.
    std::memcpy(out, value, Count * sizeof(float));
    *source = DeviceSource(location);
}

// The device asks for any dimension; an empty record binds the default texture.
void DeviceLookupTexture(const PropertySheetSet* sheets, int name, TextureBindingRecord* out, int* source)
{
    Tintlore::PropertyLocation location = 0;
    // Works on a copy, so making the binding can't alter the sheet's record or a shared default.
    Tintlore::TextureEnv record = *Tintlore::LookupTextureProperty(
        sheets ? sheets->first : nullptr, sheets ? sheets->second : nullptr, name, kTexDimAny, &location);
    // The unit and sampler are read from the same structure that is filled, so the caller must set
    // them beforehand.
    record.MakeBinding(out->unit, out->sampler, out);
    *source = DeviceSource(location);
}
} // namespace

// Until this has run the device has no way into the sheets from here: it connects the lookups for
// floats, vectors, matrices and textures, in that order, and the replay of recorded parameter
// blocks.
void InstallPropertySheetLookups()
{
    SetPropertySheetLookups(PropertySheetLookups{&DeviceLookupFloat, &DeviceLookupFloats<4, &Tintlore::LookupVectorProperty>,
                                               &DeviceLookupFloats<16, &Tintlore::LookupMatrixProperty>,
                                               &DeviceLookupTexture});
    // The render thread rebuilds recorded parameter blocks as views over the stream's arrays.
    SetGfxParameterBlockReplay([](GfxDevice& device, const void* entries, int entryCount, const uint32_t* words,
                                  int wordCount) {
        // The casts only meet the constructor's parameter types. The block refers to the stream's
        // arrays, so it lives no longer than this call.
        const ShaderPropertyBlock block(static_cast<ShaderPropertyDesc*>(const_cast<void*>(entries)), size_t(entryCount),
                                        const_cast<uint32_t*>(words), size_t(wordCount));
        device.ApplyShaderParameterBlock(&block);
    });
}

// Passes a negative time to ask for the clock's, so the time built-ins hold usable values before
// the first regular update.
void InitShaderTime() { Tintlore::UpdateTimeAndColorSpaceBuiltins(-1.0f); }
