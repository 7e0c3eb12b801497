#pragma once
// Felt materials made as a loaded file would make them (the procedural tests and the generation
// benchmark): a package, two output textures (colour and normal, one mip) and the felt's inputs,
// woken after load. Main thread; the objects made are appended to the caller's list.

#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Tools/DataWriter/FeltPackage.h"

#include <cstring>
#include <vector>

struct FeltOptions
{
    int loadingBehavior = 1;
    uint32_t flags = 0;
    int log2Size = 3; // 8 x 8 outputs keep the runs short
    int seed = 1;
    int format = 1;   // RAW
    bool withPackage = true;
    bool damagedPackage = false;
    bool withImages = false;
    const char* prototype = "felt"; // "baize": the package's second graph (identifiers + 100)
    int hashByte = -1;               // the first byte of m_Hash; -1: the material's instance id
    const char* extraInput = nullptr; // a float input the package does not have
    bool alphaFromNormal = false; // the colour output's alpha from the normal output (type 2)
    bool alphaInverted = false;
    SubstanceArchive* package = nullptr;
};

namespace FeltMaterial
{
template <class T>
T* Produce()
{
    T* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault));
    Object::AssignNewInstanceID(object);
    object->ResetToDefaults();
    return object;
}
} // namespace FeltMaterial

// The material over options.package (none: a material without its package).
inline ProceduralMaterial* MakeFeltMaterial(const FeltOptions& options, std::vector<Object*>& objects)
{
    ProceduralMaterial* material = FeltMaterial::Produce<ProceduralMaterial>();
    material->SetObjectName("felt");
    objects.push_back(material);
    const unsigned offset = std::strcmp(options.prototype, "baize") == 0 ? FeltPackage::kSecondGraphOffset : 0;
    const uint32_t outputs[2] = {FeltPackage::kColorOutput + offset, FeltPackage::kNormalOutput + offset};
    for (int i = 0; i < 2; ++i)
    {
        ProceduralTexture* texture = FeltMaterial::Produce<ProceduralTexture>();
        texture->SetObjectName(i == 0 ? "felt colour" : "felt normal");
        SubstanceOutputDesc& desc = texture->GetOutputDescForWriting();
        desc.substanceTextureUID = static_cast<uint64_t>(outputs[i]) << 32;
        desc.type = i + 1;
        desc.format = options.format;
        desc.mipmaps = 1;
        if (i == 0 && options.alphaFromNormal)
        {
            desc.alphaSource = 2;
            desc.alphaSourceIsInverted = options.alphaInverted;
        }
        texture->SetMaterial(material);
        texture->AwakeAfterLoad(0);
        objects.push_back(texture);
        material->GetTextures().push_back(PPtr<ProceduralTexture>(texture));
    }
    material->SetPackage(options.package);
    SubstanceRequest& request = material->GetRequest();
    request.m_PrototypeName = options.prototype;
    request.m_Flags = options.flags;
    request.m_LoadingBehavior = options.loadingBehavior;
    request.m_Hash.bytes[0] = static_cast<uint8_t>(options.hashByte >= 0 ? options.hashByte : material->GetInstanceID());
    auto input = [&](const char* name, uint32_t id, int type, int internalType, float v0, float v1, float v2) {
        request.m_Inputs.push_back(FeltPackage::StoredInput(name, id + offset, type, internalType, v0, v1, v2, outputs));
    };
    const float size = static_cast<float>(options.log2Size);
    input("$outputsize", FeltPackage::kOutputSizeInput, 0, SubstanceKit::kInputInteger2, size, size, 0);
    input("$randomseed", FeltPackage::kRandomSeedInput, 0, SubstanceKit::kInputInteger1, static_cast<float>(options.seed), 0, 0);
    input("tint", FeltPackage::kTintInput, 0, SubstanceKit::kInputFloat3, 0.2f, 0.6f, 0.3f);
    if (options.withImages)
    {
        input("pattern", FeltPackage::kFirstImageInput, 8, SubstanceKit::kInputImage, 0, 0, 0);
        input("mask", FeltPackage::kFirstImageInput + 1, 8, SubstanceKit::kInputImage, 0, 0, 0);
    }
    if (options.extraInput != nullptr)
        input(options.extraInput, 99 - offset, 0, SubstanceKit::kInputFloat1, 0, 0, 0);
    material->AwakeAfterLoad(0);
    return material;
}
