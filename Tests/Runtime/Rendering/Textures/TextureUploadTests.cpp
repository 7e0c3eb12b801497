// Texture2D uploads: the non-power-of-two scheme, the mip limit and maximum size, anisotropy,
// the loading thread's hand-over and device unload/reload.

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Fills an ARGB32 texture with a pattern that shows where each pixel came from.
void FillPattern(Texture2D& texture)
{
    // The ASSERT leaves only this helper when the view can't be had; the calling test carries on
    // with whatever pixels the texture held. Both coordinates must stay below 256 to fit their
    // byte, which holds for the 100x60 textures used here.
    ImageView view;
    ASSERT_TRUE(texture.GetImageView(0, 0, &view));
    for (int y = 0; y < view.GetHeight(); ++y)
        for (int x = 0; x < view.GetWidth(); ++x)
        {
            uint8_t* pixel = view.GetRow(y) + x * 4;
            // ARGB32 keeps alpha in byte 0, so the checks read the source column from byte 1, the
            // source row from byte 2 and their XOR from byte 3.
            pixel[0] = 0xFF;
            pixel[1] = static_cast<uint8_t>(x);
            pixel[2] = static_cast<uint8_t>(y);
            pixel[3] = static_cast<uint8_t>(x ^ y);
        }
}

// The row length is the upload's own width, not the texture's: (37, 21) in a 128 wide upload
// starts at byte (21 * 128 + 37) * 4 = 10900. It holds for four-byte formats and the first level
// only, and checks no bounds.
const uint8_t* Pixel(const RecordedUpload& upload, int x, int y) { return upload.bytes.data() + (y * upload.width + x) * 4; }
} // namespace

// On this device a 100x60 mipmapped texture is brought to the next powers of two, 128x64, and goes
// up twice: once stretched over the whole area and once unscaled with its edge repeated. The
// pattern tells the two apart, since byte 1 of a pixel names the source column it was taken from.
TEST(Texture2DUpload, NonPowerOfTwoOnARestrictedDeviceUploadsScaledAndPaddedCopies)
{
    TextureDeviceScope scope(1);
    Texture2D* texture = NewTexture2D(100, 60, kTexFormatARGB32, true);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetGpuWidth(), 128);
    EXPECT_EQ(texture->GetGpuHeight(), 64);
    FillPattern(*texture);
    texture->UploadTexture(false);

    ASSERT_EQ(scope.device.uploads.size(), 2u);
    // Neither reference is used after the second UploadTexture below, which adds to the same
    // container; the later checks index it afresh.
    const RecordedUpload& scaled = scope.device.uploads[0];
    const RecordedUpload& padded = scope.device.uploads[1];
    EXPECT_EQ(scaled.id, texture->GetOwnTextureId());
    EXPECT_EQ(padded.id, texture->GetPaddedTextureId());
    for (const RecordedUpload* upload : {&scaled, &padded})
    {
        EXPECT_EQ(upload->width, 128);
        EXPECT_EQ(upload->height, 64);
        // 128, 64, 32, 16, 8, 4, 2 and 1 make eight levels, counted from the larger side.
        EXPECT_EQ(upload->mipCount, 8);
        EXPECT_EQ(upload->format, kTexFormatARGB32);
    }
    // The 16 bit comes with the scaled copy alone, on the first upload and on the repeat.
    EXPECT_EQ(scaled.flags, 3u | 16u);
    EXPECT_EQ(padded.flags, 3u);
    // Scaled: the right edge reaches the source's right edge, where the padded copy repeats it early.
    EXPECT_NEAR(Pixel(scaled, 127, 0)[1], 99, 1);
    // Column 100 of 128 comes from about source column 100 * 100 / 128 = 78, where the padded copy
    // would already show 99. Column 64 comes from about 50, hence the bounds of 40 and 60.
    EXPECT_LT(Pixel(scaled, 100, 0)[1], 90);
    EXPECT_LT(Pixel(scaled, 64, 0)[1], 60);
    EXPECT_GT(Pixel(scaled, 64, 0)[1], 40);
    // Padded: the image unscaled in the top-left, then its last column and row repeated.
    EXPECT_EQ(Pixel(padded, 37, 21)[1], 37);
    EXPECT_EQ(Pixel(padded, 37, 21)[2], 21);
    // Column 120 lies past the last source column, 99, so that one is repeated, while row 10 is
    // still inside the image. In the corner both are clamped, giving 99 ^ 59 = 88.
    EXPECT_EQ(Pixel(padded, 120, 10)[1], 99);
    EXPECT_EQ(Pixel(padded, 120, 10)[2], 10);
    EXPECT_EQ(Pixel(padded, 5, 63)[2], 59);
    EXPECT_EQ(Pixel(padded, 127, 63)[3], 99 ^ 59);
    // With both copies on the device the texture answers with the padded one; where a single
    // texture goes up, the tests below expect its own id.
    EXPECT_EQ(texture->GetTextureId(), texture->GetPaddedTextureId());

    // A second upload says the textures exist.
    texture->UploadTexture(false);
    // Bit 2 is gone from both uploads now, leaving 1 where the first round had 3.
    EXPECT_EQ(scope.device.uploads[2].flags, 1u | 16u);
    EXPECT_EQ(scope.device.uploads[3].flags, 1u);
    DestroyTexture(texture);
}

