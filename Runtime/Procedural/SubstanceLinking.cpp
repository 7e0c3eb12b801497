// Linking and packing: the materials queued since the last batch are linked into one block by
// the kit's linker (renumbering colliding identifiers, shuffling the outputs into their channel
// layout, baking size and seed where asked), and one linked handle serves them all.
// Worker thread only; failures are logged from here and mark the request broken.

#include "Runtime/Procedural/SubstanceSystem.h"
#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>

namespace
{
// The request being pushed, for the collision callback (valid during one PackSubstances).
SubstanceRequest* g_CurrentRequest = nullptr;


// The linker reports a renumbered identifier here: kind 0 for an output, kind 1 for an input.
// Matching goes by the package's own identifiers, not the linked ones, so one rename cannot feed
// another. If output 100 becomes 205, the output with package identifier 100 gets linked
// identifier 205, and outputs taking their alpha from 100 get 205 as linked alpha source.
void LinkerCollisionCallback(unsigned kind, unsigned oldIdentifier, unsigned newIdentifier)
{
    SubstanceRequest* request = g_CurrentRequest;
    if (request == nullptr)
        return;
    if (kind == 0)
    {
        for (SubstanceOutputDesc& output : request->outputs)
        {
            if (output.PackageIdentifier() == oldIdentifier)
                output.SetLinkedIdentifier(newIdentifier);
            if (output.PackageAlphaSource() == oldIdentifier)
                output.SetLinkedAlphaSource(newIdentifier);
        }
    }
    else if (kind == 1)
    {
        for (SubstanceInput& input : request->m_Inputs)
            if (input.internalIdentifier == oldIdentifier)
            {
                input.linkedIdentifier = newIdentifier;
                break;
            }
    }
}

// Owns one linker context and one handle for the length of a scope. Create stops at the first
// failing step and the destructor releases whatever was made by then, handle before context, so
// callers can simply return.
struct Linker
{
    SubstanceKit::LinkerContext* context = nullptr;
    SubstanceKit::LinkerHandle* handle = nullptr;

    bool Create()
    {
        return SubstanceKit::CreateLinkerContext(&context, 65537, 27) == 0 &&
               SubstanceKit::SetLinkerCallback(context, 4, &LinkerCollisionCallback) == 0 &&
               SubstanceKit::CreateLinkerHandle(&handle, context) == 0;
    }
    ~Linker()
    {
        if (handle != nullptr)
            SubstanceKit::ReleaseLinkerHandle(handle);
        if (context != nullptr)
            SubstanceKit::ReleaseLinkerContext(context);
    }
};

void MarkBroken(SubstanceRequest* request) { request->m_Flags |= kSubstanceBroken; }
void MarkAllBroken(const std::vector<SubstanceRequest*>& requests)
{
    for (SubstanceRequest* request : requests)
        MarkBroken(request);
}

// Inputs whose package identifiers are still 0 learn them from a link of the package alone.
bool LearnInputIdentifiers(SubstanceRequest& request, SubstanceKit::Context* kitContext)
{
    Linker linker;
    const unsigned char* data = nullptr;
    size_t size = 0;
    SubstanceKit::Handle* kitHandle = nullptr;
    if (!linker.Create() || request.packageData == nullptr ||
        substanceLinkerHandlePushAssemblyMemory(linker.handle, request.packageData->Bytes(),
                                                request.packageData->ByteCount()) != 0)
        return false;
    // Every output of the package selected, so the link has something to serialise.
    for (const SubstanceOutputDesc& output : request.outputs)
        substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select, output.PackageIdentifier());
    if (substanceLinkerHandleLink(linker.handle, &data, &size) != 0 ||
        substanceHandleInit(&kitHandle, kitContext, data, size, nullptr) != 0)
        return false;
    // internalIndex counts within this package-only link; PackSubstances later replaces it with
    // the position in the shared block. An input whose description cannot be read keeps the
    // identifier it had.
    SubstanceKit::InputDesc desc;
    for (SubstanceInput& input : request.m_Inputs)
        if (SubstanceKit::GetInputDesc(kitHandle, input.internalIndex, &desc) == 0)
            input.internalIdentifier = desc.identifier;
    SubstanceKit::ReleaseHandle(kitHandle);
    return true;
}

