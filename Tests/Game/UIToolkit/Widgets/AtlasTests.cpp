// Atlases: lookups through the name index, replacement chains (cycles included), pixel size,
// premultiplied alpha, name filters, sorting, and the upgrade of older records.
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UISpriteAtlas.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <set>
#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using AtlasRef = rt::Ref<UISpriteAtlas>;

// Copies the engine's list into a plain vector, in list order, so that one EXPECT_EQ checks both
// the names and their order.
std::vector<std::string> Names(const rt::Ref<UISpriteAtlas::NameList>& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->Count(); ++i)
        out.push_back(U(list->GetAt(i)));
    return out;
}

// Reads the atlas's records directly rather than through GetSpriteNames, so no filter hides an
// entry and the result is the stored order.
std::vector<std::string> ListNames(UISpriteAtlas* atlas)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < atlas->spriteList->get_Count(); ++i)
        out.push_back(U(atlas->spriteList->get_Item(i)->name));
    return out;
}

class Atlases : public SpriteWorld
{
protected:
    // A sprite of the atlas whose record has been resolved; a refresh by the atlas unresolves it.
    rt::Ref<UIAtlasSprite> ResolvedSprite(const AtlasRef& atlas, const char* name)
    {
        // Setting the atlas and name is not enough: GetAtlasSprite does the lookup that sets
        // spriteResolved. Both expectations establish the starting state, so a false flag seen
        // later can be put down to the atlas refreshing its users.
        rt::Ref<UIAtlasSprite> sprite = AddScript<UIAtlasSprite>(MakeObject("user"));
        sprite->SetAtlas(atlas);
        sprite->SetSpriteName(S(name));
        EXPECT_NE(sprite->GetAtlasSprite(), nullptr);
        EXPECT_TRUE(sprite->spriteResolved);
        return sprite;
    }
};

TEST_F(Atlases, LookupsGoThroughTheIndexAndSurviveListChanges)
{
    // Each record is name, x, y, width, height. The x values differ, so checking x alone tells
    // which record a lookup returned.
    AtlasRef atlas = MakeAtlas("a", {{"one", 0, 0, 4, 4}, {"two", 4, 0, 4, 4}, {"three", 8, 0, 4, 4}});
    EXPECT_EQ(atlas->GetSprite(nullptr), nullptr);
    EXPECT_EQ(atlas->GetSprite(S("")), nullptr);
    EXPECT_EQ(atlas->spriteIndex->get_Count(), 0) << "no name, no index";

    EXPECT_EQ(atlas->GetSprite(S("two"))->x, 4);
    // The first lookup with a real name indexes the whole list, not just the name asked for.
    EXPECT_EQ(atlas->spriteIndex->get_Count(), 3);
    EXPECT_EQ(atlas->GetSprite(S("Two")), nullptr) << "names are case-sensitive";
    EXPECT_EQ(atlas->GetSprite(S("four")), nullptr);

    // The list shrinks: the stale position of "three" is outside it and the index is rebuilt.
    atlas->spriteList->RemoveAt(0);
    // "three" was indexed at position 2, but the list now holds two records, at positions 0 and 1.
    EXPECT_EQ(atlas->GetSprite(S("three"))->x, 8);
    // Position 0 now belongs to "two", so the old entry for "one" must not hand out that record.
    EXPECT_EQ(atlas->GetSprite(S("one")), nullptr);
    // A record added under a new name is found by the scan and indexed.
    atlas->spriteList->Add(Record({"four", 12, 0, 4, 4}));
    // The same name was looked up above and not found; that earlier miss must not be remembered
    // once the record exists.
    EXPECT_EQ(atlas->GetSprite(S("four"))->x, 12);
}

