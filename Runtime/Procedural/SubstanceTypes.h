#pragma once
// The records procedural materials, their textures and the substance system share: input
// descriptions and values, output descriptions, the request a material hands to the worker, the
// output images the kit renders, the package data and the linked handle.
//
// Threads: a SubstanceRequest is a copy owned by one thread at a time (the main thread builds it,
// the worker works on it, the main thread takes it back). SubstancePackageData and
// SubstanceLinkedHandle are shared by reference count between the threads.

#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Services/Utility/ValueTypes.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

class Texture2D;
class ImageBuffer;

// A set as the serializers see it: an array typed "set", kept sorted and unique.
template <class T>
class StoredSet : public std::vector<T>
{
public:
    bool Contains(const T& value) const;
    void Insert(const T& value);
};
template <class T>
struct TransferArrayTraits<StoredSet<T>> : std::true_type
{
    using Element = T;
    static constexpr const char* kTypeName = "set";
};

struct SubstanceValue
{
    float scalar[4] = {};
    PPtr<Texture2D> texture;

    static const char* GetTypeString() { return "SubstanceValue"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar[0], "scalar[0]");
        transfer.Transfer(scalar[1], "scalar[1]");
        transfer.Transfer(scalar[2], "scalar[2]");
        transfer.Transfer(scalar[3], "scalar[3]");
        transfer.Transfer(texture, "texture");
    }
};

struct SubstanceEnumItem
{
    int32_t value = 0;
    std::string text;

    static const char* GetTypeString() { return "SubstanceEnumItem"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value, "value");
        transfer.Transfer(text, "text", 1);
    }
};

// Input flags.
enum SubstanceInputFlags : uint32_t
{
    kInputNeverHint = 1,
    kInputChanged = 2,
    kInputSendAsHint = 4,
    kInputApplyAgain = 8,
    kInputClamp = 0x10,
};

struct SubstanceInput
{
    std::string name, label, group, visibleIf;
    int32_t type = 0; // 7 enumeration, 8 texture, others numeric
    SubstanceValue value;
    int32_t internalType = 0;        // the kit's input type
    uint32_t internalIndex = 0;      // index in the linked graph
    uint32_t internalIdentifier = 0; // identifier in the package
    uint32_t linkedIdentifier = 0;   // after linking (run time)
    std::vector<std::string> componentLabels;
    float minimum = 0.0f, maximum = 0.0f, step = 0.0f;
    uint32_t flags = 0;
    StoredSet<uint32_t> alteredTexturesUID;
    std::vector<SubstanceEnumItem> enumValues;

    static const char* GetTypeString() { return "SubstanceInput"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name", 1);
        transfer.Transfer(label, "label", 1);
        transfer.Transfer(group, "group", 1);
        transfer.Transfer(visibleIf, "visibleIf", 1);
        transfer.Transfer(type, "type");
        transfer.Transfer(value, "value");
        transfer.Transfer(internalType, "internalType");
        transfer.Transfer(internalIndex, "internalIndex");
        transfer.Transfer(internalIdentifier, "internalIdentifier");
        transfer.Transfer(componentLabels, "componentLabels");
        transfer.Transfer(minimum, "minimum");
        transfer.Transfer(maximum, "maximum");
        transfer.Transfer(step, "step");
        transfer.Transfer(flags, "flags");
        transfer.Transfer(alteredTexturesUID, "alteredTexturesUID");
        transfer.Transfer(enumValues, "enumValues");
    }
};

// Components of a kit input type (0 for images and unsupported types).
int SubstanceComponentCount(int kitType);
bool IsSubstanceIntegerType(int kitType);
// The two inputs a link can bake in as constants.
inline bool IsSubstanceSizeOrSeed(const std::string& name) { return name == "$outputsize" || name == "$randomseed"; }

// The CPU copy (an ImageBuffer under "Substance", RGBA32, rows from the top) belongs to the request
// that read it: a copied request gets the texture ID only.
struct SubstanceInputImage
{
    InstanceID textureID = 0;
    SubstanceKit::ImageDesc desc{}; // its last two words: the CPU image and its pixel block
};
// Frees the CPU copy and clears the description.
void FreeSubstanceInputImage(SubstanceInputImage& image);

// Output flags of an output description.
enum SubstanceOutputFlags : int32_t
{
    kOutputOnDevice = 2,
    kOutputRepointSheet = 4,
};

// Upload states of a procedural texture.
enum ProceduralUploadState : int32_t
{
    kUploadNothing = 0,
    kUploadPlaceholder = 1,
    kUploadBaked = 3,
    kUploadGenerated = 4,
};

struct SubstanceOutputDesc
{
    InstanceID textureID = 0;
    int32_t type = 0;
    int32_t flags = 0;
    int32_t alphaSource = 0;
    int32_t selectionIdentifier = 0;
    int32_t kitFormat = 0;
    int32_t format = 0;
    bool alphaSourceIsGrayscale = true;
    bool alphaSourceIsInverted = false;
    int32_t mipmaps = 0;
    uint64_t substanceTextureUID = 0;
    uint64_t alphaSourceUID = 0;
    int32_t uploadState = kUploadNothing;
    bool hasOutput = false;
    int32_t usageMemo = 0;