int KitFormatCode(int kitFormat)
{
    switch (kitFormat)
    {
    case 10: return 1;
    case 12: return 17;
    case 32: case 33: return 7;
    case 34: return 11;
    default: return 0;
    }
}

// Replaces each output by a shuffled one whose four channels are picked from linked outputs, and
// stores the new identifier. The first linker error ends the loop and its code is returned, 0
// meaning success; outputs handled before it keep their new identifiers.
unsigned ShuffleOutputs(SubstanceKit::LinkerHandle* linker, std::vector<SubstanceOutputDesc>& outputs,
                        std::vector<SubstanceInput>& inputs)
{
    for (SubstanceOutputDesc& output : outputs)
    {
        const unsigned linked = output.LinkedIdentifier();
        output.selectionIdentifier = static_cast<int32_t>(linked);
        SubstanceKit::ChannelDescription description{};
        const bool argb = output.kitFormat == 5;
        // Destinations run red, green, blue, alpha and are mapped to slots here. With kitFormat 5
        // alpha comes first: destination 3 goes to slot 0 and destination 0 to slot 1. Otherwise
        // slot and destination agree.
        const int position[4] = {argb ? 1 : 0, argb ? 2 : 1, argb ? 3 : 2, argb ? 0 : 3};
        auto set = [&](int destination, unsigned source, int channel, float a, float b) {
            description.channels[position[destination]] = {source, channel, a, b};
        };
        if (output.usageMemo == 3)
        {
            // The pair (0, 1) passes a channel unchanged and (1, 0) inverts it, as the inverted
            // alpha below shows. Here channel 1 goes inverted to the three colour destinations,
            // and channel 0 goes to alpha as it is.
            description.weights = true;
            for (int c = 0; c < 3; ++c)
                set(c, linked, 1, 1.0f, 0.0f);
            set(3, linked, 0, 0.0f, 1.0f);
        }
        else if (output.usageMemo == 4)
        {
            description.weights = true;
            set(0, linked, 0, 0.0f, 1.0f);
            set(1, linked, 1, 1.0f, 0.0f);
            set(2, linked, 2, 0.0f, 1.0f);
            set(3, linked, 3, 0.0f, 1.0f);
        }
        else
        {
            const bool inverted = output.alphaSourceIsInverted;
            description.weights = inverted;
            for (int c = 0; c < 3; ++c)
                set(c, linked, c, 0.0f, 1.0f);
            // Alpha comes from another output when one is named and linked, else from the output
            // itself. This loop does not change linked alpha sources, so they still name the
            // unshuffled output even if that output was handled earlier. A grayscale source is
            // read from channel 0, others from channel 3.
            const unsigned alpha = output.alphaSource != 0 && output.LinkedAlphaSource() != 0 ? output.LinkedAlphaSource() : linked;
            set(3, alpha, output.alphaSourceIsGrayscale ? 0 : 3, inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
        }
        unsigned fresh = 0;
        if (const unsigned code = SubstanceKit::LinkerShuffleOutput(linker, &fresh, KitFormatCode(output.kitFormat),
                                                                    output.mipmaps, 2, description))
            return code;
        output.SetLinkedIdentifier(fresh);
        // An input that alters the alpha source now alters this output too: with output 200 taking
        // its alpha from 100, inputs that list 100 get 200 added.
        if (output.alphaSource != 0)
            for (SubstanceInput& input : inputs)
                if (input.alteredTexturesUID.Contains(output.PackageAlphaSource()))
                    input.alteredTexturesUID.Insert(output.PackageIdentifier());
    }
    return 0;
}
} // namespace

