// A skinned strip on Mesa: two bones, the second turned by an Animation clip, deformed by the
// client's per-frame skinning pass and drawn by the frame's camera pass; the frames read back at
// two clip times show two bends and are compared with the project's reference images.
// OLVEX_WRITE_SKINNED_BEND_HALF=<file> and OLVEX_WRITE_SKINNED_BEND_FULL=<file> write the captures
// (how the references were made).

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GfxPlayerLoopDevice.h"
#include "Runtime/EngineAPI/Rendering/UIShaderNames.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Runtime/Rendering/Textures/BuiltinTextures.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Tests/Classes/ClientInput/ScreenImages.h"
#include "Tests/Runtime/Rendering/MesaSceneTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The rendering classes start with the texture tests' world; the animation classes join them.
const bool s_AnimationPublished = (PublishAnimationClasses(), true);

constexpr int kSize = 64;
constexpr float kBoneLength = 16.0f;
constexpr int kColumns = 9; // every 4 pixels from the root to the tip, 32 pixels long

void FillWhiteTexels(Texture2D*, uint8_t* pixel, int, int, int, int) { std::fill(pixel, pixel + 4, uint8_t{255}); }

// A curve from no turn at 0 s to `degrees` about z at 1 s, straight between the keys.
QuaternionCurve TurnAboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    const Quaternionf from(0, 0, 0, 1), to(0, 0, std::sin(half), std::cos(half));
    const Quaternionf slope(to.x - from.x, to.y - from.y, to.z - from.z, to.w - from.w);
    QuaternionCurve curve;
    QuaternionCurve::Keyframe first(0.0f, from), second(1.0f, to);
    first.inSlope = first.outSlope = second.inSlope = second.outSlope = slope;
    curve.AddKey(first);
    curve.AddKey(second);
    return curve;
}

