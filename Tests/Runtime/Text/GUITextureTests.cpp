// Screen-space textures: the rectangle from the transform and the pixel inset, the 16-vertex grid
// an element draws (edges rounded, borders in pixels and texture units), the scale a padded
// texture needs, the colour and texture setters, and the free-standing texture drawing (quad,
// grid, null texture).

#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Text/GUITexture.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class GUITextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PublishScreenManager(&screen);
        GameObject& go = CreateGameObjectWithComponents("camera", "Transform", nullptr);
        objects.push_back(&go);
        std::string error;
        camera = static_cast<Camera*>(AddComponent(go, kClassID_Camera, nullptr, &error));
        ASSERT_NE(camera, nullptr) << error;
    }
    void TearDown() override
    {
        // Elements go before textures, so no element is left pointing at a texture that has been
        // destroyed.
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        for (Texture2D* texture : textures)
            DestroyObjectNow(texture);
        ClearGUIElements();
        PublishScreenManager(nullptr);
    }

    // Position and scale are fractions of the camera's rectangle: position gives the centre, scale
    // the size. A scale of 0 leaves the size to the pixel inset alone.
    GUITexture* AddElement(Vector3f position, Vector3f scale)
    {
        GameObject& go = CreateGameObjectWithComponents("element", "Transform", nullptr);
        objects.push_back(&go);
        Transform* transform = static_cast<Transform*>(go.FindTransform());
        transform->SetLocalPosition(position);
        transform->SetLocalScale(scale);
        std::string error;
        GUITexture* element = static_cast<GUITexture*>(AddComponent(go, kClassID_GUITexture, nullptr, &error));
        EXPECT_NE(element, nullptr) << error;
        return element;
    }

    Texture2D* MakeTexture(int width, int height, bool mipmaps = false)
    {
        Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatARGB32, mipmaps ? kTextureCreateMipMaps : 0, 1,
                                         -1, nullptr));
        // TearDown destroys what is listed here, so tests never free a texture themselves.
        textures.push_back(texture);
        return texture;
    }

    // Turns the bytes of the buffer's last release back into vertices. A vertex takes 24 bytes, so
    // a grid of 16 arrives as 384 bytes. The bytes are copied because a byte buffer may not simply
    // be read as another type. Each later release replaces them, so read the result before drawing
    // again.
    std::vector<GUITextureVertex> Released() const
    {
        const std::vector<uint8_t>& bytes = scope.device.vbo->releasedBytes;
        std::vector<GUITextureVertex> vertices(bytes.size() / sizeof(GUITextureVertex));
        std::memcpy(vertices.data(), bytes.data(), vertices.size() * sizeof(GUITextureVertex));
        return vertices;
    }

    TextTestScope scope;
    Screen1024x768 screen;
    Camera* camera = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Texture2D*> textures;
};
} // namespace

TEST_F(GUITextureTest, ANewElementIsHalfGreyHalfTransparentWithoutTexture)
{
    GUITexture* element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    const ColorRGBA color = element->GetColor();
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 0.5f);
    EXPECT_EQ(color.b, 0.5f);
    EXPECT_EQ(color.a, 0.5f);
    EXPECT_EQ(element->GetTexture(), nullptr);
    EXPECT_TRUE(element->m_PixelInset == Rectf{});

    // Without a texture nothing is drawn at all.
    scope.device.AcquireDynamicVBO();
    // Drops what was recorded so far, so that an empty list after the render means the element
    // itself asked for nothing.
    scope.device.vbo->calls.clear();
    element->RenderGUIElement(camera->PixelRect());
    EXPECT_TRUE(scope.device.vbo->calls.empty());
}

// Each side is the position times the camera size, less half the scaled size, plus the inset's
// offset; the inset's size is added to the scaled size. For the last case x is 512 - 256 - 10 =
// 246 and the width 512 + 20 = 532, while y is 384 + 5 = 389 with no height.
TEST_F(GUITextureTest, TheScreenRectangleComesFromPositionScaleAndInset)
{
    struct Case
    {
        const char* name;
        Vector3f position, scale;
        Rectf inset, expected;
    } cases[] = {
        {"a 64 x 64 inset centred", {0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 1.0f}, {-32, -32, 64, 64}, {480, 352, 64, 64}},
        {"scale 1 covers the camera", {0.5f, 0.5f, 0.0f}, {1.0f, 1.0f, 1.0f}, {}, {0, 0, 1024, 768}},
        {"a quarter in the lower left", {0.25f, 0.25f, 0.0f}, {0.5f, 0.5f, 1.0f}, {}, {0, 0, 512, 384}},
        {"inset widens past the scale", {0.5f, 0.5f, 0.0f}, {0.5f, 0.0f, 1.0f}, {-10, 5, 20, 0}, {246, 389, 532, 0}},
    };
    for (const Case& c : cases)
    {
        GUITexture* element = AddElement(c.position, c.scale);
        element->m_PixelInset = c.inset;
        const Rectf r = element->GetScreenRect(camera->PixelRect());
        EXPECT_TRUE(r == c.expected) << c.name << ": " << r.x << " " << r.y << " " << r.width << " " << r.height;
    }
}

