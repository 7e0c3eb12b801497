/*
 * Computes the built-in textures pixel by pixel and keeps their instance ids in one static table.
 * InitBuiltinTextures seeds the random state, runs a factory per texture with a formula as
 * callback, files each result under its slot, and then publishes the set: default ids go to
 * texture environments through DefaultForDimension, and the rest to the device's records through
 * BindBuiltinTextureParams. Accessors turn a slot back into an object on each call, so an empty
 * slot reads as null or id 0. The factories are also callable from outside and do not touch the
 * table themselves.
 */
#include "Runtime/Rendering/Textures/BuiltinTextures.h"

#include "Runtime/Device/GfxDevice.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Runtime/Rendering/Environment/LightFalloff.h"
#include "Runtime/Rendering/Textures/Texture3D.h"
#include "Runtime/Rendering/Textures/TextureEnv.h"

#include <cmath>
#include <cstring>

// Sections: [table] [pixel formulas] [factories] [start-up and records]

namespace
{
// ------------------------------------------------------------------ [table]

enum BuiltinSlot
{
    kSlotWhite,
    kSlotBlack,
    kSlotBlackCube,
    kSlotAttenuation,
    kSlotHalo,
    kSlotDitherMask2D,
    kSlotDitherMask3D,
    kSlotRandomRotation,
    kSlotNormalMap,
    kSlotRed,
    kSlotGrey,
    kSlotGreyscaleRamp,
    kSlotNHxRoughness,
    kSlotDefault2D,
    kSlotDefault3D,
    kSlotDefaultCube,
    // Sizes the id array and bounds the search in Find, so a new slot has to go before it.
    kSlotCount
};

// Zeroed before any code runs.
struct BuiltinTextureTable
{
    // Instance ids instead of pointers; 0 marks a slot that was not filled.
    InstanceID ids[kSlotCount];
    // Indexed by kind, which is the texture dimension minus one; entry 0 is not assigned and stays
    // 0.
    TextureID defaultIds[5];
    uint32_t random[4];
    bool created;
};
BuiltinTextureTable s_Table;

// xorshift-128 seeded with 0 (x1 = x0 * 1812433253 + 1 for each following word).
constexpr uint32_t kRandomSeed[4] = {0, 1, 0x6C078966u, 0x714ACB3Fu};
constexpr int kHideFlags = 61;
constexpr float kTwoPi = 6.28318530717958647692f;

uint32_t NextRandom()
{
    // The state is shared and advances on each call, so results depend on how many draws came
    // before. From the seed, the first call has t = 0 and returns 0x714ACB3F ^ 0xE29 = 0x714AC516.
    uint32_t* s = s_Table.random;
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

template <class T>
T* Resolve(BuiltinSlot slot)
{
    // T has to fit the kind of texture the slot was filled with; Texture fits all of them.
    return s_Table.ids[slot] != 0 ? static_cast<T*>(PPtr<T>(s_Table.ids[slot])) : nullptr;
}

// ------------------------------------------------------------------ [pixel formulas]

uint8_t ToByte(float v)
{
    if (v < 0.0f)
        return 0;
    if (v > 1.0f)
        return 255;
    // Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 128, not 127.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

void Store16Or8(uint8_t* pixel, TextureFormat format, float value)
{
    // The value is not clamped here, so callers must pass 0 to 1. For 0.5 the 16-bit form stores
    // 32768 and the 8-bit form 128. The format must match the step of the fill loop, since the
    // 16-bit form writes two bytes.
    if (format == kTexFormatR16)
    {
        const uint16_t v = static_cast<uint16_t>(std::floor(value * 65535.0f + 0.5f));
        std::memcpy(pixel, &v, 2);
    }
    else
        *pixel = static_cast<uint8_t>(std::floor(value * 255.0f + 0.5f));
}

template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    pixel[0] = R, pixel[1] = G, pixel[2] = B, pixel[3] = A;
}

template <uint8_t V>
void ConstantTexel(uint8_t* texel, float, float, float)
{
    texel[0] = texel[1] = texel[2] = texel[3] = V;
}

void RandomRotation(Texture2D*, uint8_t* pixel, int, int, int, int)
{
    // The low 23 bits divided by 2^23 give a fraction in [0, 1), so the angle stays below a full
    // turn. One draw is used per pixel, which ties the image to the fill order.
    const float angle = static_cast<float>(NextRandom() & 0x7FFFFFu) * (1.0f / 8388608.0f) * kTwoPi;
    const float s = std::sin(angle), c = std::cos(angle);
    // Stores the 2x2 rotation matrix (c, -s, s, c), moved from -1..1 to 0..1; a shader gets it
    // back with v * 2 - 1. Angle 0 gives the bytes 255, 128, 128, 255.
    pixel[0] = ToByte(c * 0.5f + 0.5f);
    pixel[1] = ToByte(0.5f - s * 0.5f);
    pixel[2] = ToByte(s * 0.5f + 0.5f);
    pixel[3] = ToByte(c * 0.5f + 0.5f);
}

void GreyscaleRamp(Texture2D*, uint8_t* pixel, int x, int, int, int)
{
    // The column number is the grey value, so a width of 256 covers 0 to 255 exactly once; a wider
    // image would start again at 0.
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = static_cast<uint8_t>(x);
}

void Halo(Texture2D*, uint8_t* pixel, int x, int y, int width, int height)
{
    const int hx = width / 2, hy = height / 2;
    // The half-pixel shift samples pixel centres and keeps the disc symmetric: at width 64,
    // columns 31 and 32 give u = -0.0156 and 0.0156. The corner pixel has d of about 1.94 and
    // becomes 0. Only one byte is written, so the format must be a one-byte one.
    const float u = (x - hx + 0.5f) / hx, v = (y - hy + 0.5f) / hy;
    const float d = u * u + v * v;
    *pixel = d > 1.0f ? 0 : static_cast<uint8_t>((1.0f - d) * 255.0f + 0.5f);
}

TextureFormat SixteenBitOrAlpha()
{
    // The lookup curves prefer 16 bits for finer steps than the 256 levels of the 8-bit fallback.
    return GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] ? kTexFormatR16 : kTexFormatAlpha8;
}

void Attenuation(Texture2D* texture, uint8_t* pixel, int x, int, int width, int)
{
    // The coordinate runs from 0 to (width - 1) / width, so 1 itself is not sampled. The format is
    // read from the texture because the same formula serves both the 16-bit and the 8-bit version.
    Store16Or8(pixel, texture->GetPixelStore()->GetFormat(), LightFalloff(static_cast<float>(x) / width));
}

float LinearToSrgb(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    // Small values take the linear segment of the sRGB curve and the rest the power segment; 0.5
    // becomes about 0.735. The caller here clamps to 0..1 first, so the last return sees only 1,
    // which maps to 1.
    if (value <= 0.0031308f)
        return value * 12.92f;
    if (value < 1.0f)
        return 1.055f * std::pow(value, 0.41666f) - 0.055f;
    return std::pow(value, 1.0f / 2.2f);
}

void NHxRoughness(Texture2D* texture, uint8_t* pixel, int x, int y, int width, int height)
{
    // The column holds the fourth power of nh, so a shader must look up with nh^4; this spends
    // more columns on values near 1, where the highlight changes fastest. The width must be at
    // least 2.
    const float nh = std::pow(static_cast<float>(x) / (width - 1), 0.25f);
    // Dividing by height - 0.5 keeps r below 1: the last of 64 rows has r of about 0.992.
    const float r = y / (height - 0.5f);
    // The scale and bias keep the logarithm's argument between 0.03 and 0.998, so p is never 0 and
    // the divisions below stay finite. Over 64 rows the exponent n falls from about 3 million to
    // about 1.1.
    const float p = std::log2((1.0f - r) * 0.968f + 0.03f);
    const float n = (10.0f / p) * (10.0f / p) * 0.25f;
    float value = (n + 2.0f) / kTwoPi * std::pow(nh, n) / 445.72195f;
    value = LinearToSrgb(std::fmin(std::fmax(value, 0.0f), 1.0f));
    // In the last column nh is 1, so the power does not fade the huge normalisation factor and the
    // value clamps to 1. This ramp brings the smoothest rows down: with 64 rows, rows 0 to 3 are
    // scaled by 0, 0.31, 0.63 and 0.94.
    if (x >= width - 1 && r <= 0.05f)
        value *= r / 0.05f;
    Store16Or8(pixel, texture->GetPixelStore()->GetFormat(), value);
}

void FillDitherLayers(uint8_t bytes[256])
{
    // Gives the rank at which each pixel of a 4x4 cell switches on; 9 lies above every i, so those
    // eight pixels stay off in layers 0 to 7.
    static constexpr int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 16; ++j)
        {
            // Layer i has i pixels set and layer 15 - i is its exact complement. For i = 7, layer
            // 7 has 7 set and layer 8 the other 9; layer 0 is empty and layer 15 full.
            bytes[16 * i + j] = kOrder[j] < i ? 255 : 0;
            bytes[240 - 16 * i + j] = kOrder[j] >= i ? 255 : 0;
        }
}

