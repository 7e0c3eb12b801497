// Textures in data files: the data writer makes them from PNG and JPEG bytes in either byte
// order, the serialized-file reader gives them back, and they reach Mesa's GL intact.

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture2DPixels.h"
#include "Services/Files/AsyncReadManager.h"
#include "Services/Files/FileSystem.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"
#include "Tools/DataWriter/TextureAssets.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// A 16 x 8 RGBA image whose every pixel says where it is, encoded as PNG.
dynamic_array<uint8_t> PatternPng(ImageBuffer& image)
{
    image.Reformat(16, 8, kTexFormatRGBA32, true);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
        {
            uint8_t* pixel = image.GetRow(y) + x * 4;
            // The largest values are 15 * 16 = 240 and 7 * 32 = 224, so nothing wraps in a byte
            // and no two pixels are equal. A flip, shift or swapped channel therefore shows up in
            // a single compared pixel.
            pixel[0] = static_cast<uint8_t>(x * 16);
            pixel[1] = static_cast<uint8_t>(y * 32);
            pixel[2] = 0x80;
            pixel[3] = 0xFF;
        }
    dynamic_array<uint8_t> png(kMemTempAlloc);
    EXPECT_TRUE(EncodeImageToPNG(image, png));
    return png;
}

// Reads one object straight from the file, without the persistent manager, into a texture made
// beforehand. The caller owns the result and has to destroy it.
Texture2D* ReadBack(const std::string& path, int64_t pathID)
{
    SerializedAssetFile* file = new SerializedAssetFile();
    EXPECT_EQ(file->Init(path, 7168, 0), 0);
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    const TypeTree* tree = nullptr;
    bool converted = true;
    file->ReadObject(pathID, 1, false, &tree, &converted, *texture);
    // The file goes before the texture is used, so the callers' checks also show that the pixels
    // do not depend on the open file.
    file->Release();
    return texture;
}
} // namespace

TEST(TextureDataFiles, WriterTexturesReadBackInBothByteOrdersAndUploadOnMesa)
{
    ImageBuffer image;
    const dynamic_array<uint8_t> png = PatternPng(image);
    FileTestFolder folder;
    CreateAsyncReadManager();
    for (const bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        std::string error;
        TextureAssetOptions options;
        options.readable = true;
        Texture2D* written = MakeTexture2DFromImage("Pattern", png.data(), png.size(), options, &error);
        ASSERT_NE(written, nullptr) << error;
        // The writer picks its own channel order; the PNG was encoded from an RGBA32 image.
        EXPECT_EQ(written->GetFormat(), kTexFormatARGB32);
        // 16 x 8 halves through 8 x 4, 4 x 2 and 2 x 1 to 1 x 1, which makes five levels.
        EXPECT_EQ(written->GetMipCount(), 5);
        ObjectFileBuilder builder(15, bigEndian, true);
        // The builder takes the texture over, so this test never destroys it. The ID handed out
        // must be the 3 asked for, because ReadBack looks the object up by it.
        ASSERT_EQ(builder.AddOwnedObject(written, 3), 3);
        const std::string path = folder / (bigEndian ? "big.assets" : "little.assets");
        ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;

        Texture2D* read = ReadBack(path, 3);
        ASSERT_NE(read->GetPixelStore(), nullptr);
        EXPECT_STREQ(read->GetObjectName(), "Pattern");
        EXPECT_EQ(read->GetMipCount(), 5);
        std::vector<PackedColor32> colors(128);
        ASSERT_TRUE(read->GetPixels(0, 0, 16, 8, 0, colors.data(), 0));
        // Index 53 is column 5 of row 3, so red is 80 and green is 96. Were the rows stored
        // top-down, green would be (7 - 3) * 32 = 128 instead.
        EXPECT_EQ(colors[3 * 16 + 5], PackedColor32(5 * 16, 3 * 32, 0x80, 0xFF)); // bottom-up both ways

        // On Mesa: the uploaded level 0 is the image as it was encoded.
        {
            // The device lives only inside this block. The texture is unloaded before the block
            // ends, while its GL object can still be deleted, and is destroyed afterwards.
            GlesTest::DeviceScope scope(3);
            ASSERT_TRUE(scope.created);
            read->UploadTexture(false);
            const std::vector<uint8_t> pixels = GlesTest::ReadTexture(scope.Device(), read->GetTextureId(), 16, 8);
            EXPECT_EQ(0, std::memcmp(pixels.data(), image.GetPixels(), pixels.size()));
            read->UnloadFromDevice(true);
        }
        DestroyTexture(read);
    }
    DestroyAsyncReadManager();
}

