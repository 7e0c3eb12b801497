/*
 * Implements the ownership rules behind the records that travel between the main thread and the
 * worker. A request holds one counted reference each to its handle and package data, taken and
 * dropped through its two setters, so copying or destroying a request keeps the counts balanced.
 * Pixel blocks and CPU input images have a single owner instead and are freed explicitly.
 */
#include "Runtime/Procedural/SubstanceTypes.h"

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Services/Logging/Logging.h"

#include <cstring>

int SubstanceComponentCount(int kitType)
{
    switch (kitType)
    {
    case 0: case 1: case 2: case 3: return kitType + 1;
    case 4: return 1;
    // Types 8, 9 and 10 give 2, 3 and 4 components; type 4 is the one-component integer.
    case 8: case 9: case 10: return kitType - 6;
    default: return 0;
    }
}

bool IsSubstanceIntegerType(int kitType) { return kitType == 4 || (kitType >= 8 && kitType <= 10); }

// Nulling the pointer makes a second call on the same record harmless, but the struct copies by
// value, so only one of its copies may be freed.
void FreeSubstanceOutputImage(SubstanceOutputImage& image)
{
    if (image.data != nullptr)
        LabelFree(image.data, kMemSubstance);
    image.data = nullptr;
}

// ---------------------------------------------------------------- package data

SubstancePackageData::SubstancePackageData(const std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}

SubstancePackageData::~SubstancePackageData()
{
    for (auto& entry : m_Linked)
        LabelFree(entry.second.first, kMemSubstance);
}

bool SubstancePackageData::HasLinkedData(const std::string& name) const { return m_Linked.count(name) != 0; }

// The pointer stays valid as long as the package data lives, because a stored block is never
// replaced or removed before the destructor.
const uint8_t* SubstancePackageData::GetLinkedData(const std::string& name) const
{
    const auto found = m_Linked.find(name);
    return found != m_Linked.end() ? found->second.first : nullptr;
}

bool SubstancePackageData::SaveLinkedData(const std::string& name, const uint8_t* data, size_t size)
{
    if (HasLinkedData(name))
    {
        OLVEX_WARNING("Trying to save linked substance data to a package that already has it");
        return false;
    }
    uint8_t* block = static_cast<uint8_t*>(
        LabelAllocEx(size, 32, kMemSubstance, kAllocReturnNullOnFailure, __FILE__, __LINE__));
    if (block == nullptr)
    {
        OLVEX_WARNING("Could not allocate memory for a Substance package linked data");
        return false;
    }
    std::memcpy(block, data, size);
    m_Linked.emplace(name, std::make_pair(block, size));
    return true;
}

// ---------------------------------------------------------------- linked handle

void SubstanceLinkedHandle::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this call dropped the last
    // reference.
    if (referenceCount.fetch_sub(1) != 1)
        return;
    if (SubstanceSystem* system = SubstanceSystemInstance())
    {
        system->ForgetHandle(this);
        system->ReleaseKitHandle(kitHandle);
    }
    else if (kitHandle != nullptr)
        SubstanceKit::ReleaseHandle(kitHandle);
    // Package-owned data is left alone here; the package data's destructor frees its own blocks.
    if (!dataBelongsToPackage && linkedData != nullptr)
        LabelFree(linkedData, kMemSubstance);
    this->~SubstanceLinkedHandle();
    LabelFree(this, kMemSubstance);
}

// ---------------------------------------------------------------- request

void FreeSubstanceInputImage(SubstanceInputImage& image)
{
    if (auto* buffer = static_cast<ImageBuffer*>(image.desc.image))
        OLVEX_DELETE(buffer, kMemSubstance);
    // The texture ID survives the reset, so the image can be read again from the same texture.
    const InstanceID textureID = image.textureID;
    image = SubstanceInputImage();
    image.textureID = textureID;
}

SubstanceRequest::SubstanceRequest(const SubstanceRequest& other) { *this = other; }

SubstanceRequest& SubstanceRequest::operator=(const SubstanceRequest& other)
{
    if (this == &other)
        return *this;
    materialID = other.materialID;
    SetHandle(other.handle);
    SetPackageData(other.packageData);
    m_PrototypeName = other.m_PrototypeName;
    m_Flags = other.m_Flags;
    m_Inputs = other.m_Inputs;
    for (SubstanceInputImage& image : inputImages)
        FreeSubstanceInputImage(image);
    inputImages.resize(other.inputImages.size());
    // Only the ID is copied: sharing the CPU image pointer would make both requests free the same
    // buffer.
    for (size_t i = 0; i < inputImages.size(); ++i)
        inputImages[i].textureID = other.inputImages[i].textureID;
    outputs = other.outputs;
    m_Hash = other.m_Hash;
    m_LoadingBehavior = other.m_LoadingBehavior;
    return *this;
}

SubstanceRequest::~SubstanceRequest()
{
    for (SubstanceInputImage& image : inputImages)
        FreeSubstanceInputImage(image);
    SetHandle(nullptr);
    SetPackageData(nullptr);
}

void SubstanceRequest::SetHandle(SubstanceLinkedHandle* newHandle)
{
    // The new reference is taken before the old one is dropped; otherwise setting the same handle
    // again at count 1 would destroy it.
    if (newHandle != nullptr)
        newHandle->AddRef();
    if (handle != nullptr)
        handle->Release();
    handle = newHandle;
}

void SubstanceRequest::SetPackageData(SubstancePackageData* data)
{
    if (data != nullptr)
        data->AddRef();
    if (packageData != nullptr)
        packageData->Release(kMemSubstance);
    packageData = data;
}

// Returns the first match or null; the pointer aims into m_Inputs and dies when that vector is
// reassigned or resized.
SubstanceInput* SubstanceRequest::FindInput(const char* name)
{
    for (SubstanceInput& input : m_Inputs)
        if (input.name == name)
            return &input;
    return nullptr;
}
