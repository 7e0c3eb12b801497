// Screen-space GUI text and the camera's GUI layer: placement on screen by anchor, alignment and
// pixel offset, the drawing order by z, hit testing (largest z, layer 2 never, half-open edges,
// points outside the viewport) and the default-font failure.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Keeps every camera matrix the device is given: a GUI text loads its own, then the saved one
// back, so each draw leaves two.
class CameraMatrixDevice : public RegionRecordingDevice
{
public:
    // Passes the matrix on before keeping a copy, so whatever the base device does with the call
    // still happens.
    void LoadCameraMatrix(const Matrix4x4f& m) override
    {
        RegionRecordingDevice::LoadCameraMatrix(m);
        cameraMatrices.push_back(m);
    }
    // In call order. When every draw belongs to a GUI text, the even entries are the elements' own
    // matrices and the odd ones the restored matrix, so entry 0 is the first text drawn and entry
    // 2 the second.
    std::vector<Matrix4x4f> cameraMatrices;
};

class GUITextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PublishScreenManager(&screen);
        SetCurrentGfxDevice(&device);
        // The 10 and the 14 set the sizes the tests count on: 10 pixels per character and 14 per
        // line, so "abcd" measures 40 x 14 and "ab" 20 x 14.
        font = scope.StaticFont(10.0f, 12.0f, 14.0f);
        material = Material::CreateFromCode(0, kMemBaseObject);
        // AddText gives its elements no material, so the font's default is the one at hand when
        // they draw.
        font->m_DefaultMaterial = PPtr<Material>(material);
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        objects.push_back(&go);
        std::string error;
        camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        ASSERT_NE(camera, nullptr) << error;
        layer = static_cast<GUILayer*>(AddComponent(go, kClassID_GUILayer, nullptr, &error));
        ASSERT_NE(layer, nullptr) << error;
    }
    void TearDown() override
    {
        // Objects go first, while the device, the font and the material they use still exist. A
        // test that destroys one of them itself has to take it out of the list, or it would be
        // destroyed twice here.
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        layer = nullptr;
        ClearGUIElements();
        FlushTextMeshCache();
        DestroyObjectNow(material);
        // The device member is destroyed with the fixture, so the current device is set back to
        // the scope's, which lives longer.
        SetCurrentGfxDevice(&scope.device);
        PublishScreenManager(nullptr);
    }

    // Adds an element on its own object. The x and y of the position are fractions of the screen,
    // so 0.5 is pixel 512 across, and z is the drawing order. The default anchor 4 centres the
    // text on the point. Anchors count by rows of three from the upper left: 0 is upper left, 2
    // upper right, 6 lower left and 8 lower right.
    GUIText* AddText(const char* text, Vector3f position, int anchor = 4, int alignment = 1)
    {
        GameObject& go = CreateGameObjectWithComponents("text", "Transform", nullptr);
        objects.push_back(&go);
        static_cast<Transform*>(go.FindTransform())->SetLocalPosition(position);
        std::string error;
        GUIText* element = static_cast<GUIText*>(AddComponent(go, kClassID_GUIText, nullptr, &error));
        // An ASSERT macro returns without a value, which a function that returns a pointer cannot
        // do, so this has to be an EXPECT.
        EXPECT_NE(element, nullptr) << error;
        element->m_Text = text;
        element->m_Font = PPtr<Font>(font);
        element->m_Anchor = static_cast<int16_t>(anchor);
        element->m_Alignment = static_cast<int16_t>(alignment);
        return element;
    }

    // Declared first and therefore destroyed last, after the recording device and the screen.
    TextTestScope scope;
    Screen1024x768 screen;
    CameraMatrixDevice device;
    Font* font = nullptr;
    Material* material = nullptr;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
    std::vector<GameObject*> objects;
};
} // namespace

