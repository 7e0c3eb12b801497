#pragma once
// GPU programs: the program blob kinds and which device takes which, the factory behind device
// slot 46, the GpuProgram base, the parameter list of a program (GpuProgramParameters) with the
// writing of parameter values into a flat buffer, and the splitting of a combined GLSL source.
//
// Blobs start with their kind ("!!GLES3", "metal_vs", ...). The backends register the builders
// of their program classes; a device without one gets no program.
// Threads: the thread that owns the device. Failures: no program (null), with the messages below.

#include "Runtime/Device/BuiltinParams.h"
#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class GfxDevice;
class GpuProgramParameters;

class GpuProgram
{
public:
    virtual ~GpuProgram() = default;
    // Binds the program with the values written by GpuProgramParameters::PrepareValues.
    virtual void ApplyGpuProgram(const GpuProgramParameters& parameters, const uint8_t* values) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }
    // For what the device cannot run although the program built (more samplers than units).
    void MarkNotSupported() { m_NotSupported = true; }

    int GetProgramKind() const { return m_ProgramKind; }

protected:
    int32_t m_ProgramKind = -1;
    bool m_NotSupported = false;
    bool m_SecondFlag = false;
    uint32_t m_Reserved = 0;
};

struct GpuUsedNames;

struct GpuProgramCreationRecord
{
    GpuProgramCreationRecord() = default;
    ~GpuProgramCreationRecord();
    GpuProgramCreationRecord(const GpuProgramCreationRecord&) = delete;
    GpuProgramCreationRecord& operator=(const GpuProgramCreationRecord&) = delete;

    GpuProgramParameters* MakeParameters();
    ChannelBindingMask* MakeChannelMask();

    GpuProgramParameters* parameters = nullptr;
    ChannelBindingMask* channels = nullptr;
    // Not owned: the pass's record of the names its programs read; the device adds the names of
    // the parameters it finds in the program (null: nothing is recorded).
    GpuUsedNames* usedNames = nullptr;
    std::string shaderName;
};

// Where a property value came from (1-4); 0 when no sheet has it.
enum PropertySourceKind
{
    kPropertySourceNone = 0,
};

// How parameter values are read from the property sheets. The shader system installs the lookups;
// until then every value reads as zero with no source.
struct PropertySheetLookups
{
    float (*lookupFloat)(const PropertySheetSet* sheets, int nameId, int* sourceKind);
    void (*lookupVector)(const PropertySheetSet* sheets, int nameId, float* out4, int* sourceKind);
    void (*lookupMatrix)(const PropertySheetSet* sheets, int nameId, float* out16, int* sourceKind);
    void (*lookupTexture)(const PropertySheetSet* sheets, int nameId, TextureBindingRecord* out, int* sourceKind);
};
void SetPropertySheetLookups(const PropertySheetLookups& lookups);
const PropertySheetLookups& GetPropertySheetLookups();

// Records where sheet values were written so later frames can refresh them in place. Answers
// false when a value cannot be recorded.
class GpuParameterRecorder
{
public:
    virtual ~GpuParameterRecorder() = default;
    virtual bool Record(int nameId, int byteOffset, int valueKind, int sourceKind) = 0;
};

struct GpuValueParameter
{
    int32_t nameId;
    int32_t index;
    int32_t arraySize;
    int32_t type;
    uint8_t rows, columns, isMatrix;
};

struct GpuTextureParameter
{
    int32_t nameId, index, samplerIndex, dimension;
};

struct GpuBufferParameter
{
    int32_t nameId, index, a, b;
};

// An image a program writes: the unit its texture is bound at as a random-write image.
struct GpuImageParameter
{
    int32_t nameId, unit;
};

struct GpuLookupEntry
{
    int32_t nameId;
    int16_t blockIndex;
    uint16_t recordIndex;
};

// A constant buffer of a program: firstInt holds its name id and tenthInt its size in bytes.
// bindPoint is the binding the program's text gives the buffer, -1 when it gives none; the
// OpenGL ES device binds each block at its own index instead.
struct GpuConstantBlock
{
    std::vector<GpuValueParameter> values;
    int32_t firstInt = 0;
    int32_t tenthInt = 0;
    int32_t bindPoint = -1;
};

