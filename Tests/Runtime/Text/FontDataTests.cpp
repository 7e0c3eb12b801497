// Font assets the data writer makes: a dynamic font over an installed file comes back from its
// stored form and rasterises from its own bytes; the built-in font takes its fixed local ids.

#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Text/TextTestSupport.h"
#include "Tools/DataWriter/FontAssets.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <gtest/gtest.h>

TEST(FontData, ADynamicFontAssetRasterisesFromItsStoredBytesAfterLoading)
{
    // With no installed fonts, only the stored bytes can give glyphs.
    FontTablesScope tables({"/nonexistent"});
    TextTestScope scope;
    std::string error;
    FontAsset asset = MakeDynamicFontAsset("Sans", kDejaVuSans, 20, {"Arial"}, &error);
    ASSERT_NE(asset.font, nullptr) << error;
    scope.Track(asset.font);
    const dynamic_array<uint8_t> bytes = WriteDirect(*asset.font);

    Font* loaded = scope.Track(NewEngineObject<Font>(0, kMemFont));
    ReadStreamed<DirectReadSerializer>(bytes, *loaded);
    loaded->m_Texture = PPtr<Texture>(asset.texture);
    loaded->AwakeAfterLoad(0);
    EXPECT_TRUE(loaded->IsDynamic());
    EXPECT_EQ(loaded->m_FontSize, 20);
    EXPECT_EQ(loaded->m_FontNames, (std::vector<std::string>{"DejaVu Sans", "Arial"}));
    EXPECT_GT(loaded->m_Ascent, 0.0f);
    const uint16_t text[] = {'A', 'g'};
    ASSERT_TRUE(loaded->PrepareCharactersForText(text, 2, 0, 0, 0, {}));
    EXPECT_TRUE(loaded->TouchCharacter('A', 0, 0));
    EXPECT_GT(loaded->GetCharacterAdvance('g', 0, 0), 5.0f);

    EXPECT_EQ(MakeDynamicFontAsset("None", "/nonexistent/font.ttf", 20, {}, &error).font, nullptr);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

TEST(FontData, TheBuiltinFontTakesItsLocalIds)
{
    TextTestScope scope;
    ObjectFileBuilder builder(15, false, true);
    std::string error;
    ASSERT_TRUE(AddBuiltinFontResources(builder, &error)) << error;
    // Both ids are taken: nothing else can go there.
    Font* other = NewEngineObject<Font>(0, kMemFont);
    EXPECT_EQ(builder.AddOwnedObject(other, 10102), 0);
    EXPECT_FALSE(builder.Build(&error).empty()) << error;
}
