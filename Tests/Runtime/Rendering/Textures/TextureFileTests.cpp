// Stored forms of Texture2D and Texture3D: the type tree, both byte orders, the version-1 mip
// flag, and damaged data refused through the read path; cube maps and volumes.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Lists only the direct children of the root, as name:type. A nested struct such as
// m_TextureSettings appears as one entry, without its own fields.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        names.push_back(std::string(child.GetName()) + ":" + child.GetTypeName());
    return names;
}

// The stream of a Texture2D with an empty name: offsets of its 32-bit fields and the pixels.
struct StreamLayout
{
    // The empty name takes 4 bytes for its length, so the width starts at 4. The two flags share
    // the word at 24 with their padding. The dimension is at 32, the four settings at 36 to 51,
    // then come the lightmap format at 52, the colour space at 56 and the byte count at 60. A new
    // stored field moves everything behind it.
    static constexpr size_t kWidth = 4, kHeight = 8, kImageSize = 12, kFormat = 16, kMipCount = 20, kReadable = 24;
    static constexpr size_t kImageCount = 28, kCount = 60, kPixels = 64;
};

// Turns a little-endian stream into the other byte order: every 32-bit field reversed, the two
// flag bytes kept, the pixels reversed per 16-bit value (the format of these fixtures).
dynamic_array<uint8_t> OtherByteOrder(const dynamic_array<uint8_t>& bytes)
{
    dynamic_array<uint8_t> swapped = bytes;
    // Starts at 0 and ends before the pixels, so the length of the name and the byte count of the
    // image are reversed too.
    for (size_t at = 0; at < StreamLayout::kPixels; at += 4)
        if (at != StreamLayout::kReadable)
            ByteSwapValue(swapped.data() + at, 4);
    // The bound on at + 1 leaves a last odd byte as it is and keeps the swap inside the buffer.
    for (size_t at = StreamLayout::kPixels; at + 1 < swapped.size(); at += 2)
        std::swap(swapped[at], swapped[at + 1]);
    return swapped;
}

// Has no pixel store yet, so a store found after a read must have come from the stream.
Texture2D* NewUninitialised() { return NewEngineObject<Texture2D>(4, kMemTexture); }
} // namespace

TEST(TextureFiles, Texture2DTreeHasTheStoredFieldsInOrder)
{
    Texture2D* texture = NewTexture2D(4, 4, kTexFormatRGB565, false);
    TypeTree tree;
    GenerateTypeTreeOf(*texture, "Texture2D", tree, 0);
    // Version 2 is the form with m_MipCount; version 1 has a flag in that place, as OldTexture2D
    // shows.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    // The order is the order in the stream, and StreamLayout's offsets depend on it.
    EXPECT_EQ(ChildNames(tree),
              (std::vector<std::string>{"m_Name:string", "m_Width:int", "m_Height:int", "m_CompleteImageSize:int",
                                        "m_TextureFormat:int", "m_MipCount:int", "m_IsReadable:bool",
                                        "m_ReadAllowed:bool", "m_ImageCount:int", "m_TextureDimension:int",
                                        "m_TextureSettings:GLTextureSettings", "m_LightmapFormat:int",
                                        "m_ColorSpace:int", "image data:TypelessData"}));
    DestroyTexture(texture);
}

