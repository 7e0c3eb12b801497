// Texture widgets: the part of the texture drawn, the aspect kept by the draw region, odd-sized
// textures trimmed to whole texels, sizing to the texture, the premultiplied test and refills that
// keep the quad and write only new colours.
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

#include <functional>

namespace toolkit_test
{
namespace
{
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector4;
using Type = UISpriteBase::SpriteType;
using Flip = UISpriteBase::FlipMode;

// Puts red in the lowest byte and alpha in the highest, so two colours can be compared as one
// integer: opaque red (255, 0, 0, 255) becomes 0xFF0000FF. Each channel is widened before the
// shift, which keeps alpha's top bit out of a signed int.
uint32_t Packed(OlvexEngine::Color32 c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

class TextureWidgets : public SpriteWorld
{
protected:
    // Gives the widget a texture of the asked size and full effective alpha, set by hand so that
    // the colours of a fill do not depend on a parent or a panel having worked it out.
    rt::Ref<UITextureWidget> Widget(int32_t textureWidth, int32_t textureHeight)
    {
        rt::Ref<UITextureWidget> w = AddScript<UITextureWidget>(MakeObject("texture"));
        w->SetMainTexture(MakeTexture(textureWidth, textureHeight));
        w->effectiveAlpha = 1.0f;
        return w;
    }
    // The widget's own refill, as the panel's pass asks it, each time in a new frame.
    bool Refill(UITextureWidget* w)
    {
        // Marked by hand because two of the refill cases write straight into the list buffers,
        // which goes through no setter that could mark the widget.
        w->changed = true;
        return w->RebuildGeometry(++m_Frame);
    }
    // The counts are asserted before the loop because it reads both widgets' lists by the expected
    // widget's count. A failed ASSERT leaves only this helper; the calling test goes on to its
    // next check.
    static void ExpectSameLists(UITextureWidget* got, UITextureWidget* expected, const char* what)
    {
        UIMeshBuffer* g = got->geometry.get();
        UIMeshBuffer* e = expected->geometry.get();
        ASSERT_EQ(g->vertices->Count(), e->vertices->Count()) << what;
        ASSERT_EQ(g->uvs->Count(), e->uvs->Count()) << what;
        ASSERT_EQ(g->colors->Count(), e->colors->Count()) << what;
        for (int32_t i = 0; i < e->vertices->Count(); ++i)
        {
            EXPECT_EQ(g->vertices->GetAt(i), e->vertices->GetAt(i)) << what << ", vertex " << i;
            EXPECT_EQ(g->uvs->GetAt(i), e->uvs->GetAt(i)) << what << ", vertex " << i;
            EXPECT_EQ(Packed(g->colors->GetAt(i)), Packed(e->colors->GetAt(i))) << what << ", vertex " << i;
            EXPECT_EQ(g->panelVertices->GetAt(i), e->panelVertices->GetAt(i)) << what << ", vertex " << i;
        }
    }
    // Raised before each use, so the first refill passes 1001 and no two refills in a test share a
    // frame number, even when they are for different widgets.
    int32_t m_Frame = 1000;
    // Compares draw regions (fractions from 0 to 1) and drawing rectangles (widget units) alike.
    // Floats near 50 lie about 0.000004 apart, so for the rectangles this tolerance asks for the
    // very same float, while regions get a little slack.
    static void ExpectRegion(const Vector4& got, const Vector4& expected, const char* what)
    {
        EXPECT_NEAR(got.x, expected.x, 1e-6f) << what;
        EXPECT_NEAR(got.y, expected.y, 1e-6f) << what;
        EXPECT_NEAR(got.z, expected.z, 1e-6f) << what;
        EXPECT_NEAR(got.w, expected.w, 1e-6f) << what;
    }
};

TEST_F(TextureWidgets, FixedAspectLetterboxesThePicture)
{
    struct Case
    {
        int32_t tw, th;
        Vector4 region;
    };
    // The widget is 100 by 100. A 200 by 100 picture kept in shape fills its width and half its
    // height, and the other half is split evenly: (1 - 0.5) / 2 = 0.25 below and above, so y runs
    // from 0.25 to 0.75. The tall picture does the same on x.
    const Case cases[] = {
        {200, 100, {0, 0.25f, 1, 0.75f}},
        {100, 200, {0.25f, 0, 0.75f, 1}},
        {99, 99, {0, 0, 1, 1}}, // odd sides count one texel more: square
    };
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = Widget(c.tw, c.th);
        w->SetFixedAspect(true);
        // The fitted region is read only after this update. Switching the fixed aspect off,
        // further down, must restore the full region with no update in between.
        w->OnFrameUpdate();
        ExpectRegion(w->GetDrawRegion(), c.region, "fixed aspect");
        w->SetFixedAspect(false);
        ExpectRegion(w->GetDrawRegion(), Vector4(0, 0, 1, 1), "released at once");
    }
}

TEST_F(TextureWidgets, OddTexturesLoseOneTexelOnTheSideTheFlipChooses)
{
    struct Case
    {
        int32_t type, flip;
        Vector4 rect;
    };
    // 33 texels stretched over 100 units make each about 3.03 units wide, so a trimmed right edge
    // lands near 46.97 instead of 50.
    const float texel = 100.0f / 33.0f;
    // Without a flip the odd texel comes off the right; a horizontal flip moves the trim to the
    // left, and a vertical flip leaves x as it was. Sliced and tiled widgets keep the whole
    // rectangle although the texture is just as odd.
    const Case cases[] = {
        {Type::Simple, Flip::None, {-50, -50, 50 - texel, 50}},
        {Type::Simple, Flip::Horizontal, {-50 + texel, -50, 50, 50}},
        {Type::Filled, Flip::Vertical, {-50, -50, 50 - texel, 50}}, // 40 high: even, nothing on y
        {Type::Sliced, Flip::None, {-50, -50, 50, 50}},             // only stretched pictures trim
        {Type::Tiled, Flip::None, {-50, -50, 50, 50}},
    };
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = Widget(33, 40);
        w->SetSpriteType(c.type);
        w->SetFlipMode(c.flip);
        ExpectRegion(w->GetDrawingDimensions(), c.rect, "odd width");
    }
}

TEST_F(TextureWidgets, SnapsToTheTextureSizeRaisedToEven)
{
    rt::Ref<UITextureWidget> w = Widget(33, 17);
    w->SnapToPixels();
    EXPECT_EQ(w->GetWidth(), 34);
    EXPECT_EQ(w->GetHeight(), 18);

    // The same odd texture as above, so a width of 34 here would mean that the border and the
    // sliced type had been ignored.
    rt::Ref<UITextureWidget> framed = Widget(33, 17);
    framed->SetSpriteType(Type::Sliced);
    framed->SetBorder(Vector4(2, 2, 2, 2));
    framed->SnapToPixels();
    EXPECT_EQ(framed->GetWidth(), 100) << "a bordered sliced widget keeps its size";

    // With neither texture nor material there is no size to take, so the width stays at 100 while
    // 1.4 rounds down to 1 and 2.6 up to 3.
    rt::Ref<UITextureWidget> bare = AddScript<UITextureWidget>(MakeObject("bare"));
    bare->get_transform()->set_localPosition(OlvexEngine::Vector3(1.4f, 2.6f, 0));
    bare->SnapToPixels();
    EXPECT_EQ(bare->GetWidth(), 100);
    EXPECT_EQ(bare->get_transform()->get_localPosition(), OlvexEngine::Vector3(1, 3, 0)) << "only rounds the position";
}

TEST_F(TextureWidgets, FillsThePartOfTheTextureTheRectangleNames)
{
    rt::Ref<UITextureWidget> w = Widget(64, 32);
    // The rectangle is x, y, width and height, not two corners: starting at 0.5 with width 0.5 it
    // ends at 1. Vertices 0 and 2 are opposite corners of the quad, so checking these two covers
    // all four edges.
    w->SetUVRect(Rect(0.5f, 0, 0.5f, 1));
    w->FillGeometry(w->geometry->vertices.get(), w->geometry->uvs.get(), w->geometry->colors.get());
    ASSERT_EQ(w->geometry->uvs->Count(), 4);
    EXPECT_EQ(w->geometry->uvs->GetAt(0), Vector2(0.5f, 0));
    EXPECT_EQ(w->geometry->uvs->GetAt(2), Vector2(1, 1));

    // A widget with nothing to draw must append no vertices at all, not a quad of zero size.
    rt::Ref<UITextureWidget> none = AddScript<UITextureWidget>(MakeObject("none"));
    none->FillGeometry(none->geometry->vertices.get(), none->geometry->uvs.get(), none->geometry->colors.get());
    EXPECT_EQ(none->geometry->vertices->Count(), 0);
}

TEST_F(TextureWidgets, MaterialsDecideTextureShaderAndPremultipliedAlpha)
{
    rt::Ref<UITextureWidget> w = AddScript<UITextureWidget>(MakeObject("m"));
    rt::Ref<OlvexEngine::Texture2D> sheet = MakeTexture(16, 8);
    w->SetMaterial(MakeMaterial("UI/Premultiplied Colored", sheet));
    EXPECT_EQ(w->GetMainTexture().get(), sheet.get()) << "the material's texture without one of its own";
    // Asked before the material is replaced, so that an answer kept from this call would show up
    // as a wrong result in the last check of the test.
    EXPECT_TRUE(w->IsPremultipliedAlpha());
    EXPECT_EQ(U(w->GetShader()->get_name()), "UI/Premultiplied Colored");

    w->SetShader(nullptr); // no change: the widget's own shader is already unset
    // Assigning a shader must not drop the material when the shader is the same as before. The
    // material set above has to survive the null assignment.
    EXPECT_NE(w->GetMaterial(), nullptr);
    w->SetMaterial(MakeMaterial("UI/Colored", sheet));
    EXPECT_FALSE(w->IsPremultipliedAlpha()) << "a new material is tested again";
}
TEST_F(TextureWidgets, ALoneWidgetHandsNewPicturesToItsDrawCall)
{
    struct Case
    {
        int32_t widgetsInDrawCall;
        bool withMaterial;
        bool swapped; // else the widget is refilled
    };
    // A lone widget without a material passes the texture straight to its draw call and needs no
    // refill. With a second widget in the draw call, or with a material of its own, the draw call
    // keeps its texture and the widget is marked changed instead.
    const Case cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = Widget(8, 8);
        if (c.withMaterial)
            w->SetMaterial(MakeMaterial("UI/Colored", MakeTexture(8, 8)));
        rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
        dc->widgetTotal = c.widgetsInDrawCall;
        w->drawCall = dc;
        // Cleared after the set-up, whose setters may have marked the widget, so that the flag
        // read below comes from the texture change alone. Moving this after SetMainTexture would
        // make the refill cases fail.
        w->changed = false;
        rt::Ref<OlvexEngine::Texture2D> next = MakeTexture(16, 16);
        w->SetMainTexture(next);
        EXPECT_EQ(w->GetMainTexture().get(), next.get()) << c.widgetsInDrawCall << c.withMaterial;
        EXPECT_EQ(dc->GetBatchTexture().get() == next.get(), c.swapped) << c.widgetsInDrawCall << c.withMaterial;
        EXPECT_EQ(w->changed, !c.swapped) << c.widgetsInDrawCall << c.withMaterial;
    }
    // Releases the draw calls the loop made, so that later tests do not find them. The loop uses
    // no ASSERT, so this line is reached even when a case fails; an ASSERT added above would skip
    // it.
    UIDrawCall::ReleaseAll();
}

