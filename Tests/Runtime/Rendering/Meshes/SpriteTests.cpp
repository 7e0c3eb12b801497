// Sprites: defaults, local bounds, texture-coordinate generation by packing rotation, staleness
// until the texture resolves (and again after a re-upload), the stored form in both byte orders,
// and the load checks that refuse geometry a sprite cannot draw.

#include "Runtime/Rendering/Meshes/Sprite.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A 256 x 128 atlas holding a 64 x 32 sprite at (64, 32); 100 pixels per unit, origin at the
// sprite's centre: corners at (+-0.32, +-0.16).
class SpriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        EnsureSerializationRuntime();
        SetCurrentGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Objects go while m_Device is still current, so whatever their destruction asks of the
        // device reaches the recorder and not a null device.
        for (Object* object : m_Objects)
            DestroyObjectImmediateChecked(object, 0);
        // The device dies with the fixture: the tests after this one must not find it current.
        SetCurrentGfxDevice(nullptr);
    }

    // Objects made by the helpers and by the tests all go into m_Objects, which is how TearDown
    // gets to destroy them. The check is an EXPECT because an ASSERT only compiles in a function
    // returning void.
    Texture2D* Atlas()
    {
        Texture2D* texture = NewEngineObject<Texture2D>(4, kMemTexture);
        EXPECT_TRUE(texture->InitTexture(256, 128, kTexFormatARGB32, 0, 1, -1, nullptr));
        m_Objects.push_back(texture);
        return texture;
    }

    // Builds the quad without generating anything: the texture coordinates stay at -1 until
    // AwakeAfterLoad or GetRenderData runs. A null texture is stored as instance ID 0, which
    // leaves the sprite without a texture to resolve.
    Sprite* QuadSprite(Texture2D* texture, uint32_t settings = 0)
    {
        Sprite* sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
        sprite->SetObjectName("Card");
        m_Objects.push_back(sprite);
        sprite->SetRect(Rectf{64, 32, 64, 32});
        SpriteRenderData& rd = sprite->GetRenderDataForWrite();
        rd.texture = PPtr<Texture2D>(texture != nullptr ? texture->GetInstanceID() : 0);
        // The corners run clockwise from the lower left. The rotation table below lists its
        // expected values in this order, and the indices split the quad along the diagonal from 0
        // to 2.
        for (const Vector3f p : {Vector3f(-0.32f, -0.16f, 0), Vector3f(-0.32f, 0.16f, 0), Vector3f(0.32f, 0.16f, 0),
                                 Vector3f(0.32f, -0.16f, 0)})
        {
            StoredSpriteVertex v;
            v.pos = p;
            // The sprite's rectangle never maps to a negative coordinate, so a -1 that survives
            // shows that generation left the vertex alone.
            v.uv = Vector2f(-1, -1);
            rd.vertices.push_back(v);
        }
        for (const uint16_t i : {0, 1, 2, 2, 3, 0})
            rd.indices.push_back(i);
        // The cast assigns just the Rectf part and leaves the rest of textureRect as it was.
        static_cast<Rectf&>(rd.textureRect) = Rectf{64, 32, 64, 32};
        rd.settingsRaw = settings;
        // Scale and offset in texels, for x and then y: u = (x * 100 + 96) / 256 and v = (y * 100
        // + 48) / 128. The left edge -0.32 gives 64 / 256 = 0.25 and the right edge 128 / 256 =
        // 0.5; the bottom -0.16 gives 32 / 128 = 0.25. The offsets are the rectangle's centre, 64
        // + 32 and 32 + 16.
        rd.uvTransform = Vector4f(100, 96, 100, 48);
        return sprite;
    }

    TextureRecordingDevice m_Device;
    std::vector<Object*> m_Objects;
};

void ExpectUv(const SpriteVertex& v, float u, float w)
{
    EXPECT_NEAR(v.uv.x, u, 1e-5f);
    EXPECT_NEAR(v.uv.y, w, 1e-5f);
}
} // namespace

