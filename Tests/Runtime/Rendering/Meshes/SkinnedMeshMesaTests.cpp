// The skinning pass on Mesa's OpenGL ES 3: a four-bone mesh skinned by the device's transform
// feedback into the renderer's output buffer, read back and compared with the CPU skinning of
// the same renderer.

#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Rendering/Meshes/CpuSkinning.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace GlesTest;

namespace
{
// A rotation of `degrees` about the unit axis (x, y, z).
Matrix4x4f AxisRotation(float x, float y, float z, float degrees)
{
    // Rodrigues' formula, filled row by row for column vectors. The axis must have length one, or
    // the matrix stretches as well as turns. For the axis (0.6, 0, 0.8) and 35 degrees, c is about
    // 0.819 and t about 0.181, so element (0, 0) is 0.181 * 0.36 + 0.819, about 0.884.
    const float a = degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a), t = 1 - c;
    Matrix4x4f m;
    m.MakeIdentity();
    m.Get(0, 0) = t * x * x + c, m.Get(0, 1) = t * x * y - s * z, m.Get(0, 2) = t * x * z + s * y;
    m.Get(1, 0) = t * x * y + s * z, m.Get(1, 1) = t * y * y + c, m.Get(1, 2) = t * y * z - s * x;
    m.Get(2, 0) = t * x * z - s * y, m.Get(2, 1) = t * y * z + s * x, m.Get(2, 2) = t * z * z + c;
    return m;
}
} // namespace