    uint32_t PackageIdentifier() const { return static_cast<uint32_t>(substanceTextureUID >> 32); }
    uint32_t LinkedIdentifier() const { return static_cast<uint32_t>(substanceTextureUID); }
    void SetLinkedIdentifier(uint32_t id) { substanceTextureUID = (substanceTextureUID & ~0xFFFFFFFFull) | id; }
    uint32_t PackageAlphaSource() const { return static_cast<uint32_t>(alphaSourceUID >> 32); }
    uint32_t LinkedAlphaSource() const { return static_cast<uint32_t>(alphaSourceUID); }
    void SetLinkedAlphaSource(uint32_t id) { alphaSourceUID = (alphaSourceUID & ~0xFFFFFFFFull) | id; }
};

// One rendered output: pixels from OnMalloc, freed under label "Substance".
struct SubstanceOutputImage
{
    void* data = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t pixelFormat = 0;
    uint8_t channelOrder = 0;
    uint8_t mipCount = 0;
};
void FreeSubstanceOutputImage(SubstanceOutputImage& image);

// The compiled package a material instantiates, shared between the package asset and requests.
class SubstancePackageData : public ThreadSharedObject
{
public:
    explicit SubstancePackageData(const std::vector<uint8_t>& bytes);
    ~SubstancePackageData() override;

    const uint8_t* Bytes() const { return m_Bytes.data(); }
    uint32_t ByteCount() const { return static_cast<uint32_t>(m_Bytes.size()); }

    bool HasLinkedData(const std::string& name) const;
    // The stored block and its size (null when none).
    const uint8_t* GetLinkedData(const std::string& name) const;
    bool SaveLinkedData(const std::string& name, const uint8_t* data, size_t size);

    // Linking bookkeeping of one batch (worker only).
    bool pushedInBatch = false;
    std::set<std::string> pushedNames;

private:
    std::vector<uint8_t> m_Bytes;
    std::map<std::string, std::pair<uint8_t*, size_t>> m_Linked;
};

struct SubstanceLinkedHandle
{
    uint8_t* linkedData = nullptr;
    size_t linkedSize = 0;
    SubstanceKit::Handle* kitHandle = nullptr;
    std::atomic<int32_t> referenceCount{0};
    std::atomic<int32_t> usageCount{0};
    bool dataBelongsToPackage = false;
    int32_t activeLevel = 0;
    int32_t idleLevel = 4;

    void AddRef() { referenceCount.fetch_add(1); }
    // At zero: forgotten by the system, its kit handle released, its data freed, its record freed.
    void Release();
};

// Material flags.
enum ProceduralMaterialFlags : uint32_t
{
    kSubstanceAnimated = 0x4,
    kSubstanceOutputsNotCreated = 0x8,
    kSubstanceConstantSizeAndSeed = 0x20,
    kSubstanceGenerationAsked = 0x40,
    kSubstanceStoreLinkedData = 0x80,
    kSubstanceReloadedAll = 0x200,
    kSubstanceBroken = 0x800,
    kSubstanceReadable = 0x1000,
    kSubstanceHoldsUsage = 0x8000,
    kSubstanceCacheWritten = 0x10000,
    kSubstanceChangedAfterLoad = 0x20000,
};

// The state of a material that travels to the worker and back.
struct SubstanceRequest
{
    SubstanceRequest() = default;
    SubstanceRequest(const SubstanceRequest& other);
    SubstanceRequest& operator=(const SubstanceRequest& other);
    ~SubstanceRequest();

    InstanceID materialID = 0;
    SubstanceLinkedHandle* handle = nullptr;    // one reference held
    SubstancePackageData* packageData = nullptr; // one reference held
    std::string m_PrototypeName;
    uint32_t m_Flags = 0;
    std::vector<SubstanceInput> m_Inputs;
    std::vector<SubstanceInputImage> inputImages;
    std::vector<SubstanceOutputDesc> outputs;
    Hash128 m_Hash;
    int32_t m_LoadingBehavior = 1;

    void SetHandle(SubstanceLinkedHandle* newHandle);
    void SetPackageData(SubstancePackageData* data);
    SubstanceKit::Handle* KitHandle() const { return handle != nullptr ? handle->kitHandle : nullptr; }
    bool IsBroken() const { return (m_Flags & kSubstanceBroken) != 0; }
    SubstanceInput* FindInput(const char* name);

    // The generation run (worker; SubstanceGeneration.cpp). Compute answers whether outputs were
    // produced; altered and cached hold package output identifiers.
    bool Compute(std::map<InstanceID, SubstanceOutputImage>& currentOutputs);
    void ApplyInputs(bool& changed, int pass, std::set<uint32_t>& altered);
    void ApplyOutputs(bool& changed, int pass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached);
};

template <class T>
bool StoredSet<T>::Contains(const T& value) const
{
    for (const T& v : *this)
        if (v == value)
            return true;
    return false;
}

template <class T>
void StoredSet<T>::Insert(const T& value)
{
    auto it = this->begin();
    while (it != this->end() && *it < value)
        ++it;
    if (it == this->end() || *it != value)
        this->insert(it, value);
}
