#pragma once
// ProceduralMaterial (class 185): a material whose textures the procedural kit computes from a
// package (SubstanceArchive, class 184) and named inputs. It owns its output textures, its inputs
// and a SubstanceRequest, the state copied to the substance system whenever the package must be
// linked or the outputs generated.
//
// Serialized form (class version 3): the material's fields, m_Width, m_Height, m_GenerateMipmaps
// (aligned), m_Textures, m_Flags, m_LoadingBehavior, m_SubstancePackage, m_Inputs,
// m_PrototypeName (aligned), m_AnimationUpdateRate, m_Hash. Stored nodes of version 2 or lower
// hold m_MaximumSize in place of m_Width and m_Height.
//
// Threads: main thread only; the worker sees copies. Failures: a missing package or output
// texture marks the material broken (flag 0x800) without a message; a broken material ignores
// input changes and is never queued.

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Procedural/SubstanceTypes.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <type_traits>
#include <vector>

class ProceduralTexture;

// The package asset: the compiled graphs of a package, as bytes of the kit's format.
class SubstanceArchive : public NamedObject
{
public:
    static constexpr int kClassID = kClassID_SubstanceArchive;
    SubstanceArchive(int memoryLabel, ObjectCreationMode mode);
    ~SubstanceArchive() override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "SubstanceArchive"; }
    OLVEX_DECLARE_SERIALIZE

    // Made on first use from the stored bytes; one reference is the archive's.
    SubstancePackageData* GetPackageData();
    void SetPackageBytes(const std::vector<uint8_t>& bytes);
    const std::vector<uint8_t>& GetPackageBytes() const { return m_PackageBytes; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PackageBytes, "m_PackageData");
        transfer.Align();
    }

private:
    std::vector<uint8_t> m_PackageBytes;
    SubstancePackageData* m_PackageData = nullptr;
};

class ProceduralMaterial : public Material
{
public:
    static constexpr int kClassID = kClassID_ProceduralMaterial;
    ProceduralMaterial(int memoryLabel, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    OLVEX_DECLARE_SERIALIZE

    void RebuildTextures();
    // value: four components; texture: the texture instance id of a texture input.
    void SetInputValue(SubstanceInput& input, const float value[4], InstanceID texture = 0);
    bool SetInputByName(const char* name, const float value[4], InstanceID texture = 0);
    void UpdateAnimation(float now);
    void DropGenerationState();
    ProceduralMaterial* Clone();
    void ApplyRequest(const SubstanceRequest& request);
    static void ReloadAll(bool unload, bool reload);

    SubstanceRequest& GetRequest() { return m_Request; }
    const SubstanceRequest& GetRequest() const { return m_Request; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    int GetPendingGenerations() const { return m_PendingGenerations; }
    void AddPendingGenerations(int delta) { m_PendingGenerations += delta; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    bool IsBroken() const { return m_Request.IsBroken(); }
    void MarkBroken() { m_Request.m_Flags |= kSubstanceBroken; }
    void SetPackage(SubstanceArchive* package) { m_SubstancePackage = PPtr<SubstanceArchive>(package); }
    void SetAnimationUpdateRate(int milliseconds) { m_AnimationUpdateRate = milliseconds; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void BindOutputs();
    void FillAlphaSourceIdentifiers();
    void CreateOutputTextures();
    void SetFlagOnEveryInput(uint32_t flag);

    int32_t m_PendingGenerations = 0;
    PPtr<SubstanceArchive> m_SubstancePackage;
    int32_t m_Width = 9;
    int32_t m_Height = 9;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    SubstanceRequest m_Request;
    int32_t m_AnimationUpdateRate = 42;
    float m_LastAnimationTime = 0.0f;
};

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Material::Transfer(transfer);
    transfer.SetVersion(3);
    constexpr bool kRemap = std::is_same_v<TransferFunction, ReferenceRemapSerializer>;
    if constexpr (kRemap)
    {
        transfer.Transfer(m_Textures, "m_Textures");
        transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
        for (SubstanceInput& input : m_Request.m_Inputs)
            transfer.Transfer(input.value.texture, "texture");
        m_Request.m_Flags &= ~kSubstanceChangedAfterLoad;
        return;
    }
    bool oldForm = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadSerializer>)
        oldForm = transfer.IsStoredVersionAtMost(2);
    if (oldForm)
    {
        int32_t maximumSize = -1;
        transfer.Transfer(maximumSize, "m_MaximumSize");
        if (maximumSize != -1)
            m_Width = m_Height = maximumSize;
    }
    else
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
    }
    transfer.Transfer(m_GenerateMipmaps, "m_GenerateMipmaps");
    transfer.Align();
    transfer.Transfer(m_Textures, "m_Textures");
    transfer.Transfer(m_Request.m_Flags, "m_Flags");
    if (transfer.IsReading())
        m_Request.m_LoadingBehavior = static_cast<int32_t>(m_Request.m_Flags & 1);
    transfer.Transfer(m_Request.m_LoadingBehavior, "m_LoadingBehavior");
    transfer.Transfer(m_SubstancePackage, "m_SubstancePackage");
    transfer.Transfer(m_Request.m_Inputs, "m_Inputs");
    transfer.Transfer(m_Request.m_PrototypeName, "m_PrototypeName", 1);
    transfer.Transfer(m_AnimationUpdateRate, "m_AnimationUpdateRate");
    transfer.Transfer(m_Request.m_Hash, "m_Hash");
    if (transfer.IsReading())
    {
        m_Request.m_Flags &= ~(1u | kSubstanceChangedAfterLoad);
        if (m_Request.m_PrototypeName.empty())
            m_Request.m_PrototypeName = GetObjectName();
    }
}

// Registers the procedural classes' factories and installs the engine hooks that reach the
// substance system (player loop, loading, texture reloads, material copies).
void PublishProceduralClasses();