// ------------------------------------------------------------------ [factories]

void Finish(Texture* texture, const char* name, int colorSpace)
{
    // Each creator calls this before allocating pixels, so a texture whose allocation fails still
    // carries its name and flags.
    texture->ApplyHideFlags(kHideFlags);
    texture->SetStoredColorSpace(colorSpace);
    texture->SetObjectName(name);
}

Texture2D* CreateGenerated(const char* name, int width, int height, TextureFormat format,
                           GeneratedPixelCallback callback, int colorSpace, bool mipMaps, int pixelBytes)
{
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemBaseObject);
    Finish(texture, name, colorSpace);
    // A failed allocation returns the object without pixels instead of null, which lets callers
    // adjust its settings and file it without a check.
    if (!texture->InitTexture(width, height, format, mipMaps ? kTextureCreateMipMaps : 0, 1, -1, nullptr))
        return texture;
    texture->GetSettingsForWriting().m_Aniso = 0;
    uint8_t* pixel = texture->GetPixelStore()->Data();
    // The address advances in step with x and y, so pixelBytes must equal the format's pixel size
    // and rows must be tightly packed.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, pixel += pixelBytes)
            callback(texture, pixel, x, y, width, height);
    if (mipMaps)
        texture->UpdateMipsAndUpload();
    else
        texture->UploadCurrent();
    return texture;
}

