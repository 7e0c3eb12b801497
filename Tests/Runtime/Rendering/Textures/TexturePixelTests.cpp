// Texture2D pixel access, target reads, PNG/JPEG encoding and loading.

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2DPixels.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstring>

namespace
{
// Red channel of a pixel of image 0, mip 0.
int RedAt(Texture2D& texture, int x, int y)
{
    // A failed read is recorded as a test failure but does not stop the caller, which then gets
    // the red of the default colour.
    PackedColor32 color;
    EXPECT_TRUE(texture.GetPixels(x, y, 1, 1, 0, &color, 0));
    return color.r;
}

// Moves on by one character after each hit, so overlapping matches are counted separately.
int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}
} // namespace

TEST(TexturePixels, SetPixelWrapsByTheWrapMode)
{
    TextureDeviceScope scope;
    struct Case
    {
        int wrap, x, column;
    };
    // Wrap 1 clamps: -1 goes to column 0 and 20 to column 15. Wrap 0 repeats: -1 goes to 15, and
    // 17 to 17 - 16 = 1.
    const Case cases[] = {{1, -1, 0}, {0, -1, 15}, {1, 20, 15}, {0, 17, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "wrap " << c.wrap << " x " << c.x);
        Texture2D* texture = NewTexture2D(16, 4, kTexFormatARGB32, false);
        texture->GetSettingsForWriting().m_WrapMode = c.wrap;
        // Clears red everywhere first, since a new store holds a fill value that would count as
        // lit.
        texture->SetPixels32(0, std::vector<PackedColor32>(64, PackedColor32(0, 0, 0, 255)).data(), 64);
        texture->SetPixel(0, c.x, 2, ColorRGBA(1, 0, 0, 1));
        EXPECT_EQ(RedAt(*texture, c.column, 2), 255);
        // Counts the whole row, so that a write which also touched the unwrapped neighbour would
        // be caught.
        int lit = 0;
        for (int x = 0; x < 16; ++x)
            lit += RedAt(*texture, x, 2) != 0;
        EXPECT_EQ(lit, 1);
        DestroyTexture(texture);
    }
}

TEST(TexturePixels, RectangleChecksAndFormats)
{
    TextureDeviceScope scope;
    Texture2D* texture = NewTexture2D(10, 10, kTexFormatRGBA32, true);
    std::vector<ColorRGBA> colors(100, ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f));
    struct Case
    {
        int x, y, width, height, count, mip;
        const char* message;
    };
    // Each row fails one check: 99 colours for 100 pixels, 1 + 10 past the width of 10, a negative
    // width, and level 4 where the sides 10, 5, 2 and 1 end at level 3.
    const Case refused[] = {
        {0, 0, 10, 10, 99, 0, "Array size must be at least width*height"},
        {1, 0, 10, 10, 100, 0, "Texture rectangle is out of bounds"},
        {0, 0, -1, 10, 100, 0, "Width and height must be positive"},
        {0, 0, 2, 2, 4, 4, "Invalid mip level"},
    };
    for (const Case& c : refused)
    {
        LogCapture capture;
        texture->SetPixels(c.x, c.y, c.width, c.height, c.count, colors.data(), c.mip, 0);
        EXPECT_NE(capture.All().find(c.message), std::string::npos) << c.message << ": " << capture.All();
    }
    // 0xCD is what a new store is filled with here, so the first byte still having it shows that
    // the refused calls did not touch it.
    EXPECT_EQ(texture->GetPixelStore()->Data()[0], 0xCD); // nothing written

    texture->SetPixels(0, 0, 10, 10, 100, colors.data(), 0, 0);
    std::vector<PackedColor32> read(100);
    ASSERT_TRUE(texture->GetPixels(0, 0, 10, 10, 0, read.data(), 0));
    // Index 57 is column 7 of row 5. 0.5 * 255 = 127.5 and 0.25 * 255 = 63.75 are rounded, not
    // cut, to 128 and 64.
    EXPECT_EQ(read[57], PackedColor32(128, 64, 255, 255));
    // The last failing rectangle check is the one reported.
    {
        LogCapture capture;
        // Both the left edge (-2) and the bottom rows (5 + 6 = 11) are out of range. The later
        // check replaces the message of the earlier one, so only the second text appears.
        EXPECT_FALSE(ReadImagePackedColors(texture->GetPixelStore()->Data(), 400, 10, 10, kTexFormatRGBA32, -2, 5, 2,
                                           6, read.data()));
        EXPECT_NE(capture.All().find("Texture rectangle is out of bounds (5 + 6 > 10)"), std::string::npos);
        EXPECT_EQ(capture.All().find("(-2 < 0)"), std::string::npos);
    }
    EXPECT_TRUE(texture->GetPixels(0, 0, 0, 5, 0, read.data(), 0)); // width 0: nothing to do

    // Alpha8 reads as white with its alpha; a block format without a decoder is refused.
    const uint8_t alpha[4] = {0x10, 0x20, 0x30, 0x40};
    PackedColor32 packed[4];
    ASSERT_TRUE(ReadImagePackedColors(alpha, 4, 2, 2, kTexFormatAlpha8, 0, 0, 2, 2, packed));
    EXPECT_EQ(packed[3], PackedColor32(255, 255, 255, 0x40));
    // Eight bytes are exactly one 4 x 4 block of this format, so the size is right and only the
    // missing decoder can cause the refusal.
    const std::vector<uint8_t> etc(8, 0x11);
    LogCapture capture;
    EXPECT_FALSE(ReadImagePackedColors(etc.data(), etc.size(), 4, 4, kTexFormatETC2_RGB, 0, 0, 4, 4, read.data()));
    EXPECT_NE(capture.All().find("Unsupported texture format"), std::string::npos);
    DestroyTexture(texture);
}