TEST(TextureDataFiles, WriterCubemapsAndRefusals)
{
    ImageBuffer image;
    const dynamic_array<uint8_t> png = PatternPng(image); // 16 x 8: not square
    std::string error;
    // All six faces are present, so the shape of the faces is the only reason left for a refusal.
    const std::vector<std::vector<uint8_t>> oblong(6, std::vector<uint8_t>(png.begin(), png.end()));
    EXPECT_EQ(MakeCubemapFromImages("Sky", oblong, TextureAssetOptions{}, &error), nullptr);
    EXPECT_NE(error.find("square"), std::string::npos);

    ImageBuffer square(8, 8, kTexFormatRGB24);
    // A single flat colour keeps the loss in the JPEG small enough to compare.
    ClearImageView(square, PackedColor32(10, 20, 30, 255), 0xF);
    dynamic_array<uint8_t> jpeg(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToJPG(square, jpeg, 95));
    const std::vector<std::vector<uint8_t>> faces(6, std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    Cubemap* cube = MakeCubemapFromImages("Sky", faces, TextureAssetOptions{}, &error);
    ASSERT_NE(cube, nullptr) << error;
    EXPECT_EQ(cube->GetImageCount(), 6);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    PackedColor32 color;
    // The default options leave a texture unreadable, so this must come before GetPixels.
    cube->SetIsReadable(true);
    // Face 5 is the last of the six, so the read reaches the far end of the stored faces.
    ASSERT_TRUE(cube->GetPixels(4, 4, 1, 1, 0, &color, 5));
    // JPEG is lossy even for a flat colour, hence the margin of 4 around the blue of 30.
    EXPECT_NEAR(color.b, 30, 4);
    DestroyTexture(cube);

    // Neither PNG nor JPEG, so there is no decoder to take it.
    const uint8_t garbage[] = {'B', 'M', 0, 0};
    EXPECT_EQ(MakeTexture2DFromImage("Bad", garbage, sizeof(garbage), TextureAssetOptions{}, &error), nullptr);
    EXPECT_EQ(MakeTexture2DFromImageFile("Missing", "/nonexistent/olvex.png", TextureAssetOptions{}, &error), nullptr);
    // The message has to carry the path, or a failed build would not say which picture is absent.
    EXPECT_NE(error.find("/nonexistent/olvex.png"), std::string::npos);
}

TEST(TextureDataFiles, UnreadableTextureIsReadAgainFromItsFileAfterALostContext)
{
    ImageBuffer image;
    const dynamic_array<uint8_t> png = PatternPng(image);
    FileTestFolder folder;
    // The registry is global and an earlier test may have left one, so it is created only when
    // there is none.
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    CreateAsyncReadManager();
    CreatePersistentManager();
    TextureDeviceScope scope;
    std::string error;
    TextureAssetOptions options; // not readable: the pixels go once they are uploaded
    options.mipMaps = false;
    Texture2D* written = MakeTexture2DFromImage("Unreadable", png.data(), png.size(), options, &error);
    ASSERT_NE(written, nullptr) << error;
    const std::string path = folder / "unreadable.assets";
    {
        // The builder owns the written texture and destroys it with itself.
        ObjectFileBuilder builder(15, false, true);
        ASSERT_EQ(builder.AddOwnedObject(written, 3), 3);
        ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;
    }

    scope.device.uploads.clear(); // the writer's own texture may have gone up too
    const InstanceID id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, 3);
    // Converting the PPtr is what loads the object: the manager knows only the path and file ID 3
    // until then.
    Texture2D* texture = PPtr<Texture2D>(id);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsReadable());
    // Loading alone sends the texture up once. With one level and no reading allowed, its pixel
    // store is dropped straight after that.
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    // Copied out, because the list of uploads is cleared before the reload.
    const std::vector<uint8_t> firstBytes = scope.device.uploads[0].bytes;
    EXPECT_EQ(texture->GetPixelStore(), nullptr);
    // A setting changed at run time survives the reload.
    texture->ChangeFilterMode(0);

    scope.device.uploads.clear();
    scope.device.samplers.clear();
    ReloadAllTextures(true, true, false); // what the device runs after a lost context
    EXPECT_EQ(static_cast<Texture2D*>(PPtr<Texture2D>(id)), texture); // the same object, read again
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    EXPECT_EQ(scope.device.uploads[0].id, texture->GetTextureId());
    // No pixels were left in memory, so equal bytes can only have been read from the file again.
    EXPECT_EQ(scope.device.uploads[0].bytes, firstBytes);
    // The file still holds the filter mode it was written with. Reading the object again must not
    // put that back over the value set at run time.
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 0);
    ASSERT_FALSE(scope.device.samplers.empty());
    // Keeping the value in the object is not enough: the sampler set up after the reload must
    // carry it as well.
    EXPECT_EQ(scope.device.samplers.back().filter, 0);
    EXPECT_EQ(texture->GetPixelStore(), nullptr);

    DestroyTexture(texture);
    // Reading queued the texture for the loading hand-over; the destroyed entry only empties it.
    Texture2D::ProcessPendingTextureUploads();
    EXPECT_EQ(PendingTextureUploadCount(), 0u);
    DestroyPersistentManager();
}
