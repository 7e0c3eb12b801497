// The engine's generated textures: made once with the table's names, sizes, formats and colour
// spaces; the formulas of the dither layers, random rotation, halo and falloffs; the 16-bit and
// 8-bit forms; the device records and default ids; volume textures only where supported.

#include "Runtime/Rendering/Textures/BuiltinTextures.h"

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Startup/EngineStartup.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// DestroyAll and the last test reach the textures through this list alone, so a name missing here
// would leave its texture alive after the scope that made it. The two 3D names have no texture
// when the device lacks volume support, so a lookup made from this list has to expect null.
const char* const kNames[] = {"OlvexNormalMap",     "OlvexWhite",        "OlvexBlack",       "OlvexRandomRotation",
                              "OlvexRed",           "OlvexGrey",         "OlvexGrayscaleRamp", "OlvexHalo",
                              "OlvexAttenuation",   "OlvexBlackCube",    "OlvexDefault2D",   "OlvexDefault3D",
                              "OlvexDefaultCube",   "OlvexDitherMask2D", "OlvexDitherMask3D", "OlvexNHxRoughness"};

// The device with R16 and volume support chosen per test; the textures go when it does.
struct BuiltinScope : TextureDeviceScope
{
    // The base constructor has made the device current by the time this body runs, so the two
    // settings here override its capabilities. They must be in place before the test calls
    // InitBuiltinTextures, which chooses the falloffs' format and decides on the volume textures
    // from them.
    explicit BuiltinScope(bool r16 = true, bool volumes = true)
    {
        GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] = r16;
        GetGraphicsCaps().gles.has3DTextures = volumes;
    }
    // This body runs before the base destructor, so the textures are destroyed while the recording
    // device still exists and is still current.
    ~BuiltinScope() { DestroyAll(); }
    static void DestroyAll()
    {
        for (const char* name : kNames)
            if (Texture* texture = BuiltinTexture::Find(name))
                DestroyObjectNow(texture);
        // The table is reset after the loop, once the textures are gone, so that
        // InitBuiltinTextures in a later scope makes them afresh. The random rotation test depends
        // on this, as it builds the set twice.
        ResetBuiltinTextureTable();
    }
};

// Returns the first upload recorded for the texture's id, or null when there was none. The pointer
// leads into the device's vector, so it must not be kept across a further upload, which may move
// the elements.
const RecordedUpload* UploadOf(const TextureRecordingDevice& device, const Texture* texture)
{
    for (const RecordedUpload& upload : device.uploads)
        if (upload.id == texture->GetTextureId())
            return &upload;
    return nullptr;
}

// The generator the random rotation texture draws from, written out again.
struct Xorshift
{
    // Each word is the one before it times 1812433253 plus 1, starting from 0: 0, then 1, then
    // 1812433254. The last word needs the third, so the constructor fills it in. The unsigned
    // arithmetic wraps at 32 bits, which is part of the sequence.
    uint32_t s[4] = {0, 1, 1812433253u * 1 + 1, 0};
    Xorshift() { s[3] = s[2] * 1812433253u + 1; }
    uint32_t Next()
    {
        // The oldest word is mixed into t before the state moves down one place. On the first call
        // s[0] is 0, so t is 0 and the result depends on s[3] alone; on the second s[0] is 1 and t
        // is 1 ^ 2048 = 2049.
        const uint32_t t = s[0] ^ (s[0] << 11);
        s[0] = s[1], s[1] = s[2], s[2] = s[3];
        // s[3] still holds its old value here, because the line above only copied it into s[2].
        // Assigning it any earlier would lose the word that the next state needs.
        s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
        return s[3];
    }
};
} // namespace

