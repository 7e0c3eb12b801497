#pragma once
// Tintlore::PropertySheet: shader property values by FastPropertyName. Entries are grouped by
// kind (float, vector, matrix, texture, buffer) in parallel arrays so a lookup scans only its
// kind's range; values live in one byte buffer that only grows at its end, so offsets stay
// valid when entries are inserted. Shared with the render thread through its reference count.
//
// Lookups fall back from the first sheet to the second (the global sheet) to the device's
// built-in values and report where the value came from as a location.
// Threads: written on the main thread; read on the render thread while referenced.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Rendering/Textures/TextureEnv.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/ThreadSharedObject.h"

#include <cstdint>

namespace Tintlore
{
enum PropertyKind
{
    kPropertyFloat = 0,
    kPropertyVector = 1,
    kPropertyMatrix = 2,
    kPropertyTexture = 3,
    kPropertyBuffer = 4,
    kPropertyKindCount = 5,
};

// Where a lookup found a value: the high word of a location.
enum PropertyLocationSource
{
    kLocationFirstSheet = 0,
    kLocationSecondSheet = 1,
    kLocationBuiltin = 2,
    kLocationNoName = 3,
    kLocationNotFound = 4,
};

// Low 32 bits: the value's byte offset in its sheet (a built-in's index; -1 when none);
// high 32 bits: the source above.
typedef uint64_t PropertyLocation;
inline PropertyLocation MakeLocation(int source, int32_t offset)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(source)) << 32) | static_cast<uint32_t>(offset);
}
inline int LocationSource(PropertyLocation location) { return static_cast<int>(location >> 32); }
inline int32_t LocationOffset(PropertyLocation location) { return static_cast<int32_t>(location & 0xFFFFFFFFu); }

// A texture entry's value: the sheet-owned record and the offsets of its companion vectors
// ("_ST", "_TexelSize", "_HDR").
struct TextureValue
{
    TextureEnv* record;
    int32_t stOffset;
    int32_t texelSizeOffset;
    int32_t decodeOffset;
};
static_assert(sizeof(TextureValue) == 24);

// What owns a sheet (a material): told when a value changes behind its back (a texture's own UV
// scale), so that it recomputes what it derives from the sheet.
class PropertySheetOwner
{
public:
    virtual void MarkPropertiesChanged() = 0;

protected:
    ~PropertySheetOwner() = default;
};

class PropertySheet : public ThreadSharedObject
{
public:
    explicit PropertySheet(MemoryLabel label);
    PropertySheet(MemoryLabel label, const PropertySheet& other);
    PropertySheet& operator=(const PropertySheet& other);
    ~PropertySheet() override;

    // Inserts a name at the end of its kind's range; the value goes to the end of the buffer at
    // its alignment. Answers the new, zeroed value.
    uint8_t* AddEntry(int32_t name, PropertyKind kind, int size, int alignment);

    void SetFloat(int32_t name, float value);
    void SetVector(int32_t name, const float value[4]);
    void SetMatrix(int32_t name, const float value[16]);
    // Creates the texture entry and its companion vectors on first use. With a texture: its id,
    // dimension, texel size and decode values (a dimension other than the declared one is
    // reported and assigned); without: the record is cleared.
    void SetTexture(int32_t name, const Texture* texture);
    // As SetTexture, with the user scale and offset set first.
    void SetTextureWithScaleOffset(int32_t name, const Texture* texture, const float scale[2], const float offset[2]);
    // A raw device texture id (2D, no dimension check); 0 clears the record.
    void SetTextureFromId(int32_t name, TextureID id, int width, int height, float texelWidth, float texelHeight,
                          float uvScaleX, float uvScaleY);
    void SetTextureScale(int32_t name, float x, float y);
    void SetTextureOffset(int32_t name, float x, float y);
    void SetTextureScaleOffsetComponent(int32_t name, int component, float value);
    // The record of a texture entry, null when the sheet has none.
    TextureEnv* FindTextureRecord(int32_t name) const;
    // Rewrites a record's "_ST" vector at its offset.
    void WriteScaleOffset(const TextureEnv& record);
    void MarkColor(int entry) { m_Flags[static_cast<size_t>(entry)] |= 1; }