// The pixel step of the 8-bit and 32-bit fills: the format's size for the formats used here.
int PixelBytes(TextureFormat format) { return format == kTexFormatAlpha8 ? 1 : format == kTexFormatR16 ? 2 : 4; }
} // namespace

Texture2D* CreateGeneratedTexture2D(const char* name, int width, int height, TextureFormat format,
                                    GeneratedPixelCallback callback, int colorSpace, bool mipMaps)
{
    return CreateGenerated(name, width, height, format, callback, colorSpace, mipMaps, PixelBytes(format));
}

Texture2D* CreateGeneratedTexture2D16(const char* name, int width, int height, TextureFormat format,
                                      GeneratedPixelCallback callback, int colorSpace, bool mipMaps)
{
    // The step is fixed at 2 whatever the format, so the format must have two-byte pixels.
    return CreateGenerated(name, width, height, format, callback, colorSpace, mipMaps, 2);
}

Cubemap* CreateGeneratedCubemap(const char* name, int size, TextureFormat format, GeneratedTexelCallback callback,
                                int colorSpace)
{
    Cubemap* cube = NewEngineObject<Cubemap>(4, kMemBaseObject);
    Finish(cube, name, colorSpace);
    if (!cube->InitTexture(size, size, format, 0, 6, -1, nullptr))
        return cube;
    SharedTextureData* store = cube->GetPixelStore();
    const int bytes = PixelBytes(format);
    for (int face = 0; face < 6; ++face)
    {
        // The six faces lie one after another, each GetImageSize bytes long, so the address is
        // recomputed per face.
        uint8_t* texel = store->Data() + size_t(face) * store->GetImageSize();
        for (int j = 0; j < size; ++j)
            for (int k = 0; k < size; ++k, texel += bytes)
            {
                // Both run from -1 to 1 - 2 / size: size 4 gives -1, -0.5, 0 and 0.5.
                const float u = 2.0f * k / size - 1.0f, v = 2.0f * j / size - 1.0f;
                float x, y, z;
                // Turns the face position into a direction, with faces in the order +X, -X, +Y,
                // -Y, +Z, -Z. The vector is not normalised; its main axis is 1 or -1.
                switch (face)
                {
                case 0: x = 1, y = -v, z = -u; break;
                case 1: x = -1, y = -v, z = u; break;
                case 2: x = u, y = 1, z = v; break;
                case 3: x = u, y = -1, z = -v; break;
                case 4: x = u, y = -v, z = 1; break;
                default: x = -u, y = -v, z = -1; break;
                }
                callback(texel, x, y, z);
            }
    }
    cube->UploadCurrent();
    cube->GetSettingsForWriting().m_WrapMode = 1;
    cube->ApplySettings();
    return cube;
}

