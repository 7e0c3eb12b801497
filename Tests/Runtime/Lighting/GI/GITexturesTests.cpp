// GI textures: the kit's cube maps (size, mips, zeroed faces one face apart, the updater's pitches
// and id, the upload on commit, destruction on release) and the atlas output textures by kind.

#include "Runtime/Lighting/GI/GITextures.h"

#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Tests/Runtime/Lighting/LightingTestSupport.h"

namespace
{
// Plays the kit's part against the GI texture allocator: it asks for a cube map, writes through
// the updater's face pointers, commits, and looks for the bytes in the upload the test device
// recorded. The release is checked by looking the cube map up by id. The other tests cover sizes
// that must be refused and the atlas textures, whose decode and filter settings follow from the
// kind number.
class GITexturesTest : public LightingTest
{
};

TEST_F(GITexturesTest, ACubeMapRequestGivesTheKitSixZeroedFacesToWrite)
{
    OlvexGPUTextureAllocator allocator;
    Enlighten::IGpuTextureAllocator& kit = allocator;
    EXPECT_EQ(nullptr, kit.Unused0());
    Enlighten::IGpuTexture* texture = kit.CreateCubeMap(32, 7);
    ASSERT_NE(nullptr, texture);
    Enlighten::IGpuTextureUpdater* updater = texture->GetUpdater();
    ASSERT_NE(nullptr, updater);
    // The id outlives the object, so the lookup after the release can show that the cube map is
    // gone without touching a stale pointer.
    const InstanceID id = static_cast<OlvexGPUCubeMapTextureUpdater*>(updater)->GetCubemap();
    Cubemap* cube = PPtr<Cubemap>(id);
    ASSERT_NE(nullptr, cube);
    EXPECT_STREQ("Olvex GI cubemap", cube->GetObjectName());
    EXPECT_EQ(32, cube->GetDataWidth());
    EXPECT_EQ(32, cube->GetDataHeight());
    EXPECT_EQ(6, cube->GetImageCount());
    EXPECT_TRUE(cube->HasMipMap());
    EXPECT_EQ(61, cube->GetHideFlags());
    EXPECT_EQ(2, cube->GetSettings().m_FilterMode);
    EXPECT_EQ(2, cube->GetLightmapFormat());
    EXPECT_EQ(0, cube->GetStoredColorSpace());

    SharedTextureData* store = cube->GetPixelStore();
    ASSERT_NE(nullptr, store);
    EXPECT_EQ(std::vector<uint8_t>(store->DataSize(), 0), std::vector<uint8_t>(store->Data(), store->Data() + store->DataSize()));
    // The stride from one face to the next; it is at least 32 * 32 * 4 = 4096 bytes, as a face
    // also stores its smaller mips.
    const ptrdiff_t face = store->GetImageSize();
    EXPECT_GE(face, 32 * 32 * 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(store->Data() + i * face, updater->GetFaceData(i)) << i;
    EXPECT_EQ(nullptr, updater->GetFaceData(6));
    // 32 texels of 4 bytes make a row of 128.
    EXPECT_EQ(128, updater->GetRowPitch());
    EXPECT_EQ(-1, updater->GetSecondaryPitch());
    // 32, 16, 8, 4, 2 and 1: six levels.
    EXPECT_EQ(6, updater->GetMipCount());
    EXPECT_TRUE(updater->HasId(7));
    EXPECT_FALSE(updater->HasId(8));

    // What the kit writes goes to the device on commit.
    static_cast<uint8_t*>(updater->GetFaceData(3))[5] = 0xAB;
    // Counted just before the commit, so that earlier uploads are left out.
    const size_t before = device.device.uploads.size();
    updater->Commit();
    ASSERT_EQ(before + 1, device.device.uploads.size());
    const RecordedUpload& upload = device.device.uploads.back();
    EXPECT_EQ("cube", upload.kind);
    ASSERT_GT(upload.bytes.size(), static_cast<size_t>(3 * face + 5));
    EXPECT_EQ(0xAB, upload.bytes[3 * face + 5]);

    texture->Release();
    EXPECT_EQ(nullptr, static_cast<Cubemap*>(PPtr<Cubemap>(id)));
}

TEST_F(GITexturesTest, ARefusedCubeMapIsNotHandedOut)
{
    OlvexGPUTextureAllocator allocator;
    // 24 is no power of two; 32768 is one, so there the size itself is refused.
    for (int size : {24, 32768})
    {
        LogCapture log;
        EXPECT_EQ(nullptr, allocator.CreateCubeMap(size, 1)) << size;
        EXPECT_EQ(1, CountMessages(log, "Error allocating texture for dynamic cubemap.")) << size;
    }
}

TEST_F(GITexturesTest, OutputTexturesTakeTheirDecodeAndFilterFromTheirKind)
{
    struct Case
    {
        int kind;
        int lightmapFormat;
        int colorSpace;
        int filter;
    };
    // Kinds 2 and 3 share the cube map's format 2 and colour space 0; kinds 3 to 6 filter with 1.
    const Case cases[] = {{0, 0, 1, 0}, {1, 0, 1, 0}, {2, 2, 0, 0}, {3, 2, 0, 1},
                          {4, 0, 1, 1}, {5, 0, 1, 1}, {6, 0, 1, 1}, {7, 0, 1, 0}};
    for (const Case& c : cases)
    {
        Texture2D* texture = CreateGIOutputTexture(8, 4, c.kind, "Olvex GI SystemTex RGBM");
        ASSERT_NE(nullptr, texture) << c.kind;
        EXPECT_STREQ("Olvex GI SystemTex RGBM", texture->GetObjectName());
        EXPECT_EQ(8, texture->GetDataWidth());
        EXPECT_EQ(4, texture->GetDataHeight());
        EXPECT_FALSE(texture->HasMipMap());
        EXPECT_EQ(kTexFormatRGBA32, texture->GetFormat());
        EXPECT_EQ(c.lightmapFormat, texture->GetLightmapFormat()) << c.kind;
        EXPECT_EQ(c.colorSpace, texture->GetStoredColorSpace()) << c.kind;
        EXPECT_EQ(c.filter, texture->GetSettings().m_FilterMode) << c.kind;
        const SharedTextureData* store = texture->GetPixelStore();
        ASSERT_NE(nullptr, store);
        // 8 x 4 texels of 4 bytes, without mips, are 128 bytes.
        EXPECT_EQ(std::vector<uint8_t>(128, 0), std::vector<uint8_t>(store->Data(), store->Data() + 128));
        DestroyTexture(texture);
    }
    LogCapture log;
    // One past 16384; kind 3 itself was accepted above.
    EXPECT_EQ(nullptr, CreateGIOutputTexture(16385, 4, 3, "too wide"));
}
} // namespace