TEST_F(TextureWidgets, FillsReportTheVerticesTheyAppended)
{
    // Static so that the lambda can write them without a capture. Statics keep their values
    // between runs of the test, hence the reset to -1, which no real index or count can equal and
    // which shows a callback that never ran.
    static int32_t s_First;
    static int32_t s_Count;
    s_First = s_Count = -1;
    rt::Ref<UITextureWidget> w = Widget(8, 8);
    // Sliced with a border on all four sides, the picture is cut into nine quads of four vertices:
    // the 36 expected below.
    w->SetSpriteType(UISpriteBase::SpriteType::Sliced);
    w->SetBorder(Vector4(2, 2, 2, 2));
    w->SetOnGeometryFilled(rt::MakeDelegate<void(rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<OlvexEngine::Vector3>>,
                                                rt::Ref<FastList<Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>)>(
        [](rt::Ref<UIWidgetBase>, int32_t first, rt::Ref<FastList<OlvexEngine::Vector3>> verts,
           rt::Ref<FastList<Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>) {
            s_First = first;
            s_Count = verts->Count();
        }));
    // With four vertices already in the list, the fill must report 4 as its first index, not 0.
    // The callback counts the whole list, old vertices included, which gives 4 + 36 = 40.
    for (int32_t i = 0; i < 4; ++i) // what an earlier widget left in the lists
        w->geometry->vertices->Add(OlvexEngine::Vector3(0, 0, 0));
    w->FillGeometry(w->geometry->vertices.get(), w->geometry->uvs.get(), w->geometry->colors.get());
    EXPECT_EQ(s_First, 4);
    EXPECT_EQ(s_Count, 4 + 36);
}