TEST_F(Atlases, ReplacementAnswersAndTwoAtlasCyclesAreBroken)
{
    // Both atlases own a "shared" sprite, and its x shows which one answered: 1 for A, 9 for B.
    AtlasRef a = MakeAtlas("A", {{"shared", 1, 0, 2, 2}});
    AtlasRef b = MakeAtlas("B", {{"shared", 9, 0, 2, 2}, {"only-b", 3, 0, 2, 2}});
    // Written to the field directly, so the null check below proves that SetReplacement dropped a
    // material that was really there.
    a->spriteMaterial = MakeMaterial("UI/Sheet", MakeTexture(8, 8));
    a->SetReplacement(b);
    EXPECT_EQ(a->GetReplacement().get(), b.get());
    EXPECT_EQ(a->spriteMaterial, nullptr) << "an atlas that forwards keeps no material of its own";
    EXPECT_EQ(a->GetSprite(S("shared"))->x, 9);
    EXPECT_NE(a->GetSprite(S("only-b")), nullptr);

    // A already forwards to B, so this link would close a loop of two.
    b->SetReplacement(a);
    EXPECT_EQ(a->GetReplacement(), nullptr) << "A's link to B goes first";
    EXPECT_EQ(b->GetReplacement().get(), a.get());
    // A answers with x 1 again: forwarding hid its own records but did not delete them.
    EXPECT_EQ(b->GetSprite(S("shared"))->x, 1);

    // Passing the atlas itself counts as passing none, which also removes the link to A set above.
    b->SetReplacement(b);
    EXPECT_EQ(b->GetReplacement(), nullptr) << "an atlas cannot replace itself";
}

TEST_F(Atlases, LongerCyclesEndTheChainInsteadOfLooping)
{
    AtlasRef a = MakeAtlas("A", {{"x", 1, 0, 2, 2}});
    AtlasRef b = MakeAtlas("B", {{"x", 2, 0, 2, 2}});
    AtlasRef c = MakeAtlas("C", {{"x", 3, 0, 2, 2}});
    AtlasRef d = MakeAtlas("D", {{"x", 4, 0, 2, 2}});
    // Stored links as a loaded scene may hold them: the setter only breaks two-atlas cycles.
    a->replacement = b;
    b->replacement = c;
    c->replacement = a;
    EXPECT_EQ(a->GetSprite(S("x"))->x, 3) << "C is the last atlas before the walk meets A again";
    // Where the chain ends depends on where it starts: from B the walk goes to C and then A, whose
    // next link is B again, so A answers with x 1.
    EXPECT_EQ(b->GetSprite(S("x"))->x, 1);
    EXPECT_TRUE(a->References(c.get()));
    EXPECT_FALSE(a->References(d.get()));
    // C does not link to B directly; the relation is found along the chain, C to A to B. D is on
    // no chain and stays unrelated.
    EXPECT_TRUE(UISpriteAtlas::AreRelated(c.get(), b.get()));
    EXPECT_FALSE(UISpriteAtlas::AreRelated(d.get(), a.get()));
    EXPECT_FALSE(UISpriteAtlas::AreRelated(nullptr, a.get()));
    a->SetPixelSize(2.0f); // refreshing users walks the cycle once
    // The value set on A lands on C, the end of A's chain, just as lookups do.
    EXPECT_EQ(c->pixelSize, 2.0f);
}

TEST_F(Atlases, PixelSizeIsClampedAndRefreshesUsersOnlyOnChange)
{
    struct Case
    {
        float value, stored;
        bool refreshes;
    };
    // The cases share one atlas and depend on their order: 10 is clamped to 4, so setting 4 next
    // changes nothing and must not refresh. Moving the second case elsewhere would make it a real
    // change.
    const Case cases[] = {{10.0f, 4.0f, true}, {4.0f, 4.0f, false}, {0.1f, 0.25f, true}, {1.5f, 1.5f, true}};
    AtlasRef atlas = MakeAtlas("a", {{"s", 0, 0, 4, 4}});
    for (const Case& c : cases)
    {
        // A new sprite for each case, because a refresh leaves the earlier one unresolved and it
        // could no longer show whether the next change refreshed.
        rt::Ref<UIAtlasSprite> sprite = ResolvedSprite(atlas, "s");
        atlas->SetPixelSize(c.value);
        EXPECT_EQ(atlas->GetPixelSize(), c.stored) << c.value;
        EXPECT_EQ(sprite->spriteResolved, !c.refreshes) << c.value;
        EXPECT_EQ(sprite->GetAtlas().get(), atlas.get()) << "the atlas comes back after the refresh";
    }
}