TEST_F(GUITextTest, ANewTextIsPixelCorrectWhiteRichAndAnchoredUpperLeft)
{
    // Built by hand, because AddText would overwrite the anchor, whose initial value is checked
    // here.
    GameObject& go = CreateGameObjectWithComponents("text", "Transform", nullptr);
    objects.push_back(&go);
    std::string error;
    GUIText* fresh = static_cast<GUIText*>(AddComponent(go, kClassID_GUIText, nullptr, &error));
    ASSERT_NE(fresh, nullptr) << error;
    EXPECT_EQ(fresh->m_Anchor, 0);
    EXPECT_EQ(fresh->m_LineSpacing, 1.0f);
    EXPECT_EQ(fresh->m_TabSize, 4.0f);
    EXPECT_TRUE(fresh->m_PixelCorrect);
    EXPECT_TRUE(fresh->m_RichText);
    EXPECT_EQ(fresh->m_Color.GetWord(), 0xFFFFFFFFu);
    EXPECT_TRUE(fresh->GetEnabled());
}

TEST_F(GUITextTest, ACentredPixelCorrectTextCentresOnTheScreenCentre)
{
    GUIText* text = AddText("abcd", Vector3f(0.5f, 0.5f, 0.0f)); // 40 x 14 pixels
    const Rectf rect = text->GetScreenRect(camera->PixelRect());
    EXPECT_EQ(rect.width, 40.0f);
    // The 40 pixels are split evenly around 512, which puts the left edge at 492.
    EXPECT_EQ(rect.x + rect.width / 2.0f, 512.0f);
    EXPECT_EQ(rect.y + rect.height / 2.0f, 384.0f);

    // Drawing puts the mesh's left edge (centred text starts at -W/2) at the same place: 512 - 20.
    layer->RenderGUILayer();
    // One text was drawn: its own matrix and the restored one.
    ASSERT_EQ(device.cameraMatrices.size(), 2u);
    const Matrix4x4f& m = device.cameraMatrices[0];
    // Column 3 holds the translation and (0, 0) the x scale, so this carries the mesh's x of -20
    // through the matrix: 512 - 20 = 492.
    EXPECT_EQ(m.Get(0, 3) + m.Get(0, 0) * -20.0f, 492.0f);
    EXPECT_EQ(m.Get(1, 1), -1.0f) << "layout y grows downwards, pixels upwards";

    // A pixel offset moves the rectangle by whole pixels.
    text->m_PixelOffset = Vector2f{10.0f, -5.0f};
    const Rectf moved = text->GetScreenRect(camera->PixelRect());
    EXPECT_EQ(moved.x, rect.x + 10.0f);
    // Screen y grows upwards, so the negative offset lowers the text from 377 to 372.
    EXPECT_EQ(moved.y, rect.y - 5.0f);
}

TEST_F(GUITextTest, AnchorsPlaceTheRectangleAroundThePoint)
{
    struct Case
    {
        int anchor;
        float x, y; // of the rectangle's lower left corner, for a 20 x 14 text at (100, 200)
    } cases[] = {
        {0, 100.0f, 186.0f}, {4, 90.0f, 193.0f}, {8, 80.0f, 200.0f}, {2, 80.0f, 186.0f}, {6, 100.0f, 200.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.anchor);
        // Dividing by the screen size turns the pixel point (100, 200) into the fractions a
        // position holds. Anchor 4 then takes half the size off, giving 100 - 10 = 90 and 200 - 7
        // = 193, while anchor 8 takes the full width off x and leaves y at 200.
        GUIText* text = AddText("ab", Vector3f(100.0f / 1024.0f, 200.0f / 768.0f, 0.0f), c.anchor, 0);
        const Rectf rect = text->GetScreenRect(camera->PixelRect());
        EXPECT_EQ(rect.x, c.x);
        EXPECT_EQ(rect.y, c.y);
        EXPECT_EQ(rect.height, 14.0f);
    }
}