// A refill after a new colour may keep the quad it filled last; whatever changed with the colour,
// the lists end as a first fill of a widget set up the same way leaves them.
TEST_F(TextureWidgets, ARefillLeavesTheListsAsAFreshFillOfTheSameWidget)
{
    using Change = std::function<void(UITextureWidget*)>;
    struct Case
    {
        const char* name;
        Change change;
        bool ownListsOnly; // a write into the first widget's lists, not a setting a fresh widget can share
    };
    // Each case changes one thing besides the colour, and any of them would make a kept quad
    // wrong. The last two alter the lists behind the widget's back, so the refill must also notice
    // that they no longer hold what it filled.
    const Case cases[] = {
        {"only the colour", [](UITextureWidget*) {}, false},
        {"alpha", [](UITextureWidget* w) { w->SetAlpha(0.5f); }, false},
        {"width", [](UITextureWidget* w) { w->SetWidth(60); }, false},
        {"pivot", [](UITextureWidget* w) { w->SetRawPivot(UIWidgetBase::TopLeft); }, false},
        {"texture rectangle", [](UITextureWidget* w) { w->SetUVRect(Rect(0.25f, 0, 0.5f, 1)); }, false},
        {"flip", [](UITextureWidget* w) { w->SetFlipMode(Flip::Both); }, false},
        {"draw region", [](UITextureWidget* w) { w->SetDrawRegion(Vector4(0.2f, 0, 1, 0.9f)); }, false},
        {"border", [](UITextureWidget* w) { w->SetBorder(Vector4(3, 1, 1, 3)); }, false},
        {"fixed aspect", [](UITextureWidget* w) { w->SetFixedAspect(true); }, false},
        {"texture of another size", [this](UITextureWidget* w) { w->SetMainTexture(MakeTexture(20, 10)); }, false},
        {"the material's texture of the same size", [](UITextureWidget* w) { w->SetMainTexture(nullptr); }, false},
        {"sliced", [](UITextureWidget* w) { w->SetSpriteType(Type::Sliced); }, false},
        {"a position written over", [](UITextureWidget* w) { (*w->geometry->vertices->buffer)[2].x += 1.0f; }, true},
        {"a texture coordinate written over", [](UITextureWidget* w) { (*w->geometry->uvs->buffer)[1].y = 0.5f; }, true},
    };
    rt::Ref<OlvexEngine::Material> material = MakeMaterial("UI/Colored", MakeTexture(33, 41));
    // Both widgets of a case come from here and share one material, so they can differ only in
    // their history. The material's texture has the same 33 by 41 size as the widget's own, so
    // clearing the own texture swaps the picture without changing its size.
    auto make = [&] {
        rt::Ref<UITextureWidget> w = Widget(33, 41); // odd sides: the own texture trims a texel
        w->SetMaterial(material);
        w->SetBorder(Vector4(2, 1, 2, 1));
        w->SetDrawRegion(Vector4(0.1f, 0.05f, 0.95f, 1)); // where the border narrows the quad
        return w;
    };
    const OlvexEngine::Color tint(0.2f, 0.6f, 0.9f, 1.0f);
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = make();
        // The first fill leaves the quad that the second may keep. Without it, the widget under
        // test would itself be a fresh fill and the comparison would prove nothing.
        ASSERT_TRUE(Refill(w.get())) << c.name;
        w->SetColor(tint);
        c.change(w.get());
        ASSERT_TRUE(Refill(w.get())) << c.name;

        rt::Ref<UITextureWidget> fresh = make();
        fresh->SetColor(tint);
        // When the case wrote into the lists, the fresh widget stays untouched: the refill is
        // expected to put the right value back, such as the x that was moved by 1.
        if (!c.ownListsOnly)
            c.change(fresh.get());
        ASSERT_TRUE(Refill(fresh.get())) << c.name;
        ExpectSameLists(w.get(), fresh.get(), c.name);
        // The texture rectangles stored on the widget are compared as well, because a refill that
        // kept the quad could leave them stale while the lists still match.
        EXPECT_TRUE(Rect::op_Equality(w->outerUV, fresh->outerUV)) << c.name;
        EXPECT_TRUE(Rect::op_Equality(w->innerUV, fresh->innerUV)) << c.name;
    }
}