// Two ways out of the double upload on the same device: a texture without mips keeps its 100x60
// size, and one with usage 6 is enlarged but sends only the padded image, under its own id.
TEST(Texture2DUpload, WithoutMipsOrWithUsageSixOneTextureGoesUp)
{
    TextureDeviceScope scope(1);
    Texture2D* plain = NewTexture2D(100, 60, kTexFormatARGB32, false);
    EXPECT_EQ(plain->GetGpuWidth(), 100);
    EXPECT_EQ(plain->GetGpuHeight(), 60);
    EXPECT_EQ(plain->GetSettings().m_WrapMode, 1);
    plain->UploadTexture(false);
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    EXPECT_EQ(scope.device.uploads[0].width, 100);
    EXPECT_EQ(plain->GetTextureId(), plain->GetOwnTextureId());

    scope.device.uploads.clear();
    Texture2D* lightmap = NewTexture2D(100, 60, kTexFormatARGB32, true);
    // The usage has to be set before the upload, because the same size, format and mip chain gave
    // two uploads in the test above.
    lightmap->ChangeLightmapFormat(6);
    FillPattern(*lightmap);
    lightmap->UploadTexture(false);
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    const RecordedUpload& only = scope.device.uploads[0];
    EXPECT_EQ(only.id, lightmap->GetOwnTextureId());
    EXPECT_EQ(only.width, 128);
    EXPECT_EQ(Pixel(only, 120, 10)[1], 99); // the padded image, not a scaled one
    // The texel size follows the 128 columns on the device, not the 100 of the source.
    EXPECT_FLOAT_EQ(lightmap->GetTexelSizeX(), 1.0f / 128);
    DestroyTexture(plain);
    DestroyTexture(lightmap);
}

// Scaling needs readable pixels, so the outcome depends on whether the format can be decoded. ETC2
// falls back to one upload at its own size with a message, and DXT1 gets both copies, each in a
// different format.
TEST(Texture2DUpload, CompressedFormatsWithoutADecoderKeepTheirSize)
{
    TextureDeviceScope scope(1);
    Texture2D* texture = NewTexture2D(100, 60, kTexFormatETC2_RGB, true);
    // The capture has to exist before the upload, which is what writes the message.
    LogCapture capture;
    texture->UploadTexture(false);
    EXPECT_NE(capture.All().find("cannot be brought to the device's power-of-two size"), std::string::npos);
    ASSERT_EQ(scope.device.uploads.size(), 1u); // its own pixels once, never 0xCD levels
    EXPECT_EQ(scope.device.uploads[0].width, 100);
    EXPECT_EQ(scope.device.uploads[0].format, kTexFormatETC2_RGB);
    EXPECT_EQ(texture->GetTextureId(), texture->GetOwnTextureId());

    // DXT has a decoder: the scaled copy is RGBA32 and the padded one keeps the blocks.
    scope.device.uploads.clear();
    Texture2D* dxt = NewTexture2D(100, 60, kTexFormatDXT1, true);
    dxt->UploadTexture(false);
    ASSERT_EQ(scope.device.uploads.size(), 2u);
    EXPECT_EQ(scope.device.uploads[0].format, kTexFormatRGBA32);
    // 100x60 is a whole number of 4x4 blocks, 25 by 15, so padding to 32 by 16 blocks can repeat
    // blocks without decoding them.
    EXPECT_EQ(scope.device.uploads[1].format, kTexFormatDXT1);
    EXPECT_EQ(scope.device.uploads[1].width, 128);
    DestroyTexture(texture);
    DestroyTexture(dxt);
}

