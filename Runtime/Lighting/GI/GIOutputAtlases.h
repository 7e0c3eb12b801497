#pragma once
// The GI kit's outputs in shared atlas textures: one GIAtlasTextures record per atlas of the scene
// mapping, and AtlasedSystem, the kit's system class that hands the kit a pointer into its
// atlas's pixel memory at the system's offset, so a solve lands in the texture without a copy.
//
// Owns: the runtime manager owns the records (EnlightenRuntimeManager.h); a record holds its
// three textures by id. Each acquired system output counts one use of its record; a record is
// destroyed only at use count 0.
// Threads: records and textures are made on the main thread; the kit writes pixel memory from its
// workers during a solve; use counts change atomically.
// Failures: a system without an atlas gets no pointer (pitch 0); a texture that cannot be made
// keeps id 0 and binds as black; a system's stored normal texture that does not fit its atlas at
// its offset, or an offset outside the atlas, is refused with an error (nothing is written).

#include "Platform/Enlighten/EnlightenUpdateManager.h"

#include <atomic>
#include <cstdint>

struct GIAtlasTextures
{
    int32_t textureIDs[3] = {0, 0, 0}; // irradiance, directional, directionality
    uint8_t dirty[3] = {0, 0, 0};
    std::atomic<int32_t> useCount{1};
    int32_t reserved = 0;
};

class AtlasedSystem final : public Enlighten::CpuSystem
{
public:
    using Enlighten::CpuSystem::CpuSystem;
    // Each acquired output gives its use of the atlas record back.
    ~AtlasedSystem() override;

    void* PrepareOutput(int index) override;
    void* GetOutputPointer(int index) const override;
    int GetOutputPitch(int index) const override;
    void SetOutputUpdated(int index, bool updated) override;
    // Output 1 marks texture 1, every other output texture 0.
    void CommitUpdatedOutputs() override;

    GIAtlasTextures* AtlasTextures() const { return m_AtlasTextures; }
    void SetAtlasTextures(GIAtlasTextures* record) { m_AtlasTextures = record; }

private:
    GIAtlasTextures* m_AtlasTextures = nullptr;
    void* m_OutputPointers[Enlighten::kSystemOutputCount] = {};
    int32_t m_OutputPitches[Enlighten::kSystemOutputCount] = {};
};

// Destroys the record's textures when no system uses it; else logs "Attempting to release atlas
// texture that is in use. Cannot release texture." and answers false (the caller keeps the record).
bool ReleaseAtlasTextures(GIAtlasTextures& record);

// Where output data for a rectangle at (x, y) of an atlas of the size starts inside `data`, with
// `bytesPerTexel`: null for null data, an offset outside the atlas or a rectangle of w x h that
// does not fit.
bool AtlasRectangleFits(int atlasSize, int x, int y, int width, int height);
uint8_t* AtlasRectangle(uint8_t* data, int atlasSize, int x, int y, int width, int height, int bytesPerTexel);
