// Atlas sprites: names and records, paddings in the drawn rectangle, minimum sizes, sizing to the
// sprite, the older centre flag and texture coordinates taken from the record.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Vector2;
using OlvexEngine::Vector4;
using Type = UISpriteBase::SpriteType;
using Flip = UISpriteBase::FlipMode;

class AtlasSprites : public SpriteWorld
{
protected:
    // The atlas goes in before the name. A sprite without a name takes the atlas's first one, and
    // the name set afterwards replaces it, even when the atlas has no such record.
    rt::Ref<UIAtlasSprite> SpriteOf(const rt::Ref<UISpriteAtlas>& atlas, const char* name)
    {
        rt::Ref<UIAtlasSprite> s = AddScript<UIAtlasSprite>(MakeObject("sprite"));
        s->SetAtlas(atlas);
        s->SetSpriteName(S(name));
        return s;
    }
};

TEST_F(AtlasSprites, PaddingsShrinkTheDrawnRectangle)
{
    struct Case
    {
        int32_t type;
        int32_t flip;
        float x0, x1;
    };
    // 30 x 20 record, paddings 2 left and 3 right: 35 wide, odd, so the right padding becomes 4
    // and a simple sprite scales them by 70 / 35; a sliced one subtracts them in widget units.
    const Case cases[] = {
        {Type::Simple, Flip::None, -31, 27},
        {Type::Sliced, Flip::None, -33, 32},
        {Type::Simple, Flip::Horizontal, -27, 31},
        {Type::Tiled, Flip::None, -35, 35}, // tiles ignore paddings
    };
    rt::Ref<UISpriteAtlas> atlas =
        MakeSheetAtlas("a", 64, 64, {{"pad", 0, 0, 30, 20, 0, 0, 0, 0, /*padding l b r t*/ 2, 0, 3, 0}});
    for (const Case& c : cases)
    {
        rt::Ref<UIAtlasSprite> s = SpriteOf(atlas, "pad");
        s->SetSpriteType(c.type);
        s->SetFlipMode(c.flip);
        s->SetSize(70, 40);
        // x and z hold the left and right edges; the vertical ones are not compared, since the
        // record has no padding there.
        const Vector4 d = s->GetDrawingDimensions();
        EXPECT_FLOAT_EQ(d.x, c.x0) << c.type << " " << c.flip;
        EXPECT_FLOAT_EQ(d.z, c.x1) << c.type << " " << c.flip;
    }
}

TEST_F(AtlasSprites, MinimumSizeAddsPaddingsAndSnappingSizesToTheSprite)
{
    rt::Ref<UISpriteAtlas> atlas = MakeSheetAtlas(
        "a", 64, 64,
        {{"framed", 0, 0, 40, 40, /*border l b r t*/ 10, 5, 10, 4, /*padding l b r t*/ 1, 2, 2, 1},
         {"plain", 0, 0, 31, 20}, {"padded", 0, 0, 30, 17, 0, 0, 0, 0, 1, 0, 0, 2}});
    rt::Ref<UIAtlasSprite> framed = SpriteOf(atlas, "framed");
    // Without the sliced type the borders would not count towards the minimum size, nor would they
    // keep the sprite at 100 when it is snapped.
    framed->SetSpriteType(Type::Sliced);
    EXPECT_EQ(framed->GetMinWidth(), 24) << "20 + 3, raised to even";
    EXPECT_EQ(framed->GetMinHeight(), 12) << "9 + 3, raised to even";
    framed->SetSize(100, 100);
    framed->SnapToPixels();
    EXPECT_EQ(framed->GetWidth(), 100) << "a bordered sliced sprite keeps its size";

    struct Case
    {
        const char* name;
        float pixelSize;
        int32_t width, height;
    };
    // Paddings count towards the size and odd results go up to even: "plain" 31 becomes 32,
    // "padded" is 30 + 1 = 31, so 32, by 17 + 2 = 19, so 20. Pixel size 2 doubles "plain" to 62 by
    // 40, which is even already.
    const Case cases[] = {{"plain", 1.0f, 32, 20}, {"padded", 1.0f, 32, 20}, {"plain", 2.0f, 62, 40}};
    for (const Case& c : cases)
    {
        // The atlas is shared by all the cases, so each one sets the pixel size again.
        atlas->SetPixelSize(c.pixelSize);
        rt::Ref<UIAtlasSprite> s = SpriteOf(atlas, c.name);
        s->SnapToPixels();
        EXPECT_EQ(s->GetWidth(), c.width) << c.name << " " << c.pixelSize;
        EXPECT_EQ(s->GetHeight(), c.height) << c.name << " " << c.pixelSize;
    }
}