    // Index among all entries, or -1.
    int FindEntry(int32_t name) const;
    // The entry of the name among the kind's entries, -1 when it has none.
    int FindEntryOfKind(int32_t name, PropertyKind kind) const;
    int OffsetAt(int entry) const { return m_Offsets[static_cast<size_t>(entry)]; }
    uint8_t* MutableValueAt(int offset) { return m_Values.data() + offset; }
    // Value offsets, or -1.
    int FindOfKind(int32_t name, PropertyKind kind) const;
    int FindFloat(int32_t name) const { return FindOfKind(name, kPropertyFloat); }
    int FindVector(int32_t name) const { return FindOfKind(name, kPropertyVector); }
    int FindMatrix(int32_t name) const { return FindOfKind(name, kPropertyMatrix); }
    int FindTexture(int32_t name) const { return FindOfKind(name, kPropertyTexture); }
    int FindBuffer(int32_t name) const { return FindOfKind(name, kPropertyBuffer); }

    int RangeStart(int kind) const { return m_RangeStart[kind]; }
    int EntryCount() const { return m_RangeStart[kPropertyKindCount]; }
    int32_t NameAt(int entry) const { return m_Names[static_cast<size_t>(entry)]; }
    uint8_t FlagsAt(int entry) const { return m_Flags[static_cast<size_t>(entry)]; }
    const uint8_t* ValueAt(int offset) const { return m_Values.data() + offset; }
    size_t MemoryUsage() const;

    PropertySheetOwner* owner = nullptr; // the material that owns the sheet, if any

private:
    uint8_t* FindOrAdd(int32_t name, PropertyKind kind, int size);
    TextureValue& TextureEntry(int32_t name);
    int SetTextureCompanion(int32_t name, const char* suffix, const float value[4]);
    void FreeTextureRecords();
    // The record, texel-size and decode vectors of an assignment (the "_ST" vector is the caller's).
    void AssignTexture(int32_t name, const TextureValue& value, const Texture* texture);
    void AttachCopiedRecords();

    int32_t m_RangeStart[kPropertyKindCount + 1] = {};
    dynamic_array<int32_t> m_Names;
    dynamic_array<int32_t> m_Offsets;
    dynamic_array<uint8_t> m_Values;
    dynamic_array<uint8_t> m_Flags;
};

// Lookups with fallback: first sheet, then second (may be null), then the built-in values.
float LookupFloatProperty(const PropertySheet* first, const PropertySheet* second, const BuiltinParamValues& builtins,
                          int32_t name, PropertyLocation* location);
const float* LookupVectorProperty(const PropertySheet* first, const PropertySheet* second,
                                  const BuiltinParamValues& builtins, int32_t name, PropertyLocation* location);
const float* LookupMatrixProperty(const PropertySheet* first, const PropertySheet* second,
                                  const BuiltinParamValues& builtins, int32_t name, PropertyLocation* location);
// A built-in name answers the device's record; an empty property of the first sheet its built-in
// default texture; no texture found: the default record of the required dimension, location
// "not found". A record answers only when it holds a texture of the required dimension (5: any).
const TextureEnv* LookupTextureProperty(const PropertySheet* first, const PropertySheet* second, int32_t name,
                                        int requiredDimension, PropertyLocation* location);
// The global shader state's sheet, the second sheet of every pass; null outside its hooks.
PropertySheet* GlobalPropertySheet();
// The shader system's start-up and shutdown (a start-up hook of order 0): the default texture
// records, one per dimension 0-5.
void InitShaderSystemDefaults();
void CleanupShaderSystemDefaults();
const TextureEnv* DefaultTextureRecord(int dimension);

int32_t LookupBufferProperty(const PropertySheet* first, const PropertySheet* second, int32_t name,
                             PropertyLocation* location);

// The inputs of the time and colour-space built-ins; t below 0 means "use the clock".
struct ShaderTimeInputs
{
    float time;
    float deltaTime;
    float smoothDeltaTime;
    bool linearColorSpace;
};
void WriteTimeAndColorSpaceBuiltins(const ShaderTimeInputs& inputs, BuiltinParamValues& builtins);
// Reads the time manager and the colour space and writes the current device's built-ins.
void UpdateTimeAndColorSpaceBuiltins(float time);
} // namespace Tintlore

// The sheets a pass reads: its own, then the global one.
struct PropertySheetSet
{
    const Tintlore::PropertySheet* first;
    const Tintlore::PropertySheet* second;
};

// Installs the sheet lookups into the device's parameter preparation.
void InstallPropertySheetLookups();
// Engine start-up's shader-time service: the built-ins from the current clock.
void InitShaderTime();