// Both limits work by leaving out leading levels, so what goes up is the tail of the stored chain.
// A texture with no smaller level to fall back on is replaced by a single pixel.
TEST(Texture2DUpload, MipLimitAndMaximumSize)
{
    struct Case
    {
        const char* name;
        int size, mipLimit, maxSize;
        int width, mipCount;
        // Size of the left-out leading levels at four bytes a pixel.
        size_t skippedBytes;
    };
    // A 16x16 texture under limit 2 loses one level, not two: 8x8 is kept, four of five levels
    // remain and 1024 bytes are skipped. At 4x4 nothing is dropped. For 64x64 with a maximum of
    // 16, the 64 and 32 levels go, leaving five of seven and skipping 20480 bytes.
    const Case cases[] = {
        {"16x16 limit 2 keeps 8x8", 16, 2, 4096, 8, 4, 16 * 16 * 4},
        {"4x4 limit 2 skips none", 4, 2, 4096, 4, 3, 0},
        {"too large drops levels", 64, 0, 16, 16, 5, (64 * 64 + 32 * 32) * 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextureDeviceScope scope(2, c.maxSize);
        SetGlobalTextureMipLimit(c.mipLimit, false);
        Texture2D* texture = NewTexture2D(c.size, c.size, kTexFormatARGB32, true);
        texture->UploadTexture(false);
        ASSERT_EQ(scope.device.uploads.size(), 1u);
        const RecordedUpload& upload = scope.device.uploads[0];
        EXPECT_EQ(upload.width, c.width);
        EXPECT_EQ(upload.mipCount, c.mipCount);
        EXPECT_EQ(upload.bytes.size(), texture->GetPixelStore()->ImagesSize() - c.skippedBytes);
        DestroyTexture(texture);
    }

    // A 2x2 texture without mips can't get down to a maximum of 1 by dropping levels. The bytes
    // expected below are not its own, which start out as 0xCD.
    TextureDeviceScope scope(2, 1);
    Texture2D* texture = NewTexture2D(2, 2, kTexFormatARGB32, false);
    texture->UploadTexture(false);
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    const RecordedUpload& placeholder = scope.device.uploads[0];
    EXPECT_EQ(placeholder.width, 1);
    EXPECT_EQ(placeholder.format, kTexFormatARGB32);
    EXPECT_EQ(placeholder.bytes, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
    DestroyTexture(texture);
}

TEST(Texture2DUpload, AnisotropyFollowsTheModeAndFilter)
{
    struct Case
    {
        int mode, filter, aniso, applied;
    };
    // In order: 32 is capped at 16; mode 2 raises 2 to 9; filter 0 gives 1 whatever is asked; 0 is
    // raised to 1; mode 0 gives 1 even with filter 2; and mode 2 leaves 12 alone, being above 9
    // and below 16.
    const Case cases[] = {{1, 1, 32, 16}, {2, 1, 2, 9}, {1, 0, 8, 1}, {1, 1, 0, 1}, {0, 2, 8, 1}, {2, 2, 12, 12}};
    TextureDeviceScope scope;
    Texture2D* texture = NewTexture2D(8, 8, kTexFormatARGB32, false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " filter " << c.filter << " aniso " << c.aniso);
        texture->GetSettingsForWriting().m_FilterMode = c.filter;
        texture->GetSettingsForWriting().m_Aniso = c.aniso;
        // Emptied just before the mode is set, so the last sampler recorded can only come from
        // this case.
        scope.device.samplers.clear();
        SetAnisotropicFilteringMode(c.mode, true); // applies every loaded texture
        ASSERT_FALSE(scope.device.samplers.empty());
        EXPECT_EQ(scope.device.samplers.back().aniso, c.applied);
    }
    // An unchanged value does not reach the device.
    scope.device.samplers.clear();
    // The last case left the filter at 2, so this call repeats it, and the change to 0 further
    // down is a real one that writes the sampler once.
    texture->ChangeFilterMode(texture->GetSettings().m_FilterMode);
    EXPECT_TRUE(scope.device.samplers.empty());
    texture->ChangeFilterMode(0);
    EXPECT_EQ(scope.device.samplers.size(), 1u);

    LogCapture capture;
    // Both values lie just outside 1 to 16, and each limit is reported by its own message.
    SetAnisoLimits(0, 17);
    EXPECT_NE(capture.All().find("gUserMinAniso < 1"), std::string::npos);
    EXPECT_NE(capture.All().find("gUserMaxAniso > 16"), std::string::npos);
    int minimum = 0, maximum = 0;
    GetAnisoLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 0); // stored all the same
    EXPECT_EQ(maximum, 17);
    DestroyTexture(texture);
}

