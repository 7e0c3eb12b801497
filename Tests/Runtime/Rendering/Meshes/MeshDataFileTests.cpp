// Meshes in data files: the data writer makes them plain or quantized in either byte order, and
// the serialized-file reader gives the same geometry back.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Services/Files/AsyncReadManager.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/MeshAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

// Writes one small mesh four times, with compression 0 and 2 in each byte order, and reads each
// file back through SerializedAssetFile into a fresh Mesh. Each pass adds the mesh to the file
// under ID 5, saves it and asks the reader for the same ID. The results are compared with the
// description that fed the writer, so one set of numbers is the reference for all four passes.
TEST(MeshDataFiles, WriterMeshesReadBackPlainAndQuantizedInBothByteOrders)
{
    MeshAssetDescription description;
    description.positions = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, -1}};
    description.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}};
    description.colors = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 0}};
    description.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Only sub-mesh 1 uses vertex 3, so its last index tells the two apart below.
    description.subMeshTriangles = {{0, 1, 2}, {0, 2, 3}};
    FileTestFolder folder;
    CreateAsyncReadManager();
    for (const int compression : {0, 2})
        for (const bool bigEndian : {false, true})
        {
            SCOPED_TRACE(std::to_string(compression) + (bigEndian ? " big-endian" : " little-endian"));
            description.compression = compression;
            std::string error;
            Mesh* written = MakeMeshAsset("Card", description, bigEndian, &error);
            ASSERT_NE(written, nullptr) << error;
            ObjectFileBuilder builder(15, bigEndian, true);
            ASSERT_EQ(builder.AddOwnedObject(written, 5), 5);
            // The name differs in each pass, such as "mesh0little" and "mesh2big", so no pass
            // reads another's file.
            const std::string path = folder / ("mesh" + std::to_string(compression) + (bigEndian ? "big" : "little"));
            ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;

            SerializedAssetFile* file = new SerializedAssetFile();
            ASSERT_EQ(file->Init(path, 7168, 0), 0);
            Mesh* read = NewEngineObject<Mesh>(4, kMemBaseObject);
            const TypeTree* tree = nullptr;
            bool converted = true;
            file->ReadObject(5, 1, false, &tree, &converted, *read);
            // Released before the checks, which therefore rely on the mesh alone.
            file->Release();

            EXPECT_STREQ(read->GetObjectName(), "Card");
            ASSERT_EQ(read->GetVertexCount(), 4u);
            ASSERT_EQ(read->GetSubMeshCount(), 2u);
            // Sub-mesh 0 holds three 16-bit indices, 3 * 2 = 6 bytes, so sub-mesh 1 starts at byte
            // 6.
            EXPECT_EQ(read->GetSubMesh(1).firstByte, 6u);
            const uint16_t* second = read->GetSubMeshIndices(1);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second[2], 3);
            std::vector<Vector3f> positions(4);
            read->ExtractVertexArray(positions.data());
            // Plain floats must come back exactly; quantized ones may be off by 0.001.
            const float tolerance = compression == 0 ? 0.0f : 0.001f;
            for (int v = 0; v < 4; ++v)
            {
                EXPECT_NEAR(positions[v].x, description.positions[v].x, tolerance) << v;
                EXPECT_NEAR(positions[v].z, description.positions[v].z, tolerance) << v;
            }
            std::vector<float> uv(8);
            read->ExtractUvArray(0, 2, uv.data());
            // Two floats per vertex, so element 2 * 2 + 1 = 5 is the second coordinate of vertex
            // 2.
            EXPECT_NEAR(uv[5], 1.0f, tolerance);
            std::vector<ColorRGBA> colours(4);
            read->ExtractColorArray(colours.data());
            EXPECT_NEAR(colours[3].a, 0.0f, 0.02f);
            EXPECT_NEAR(colours[2].b, 1.0f, 0.02f);
            // The extent is half the size: x runs from 0 to 2, giving exactly 1 even when
            // quantized.
            EXPECT_EQ(read->GetLocalAABB().m_Extent.x, 1.0f);
            DestroyObjectNow(read);
        }
}
