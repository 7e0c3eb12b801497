// The sprite renderer on a game object, drawing through a recording device: single draws into
// the dynamic buffer with the tint (gamma and linear), runs cut into geometry batches of at most
// 2048 indices, the sprite's texture properties and alpha-split keyword, the slot-1 warning,
// bounds, and the animation binding that swaps the sprite.

#include "Runtime/Rendering/Meshes/SpriteRenderer.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Rendering/Loops/DrawCallBatcher.h"
#include "Runtime/Rendering/Meshes/RendererRegistry.h"
#include "Runtime/Rendering/Meshes/Sprite.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Device/ShaderPropertyBlock.h"
#include "Runtime/Startup/AnimationBindingInterface.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Tintlore/ShaderKeywords.h"
#include "Tests/Runtime/Rendering/AnimationRegistrationRecorder.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// The recording device, the registry and the atlas are shared by the helpers and tests here.
// Whatever the helpers create goes into one of two lists that TearDown empties of live objects, so
// a test that creates an object itself has to add it, and one that destroys a listed object has to
// take it out first.
class SpriteRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureTextureWorld();
        EnsureSerializationRuntime();
        // Keywords and property names, which other tests of the program release.
        InitializeShaderLanguage(nullptr);
        FastPropertyName::StaticInitialize();
        SetCurrentGfxDevice(&m_Device);
        // VboCalls dereferences m_Device.vbo, so the buffer has to be there before a test clears
        // or reads its calls.
        m_Device.AcquireDynamicVBO(); // the recording buffer exists from here on
        Renderer::SetRegistry(&m_Registry);
        Renderer::ProcessPendingRenderers(true);
        m_Atlas = NewEngineObject<Texture2D>(4, kMemTexture);
        // The size returns in the alpha test, where the texel-size vector is expected as 1/256,
        // 1/128, 256, 128.
        EXPECT_TRUE(m_Atlas->InitTexture(256, 128, kTexFormatARGB32, 0, 1, -1, nullptr));
        m_Objects.push_back(m_Atlas);
    }
    void TearDown() override
    {
        // The tint test installs its own colour space source. Resetting it here also covers a test
        // body that left early on a failed ASSERT.
        SetColorSpaceSource(nullptr);
        // Game objects go first, so the renderers are gone before the sprites and materials they
        // refer to.
        for (GameObject* go : m_GameObjects)
            DestroyObjectImmediateChecked(go, 0);
        for (Object* object : m_Objects)
            DestroyObjectImmediateChecked(object, 0);
    }

    // Each call makes a new game object that owns the returned renderer. The renderer starts
    // without a sprite, and the name matters only where a test looks for it in the log.
    SpriteRenderer& AddRenderer(const char* name = "Card")
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_GameObjects.push_back(&go);
        return *static_cast<SpriteRenderer*>(AddComponent(go, kClassID_SpriteRenderer, nullptr, nullptr));
    }

    // A sprite of `indexCount` indices over four vertices, quads repeated; on the atlas.
    Sprite* MakeSprite(int indexCount, Texture2D* alpha = nullptr)
    {
        Sprite* sprite = NewEngineObject<Sprite>(4, kMemBaseObject);
        m_Objects.push_back(sprite);
        sprite->SetRect(Rectf{0, 0, 64, 32});
        SpriteRenderData& rd = sprite->GetRenderDataForWrite();
        rd.texture = PPtr<Texture2D>(m_Atlas->GetInstanceID());
        // Instance ID 0 stands for no alpha texture, which is the state that keeps the split off.
        rd.alphaTexture = PPtr<Texture2D>(alpha != nullptr ? alpha->GetInstanceID() : 0);
        // The corners span 0.64 by 0.32 units, which is the 64 x 32 pixel rectangle at 100 pixels
        // per unit.
        for (const Vector3f p : {Vector3f(-0.32f, -0.16f, 0), Vector3f(-0.32f, 0.16f, 0), Vector3f(0.32f, 0.16f, 0),
                                 Vector3f(0.32f, -0.16f, 0)})
        {
            StoredSpriteVertex v;
            v.pos = p;
            v.uv = Vector2f(0, 0);
            rd.vertices.push_back(v);
        }
        const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
        // The vertex count stays at four whatever indexCount is, so a batch's vertex count tells
        // how many sprites went into it. With 1000 indices the pattern runs 166 times and then
        // gives 4 more.
        for (int i = 0; i < indexCount; ++i)
            rd.indices.push_back(quad[i % 6]);
        static_cast<Rectf&>(rd.textureRect) = Rectf{0, 0, 64, 32};
        // Scale and offset for x, then for y: -0.32 * 100 + 32 = 0 and 0.32 * 100 + 32 = 64
        // across, -0.16 * 100 + 16 = 0 and 0.16 * 100 + 16 = 32 up, so the corners land on the
        // edges of the texture rectangle.
        rd.uvTransform = Vector4f(100, 32, 100, 16);
        // Called once the rectangle, textures, vertices and indices are all filled in, so that
        // waking sees the complete data.
        sprite->AwakeAfterLoad(0);
        return sprite;
    }

    // No shader is given. The tests that use these materials look only at their keyword text.
    Material* MakeMaterial()
    {
        Material* material = Material::CreateWithShader(nullptr, 0);
        m_Objects.push_back(material);
        return material;
    }

    static ChannelBindingMask Binding(uint32_t channels)
    {
        ChannelBindingMask binding = {};
        binding.channelMask = channels;
        return binding;
    }

    // This is the live list, not a copy. Tests clear it just before the call they watch, so that
    // calls made during the set-up are not counted.
    std::vector<std::string>& VboCalls() { return m_Device.vbo->calls; }

    TextureRecordingDevice m_Device;
    RendererRegistry m_Registry;
    Texture2D* m_Atlas = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