TEST_F(SpriteTest, AFreshSpriteHasItsDefaultsAndIsStale)
{
    Sprite* sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
    m_Objects.push_back(sprite);
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    // GetRenderDataForWrite hands out the data without regenerating coordinates, so looking at it
    // does not disturb the stale flag checked below.
    const SpriteRenderData& rd = sprite->GetRenderDataForWrite();
    EXPECT_EQ(rd.uvTransform, Vector4f(1, 0, 1, 0));
    EXPECT_TRUE(rd.vertices.empty());
    EXPECT_TRUE(rd.indices.empty());
    EXPECT_TRUE(sprite->AreUvsStale());
    EXPECT_EQ(sprite->ClassIDOfInstance(), 213);
}

TEST_F(SpriteTest, LocalBoundsFollowSizeOffsetAndPixelsPerUnit)
{
    struct Case
    {
        Rectf rect;
        Vector2f offset;
        Vector3f center, extent;
    };
    // The extent is half the size in units: 200 / 100 / 2 = 1 and 100 / 100 / 2 = 0.5, with 0.1 in
    // depth whatever the rectangle. An offset of 50 pixels moves the centre the opposite way, -50
    // / 100 = -0.5.
    const Case cases[] = {
        {{0, 0, 200, 100}, {0, 0}, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {{0, 0, 200, 100}, {50, 0}, {-0.5f, 0, 0}, {1, 0.5f, 0.1f}},
        {{0, 0, -200, 100}, {0, 0}, {0, 0, 0}, {1, 0.5f, 0.1f}}, // a negative size still gives a box
    };
    // One sprite serves all cases, so the bounds have to follow the current rectangle and offset,
    // not a result kept from an earlier call.
    Sprite* sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
    m_Objects.push_back(sprite);
    for (const Case& c : cases)
    {
        sprite->SetRect(c.rect);
        sprite->SetOffset(c.offset);
        const AABB box = sprite->GetLocalBounds(0, 0);
        EXPECT_EQ(box.m_Center, c.center);
        EXPECT_EQ(box.m_Extent, c.extent);
    }
}

TEST_F(SpriteTest, TextureCoordinatesFollowThePackingRotation)
{
    // Corners in order (-x,-y), (-x,+y), (+x,+y), (+x,-y); minU 0.25, maxU 0.5, minV 0.25, maxV 0.5.
    struct Case
    {
        const char* name;
        uint32_t rotation;
        float u[4], v[4];
    };
    // A flip swaps minimum and maximum on one axis, and the half turn does so on both. For the
    // quarter turn the first corner gives u = (-0.16 * 100 + 96) / 256 = 80 / 256 = 0.3125 and v =
    // (-0.32 * 100 + 48) / 128 = 16 / 128 = 0.125. The unknown value expects the initial -1
    // everywhere.
    const Case cases[] = {
        {"none", kSpritePackingRotationNone, {0.25f, 0.25f, 0.5f, 0.5f}, {0.25f, 0.5f, 0.5f, 0.25f}},
        {"flip horizontal", kSpritePackingRotationFlipHorizontal, {0.5f, 0.5f, 0.25f, 0.25f}, {0.25f, 0.5f, 0.5f, 0.25f}},
        {"flip vertical", kSpritePackingRotationFlipVertical, {0.25f, 0.25f, 0.5f, 0.5f}, {0.5f, 0.25f, 0.25f, 0.5f}},
        {"rotate 180", kSpritePackingRotationRotate180, {0.5f, 0.5f, 0.25f, 0.25f}, {0.5f, 0.25f, 0.25f, 0.5f}},
        // Rotate 90 swaps the axes: u from y, v from x.
        {"rotate 90", kSpritePackingRotationRotate90, {0.3125f, 0.4375f, 0.4375f, 0.3125f}, {0.125f, 0.125f, 0.625f, 0.625f}},
        {"unknown", 9, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
    };
    Texture2D* atlas = Atlas();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rotation sits in the settings from bit 2 up, hence the shift. Each case needs its
        // own sprite: a reused one would carry the previous case's coordinates into the unknown
        // rotation.
        Sprite* sprite = QuadSprite(atlas, c.rotation << 2);
        sprite->AwakeAfterLoad(0);
        EXPECT_FALSE(sprite->AreUvsStale()); // cleared for unknown rotations too
        const SpriteRenderData& rd = sprite->GetRenderDataForWrite();
        for (int i = 0; i < 4; ++i)
            ExpectUv(rd.vertices[size_t(i)], c.u[i], c.v[i]);
    }
}

TEST_F(SpriteTest, ASpriteWithoutItsTextureStaysStaleUntilTheTextureResolves)
{
    Texture2D* atlas = Atlas();
    const InstanceID atlasID = atlas->GetInstanceID();
    Sprite* sprite = QuadSprite(nullptr);
    // Without a texture there is no size to divide by, so waking must leave the flag up for a
    // later attempt.
    sprite->AwakeAfterLoad(0);
    EXPECT_TRUE(sprite->AreUvsStale());
    ExpectUv(sprite->GetRenderDataForWrite().vertices[0], -1, -1); // old coordinates kept

    // Filling in the reference stands for a texture that turns up after its sprite; the second
    // wake finds the 256 x 128 size and can generate.
    sprite->GetRenderDataForWrite().texture = PPtr<Texture2D>(atlasID);
    sprite->AwakeAfterLoad(0);
    EXPECT_FALSE(sprite->AreUvsStale());
    ExpectUv(sprite->GetRenderDataForWrite().vertices[0], 0.25f, 0.25f);
}

TEST_F(SpriteTest, AStaleSpriteRegeneratesWhenNextFetched)
{
    Texture2D* atlas = Atlas();
    Sprite* sprite = QuadSprite(atlas);
    sprite->AwakeAfterLoad(0);
    sprite->GetRenderDataForWrite().vertices[0].uv = Vector2f(7, 7); // as if made for another data size
    // Marking only raises the flag. The GetRenderData call below does the work: it replaces the 7
    // and lowers the flag again.
    Sprite::MarkAllUvsStale();
    EXPECT_TRUE(sprite->AreUvsStale());
    ExpectUv(sprite->GetRenderData().vertices[0], 0.25f, 0.25f);
    EXPECT_FALSE(sprite->AreUvsStale());
}

// The texture reload the engine runs (a lost context, a new mip limit) tells every sprite, as the
// sprite class's start-up installs it: a sprite whose texture changed size takes new coordinates.
TEST_F(SpriteTest, ATextureReloadThatChangesItsSizeGivesTheSpriteNewCoordinates)
{
    Texture2D* atlas = Atlas();
    Sprite* sprite = QuadSprite(atlas);
    sprite->AwakeAfterLoad(0);
    ExpectUv(sprite->GetRenderData().vertices[0], 0.25f, 0.25f);
    // The corner stays at texel (64, 32), so doubling the atlas halves its coordinates: 64 / 512 =
    // 0.125 and 32 / 256 = 0.125.
    ASSERT_TRUE(atlas->InitTexture(512, 256, kTexFormatARGB32, 0, 1, -1, nullptr));
    ReloadAllTextures(true, true, false);
    EXPECT_TRUE(sprite->AreUvsStale());
    ExpectUv(sprite->GetRenderData().vertices[0], 0.125f, 0.125f);
}

TEST_F(SpriteTest, TheStoredFormRoundTripsInBothByteOrders)
{
    Texture2D* atlas = Atlas();
    Sprite* source = QuadSprite(atlas, kSpriteSettingsPacked | kSpriteSettingsRectanglePacking);
    // Offset and scale are moved away from what the other tests use, 50 instead of the default 100
    // pixels per unit, so a value lost on the way shows up as a difference.
    source->SetOffset(Vector2f(3, -2));
    source->SetPixelsToUnits(50);
    for (const bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "native");
        // Written anew on each pass, because the swapped case reverses the bytes in place.
        dynamic_array<uint8_t> bytes = WriteDirect(*source);
        Sprite* copy = NewEngineObject<Sprite>(4, kMemBaseObject);
        m_Objects.push_back(copy);
        if (swapped)
        {
            // The foreign byte order is made from native bytes by walking the type tree over them.
            // The walk has to end exactly at the last byte; otherwise tree and stream disagree on
            // the layout and reading on would prove nothing.
            TypeTree tree;
            GenerateTypeTreeOf(*source, "Sprite", tree, 0);
            size_t position = 0;
            SwapNode(tree.Root(), bytes.data(), position);
            ASSERT_EQ(position, bytes.size());
            ReadStreamed<SwappedReadSerializer>(bytes, *copy, kSwapByteOrder);
        }
        else
            ReadStreamed<DirectReadSerializer>(bytes, *copy);
        EXPECT_EQ(copy->GetRect(), source->GetRect());
        EXPECT_EQ(copy->GetOffset(), Vector2f(3, -2));
        EXPECT_EQ(copy->GetPixelsToUnits(), 50.0f);
        const SpriteRenderData& a = source->GetRenderDataForWrite();
        const SpriteRenderData& b = copy->GetRenderDataForWrite();
        EXPECT_EQ(b.texture.GetInstanceID(), a.texture.GetInstanceID());
        ASSERT_EQ(b.vertices.size(), 4u);
        // Only positions are compared, since texture coordinates are generated again after a load.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(b.vertices[i].pos, a.vertices[i].pos);
        EXPECT_EQ(std::vector<uint16_t>(b.indices.begin(), b.indices.end()),
                  std::vector<uint16_t>(a.indices.begin(), a.indices.end()));
        EXPECT_EQ(b.textureRect, a.textureRect);
        EXPECT_EQ(b.settingsRaw, a.settingsRaw);
        EXPECT_EQ(b.uvTransform, a.uvTransform);
        // The copy was read but never woken, and its data was fetched for writing only, so nothing
        // has generated its coordinates yet.
        EXPECT_TRUE(copy->AreUvsStale());
    }
}