TEST(SkinnedMeshOnMesa, TransformFeedbackSkinningMatchesTheCpuResult)
{
    FastPropertyName::StaticInitialize();
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasTransformFeedback);
    // The settings live in this stack frame and the manager slot is given their address, so the
    // slot goes back to null at the end of the test.
    PlayerSettings player(kMemBaseObject, kCreateObjectDefault);
    player.gpuSkinning = true;
    SetGameManagerAt(kPlayerSettingsSlot, &player);

    // Seven vertices, each moved by four bones at distinct weights.
    constexpr int kVertices = 7, kBones = 4;
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<BoneInfluence> skin;
    for (int v = 0; v < kVertices; ++v)
    {
        const float f = float(v);
        positions.push_back(Vector3f(f, 1 - f, 0.5f * f));
        normals.push_back(Vector3f(0, 0.6f, 0.8f));
        // The normals have length one (0.36 + 0.64) and stand at right angles to the tangents. The
        // sign in w alternates from vertex to vertex, so a w that is dropped or held constant
        // shows in the comparison.
        tangents.push_back(Vector4f(1, 0, 0, v % 2 ? 1.0f : -1.0f));
        // The weights are exact binary fractions that add up to 1. The indices rotate with the
        // vertex: vertex 5 takes bones 1, 2, 3 and 0, so every bone gets the largest weight
        // somewhere.
        skin.push_back(BoneInfluence{{0.5f, 0.25f, 0.125f, 0.125f}, {v % 4, (v + 1) % 4, (v + 2) % 4, (v + 3) % 4}});
    }
    Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
    ASSERT_TRUE(mesh->SetVertices(positions.data(), kVertices));
    ASSERT_TRUE(mesh->SetNormals(normals.data(), kVertices));
    ASSERT_TRUE(mesh->SetTangents(tangents.data(), kVertices));
    // Two triangles use vertices 0 to 5. Vertex 6 lies in no triangle, yet its ten floats are
    // compared below like the others.
    const uint16_t indices[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit));
    // One rotation shared by the bind poses keeps the blended directions unit length, as the
    // device writes them; the bones differ in their places.
    std::vector<Matrix4x4f> poses(kBones, AxisRotation(0.6f, 0.0f, 0.8f, 35.0f));
    mesh->SetBindPoses(poses.data(), kBones);
    mesh->SetBoneWeights(skin.data(), kVertices);

    GameObject* body = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    body->ResetToDefaults();
    Transform* root = static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    body->AppendComponentNoNotify(root);
    body->SetActive(true);
    std::vector<InstanceID> bones;
    for (int b = 0; b < kBones; ++b)
    {
        GameObject* bone = static_cast<GameObject*>(CreateObjectOfClass(kClassID_GameObject, 0, kMemBaseObject, kCreateObjectDefault));
        bone->ResetToDefaults();
        Transform* t = static_cast<Transform*>(CreateObjectOfClass(kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
        bone->AppendComponentNoNotify(t);
        t->SetParent(root, 0);
        t->SetLocalPosition(Vector3f(float(b), 2.0f * float(b), -0.5f * float(b)));
        bone->SetActive(true);
        // The order of this list is the bone numbering: index k of an influence means bones[k] and
        // bind pose k.
        bones.push_back(t->GetInstanceID());
    }
    SkinnedMeshRenderer* renderer = SkinnedMeshRenderer::Create();
    body->AddComponentInternal(renderer);
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetBones(bones.data(), bones.size());
    renderer->SetQuality(4);

    // The CPU result first, from the same preparation without the device.
    CpuSkinningJob* cpu = renderer->PrepareSkin(SkinnedMeshRenderer::kPrepareNoOutputBuffer);
    ASSERT_NE(cpu, nullptr);
    ASSERT_FALSE(cpu->gpuSkinning);
    // Position 12 bytes, normal 12 and tangent 16 make 40, which is why ten floats a vertex are
    // reserved and compared.
    ASSERT_EQ(cpu->sourceStride, 40);
    std::vector<float> expected(size_t(kVertices) * 10);
    // Deform writes through this pointer, so it is set first, to storage with room for all 70
    // floats.
    cpu->destination = reinterpret_cast<uint8_t*>(expected.data());
    ASSERT_TRUE(cpu->Deform());
    CpuSkinningJob::Free(cpu);

    dynamic_array<SkinnedMeshRenderer*> prepared;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true, &prepared);
    ASSERT_EQ(prepared.size(), 1u);
    ASSERT_NE(renderer->GetSkinPoseBuffer(), nullptr) << "the device gives a pose buffer";
    EXPECT_TRUE(renderer->WasSkinnedThisFrame());
    VertexBuffer* output = renderer->GetOutputVertexBuffer();
    ASSERT_NE(output, nullptr);

    std::vector<float> actual(expected.size(), -12345.0f);
    const DataBufferGLES* data = static_cast<VertexBufferGLES*>(output)->Data();
    ASSERT_NE(data, nullptr);
    // A read mapping without the unsynchronized bit makes OpenGL complete the pending transform
    // feedback writes to the buffer first, so the 280 bytes copied are the finished result.
    const void* mapped =
        scope.Api().MapBufferRange(data->Name(), kGlesBufferArray, 0, actual.size() * 4, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    std::memcpy(actual.data(), mapped, actual.size() * 4);
    scope.Api().UnmapBuffer(data->Name(), kGlesBufferArray);
    // Index 37, for example, is reported as vertex 3, float 7: floats 0 to 2 are the position, 3
    // to 5 the normal and 6 to 9 the tangent, so this is the tangent's y.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "vertex " << i / 10 << " float " << i % 10;
    // Something moved: the result is not the bind-pose source.
    EXPECT_GT(std::fabs(expected[0] - positions[0].x) + std::fabs(expected[1] - positions[0].y), 0.5f);

    // The renderer leaves the body's component list before it is destroyed, so the body does not
    // list a dead component when its own turn comes. The mesh goes after the renderer that was set
    // to it.
    body->RemoveComponentAtIndex(body->GetComponentIndex(renderer));
    DestroyObjectNow(renderer);
    DestroyObjectImmediateChecked(body, 0);
    DestroyObjectNow(mesh);
    SetGameManagerAt(kPlayerSettingsSlot, nullptr);
    MeshVertexFormatManager::Destroy();
}
