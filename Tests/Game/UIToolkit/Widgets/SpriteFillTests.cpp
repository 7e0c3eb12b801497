// Sprite fills: simple, sliced and tiled quads, flips, the drawing colour, minimum sizes, linear
// and radial partial fills with the radial cut, and the advanced sections.
#include "Game/UIToolkit/Widgets/UISpriteBase.h"
#include "Runtime/EngineAPI/Maths/Mathf.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Color32;
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector3;
using OlvexEngine::Vector4;
using Type = UISpriteBase::SpriteType;
using Section = UISpriteBase::SectionType;
using Direction = UISpriteBase::FillDirection;
using Flip = UISpriteBase::FlipMode;

// A sprite whose border, texture and alpha mode the test sets.
class FixtureSprite : public UISpriteBase
{
    // The matching registration below stands at file scope with a qualified name, which is why the
    // namespaces are closed before it and reopened after it.
    OLX_CLASS(FixtureSprite, UISpriteBase)
public:
    // x and z are the borders on the horizontal axis, y and w those on the vertical one.
    Vector4 borderValue;
    rt::Ref<OlvexEngine::Texture> texture;
    bool premultiplied;
    float pixelSize;

    Vector4 GetBorder() override { return borderValue; }
    rt::Ref<OlvexEngine::Texture> GetMainTexture() override { return texture; }
    bool IsPremultipliedAlpha() override { return premultiplied; }
    // Zero counts as 1, so the tests that leave pixelSize alone work at one unit per pixel.
    float GetPixelSize() override { return pixelSize == 0.0f ? 1.0f : pixelSize; }
};
} // namespace
} // namespace toolkit_test

OLX_REGISTER_NAMED(toolkit_test::FixtureSprite, "FixtureSprite", "Tests", "Assembly - Game.dll")
{
}