TEST_F(GUITextTest, ElementsDrawByAscendingZAndTheLargestZIsHit)
{
    // Added first although it must draw last, so that the order of creation cannot pass for the
    // order by z.
    GUIText* front = AddText("abcd", Vector3f(0.25f, 0.5f, 2.0f));
    // 52 characters make 520 pixels centred at 307.2, from about 47 to 567. That covers the short
    // text, which spans 236 to 276, and leaves room on both sides to hit the long one alone.
    GUIText* back = AddText("abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz", Vector3f(0.3f, 0.5f, 1.0f));
    EXPECT_EQ(layer->HitTest(Vector2f{256.0f, 384.0f}), nullptr) << "not drawn yet: the queue is applied on render";
    layer->RenderGUILayer();
    ASSERT_EQ(device.cameraMatrices.size(), 4u);
    // z 1 (at pixel x 307) first, then z 2 (at 256).
    EXPECT_EQ(device.cameraMatrices[0].Get(0, 3), 307.0f);
    // Entry 1 is the matrix restored after the first text, so the second text's own one is entry
    // 2.
    EXPECT_EQ(device.cameraMatrices[2].Get(0, 3), 256.0f);
    // Both rectangles contain this point, so z alone decides.
    EXPECT_EQ(layer->HitTest(Vector2f{256.0f, 384.0f}), front);
    // Outside the short text but inside the long one.
    EXPECT_EQ(layer->HitTest(Vector2f{256.0f + 100.0f, 384.0f}), back);

    // Layer 2 is drawn when the camera sees it, never hit.
    front->GetGameObjectPtr()->SetLayer(2);
    // Emptied before each further render, so that the counts below are of that render only.
    device.cameraMatrices.clear();
    layer->RenderGUILayer();
    EXPECT_EQ(device.cameraMatrices.size(), 4u);
    // The element in layer 2 does not block the point: the test goes on to the next one below it.
    EXPECT_EQ(layer->HitTest(Vector2f{256.0f, 384.0f}), back);
    // A layer the camera does not see is neither.
    camera->SetCullingMask(~(1 << 2));
    device.cameraMatrices.clear();
    layer->RenderGUILayer();
    // Only the long text is left, with its own matrix and the restored one.
    EXPECT_EQ(device.cameraMatrices.size(), 2u);
}

