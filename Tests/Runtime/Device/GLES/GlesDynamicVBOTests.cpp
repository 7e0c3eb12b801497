#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/Geometry/DynamicVBO.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/FastPropertyName.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <thread>

using namespace GlesTest;

namespace
{
std::vector<uint16_t> IndicesOf(GlesApi& api, IndexBuffer* buffer, uint32_t byteOffset, uint32_t count)
{
    const DataBufferGLES* data = static_cast<IndexBufferGLES*>(buffer)->Data();
    std::vector<uint16_t> indices(count);
    const void* mapped = api.MapBufferRange(data->Name(), kGlesBufferElementArray, byteOffset, count * 2, GL_MAP_READ_BIT);
    if (mapped != nullptr)
        std::memcpy(indices.data(), mapped, count * 2);
    api.UnmapBuffer(data->Name(), kGlesBufferElementArray);
    return indices;
}
} // namespace

TEST(GlesDynamicVBO, WholeBufferModeTakesTheNextBufferPerChunk)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(scope.Device().AcquireDynamicVBO());
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        for (int expected = frame == 0 ? 0 : 1; expected < 3; ++expected)
        {
            DynamicVBOChunk chunk;
            ASSERT_TRUE(vbo.GetChunk(12, 3, 0, kTopologyTriangles, &chunk));
            EXPECT_EQ(vbo.CurrentVertexBuffer(), expected);
            EXPECT_EQ(chunk.record->vertexBuffer, vbo.VertexBufferAt(static_cast<size_t>(expected)));
            EXPECT_EQ(chunk.record->frame, DynamicVBOFrame());
            vbo.ReleaseChunk(&chunk, 3, 0);
        }
        scope.Device().AdvanceDynamicVBOFrame();
    }
}

TEST(GlesDynamicVBO, QuadsBecomeTriangles)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    ASSERT_FALSE(GetGraphicsCaps().hasNativeQuads);
    GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(scope.Device().AcquireDynamicVBO());
    struct Case
    {
        uint32_t vertices;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {8, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}},
        {6, {0, 1, 2, 0, 2, 3}},  // the trailing partial quad is dropped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        DynamicVBOChunk chunk;
        ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kTopologyQuads, &chunk));
        vbo.ReleaseChunk(&chunk, c.vertices, 0);
        EXPECT_TRUE(chunk.record->indexed);
        EXPECT_EQ(chunk.record->renderMode, kTopologyTriangles);
        ASSERT_EQ(chunk.record->indexCount, c.indices.size());
        EXPECT_EQ(IndicesOf(scope.Api(), chunk.record->indexBuffer, chunk.record->indexByteOffset,
                            static_cast<uint32_t>(c.indices.size())),
                  c.indices);
    }
}

TEST(GlesDynamicVBO, PackedModeAlignsAndMovesOn)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GenericDynamicVBO vbo(scope.Device(), 2, 256, 64);
    DynamicVBOChunk first;
    ASSERT_TRUE(vbo.GetChunk(20, 4, 0, kTopologyPoints, &first));
    vbo.ReleaseChunk(&first, 1, 0);  // only 20 of 80 bytes written
    DynamicVBOChunk second;
    ASSERT_TRUE(vbo.GetChunk(12, 2, 0, kTopologyPoints, &second));
    vbo.ReleaseChunk(&second, 2, 0);
    EXPECT_EQ(first.record->vertexByteOffset, 0u);
    EXPECT_EQ(second.record->vertexByteOffset, 24u);  // the first multiple of 12 after 20
    EXPECT_EQ(vbo.CurrentVertexBuffer(), 0);
    // 48 bytes used: a chunk of 208 would end exactly at 256, so it takes the next buffer.
    DynamicVBOChunk third;
    ASSERT_TRUE(vbo.GetChunk(16, 13, 0, kTopologyPoints, &third));
    vbo.ReleaseChunk(&third, 13, 0);
    EXPECT_EQ(vbo.CurrentVertexBuffer(), 1);
    EXPECT_EQ(third.record->vertexByteOffset, 0u);
}

TEST(GlesDynamicVBO, ChunkRecordsComeFromOneLockedPoolAcrossThreads)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    const size_t before = DynamicVBOLiveRecordCount();
    constexpr int kPerThread = 5000;
    std::unique_ptr<GenericDynamicVBO> first(new GenericDynamicVBO(scope.Device(), 1, 0, 0));
    std::unique_ptr<GenericDynamicVBO> second(new GenericDynamicVBO(scope.Device(), 1, 0, 0));
    std::vector<DynamicVBOChunkRecord*> made[2];
    const auto make = [&made](GenericDynamicVBO* vbo, int which) {
        for (int i = 0; i < kPerThread; ++i)
            made[which].push_back(vbo->CreateChunkRecord());
    };
    std::thread a(make, first.get(), 0);
    std::thread b(make, second.get(), 1);
    a.join();
    b.join();
    EXPECT_EQ(DynamicVBOLiveRecordCount(), before + 2 * kPerThread);
    // No record was handed out twice.
    std::set<DynamicVBOChunkRecord*> distinct(made[0].begin(), made[0].end());
    distinct.insert(made[1].begin(), made[1].end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(2 * kPerThread));
}