TEST(TextureFiles, BothByteOrdersReadTheSamePixels)
{
    TextureDeviceScope scope;
    Texture2D* source = NewTexture2D(4, 2, kTexFormatRGB565, false);
    // 4 x 2 pixels of 2 bytes make 16 bytes, 0x10 to 0x1F. All differ, so a pair left unswapped or
    // swapped twice cannot go unnoticed.
    for (int i = 0; i < 16; ++i)
        source->GetPixelStore()->Data()[i] = static_cast<uint8_t>(0x10 + i);
    // Set to a value of its own so that the settings block, which lies between the fields and the
    // pixels, is checked in both byte orders as well.
    source->GetSettingsForWriting().m_FilterMode = 2;
    const dynamic_array<uint8_t> bytes = WriteDirect(*source);
    ASSERT_EQ(bytes.size(), StreamLayout::kPixels + 16);
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + StreamLayout::kCount, 4);
    ASSERT_EQ(count, 16); // the layout the swapping helper assumes

    Texture2D* direct = NewUninitialised();
    ReadStreamed<DirectReadSerializer>(bytes, *direct);
    Texture2D* swapped = NewUninitialised();
    ReadStreamed<SwappedReadSerializer>(OtherByteOrder(bytes), *swapped, kSwapByteOrder);
    for (Texture2D* read : {direct, swapped})
    {
        // Stops the test here, because the comparison below reads through the store.
        ASSERT_NE(read->GetPixelStore(), nullptr);
        EXPECT_EQ(read->GetDataWidth(), 4);
        EXPECT_EQ(read->GetFormat(), kTexFormatRGB565);
        EXPECT_EQ(read->GetSettings().m_FilterMode, 2);
        EXPECT_EQ(std::memcmp(read->GetPixelStore()->Data(), source->GetPixelStore()->Data(), 16), 0);
    }

    struct Case
    {
        int format;
        std::vector<uint8_t> in, out;
    };
    // The 16-bit formats swap within each pair, ARGBFloat reverses each group of four bytes, and
    // the last two formats are expected back as they went in. ARGB32 is a row of single bytes, so
    // a swap would exchange its channels.
    const Case cases[] = {
        {kTexFormatARGB4444, {1, 2, 3, 4}, {2, 1, 4, 3}},  {kTexFormatRGB565, {1, 2}, {2, 1}},
        {kTexFormatRGBA4444, {1, 2}, {2, 1}},              {kTexFormatARGBFloat, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {kTexFormatARGB32, {1, 2, 3, 4}, {1, 2, 3, 4}},    {kTexFormatRGBAHalf, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases)
    {
        // The swap works in place, so each case gets a copy of its input.
        std::vector<uint8_t> bytesOfCase = c.in;
        SwapPixelBytes(bytesOfCase.data(), bytesOfCase.size(), c.format);
        EXPECT_EQ(bytesOfCase, c.out) << "format " << c.format;
    }
    for (Texture2D* texture : {source, direct, swapped})
        DestroyTexture(texture);
}

namespace
{
// A version-1 Texture2D: the mip flag where later versions store the count.
struct OldTexture2D
{
    std::string m_Name;
    int32_t m_Width = 64, m_Height = 32, m_CompleteImageSize = 0, m_TextureFormat = kTexFormatAlpha8;
    // Three flags of one byte each, where the present form has an int for the mip count and only
    // two flags.
    bool m_MipMap = true, m_IsReadable = true, m_ReadAllowed = true;
    int32_t m_ImageCount = 1, m_TextureDimension = 2;
    GLTextureSettings m_TextureSettings;
    int32_t m_LightmapFormat = 0, m_ColorSpace = 0;
    std::vector<uint8_t> pixels;
    // Goes by the name of the real class, so that the data it writes can be converted into a
    // Texture2D.
    static const char* GetTypeString() { return "Texture2D"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // Tells the reader which form follows. Without it m_MipMap would not be recognised as the
        // older way to state the mip count.
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name", 1);
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
        transfer.Transfer(m_TextureFormat, "m_TextureFormat");
        // Takes the position of m_MipCount in the current field order.
        transfer.Transfer(m_MipMap, "m_MipMap");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_ReadAllowed, "m_ReadAllowed");
        // The flags end one byte short of a 4-byte boundary. The padding puts m_ImageCount where
        // the reader expects it.
        transfer.Align();
        transfer.Transfer(m_ImageCount, "m_ImageCount");
        transfer.Transfer(m_TextureDimension, "m_TextureDimension");
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        // The pixel block differs by pass: the type tree only declares it, while the writer stores
        // the count and then the bytes. The calls have different signatures, so the choice must be
        // made at compile time.
        if constexpr (std::is_same_v<T, TypeTreeSerializer>)
            transfer.BeginTypelessData(nullptr, "image data", 1);
        else if constexpr (std::is_same_v<T, DirectWriteSerializer>)
        {
            // The count goes first because the reader needs it before it can take the bytes.
            transfer.BeginTypelessData(pixels.size());
            transfer.TypelessDataBytes(pixels.size(), pixels.data());
        }
    }
};
} // namespace

