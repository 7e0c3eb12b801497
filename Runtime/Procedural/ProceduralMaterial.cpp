// ProceduralMaterial and SubstanceArchive: loading, binding the outputs, input values, time
// animation, copies for renderers, taking back finished requests, and the reload of every
// procedural material.

#include "Runtime/Procedural/ProceduralMaterial.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Persistence/PreloadManager.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceSystem.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <cmath>
#include <cstring>

// Each material keeps a SubstanceRequest holding its input values, package data, handle and output
// descriptions, and the code here prepares that request, hands the material to the SubstanceSystem
// and takes the result back through ApplyRequest. Awake binds the request to the archive's shared
// package data and to the output textures, then queues a generation for the behaviours that want
// one at load. Later changes go in two steps: SetInputValue stores and flags a value, and
// RebuildTextures queues the work. Whatever drops the link, through DropGenerationState, must set
// the package data again before queueing a new one. The system may not exist, so it is looked up
// and tested at each use.
OLVEX_IMPLEMENT_SERIALIZE(SubstanceArchive)
OLVEX_IMPLEMENT_SERIALIZE(ProceduralMaterial)

// ---------------------------------------------------------------- SubstanceArchive

SubstanceArchive::SubstanceArchive(int memoryLabel, ObjectCreationMode mode) : NamedObject(memoryLabel, mode) {}

SubstanceArchive::~SubstanceArchive()
{
    if (m_PackageData != nullptr)
        m_PackageData->Release(kMemSubstance);
}

// Built from the bytes at the first call and then kept, so all materials bound to this archive get
// the same object until SetPackageBytes replaces the bytes.
SubstancePackageData* SubstanceArchive::GetPackageData()
{
    if (m_PackageData == nullptr)
        m_PackageData = OLVEX_NEW(SubstancePackageData, kMemSubstance)(m_PackageBytes);
    return m_PackageData;
}

void SubstanceArchive::SetPackageBytes(const std::vector<uint8_t>& bytes)
{
    m_PackageBytes = bytes;
    if (m_PackageData != nullptr)
        m_PackageData->Release(kMemSubstance);
    // Null makes the next GetPackageData build from the new bytes. A material bound earlier keeps
    // what its request was given until SetPackageData is called on that request again.
    m_PackageData = nullptr;
}

// ---------------------------------------------------------------- ProceduralMaterial

namespace
{
// Behaviours 4 and 5 record in the request that an input changed after loading, see SetInputValue.
bool UsesOutputCache(int loadingBehavior) { return loadingBehavior == 4 || loadingBehavior == 5; }
// Behaviours 0 and 5 queue nothing at awake. Note that 5 is in both groups.
bool IsLazy(int loadingBehavior) { return loadingBehavior == 0 || loadingBehavior == 5; }
} // namespace

ProceduralMaterial::ProceduralMaterial(int memoryLabel, ObjectCreationMode mode) : Material(memoryLabel, mode) {}

ProceduralMaterial::~ProceduralMaterial() = default; // the request releases its handle and package data

// The destructor does not tell the system anything, so the material has to be forgotten here,
// while it is still whole.
void ProceduralMaterial::ReleaseOnMainThread()
{
    Material::ReleaseOnMainThread();
    DropGenerationState();
}

// The order matters: BindOutputs fills the output descriptions that FillAlphaSourceIdentifiers
// completes, and both come before the request is queued.
void ProceduralMaterial::AwakeAfterLoad(int awakeMode)
{
    Material::AwakeAfterLoad(awakeMode);
    m_Request.materialID = GetInstanceID();
    BindOutputs();
    FillAlphaSourceIdentifiers();
    SubstanceSystem* system = SubstanceSystemInstance();
    const int behavior = m_Request.m_LoadingBehavior;
    // A broken material is never queued, so it waits for no generation either.
    if (behavior != 0 && behavior != 3 && behavior != 5 && !IsBroken())
    {
        // Awake starts the count afresh, whereas RebuildTextures adds to it.
        m_PendingGenerations = 1;
        if (system != nullptr)
            system->QueueGeneration(*this, false);
    }
    if (system != nullptr)
        system->TrackAnimated(*this);
}