Texture3D* CreateGeneratedTexture3D(const char* name, int width, int height, int depth, TextureFormat format,
                                    GeneratedVoxelCallback callback, int colorSpace)
{
    Texture3D* volume = NewEngineObject<Texture3D>(4, kMemBaseObject);
    Finish(volume, name, colorSpace);
    if (!volume->InitTexture(width, height, depth, format, false))
        return volume;
    uint8_t* voxel = volume->GetData();
    const int bytes = PixelBytes(format);
    // Storage order is x fastest, then y, then z, without gaps.
    for (int z = 0; z < depth; ++z)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, voxel += bytes)
                callback(voxel, x, y, z, width, height, depth);
    volume->Apply(false);
    return volume;
}

// ------------------------------------------------------------------ [start-up and records]

namespace
{
void Keep(BuiltinSlot slot, Texture* texture) { s_Table.ids[slot] = texture != nullptr ? texture->GetInstanceID() : 0; }

void Clamp(Texture* texture)
{
    // Used on the textures read as a function of a coordinate: ramp, halo, attenuation and the
    // roughness table. The texture must not be null.
    texture->GetSettingsForWriting().m_WrapMode = 1;
    texture->ApplySettings();
}

void FillVoxelGrey(uint8_t* voxel, int, int, int, int, int, int) { voxel[0] = voxel[1] = voxel[2] = voxel[3] = 128; }

void CreateDitherMaskTextures()
{
    Texture2D* mask = NewEngineObject<Texture2D>(4, kMemBaseObject);
    Finish(mask, "OlvexDitherMask2D", 0);
    // Filed before allocation, so the slot is filled even if InitTexture fails; the volume slot
    // then stays empty because of the early return.
    Keep(kSlotDitherMask2D, mask);
    if (!mask->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, nullptr))
        return;
    GLTextureSettings& settings = mask->GetSettingsForWriting();
    settings.m_FilterMode = 0;
    settings.m_Aniso = 0;
    mask->ApplySettings();
    // Comes before the data pointer is taken, so that the bytes written belong to the store that
    // is uploaded below.
    mask->UnshareTextureData();
    uint8_t* bytes = mask->GetPixelStore()->Data();
    FillDitherLayers(bytes);
    if (GetGraphicsCaps().gles.has3DTextures)
    {
        Texture3D* volume = NewEngineObject<Texture3D>(4, kMemBaseObject);
        Finish(volume, "OlvexDitherMask3D", 0);
        Keep(kSlotDitherMask3D, volume);
        if (volume->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            GLTextureSettings& volumeSettings = volume->GetSettingsForWriting();
            volumeSettings.m_FilterMode = 0;
            volumeSettings.m_Aniso = 0;
            volume->ApplySettings();
            // The 4x64 image is the sixteen 4x4 layers stacked vertically, so its 256 bytes are
            // also the 4x4x16 volume in storage order.
            std::memcpy(volume->GetData(), bytes, 256);
            volume->Apply(false);
        }
    }
    mask->UpdateMipsAndUpload();
}

