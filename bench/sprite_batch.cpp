// 2,000 sprite renderers (4 vertices, 6 indices each) drawn per frame as one batched run through
// SpriteRenderer::RenderBatched on the OpenGL ES device on Mesa, into geometry batches of the
// dynamic buffer; against the floor: the same vertices (already placed and coloured) and indices
// copied into one dynamic-buffer chunk and drawn with one call. Each frame ends with glFinish so
// the GPU's share is counted. Target: 2 or less.

#include "Runtime/Device/Geometry/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Meshes/SpriteRenderer.h"
#include "bench/MesaRenderers.h"
#include "bench/Ratios.h"

#include <GLES3/gl32.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Floor indices are 16-bit and reach 4 * kSprites - 1, here 7999, so this count can grow to 16384
// at most before they wrap.
constexpr int kSprites = 2000;
constexpr int kStride = 24; // position, colour, uv

// Both frame forms draw from this one object, whose constructor prepares the batch entries and the
// floor's ready-made bytes from the same positions, so the two runs draw the same quads.
struct Setup
{
    Setup()
    {
        device = bench::StartRenderersOnMesa(registry, record, program);

        // One shared quad sprite; every renderer places it somewhere over the view.
        sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
        SpriteRenderData& rd = sprite->GetRenderDataForWrite();
        for (const Vector3f p : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
        {
            StoredSpriteVertex v;
            v.pos = p;
            // The quad spans 0 to 1 on both axes, so a corner's position doubles as its uv.
            v.uv = Vector2f(p.x, p.y);
            rd.vertices.push_back(v);
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        for (const uint16_t i : {0, 1, 2, 2, 3, 0})
            rd.indices.push_back(i);

        // The fixed seed gives the same layout on each run of a build, so timings can be compared
        // between runs.
        std::mt19937 random(42);
        std::uniform_real_distribution<float> spread(-80.0f, 80.0f);
        for (int s = 0; s < kSprites; ++s)
        {
            // The nullptr ends the variadic list of component names.
            GameObject& go = CreateGameObjectWithComponents("Sprite", "Transform", "SpriteRenderer", nullptr);
            auto* renderer = static_cast<SpriteRenderer*>(go.FindComponentExact(kClassID_SpriteRenderer));
            renderer->SetSprite(sprite->GetInstanceID());
            RenderBatchEntry entry{};
            // The compiler may evaluate the two draws in either order, swapping x and y, but
            // matrix and floor bytes both take this one value and still agree.
            const Vector3f at(spread(random), spread(random), 0);
            entry.objectMatrix.MakeTranslation(at);
            entry.renderer = renderer;
            entries.push_back(entry);
            // The floor's bytes: the same vertices already placed and coloured.
            for (const StoredSpriteVertex& v : rd.vertices)
            {
                uint8_t bytes[kStride];
                const Vector3f p = v.pos + at;
                // All four bytes are equal, so byte order does not matter.
                const uint32_t white = 0xFFFFFFFFu;
                // Position fills bytes 0 to 11, colour 12 to 15 and uv 16 to 23, which adds up to
                // kStride.
                std::memcpy(bytes, &p, 12);
                std::memcpy(bytes + 12, &white, 4);
                std::memcpy(bytes + 16, &v.uv, 8);
                placed.insert(placed.end(), bytes, bytes + kStride);
            }
            // Indices are rebased onto the sprite's own four vertices: sprite 3 gets 12, 13, 14,
            // 14, 15, 12.
            for (const uint16_t i : rd.indices)
                placedIndices.push_back(uint16_t(i + 4 * s));
        }
        const uint32_t mask = SpriteChannelMask(record.channels->channelMask);
        declaration = MeshVertexFormatManager::Instance().GetFormatForMask(mask)->GetVertexDeclaration(
            record.channels->channelMask);
    }

    // Begin and End wrap both forms alike and Empty runs neither, so their cost stays in both
    // times and the ratio compares whole frames.
    void Begin()
    {
        device->BeginFrame();
        program->ApplyGpuProgram(*record.parameters, nullptr);
    }
    void End()
    {
        device->EndFrame();
        device->AdvanceDynamicVBOFrame();
        // Blocks until the GPU has completed the frame; without it the loop would time little more
        // than command submission.
        GL_CALL(device->Api(), glFinish)();
    }

    void SpriteFrame()
    {
        Begin();
        // One call on the first entry's renderer handles the whole array, so entries must not be
        // empty.
        entries[0].renderer->RenderBatched(entries.data(), int(entries.size()), *record.channels);
        End();
    }

    void CopyFrame()
    {
        Begin();
        DynamicVBO& vbo = device->AcquireDynamicVBO();
        DynamicVBOChunk chunk;
        // 8000 vertices and 12000 indices; placed counts bytes, placedIndices counts elements.
        const uint32_t vertices = uint32_t(placed.size() / kStride), indices = uint32_t(placedIndices.size());
        // When no chunk is granted, the frame consists of Begin and End alone.
        if (vbo.GetChunk(kStride, vertices, indices, kTopologyTriangles, &chunk))
        {
            std::memcpy(chunk.vertexData, placed.data(), placed.size());
            std::memcpy(chunk.indexData, placedIndices.data(), placedIndices.size() * sizeof(uint16_t));
            // The chunk is handed back with the counts written before it is drawn, so all writes
            // to its memory must come before this.
            vbo.ReleaseChunk(&chunk, vertices, indices);
            vbo.DrawChunk(&chunk, *record.channels, declaration);
        }
        End();
    }

    RendererRegistry registry;
    GfxDeviceGLES* device = nullptr;
    GpuProgramCreationRecord record;
    std::unique_ptr<GpuProgram> program;
    Sprite* sprite = nullptr;
    std::vector<RenderBatchEntry> entries;
    std::vector<uint8_t> placed;
    std::vector<uint16_t> placedIndices;
    VertexDeclaration* declaration = nullptr;
};

Setup& Shared()
{
    // Built on the first call, inside main, by whichever benchmark runs first; each one calls
    // Shared before its loop, which keeps the construction out of the timing.
    static Setup s_Setup;
    return s_Setup;
}

void Empty(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.device);
}

void SpriteRun(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        s.SpriteFrame();
}

void CopiedOnce(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state)
        s.CopyFrame();
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(SpriteRun);
BENCHMARK(CopiedOnce);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "sprite run / copied into one buffer",
                                {{"2,000 sprites of 6 indices per frame on Mesa", "SpriteRun", "CopiedOnce"}});
}