TEST_F(SpriteTest, DamagedGeometryIsRefusedAtLoadAndDrawsNothing)
{
    Texture2D* atlas = Atlas();
    struct Case
    {
        const char* name;
        bool indexPastVertices;
        Rectf textureRect;
        const char* message;
    };
    // Index 4 is the first one past vertices 0 to 3, and the rectangle ends at 224 + 64 = 288,
    // beyond the width of 256. Each case breaks one thing, so its message can be tied to its
    // cause.
    const Case cases[] = {
        {"index past the vertices", true, {64, 32, 64, 32}, "index 4 beyond the 4 vertices"},
        {"rectangle outside the texture", false, {224, 32, 64, 32}, "outside its 256 x 128 texture"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Sprite* source = QuadSprite(atlas);
        SpriteRenderData& rd = source->GetRenderDataForWrite();
        // The damage goes in before the sprite is written, so the copy meets it in the stored
        // bytes as it would in a bad file.
        if (c.indexPastVertices)
            rd.indices[2] = 4;
        static_cast<Rectf&>(rd.textureRect) = c.textureRect;
        dynamic_array<uint8_t> bytes = WriteDirect(*source);
        Sprite* copy = NewEngineObject<Sprite>(4, kMemBaseObject);
        m_Objects.push_back(copy);
        // The capture has to start before the read, so that a message from either the read or the
        // wake is caught.
        LogCapture log;
        ReadStreamed<DirectReadSerializer>(bytes, *copy);
        copy->AwakeAfterLoad(0);
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
        // Both arrays must come back empty: indices left without their vertices would still point
        // at something to draw.
        EXPECT_TRUE(copy->GetRenderData().vertices.empty());
        EXPECT_TRUE(copy->GetRenderData().indices.empty());
    }
}

TEST_F(SpriteTest, DeletionTellsItsUsersOnce)
{
    Sprite* sprite = QuadSprite(nullptr);
    int told = 0;
    // The counter is a local while the sprite lives until TearDown, so the callback must not run
    // once this body has ended.
    sprite->AddCallbackUser(Sprite::CallbackUser{&told, [](void* user, Sprite*) { ++*static_cast<int*>(user); }, nullptr});
    sprite->ReleaseOnMainThread();
    // The second release must find no user left to tell, which keeps the count at 1.
    sprite->ReleaseOnMainThread();
    EXPECT_EQ(told, 1);
}
