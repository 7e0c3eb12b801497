// The built-in font material as the data writer stores it in the default resource file: its place,
// its name, its saved values, and its shader reference to the font shader's place in that file.

#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/AsyncReadManager.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tools/DataWriter/MaterialAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <algorithm>
#include <cstring>

TEST_F(MaterialTest, TheFontMaterialIsWrittenAtItsPlaceReferringToTheFontShader)
{
    FileTestFolder folder;
    CreateAsyncReadManager();
    ObjectFileBuilder builder(15, false, true);
    std::string error;
    ASSERT_TRUE(AddBuiltinMaterials(builder, &error)) << error;
    EXPECT_FALSE(AddBuiltinMaterials(builder, &error)) << "the place is taken";
    EXPECT_FALSE(error.empty());
    const std::string path = folder / "olvex default resources";
    ASSERT_TRUE(builder.BuildToFile(path, &error)) << error;

    SerializedAssetFile* file = new SerializedAssetFile();
    ASSERT_EQ(file->Init(path, 7168, 0), 0);
    Material* read = Material::CreateFromCode(4, kMemBaseObject);
    m_Materials.push_back(read);
    const TypeTree* tree = nullptr;
    bool converted = true;
    file->ReadObject(kFontMaterialLocalIdentifier, 1, false, &tree, &converted, *read);
    file->Release();
    EXPECT_STREQ(read->GetObjectName(), "Font Material");
    EXPECT_EQ(read->GetCustomRenderQueue(), -1) << "the font shader's queue applies";
    const OlvexPropertySheet& saved = read->GetSavedProperties();
    ASSERT_EQ(saved.m_Colors.count(Name("_Color")), 1u);
    EXPECT_EQ(saved.m_Colors.at(Name("_Color")), ColorRGBA(1, 1, 1, 1));
    ASSERT_EQ(saved.m_TexEnvs.count(Name("_MainTex")), 1u);
    EXPECT_EQ(saved.m_TexEnvs.at(Name("_MainTex")).m_Texture.GetInstanceID(), 0);

    // The shader reference as stored: file index 0 (this file), path id 10101.
    const std::vector<uint8_t> bytes = builder.Build(&error);
    const uint8_t reference[12] = {0, 0, 0, 0, 0x75, 0x27, 0, 0, 0, 0, 0, 0};
    const std::string name = "Font Material";
    const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    ASSERT_NE(at, bytes.end());
    // m_Name is padded to 4 bytes relative to its length word, then the reference follows.
    const size_t after = static_cast<size_t>(at - bytes.begin()) + name.size() + 3; // 13 bytes padded to 16
    ASSERT_LE(after + sizeof(reference), bytes.size());
    EXPECT_EQ(std::memcmp(&bytes[after], reference, sizeof(reference)), 0);
}