TEST(TextureFiles, VersionOneMipFlagGivesTheFullChain)
{
    TextureDeviceScope scope(2);
    for (const bool flag : {true, false})
    {
        OldTexture2D old;
        old.m_MipMap = flag;
        // With the flag set, 64 x 32 goes down through 32, 16, 8, 4 and 2 to 1 on its longer side:
        // seven levels. Without it only the base level is stored.
        const int levels = flag ? 7 : 1;
        old.m_CompleteImageSize = static_cast<int32_t>(MipChainSize(64, 32, kTexFormatAlpha8, levels));
        old.pixels.assign(static_cast<size_t>(old.m_CompleteImageSize), 0x5A);
        Texture2D* texture = NewUninitialised();
        Convert(old, *texture);
        ASSERT_NE(texture->GetPixelStore(), nullptr) << flag;
        EXPECT_EQ(texture->GetMipCount(), levels);
        // The last byte is the 1 x 1 level when the flag is set, so finding the fill there shows
        // that the chain was read to its end.
        EXPECT_EQ(texture->GetPixelStore()->Data()[old.m_CompleteImageSize - 1], 0x5A);
        DestroyTexture(texture);
    }
}

TEST(TextureFiles, DamagedFieldsLeaveNoPixels)
{
    TextureDeviceScope scope;
    Texture2D* source = NewTexture2D(4, 4, kTexFormatARGB32, false);
    const dynamic_array<uint8_t> good = WriteDirect(*source);
    struct Case
    {
        const char* name;
        size_t offset;
        int32_t value;
    };
    // A 4 x 4 ARGB32 image is 64 bytes in one level. The cases claim 128 bytes for one image, or
    // two images where only 64 bytes are stored, or 9 levels where 4 x 4 has 3. Alpha8 would need
    // only 16 bytes, so that size disagrees as well.
    const Case cases[] = {
        {"format out of the table", StreamLayout::kFormat, 25},
        {"format of another size", StreamLayout::kFormat, kTexFormatAlpha8},
        {"image size larger than the chain", StreamLayout::kImageSize, 4 * 4 * 4 * 2},
        {"more images than bytes", StreamLayout::kImageCount, 2},
        {"more mips than the size has", StreamLayout::kMipCount, 9},
        {"negative width", StreamLayout::kWidth, -4},
        {"height beyond the limit", StreamLayout::kHeight, 1 << 20},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that exactly one field is wrong at a time.
        dynamic_array<uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Texture2D* read = NewUninitialised();
        LogCapture capture;
        ReadStreamed<DirectReadSerializer>(bytes, *read);
        EXPECT_EQ(read->GetPixelStore(), nullptr);
        // The sizes are reset along with the pixels. A width without a store behind it would
        // invite later code to read from nothing.
        EXPECT_EQ(read->GetDataWidth(), 0);
        EXPECT_NE(capture.All().find("has damaged image data"), std::string::npos) << capture.All();
        read->UploadTexture(false); // refused, nothing reaches the device
        EXPECT_TRUE(scope.device.uploads.empty());
        DestroyTexture(read);
    }
    // A byte count the object cannot hold is cut by the reader, and refused the same way.
    dynamic_array<uint8_t> truncated = good;
    // Cuts the last 8 pixel bytes while the stored count still says 64, so 56 are really there.
    truncated.resize_uninitialized(truncated.size() - 8);
    Texture2D* read = NewUninitialised();
    LogCapture capture;
    ReadStreamed<DirectReadSerializer>(truncated, *read);
    EXPECT_EQ(read->GetPixelStore(), nullptr);
    DestroyTexture(read);
    DestroyTexture(source);
}