namespace toolkit_test
{
namespace
{
// The texture fractions of a picture at (x, y) of size (w, h) in a 100 x 100 sheet, y upward.
Rect Frac(float x, float y, float w, float h)
{
    // The divisor matches the 100 x 100 texture that Sprite() creates, so arguments can be read as
    // texture pixels. A test with another texture size could not use this helper as it is.
    return Rect(x / 100.0f, y / 100.0f, w / 100.0f, h / 100.0f);
}

class SpriteFills : public SpriteWorld
{
protected:
    // The widget's size is left at its default. The edges of -50 and 50 expected throughout rest
    // on that being 100 x 100 about the centre.
    rt::Ref<FixtureSprite> Sprite(int32_t type, Vector4 border = Vector4(0, 0, 0, 0))
    {
        rt::Ref<FixtureSprite> s = AddScript<FixtureSprite>(MakeObject("sprite"));
        s->SetSpriteType(type);
        s->borderValue = border;
        s->texture = MakeTexture(100, 100);
        // Set by hand so that vertices come out opaque; the colour test lowers it to see the alpha
        // reach them.
        s->effectiveAlpha = 1.0f;
        return s;
    }
    // Fills the sprite's own lists afresh from a picture in the sheet.
    void Fill(FixtureSprite* s, Rect outer, Rect inner)
    {
        // Without this, a second Fill of the same sprite would still count the quads of the first,
        // and the tests that expect 0 vertices after a refill would fail.
        s->geometry->Clear();
        s->FillSprite(s->geometry->vertices.get(), s->geometry->uvs.get(), s->geometry->colors.get(), outer, inner);
    }
    static int32_t Count(FixtureSprite* s) { return s->geometry->vertices->Count(); }
    static Vector3 V(FixtureSprite* s, int32_t i) { return s->geometry->vertices->GetAt(i); }
    static Vector2 UV(FixtureSprite* s, int32_t i) { return s->geometry->uvs->GetAt(i); }
    // Positions on one axis, sorted, without repeats; to a thousandth (texture fractions are inexact).
    static std::vector<float> Distinct(FixtureSprite* s, bool x)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < Count(s); ++i)
        {
            // Rounding before the search turns 39.99999 and 40.00001 into one entry and lets the
            // result be compared exactly with lists of whole numbers.
            const float v = std::round((x ? V(s, i).x : V(s, i).y) * 1000.0f) / 1000.0f;
            if (std::find(out.begin(), out.end(), v) == out.end())
                out.push_back(v);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // `first` is a vertex index, not a quad index: the second quad starts at 4. `xyxy` is left,
    // bottom, right, top, and the corners run bottom-left, top-left, top-right, bottom-right. z is
    // not compared.
    static void ExpectQuad(FixtureSprite* s, int32_t first, Vector4 xyxy, const char* what)
    {
        const Vector3 expected[] = {{xyxy.x, xyxy.y, 0}, {xyxy.x, xyxy.w, 0}, {xyxy.z, xyxy.w, 0}, {xyxy.z, xyxy.y, 0}};
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(V(s, first + i).x, expected[i].x, 1e-4f) << what << " corner " << i;
            EXPECT_NEAR(V(s, first + i).y, expected[i].y, 1e-4f) << what << " corner " << i;
        }
    }
};

TEST_F(SpriteFills, SlicedSpritesWriteANineSectionGrid)
{
    struct Case
    {
        Vector4 border;
        int32_t center;
        int32_t vertices;
        std::vector<float> lines;
    };
    // Borders of 10 cut each axis at -40 and 40. Nine sections of 4 vertices make 36, and a hidden
    // centre leaves 32; the grid lines stay the same because the edge sections still use them.
    const Case cases[] = {
        {{10, 10, 10, 10}, Section::Sliced, 36, {-50, -40, 40, 50}},
        {{10, 10, 10, 10}, Section::Hidden, 32, {-50, -40, 40, 50}},
        {{10, 10, 10, 10}, Section::Tiled, 36, {-50, -40, 40, 50}}, // a tiled centre is stretched here
        {{0, 0, 0, 0}, Section::Sliced, 4, {-50, 50}},               // no border: one simple quad
    };
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(Type::Sliced, c.border);
        s->centerType = c.center;
        Fill(s.get(), Frac(0, 0, 40, 40), Frac(10, 10, 20, 20));
        EXPECT_EQ(Count(s.get()), c.vertices) << c.center;
        EXPECT_EQ(Distinct(s.get(), true), c.lines) << c.center;
        EXPECT_EQ(Distinct(s.get(), false), c.lines) << c.center;
    }
    // Column by column from the bottom-left section: the second quad is the left edge.
    rt::Ref<FixtureSprite> s = Sprite(Type::Sliced, Vector4(10, 10, 10, 10));
    // The picture is 40 x 40 with its inner part 10 pixels in on each side, so texture and widget
    // are cut at matching borders.
    Fill(s.get(), Frac(0, 0, 40, 40), Frac(10, 10, 20, 20));
    ExpectQuad(s.get(), 0, Vector4(-50, -50, -40, -40), "bottom-left");
    ExpectQuad(s.get(), 4, Vector4(-50, -40, -40, 40), "left edge");
    // Vertex 4 is the bottom-left corner of the left edge. Its u is the picture's left side, and
    // its v is the inner part's bottom, 10 / 100 = 0.1.
    EXPECT_NEAR(UV(s.get(), 4).x, 0.0f, 1e-6f);
    EXPECT_NEAR(UV(s.get(), 4).y, 0.1f, 1e-6f);
}

TEST_F(SpriteFills, FlipsMirrorTheTextureCoordinates)
{
    struct Case
    {
        int32_t flip;
        Vector2 first; // texture coordinate of the bottom-left vertex
    };
    // The picture spans u 0.1 to 0.4 and v 0.2 to 0.6. A horizontal flip gives the bottom-left
    // vertex the far u, 0.4, and a vertical flip the far v, 0.6.
    const Case cases[] = {{Flip::None, {0.1f, 0.2f}},
                          {Flip::Horizontal, {0.4f, 0.2f}},
                          {Flip::Vertical, {0.1f, 0.6f}},
                          {Flip::Both, {0.4f, 0.6f}}};
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(Type::Simple);
        s->SetFlipMode(c.flip);
        Fill(s.get(), Frac(10, 20, 30, 40), Frac(10, 20, 30, 40));
        ASSERT_EQ(Count(s.get()), 4);
        EXPECT_NEAR(UV(s.get(), 0).x, c.first.x, 1e-6f) << c.flip;
        EXPECT_NEAR(UV(s.get(), 0).y, c.first.y, 1e-6f) << c.flip;
    }
}