// Dimension 3 reads entry 2, the 3D default, and "any" (5) reads entry 4, the 2D one; none, 1D and
// values out of range give 0.
TextureID DefaultForDimension(int dimension)
{
    // Dimensions 2, 3, 4 and "any" are kinds 1-4.
    return dimension >= kTexDim2D && dimension <= kTexDimAny ? s_Table.defaultIds[dimension - 1] : 0;
}

TextureID IdOf(BuiltinSlot slot)
{
    Texture* texture = Resolve<Texture>(slot);
    return texture != nullptr ? texture->GetTextureId() : 0;
}
} // namespace

void InitBuiltinTextures()
{
    if (s_Table.created)
        return;
    s_Table.created = true;
    // Must come before the random rotation texture is made; reseeding here gives the same pixels
    // after a table reset.
    std::memcpy(s_Table.random, kRandomSeed, sizeof kRandomSeed);

    // Decoded with v * 2 - 1, the colour is about (0, 0, 1), a normal pointing straight out.
    // Textures holding data pass colour space 0, plain colours pass 1.
    Keep(kSlotNormalMap, CreateGeneratedTexture2D("OlvexNormalMap", 4, 4, kTexFormatRGBA32, &Constant<127, 127, 255, 127>, 0, false));
    Keep(kSlotWhite, CreateGeneratedTexture2D("OlvexWhite", 4, 4, kTexFormatRGBA32, &Constant<255, 255, 255, 255>, 1, false));
    Keep(kSlotBlack, CreateGeneratedTexture2D("OlvexBlack", 4, 4, kTexFormatRGBA32, &Constant<0, 0, 0, 0>, 1, false));
    Keep(kSlotRandomRotation, CreateGeneratedTexture2D("OlvexRandomRotation", 16, 16, kTexFormatRGBA32, &RandomRotation, 0, false));
    Keep(kSlotRed, CreateGeneratedTexture2D("OlvexRed", 4, 4, kTexFormatRGBA32, &Constant<255, 0, 0, 0>, 1, true));
    Keep(kSlotGrey, CreateGeneratedTexture2D("OlvexGrey", 4, 4, kTexFormatRGBA32, &Constant<127, 127, 127, 127>, 1, false));
    Texture2D* ramp = CreateGeneratedTexture2D("OlvexGrayscaleRamp", 256, 2, kTexFormatRGBA32, &GreyscaleRamp, 0, false);
    Clamp(ramp);
    Keep(kSlotGreyscaleRamp, ramp);
    Texture2D* halo = CreateGeneratedTexture2D("OlvexHalo", 64, 64, kTexFormatAlpha8, &Halo, 0, false);
    Clamp(halo);
    Keep(kSlotHalo, halo);
    const TextureFormat falloffFormat = SixteenBitOrAlpha();
    Texture2D* attenuation = falloffFormat == kTexFormatR16
                                 ? CreateGeneratedTexture2D16("OlvexAttenuation", 1024, 1, falloffFormat, &Attenuation, 0, false)
                                 : CreateGeneratedTexture2D("OlvexAttenuation", 1024, 1, falloffFormat, &Attenuation, 0, false);
    Clamp(attenuation);
    Keep(kSlotAttenuation, attenuation);
    Keep(kSlotBlackCube, CreateGeneratedCubemap("OlvexBlackCube", 1, kTexFormatRGBA32, &ConstantTexel<0>, 1));
    Texture2D* default2D = CreateGeneratedTexture2D("OlvexDefault2D", 16, 16, kTexFormatRGBA32, &Constant<128, 128, 128, 128>, 1, false);
    Keep(kSlotDefault2D, default2D);
    if (GetGraphicsCaps().gles.has3DTextures)
        Keep(kSlotDefault3D, CreateGeneratedTexture3D("OlvexDefault3D", 1, 1, 1, kTexFormatRGBA32, &FillVoxelGrey, 1));
    Keep(kSlotDefaultCube, CreateGeneratedCubemap("OlvexDefaultCube", 1, kTexFormatRGBA32, &ConstantTexel<128>, 1));
    // Ids are copied at this point, so the default textures must already be in their slots.
    // Without volume support the 3D entry becomes 0.
    s_Table.defaultIds[1] = s_Table.defaultIds[4] = IdOf(kSlotDefault2D);
    s_Table.defaultIds[2] = IdOf(kSlotDefault3D);
    s_Table.defaultIds[3] = IdOf(kSlotDefaultCube);
    CreateDitherMaskTextures();
    Texture2D* nhx = falloffFormat == kTexFormatR16
                         ? CreateGeneratedTexture2D16("OlvexNHxRoughness", 256, 64, falloffFormat, &NHxRoughness, 0, false)
                         : CreateGeneratedTexture2D("OlvexNHxRoughness", 256, 64, falloffFormat, &NHxRoughness, 0, false);
    Clamp(nhx);
    Keep(kSlotNHxRoughness, nhx);
    // Installed only once the default ids are filled, so a lookup cannot see a half-made table.
    // Binding follows last because it needs every slot.
    Tintlore::SetDefaultTextureSource(&DefaultForDimension);
    BindBuiltinTextureParams();
}