TEST(TextureFiles, CubemapsAndVolumes)
{
    TextureDeviceScope scope;
    Cubemap* cube = NewEngineObject<Cubemap>(4, kMemTexture);
    struct Case
    {
        int width, height;
        const char* message;
    };
    // 64 x 32 fails on shape although both sides are powers of two; 48 x 48 is square and fails on
    // the size alone.
    const Case refused[] = {{64, 32, "Cubemap faces must be square"}, {48, 48, "Texture has non-power of two size"}};
    for (const Case& c : refused)
    {
        LogCapture capture;
        EXPECT_FALSE(cube->InitTexture(c.width, c.height, kTexFormatARGB32, 0, 1, -1, nullptr));
        EXPECT_NE(capture.All().find(c.message), std::string::npos) << c.message;
    }
    ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatARGB32, 0, 1, -1, nullptr));
    EXPECT_EQ(cube->GetImageCount(), 6);
    // Asks for repeat. The sampler check below expects clamp (1), since a cube map overrides this
    // setting when it uploads.
    cube->GetSettingsForWriting().m_WrapMode = 0;
    SetGlobalTextureMipLimit(3, false); // cube maps ignore it
    // Two uploads in a row, to tell the first from a repeat: the recorded flags are 3 for the
    // first and 1 for the second.
    cube->UploadTexture(false);
    cube->UploadTexture(false);
    ASSERT_EQ(scope.device.uploads.size(), 2u);
    EXPECT_EQ(scope.device.uploads[0].kind, "cube");
    // One full face is 16 * 16 * 4 = 1024 bytes, so the mip limit took nothing away. All six
    // together are 6144.
    EXPECT_EQ(scope.device.uploads[0].faceBytes, 16u * 16 * 4);
    EXPECT_EQ(scope.device.uploads[0].bytes.size(), 16u * 16 * 4 * 6);
    EXPECT_EQ(scope.device.uploads[0].flags, 3u);
    EXPECT_EQ(scope.device.uploads[1].flags, 1u);
    ASSERT_FALSE(scope.device.samplers.empty());
    EXPECT_EQ(scope.device.samplers.back().wrap, 1);
    EXPECT_EQ(scope.device.samplers.back().dimension, kTexDimCube);

    // A cube whose store lost its faces stops at the check instead of reading past them.
    Cubemap* broken = NewEngineObject<Cubemap>(4, kMemTexture);
    // The qualified call goes round Cubemap's own InitTexture and stores one image instead of six,
    // a state the normal call does not produce.
    broken->Texture2D::InitTexture(16, 16, kTexFormatARGB32, 0, 1, -1, nullptr);
    {
        LogCapture capture;
        broken->UploadTexture(false);
        // The text is the failed condition itself, so rewording that check in Cubemap also means
        // changing it here.
        EXPECT_NE(capture.All().find("GetGLWidth() != GetGLHeight() || GetImageCount() != 6"), std::string::npos);
    }
    EXPECT_EQ(scope.device.uploads.size(), 2u);

    Texture3D* volume = NewEngineObject<Texture3D>(4, kMemTexture);
    // Nine levels of cubes at 4 bytes a texel: 256³ + 128³ + ... + 1 = 19173961 texels, times 4 is
    // 76695844. Each level is an eighth of the one before, not a quarter as in 2D.
    EXPECT_EQ(Texture3DDataSize(256, 256, 256, kTexFormatARGB32, CalcMipCount(256, 256, 256)), 76695844);
    struct VolumeCase
    {
        int side;
        int format;
        bool mips;
        const char* message;
    };
    // 2048 is an acceptable side, but 2048³ * 4 is 32 GiB, so the total size stops it. 4096 is
    // refused for the side itself, and that check has to come before the one for the total, which
    // it would fail too. The other two rows are small enough to reach the checks for format and
    // power of two.
    const VolumeCase volumes[] = {{2048, kTexFormatARGB32, false, "Texture3D is too large"},
                                  {16, kTexFormatDXT1, false, "Invalid texture format for Texture3D"},
                                  {12, kTexFormatARGB32, false, "Texture3D has non-power of two size"},
                                  {4096, kTexFormatAlpha8, false, "Texture3D has out of range width / height / depth"}};
    for (const VolumeCase& c : volumes)
    {
        LogCapture capture;
        EXPECT_FALSE(volume->InitTexture(c.side, c.side, c.side, c.format, c.mips));
        EXPECT_NE(capture.All().find(c.message), std::string::npos) << c.message;
    }
    // The sides go 8, 4, 2, 1, hence the four levels expected in the size and in the upload.
    ASSERT_TRUE(volume->InitTexture(8, 8, 8, kTexFormatARGB32, true));
    EXPECT_EQ(volume->GetDataSize(), Texture3DDataSize(8, 8, 8, kTexFormatARGB32, 4));
    volume->Apply(true);
    ASSERT_EQ(scope.device.uploads.back().kind, "3D");
    EXPECT_EQ(scope.device.uploads.back().mipCount, 4);

    // Without 3D textures on the device the volume keeps its pixels and never goes up.
    GetGraphicsCaps().gles.has3DTextures = false;
    const size_t uploadsBefore = scope.device.uploads.size();
    volume->Apply(false);
    EXPECT_EQ(scope.device.uploads.size(), uploadsBefore);
    EXPECT_NE(volume->GetData(), nullptr);
    // The capabilities are global, so the flag is put back for whatever runs next.
    GetGraphicsCaps().gles.has3DTextures = true;

    // Stored volumes round-trip; a byte count that disagrees with the sizes is refused.
    const dynamic_array<uint8_t> bytes = WriteDirect(*volume);
    Texture3D* read = NewEngineObject<Texture3D>(4, kMemTexture);
    // Every size is read before the bytes, so the reader can compare what they call for with the
    // count.
    ReadStreamed<DirectReadSerializer>(bytes, *read);
    EXPECT_EQ(read->GetDataSize(), volume->GetDataSize());
    dynamic_array<uint8_t> damaged = bytes;
    const int32_t depth = 16; // m_Depth, after the empty name and two sides
    // Two words for the sides follow the 4-byte name length, which puts the depth at 12. Raising
    // it from 8 to 16 makes the volume need more bytes than the stored count, which is unchanged.
    std::memcpy(damaged.data() + 12, &depth, 4);
    Texture3D* refusedVolume = NewEngineObject<Texture3D>(4, kMemTexture);
    {
        LogCapture capture;
        ReadStreamed<DirectReadSerializer>(damaged, *refusedVolume);
        EXPECT_NE(capture.All().find("has damaged image data"), std::string::npos);
    }
    // As with Texture2D, a refused read leaves no data at all instead of a partly filled volume.
    EXPECT_EQ(refusedVolume->GetData(), nullptr);
    for (Object* object : std::initializer_list<Object*>{cube, broken, volume, read, refusedVolume})
        DestroyTexture(object);
}