void PackSubstances(std::vector<SubstanceRequest*>& list)
{
    if (list.empty())
        return;
    SubstanceSystem* system = SubstanceSystemInstance();
    Linker linker;
    if (system == nullptr || !linker.Create())
    {
        OLVEX_ERROR("Failed to initialize substance linker");
        MarkAllBroken(list);
        return;
    }
    std::vector<SubstanceRequest*> batch;
    for (SubstanceRequest* request : list)
    {
        if (request->IsBroken() || request->m_LoadingBehavior == 3)
            continue;
        // Set before any push, because the collision callback writes renamed identifiers into this
        // request.
        g_CurrentRequest = request;
        for (SubstanceOutputDesc& output : request->outputs)
            output.SetLinkedIdentifier(output.PackageIdentifier());
        if (!request->m_Inputs.empty() && request->m_Inputs[0].internalIdentifier == 0 &&
            !LearnInputIdentifiers(*request, system->KitContext()))
        {
            OLVEX_ERROR_OBJECT(request->materialID, "Failed to initialize substance linker");
            MarkBroken(request);
            continue;
        }
        // Copied after the learning step and before the push: earlier the identifiers could still
        // be 0, later the copy would overwrite the callback's renames.
        for (SubstanceInput& input : request->m_Inputs)
            input.linkedIdentifier = input.internalIdentifier;
        for (SubstanceOutputDesc& output : request->outputs)
            output.SetLinkedAlphaSource(output.PackageAlphaSource());
        SubstancePackageData* package = request->packageData;
        if (package == nullptr)
        {
            OLVEX_ERROR_OBJECT(request->materialID, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
            MarkBroken(request);
            continue;
        }
        // One instance of the package's graphs per material of a prototype already pushed.
        if (!package->pushedInBatch || package->pushedNames.count(request->m_PrototypeName) != 0)
        {
            // With materials of prototypes A, B and A from one package, the first A pushes, B
            // shares that instance, and the second A pushes again because its name is already in
            // pushedNames; the linker then renames what collides.
            if (substanceLinkerHandlePushAssemblyMemory(linker.handle, package->Bytes(), package->ByteCount()) != 0)
            {
                OLVEX_ERROR_OBJECT(request->materialID, "Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)");
                MarkBroken(request);
                continue;
            }
        }
        package->pushedInBatch = true;
        package->pushedNames.insert(request->m_PrototypeName);
        if (const unsigned code = ShuffleOutputs(linker.handle, request->outputs, request->m_Inputs))
        {
            OLVEX_ERROR_OBJECT(request->materialID, "Failed to pack substance (ShuffleOutputs, %d)", static_cast<int>(code));
            MarkBroken(request);
            continue;
        }
        if ((request->m_Flags & kSubstanceConstantSizeAndSeed) != 0)
            for (SubstanceInput& input : request->m_Inputs)
            {
                if (!IsSubstanceSizeOrSeed(input.name))
                    continue;
                // Values are truncated towards zero: 9.7 becomes 9 and -1.5 becomes -1. A refused
                // input ends the loop but does not mark the request broken.
                int32_t values[4];
                for (int c = 0; c < 4; ++c)
                    values[c] = static_cast<int32_t>(std::trunc(input.value.scalar[c]));
                if (SubstanceKit::LinkerSetConstantInput(linker.handle, input.linkedIdentifier, values) != 0)
                    break;
            }
        batch.push_back(request);
    }
    g_CurrentRequest = nullptr;

    // The push marks live in the packages and outlast this call. Left set, they would make the
    // next batch skip a push into its own, empty linker. The whole list is walked, not just the
    // batch, because a request dropped after its push has set them too.
    auto resetPackages = [&]() {
        for (SubstanceRequest* request : list)
            if (request->packageData != nullptr)
            {
                request->packageData->pushedInBatch = false;
                request->packageData->pushedNames.clear();
            }
    };
    if (!batch.empty())
    {
        // Clearing the selection first leaves out the outputs of requests that were dropped after
        // their push, such as by a failed shuffle.
        if (substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_UnselectAll, 0) != 0)
        {
            OLVEX_ERROR("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
            MarkAllBroken(batch);
            resetPackages();
            return;
        }
        // Walked backwards so that erasing entry i moves just the entries already done. The break
        // must follow the erase, because the inner loop refers to batch[i].
        for (size_t i = batch.size(); i-- > 0;)
            for (const SubstanceOutputDesc& output : batch[i]->outputs)
                if (const unsigned code = substanceLinkerHandleSelectOutputs(linker.handle, Substance_Linker_Select_Select,
                                                                             output.LinkedIdentifier()))
                {
                    OLVEX_ERROR_OBJECT(batch[i]->materialID, "Failed to pack substance (Substance_Linker_Select_Select, %d)",
                                       static_cast<int>(code));
                    MarkBroken(batch[i]);
                    batch.erase(batch.begin() + static_cast<ptrdiff_t>(i));
                    break;
                }
    }
    if (batch.empty())
    {
        resetPackages();
        return;
    }

    void* memory = LabelAllocEx(sizeof(SubstanceLinkedHandle), 32, kMemSubstance, kAllocReturnNullOnFailure, __FILE__,
                                __LINE__);
    if (memory == nullptr)
    {
        OLVEX_ERROR("Could not allocate memory for Substance data (PackSubstances)");
        MarkAllBroken(batch);
        resetPackages();
        return;
    }
    SubstanceLinkedHandle* handle = new (memory) SubstanceLinkedHandle();
    // This count of 1 is the function's own hold on the handle. It keeps the handle alive while
    // requests are attached and is given back on each exit below.
    handle->referenceCount.store(1);

    SubstanceRequest& first = *batch[0];
    // Stored linked data is kept under one prototype name, so it is used just for a batch of one.
    // When the package already has it, the link is skipped.
    const bool single = batch.size() == 1 && (first.m_Flags & kSubstanceStoreLinkedData) != 0;
    const bool stored = single && first.packageData->HasLinkedData(first.m_PrototypeName);
    const unsigned char* data = nullptr;
    size_t size = 0;
    if (!stored && substanceLinkerHandleLink(linker.handle, &data, &size) != 0)
    {
        OLVEX_ERROR_OBJECT(first.materialID, "Failed to pack substances (substanceLinkerHandleLink)");
        MarkAllBroken(batch);
        handle->Release();
        resetPackages();
        return;
    }
    bool copy = true;
    if (single)
    {
        // If saving fails, the handle falls back to a copy of its own. Otherwise it points into
        // the package's storage, and dataBelongsToPackage records that.
        if (!stored && !first.packageData->SaveLinkedData(first.m_PrototypeName, data, size))
            OLVEX_WARNING("Failed to save SBSBIN data for material %s", first.m_PrototypeName.c_str());
        else
        {
            handle->linkedData = const_cast<uint8_t*>(first.packageData->GetLinkedData(first.m_PrototypeName));
            handle->dataBelongsToPackage = true;
            copy = false;
        }
    }
    // Reached with copy set just when a link has run, so data and size are filled in. The handle
    // outlives the local linker and needs its own bytes.
    if (copy)
    {
        handle->linkedData =
            static_cast<uint8_t*>(LabelAllocEx(size, 32, kMemSubstance, kAllocReturnNullOnFailure, __FILE__, __LINE__));
        if (handle->linkedData == nullptr)
        {
            OLVEX_ERROR("Could not allocate memory for Substance linked data");
            MarkAllBroken(batch);
            handle->Release();
            resetPackages();
            return;
        }
        std::memcpy(handle->linkedData, data, size);
    }
    // No link ran for stored data, so its size is not known here and 0 is handed to the kit.
    handle->linkedSize = stored ? 0 : size;
    resetPackages();

    if (substanceHandleInit(&handle->kitHandle, system->KitContext(), handle->linkedData, handle->linkedSize, nullptr) != 0)
    {
        OLVEX_ERROR_OBJECT(first.materialID, "Failed to pack substances (substanceHandleInit)");
        MarkAllBroken(batch);
        handle->Release();
        return;
    }
    for (SubstanceRequest* request : batch)
    {
        bool missing = false;
        for (SubstanceInput& input : request->m_Inputs)
        {
            // Positions within the package do not hold in the linked block, so the input is looked
            // up again by its linked identifier; 0xFFFFFFFF means not found. That is accepted for
            // a size or seed baked in as a constant, and breaks the request otherwise.
            input.internalIndex = 0xFFFFFFFFu;
            SubstanceKit::InputDesc desc;
            for (unsigned index = 0; SubstanceKit::GetInputDesc(handle->kitHandle, index, &desc) == 0; ++index)
                if (desc.identifier == input.linkedIdentifier)
                {
                    input.internalIndex = index;
                    break;
                }
            const bool constant = (request->m_Flags & kSubstanceConstantSizeAndSeed) != 0 && IsSubstanceSizeOrSeed(input.name);
            if (input.internalIndex == 0xFFFFFFFFu && !constant)
                missing = true;
        }
        if (missing)
        {
            OLVEX_ERROR_OBJECT(request->materialID, "Failed to pack substances (SubstanceInputDesc)");
            MarkBroken(request);
            continue;
        }
        // One use is counted per attached request. The flag records the debt, which
        // SubstanceSystem::IntegrateResults pays back once.
        handle->usageCount.fetch_add(1);
        request->m_Flags |= kSubstanceHoldsUsage;
        request->SetHandle(handle);
    }
    handle->Release();
}