TEST_F(TextureWidgets, AWatchedFillIsToldOfEveryRefillAndSeesTheNewColour)
{
    static int32_t s_Calls;
    static OlvexEngine::Color32 s_Seen;
    s_Calls = 0;
    rt::Ref<UITextureWidget> w = Widget(8, 8);
    w->SetMaterial(MakeMaterial("UI/Colored", MakeTexture(8, 8)));
    w->SetOnGeometryFilled(rt::MakeDelegate<void(rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<OlvexEngine::Vector3>>,
                                                rt::Ref<FastList<Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>)>(
        [](rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<OlvexEngine::Vector3>>, rt::Ref<FastList<Vector2>>,
           rt::Ref<FastList<OlvexEngine::Color32>> cols) {
            ++s_Calls;
            s_Seen = cols->GetAt(0);
        }));
    // Red starts at 255 and then takes a quarter, a half and three quarters of that, so every
    // pass, the first included, must show a value different from the one before.
    uint8_t before = 255;
    for (int32_t i = 1; i <= 3; ++i)
    {
        w->SetColor(OlvexEngine::Color(float(i) / 4.0f, 0, 0, 1));
        ASSERT_TRUE(Refill(w.get()));
        EXPECT_EQ(s_Calls, i);
        // The callback looks at the first vertex and this check at the last one after the refill.
        // They agree only if the callback ran once the new colours were in the list and the whole
        // quad has one colour.
        EXPECT_EQ(Packed(s_Seen), Packed(w->geometry->colors->GetAt(3))) << i;
        EXPECT_NE(s_Seen.r, before) << i;
        before = s_Seen.r;
    }
}
} // namespace
} // namespace toolkit_test