void BindBuiltinTextureParams()
{
    // There are no records to fill without a device; a later call fills those of whichever device
    // is current.
    if (!HasGfxDevice())
        return;
    // Device record index -> texture; slots past the table are left alone.
    static constexpr int kRecordSlots[20] = {
        kSlotWhite,      kSlotBlack,      kSlotRed,        kSlotGrey,       kSlotGrey,
        kSlotGreyscaleRamp, kSlotGreyscaleRamp, kSlotNormalMap, kSlotBlackCube, kSlotBlack,
        kSlotBlack,      kSlotBlack,      kSlotBlack,      kSlotBlack,      kSlotBlack,
        kSlotDitherMask3D, kSlotDitherMask2D, kSlotRandomRotation, kSlotNHxRoughness, kSlotBlackCube};
    Tintlore::TextureEnv* records = CurrentGfxDevice().GetBuiltinParamValues().textures;
    // Several records share a texture, and a record whose slot is empty keeps its previous
    // content, as record 15 does without volume textures.
    for (int record = 0; record < 20; ++record)
        if (Texture* texture = Resolve<Texture>(static_cast<BuiltinSlot>(kRecordSlots[record])))
            records[record].SetFromTexture(texture, nullptr, -1, nullptr, -1);
}

void ResetBuiltinTextureTable()
{
    Tintlore::SetDefaultTextureSource(nullptr);
    // Also clears the created flag, so the next InitBuiltinTextures makes a new set.
    s_Table = BuiltinTextureTable{};
}

namespace BuiltinTexture
{
Texture2D* White() { return Resolve<Texture2D>(kSlotWhite); }
Texture2D* Black() { return Resolve<Texture2D>(kSlotBlack); }
Texture2D* Attenuation() { return Resolve<Texture2D>(kSlotAttenuation); }
Texture2D* Halo() { return Resolve<Texture2D>(kSlotHalo); }
Cubemap* BlackCube() { return Resolve<Cubemap>(kSlotBlackCube); }
TextureID BlackId() { return IdOf(kSlotBlack); }
TextureID BlackCubeId() { return IdOf(kSlotBlackCube); }
TextureID DefaultTextureId(int kind) { return kind >= 0 && kind < 5 ? s_Table.defaultIds[kind] : 0; }

Texture* Find(const char* name)
{
    // Compares object names, not slot names: the ramp is found as "OlvexGrayscaleRamp". The name
    // must not be null.
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (Texture* texture = Resolve<Texture>(static_cast<BuiltinSlot>(slot)))
            if (std::strcmp(texture->GetObjectName(), name) == 0)
                return texture;
    return nullptr;
}
} // namespace BuiltinTexture