TEST(BuiltinTextures, MadeOnceWithTheTableShapes)
{
    struct Case
    {
        const char* name;
        int width, height, format, colorSpace, wrap;
        std::vector<uint8_t> firstPixel; // empty: computed, checked elsewhere
    };
    // The two volume textures are left out because the loop casts to Texture2D, which the cube
    // maps pass as well. The dither mask is 4 by 64, that is sixteen 4 by 4 layers stacked
    // downwards. The attenuation's first pixel is two bytes, 0xFF 0xFF, since the default scope
    // supports R16.
    const Case cases[] = {
        {"OlvexNormalMap", 4, 4, kTexFormatRGBA32, 0, 0, {127, 127, 255, 127}},
        {"OlvexWhite", 4, 4, kTexFormatRGBA32, 1, 0, {255, 255, 255, 255}},
        {"OlvexBlack", 4, 4, kTexFormatRGBA32, 1, 0, {0, 0, 0, 0}},
        {"OlvexRandomRotation", 16, 16, kTexFormatRGBA32, 0, 0, {}},
        {"OlvexRed", 4, 4, kTexFormatRGBA32, 1, 0, {255, 0, 0, 0}},
        {"OlvexGrey", 4, 4, kTexFormatRGBA32, 1, 0, {127, 127, 127, 127}},
        {"OlvexGrayscaleRamp", 256, 2, kTexFormatRGBA32, 0, 1, {0, 0, 0, 0}},
        {"OlvexHalo", 64, 64, kTexFormatAlpha8, 0, 1, {0}},
        {"OlvexAttenuation", 1024, 1, kTexFormatR16, 0, 1, {0xFF, 0xFF}},
        {"OlvexBlackCube", 1, 1, kTexFormatRGBA32, 1, 1, {0, 0, 0, 0}},
        {"OlvexDefault2D", 16, 16, kTexFormatRGBA32, 1, 0, {128, 128, 128, 128}},
        {"OlvexDefaultCube", 1, 1, kTexFormatRGBA32, 1, 1, {128, 128, 128, 128}},
        {"OlvexDitherMask2D", 4, 64, kTexFormatAlpha8, 0, 0, {0}},
        {"OlvexNHxRoughness", 256, 64, kTexFormatR16, 0, 1, {0, 0}},
    };
    BuiltinScope scope;
    InitBuiltinTextures();
    // The count is taken between the two calls, so a second initialisation that made or uploaded
    // anything again would show as a larger number.
    const size_t uploads = scope.device.uploads.size();
    InitBuiltinTextures();
    EXPECT_EQ(scope.device.uploads.size(), uploads);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D* texture = DynamicObjectCast<Texture2D>(BuiltinTexture::Find(c.name));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        EXPECT_EQ(texture->GetPixelStore()->GetFormat(), c.format);
        EXPECT_EQ(texture->GetStoredColorSpace(), c.colorSpace);
        EXPECT_EQ(texture->GetSettings().m_WrapMode, c.wrap);
        if (texture->GetDimension() == kTexDim2D) // cube maps keep their own anisotropy
            EXPECT_EQ(texture->GetSettings().m_Aniso, 0);
        EXPECT_EQ(texture->GetHideFlags(), 61);
        // This checks both directions: OlvexRed must have mip maps and the other textures of the
        // table must not.
        EXPECT_EQ(texture->HasMipMap(), std::string(c.name) == "OlvexRed");
        const RecordedUpload* upload = UploadOf(scope.device, texture);
        ASSERT_NE(upload, nullptr);
        // Only as many bytes are compared as the case lists: four for RGBA32, two for R16, one for
        // Alpha8. The random rotation lists none, and its pixels are checked against the generator
        // in a test of their own.
        if (!c.firstPixel.empty())
            EXPECT_EQ(std::vector<uint8_t>(upload->bytes.begin(), upload->bytes.begin() + c.firstPixel.size()),
                      c.firstPixel);
    }
    Texture3D* volume = DynamicObjectCast<Texture3D>(BuiltinTexture::Find("OlvexDefault3D"));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->GetData()[0], 128);
    EXPECT_EQ(DynamicObjectCast<Texture2D>(BuiltinTexture::Find("OlvexDitherMask2D"))->GetSettings().m_FilterMode, 0);
    // The named accessors must hand out the very object in the table, so these compare pointers
    // and not contents.
    EXPECT_EQ(BuiltinTexture::BlackCube(), BuiltinTexture::Find("OlvexBlackCube"));
    EXPECT_EQ(BuiltinTexture::White(), BuiltinTexture::Find("OlvexWhite"));
}

TEST(BuiltinTextures, DitherLayersSetOnePixelMorePerLayer)
{
    BuiltinScope scope;
    InitBuiltinTextures();
    Texture2D* mask = DynamicObjectCast<Texture2D>(BuiltinTexture::Find("OlvexDitherMask2D"));
    Texture3D* volume = DynamicObjectCast<Texture3D>(BuiltinTexture::Find("OlvexDitherMask3D"));
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(volume, nullptr);
    // The mask is 4 pixels wide with one byte each, so a 4 by 4 layer is 16 consecutive bytes and
    // layer n begins at byte 16 * n.
    const uint8_t* bytes = mask->GetPixelStore()->Data();
    for (int layer = 0; layer < 16; ++layer)
    {
        int set = 0;
        for (int i = 0; i < 16; ++i)
        {
            const uint8_t b = bytes[layer * 16 + i];
            ASSERT_TRUE(b == 0 || b == 255);
            set += b == 255;
        }
        // Layer 0 sets no pixel, layer 7 sets 7, layer 8 sets 9 and layer 15 sets all 16. The
        // count of 8 is skipped, which lets sixteen layers run from empty to full.
        EXPECT_EQ(set, layer <= 7 ? layer : layer + 1) << layer;
    }
    // The volume holds the same 16 * 16 = 256 bytes in the same order, so its depth slices are the
    // layers of the 2D mask.
    EXPECT_EQ(std::memcmp(volume->GetData(), bytes, 256), 0);
}

