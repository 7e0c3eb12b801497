// Texture widgets: the part of the texture drawn, the aspect kept by the draw region, odd-sized
// textures trimmed to whole texels, sizing to the texture and the premultiplied test.
#include "Game/UIToolkit/UIDrawCall.h"
#include "Game/UIToolkit/UITextureWidget.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"

namespace toolkit_test
{
namespace
{
using OlvexEngine::Rect;
using OlvexEngine::Vector2;
using OlvexEngine::Vector4;
using Type = UISpriteBase::SpriteType;
using Flip = UISpriteBase::FlipMode;

class TextureWidgets : public SpriteWorld
{
protected:
    rt::Ref<UITextureWidget> Widget(int32_t textureWidth, int32_t textureHeight)
    {
        rt::Ref<UITextureWidget> w = AddScript<UITextureWidget>(MakeObject("texture"));
        w->SetMainTexture(MakeTexture(textureWidth, textureHeight));
        w->effectiveAlpha = 1.0f;
        return w;
    }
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
    const Case cases[] = {
        {200, 100, {0, 0.25f, 1, 0.75f}},
        {100, 200, {0.25f, 0, 0.75f, 1}},
        {99, 99, {0, 0, 1, 1}}, // odd sides count one texel more: square
    };
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = Widget(c.tw, c.th);
        w->SetFixedAspect(true);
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
    const float texel = 100.0f / 33.0f;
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

    rt::Ref<UITextureWidget> framed = Widget(33, 17);
    framed->SetSpriteType(Type::Sliced);
    framed->SetBorder(Vector4(2, 2, 2, 2));
    framed->SnapToPixels();
    EXPECT_EQ(framed->GetWidth(), 100) << "a bordered sliced widget keeps its size";

    rt::Ref<UITextureWidget> bare = AddScript<UITextureWidget>(MakeObject("bare"));
    bare->get_transform()->set_localPosition(OlvexEngine::Vector3(1.4f, 2.6f, 0));
    bare->SnapToPixels();
    EXPECT_EQ(bare->GetWidth(), 100);
    EXPECT_EQ(bare->get_transform()->get_localPosition(), OlvexEngine::Vector3(1, 3, 0)) << "only rounds the position";
}

TEST_F(TextureWidgets, FillsThePartOfTheTextureTheRectangleNames)
{
    rt::Ref<UITextureWidget> w = Widget(64, 32);
    w->SetUVRect(Rect(0.5f, 0, 0.5f, 1));
    w->FillGeometry(w->geometry->vertices.get(), w->geometry->uvs.get(), w->geometry->colors.get());
    ASSERT_EQ(w->geometry->uvs->Count(), 4);
    EXPECT_EQ(w->geometry->uvs->GetAt(0), Vector2(0.5f, 0));
    EXPECT_EQ(w->geometry->uvs->GetAt(2), Vector2(1, 1));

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
    EXPECT_TRUE(w->IsPremultipliedAlpha());
    EXPECT_EQ(U(w->GetShader()->get_name()), "UI/Premultiplied Colored");

    w->SetShader(nullptr); // no change: the widget's own shader is already unset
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
    const Case cases[] = {{1, false, true}, {2, false, false}, {1, true, false}};
    for (const Case& c : cases)
    {
        rt::Ref<UITextureWidget> w = Widget(8, 8);
        if (c.withMaterial)
            w->SetMaterial(MakeMaterial("UI/Colored", MakeTexture(8, 8)));
        rt::Ref<UIDrawCall> dc = UIDrawCall::CreateDrawCall(S("dc"));
        dc->widgetTotal = c.widgetsInDrawCall;
        w->drawCall = dc;
        w->changed = false;
        rt::Ref<OlvexEngine::Texture2D> next = MakeTexture(16, 16);
        w->SetMainTexture(next);
        EXPECT_EQ(w->GetMainTexture().get(), next.get()) << c.widgetsInDrawCall << c.withMaterial;
        EXPECT_EQ(dc->GetBatchTexture().get() == next.get(), c.swapped) << c.widgetsInDrawCall << c.withMaterial;
        EXPECT_EQ(w->changed, !c.swapped) << c.widgetsInDrawCall << c.withMaterial;
    }
    UIDrawCall::ReleaseAll();
}

TEST_F(TextureWidgets, FillsReportTheVerticesTheyAppended)
{
    static int32_t s_First;
    static int32_t s_Count;
    s_First = s_Count = -1;
    rt::Ref<UITextureWidget> w = Widget(8, 8);
    w->SetSpriteType(UISpriteBase::SpriteType::Sliced);
    w->SetBorder(Vector4(2, 2, 2, 2));
    w->onGeometryFilled = rt::MakeDelegate<void(rt::Ref<UIWidgetBase>, int32_t, rt::Ref<FastList<OlvexEngine::Vector3>>,
                                                rt::Ref<FastList<Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>)>(
        [](rt::Ref<UIWidgetBase>, int32_t first, rt::Ref<FastList<OlvexEngine::Vector3>> verts,
           rt::Ref<FastList<Vector2>>, rt::Ref<FastList<OlvexEngine::Color32>>) {
            s_First = first;
            s_Count = verts->Count();
        });
    for (int32_t i = 0; i < 4; ++i) // what an earlier widget left in the lists
        w->geometry->vertices->Add(OlvexEngine::Vector3(0, 0, 0));
    w->FillGeometry(w->geometry->vertices.get(), w->geometry->uvs.get(), w->geometry->colors.get());
    EXPECT_EQ(s_First, 4);
    EXPECT_EQ(s_Count, 4 + 36);
}
} // namespace
} // namespace toolkit_test