// Brings the request in line with the package, the image inputs and m_Textures. Called at awake,
// for a clone, and again once a clone has textures of its own.
void ProceduralMaterial::BindOutputs()
{
    SubstanceArchive* package = m_SubstancePackage;
    if (package == nullptr)
    {
        // A reference that resolves to nothing is replaced by an empty one. Only behaviour 3 can
        // go on without a package; any other marks the material broken and leaves the inputs and
        // outputs untouched.
        m_SubstancePackage = PPtr<SubstanceArchive>();
        if (m_Request.m_LoadingBehavior != 3)
        {
            MarkBroken();
            return;
        }
    }
    else
        m_Request.SetPackageData(package->GetPackageData());

    // Counts image inputs only, so it differs from the position in m_Inputs: with inputs float,
    // image, float, image, the two images fill inputImages 0 and 1.
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Request.m_Inputs)
    {
        if (input.internalType != SubstanceKit::kInputImage)
            continue;
        if (imageIndex >= m_Request.inputImages.size())
            m_Request.inputImages.emplace_back();
        Object* texture = static_cast<Texture2D*>(input.value.texture);
        if (texture == nullptr)
            input.value.texture = PPtr<Texture2D>();
        m_Request.inputImages[imageIndex++].textureID = texture != nullptr ? texture->GetInstanceID() : 0;
    }

    // outputs runs parallel to m_Textures, index for index; ApplyRequest relies on this when it
    // hands descriptions back.
    m_Request.outputs.resize(m_Textures.size());
    if (m_Textures.empty())
        MarkBroken();
    for (size_t i = 0; i < m_Textures.size(); ++i)
    {
        ProceduralTexture* texture = m_Textures[i];
        if (texture == nullptr)
        {
            // The first missing texture ends the binding: the entries after it are neither
            // refreshed nor linked to this material.
            m_Textures[i] = PPtr<ProceduralTexture>();
            m_Request.outputs[i] = SubstanceOutputDesc();
            MarkBroken();
            break;
        }
        m_Request.outputs[i] = texture->GetOutputDesc();
        // A texture that already has a material keeps it. A fresh clone still lists its source's
        // textures, and without this test it would take them over.
        if (texture->GetMaterialLink() == nullptr)
            texture->SetMaterial(this);
    }
}

void ProceduralMaterial::FillAlphaSourceIdentifiers()
{
    for (SubstanceOutputDesc& output : m_Request.outputs)
    {
        // A zero upper half means the identifier is incomplete; one already completed is left
        // alone, so a second run does not alter it.
        if (output.alphaSource == 0 || (output.alphaSourceUID >> 32) != 0)
            continue;
        for (const SubstanceOutputDesc& source : m_Request.outputs)
            if (source.type == output.alphaSource)
            {
                // The upper 32 bits come from the source output, the lower 32 stay. With a source
                // UID of 0x0000000500000002 and a stored 0x3 the result is 0x0000000500000003. The
                // first output of the matching type wins; without a match the value stays as it
                // was.
                output.alphaSourceUID = (source.substanceTextureUID & ~0xFFFFFFFFull) | (output.alphaSourceUID & 0xFFFFFFFFull);
                break;
            }
    }
}

void ProceduralMaterial::SetFlagOnEveryInput(uint32_t flag)
{
    for (SubstanceInput& input : m_Request.m_Inputs)
        input.flags |= flag;
}

// Queues a generation, except for a clone's first rebuild, which makes the clone's own textures
// and queues a link instead.
void ProceduralMaterial::RebuildTextures()
{
    ++m_PendingGenerations;
    if ((m_Request.m_Flags & kSubstanceOutputsNotCreated) != 0)
    {
        CreateOutputTextures();
        return;
    }
    if (IsInPlayMode() && m_Request.m_LoadingBehavior == 3)
        return;
    if (SubstanceSystem* system = SubstanceSystemInstance())
        system->QueueGeneration(*this, false);
}