TEST_F(SpriteFills, TiledSpritesRepeatTheInnerPictureAndClipTheLastTile)
{
    rt::Ref<FixtureSprite> s = Sprite(Type::Tiled);
    // At a height of 20 one row of tiles fits. Across, three tiles of 30 end at 40 and the fourth
    // is clipped to 10 wide, which gives 4 quads and 16 vertices.
    s->SetSize(100, 20);
    Fill(s.get(), Frac(0, 0, 30, 20), Frac(0, 0, 30, 20)); // a 30 x 20 tile
    ASSERT_EQ(Count(s.get()), 16);
    EXPECT_EQ(Distinct(s.get(), true), (std::vector<float>{-50, -20, 10, 40, 50}));
    // Vertices 12 to 15 are the clipped tile. Its right side shows 10 of 30 pixels, so u stops at
    // 0.3 / 3 = 0.1 instead of squeezing the whole tile in; its left side starts at 0 again.
    EXPECT_NEAR(UV(s.get(), 14).x, 0.1f, 1e-6f) << "a third of the tile's u range";
    EXPECT_NEAR(UV(s.get(), 13).x, 0.0f, 1e-6f);

    s->pixelSize = 0.5f; // 1.5 pixels wide after the pixel size: nothing
    Fill(s.get(), Frac(0, 0, 3, 20), Frac(0, 0, 3, 20));
    EXPECT_EQ(Count(s.get()), 0);
    // pixelSize is still 0.5, but the tile is now 15 x 10, ten times as wide as the one just
    // refused, so this case is about the missing texture.
    s->texture = nullptr;
    Fill(s.get(), Frac(0, 0, 30, 20), Frac(0, 0, 30, 20));
    EXPECT_EQ(Count(s.get()), 0);
}

TEST_F(SpriteFills, DrawingColourUsesEffectiveAlphaPremultiplicationAndColourSpace)
{
    // Worked out with the engine's own conversion. The cast drops the fraction, just as 0.5 x 255
    // = 127.5 is stored as 127.
    const uint8_t linearHalf =
        uint8_t(OlvexEngine::Mathf::GammaToLinearSpace(0.5f) * 255.0f);
    struct Case
    {
        bool premultiplied;
        int32_t space;
        Color32 expected;
    };
    // Space 0 is gamma and 1 is linear. The third row fixes the order of steps: white is
    // multiplied by alpha first, then converted. Converted first, white would stay 1 and end at
    // 127. Alpha itself is never converted, and without premultiplication white stays 255 in both
    // spaces.
    const Case cases[] = {
        {true, 0, {127, 127, 127, 127}},
        {false, 0, {255, 255, 255, 127}}, // the colour's own alpha is not used
        {true, 1, {linearHalf, linearHalf, linearHalf, 127}},
        {false, 1, {255, 255, 255, 127}},
    };
    for (const Case& c : cases)
    {
        SetColorSpace(c.space);
        rt::Ref<FixtureSprite> s = Sprite(Type::Simple);
        // The 0.9 is there to be ignored: if it were multiplied in, alpha would be 0.45 x 255, or
        // 114, instead of 127.
        s->colorValue = OlvexEngine::Color(1, 1, 1, 0.9f);
        s->effectiveAlpha = 0.5f;
        s->premultiplied = c.premultiplied;
        Fill(s.get(), Frac(0, 0, 10, 10), Frac(0, 0, 10, 10));
        ASSERT_EQ(s->geometry->colors->Count(), 4);
        for (int32_t i = 0; i < 4; ++i)
        {
            const Color32 got = s->geometry->colors->GetAt(i);
            EXPECT_EQ((std::vector<int>{got.r, got.g, got.b, got.a}),
                      (std::vector<int>{c.expected.r, c.expected.g, c.expected.b, c.expected.a}))
                << c.premultiplied << c.space;
        }
    }
    // Guards the table itself: if the two values were equal, the premultiplied rows could not tell
    // the colour spaces apart.
    EXPECT_LT(linearHalf, 127) << "the linear space changes the colour channels";
}

TEST_F(SpriteFills, MinimumSizeKeepsTheBordersOfSectionedTypes)
{
    struct Case
    {
        int32_t type;
        Vector4 border;
        float pixelSize;
        int32_t width, height;
    };
    // Opposite borders are added, scaled by the pixel size and brought up to an even number: 7 + 8
    // = 15 gives 16, and 1 + 0 gives 2. At pixel size 2, 15 becomes 30 and 3 + 4 becomes 14.
    // Simple and filled sprites ignore their borders and keep the floor of 2.
    const Case cases[] = {
        {Type::Sliced, {7, 1, 8, 0}, 1.0f, 16, 2},
        {Type::Advanced, {7, 3, 8, 4}, 2.0f, 30, 14},
        {Type::Simple, {7, 3, 8, 4}, 1.0f, 2, 2},
        {Type::Filled, {20, 20, 20, 20}, 1.0f, 2, 2},
    };
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(c.type, c.border);
        s->pixelSize = c.pixelSize;
        EXPECT_EQ(s->GetMinWidth(), c.width) << c.type;
        EXPECT_EQ(s->GetMinHeight(), c.height) << c.type;
    }
}