TEST_F(GUITextTest, HitsIncludeLeftAndBottomEdgesOnlyAndStayInsideTheViewport)
{
    // Anchor 6 makes the point the lower left corner, so the rectangle runs from 100 to 120 across
    // and from 200 to 214 up. The points at exactly 120 and 214 have to miss, while those a tenth
    // of a pixel inside hit.
    GUIText* text = AddText("ab", Vector3f(100.0f / 1024.0f, 200.0f / 768.0f, 0.0f), 6, 0); // (100, 200) 20 x 14
    layer->RenderGUILayer();
    struct Case
    {
        float x, y;
        bool hit;
    } cases[] = {
        {100.0f, 200.0f, true},  {119.9f, 213.9f, true}, {120.0f, 205.0f, false},
        {110.0f, 214.0f, false}, {99.9f, 205.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(layer->HitTest(Vector2f{c.x, c.y}), c.hit ? text : nullptr);
    }
    GUIText* wide = AddText("ab", Vector3f(1.0f, 0.5f, 0.0f), 4, 0); // half beyond the right edge
    layer->RenderGUILayer();
    EXPECT_EQ(wide->GetScreenRect(camera->PixelRect()).x + 10.0f, 1024.0f);
    // The rectangle spans 1014 to 1034, so it does contain x 1024. The miss comes from the
    // viewport check, as 1024 / 1024 = 1.
    EXPECT_EQ(layer->HitTest(Vector2f{1024.0f, 384.0f}), nullptr) << "viewport x 1 is outside";
}

TEST_F(GUITextTest, DisabledOrDestroyedElementsLeaveTheLayer)
{
    GUIText* kept = AddText("ab", Vector3f(0.5f, 0.5f, 0.0f));
    // Lies over the kept text with a larger z, so it would win the hit test if it still resolved.
    GUIText* gone = AddText("ab", Vector3f(0.5f, 0.5f, 1.0f));
    layer->RenderGUILayer();
    EXPECT_EQ(GUIElementCount(), 2);
    DestroyObjectImmediateChecked(gone->GetGameObjectPtr(), 0);
    // The destroyed object was the last one added. Left in the list, it would be destroyed again
    // in TearDown.
    objects.pop_back();
    EXPECT_EQ(layer->HitTest(Vector2f{512.0f, 384.0f}), kept) << "an id that no longer resolves is skipped";
    layer->RenderGUILayer();
    // The count drops with the render, not at the moment of destruction.
    EXPECT_EQ(GUIElementCount(), 1);
    kept->GetGameObjectPtr()->Deactivate(0);
    layer->RenderGUILayer();
    EXPECT_EQ(GUIElementCount(), 0);
}

TEST_F(GUITextTest, EmptyTextsAndMissingFontsDrawNothing)
{
    GUIText* empty = AddText("", Vector3f(0.5f, 0.5f, 0.0f));
    const Rectf none = empty->GetScreenRect(camera->PixelRect());
    EXPECT_EQ(none, Rectf{});
    GUIText* fontless = AddText("ab", Vector3f(0.5f, 0.5f, 0.0f));
    // With no font of its own the element falls back on the default font, and here that fails to
    // load.
    fontless->m_Font = PPtr<Font>();
    LogCapture log;
    layer->RenderGUILayer();
    EXPECT_TRUE(device.cameraMatrices.empty());
    EXPECT_NE(log.All().find("Couldn't load default font!"), std::string::npos);
    EXPECT_EQ(fontless->GetScreenRect(camera->PixelRect()), Rectf{});
}

TEST_F(GUITextTest, TheStoredFormListsTheFieldsInOrderAndRoundTrips)
{
    // The values set here differ from those AddText gives the element that is read into later, so
    // a field the reader skips shows up.
    GUIText* source = AddText("stored", Vector3f(0.0f, 0.0f, 0.0f), 7, 2);
    source->m_PixelOffset = Vector2f{3.0f, -4.0f};
    source->m_FontSize = 18;
    source->m_FontStyle = 1;
    // Four different channels, so that one lost or swapped on the way changes the packed word.
    source->m_Color = PackedColor32{1, 2, 3, 4};
    source->m_PixelCorrect = false;
    source->m_RichText = false;
    source->m_Material = PPtr<Material>(material);

    TypeTree tree;
    GenerateTypeTreeOf(*source, "GUIText", tree, 0);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 3);
    std::vector<std::string> names;
    // Walks the root's direct children only; the parts of a nested field such as the offset are
    // not listed.
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        names.push_back(it.GetName());
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled",  "m_Text",     "m_Anchor",
                                               "m_Alignment",  "m_PixelOffset", "m_LineSpacing", "m_TabSize",
                                               "m_Font",       "m_Material", "m_FontSize", "m_FontStyle",
                                               "m_Color",      "m_PixelCorrect", "m_RichText"};
    // Compared as sequences, so a field that moves fails just as a missing one does.
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Color").GetTypeName(), "ColorRGBA");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_Font").GetTypeName(), "PPtr<Font>");

    const dynamic_array<uint8_t> bytes = WriteDirect(*source);
    GUIText* read = AddText("", Vector3f(0.0f, 0.0f, 0.0f));
    ReadStreamed<DirectReadSerializer>(bytes, *read);
    EXPECT_EQ(read->m_Text, "stored");
    EXPECT_EQ(read->m_Anchor, 7);
    EXPECT_EQ(read->m_Alignment, 2);
    EXPECT_EQ(read->m_PixelOffset, source->m_PixelOffset);
    // References are compared by instance id, which is how the element holds its font and
    // material.
    EXPECT_EQ(read->m_Font.GetInstanceID(), font->GetInstanceID());
    EXPECT_EQ(read->m_Material.GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(read->m_FontSize, 18);
    EXPECT_EQ(read->m_FontStyle, 1);
    EXPECT_EQ(read->m_Color.GetWord(), source->m_Color.GetWord());
    EXPECT_FALSE(read->m_PixelCorrect);
    EXPECT_FALSE(read->m_RichText);
}