class SkinnedStripMesaTest : public MesaSceneTest
{
protected:
    void SetUp() override
    {
        (void)s_AnimationPublished;
        SetUpMesaScene(kSize);
        uiShader = ParseShipped(UIShaders(), kUIDefaultShaderName, true);
        ASSERT_NE(uiShader, nullptr);
        white = CreateGeneratedTexture2D("White", 2, 2, kTexFormatRGBA32, &FillWhiteTexels, 0, false);
        ASSERT_NE(white, nullptr);
        made.push_back(white);
        InstallSkinningPass();
    }
    void TearDown() override
    {
        RemoveSkinningPass();
        if (renderer != nullptr)
        {
            GameObject* owner = renderer->GetGameObjectPtr();
            owner->RemoveComponentAtIndex(owner->GetComponentIndex(renderer));
            renderer->OnDeactivated(0);
            DestroyObjectNow(renderer);
        }
        TearDownMesaScene();
    }
    // The strip: two rows of vertices from x = 0 to 32 at y = -3 and 3, the first half on bone 0,
    // the second on bone 1 (16 pixels along), the joint's column shared half and half.
    Mesh* MakeStrip()
    {
        std::vector<Vector3f> positions;
        std::vector<PackedColor32> colours;
        std::vector<float> uv;
        std::vector<BoneInfluence> skin;
        for (int c = 0; c < kColumns; ++c)
            for (float y : {-3.0f, 3.0f})
            {
                const float x = 4.0f * float(c);
                positions.push_back(Vector3f(x, y, 0));
                colours.push_back(PackedColor32{230, 60, 40, 255});
                uv.insert(uv.end(), {0.5f, 0.5f});
                BoneInfluence influence;
                influence.boneIndex[0] = x < kBoneLength ? 0 : 1;
                influence.weight[0] = x == kBoneLength ? 0.5f : 1.0f;
                influence.boneIndex[1] = x == kBoneLength ? 0 : influence.boneIndex[0];
                influence.weight[1] = x == kBoneLength ? 0.5f : 0.0f;
                skin.push_back(influence);
            }
        std::vector<int32_t> triangles;
        for (int c = 0; c + 1 < kColumns; ++c)
        {
            const int a = 2 * c, b = a + 1, d = a + 2, e = a + 3;
            triangles.insert(triangles.end(), {a, b, e, e, d, a});
        }
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        made.push_back(mesh);
        const uint32_t count = uint32_t(positions.size());
        EXPECT_TRUE(mesh->SetVertices(positions.data(), count));
        EXPECT_TRUE(mesh->SetColors(colours.data(), count));
        EXPECT_TRUE(mesh->SetUv(0, uv.data(), 2, count));
        mesh->SetSubMeshCount(1, false);
        EXPECT_TRUE(mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0));
        Matrix4x4f poses[2];
        poses[0].MakeIdentity();
        poses[1].MakeTranslation(Vector3f(-kBoneLength, 0, 0));
        mesh->SetBindPoses(poses, 2);
        mesh->SetBoneWeights(skin.data(), count);
        mesh->RecalculateBounds();
        return mesh;
    }
    // The strip's game object at (16, 32) with its bones and an Animation turning the second.
    Animation* BuildScene()
    {
        GameObject& strip = CreateGameObjectWithComponents("Strip", "Transform", nullptr);
        objects.push_back(&strip);
        Transform* root = static_cast<Transform*>(strip.FindTransform());
        root->SetLocalPosition(Vector3f(16, 32, 0));
        GameObject& bone0 = CreateGameObjectWithComponents("Bone0", "Transform", nullptr);
        GameObject& bone1 = CreateGameObjectWithComponents("Bone1", "Transform", nullptr);
        Transform* t0 = static_cast<Transform*>(bone0.FindTransform());
        Transform* t1 = static_cast<Transform*>(bone1.FindTransform());
        t0->SetParent(root, 0);
        t1->SetParent(t0, 0);
        t1->SetLocalPosition(Vector3f(kBoneLength, 0, 0));

        Material* material = Material::CreateWithShader(uiShader, 0);
        made.push_back(material);
        material->SetTexture(FastPropertyName::IndexOf("_MainTex"), white);
        renderer = SkinnedMeshRenderer::Create();
        strip.AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetMesh(MakeStrip()->GetInstanceID());
        const InstanceID bones[2] = {t0->GetInstanceID(), t1->GetInstanceID()};
        renderer->SetBones(bones, 2);
        renderer->SetQuality(2);

        auto* clip = static_cast<AnimationClip*>(
            CreateObjectOfClass(kClassID_AnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        made.push_back(clip);
        clip->SetObjectName("bend");
        clip->AddRotationCurve("Bone0/Bone1", TurnAboutZ(90.0f));
        std::string error;
        Animation* animation = static_cast<Animation*>(AddComponent(strip, kClassID_Animation, nullptr, &error));
        EXPECT_NE(animation, nullptr) << error;
        if (animation != nullptr)
            animation->AddClip(clip);
        return animation;
    }
    void AddStripCamera()
    {
        Camera* camera = AddCamera(0.0f, Vector3f(kSize / 2.0f, kSize / 2.0f, -10.0f));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kSize / 2.0f);
        camera->SetClearFlags(2);
        camera->SetBackgroundColor(ColorRGBA{0.1f, 0.15f, 0.3f, 1.0f});
        camera->ResetAspect();
    }
    // The clip at `time`, the frame's skinning pass, the camera pass, the frame read back.
    std::vector<uint8_t> FrameAt(Animation& animation, float time)
    {
        animation.Play("bend", kStopSameLayer);
        animation.GetState("bend")->SetTime(time);
        animation.Sample();
        loop.UpdateSkinnedMeshes();
        std::vector<uint8_t> frame(size_t(kSize) * kSize * 4);
        GfxDevice& device = scope->Device();
        device.BeginFrame();
        CameraRegistry::Instance()->RenderCameras();
        EXPECT_TRUE(device.ReadPixelsToImage(0, 0, kSize, kSize, frame.data()));
        device.EndFrame();
        return frame;
    }
    static bool IsStrip(const std::vector<uint8_t>& frame, int x, int y)
    {
        const uint8_t* p = &frame[size_t(y * kSize + x) * 4];
        return p[0] > 200 && p[1] < 100;
    }

    GfxPlayerLoopDevice loop{nullptr};
    Shader* uiShader = nullptr;
    Texture2D* white = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(SkinnedStripMesaTest, TheTurnedBoneBendsTheStripInTheFramesCameraPass)
{
    Animation* animation = BuildScene();
    ASSERT_NE(animation, nullptr);
    AddStripCamera();
    LogCapture log;

    const std::vector<uint8_t> straight = FrameAt(*animation, 0.0f);
    const std::vector<uint8_t> half = FrameAt(*animation, 0.5f);
    const std::vector<uint8_t> full = FrameAt(*animation, 1.0f);
    EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
    ASSERT_TRUE(renderer->WasSkinnedThisFrame());

    // Straight: the tip at (46, 32). A quarter turn: the second half stands up from the joint at
    // (32, 32) to (32, 48). Half of it: the tip near (43, 43).
    EXPECT_TRUE(IsStrip(straight, 46, 32));
    EXPECT_FALSE(IsStrip(straight, 32, 46));
    EXPECT_TRUE(IsStrip(full, 24, 32)) << "the first half stays";
    EXPECT_TRUE(IsStrip(full, 32, 46));
    EXPECT_FALSE(IsStrip(full, 46, 32));
    EXPECT_TRUE(IsStrip(half, 41, 41));
    EXPECT_FALSE(IsStrip(half, 46, 32));
    EXPECT_FALSE(IsStrip(half, 32, 46));

    const int halfDifference = toolkit_test::DifferenceFromReference(
        half, OLVEX_TEST_FIXTURES "/Animation/skinned_bend_half.png", "OLVEX_WRITE_SKINNED_BEND_HALF", kSize, kSize);
    const int fullDifference = toolkit_test::DifferenceFromReference(
        full, OLVEX_TEST_FIXTURES "/Animation/skinned_bend_full.png", "OLVEX_WRITE_SKINNED_BEND_FULL", kSize, kSize);
    EXPECT_GE(halfDifference, 0) << "the reference image is missing";
    EXPECT_GE(fullDifference, 0) << "the reference image is missing";
    EXPECT_LE(halfDifference, 3) << "the half bend differs from the reference image";
    EXPECT_LE(fullDifference, 3) << "the full bend differs from the reference image";
}
} // namespace