TEST_F(GUITextureTest, AnElementDrawsTheSixteenVertexGridWithRoundedEdgesAndBorders)
{
    // The sides differ, so a border divided by the wrong one gives a wrong texture coordinate.
    Texture2D* texture = MakeTexture(64, 32);
    GUITexture* element = AddElement(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    element->SetTexture(texture);
    element->SetColor(ColorRGBA(1.0f, 0.5f, 0.0f, 2.0f));
    // Edges at 10.5 and -0.5 round to 11 and 0; the right and top edges at 110.5 and 50.4.
    element->m_PixelInset = Rectf{10.5f, -0.5f, 100.0f, 50.9f};
    // Four different borders, so that no two can be exchanged unnoticed.
    element->m_LeftBorder = 4;
    element->m_RightBorder = 8;
    element->m_BottomBorder = 2;
    element->m_TopBorder = 6;
    scope.device.AcquireDynamicVBO();
    scope.device.vbo->calls.clear();
    element->RenderGUIElement(camera->PixelRect());

    ASSERT_GE(scope.device.vbo->calls.size(), 2u);
    // The request is for 16 vertices of 24 bytes and 54 indices: nine cells of two triangles each.
    EXPECT_EQ(scope.device.vbo->calls[0], "GetChunk 24 16 54 0");
    EXPECT_EQ(scope.device.vbo->calls[1], "Release 16 54");
    const std::vector<GUITextureVertex> v = Released();
    ASSERT_EQ(v.size(), 16u);
    // Halves round up, so 110.5 becomes 111. Borders are measured from the rounded edges: 11 + 4 =
    // 15 and 111 - 8 = 103. In texture units they are 4 / 64 and 8 / 64 of the width.
    const float xs[4] = {11, 15, 103, 111}, us[4] = {0.0f, 4.0f / 64, 1.0f - 8.0f / 64, 1.0f};
    // The top edge is -0.5 + 50.9 = 50.4, which rounds to 50, and the inner line lies 6 below it
    // at 44. The v values divide by the height of 32.
    const float ys[4] = {0, 2, 44, 50}, vs[4] = {0.0f, 2.0f / 32, 1.0f - 6.0f / 32, 1.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // Vertices are stored row by row from the bottom edge, four to a row.
            const GUITextureVertex& vertex = v[4 * r + c];
            EXPECT_EQ(vertex.x, xs[c]) << r << "," << c;
            EXPECT_EQ(vertex.y, ys[r]) << r << "," << c;
            EXPECT_EQ(vertex.z, 0.0f);
            EXPECT_FLOAT_EQ(vertex.u, us[c]) << r << "," << c;
            EXPECT_FLOAT_EQ(vertex.v, vs[r]) << r << "," << c;
            // Channels clamp to [0, 1] and round: 0.5 -> 128.
            EXPECT_EQ(vertex.color.GetWord(), PackedColor32(255, 128, 0, 255).GetWord());
        }
    const std::vector<uint16_t>& indices = scope.device.vbo->releasedIndices;
    ASSERT_EQ(indices.size(), 54u);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), GUITextureGridIndices()));
    // The last cell (row 2, column 2, v = 10) closes the grid at vertex 15.
    const uint16_t lastCell[6] = {10, 14, 11, 11, 14, 15};
    // A cell that starts at vertex v uses v, v + 4, v + 1 and then v + 1, v + 4, v + 5, since the
    // next row lies four vertices on.
    EXPECT_TRUE(std::equal(lastCell, lastCell + 6, indices.end() - 6));
}