// The refusals run first, on a texture that has never been initialised, so a null store afterwards
// shows that the failed call made none. The later calls reuse the same object with new sizes.
TEST(Texture2DUpload, CreationChecksAndSizes)
{
    TextureDeviceScope scope(1);
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    struct Case
    {
        int width, height, format, flags, mipCount;
        const char* message;
    };
    // Each row breaks one rule. 16385 is one past the largest side; 16384 itself passes the range
    // check in the overflow case below, which logs nothing.
    const Case refused[] = {
        {16385, 4, kTexFormatARGB32, 0, -1, "Texture has out of range width / height"},
        {4, 16385, kTexFormatARGB32, 0, -1, "Texture has out of range width / height"},
        {4, 4, 25, 0, -1, "TextureFormat is invalid!"},
        {4, 4, 0, 0, -1, "TextureFormat is invalid!"},
    };
    for (const Case& c : refused)
    {
        // One capture for each case, so a message from an earlier row can't satisfy this one.
        LogCapture capture;
        EXPECT_FALSE(texture->InitTexture(c.width, c.height, c.format, c.flags, 1, c.mipCount, nullptr));
        EXPECT_NE(capture.All().find(c.message), std::string::npos) << c.message;
        EXPECT_EQ(texture->GetPixelStore(), nullptr);
    }
    // An image count that overflows 32 bits is refused without a message.
    {
        LogCapture capture;
        // At 16 bytes a pixel, 16384 * 16384 * 16 is 2^32 for one image, already one more than 32
        // bits hold, and two images are asked for.
        EXPECT_FALSE(texture->InitTexture(16384, 16384, kTexFormatRGBAFloat, 0, 2, -1, nullptr));
        EXPECT_EQ(capture.All(), "");
    }
    // A requested mip count above the full count gives one level.
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatARGB32, kTextureCreateMipMaps, 1, 9, nullptr));
    EXPECT_EQ(texture->GetMipCount(), 1);
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatARGB32, kTextureCreateMipMaps, 1, -1, nullptr));
    // -1 asks for the full chain: 16, 8, 4, 2, 1. The 9 asked for above exceeds those five and is
    // not clamped to them but falls to one.
    EXPECT_EQ(texture->GetMipCount(), 5);
    // New pixels are 0xCD unless asked otherwise.
    EXPECT_EQ(texture->GetPixelStore()->Data()[0], 0xCD);
    // A native texture is adopted for the id and no store is made.
    int native = 0;
    ASSERT_TRUE(texture->InitTexture(32, 32, kTexFormatARGB32, 0, 1, -1, &native));
    EXPECT_EQ(scope.device.CountOf("AdoptOutsideTexture"), 1u);
    // The store made by the previous call is gone as well, and the no-store flag is set although 0
    // was passed for the flags.
    EXPECT_EQ(texture->GetPixelStore(), nullptr);
    EXPECT_NE(texture->GetCreationFlags() & kTextureCreateNoStore, 0);
    // Halving 256 twice reaches 64, so level 2. In the next line level 1 is 128 wide and level 2
    // would be 64, under the wanted 100; the height, below 100 from the start, doesn't hold the
    // choice at level 0.
    EXPECT_EQ(SourceMipForSize(256, 256, 64, 64), 2);
    EXPECT_EQ(SourceMipForSize(256, 64, 100, 100), 1);
    DestroyTexture(texture);
}

TEST(Texture2DUpload, CopyOnWriteKeepsAStoreTheDeviceHolds)
{
    TextureDeviceScope scope;
    Texture2D* texture = NewTexture2D(4, 4, kTexFormatARGB32, false);
    SharedTextureData* store = texture->GetPixelStore();
    texture->UnshareTextureData();
    EXPECT_EQ(texture->GetPixelStore(), store); // held only by its texture: nothing copied
    // A second holder makes the store shared, so SetPixel has to give the texture its own copy
    // before writing.
    store->AddRef(); // as a pending upload would
    texture->SetPixel(0, 1, 1, ColorRGBA(1, 0, 0, 1));
    EXPECT_NE(texture->GetPixelStore(), store);
    // Byte 21 is the red of pixel (1, 1) in a 4 wide image, which writing full red would have
    // changed. The reference taken above keeps the old store alive for this read, so it is
    // released only afterwards.
    EXPECT_EQ(store->Data()[(1 * 4 + 1) * 4 + 1], 0xCD); // the held store is unchanged
    store->Release(kMemTexture);
    DestroyTexture(texture);
}