TEST(TexturePixels, ReadabilityMessagesOncePerText)
{
    // The store of messages already reported is what holds repeats back. It is global, so the test
    // creates it at the start and destroys it at the end, and no text stays muted for other tests.
    CreateReportedOnceMessages();
    TextureDeviceScope scope;
    Texture2D* texture = NewTexture2D(4, 4, kTexFormatARGB32, false);
    texture->SetObjectName("Photo");
    texture->Apply(false, true); // uploads and lets the pixels go
    LogCapture capture;
    PackedColor32 color;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(texture->GetPixels(0, 0, 1, 1, 0, &color, 0));
    // All three reads fail, but the message appears once.
    EXPECT_EQ(Count(capture.All(), "Texture 'Photo' is not readable"), 1);
    Texture2D* empty = NewEngineObject<Texture2D>(4, kMemTexture);
    empty->SetObjectName("Empty");
    empty->SetPixel(0, 0, 0, ColorRGBA());
    empty->SetPixel(0, 0, 0, ColorRGBA());
    // Repeats are told apart by the full text. The object's name is part of it, so a second
    // texture still gets its own report.
    EXPECT_EQ(Count(capture.All(), "Texture 'Empty' has no data"), 1);
    DestroyTexture(texture);
    DestroyTexture(empty);
    DestroyReportedOnceMessages();
}

TEST(TexturePixels, ReadPixelsClipsTheRectangle)
{
    TextureDeviceScope scope;
    Texture2D* texture = NewTexture2D(32, 8, kTexFormatARGB32, false);
    // Reading the back buffer outside a frame is reported, so the plain reads are done inside one.
    scope.device.BeginFrame();
    texture->ReadPixels(0, -5, 0, 20, 4, 0, 0, false, false);
    ASSERT_EQ(scope.device.reads.size(), 1u);
    // The source starts at -5, so 5 of the 20 columns are cut: the read begins at 0 and is 15
    // wide. The target column stays 0 and is not moved along by the cut.
    EXPECT_EQ(scope.device.reads[0], (std::vector<int>{0, 0, 15, 4, 0, 0}));
    // The test device writes the source column into red and the source row into green, so a pixel
    // tells where it was read from.
    EXPECT_EQ(RedAt(*texture, 14, 0), 14);
    EXPECT_EQ(RedAt(*texture, 15, 0), 0xCD); // beyond the 15 columns read

    // With the device's flip only the rows written are turned upside down.
    scope.device.reads.clear();
    // Takes the single column 3 of source rows 6 and 7 to column 3, rows 4 and 5 of the texture,
    // with the flip on.
    texture->ReadPixels(0, 3, 6, 1, 2, 3, 4, true, false);
    ASSERT_EQ(scope.device.reads.size(), 1u);
    PackedColor32 rows[2];
    ASSERT_TRUE(texture->GetPixels(3, 4, 1, 2, 0, rows, 0));
    EXPECT_EQ(rows[0].g, 7); // source row 7 now in the first row written
    EXPECT_EQ(rows[1].g, 6);
    EXPECT_EQ(RedAt(*texture, 3, 0), 3); // the earlier read's rows stay

    // Outside a frame, from the back buffer: reported, and the read goes on.
    scope.device.EndFrame();
    {
        LogCapture capture;
        texture->ReadPixels(0, 0, 0, 40, 4, 20, 0, false, false);
        EXPECT_NE(capture.All().find("while not inside drawing frame"), std::string::npos);
    }
    ASSERT_EQ(scope.device.reads.size(), 2u);
    // The texture is 32 wide and writing starts at column 20, which leaves 32 - 20 = 12 of the 40
    // columns asked for.
    EXPECT_EQ(scope.device.reads[1][2], 12); // cut at the texture's right edge
    {
        LogCapture capture;
        // Column 32 is one past the last, so nothing is left after clipping. This is an error and
        // not a read of width zero.
        texture->ReadPixels(0, 0, 0, 4, 4, 32, 0, false, false);
        EXPECT_NE(capture.All().find("Trying to read pixels out of bounds"), std::string::npos);
    }
    Texture2D* compressed = NewTexture2D(8, 8, kTexFormatDXT5, false);
    {
        LogCapture capture;
        compressed->ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
        EXPECT_NE(capture.All().find("Unsupported texture format for ReadPixels"), std::string::npos);
    }
    // Neither refused call got as far as the device.
    EXPECT_EQ(scope.device.reads.size(), 2u);
    DestroyTexture(texture);
    DestroyTexture(compressed);
}