TEST_F(Atlases, TextUsersHearOfEveryAtlasARefreshReaches)
{
    static std::vector<int32_t> s_Heard;
    // The static vector outlives the test body, so entries from an earlier run in the same process
    // have to go.
    s_Heard.clear();
    UISpriteAtlas::refreshTextUsers =
        rt::MakeDelegate<void(UISpriteAtlas*)>([](UISpriteAtlas* atlas) { s_Heard.push_back(atlas->GetInstanceID()); });
    AtlasRef a = MakeAtlas("A");
    AtlasRef b = MakeAtlas("B");
    a->SetReplacement(b); // b first, then a
    EXPECT_EQ(s_Heard, (std::vector<int32_t>{b->GetInstanceID(), a->GetInstanceID()}));
    s_Heard.clear();
    b->SetPixelSize(1.0f);
    EXPECT_TRUE(s_Heard.empty()) << "no change, no refresh";
    // The hook is static and shared by all atlases; left set, it would keep recording during later
    // tests.
    UISpriteAtlas::refreshTextUsers = nullptr;
}

TEST_F(Atlases, PremultipliedAlphaFollowsTheShaderNameEvenForAFirstMaterial)
{
    AtlasRef atlas = MakeAtlas("a", {{"s", 0, 0, 4, 4}});
    rt::Ref<UIAtlasSprite> sprite = ResolvedSprite(atlas, "s");
    // Asking before there is a material also checks that this first "no" is not kept once a
    // material arrives.
    EXPECT_FALSE(atlas->IsPremultipliedAlpha());
    // The atlas had no material: the new one is still tested, and users redraw with it.
    atlas->SetSpriteMaterial(MakeMaterial("UI/Premultiplied Colored", MakeTexture(8, 8)));
    EXPECT_TRUE(atlas->IsPremultipliedAlpha());
    EXPECT_FALSE(sprite->spriteResolved);
    EXPECT_TRUE(sprite->IsPremultipliedAlpha());

    atlas->SetSpriteMaterial(MakeMaterial("UI/Colored", MakeTexture(8, 8)));
    EXPECT_FALSE(atlas->IsPremultipliedAlpha());
}