// A plain substring search in the keyword text, so a longer keyword that contains the given one
// would match as well.
bool HasKeyword(const Material& material, const char* keyword)
{
    return material.GetShaderKeywordsText().find(keyword) != std::string::npos;
}
} // namespace

TEST_F(SpriteRendererTest, ANewRendererNeitherCastsNorReceivesShadows)
{
    SpriteRenderer& renderer = AddRenderer();
    EXPECT_EQ(renderer.GetRendererType(), kRendererKindSprite);
    EXPECT_EQ(renderer.GetCastShadows(), 0);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(renderer.m_UseLightProbes, 0);
    // One slot exists from the start and already holds the default material, before any
    // SetMaterial call.
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), SpriteRenderer::GetDefaultMaterial());
    EXPECT_EQ(renderer.GetColor(), ColorRGBA(1, 1, 1, 1));
}

TEST_F(SpriteRendererTest, TheTintIsWrittenThroughTheColourSpace)
{
    struct Case
    {
        int colorSpace;
        uint8_t rgb; // 0.5 as gamma, or through the sRGB curve (about 0.214)
    };
    // The tint 0.5 becomes 0.5 * 255 = 127.5, stored as 128, in gamma. In linear it is about 0.214
    // * 255 = 54.6, stored as 55.
    for (const Case c : {Case{0, 128}, Case{1, 55}})
    {
        SCOPED_TRACE(c.colorSpace);
        // A lambda without captures can still read a static. The value is assigned on its own line
        // because a static's initializer would run only in the first pass of the loop.
        static int s_Space;
        s_Space = c.colorSpace;
        // Installed before both SetColor and Render, so the result does not depend on which of
        // them converts the colour.
        SetColorSpaceSource([] { return s_Space; });
        SpriteRenderer& renderer = AddRenderer();
        renderer.SetSprite(MakeSprite(6)->GetInstanceID());
        renderer.SetColor(ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
        VboCalls().clear();
        // The binding asks for position and uv only, yet the colour is still part of the vertices
        // written.
        renderer.Render(0, Binding(kChannelMaskVertex | kChannelMaskTexCoord0));
        // Position, colour, uv: 24 bytes a vertex.
        ASSERT_EQ(VboCalls(), (std::vector<std::string>{"GetChunk 24 4 6 0", "Release 4 6", "Draw 9"}));
        const std::vector<uint8_t>& bytes = m_Device.vbo->releasedBytes;
        for (int v = 0; v < 4; ++v)
        {
            // Twelve bytes of position, three floats, come before the four colour bytes in each
            // 24-byte vertex.
            const uint8_t* color = bytes.data() + 24 * v + 12;
            EXPECT_EQ(color[0], c.rgb);
            EXPECT_EQ(color[1], c.rgb);
            EXPECT_EQ(color[2], c.rgb);
            EXPECT_EQ(color[3], 128); // alpha is kept
        }
        EXPECT_EQ(m_Device.vbo->releasedIndices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    }
}

TEST_F(SpriteRendererTest, RunsAreCutIntoBatchesOfAtMost2048Indices)
{
    struct Case
    {
        const char* name;
        std::vector<int> indexCounts; // 0: no sprite
        std::vector<std::string> chunks;
    };
    // 1000 + 1000 = 2000 fits in 2048, while a third 1000 would make 3000, so it starts a new
    // batch. The 3000 exceeds the limit by itself: it is neither split nor dropped, but closes the
    // batch before it and is drawn alone. A missing sprite does not end a run, and a run without
    // sprites opens no batch.
    const Case cases[] = {
        {"three of 1000", {1000, 1000, 1000}, {"GetChunk 24 8 2000 0", "GetChunk 24 4 1000 0"}},
        {"a large one alone after the ones before", {600, 3000, 600}, {"GetChunk 24 4 600 0", "GetChunk 24 4 3000 0", "GetChunk 24 4 600 0"}},
        {"missing sprites pass", {0, 1000, 0, 1000}, {"GetChunk 24 8 2000 0"}},
        {"nothing to draw", {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<RenderBatchEntry> entries;
        for (const int n : c.indexCounts)
        {
            SpriteRenderer& renderer = AddRenderer();
            if (n > 0)
                renderer.SetSprite(MakeSprite(n)->GetInstanceID());
            RenderBatchEntry entry = {};
            entry.objectMatrix.MakeIdentity();
            entry.renderer = &renderer;
            entries.push_back(entry);
        }
        VboCalls().clear();
        m_Device.calls.clear();
        // The first entry's renderer draws the whole array. In the "missing sprites pass" case
        // that renderer has no sprite itself, so the call must not depend on its own sprite.
        static_cast<SpriteRenderer*>(entries[0].renderer)->RenderBatched(entries.data(), int(entries.size()),
                                                                          Binding(kChannelMaskVertex));
        std::vector<std::string> chunks;
        // Keeps the calls that begin with "GetChunk" and leaves out the rest of the buffer
        // traffic, since one chunk is requested per batch.
        for (const std::string& call : VboCalls())
            if (call.rfind("GetChunk", 0) == 0)
                chunks.push_back(call);
        EXPECT_EQ(chunks, c.chunks);
        // Opens and closes must balance, one pair for each chunk and none when nothing is drawn.
        EXPECT_EQ(m_Device.CountOf("OpenGeometryBatch"), c.chunks.size());
        EXPECT_EQ(m_Device.CountOf("CloseGeometryBatch"), c.chunks.size());
        // Every sprite that was drawn must be marked as in use by the batch, whichever chunk it
        // landed in. Entries without a sprite are passed over.
        for (const RenderBatchEntry& entry : entries)
            if (Sprite* sprite = static_cast<SpriteRenderer*>(entry.renderer)->ResolveSprite())
                EXPECT_TRUE(sprite->IsFencePending());
    }
}

TEST_F(SpriteRendererTest, TheAlphaTextureSwitchesTheSplitOnEveryMaterial)
{
    Texture2D* alpha = NewEngineObject<Texture2D>(4, kMemTexture);
    ASSERT_TRUE(alpha->InitTexture(256, 128, kTexFormatARGB32, 0, 1, -1, nullptr));
    m_Objects.push_back(alpha);
    SpriteRenderer& renderer = AddRenderer();
    Material* first = MakeMaterial();
    Material* second = MakeMaterial();
    // Both slots are filled before SetSprite, because setting the sprite is the step expected to
    // switch the keyword on the materials.
    renderer.SetMaterialCount(2);
    renderer.SetMaterial(first->GetInstanceID(), 0);
    renderer.SetMaterial(second->GetInstanceID(), 1);
    const int32_t split = FastPropertyName::IndexOf("_AlphaSplitEnabled");
    const int32_t texelSize = FastPropertyName::IndexOf("_MainTex_TexelSize");

    renderer.SetSprite(MakeSprite(6, alpha)->GetInstanceID());
    EXPECT_TRUE(HasKeyword(*first, "OLVEX_ETC1_EXTERNAL_ALPHA"));
    EXPECT_TRUE(HasKeyword(*second, "OLVEX_ETC1_EXTERNAL_ALPHA"));
    // The reference is kept across the second SetSprite below, so the later check reads the same
    // block after its update.
    ShaderPropertyBlock& props = renderer.GetOrCreateCustomProperties();
    ASSERT_NE(props.FindFloat(split), nullptr);
    EXPECT_EQ(*props.FindFloat(split), 1.0f);
    const float* texel = props.FindVector(texelSize);
    ASSERT_NE(texel, nullptr);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{1.0f / 256, 1.0f / 128, 256, 128}));

    // A sprite without alpha must undo the switch on both materials. The float stays in the block
    // with the value 0 and is not removed.
    renderer.SetSprite(MakeSprite(6)->GetInstanceID());
    EXPECT_FALSE(HasKeyword(*first, "OLVEX_ETC1_EXTERNAL_ALPHA"));
    EXPECT_FALSE(HasKeyword(*second, "OLVEX_ETC1_EXTERNAL_ALPHA"));
    EXPECT_EQ(*props.FindFloat(split), 0.0f);
}

TEST_F(SpriteRendererTest, SettingTheSameSpriteTwiceRefreshesNothing)
{
    SpriteRenderer& renderer = AddRenderer();
    Material* material = MakeMaterial();
    renderer.SetMaterial(material->GetInstanceID(), 0);
    Sprite* sprite = MakeSprite(6);
    renderer.SetSprite(sprite->GetInstanceID());
    // A keyword set by hand survives a repeated set: nothing was refreshed.
    material->EnableKeyword("OLVEX_ETC1_EXTERNAL_ALPHA");
    // The sprite has no alpha texture, so a refresh here would switch the keyword off again.
    renderer.SetSprite(sprite->GetInstanceID());
    EXPECT_TRUE(HasKeyword(*material, "OLVEX_ETC1_EXTERNAL_ALPHA"));
}

TEST_F(SpriteRendererTest, OnlySlotZeroDraws)
{
    SpriteRenderer& renderer = AddRenderer("Hero");
    renderer.SetSprite(MakeSprite(6)->GetInstanceID());
    renderer.SetMaterialCount(2);
    VboCalls().clear();
    LogCapture log;
    // Slot 1 only logs the warning, with the game object's name in it, and must not touch the
    // dynamic buffer.
    renderer.Render(1, Binding(kChannelMaskVertex));
    EXPECT_NE(log.All().find("Hero has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to "
                             "reset the SpriteRenderer's material list."),
              std::string::npos);
    EXPECT_TRUE(VboCalls().empty());
    // The surplus slot does not stop slot 0 from drawing.
    renderer.Render(0, Binding(kChannelMaskVertex));
    EXPECT_FALSE(VboCalls().empty());
}

TEST_F(SpriteRendererTest, BoundsComeFromTheSpriteAndMirroringKeepsTheWindingBitClear)
{
    SpriteRenderer& renderer = AddRenderer();
    // Without a sprite the box has no extent.
    EXPECT_EQ(renderer.GetWorldAABB().m_Extent, Vector3f(0, 0, 0));
    renderer.SetSprite(MakeSprite(6)->GetInstanceID());
    Transform* transform = static_cast<Transform*>(renderer.GetGameObjectPtr()->FindComponentExact(kClassID_Transform));
    transform->SetLocalScale(Vector3f(-2, 1, 1));
    // Called by hand after the scale change, so that the bounds and transform info read below are
    // up to date.
    renderer.OnTransformChanged();
    const AABB& box = renderer.GetWorldAABB();
    // The half width 0.32 times the scale's magnitude 2 gives 0.64. The negative sign must not
    // make the extent negative, and the height keeps its 0.16.
    EXPECT_NEAR(box.m_Extent.x, 0.64f, 1e-5f);
    EXPECT_NEAR(box.m_Extent.y, 0.16f, 1e-5f);
    // Bit 4 is the winding bit of the test's name and stays clear in spite of the negative x
    // scale, while bit 2 is set.
    EXPECT_EQ(renderer.GetTransformInfo().transformType & 4u, 0u);
    EXPECT_EQ(renderer.GetTransformInfo().transformType & 2u, 2u);
}

TEST_F(SpriteRendererTest, TheAnimationBindingIsRegisteredAndSwapsTheSprite)
{
    AnimationRegistrationRecorder module;
    SetAnimationInterface(&module);
    RegisterSpriteRendererAnimationBinding();
    // The recorder is a local, so the global pointer is cleared as soon as the registration has
    // been recorded.
    SetAnimationInterface(nullptr);
    ASSERT_EQ(module.seen.size(), 1u);
    EXPECT_EQ(module.seen[0].classID, 212);
    EXPECT_EQ(module.seen[0].index, 23);
    // Compares addresses: the registered binding must be the very object that
    // SpriteRendererBinding returns.
    EXPECT_EQ(module.seen[0].binding, &SpriteRendererBinding());

    IAnimationBinding& binding = SpriteRendererBinding();
    CurveBindingKey key = {};
    EXPECT_FALSE(binding.ParseAttribute("m_Sprite", false, key)); // float curves are refused
    // Refused although it is asked for as an object curve, so the attribute name counts as well as
    // the kind of curve.
    EXPECT_FALSE(binding.ParseAttribute("m_Color", true, key));
    ASSERT_TRUE(binding.ParseAttribute("m_Sprite", true, key));
    SpriteRenderer& renderer = AddRenderer();
    void* head = nullptr;
    // The returned class ID tells the caller that the bound value is a reference to a sprite.
    EXPECT_EQ(binding.BindValue(renderer, key, head), kClassID_Sprite);
    BoundValueSlot slot = {};
    slot.target = &renderer;
    Sprite* sprite = MakeSprite(6);
    // The value travels as an instance ID. It is checked on the renderer itself and then through
    // the binding's own getter.
    binding.SetObjectValue(slot, sprite->GetInstanceID());
    EXPECT_EQ(renderer.GetSprite(), sprite->GetInstanceID());
    EXPECT_EQ(binding.GetObjectValue(slot), sprite->GetInstanceID());
}

// A rectangle added to a sprite's game object takes the sprite's size in units and the pivot that
// puts the sprite's lower-left corner on its own, through the frame source the renderer class
// installs at start-up; without a sprite it shrinks to one unit and keeps its pivot.
TEST_F(SpriteRendererTest, ARectangleAddedBesideTheRendererFitsItsSprite)
{
    struct FitCase
    {
        const char* name;
        bool withSprite;
        Vector2f offset; // pixels
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    // The pivot is the distance from the box's lower-left corner to the origin, divided by the
    // size. For the offset sprite that is 1.5 / 2 = 0.75 across and 0 / 1 = 0 up.
    const FitCase cases[] = {
        {"no sprite", false, {0, 0}, {1, 1}, {0.5f, 0.5f}},
        // 64 x 32 pixels at 32 per unit.
        {"centred sprite", true, {0, 0}, {2, 1}, {0.5f, 0.5f}},
        // Offset half a unit left and half a unit up: bounds from (-1.5, 0) to (0.5, 1).
        {"offset sprite", true, {16, -16}, {2, 1}, {0.75f, 0.0f}},
    };
    for (const FitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SpriteRenderer& renderer = AddRenderer(c.name);
        if (c.withSprite)
        {
            Sprite* sprite = MakeSprite(6);
            // The expected 2 x 1 follows from the 64 x 32 rectangle at this density, not from the
            // 0.64 x 0.32 vertices MakeSprite stored.
            sprite->SetPixelsToUnits(32.0f);
            sprite->SetOffset(c.offset);
            renderer.SetSprite(sprite->GetInstanceID());
        }
        // Added last, because the fit happens when the rectangle is added and needs the sprite
        // already set on the renderer.
        auto* rect = static_cast<RectTransform*>(
            AddComponent(*renderer.GetGameObjectPtr(), kClassID_RectTransform, nullptr, nullptr));
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->GetSizeDelta(), c.sizeDelta);
        EXPECT_EQ(rect->GetPivot(), c.pivot);
    }
}

TEST_F(SpriteRendererTest, DestroyingABatchedSpriteWaitsForTheBatchFence)
{
    SpriteRenderer& renderer = AddRenderer();
    Sprite* sprite = MakeSprite(6);
    renderer.SetSprite(sprite->GetInstanceID());
    RenderBatchEntry entry = {};
    entry.objectMatrix.MakeIdentity();
    entry.renderer = &renderer;
    // Zeroed so that a fence recorded later can only come from the steps below.
    m_Device.awaitedFence = 0;
    const uint32_t placedBefore = m_Device.placedFences;
    renderer.RenderBatched(&entry, 1, Binding(kChannelMaskVertex));
    ASSERT_TRUE(sprite->IsFencePending());
    EXPECT_EQ(m_Device.placedFences, placedBefore + 1);
    // Read now, since the sprite can no longer be asked once it is destroyed.
    const uint32_t fence = sprite->GetRenderFence();

    // TearDown destroys whatever is still listed, so the sprite has to leave the list before it is
    // destroyed here. MakeSprite added it, so the search finds it.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), sprite));
    DestroyObjectImmediateChecked(sprite, 0);
    EXPECT_EQ(m_Device.awaitedFence, fence);
    // The renderer's reference no longer resolves: it draws nothing and has a zero box.
    VboCalls().clear();
    // The renderer was never told to drop the sprite and still holds its instance ID, so drawing
    // has to cope with an ID that leads nowhere.
    renderer.Render(0, Binding(kChannelMaskVertex));
    EXPECT_TRUE(VboCalls().empty());
}