// The used ordinary names of a set of programs with their byte count.
struct GpuUsedNames
{
    std::vector<int32_t> names;
    int32_t byteCount = 0;
};

class GpuProgramParameters
{
public:
    GpuProgramParameters();

    void AddVectorParam(const char* name, int index, int type, int columns, int blockIndex, GpuUsedNames* used);
    void AddMatrixParam(const char* name, int index, int type, int rows, int columns, int blockIndex,
                        GpuUsedNames* used);
    void AddTextureParam(const char* name, int index, int samplerIndex, int dimension, GpuUsedNames* used);
    void AddBufferParam(const char* name, int index, int a, int b, GpuUsedNames* used);
    void AddImageParam(const char* name, int unit, GpuUsedNames* used);
    // Constant blocks are added before their values.
    int AddConstantBlock(int firstInt, int tenthInt, int bindPoint = -1);

    void MakeReady();
    const GpuValueParameter* FindParam(int nameId, int* blockIndex);
    const GpuTextureParameter* FindTextureParam(int nameId, int samplerIndex) const;

    // Writes every value (matrix 68 bytes: int 16 + 16 floats; vector 16; one-column vector the
    // float and three zeros), then one texture binding per texture, one int per buffer and the
    // texture id of each image (0 when the sheets name none).
    uint8_t* PrepareValues(const PropertySheetSet* sheets, uint8_t* out, const uint8_t* bufferStart,
                           GpuParameterRecorder* recorder, bool* failed);
    const TextureBindingRecord* BindTextures(GfxDevice& device, int stage, const TextureBindingRecord* records) const;

    const std::vector<GpuValueParameter>& Values() const { return m_Values; }
    const std::vector<GpuTextureParameter>& Textures() const { return m_Textures; }
    const std::vector<GpuBufferParameter>& Buffers() const { return m_Buffers; }
    const std::vector<GpuImageParameter>& Images() const { return m_Images; }
    int32_t PerDrawLocation(int index) const { return m_PerDraw[index].location; }
    // The constant block holding a per-draw matrix as name id | size << 16; 0 for a plain uniform.
    int32_t PerDrawBlockKey(int index) const { return m_PerDraw[index].blockInfo; }
    const std::vector<GpuConstantBlock>& ConstantBlocks() const { return m_Blocks; }
    int32_t ValuesSize() const { return m_ValuesSize; }
    bool IsReady() const { return m_State == kReady; }

private:
    enum State { kChanged = 1, kReady = 2 };
    void NoteAdded(int nameId, int size, GpuUsedNames* used);
    std::vector<GpuValueParameter>& BlockValues(int blockIndex);

    std::vector<GpuValueParameter> m_Values;
    std::vector<GpuLookupEntry> m_Lookup;
    std::vector<GpuTextureParameter> m_Textures;
    std::vector<GpuBufferParameter> m_Buffers;
    std::vector<GpuImageParameter> m_Images;
    std::vector<GpuConstantBlock> m_Blocks;
    struct PerDraw
    {
        int32_t location;
        uint16_t rows, columns;
        int32_t blockInfo;
    } m_PerDraw[kBuiltinPerDrawMatrixCount];
    int32_t m_ValuesSize = 0;
    int32_t m_State = kChanged;
};

// Builders the backends register for their program classes; `text` follows the kind prefix (the
// whole blob for Metal).
typedef GpuProgram* (*GpuProgramBuilder)(const char* text, GpuProgramCreationRecord& record);
void SetGlslProgramBuilder(GpuProgramBuilder builder);
void SetMetalProgramBuilder(GpuProgramBuilder builder);

GpuProgram* CreateGpuProgram(const std::string& blob, GpuProgramCreationRecord& record);
bool IsGpuProgramUnsupported(const char* blob);

// The bodies of every "#ifdef <keyword>" block (nesting counted) concatenated; `remainder` gets
// the source without them.
std::string ExtractDefineBlock(const char* keyword, const std::string& source, std::string* remainder);
bool IsArrayParamName(const char* name, int length, int arraySize, bool* endsWithZeroIndex);