TEST_F(SpriteFills, FillSettersClampAndLeaveTheRefillToThePanel)
{
    rt::Ref<FixtureSprite> s = Sprite(Type::Filled);
    struct Case
    {
        float value, stored;
    };
    for (const Case& c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.3f, 0.3f}})
    {
        s->changed = false;
        s->SetFillAmount(c.value);
        EXPECT_EQ(s->GetFillAmount(), c.stored) << c.value;
    }
    s->changed = false;
    // Repeats the amount left by the loop's last case, so that case must stay last for this to be
    // an unchanged value.
    s->SetFillAmount(0.3f);
    EXPECT_FALSE(s->changed) << "an unchanged amount does nothing";
    s->SetInvertFill(true);
    EXPECT_TRUE(s->changed);
}

TEST_F(SpriteFills, LinearFillsKeepOneEnd)
{
    struct Case
    {
        int32_t direction;
        bool invert;
        Vector4 quad;
        float uRight;
    };
    // Half of 100 units leaves the edge at 0. A horizontal fill cuts u as well, 0.4 x 0.5 = 0.2 on
    // the right; inverted, it keeps the right end, so u there stays 0.4. Vertical fills leave u
    // whole.
    const Case cases[] = {
        {Direction::Horizontal, false, {-50, -50, 0, 50}, 0.2f},
        {Direction::Horizontal, true, {0, -50, 50, 50}, 0.4f},
        {Direction::Vertical, false, {-50, -50, 50, 0}, 0.4f},
        {Direction::Vertical, true, {-50, 0, 50, 50}, 0.4f},
    };
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(Type::Filled);
        s->SetFillDirection(c.direction);
        s->SetInvertFill(c.invert);
        s->SetFillAmount(0.5f);
        Fill(s.get(), Frac(0, 0, 40, 40), Frac(0, 0, 40, 40));
        ASSERT_EQ(Count(s.get()), 4) << c.direction << c.invert;
        ExpectQuad(s.get(), 0, c.quad, "linear");
        // Vertex 2 is the top-right corner.
        EXPECT_NEAR(UV(s.get(), 2).x, c.uRight, 1e-6f) << c.direction << c.invert;
    }
}

TEST_F(SpriteFills, RadialFillsSweepFromTheirPivots)
{
    struct Case
    {
        int32_t direction;
        float amount;
        bool invert;
        int32_t vertices;
        Vector4 firstQuad; // when not cut: its rectangle
        bool cut;
    };
    // Amounts this near 0 or 1 count as empty or full. A full sweep is written as one plain quad,
    // not as separate quarters. Near 0 nothing is drawn even when inverted, but near 1 an inverted
    // sweep still goes through the cut. Rows that are empty or cut leave firstQuad unset.
    const Case cases[] = {
        {Direction::Radial360, 0.25f, false, 4, {-50, 0, 0, 50}, false}, // exactly the top-left quarter
        {Direction::Radial360, 1.0f, false, 4, {-50, -50, 50, 50}, false},
        {Direction::Radial180, 0.5f, false, 4, {-50, -50, 0, 50}, false}, // the whole left half
        {Direction::Radial90, 0.9995f, false, 4, {-50, -50, 50, 50}, false},
        {Direction::Radial90, 0.9995f, true, 4, {}, true}, // the inversion cuts it
        {Direction::Radial90, 0.0005f, false, 0, {}, false},
        {Direction::Radial360, 0.0005f, true, 0, {}, false},
    };
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(Type::Filled);
        s->SetFillDirection(c.direction);
        s->SetInvertFill(c.invert);
        s->SetFillAmount(c.amount);
        Fill(s.get(), Frac(0, 0, 40, 40), Frac(0, 0, 40, 40));
        ASSERT_EQ(Count(s.get()), c.vertices) << c.direction << " " << c.amount;
        // An empty fill has no vertices, so the corner checks below would read past the end of the
        // lists.
        if (c.vertices == 0)
            continue;
        if (!c.cut)
            ExpectQuad(s.get(), 0, c.firstQuad, "radial");
        else
            EXPECT_GT(V(s.get(), 3).y, -50.0f) << "the bottom-right corner moves onto the sweep line";
    }
}