void ProceduralMaterial::CreateOutputTextures()
{
    // Cleared first, so that the textures are made once and later rebuilds take the ordinary path.
    m_Request.m_Flags &= ~kSubstanceOutputsNotCreated;
    if (IsInPlayMode() && m_Request.m_LoadingBehavior == 3)
        return;
    // Until now the entries were the source's textures; each is passed on as the model for its
    // replacement.
    for (PPtr<ProceduralTexture>& entry : m_Textures)
        entry = PPtr<ProceduralTexture>(ProceduralTexture::CreateForMaterial(*this, entry));
    SetFlagOnEveryInput(kInputApplyAgain);
    // The request still describes the old textures, so it must be bound again before the link is
    // queued.
    BindOutputs();
    if (IsLazy(m_Request.m_LoadingBehavior))
        m_Request.m_Flags |= kSubstanceGenerationAsked;
    if (SubstanceSystem* system = SubstanceSystemInstance())
        system->QueueLink(*this);
}

// Stores a value after fitting it to the input's type and bounds; it generates nothing by itself,
// so the caller follows with RebuildTextures, as UpdateAnimation does. All four floats of value
// are read, even for an input with fewer components. A broken material ignores the call.
void ProceduralMaterial::SetInputValue(SubstanceInput& input, const float value[4], InstanceID texture)
{
    if (IsBroken())
        return;
    float components[4] = {value[0], value[1], value[2], value[3]};
    const int count = SubstanceComponentCount(input.internalType);
    if (input.type == 7 && !input.enumValues.empty())
    {
        // An enum input skips the rounding and clamping below. A value not in the list falls back
        // to the first item: with items 0, 2 and 5, a 3 becomes 0.
        const int chosen = static_cast<int>(components[0]);
        bool known = false;
        for (const SubstanceEnumItem& item : input.enumValues)
            known = known || item.value == chosen;
        if (!known)
            components[0] = static_cast<float>(input.enumValues[0].value);
    }
    else
    {
        const bool integer = IsSubstanceIntegerType(input.internalType);
        for (int c = 0; c < count; ++c)
        {
            if (integer)
            {
                // Rounded, then clamped to the integral bounds.
                float v = std::trunc(components[c] + 0.5f);
                // The bounds are truncated too, so the result stays whole: 2.6 rounds to 3, and a
                // maximum of 2.9 then brings it down to 2.
                if ((input.flags & kInputClamp) != 0)
                    v = std::fmin(std::fmax(v, std::trunc(input.minimum)), std::trunc(input.maximum));
                components[c] = v;
            }
            else if ((input.flags & kInputClamp) != 0)
                components[c] = std::fmin(std::fmax(components[c], input.minimum), input.maximum);
        }
    }
    bool changed = false;
    if (input.type == 8)
    {
        // Input type 8 takes the texture and ignores the floats; setting it counts as a change
        // even when the texture is the same.
        input.value.texture = PPtr<Texture2D>(texture);
        changed = true;
    }
    else if (std::memcmp(input.value.scalar, components, sizeof(components)) != 0)
    {
        // The comparison covers the bytes of all four components, including those beyond the
        // input's own count.
        std::memcpy(input.value.scalar, components, sizeof(components));
        changed = true;
    }
    if (changed)
    {
        input.flags |= kInputChanged;
        if (UsesOutputCache(m_Request.m_LoadingBehavior))
            m_Request.m_Flags |= kSubstanceChangedAfterLoad;
    }
    // Depends on the input's name and the flag, not on whether the value differed. The flag is
    // cleared inside, so a second size or seed change is an ordinary input change.
    if ((m_Request.m_Flags & kSubstanceConstantSizeAndSeed) != 0 && IsSubstanceSizeOrSeed(input.name))
    {
        // Both are constants of the link: a new value needs a new link.
        m_Request.m_Flags &= ~kSubstanceConstantSizeAndSeed;
        DropGenerationState();
        // DropGenerationState has just cleared the package data, which the new link needs. It also
        // flagged every input to be applied again, since the new handle knows none of the values.
        if (SubstanceArchive* package = m_SubstancePackage)
            m_Request.SetPackageData(package->GetPackageData());
        if (SubstanceSystem* system = SubstanceSystemInstance())
            system->QueueLink(*this);
    }
}