TEST_F(Atlases, NameFiltersMatchWholeNamesOrEveryKeyword)
{
    // The unnamed record appears in none of the expected lists, not even for the empty filter,
    // which returns every named sprite.
    AtlasRef atlas = MakeAtlas("a", {{"Button Red", 0, 0, 1, 1},
                                     {"button blue", 0, 0, 1, 1},
                                     {"red_arrow", 0, 0, 1, 1},
                                     {"", 0, 0, 1, 1},
                                     {"Red Button Big", 0, 0, 1, 1}});
    struct Case
    {
        const char* match;
        std::vector<std::string> names;
    };
    // Keywords match in either order, anywhere in the name and ignoring case, and the doubled
    // space in "red  button" adds no empty keyword. Results keep the list's order.
    const Case cases[] = {
        {"", {"Button Red", "button blue", "red_arrow", "Red Button Big"}},
        {"BUTTON RED", {"Button Red"}}, // a whole name, ignoring case, wins alone
        {"red  button", {"Button Red", "Red Button Big"}},
        {"red", {"Button Red", "red_arrow", "Red Button Big"}},
        {"green", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(atlas->GetSpriteNames(S(c.match))), c.names) << c.match;
}

TEST_F(Atlases, RandomSpritesComeFromThePrefixOrAreTheExactName)
{
    AtlasRef atlas = MakeAtlas("a", {{"coin", 0, 0, 1, 1}, {"coin_1", 0, 0, 1, 1}, {"coin_2", 0, 0, 1, 1},
                                     {"gem_1", 0, 0, 1, 1}});
    // "coin" is also a prefix of coin_1 and coin_2, but an exact name wins, so this answer is not
    // random.
    EXPECT_EQ(U(atlas->GetRandomSprite(S("coin"))), "coin");
    std::set<std::string> seen;
    // With two equally likely sprites, 40 draws miss one of them about once in 2^39 runs, so the
    // set comparison is stable in practice.
    for (int32_t i = 0; i < 40; ++i)
        seen.insert(U(atlas->GetRandomSprite(S("coin_"))));
    EXPECT_EQ(seen, (std::set<std::string>{"coin_1", "coin_2"}));
    EXPECT_EQ(atlas->GetRandomSprite(S("star")), nullptr);
}

TEST_F(Atlases, SortingUsesTheCultureOrderAndTheIndexIsRebuiltOnRequest)
{
    AtlasRef atlas = MakeAtlas("a", {{"b", 2, 0, 1, 1}, {"C", 3, 0, 1, 1}, {"a", 1, 0, 1, 1}});
    EXPECT_EQ(atlas->GetSprite(S("a"))->x, 1); // indexes the unsorted list
    atlas->SortAlphabetically();
    // An ordinal sort would put the capital first, giving C, a, b.
    EXPECT_EQ(ListNames(atlas.get()), (std::vector<std::string>{"a", "b", "C"}));
    // Sorting moves records under the index built above: "a" was at position 2, which now holds
    // "C".
    atlas->RebuildSpriteIndex();
    EXPECT_EQ(atlas->GetSprite(S("C"))->x, 3);
    EXPECT_EQ(atlas->GetSprite(S("a"))->x, 1);
}

TEST_F(Atlases, OlderRecordsAreUpgradedOnceFromFractionsOrPixels)
{
    struct Case
    {
        int32_t mode;
        OlvexEngine::Rect outer, inner;
        float padding[4]; // left, right, top, bottom
        int32_t x, y, width, height;
        int32_t border[4];  // left, right, top, bottom
        int32_t padded[4];  // left, right, top, bottom
    };
    // In the pixel case the borders are the gaps between outer and inner: left 13 - 10 = 3, right
    // 50 - 43 = 7, top 24 - 20 = 4, bottom 50 - 44 = 6. Padding is a fraction of the outer size:
    // 0.1 x 40 = 4, 0.25 x 40 = 10, 0.5 x 30 = 15, and 0.05 x 30 = 1.5, stored as 2.
    const Case cases[] = {
        // The fraction rect's top (yMax 0.75) becomes pixel row 32 counted downward.
        {UISpriteAtlas::TextureFractions, {0.25f, 0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.25f, 0.25f}, {0, 0, 0, 0},
         64, 32, 64, 32, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {UISpriteAtlas::Pixels, {10, 20, 40, 30}, {13, 24, 30, 20}, {0.1f, 0.25f, 0.5f, 0.05f},
         10, 20, 40, 30, {3, 7, 4, 6}, {4, 10, 15, 2}},
    };
    for (const Case& c : cases)
    {
        // Fractions only become pixels through the sheet's size, here 256 x 128. The record list
        // starts empty, so a sprite found later can only come from the upgrade.
        AtlasRef atlas = MakeSheetAtlas("old", 256, 128, {});
        atlas->legacyCoordinates = c.mode;
        rt::Ref<UISpriteAtlas::LegacySprite> old = rt::New<UISpriteAtlas::LegacySprite>();
        old->name = S("old");
        old->outer = c.outer;
        old->inner = c.inner;
        old->paddingLeft = c.padding[0];
        old->paddingRight = c.padding[1];
        old->paddingTop = c.padding[2];
        old->paddingBottom = c.padding[3];
        atlas->legacySprites->Add(old);

        // No explicit upgrade call: the lookup itself converts the older records first.
        rt::Ref<UISpriteInfo> r = atlas->GetSprite(S("old"));
        ASSERT_NE(r, nullptr) << c.mode;
        EXPECT_EQ((std::vector<int32_t>{r->x, r->y, r->width, r->height}),
                  (std::vector<int32_t>{c.x, c.y, c.width, c.height})) << c.mode;
        EXPECT_EQ((std::vector<int32_t>{r->borderLeft, r->borderRight, r->borderTop, r->borderBottom}),
                  (std::vector<int32_t>(std::begin(c.border), std::end(c.border)))) << c.mode;
        EXPECT_EQ((std::vector<int32_t>{r->paddingLeft, r->paddingRight, r->paddingTop, r->paddingBottom}),
                  (std::vector<int32_t>(std::begin(c.padded), std::end(c.padded)))) << c.mode;
        EXPECT_EQ(atlas->legacySprites->get_Count(), 0);
        EXPECT_FALSE(atlas->UpgradeLegacySprites()) << "once only";
    }

    AtlasRef bare = MakeAtlas("no material");
    bare->legacySprites->Add(rt::New<UISpriteAtlas::LegacySprite>());
    // Without a material the upgrade reports false and leaves the older record in place, so its
    // data is not lost.
    EXPECT_FALSE(bare->UpgradeLegacySprites());
    EXPECT_EQ(bare->legacySprites->get_Count(), 1);
}
} // namespace
} // namespace toolkit_test