TEST(BuiltinTextures, RandomRotationIsTheSameEveryRun)
{
    std::vector<uint8_t> first;
    for (int run = 0; run < 2; ++run)
    {
        // The scope lives for one pass of the loop, so the first run's textures are destroyed and
        // the second run has to generate its own. With one scope around both runs the comparison
        // would read the same texture twice.
        BuiltinScope scope;
        InitBuiltinTextures();
        Texture2D* texture = DynamicObjectCast<Texture2D>(BuiltinTexture::Find("OlvexRandomRotation"));
        ASSERT_NE(texture, nullptr);
        // The bytes are copied because the texture is destroyed when the scope ends, while the
        // first run's bytes are still needed after the loop.
        std::vector<uint8_t> bytes(texture->GetPixelStore()->Data(), texture->GetPixelStore()->Data() + 16 * 16 * 4);
        if (run == 0)
            first = bytes;
        else
            EXPECT_EQ(bytes, first);
    }
    // Every pixel is (cos, -sin, sin, cos) of the generator's angle, mapped to bytes.
    Xorshift random;
    // One number is drawn per pixel in storage order. The checks below stop the test at the first
    // mismatch, because a sequence that is out of step would make the following pixels fail too.
    for (int pixel = 0; pixel < 256; ++pixel)
    {
        // The low 23 bits divided by 2^23 give a fraction from 0 up to but not including 1, which
        // is then scaled to a full turn. A draw of 0x400000 gives 0.5 and an angle of pi, so c is
        // 0 and s is 127.
        const float angle = float(random.Next() & 0x7FFFFF) / 8388608.0f * 6.2831853f;
        const int c = int(std::cos(angle) * 127.5f + 127.5f), s = int(std::sin(angle) * 127.5f + 127.5f);
        ASSERT_NEAR(first[pixel * 4 + 0], c, 1) << pixel;
        // Negating the sine mirrors its byte: -sin * 127.5 + 127.5 equals 255 minus the mapped
        // sine. Truncation can fall on either side, hence the tolerance of 1.
        ASSERT_NEAR(first[pixel * 4 + 1], 255 - s, 1) << pixel;
        ASSERT_NEAR(first[pixel * 4 + 2], s, 1) << pixel;
        // The first and last channels come from the same cosine, so they must match exactly, with
        // no tolerance.
        ASSERT_EQ(first[pixel * 4 + 3], first[pixel * 4 + 0]) << pixel;
    }
}

TEST(BuiltinTextures, FalloffsAreSixteenBitWhereSupportedElseAlpha)
{
    for (bool r16 : {true, false})
    {
        SCOPED_TRACE(r16);
        BuiltinScope scope(r16);
        InitBuiltinTextures();
        Texture2D* attenuation = BuiltinTexture::Attenuation();
        Texture2D* nhx = DynamicObjectCast<Texture2D>(BuiltinTexture::Find("OlvexNHxRoughness"));
        ASSERT_NE(attenuation, nullptr);
        ASSERT_NE(nhx, nullptr);
        const TextureFormat expected = r16 ? kTexFormatR16 : kTexFormatAlpha8;
        EXPECT_EQ(attenuation->GetPixelStore()->GetFormat(), expected);
        EXPECT_EQ(nhx->GetPixelStore()->GetFormat(), expected);
        const int scale = r16 ? 65535 : 255;
        // Reads one texel as an integer in either format. An R16 texel is two bytes with the low
        // one first, so 0xFF 0xFF reads as 65535; an Alpha8 texel is a single byte. Scale is the
        // matching maximum, which lets both formats share the formulas below.
        const auto at = [&](const Texture2D* t, int x, int y) {
            const uint8_t* p = t->GetPixelStore()->Data() + (y * t->GetDataWidth() + x) * (r16 ? 2 : 1);
            return r16 ? int(p[0] | (p[1] << 8)) : int(p[0]);
        };
        // 1 / (1 + 25 t) before 0.64, faded to 0 at the end.
        EXPECT_EQ(at(attenuation, 0, 0), scale);
        // Column 256 of 1024 is t = 0.25, before the fade starts: 65535 / 7.25 rounds to 9039, and
        // 255 / 7.25 rounds to 35.
        EXPECT_NEAR(at(attenuation, 256, 0), std::floor(scale / (1 + 25 * 0.25) + 0.5), 1);
        const float t = 900 / 1024.0f;
        // Column 900 is t = 0.8789, inside the fade. In 16 bits 65535 / 22.97 is about 2852.7, the
        // fade factor is about 0.336, and the result rounds to 960; in 8 bits it rounds to 4.
        EXPECT_NEAR(at(attenuation, 900, 0), std::floor(scale / (1 + 25 * t) * (1 - (t - 0.64f) / 0.36f) + 0.5), 1);
        EXPECT_LT(at(attenuation, 1023, 0), at(attenuation, 900, 0));
        // The specular lookup is 0 at nh 0 and grows towards nh 1; its last column fades for
        // the smoothest rows.
        EXPECT_EQ(at(nhx, 0, 10), 0);
        // Column 254 is used instead of 255 to keep clear of the last column, where the fade would
        // disturb the comparison.
        EXPECT_GT(at(nhx, 254, 10), at(nhx, 128, 10));
        EXPECT_EQ(at(nhx, 255, 0), 0);
    }
}