TEST(TexturePixels, EncodeAndLoadImages)
{
    TextureDeviceScope scope;
    struct Case
    {
        int format;
        // 0 encodes PNG and 1 encodes JPEG, the same values EncodeTo takes.
        int kind;
        int pngColorType; // IHDR byte 25
        int loadedFormat;
    };
    // A PNG loads as ARGB32 even when it was written without alpha, while a JPEG loads as RGB24.
    // The JPEG row has -1 because it has no PNG header to look at.
    const Case cases[] = {{kTexFormatAlpha8, 0, 6, kTexFormatARGB32},
                          {kTexFormatRGB24, 0, 2, kTexFormatARGB32},
                          {kTexFormatARGB32, 0, 6, kTexFormatARGB32},
                          {kTexFormatRGB24, 1, -1, kTexFormatRGB24}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " kind " << c.kind);
        Texture2D* source = NewTexture2D(8, 4, c.format, false);
        // Memory row 0 lit (red, or opaque for Alpha8), the other rows dark (transparent).
        const bool alphaOnly = c.format == kTexFormatAlpha8;
        std::vector<ColorRGBA> colors(32);
        for (int i = 0; i < 32; ++i)
            colors[i] = ColorRGBA(i < 8 ? 1.0f : 0.0f, 0, 0, alphaOnly && i >= 8 ? 0.0f : 1.0f);
        source->SetPixels(0, 0, 8, 4, 32, colors.data(), 0, 0);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(source->EncodeTo(file, c.kind, 90));
        if (c.pngColorType >= 0)
        {
            // The colour type sits at byte 25: 8 bytes of signature, 8 of chunk length and name, 8
            // for width and height, and 1 for the bit depth come before it.
            ASSERT_GT(file.size(), 26u);
            EXPECT_EQ(file[25], c.pngColorType);
            // An independent decoder sees memory row 0 as the file's last row.
            int w = 0, h = 0, n = 0;
            uint8_t* decoded = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &n, 4);
            ASSERT_NE(decoded, nullptr);
            // Alpha8 carries its picture in alpha alone, so that channel is compared in place of
            // red.
            const int channel = alphaOnly ? 3 : 0;
            // Asks for the first pixel of row 3, the last of the four rows. The encoder must
            // therefore turn the bottom-up store over, and LoadImage must turn it back.
            EXPECT_EQ(decoded[(3 * 8) * 4 + channel], 255);
            EXPECT_EQ(decoded[channel], 0);
            stbi_image_free(decoded);
        }
        Texture2D* loaded = NewEngineObject<Texture2D>(4, kMemTexture);
        EXPECT_TRUE(loaded->LoadImage(file.data(), file.size(), false));
        EXPECT_EQ(loaded->GetFormat(), c.loadedFormat);
        EXPECT_EQ(loaded->GetDataWidth(), 8);
        // Alpha8 reads back white in every row, so its red channel cannot tell the lit row from
        // the dark ones.
        if (!alphaOnly)
        {
            // Bottom-up: memory row 0 again (JPEG's chroma blurs an 8 x 4 red band).
            EXPECT_GT(RedAt(*loaded, 3, 0), 128);
            EXPECT_LT(RedAt(*loaded, 3, 3), 64);
        }
        DestroyTexture(source);
        DestroyTexture(loaded);
    }
}

