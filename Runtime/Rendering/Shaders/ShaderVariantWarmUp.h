#pragma once
// Shader variant warm-up: each listed variant of a ShaderVariantCollection is made
// current once and draws one zero-area triangle, so that the driver compiles its
// programs at load time instead of in the first frame that needs them.
//
// Threads: main thread only (it drives the device and the global keyword set).
// Failures: a missing shader, an unknown pass or a device that cannot draw skips the
// variants concerned; nothing is reported.
//
// Stored form of a ShaderVariantCollection (class 200): the named object's fields, then
// "m_Variants", a "vector" of "ShaderVariant" {PPtr<Shader> "m_Shader", string "m_Keywords"
// (keyword names separated by blanks), int "m_PassType"}. Reading rebuilds the per-shader lists
// (keyword names the process does not know yet are created); the warmed-up flag is not stored.

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Shader;

static_assert(sizeof(ShaderKeywordSet) == 16);

struct ShaderVariantRecord
{
    ShaderKeywordSet keywords;
    int32_t passType;
    int32_t reserved;
};
static_assert(sizeof(ShaderVariantRecord) == 24, "records are 24 bytes apart");

// Pass types above this cannot be warmed up.
constexpr int kLastWarmablePassType = 11;

enum ShaderPassKind
{
    kShaderPassNormal = 0,
    kShaderPassUse = 1,
    kShaderPassGrab = 2,
};

struct ParsedShaderPass
{
    int passType;
    int kind;
};

struct ParsedSubShader
{
    int lod;
    std::vector<ParsedShaderPass> passes;
};

struct ParsedShaderDescription
{
    std::vector<ParsedSubShader> subShaders;
};

// What the warm-up asks of the shader system: the shader's parsed description, the
// level-of-detail limit, the global keyword set, applying a pass and the vertex
// declaration for the channels it reads.
class ShaderWarmUpServices
{
public:
    virtual ~ShaderWarmUpServices() = default;
    // Null when the reference is dead or the shader has no parsed description.
    virtual const ParsedShaderDescription* FindParsedShader(InstanceID shader) = 0;
    virtual int ShaderLodLimit() = 0;
    virtual ShaderKeywordSet& GlobalShaderKeywordSet() = 0;
    // Sets the pass's state and programs for the current keywords; false when the pass
    // yields no channel record (a grab pass).
    virtual bool ApplyPass(InstanceID shader, int subShader, int pass, uint32_t* channelMask) = 0;
    virtual VertexDeclaration* GetVertexDeclaration(uint32_t channelMask) = 0;
};

// The shader services of this process; null until the shader system registers them.
ShaderWarmUpServices* GetShaderWarmUpServices();
void SetShaderWarmUpServices(ShaderWarmUpServices* services);
// The shader system's services (ShaderVariantWarmUpServices.cpp), installed with the shader
// class: descriptions from each shader's runtime model, passes applied with its default values.
void InstallShaderWarmUpServices();
void UninstallShaderWarmUpServices();

// One stored variant: the shader, its keyword names and the pass type.
struct StoredShaderVariant
{
    PPtr<Shader> m_Shader;
    std::string m_Keywords;
    int32_t m_PassType = 0;

    static const char* GetTypeString() { return "ShaderVariant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_Keywords, "m_Keywords");
        transfer.Transfer(m_PassType, "m_PassType");
    }
};

class ShaderVariantCollection : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_ShaderVariantCollection;
    typedef std::map<InstanceID, std::vector<ShaderVariantRecord>> ShaderMap;
    typedef void (*VariantCallback)(InstanceID shader, int subShader, int pass, const ShaderVariantRecord& record,
                                    DynamicVBO* vbo, DynamicVBOChunk* chunk);

    ShaderVariantCollection(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ShaderVariantCollection"; }

    OLVEX_DECLARE_SERIALIZE
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        // Walks that neither read nor write (type trees, reference remapping) see the variants
        // and give them back, remapped.
        std::vector<StoredShaderVariant> stored;
        if (!transfer.IsReading())
            stored = StoredVariants();
        transfer.Transfer(stored, "m_Variants");
        if (!transfer.IsWriting())
            SetStoredVariants(stored);
    }

    void AddVariant(InstanceID shader, const ShaderVariantRecord& record) { m_Shaders[shader].push_back(record); }
    size_t GetShaderCount() const { return m_Shaders.size(); }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Once per loaded collection; later calls do nothing.
    void WarmUp();
    // Calls back for every variant that has an ordinary pass to warm.
    void ForEachVariant(VariantCallback callback, DynamicVBO* vbo, DynamicVBOChunk* chunk);

private:
    std::vector<StoredShaderVariant> StoredVariants() const;
    void SetStoredVariants(const std::vector<StoredShaderVariant>& stored);

    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};

// The class registration of ShaderVariantCollection.
void PublishShaderVariantCollectionClass();

// A chunk of three zeroed 60-byte vertices released for drawing; null when the device
// draws nothing or has no space.
DynamicVBO* AcquireWarmUpTriangle(DynamicVBOChunk* chunk);
