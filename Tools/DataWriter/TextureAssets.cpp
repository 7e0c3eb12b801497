/*
 * Turns encoded images or raw pixels into texture objects for the data writer. The file route
 * reads bytes and hands them to the image route, which decodes and then applies the caller's
 * options; the pixel route skips decoding and fills the texture itself. The cube route decodes its
 * faces one at a time through the same decoder and copies them into one cube map. A failure
 * destroys what was made so far, sets the error and answers null, so a caller owns an object only
 * on success.
 */
#include "Tools/DataWriter/TextureAssets.h"

#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Cubemap.h"
#include "Services/Logging/Logging.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
// Called as the last step of the image, pixel and cube routes, once pixels and mip levels are in
// place.
void ApplyOptions(Texture2D& texture, const char* name, const TextureAssetOptions& options)
{
    texture.SetObjectName(name);
    GLTextureSettings& settings = texture.GetSettingsForWriting();
    settings.m_FilterMode = options.filterMode;
    settings.m_WrapMode = options.wrapMode;
    settings.m_Aniso = options.aniso;
    texture.SetIsReadable(options.readable);
}

// Decodes into a texture made by code (no device: nothing is uploaded).
Texture2D* Decode(const uint8_t* bytes, size_t count, bool mipMaps, std::string* error)
{
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    // The 1 x 1 size only gives the loader a texture to start from; the decoded image sets the
    // real size, which the cube route reads back afterwards.
    texture->InitTexture(1, 1, kTexFormatARGB32, mipMaps ? kTextureCreateMipMaps : 0, 1, -1, nullptr);
    if (!texture->LoadImage(bytes, count, false))
    {
        *error = "the image is neither a PNG nor a JPEG image that decodes";
        DestroyObjectNow(texture);
        return nullptr;
    }
    if (mipMaps)
        texture->RebuildMipMaps();
    return texture;
}
} // namespace

Texture2D* MakeTexture2DFromImage(const char* name, const uint8_t* bytes, size_t count,
                                  const TextureAssetOptions& options, std::string* error)
{
    Texture2D* texture = Decode(bytes, count, options.mipMaps, error);
    if (texture != nullptr)
        ApplyOptions(*texture, name, options);
    return texture;
}

Texture2D* MakeTexture2DFromPixels(const char* name, int width, int height, const std::vector<uint32_t>& rgba,
                                   const TextureAssetOptions& options, std::string* error)
{
    // The sign tests come first because a negative size cast to size_t would become huge. The
    // product is taken in size_t, not int; a 4 x 2 texture needs exactly 8 words.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height))
    {
        *error = std::string("the pixels of ") + name + " do not fill its size";
        return nullptr;
    }
    Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, options.mipMaps ? kTextureCreateMipMaps : 0, 1, -1,
                              nullptr))
    {
        *error = std::string("the texture ") + name + " was not made";
        DestroyObjectNow(texture);
        return nullptr;
    }
    std::vector<PackedColor32> colors(rgba.size());
    for (size_t i = 0; i < rgba.size(); ++i)
        colors[i].SetWord(rgba[i]);
    // Writes level 0 only; the smaller levels are derived from it next, so this order matters.
    texture->SetPixels32(0, colors.data(), static_cast<int>(colors.size()));
    if (options.mipMaps)
        texture->RebuildMipMaps();
    ApplyOptions(*texture, name, options);
    return texture;
}

Texture2D* MakeTexture2DFromImageFile(const char* name, const std::string& path, const TextureAssetOptions& options,
                                      std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        *error = "cannot read " + path;
        return nullptr;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Texture2D* texture = MakeTexture2DFromImage(name, bytes.data(), bytes.size(), options, error);
    // The decoder's reason does not know the file, so the path is put in front of it.
    if (texture == nullptr)
        *error = path + ": " + *error;
    return texture;
}

Cubemap* MakeCubemapFromImages(const char* name, const std::vector<std::vector<uint8_t>>& faces,
                               const TextureAssetOptions& options, std::string* error)
{
    if (faces.size() != 6)
    {
        *error = "a cube map needs six faces";
        return nullptr;
    }
    // Made only after the first face decodes, since that face decides the size the other five must
    // match.
    Cubemap* cube = nullptr;
    for (int face = 0; face < 6; ++face)
    {
        Texture2D* decoded = Decode(faces[face].data(), faces[face].size(), false, error);
        if (decoded == nullptr)
            break;
        const int side = decoded->GetDataWidth();
        if (cube == nullptr)
        {
            cube = NewEngineObject<Cubemap>(4, kMemTexture);
            if (!cube->InitTexture(side, decoded->GetDataHeight(), kTexFormatARGB32,
                                   options.mipMaps ? kTextureCreateMipMaps : 0, 6, -1, nullptr))
            {
                *error = "cube map faces must be square powers of two";
                DestroyObjectNow(decoded);
                break;
            }
        }
        ImageView source, target;
        const bool sameSize = side == cube->GetDataWidth() && decoded->GetDataHeight() == cube->GetDataHeight();
        if (!sameSize || !decoded->GetImageView(0, 0, &source) || !cube->GetImageView(face, 0, &target))
        {
            *error = "cube map faces differ in size";
            DestroyObjectNow(decoded);
            break;
        }
        ImageBuffer::BlitFrom(target, source, kImageBlitCopy);
        DestroyObjectNow(decoded);
        if (face == 5)
        {
            // Waits for the sixth face, because the smaller levels are built from base levels that
            // must all be filled.
            if (options.mipMaps)
                cube->RebuildMipMaps();
            ApplyOptions(*cube, name, options);
            return cube;
        }
    }
    // Reached only through a break, so a cube here is incomplete; it is null when the first face
    // did not decode.
    if (cube != nullptr)
        DestroyObjectNow(cube);
    return nullptr;
}
