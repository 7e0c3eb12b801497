/*
 * Lets the GI kit write solved outputs straight into atlas pixel memory, and keeps the use count
 * that decides when an atlas may be destroyed. PrepareOutput gets a pointer and pitch from the
 * runtime manager and caches both for the getters; CommitUpdatedOutputs later turns the per-output
 * flags into dirty marks on the shared record. The destructor gives back one use per cached
 * pointer, and ReleaseAtlasTextures refuses while a use is left.
 */
#include "Runtime/Lighting/GI/GIOutputAtlases.h"

#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Lighting/GI/EnlightenRuntimeManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Services/Logging/Logging.h"

AtlasedSystem::~AtlasedSystem()
{
    for (int i = 0; i < Enlighten::kSystemOutputCount; ++i)
    {
        // The record must still exist here: a system holding two pointers lowers its count by two,
        // and outputs that never got a pointer lower nothing.
        if (m_OutputPointers[i] != nullptr && m_AtlasTextures != nullptr)
            m_AtlasTextures->useCount.fetch_sub(1);
        m_OutputPointers[i] = nullptr;
        m_OutputPitches[i] = 0;
        m_OutputUpdated[i] = 0;
    }
}

void* AtlasedSystem::PrepareOutput(int index)
{
    if (index < 0 || index >= Enlighten::kSystemOutputCount)
        return nullptr;
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (manager == nullptr)
        return nullptr;
    int pitch = 0;
    void* pointer = manager->AcquireSystemOutput(m_Guid, index, *this, pitch);
    m_OutputPointers[index] = pointer;
    m_OutputPitches[index] = pointer != nullptr ? pitch : 0;
    return pointer;
}

void* AtlasedSystem::GetOutputPointer(int index) const
{
    return index >= 0 && index < Enlighten::kSystemOutputCount ? m_OutputPointers[index] : nullptr;
}

int AtlasedSystem::GetOutputPitch(int index) const
{
    return index >= 0 && index < Enlighten::kSystemOutputCount ? m_OutputPitches[index] : 0;
}

void AtlasedSystem::SetOutputUpdated(int index, bool updated) { Enlighten::CpuSystem::SetOutputUpdated(index, updated); }

void AtlasedSystem::CommitUpdatedOutputs()
{
    for (int i = 0; i < Enlighten::kSystemOutputCount; ++i)
    {
        if (!m_OutputUpdated[i])
            continue;
        m_OutputUpdated[i] = 0;
        if (m_AtlasTextures != nullptr)
            m_AtlasTextures->dirty[i == 1 ? 1 : 0] = 1;
    }
}

bool ReleaseAtlasTextures(GIAtlasTextures& record)
{
    // A new record starts at count 1, so that first use must also be given back before this
    // passes.
    if (record.useCount.load() > 0)
    {
        OLVEX_ERROR("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t& id : record.textureIDs)
    {
        if (id != 0)
        {
            PPtr<Texture2D> texture;
            texture.SetInstanceID(id);
            if (Texture2D* resolved = static_cast<Texture2D*>(texture))
                DestroyObjectNow(resolved);
        }
        id = 0;
    }
    return true;
}

bool AtlasRectangleFits(int atlasSize, int x, int y, int width, int height)
{
    // Summed in 64 bits because x = 2147483647 plus width 1 would overflow an int.
    return atlasSize > 0 && x >= 0 && y >= 0 && width >= 0 && height >= 0 &&
           static_cast<int64_t>(x) + width <= atlasSize && static_cast<int64_t>(y) + height <= atlasSize;
}

uint8_t* AtlasRectangle(uint8_t* data, int atlasSize, int x, int y, int width, int height, int bytesPerTexel)
{
    if (data == nullptr || !AtlasRectangleFits(atlasSize, x, y, width, height))
        return nullptr;
    const size_t rowBytes = static_cast<size_t>(atlasSize) * static_cast<size_t>(bytesPerTexel);
    // With an atlas of 512 and 4 bytes per texel a row is 2048 bytes, so (3, 2) starts at 2 * 2048
    // + 3 * 4 = 4108.
    return data + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * static_cast<size_t>(bytesPerTexel);
}