TEST(BuiltinTextures, HaloIsZeroOutsideTheCircleAndFullAtTheCentre)
{
    BuiltinScope scope;
    InitBuiltinTextures();
    const uint8_t* halo = BuiltinTexture::Halo()->GetPixelStore()->Data();
    // The indices are row * 64 + column, so these four are the first and last pixels of the first
    // and last rows.
    for (int corner : {0, 63, 63 * 64, 64 * 64 - 1})
        EXPECT_EQ(halo[corner], 0) << corner;
    // With an even edge of 64 the centre lies between pixels 31 and 32, so one pixel on either
    // side is tested and a value slightly below 255 is accepted.
    EXPECT_GE(halo[32 * 64 + 32], 250);
    EXPECT_GE(halo[31 * 64 + 31], 250);
    // Falling off towards the edge along the middle row.
    EXPECT_LT(halo[32 * 64 + 0], halo[32 * 64 + 16]);
    EXPECT_LT(halo[32 * 64 + 16], halo[32 * 64 + 32]);
}

TEST(BuiltinTextures, RecordsAndDefaultIdsFollowVolumeSupport)
{
    for (bool volumes : {true, false})
    {
        SCOPED_TRACE(volumes);
        BuiltinScope scope(true, volumes);
        InitBuiltinTextures();
        Tintlore::TextureEnv* records = scope.device.GetBuiltinParamValues().textures;
        // The result of Find is used without a null check, so this helper may only be given names
        // that exist in the current pass. The volume names are therefore looked up only in the
        // branch with volume support.
        const auto idOf = [](const char* name) { return BuiltinTexture::Find(name)->GetTextureId(); };
        EXPECT_EQ(records[0].textureID, idOf("OlvexWhite"));
        EXPECT_EQ(records[1].textureID, BuiltinTexture::BlackId());
        EXPECT_EQ(records[2].textureID, idOf("OlvexRed"));
        EXPECT_EQ(records[4].textureID, idOf("OlvexGrey"));
        EXPECT_EQ(records[6].textureID, idOf("OlvexGrayscaleRamp"));
        EXPECT_EQ(records[7].textureID, idOf("OlvexNormalMap"));
        EXPECT_EQ(records[8].textureID, BuiltinTexture::BlackCubeId());
        EXPECT_EQ(records[14].textureID, BuiltinTexture::BlackId());
        EXPECT_EQ(records[16].textureID, idOf("OlvexDitherMask2D"));
        EXPECT_EQ(records[17].textureID, idOf("OlvexRandomRotation"));
        EXPECT_EQ(records[18].textureID, idOf("OlvexNHxRoughness"));
        EXPECT_EQ(records[19].textureID, BuiltinTexture::BlackCubeId());
        // Arguments 1 and 4 share the 2D default, 3 gives the cube, 2 gives the volume and 0 has
        // no default, which is reported as id 0.
        EXPECT_EQ(BuiltinTexture::DefaultTextureId(1), idOf("OlvexDefault2D"));
        EXPECT_EQ(BuiltinTexture::DefaultTextureId(4), idOf("OlvexDefault2D"));
        EXPECT_EQ(BuiltinTexture::DefaultTextureId(3), idOf("OlvexDefaultCube"));
        EXPECT_EQ(BuiltinTexture::DefaultTextureId(0), 0u);
        if (volumes)
        {
            EXPECT_EQ(BuiltinTexture::DefaultTextureId(2), idOf("OlvexDefault3D"));
            EXPECT_EQ(records[15].textureID, idOf("OlvexDitherMask3D"));
        }
        else
        {
            // Without volume support the textures are not made at all, and both the default id and
            // the record that would name them stay 0.
            EXPECT_EQ(BuiltinTexture::Find("OlvexDefault3D"), nullptr);
            EXPECT_EQ(BuiltinTexture::Find("OlvexDitherMask3D"), nullptr);
            EXPECT_EQ(BuiltinTexture::DefaultTextureId(2), 0u);
            EXPECT_EQ(records[15].textureID, 0u);
        }
        // An unbound sampler binds the default of its dimension.
        Tintlore::TextureEnv unbound(kTexDimCube, nullptr);
        TextureBindingRecord binding;
        unbound.MakeBinding(0, 0, &binding);
        EXPECT_EQ(binding.textureId, idOf("OlvexDefaultCube"));
    }
}