// False means only that no input has this name; true does not promise that the value was taken, as
// a broken material ignores it.
bool ProceduralMaterial::SetInputByName(const char* name, const float value[4], InstanceID texture)
{
    SubstanceInput* input = m_Request.FindInput(name);
    if (input == nullptr)
        return false;
    SetInputValue(*input, value, texture);
    return true;
}

void ProceduralMaterial::UpdateAnimation(float now)
{
    const int rate = m_AnimationUpdateRate;
    if (rate <= 0)
        return;
    // The rate is in milliseconds and now in seconds: with a rate of 100 and a last update at 2.0,
    // the next comes after 2.1. A clock that went backwards updates at once; otherwise the
    // animation would stand still until the old time was passed again.
    if (now < m_LastAnimationTime || now > m_LastAnimationTime + static_cast<float>(rate) / 1000.0f)
    {
        m_LastAnimationTime = now;
        const float time[4] = {now, 0, 0, 0};
        SetInputByName("$time", time);
        RebuildTextures();
    }
}

void ProceduralMaterial::DropGenerationState()
{
    // The system lets go of the material first, while the request still has its handle and package
    // data.
    if (SubstanceSystem* system = SubstanceSystemInstance())
        system->ForgetMaterial(*this);
    m_Request.SetHandle(nullptr);
    m_Request.SetPackageData(nullptr);
    m_Request.m_Flags &= ~kSubstanceHoldsUsage;
    SetFlagOnEveryInput(kInputApplyAgain);
}

// Copies the procedural side only; the properties of the Material base are not copied here. The
// copy shares the package data and, until its first rebuild, the source's textures.
ProceduralMaterial* ProceduralMaterial::Clone()
{
    ProceduralMaterial* copy = NewEngineObject<ProceduralMaterial>(4, kMemBaseObject);
    copy->m_SubstancePackage = m_SubstancePackage;
    copy->m_Request.m_PrototypeName = m_Request.m_PrototypeName;
    copy->m_Width = m_Width;
    copy->m_Height = m_Height;
    copy->m_GenerateMipmaps = m_GenerateMipmaps;
    copy->m_Textures = m_Textures;
    copy->m_AnimationUpdateRate = m_AnimationUpdateRate;
    copy->m_Request.m_Inputs = m_Request.m_Inputs;
    copy->m_Request.SetPackageData(m_Request.packageData);
    copy->m_Request.m_LoadingBehavior = m_Request.m_LoadingBehavior;
    // Must be the copy's own identifier, not the source's.
    copy->m_Request.materialID = copy->GetInstanceID();
    // Its own outputs and its own link, made at its first rebuild.
    copy->m_Request.m_Flags = (m_Request.m_Flags & ~(kSubstanceConstantSizeAndSeed | kSubstanceStoreLinkedData |
                                                     kSubstanceOutputsNotCreated)) |
                              kSubstanceStoreLinkedData | kSubstanceOutputsNotCreated;
    copy->BindOutputs();
    return copy;
}

void ProceduralMaterial::ApplyRequest(const SubstanceRequest& request)
{
    // Saved before the assignment below, which replaces the whole request, flags and outputs
    // included. Values are matched by index, so the order of the inputs must not change while a
    // request is away.
    std::vector<SubstanceValue> values;
    values.reserve(m_Request.m_Inputs.size());
    for (const SubstanceInput& input : m_Request.m_Inputs)
        values.push_back(input.value);
    m_Request = request;
    // Values set while the request was away win over the copy's.
    for (size_t i = 0; i < m_Request.m_Inputs.size() && i < values.size(); ++i)
        m_Request.m_Inputs[i].value = values[i];
    // The texture keeps its own flags and upload state; the material's copy follows it, so that
    // a later run knows which outputs were uploaded before.
    for (size_t i = 0; i < m_Request.outputs.size() && i < m_Textures.size(); ++i)
        if (ProceduralTexture* texture = m_Textures[i])
        {
            texture->ApplyOutputDesc(m_Request.outputs[i]);
            m_Request.outputs[i] = texture->GetOutputDesc();
        }
}