TEST_F(AtlasSprites, NamesResolveToRecordsAndMissingNamesStay)
{
    rt::Ref<UISpriteAtlas> atlas =
        MakeSheetAtlas("a", 64, 64, {{"first", 0, 0, 8, 8, 1, 2, 3, 4}, {"second", 8, 0, 8, 8}});
    rt::Ref<UIAtlasSprite> s = AddScript<UIAtlasSprite>(MakeObject("sprite"));
    s->SetAtlas(atlas);
    EXPECT_EQ(U(s->GetSpriteName()), "first") << "an atlas given to a sprite without a name picks its first";
    EXPECT_EQ(s->GetBorder(), Vector4(1, 2, 3, 4));

    s->SetSpriteName(S("second"));
    // The mark is set by hand so that the next call can be seen to leave it alone; a name that
    // differs would have the record looked up anew.
    s->spriteResolved = true;
    s->SetSpriteName(S("second"));
    EXPECT_TRUE(s->spriteResolved) << "the same name changes nothing";

    // A name with no record is kept, not replaced by the first sprite's. The sprite is only
    // invalid, with a zero border, until an atlas that has the name is set.
    s->SetSpriteName(S("missing"));
    EXPECT_FALSE(s->IsValid());
    EXPECT_EQ(s->GetBorder(), Vector4(0, 0, 0, 0));
    EXPECT_EQ(U(s->GetSpriteName()), "missing");
    rt::Ref<UISpriteAtlas> other = MakeSheetAtlas("b", 64, 64, {{"missing", 0, 0, 4, 4}});
    s->SetAtlas(other);
    EXPECT_TRUE(s->IsValid()) << "a later atlas with the sprite resolves the kept name";

    s->SetSpriteName(nullptr);
    EXPECT_EQ(U(s->GetSpriteName()), "");
    // Asking for the record has a side effect: with an empty name it adopts the atlas's first
    // sprite. The empty name therefore has to be checked before this call.
    EXPECT_EQ(s->GetAtlasSprite()->x, 0);
    EXPECT_EQ(U(s->GetSpriteName()), "missing") << "an emptied name takes the first sprite's";
}

TEST_F(AtlasSprites, OlderCentreFlagBecomesAHiddenCentreOnce)
{
    rt::Ref<UIAtlasSprite> s = AddScript<UIAtlasSprite>(MakeObject("old"));
    // The flag has to be set before the first frame, because the start turns it into a hidden
    // centre and then sets it back to true, so the conversion does not run again over a later
    // choice.
    s->legacyFillCenter = false; // as loaded from older data, before the first frame starts it
    Frame();
    EXPECT_EQ(s->centerType, UISpriteBase::SectionType::Hidden);
    EXPECT_TRUE(s->legacyFillCenter);
    EXPECT_FALSE(s->GetFillCenter());
    s->SetFillCenter(true);
    EXPECT_EQ(s->centerType, UISpriteBase::SectionType::Sliced);
}

TEST_F(AtlasSprites, TextureCoordinatesComeFromTheRecordCountedFromTheTop)
{
    rt::Ref<UISpriteAtlas> atlas = MakeSheetAtlas("a", 100, 50, {{"r", 10, 20, 30, 20}});
    rt::Ref<UIAtlasSprite> s = SpriteOf(atlas, "r");
    // No panel works out the alpha in this test, so it is set by hand before the geometry is
    // filled directly.
    s->effectiveAlpha = 1.0f;
    s->geometry->Clear();
    s->FillGeometry(s->geometry->vertices.get(), s->geometry->uvs.get(), s->geometry->colors.get());
    ASSERT_EQ(s->geometry->uvs->Count(), 4);
    // Corners run bottom left, top left, top right, bottom right. Across, 10 / 100 = 0.1 and 40 /
    // 100 = 0.4. Records count down from the top while texture coordinates count up, so the lower
    // edge is 1 - 40 / 50 = 0.2 and the upper 1 - 20 / 50 = 0.6.
    const Vector2 expected[] = {{0.1f, 0.2f}, {0.1f, 0.6f}, {0.4f, 0.6f}, {0.4f, 0.2f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(s->geometry->uvs->GetAt(i).x, expected[i].x, 1e-6f) << i;
        EXPECT_NEAR(s->geometry->uvs->GetAt(i).y, expected[i].y, 1e-6f) << i;
    }

    // Without a record or without a texture nothing is written.
    s->SetSpriteName(S("nothing"));
    // The four vertices of the first fill have to go, or the count of zero below could not show
    // that this fill wrote nothing.
    s->geometry->Clear();
    s->FillGeometry(s->geometry->vertices.get(), s->geometry->uvs.get(), s->geometry->colors.get());
    EXPECT_EQ(s->geometry->vertices->Count(), 0);
    // Here the record exists but the atlas has no material and so no texture, which is the other
    // way to get an empty fill.
    rt::Ref<UIAtlasSprite> bare = SpriteOf(MakeAtlas("no material", {{"r", 0, 0, 4, 4}}), "r");
    bare->FillGeometry(bare->geometry->vertices.get(), bare->geometry->uvs.get(), bare->geometry->colors.get());
    EXPECT_EQ(bare->geometry->vertices->Count(), 0);
}
TEST_F(AtlasSprites, AddedSpritesAreSlicedWhenTheirRecordHasABorder)
{
    rt::Ref<UISpriteAtlas> atlas =
        MakeSheetAtlas("a", 64, 64, {{"plain", 0, 0, 8, 8}, {"framed", 8, 0, 8, 8, 2, 2, 2, 2}});
    GO parent = MakeObject("parent");
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t depth;
    };
    // The cases depend on their order: each sprite stays under the parent, so the next gets a
    // depth one higher. A name without a record has no border to find, so it becomes a simple
    // sprite and keeps its name.
    const Case cases[] = {{"framed", Type::Sliced, 0}, {"plain", Type::Simple, 1}, {"unknown", Type::Simple, 2}};
    for (const Case& c : cases)
    {
        rt::Ref<UIAtlasSprite> s = UITools::AddAtlasSprite(parent, atlas, S(c.name));
        EXPECT_EQ(s->GetSpriteType(), c.type) << c.name;
        EXPECT_EQ(U(s->GetSpriteName()), c.name);
        EXPECT_EQ(s->GetAtlas().get(), atlas.get());
        EXPECT_EQ(s->GetDepth(), c.depth) << "the next free depth under the parent";
        EXPECT_EQ(s->get_transform()->get_parent().get(), parent->get_transform().get());
    }
}
} // namespace
} // namespace toolkit_test