TEST(BuiltinTextures, CubeTexelsGetTheirFaceDirections)
{
    // The vector is static so that the lambda below can reach it without a capture. It therefore
    // outlives the test and has to be emptied before use.
    static std::vector<std::vector<float>> seen;
    seen.clear();
    TextureDeviceScope scope;
    Cubemap* cube = CreateGeneratedCubemap("Directions", 2, kTexFormatRGBA32,
                                           [](uint8_t* texel, float x, float y, float z) {
                                               seen.push_back({x, y, z});
                                               std::memset(texel, 7, 4);
                                           },
                                           0);
    // Six faces of 2 by 2 texels give 24 calls, in face order and then row by row, so texel
    // (column, row) of a face is entry face * 4 + row * 2 + column.
    ASSERT_EQ(seen.size(), 24u);
    // Texel (column 1, row 0) of each face: U = 0, V = -1.
    const std::vector<std::vector<float>> expected = {{1, 1, -0.f}, {-1, 1, 0}, {0, 1, -1},
                                                      {0, -1, 1},   {0, 1, 1},  {-0.f, 1, -1}};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(seen[face * 4 + 1], expected[face]) << face;
    EXPECT_EQ(cube->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(cube->GetPixelStore()->Data()[0], 7);
    DestroyObjectNow(cube);
}

TEST(BuiltinTextures, ComeUpWithTheEngineGraphicsAndAreForgottenWhenTheyStop)
{
    BuiltinScope scope;
    EngineServices& engine = GetEngineServices();
    // InstallRenderingResourceServices writes its hooks into the engine's shared services, so a
    // copy is taken first and put back at the end for the tests that follow.
    const EngineServices saved = engine;
    InstallRenderingResourceServices();
    ASSERT_NE(engine.prepareGraphicsResources, nullptr);
    ASSERT_NE(engine.releaseGraphicsResources, nullptr);
    // Installing the hooks makes no textures; that happens only when the prepare hook is called.
    EXPECT_EQ(BuiltinTexture::Find("OlvexWhite"), nullptr);

    engine.prepareGraphicsResources();
    Texture* white = BuiltinTexture::Find("OlvexWhite");
    ASSERT_NE(white, nullptr);
    EXPECT_NE(BuiltinTexture::DefaultTextureId(1), 0) << "unbound samplers get the engine's default";
    EXPECT_EQ(scope.device.GetBuiltinParamValues().textures[0].textureID, white->GetTextureId());

    // The objects are unloaded with all others before the graphics stop; only the table remains.
    std::vector<Texture*> made;
    // The pointers are gathered before any object is destroyed, so that no lookup by name runs
    // while the set is half gone.
    for (const char* name : kNames)
        if (Texture* texture = BuiltinTexture::Find(name))
            made.push_back(texture);
    for (Texture* texture : made)
        DestroyObjectNow(texture);
    engine.releaseGraphicsResources();
    EXPECT_EQ(BuiltinTexture::DefaultTextureId(1), 0);
    EXPECT_EQ(BuiltinTexture::Find("OlvexWhite"), nullptr);

    // A later start makes them again.
    engine.prepareGraphicsResources();
    // The table was emptied by the release, so the prepare hook builds the set again. The scope's
    // destructor destroys these new textures.
    EXPECT_NE(BuiltinTexture::Find("OlvexWhite"), nullptr);
    engine = saved;
}