TEST(TextureFiles, NonPowerOfTwoChainsStayConsistent)
{
    // 65 x 33 has 7 levels of its own and 8 at its GPU size (128 x 64) on a device without
    // non-power-of-two support: the store holds the eighth, so the file reads back whole.
    TextureDeviceScope scope(0);
    Texture2D* written = NewTexture2D(65, 33, kTexFormatARGB32, true);
    EXPECT_EQ(written->GetMipCount(), 8);
    // The store is sized for all eight levels at the texture's own 65 x 33, not at the enlarged
    // size used on the device.
    EXPECT_EQ(written->GetPixelStore()->GetImageSize(), MipChainSize(65, 33, kTexFormatARGB32, 8));
    const dynamic_array<uint8_t> bytes = WriteDirect(*written);
    Texture2D* read = NewUninitialised();
    {
        LogCapture capture;
        ReadStreamed<DirectReadSerializer>(bytes, *read);
        // A silent read is the point here: a store one level short of the stated mip count would
        // be reported as damaged.
        EXPECT_EQ(capture.All(), "");
    }
    ASSERT_NE(read->GetPixelStore(), nullptr);
    EXPECT_EQ(read->GetMipCount(), 8);

    // A texture holding 3 levels uploads 3 levels of each copy, never levels it does not have.
    Texture2D* partial = NewEngineObject<Texture2D>(4, kMemTexture);
    // The explicit count of 3 stops the chain early; 100 x 60 could go down to seven levels.
    ASSERT_TRUE(partial->InitTexture(100, 60, kTexFormatARGB32, kTextureCreateMipMaps, 1, 3, nullptr));
    partial->UploadTexture(false);
    // One call sends the texture up twice on this device, and each copy is scaled to 128 x 64.
    ASSERT_EQ(scope.device.uploads.size(), 2u);
    for (const RecordedUpload& upload : scope.device.uploads)
    {
        EXPECT_EQ(upload.mipCount, 3);
        // Three levels of 8192, 2048 and 512 pixels at 4 bytes each make 43008 bytes.
        EXPECT_EQ(upload.bytes.size(), static_cast<size_t>(MipChainSize(128, 64, kTexFormatARGB32, 3)));
    }
    for (Texture2D* texture : {written, read, partial})
        DestroyTexture(texture);
}
