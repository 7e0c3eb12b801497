/*
 * Reads a font file whole into memory and wraps its bytes in a Font paired with a one-pixel
 * Texture2D, then hands both objects to a file builder under fixed local ids. The pair travels as
 * a FontAsset whose null font means failure, so a caller tests that pointer before it touches the
 * rest.
 */
#include "Tools/DataWriter/FontAssets.h"

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <fstream>
#include <iterator>

namespace
{
const char* const kBuiltinFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

FontAsset MakeDynamicFontAsset(const char* name, const std::string& path, int size,
                               const std::vector<std::string>& familyNames, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // does not open gives an empty range, so the test below covers missing and empty files alike.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        *error = "the font file " + path + " cannot be read";
        return {};
    }
    FontAsset asset;
    asset.font = NewEngineObject<Font>(0, kMemFont);
    asset.texture = NewEngineObject<Texture2D>(0, kMemTexture);
    if (asset.font == nullptr || asset.texture == nullptr)
    {
        *error = "no font or texture object";
        return {};
    }
    asset.font->SetObjectName(name);
    asset.texture->SetObjectName(name);
    // The atlas is made when the client loads the font; it is stored empty and small.
    asset.texture->InitTexture(1, 1, kTexFormatAlpha8, 0, 1, 1, nullptr);
    asset.font->m_ConvertCase = kDynamicFont;
    asset.font->m_FontSize = std::min(size, kMaxFontSize);
    asset.font->m_FontNames = familyNames;
    asset.font->m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
    asset.font->m_Texture = PPtr<Texture>(asset.texture);
    return asset;
}

bool AddBuiltinFontResources(ObjectFileBuilder& builder, std::string* error, InstanceID material)
{
    FontAsset asset = MakeDynamicFontAsset("Arial", kBuiltinFontFile, 16, {"Arial"}, error);
    if (asset.font == nullptr)
        return false;
    if (material != 0)
        asset.font->m_DefaultMaterial = PPtr<Material>(material);
    // The font goes first; if it is refused, the texture is not tried.
    if (builder.AddOwnedObject(asset.font, 10102) == 0 || builder.AddOwnedObject(asset.texture, 10103) == 0)
    {
        *error = "the built-in font was not added";
        return false;
    }
    return true;
}