TEST_F(SpriteFills, RadialCutOfAUnitSquare)
{
    struct Case
    {
        float amount;
        std::vector<Vector2> corners;
    };
    const float t = 0.41421356f; // tan 22.5 degrees
    // The sweep line turns about corner 0. At 0.25 it stands at 22.5 degrees and leaves the square
    // on the right at height t; corners 1 and 2 both move there, and the quad becomes a triangle.
    // At 0.75 it stands at 67.5 degrees and leaves through the top at x = t, so only corner 1
    // moves.
    const Case cases[] = {
        {0.25f, {{0, 0}, {1, t}, {1, t}, {1, 0}}},
        {0.75f, {{0, 0}, {t, 1}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<rt::Array<Vector2>> p = rt::NewArray<Vector2>(4);
        rt::Ref<rt::Array<Vector2>> uv = rt::NewArray<Vector2>(4);
        const Vector2 square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        // Positions and texture coordinates start out equal, so an equal result shows that both
        // got the same cut.
        for (int32_t i = 0; i < 4; ++i)
            (*p)[i] = (*uv)[i] = square[i];
        // The cut is made in place in both arrays, so each case needs new ones.
        ASSERT_TRUE(UISpriteBase::CutQuadRadially(p.get(), uv.get(), c.amount, false, 0));
        for (int32_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR((*p)[i].x, c.corners[i].x, 1e-4f) << c.amount << " corner " << i;
            EXPECT_NEAR((*p)[i].y, c.corners[i].y, 1e-4f) << c.amount << " corner " << i;
            EXPECT_EQ((*uv)[i], (*p)[i]) << "texture coordinates follow the same cut";
        }
    }
}

TEST_F(SpriteFills, AdvancedSectionsAreStretchedTiledOrHidden)
{
    struct Case
    {
        int32_t left, right, bottom, top, center;
        int32_t vertices;
    };
    const int32_t H = Section::Hidden, S = Section::Sliced, T = Section::Tiled;
    // A corner is drawn when at least one of the two edges meeting there is shown. The second row
    // therefore has the left edge, two corners and the centre: 4 quads, 16 vertices. In the last
    // row the 80 units between the borders hold 8 tiles of 10.
    const Case cases[] = {
        {H, H, H, H, S, 4},
        {S, H, H, H, S, 16}, // the left edge and its two corners
        {S, S, S, S, S, 36},
        {H, H, H, H, H, 0},
        {T, H, H, H, H, 8 * 4 + 2 * 4}, // 80 high left edge in tiles of 10, plus two corners
    };
    for (const Case& c : cases)
    {
        rt::Ref<FixtureSprite> s = Sprite(Type::Advanced, Vector4(10, 10, 10, 10));
        s->leftEdgeType = c.left;
        s->rightEdgeType = c.right;
        s->bottomEdgeType = c.bottom;
        s->topEdgeType = c.top;
        s->centerType = c.center;
        Fill(s.get(), Frac(0, 0, 30, 30), Frac(10, 10, 10, 10));
        EXPECT_EQ(Count(s.get()), c.vertices) << c.left << c.right << c.bottom << c.top << c.center;
    }

    // A tile narrower than a pixel tiles one pixel at a time: 80 columns across the bottom edge.
    rt::Ref<FixtureSprite> thin = Sprite(Type::Advanced, Vector4(10, 10, 10, 10));
    // Only the bottom edge remains, and it brings its two corners along, which are the 2 x 4 in
    // the count below.
    thin->leftEdgeType = thin->rightEdgeType = thin->topEdgeType = thin->centerType = H;
    thin->bottomEdgeType = T;
    Fill(thin.get(), Frac(0, 0, 30, 30), Frac(10, 10, 0.4f, 10));
    EXPECT_EQ(Count(thin.get()), 80 * 4 + 2 * 4);

    // Without a texture nothing is written, even with no border.
    rt::Ref<FixtureSprite> bare = Sprite(Type::Advanced);
    // A sliced sprite with no border is drawn as one simple quad. Here the missing texture has to
    // win over that shortcut, or 4 vertices would appear.
    bare->texture = nullptr;
    Fill(bare.get(), Frac(0, 0, 30, 30), Frac(0, 0, 30, 30));
    EXPECT_EQ(Count(bare.get()), 0);
}
} // namespace
} // namespace toolkit_test
