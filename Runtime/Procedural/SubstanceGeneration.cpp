// The generation run of one request on the worker: the cache first, then the handle's budget,
// the changed inputs and the outputs to render pushed into the kit, the render, and the cache
// written with what the kit delivered.

#include "Runtime/Procedural/SubstanceOutputCache.h"
#include "Runtime/Procedural/SubstanceSystem.h"

#include <cmath>
#include <cstring>
#include <vector>

// Runs one request against the kit and reports whether it is finished: true when broken, answered
// by the cache or rendered, false without a link or with nothing to render. Inputs and outputs are
// each applied twice, and the order matters. Pass 0 pushes input values and collects the package
// identifiers they alter, from which the outputs are chosen; pass 1 repeats the inputs as hints,
// consumes their flags and pushes the outputs again. The sets altered and cached and the bool
// changed carry the decision between the steps.
bool SubstanceRequest::Compute(std::map<InstanceID, SubstanceOutputImage>& currentOutputs)
{
    SubstanceSystem* system = SubstanceSystemInstance();
    if (IsBroken() || system == nullptr)
        return true;
    std::set<uint32_t> cached;
    if (SubstanceOutputCache::Read(*this, currentOutputs, cached))
    {
        // kInputChanged stays set, because the kit has not received these values; the next run
        // that gets past the cache still pushes them.
        for (SubstanceInput& input : m_Inputs)
            input.flags &= ~kInputApplyAgain;
        return true;
    }
    // Without a link there is nothing to render with.
    if (KitHandle() == nullptr)
        return false;
    system->ActivateHandle(handle);
    bool changed = false;
    std::set<uint32_t> altered;
    const bool readable = (m_Flags & kSubstanceReadable) != 0;
    ApplyInputs(changed, 0, altered);
    // A readable material asks for all its outputs, less the cached ones, whichever inputs
    // changed.
    if (readable)
        for (const SubstanceOutputDesc& output : outputs)
            altered.insert(output.PackageIdentifier());
    ApplyOutputs(changed, 0, altered, cached);
    ApplyInputs(changed, 1, altered);
    ApplyOutputs(changed, 1, altered, cached);
    // Take one changed input that alters output A. Pass 0 lists A, pass 1 sets changed, and the
    // render starts. If A came from the cache, both lists are empty, changed ends false, and only
    // a readable material still computes.
    if (readable || changed)
    {
        if (const unsigned code = SubstanceKit::Compute(KitHandle(), 0))
            system->QueueError("Failed to start substance computation", materialID, code);
        SubstanceKit::StopCompute(KitHandle());
        SubstanceOutputCache::Write(*this, currentOutputs, cached);
        return true;
    }
    SubstanceKit::StopCompute(KitHandle());
    return false;
}

void SubstanceRequest::ApplyInputs(bool& changed, int pass, std::set<uint32_t>& altered)
{
    SubstanceSystem* system = SubstanceSystemInstance();
    size_t imageIndex = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        if ((m_Flags & kSubstanceConstantSizeAndSeed) != 0 && IsSubstanceSizeOrSeed(input.name))
            continue; // constants of the link
        const bool image = input.internalType == SubstanceKit::kInputImage;
        // Counts image inputs in order to find their entry in inputImages: for float, image,
        // float, image the images get 0 and 1. The count must advance before any later continue,
        // or the following images would take the wrong entry.
        const size_t ownImage = imageIndex;
        if (image)
            ++imageIndex;
        if (pass == 1)
        {
            // kInputSendAsHint is not cleared, so such an input counts as changed in each run.
            // kInputNeverHint suppresses only the push, not the change.
            const bool hinted = (input.flags & (kInputChanged | kInputSendAsHint)) != 0;
            if (hinted && (input.flags & kInputNeverHint) == 0)
                if (const unsigned code = SubstanceKit::PushInput(KitHandle(), SubstanceKit::kPushHint, input.internalIndex,
                                                                  input.internalType, nullptr, nullptr))
                    system->QueueError("Failed to apply substance input as hint", materialID, code);
            if (hinted)
            {
                changed = true;
                input.flags &= ~kInputChanged;
            }
            if ((input.flags & kInputApplyAgain) != 0)
            {
                changed = true;
                input.flags &= ~kInputApplyAgain;
            }
            continue;
        }
        // Image inputs pass without a flag, so they are pushed and their outputs marked altered in
        // each run that gets here.
        if ((input.flags & (kInputChanged | kInputApplyAgain)) == 0 && !image)
            continue;
        const int type = input.internalType;
        const void* value = nullptr;
        // Declared outside the branches because value may point into it until the push below.
        int32_t integers[4];
        if (type >= 0 && type <= 3)
            value = input.value.scalar;
        else if (IsSubstanceIntegerType(type))
        {
            // Truncation: the value was rounded when it was set.
            for (int c = 0; c < 4; ++c)
                integers[c] = static_cast<int32_t>(std::trunc(input.value.scalar[c]));
            value = integers;
        }
        else if (image)
        {
            if (ownImage < inputImages.size())
            {
                SubstanceInputImage& inputImage = inputImages[ownImage];
                // Pixels are read only when a texture is set and none are held yet.
                if (inputImage.textureID != 0 && inputImage.desc.image == nullptr)
                    system->ReadInputTexture(materialID, inputImage);
                value = &inputImage.desc;
            }
            else
                system->QueueError("Failed to apply substance input image", materialID, 0);
        }
        else
            system->QueueError("Unsupported substance input type", materialID, 0);
        if (value != nullptr &&
            SubstanceKit::PushInput(KitHandle(), 0, input.internalIndex, type, value, nullptr) != 0)
            system->QueueError("Failed to apply substance input", materialID, 0);
        // Reached even when the push failed or there was no value, so the dependent outputs are
        // still selected.
        for (uint32_t id : input.alteredTexturesUID)
            altered.insert(id);
    }
}

void SubstanceRequest::ApplyOutputs(bool& changed, int pass, std::set<uint32_t>& altered, const std::set<uint32_t>& cached)
{
    SubstanceSystem* system = SubstanceSystemInstance();
    // An output that has a texture but no picture yet is requested even if no input changed.
    if (pass == 0)
        for (const SubstanceOutputDesc& output : outputs)
            if (output.textureID != 0 && !output.hasOutput)
            {
                altered.insert(output.PackageIdentifier());
                changed = true;
            }
    // Rebuilt in each call, so it ends up describing the last selection. Its keys are linked
    // identifiers, as pushed to the kit, whereas altered and cached hold package identifiers.
    std::map<uint32_t, SubstanceOutputDesc>& uids = system->UidMap();
    uids.clear();
    std::vector<unsigned> list;
    for (const SubstanceOutputDesc& output : outputs)
    {
        const uint32_t id = output.PackageIdentifier();
        if (output.textureID == 0 || altered.count(id) == 0 || cached.count(id) != 0)
            continue;
        uids[output.LinkedIdentifier()] = output;
        list.push_back(output.LinkedIdentifier());
    }
    // Nothing to render cancels the request. Clearing altered in pass 0 leaves pass 1 with an
    // empty list too, which undoes the changed that ApplyInputs sets in between.
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    if (const unsigned code = SubstanceKit::PushOutputs(KitHandle(), pass == 0 ? 2 : 0x802, list.data(),
                                                        static_cast<unsigned>(list.size()), nullptr))
        system->QueueError("Failed to apply substance texture outputs", materialID, code);
}