// What scripts get from a download goes to the device at once: the picture, or the placeholder
// for bytes that are none, and the pixels stay only on a texture left readable.
TEST(TexturePixels, ALoadedImageForScriptsIsOnTheDevice)
{
    TextureDeviceScope scope;
    Texture2D* source = NewTexture2D(8, 4, kTexFormatARGB32, false);
    std::vector<ColorRGBA> colors(32, ColorRGBA(0.0f, 1.0f, 0.0f, 1.0f));
    source->SetPixels(0, 0, 8, 4, 32, colors.data(), 0, 0);
    dynamic_array<uint8_t> png(kMemTempAlloc);
    ASSERT_TRUE(source->EncodeTo(png, 0, 90));
    const uint8_t garbage[] = {'G', 'I', 'F', '8', '9', 'a'};
    // The two rows that decode nothing expect the 8 x 8 RGB24 placeholder, whether there are wrong
    // bytes or none at all. A null pointer with a count of 0 is thus a valid call.
    const struct
    {
        const char* name;
        const uint8_t* bytes;
        size_t count;
        bool makeNoLongerReadable, decoded;
        int width, height, format;
    } cases[] = {
        {"a picture", png.data(), png.size(), false, true, 8, 4, kTexFormatARGB32},
        {"a picture made unreadable", png.data(), png.size(), true, true, 8, 4, kTexFormatARGB32},
        {"no picture", garbage, sizeof(garbage), false, false, 8, 8, kTexFormatRGB24},
        {"nothing yet", nullptr, 0, false, false, 8, 8, kTexFormatRGB24},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.device.uploads.clear();
        Texture2D* loaded = NewEngineObject<Texture2D>(4, kMemTexture);
        {
            LogCapture log; // the placeholder says it decoded nothing
            EXPECT_EQ(loaded->LoadImageAndUpload(c.bytes, c.count, c.makeNoLongerReadable), c.decoded);
        }
        // Exactly one upload in every case: a failed decode still puts something on the device,
        // and a success does not upload twice.
        ASSERT_EQ(scope.device.uploads.size(), 1u);
        const RecordedUpload& upload = scope.device.uploads[0];
        EXPECT_EQ(upload.id, loaded->GetTextureId());
        EXPECT_EQ(upload.width, c.width);
        EXPECT_EQ(upload.height, c.height);
        EXPECT_EQ(upload.format, c.format);
        if (c.decoded)
        {
            // Green, opaque: the decoded pixels went up, not an empty store.
            ASSERT_GE(upload.bytes.size(), 4u);
            // ARGB32 keeps alpha first in memory, so opaque green is 255, 0, 255, 0.
            EXPECT_EQ(std::vector<uint8_t>(upload.bytes.begin(), upload.bytes.begin() + 4),
                      (std::vector<uint8_t>{255, 0, 255, 0}));
        }
        // Compares two conditions: the store is gone exactly when the caller gave up reading.
        EXPECT_EQ(loaded->GetPixelStore() == nullptr, c.makeNoLongerReadable);
        DestroyTexture(loaded);
    }
    DestroyTexture(source);
}

TEST(TexturePixels, UndecodableBytesShowThePlaceholderAndFail)
{
    TextureDeviceScope scope;
    // The first row has another format's signature. The second begins like a JPEG and the third
    // like a PNG cut off inside its signature, so a matching start is not enough to count as a
    // picture.
    const uint8_t garbage[][6] = {{'G', 'I', 'F', '8', '9', 'a'}, {0xFF, 0xD8, 0xFF, 0x00, 0x01, 0x02},
                                  {0x89, 'P', 'N', 'G', 0x0D, 0x0A}};
    for (const auto& bytes : garbage)
    {
        // Starts as 2 x 2 ARGB32, so both the size and the format must change for the placeholder
        // checks to pass.
        Texture2D* texture = NewTexture2D(2, 2, kTexFormatARGB32, false);
        LogCapture capture;
        EXPECT_FALSE(texture->LoadImage(bytes, sizeof(bytes), false));
        EXPECT_NE(capture.All().find("could not decode"), std::string::npos);
        EXPECT_EQ(texture->GetFormat(), kTexFormatRGB24);
        ASSERT_EQ(texture->GetDataWidth(), 8);
        // Row 7, column 2 is red; row 2 is all white.
        const uint8_t* pixels = texture->GetPixelStore()->Data();
        // Three bytes a pixel and 8 pixels a row, so row 7, column 2 starts at (56 + 2) * 3 = 174.
        EXPECT_EQ(std::vector<uint8_t>(pixels + (7 * 8 + 2) * 3, pixels + (7 * 8 + 2) * 3 + 3),
                  (std::vector<uint8_t>{0xFF, 0, 0}));
        EXPECT_EQ(std::vector<uint8_t>(pixels + (2 * 8 + 3) * 3, pixels + (2 * 8 + 3) * 3 + 3),
                  (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
        DestroyTexture(texture);
    }
}