// The scale is the share of the padded texture that holds data: 100 / 128 and 50 / 64 are both
// 0.78125, so one expected value serves both axes. It stays 1 when the size is already a power of
// two or the device needs no padding.
TEST_F(GUITextureTest, APaddedTextureTheDeviceCannotSampleIsScaledToItsData)
{
    struct Case
    {
        const char* name;
        int npot, width, height;
        float scale;
    } cases[] = {
        {"100 x 50 in 128 x 64", 0, 100, 50, 0.78125f},
        {"a power of two", 0, 64, 32, 1.0f},
        {"the device samples any size", 2, 100, 50, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Set before the texture is made and assigned, since the scale depends on it.
        GetGraphicsCaps().gles.npotSupport = c.npot;
        Texture2D* texture = MakeTexture(c.width, c.height);
        GUITexture* element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        element->SetTexture(texture);
        const Vector2f scale = element->GetMainTextureScale();
        EXPECT_EQ(scale.x, c.scale) << c.name;
        EXPECT_EQ(scale.y, c.scale) << c.name;
        EXPECT_NE(element->GetSheetMaterial(), nullptr) << c.name;
    }
}

TEST_F(GUITextureTest, ATextureOfAnotherSizeIsPickedUpAtTheNextRender)
{
    GetGraphicsCaps().gles.npotSupport = 0;
    Texture2D* texture = MakeTexture(64, 64);
    GUITexture* element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element->SetTexture(texture);
    EXPECT_EQ(element->GetMainTextureScale().x, 1.0f);
    // The same texture re-made at 100 x 50 (padded to 128 x 64), behind the element's back.
    ASSERT_TRUE(texture->InitTexture(100, 50, kTexFormatARGB32, 0, 1, -1, nullptr));
    // The element is not told of the new size; rendering is what makes it look at the texture
    // again.
    element->RenderGUIElement(camera->PixelRect());
    EXPECT_EQ(element->GetMainTextureScale().x, 0.78125f);
    const std::vector<GUITextureVertex> v = Released();
    ASSERT_EQ(v.size(), 16u);
    // Vertex 15 is the upper right corner. It still lies at the camera's edge, so padding changes
    // the texture scale and not the rectangle.
    EXPECT_EQ(v[15].x, 1024.0f);
}

TEST_F(GUITextureTest, DrawingATextureUsesAQuadWithoutBordersAndTheGridWithThem)
{
    Texture2D* texture = MakeTexture(64, 32);
    scope.device.AcquireDynamicVBO();
    const PackedColor32 white(255, 255, 255, 255);

    scope.device.vbo->calls.clear();
    // The source rectangle is in texture units and picks the middle half of the width and the
    // upper half of the height. The x edges round as they do for an element: 10.5 to 11 and 110.5
    // to 111.
    DrawGUITexture(Rectf{10.5f, 20.0f, 100.0f, 40.0f}, texture, Rectf{0.25f, 0.5f, 0.5f, 0.5f}, 0, 0, 0, 0, white,
                   nullptr);
    ASSERT_GE(scope.device.vbo->calls.size(), 2u);
    EXPECT_EQ(scope.device.vbo->calls[1], "Release 4 6");
    std::vector<GUITextureVertex> v = Released();
    // The y-down rectangle's upper edge (y 20) gets the source's upper texture edge (v 1).
    const GUITextureVertex quad[4] = {{11, 60, 0, white, 0.25f, 0.5f},
                                      {111, 60, 0, white, 0.75f, 0.5f},
                                      {11, 20, 0, white, 0.25f, 1.0f},
                                      {111, 20, 0, white, 0.75f, 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].x, quad[i].x) << i;
        EXPECT_EQ(v[i].y, quad[i].y) << i;
        EXPECT_EQ(v[i].u, quad[i].u) << i;
        EXPECT_EQ(v[i].v, quad[i].v) << i;
    }
    // The same winding as a grid cell, with the next row two vertices on instead of four.
    const std::vector<uint16_t> quadIndices = {0, 2, 1, 1, 2, 3};
    EXPECT_EQ(scope.device.vbo->releasedIndices, quadIndices);

    scope.device.vbo->calls.clear();
    // This overload takes no source rectangle and samples the whole texture. The borders come in
    // the order left, right, top, bottom, so the top is 8 and the bottom 2.
    DrawGUITexture(Rectf{0.0f, 0.0f, 64.0f, 32.0f}, texture, 4, 4, 8, 2, white, nullptr);
    EXPECT_EQ(scope.device.vbo->calls[1], "Release 16 54");
    v = Released();
    // Row 0 is the bottom edge (y 32), row 1 is `bottom` pixels above it, row 2 `top` below y 0.
    EXPECT_EQ(v[0].y, 32.0f);
    // 32 - 2 = 30, as y grows downwards here.
    EXPECT_EQ(v[4].y, 30.0f);
    EXPECT_EQ(v[8].y, 8.0f);
    EXPECT_EQ(v[12].y, 0.0f);
    EXPECT_FLOAT_EQ(v[4].v, 2.0f / 32);
    // The top border of 8 out of 32 rows leaves v at 0.75.
    EXPECT_FLOAT_EQ(v[8].v, 1.0f - 8.0f / 32);

    LogCapture capture;
    scope.device.vbo->calls.clear();
    // A null texture is reported in the log and returns before the buffer is touched.
    DrawGUITexture(Rectf{0.0f, 0.0f, 64.0f, 32.0f}, nullptr, white, nullptr);
    EXPECT_NE(capture.All().find("DrawGUITexture: texture is null"), std::string::npos);
    EXPECT_TRUE(scope.device.vbo->calls.empty());
}

TEST_F(GUITextureTest, ARefusedChunkDrawsNothing)
{
    Texture2D* texture = MakeTexture(64, 32);
    GUITexture* element = AddElement(Vector3f(0.5f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
    element->SetTexture(texture);
    scope.device.AcquireDynamicVBO();
    // Makes the buffer refuse the next request.
    scope.device.vbo->hasSpace = false;
    scope.device.vbo->calls.clear();
    element->RenderGUIElement(camera->PixelRect());
    // The request is the only call: without a chunk there must be no release either.
    ASSERT_EQ(scope.device.vbo->calls.size(), 1u);
    EXPECT_EQ(scope.device.vbo->calls[0], "GetChunk 24 16 54 0");
}