namespace
{
// One answer for each recorded upload, kept at file level because the observer takes no arguments;
// every case clears it first.
std::vector<bool> s_ListFreeDuringUpload;
void ObserveListLock()
{
    bool freeLock = false;
    // Asked from a second thread, since a thread that may itself hold the lock can't find out by
    // trying it. The join has to come before the result is read and before the captured local goes
    // away.
    std::thread other([&] { freeLock = PendingTextureUploadsFree(); });
    other.join();
    s_ListFreeDuringUpload.push_back(freeLock);
}
} // namespace

// Textures are queued on a loader thread and uploaded on this one, while the observer notes during
// each upload whether another thread could take the list. Big batches hold it throughout; small
// ones let it go first.
TEST(Texture2DUpload, PendingBatchesAboveTheThresholdKeepTheListLocked)
{
    struct Case
    {
        int width, height; // ARGB32 textures without mips
        int count;         // width * height * 4 * count bytes in the batch
        bool listFree;
    };
    // 600,000 bytes keep the lock; exactly 524,288 bytes release it.
    const Case cases[] = {{125, 200, 6, false}, {256, 256, 2, true}, {16, 16, 1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.width << "x" << c.height);
        TextureDeviceScope scope;
        scope.device.onUpload = &ObserveListLock;
        s_ListFreeDuringUpload.clear();
        std::vector<Texture2D*> textures;
        for (int i = 0; i < c.count; ++i)
            textures.push_back(NewTexture2D(c.width, c.height, kTexFormatARGB32, false));
        std::thread loader([&] {
            for (Texture2D* texture : textures)
                texture->PrepareOnLoadingThread();
        });
        // Joined before the count is read, so every texture is in the list by then.
        loader.join();
        EXPECT_EQ(PendingTextureUploadCount(), static_cast<size_t>(c.count));
        Texture2D::ProcessPendingTextureUploads();
        EXPECT_EQ(PendingTextureUploadCount(), 0u);
        ASSERT_EQ(s_ListFreeDuringUpload.size(), static_cast<size_t>(c.count));
        for (bool free : s_ListFreeDuringUpload)
            EXPECT_EQ(free, c.listFree);
        for (Texture2D* texture : textures)
            DestroyTexture(texture);
    }
}

TEST(Texture2DUpload, ReleasedTexturesLeaveThePendingListAndTheRegistry)
{
    TextureDeviceScope scope(1);
    Texture2D* texture = NewTexture2D(100, 60, kTexFormatARGB32, true);
    texture->UploadTexture(false);
    // Copied out now, because the texture can't be asked for its ids once it is destroyed.
    const TextureID main = texture->GetOwnTextureId(), padded = texture->GetPaddedTextureId();
    EXPECT_EQ(TextureIdRegistry::Find(main), texture);
    EXPECT_EQ(TextureIdRegistry::Find(padded), texture);
    texture->PrepareOnLoadingThread();
    DestroyTexture(texture);
    EXPECT_EQ(TextureIdRegistry::Find(main), nullptr);
    EXPECT_EQ(TextureIdRegistry::Find(padded), nullptr);
    EXPECT_EQ(scope.device.dropped, (std::vector<TextureID>{main, padded}));
    Texture2D::ProcessPendingTextureUploads(); // the queued entry was cleared: nothing to touch
    // Still the two from the direct upload; handling the queued entry would have added more from a
    // destroyed texture.
    EXPECT_EQ(scope.device.uploads.size(), 2u);
}

// A texture that still has its pixels can be dropped from the device and sent again. One that gave
// them up has nothing to send, so a reload must leave its device copy alone.
TEST(Texture2DUpload, UnloadAndReloadFollowTheReadableState)
{
    TextureDeviceScope scope;
    Texture2D* readable = NewTexture2D(8, 8, kTexFormatARGB32, false);
    Texture2D* discarded = NewTexture2D(8, 8, kTexFormatARGB32, false);
    readable->UploadTexture(false);
    discarded->Apply(false, true); // uploads, then lets its pixels go
    EXPECT_EQ(discarded->GetPixelStore(), nullptr);
    // Both records are emptied so that only the reload's own drops and uploads are counted.
    scope.device.uploads.clear();
    scope.device.dropped.clear();
    ReloadAllTextures(true, true, false);
    // The readable texture went down and up again (forced: flags 3); the discarded one stays.
    EXPECT_EQ(scope.device.dropped, (std::vector<TextureID>{readable->GetOwnTextureId()}));
    ASSERT_EQ(scope.device.uploads.size(), 1u);
    // Only the low two bits are compared; 3 is what a first upload carries, where a repeat onto an
    // existing texture has 1.
    EXPECT_EQ(scope.device.uploads[0].flags & 3u, 3u);
    DestroyTexture(readable);
    DestroyTexture(discarded);
}