// Unloading and reloading can be asked for separately or together. Blocks until the pending work
// is done.
void ProceduralMaterial::ReloadAll(bool unload, bool reload)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    FindObjectsOfClass(kClassID, materials, true);
    SubstanceSystem* system = SubstanceSystemInstance();
    if (materials.empty() || system == nullptr)
        return;
    // No generation may still be running when the textures are released below.
    system->WaitForPendingWork();
    for (Object* object : materials)
    {
        ProceduralMaterial& material = *static_cast<ProceduralMaterial*>(object);
        bool prevented = false;
        if (unload)
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry)
                {
                    const int state = texture->GetOutputDesc().uploadState;
                    // Only baked or generated textures can be released. One in another state keeps
                    // this material from being reloaded in this call, though its other textures
                    // may already be released.
                    if (state == kUploadBaked || state == kUploadGenerated)
                        texture->ReleaseUploaded();
                    else
                        prevented = true;
                }
        material.m_Request.m_Flags |= kSubstanceReloadedAll;
        if (!reload || prevented)
            continue;
        if (material.m_Request.m_LoadingBehavior == 3)
        {
            // Behaviour 3 does not generate, so its textures are uploaded again as they are.
            for (PPtr<ProceduralTexture>& entry : material.m_Textures)
                if (ProceduralTexture* texture = entry)
                    texture->UploadToDevice();
        }
        else
        {
            // Without the flag, inputs whose values did not change would not be marked for
            // applying.
            material.SetFlagOnEveryInput(kInputApplyAgain);
            material.RebuildTextures();
        }
    }
    // The rebuilds queued above are finished before the caller goes on.
    system->WaitForPendingWork();
}

// ---------------------------------------------------------------- registration

namespace
{
void UpdateProceduralMaterials()
{
    if (SubstanceSystem* system = SubstanceSystemInstance())
        system->Update(false);
}
bool ProceduralIsProcessing()
{
    SubstanceSystem* system = SubstanceSystemInstance();
    return system != nullptr && system->HasPendingWork();
}
// Fits the hook's signature; the argument is ignored, and loading drives the same update as the
// player loop.
void ProceduralPreloadUpdate(bool) { UpdateProceduralMaterials(); }
// A loading step the substance system takes when it exists.
template <void (SubstanceSystem::*Step)()>
void OnSubstanceSystem()
{
    // The step is a template argument, so each instance is a plain function whose address fits a
    // hook.
    if (SubstanceSystem* system = SubstanceSystemInstance())
        (system->*Step)();
}
// The cast is unchecked: the caller must pass a procedural material.
Material* CloneProcedural(Material& source) { return static_cast<ProceduralMaterial&>(source).Clone(); }
} // namespace

void PublishProceduralClasses()
{
    PublishClassCallbacks(kClassID_SubstanceArchive, &ProduceObject<SubstanceArchive>, sizeof(SubstanceArchive), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_ProceduralMaterial, &ProduceObject<ProceduralMaterial>, sizeof(ProceduralMaterial),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_ProceduralTexture, &ProduceObject<ProceduralTexture>, sizeof(ProceduralTexture),
                          nullptr, nullptr, nullptr);
    // The hooks look the system up at each call, so they can be installed before it exists.
    GetPlayerLoopServices().updateProceduralMaterials = &UpdateProceduralMaterials;
    GetTextureReloadHooks().reloadProceduralMaterials = &ProceduralMaterial::ReloadAll;
    GetMaterialCopyHooks().cloneProcedural = &CloneProcedural;
    LoadingServiceHooks& loading = GetLoadingServiceHooks();
    loading.proceduralIsProcessing = &ProceduralIsProcessing;
    loading.proceduralUpdate = &ProceduralPreloadUpdate;
    loading.proceduralAddPendingLoad = &OnSubstanceSystem<&SubstanceSystem::AddPendingLoad>;
    loading.proceduralLoadIntegrated = &OnSubstanceSystem<&SubstanceSystem::LoadIntegrated>;
}
