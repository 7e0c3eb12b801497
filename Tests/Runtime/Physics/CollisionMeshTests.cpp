// Collision meshes (extraction, welding, cooking through the byte stream), the physics module
// interface, the controller and cloth hooks, and the cloth step's skinning of cloth renderers.
#include "Tests/Runtime/Physics/PhysicsTestSupport.h"

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/PhysicsExtensionHooks.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/SkinnedMeshRenderer.h"
#include "Services/Math/Matrix.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The place of an entry in the list given to MakeMesh becomes its submesh index.
struct SubMeshSpec
{
    int topology;
    std::vector<int32_t> indices;
};

// Owns the meshes its tests make and destroys them before the base fixture takes its scene down.
// Tests can therefore pass meshes around by reference without releasing them.
class CollisionMeshes : public PhysicsScene
{
protected:
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediateChecked(mesh, 0);
        m_Meshes.clear();
        PhysicsScene::TearDown();
    }
    Mesh& MakeMesh(const char* name, const std::vector<Vector3f>& positions, const std::vector<SubMeshSpec>& subMeshes)
    {
        Mesh* mesh = NewEngineObject<Mesh>(4, kMemBaseObject);
        // Listed before it is filled, so it is destroyed even when a check below fails. Those
        // checks are EXPECT because ASSERT returns without a value, which this function cannot do.
        m_Meshes.push_back(mesh);
        mesh->SetObjectName(name);
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        // The submeshes must exist before SetIndices can address them by number.
        mesh->SetSubMeshCount(uint32_t(subMeshes.size()), false);
        for (size_t i = 0; i < subMeshes.size(); ++i)
            EXPECT_TRUE(mesh->SetIndices(subMeshes[i].indices.data(), uint32_t(subMeshes[i].indices.size()),
                                         uint32_t(i), subMeshes[i].topology, 0));
        return *mesh;
    }
    // A unit cube as a renderer stores it: four vertices per face, 24 in all at 8 corners.
    Mesh& MakeCube()
    {
        std::vector<Vector3f> positions;
        std::vector<int32_t> triangles;
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-0.5f, 0.5f})
            {
                const int base = int(positions.size());
                // The other two axes in cyclic order span the face. Bit 0 of the corner picks the
                // side along u and bit 1 the side along v, so corners 0 to 3 are (-,-), (+,-),
                // (-,+) and (+,+).
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                for (int corner = 0; corner < 4; ++corner)
                {
                    Vector3f p;
                    p[axis] = side;
                    p[u] = (corner & 1) ? 0.5f : -0.5f;
                    p[v] = (corner & 2) ? 0.5f : -0.5f;
                    positions.push_back(p);
                }
                // Splits the face along its diagonal from corner 0 to corner 3. Six faces of two
                // triangles make 36 indices, and face n uses the vertices from n * 4 to n * 4 + 3.
                for (int index : {0, 1, 3, 0, 3, 2})
                    triangles.push_back(base + index);
            }
        return MakeMesh("cube", positions, {{kPrimitiveTriangles, triangles}});
    }
    std::vector<Mesh*> m_Meshes;
};

// A unit square in zigzag order, so 0, 1, 2, 3 works as a strip and 0, 1, 2 with 2, 1, 3 as a
// list.
const std::vector<Vector3f> kFourPoints{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};

// Copies into a plain vector so that the checks can compare with literal lists.
std::vector<uint16_t> Triangles(const CollisionMeshData& data)
{
    return std::vector<uint16_t>(data.triangles.begin(), data.triangles.end());
}

// --- extraction ---------------------------------------------------------------------------------

TEST_F(CollisionMeshes, StripsBecomeTriangleListsSkippingDegenerateWindows)
{
    // A strip's windows alternate in winding, so the odd ones are turned back. Of 0, 1, 2, 3,
    // window 0 gives (0, 1, 2) and window 1, (1, 2, 3), gives (2, 1, 3). In the second strip (0,
    // 1, 1) and (1, 1, 2) repeat an index and vanish, and window 2 keeps its order.
    struct Case
    {
        const char* why;
        std::vector<int32_t> strip;
        std::vector<uint16_t> triangles;
    } cases[] = {
        {"odd windows swap their first two", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {"two degenerate windows, then an even one", {0, 1, 1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        Mesh& mesh = MakeMesh("strip", kFourPoints, {{kPrimitiveTriangleStrip, c.strip}});
        CollisionMeshData data;
        ASSERT_TRUE(ExtractCollisionData(mesh, data)) << c.why;
        EXPECT_EQ(Triangles(data), c.triangles) << c.why;
    }
}

TEST_F(CollisionMeshes, CubeWeldsToItsEightCorners)
{
    Mesh& cube = MakeCube();
    ASSERT_EQ(cube.GetVertexCount(), 24u);
    CollisionMeshData data;
    ASSERT_TRUE(ExtractCollisionData(cube, data));
    EXPECT_EQ(data.vertices.size(), 8u);
    // The remap has one entry per stored vertex, holding the index of its welded vertex. Triangles
    // keep their count, 6 * 2 * 3 = 36 indices, because welding only renumbers them.
    ASSERT_EQ(data.remap.size(), 24u);
    ASSERT_EQ(data.triangles.size(), 36u);
    std::vector<Vector3f> stored(24);
    cube.ExtractVertexArray(stored.data());
    for (size_t j = 0; j < 24; ++j)
    {
        // Guards the lookup below, which would read past the eight vertices with a bad entry. The
        // copies of a corner are equal bit for bit, so the positions can be compared exactly.
        ASSERT_LT(data.remap[j], 8u);
        EXPECT_EQ(data.vertices[data.remap[j]], stored[j]) << "vertex " << j << " maps to its own corner";
    }
    for (uint16_t index : data.triangles)
        EXPECT_LT(index, 8u) << "triangles index the welded vertices";
}

TEST_F(CollisionMeshes, RefusalsAreReportedWithTheMeshDescription)
{
    const std::string description = " , Mesh asset path \"\" Mesh name \"quads\"";
    // The first submesh is fine, so this shows that one unsupported submesh refuses the whole mesh
    // and that the message names its number, 1. Only quads get the extra advice about import
    // settings.
    Mesh& quads = MakeMesh("quads", kFourPoints, {{kPrimitiveTriangles, {0, 1, 2}}, {kPrimitiveQuads, {0, 1, 3, 2}}});
    Mesh& lines = MakeMesh("lines", kFourPoints, {{kPrimitiveLines, {0, 1}}});
    Mesh& hidden = MakeMesh("hidden", kFourPoints, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Its geometry would be accepted otherwise; the flag alone causes the refusal.
    hidden.SetIsReadable(false);
    Mesh& empty = *NewEngineObject<Mesh>(4, kMemBaseObject);
    m_Meshes.push_back(&empty);
    struct Case
    {
        Mesh* mesh;
        std::string message;
    } cases[] = {
        {&quads, "Failed to extract collision data: Submesh 1 uses unsupported primitive type \"Quads\". Please use "
                 "either \"TriangleStrip\" or \"Triangles\". Please make sure you have unchecked \"Keep Quads\" on "
                 "your model's Import Settings." +
                     description},
        {&lines, "Failed to extract collision data: Submesh 0 uses unsupported primitive type \"Lines\". Please use "
                 "either \"TriangleStrip\" or \"Triangles\". , Mesh asset path \"\" Mesh name \"lines\""},
        {&hidden, "CollisionMeshData couldn't be created because the mesh has been marked as non-accessible. , Mesh "
                  "asset path \"\" Mesh name \"hidden\""},
        {&empty, ""},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        CollisionMeshData data;
        EXPECT_FALSE(ExtractCollisionData(*c.mesh, data)) << c.message;
        if (c.message.empty())
        {
            EXPECT_TRUE(log.Entries().empty()) << "a mesh without vertices fails quietly";
            continue;
        }
        // One refusal logs once, and the entry carries the mesh's instance id so that the message
        // leads to the object.
        ASSERT_EQ(log.Entries().size(), 1u) << c.message;
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_EQ(log.Entries()[0].instanceId, c.mesh->GetInstanceID());
    }
}

// --- stream -------------------------------------------------------------------------------------

TEST(MemoryStreamTest, GrowsInStepsAndReadsOnlyWhatWasWritten)
{
    // This suite uses no fixture, so it has to bring up the physics world itself.
    EnsurePhysicsWorld();
    std::vector<uint8_t> big(5000, 7);
    {
        MemoryStream stream(nullptr, 0);
        // A write above 4096 bytes allocates double its length, 2 * 5000 = 10000, while the
        // ten-byte write below gets the minimum of 4096.
        EXPECT_EQ(stream.write(big.data(), 5000), 5000u);
        EXPECT_EQ(stream.GetCapacity(), 10000u) << "twice a write above 4096";
    }
    MemoryStream stream(nullptr, 0);
    const char text[] = "0123456789";
    EXPECT_EQ(stream.write(text, 10), 10u);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    EXPECT_EQ(stream.write(text, 5), 5u);
    EXPECT_EQ(stream.GetCapacity(), 4096u) << "room left: no growth";
    char out[64] = {};
    // Reading has a position of its own: after 10 + 5 written bytes it still starts at byte 0.
    // Asked for 64 it returns 15, and then 0 at the end, so callers must look at the returned
    // count.
    EXPECT_EQ(stream.read(out, sizeof(out)), 15u) << "never past the written length";
    EXPECT_EQ(std::string(out, 15), "012345678901234");
    EXPECT_EQ(stream.read(out, sizeof(out)), 0u);

    // A view of caller bytes holds them as written and is never written itself.
    std::vector<uint8_t> given(100, 3);
    // The caller keeps ownership of the bytes, so the vector must outlive the view. Reads of 60
    // give 60, then the remaining 40, then 0, and a write is turned down by returning 0.
    MemoryStream view(given.data(), 100);
    EXPECT_FALSE(view.OwnsBuffer());
    uint8_t sink[60];
    EXPECT_EQ(view.read(sink, 60), 60u);
    EXPECT_EQ(view.read(sink, 60), 40u);
    EXPECT_EQ(view.read(sink, 60), 0u) << "at most the 100 given bytes in total";
    EXPECT_EQ(view.write(sink, 10), 0u);
}

// --- cooking ------------------------------------------------------------------------------------

TEST_F(CollisionMeshes, MeshesCookIntoKitMeshesAndBackFromTheirBytes)
{
    Mesh& cube = MakeCube();
    Matrix4x4f identity;
    identity.MakeIdentity();
    // The result is an untyped pointer whose real type follows the convex argument, so each cast
    // here must match it: false for a triangle mesh, true for a hull.
    auto* triangles = static_cast<physx::PxTriangleMesh*>(CreateKitMeshFromMesh(cube, false, identity, 0));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbVertices(), 8u);
    ASSERT_EQ(triangles->getNbTriangles(), 12u);
    // The remap leads from a cooked triangle to the one it came from; an identity map means
    // cooking kept the order.
    for (physx::PxU32 t = 0; t < 12; ++t)
        EXPECT_EQ(triangles->getTrianglesRemap()[t], t);
    CollisionMeshData data;
    ASSERT_TRUE(ExtractCollisionData(cube, data));
    EXPECT_EQ(triangles->getTriangles()[1], data.triangles[1]);

    // Flag 4 flips the winding; a non-zero flag applies the matrix.
    Matrix4x4f moved;
    moved.MakeIdentity();
    // Element (0, 3) is the translation along x, so the first vertex must move by exactly 10.
    moved.Get(0, 3) = 10.0f;
    auto* flipped = static_cast<physx::PxTriangleMesh*>(CreateKitMeshFromMesh(cube, false, moved, 4));
    ASSERT_NE(flipped, nullptr);
    // Flipping swaps the last two corners of a triangle, so the second index now equals the third
    // one of the extracted data.
    EXPECT_EQ(flipped->getTriangles()[1], data.triangles[2]);
    EXPECT_EQ(flipped->getVertices()[0].x, data.vertices[0].x + 10.0f);

    auto* hull = static_cast<physx::PxConvexMesh*>(CreateKitMeshFromMesh(cube, true, identity, 0));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);

    IPhysics* physics = PhysicsInterface();
    ASSERT_NE(physics, nullptr);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    physx::PxCooking* cooking = GetCookingLibrary();
    // The cooking parameters belong to a shared library object. The 77 passed below may apply only
    // during that call, or later cooking would inherit it.
    const physx::PxU32 before = cooking->getParams().meshPreprocessParams;
    ASSERT_TRUE(CookMeshToBytes(cube, false, 77, bytes));
    EXPECT_EQ(cooking->getParams().meshPreprocessParams, before) << "the parameters come back";
    auto* restored =
        static_cast<physx::PxTriangleMesh*>(physics->CreateKitMeshFromBytes(false, bytes.data(), int(bytes.size())));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getNbTriangles(), 12u);
    // Compares the 8 vertices byte for byte: the stream must give back the same floats, not close
    // ones.
    EXPECT_EQ(std::memcmp(restored->getVertices(), triangles->getVertices(), 8 * sizeof(physx::PxVec3)), 0);

    {
        LogRecorder log;
        EXPECT_EQ(physics->CreateKitMeshFromBytes(true, bytes.data(), int(bytes.size())), nullptr)
            << "triangle bytes are no convex mesh";
        EXPECT_EQ(physics->CreateKitMeshFromBytes(false, bytes.data(), int(bytes.size()) - 1), nullptr) << "cut short";
        std::vector<uint8_t> garbage(bytes.begin(), bytes.end());
        // Inverting all bits of the first byte is certain to change it, whatever it held.
        garbage[0] ^= 0xFF;
        EXPECT_EQ(physics->CreateKitMeshFromBytes(false, garbage.data(), int(garbage.size())), nullptr);
        std::vector<uint8_t> huge(bytes.begin(), bytes.end());
        // Claims 16777215 vertices in a stream that holds 8. The load has to fail on this instead
        // of reading on past the end of the bytes.
        const uint32_t claimed = 0x00FFFFFFu;
        std::memcpy(huge.data() + 8, &claimed, 4); // vertex count far past the bytes
        EXPECT_EQ(physics->CreateKitMeshFromBytes(false, huge.data(), int(huge.size())), nullptr);
        EXPECT_EQ(physics->CreateKitMeshFromBytes(false, nullptr, 0), nullptr);
        // Five calls return null but only four messages are expected: the call with a null pointer
        // and length 0 gives the kit nothing to read.
        EXPECT_EQ(log.Entries().size(), 4u) << "each refusal is reported by the kit";
    }
    // Meshes made through these calls belong to the caller, and a hull goes back through a
    // different call than a triangle mesh.
    physics->ReleaseTriangleMesh(triangles);
    physics->ReleaseTriangleMesh(flipped);
    physics->ReleaseTriangleMesh(restored);
    physics->ReleaseConvexMesh(hull);
}

// --- the mesh's own collision meshes --------------------------------------------------------------

// What a mesh collider takes from its mesh: a kit mesh cooked once from the geometry, cooked again
// after the triangles changed, and one restored from the baked bytes stored with a mesh.
TEST_F(CollisionMeshes, AMeshCooksItsCollisionMeshesOnceAgainAfterAChangeAndRestoresBakedOnes)
{
    Mesh& cube = MakeCube();
    auto* triangles = static_cast<physx::PxTriangleMesh*>(cube.GetCollisionMesh(false));
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getNbTriangles(), 12u);
    // The same pointer comes back because the mesh keeps what it cooked. It also stays the owner,
    // so this test releases none of the meshes it gets this way.
    EXPECT_EQ(cube.GetCollisionMesh(false), triangles) << "cooked once";
    // The hull is requested separately with true and has its own type; asking for it does not
    // stand in for the triangle mesh.
    auto* hull = static_cast<physx::PxConvexMesh*>(cube.GetCollisionMesh(true));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getNbVertices(), 8u);

    // Two of the faces left: the next collider takes a mesh of four triangles.
    std::vector<int32_t> fewer;
    // Face n starts at vertex n * 4, so this keeps the first two faces of MakeCube, 2 * 2 = 4
    // triangles.
    for (int face = 0; face < 2; ++face)
        for (int index : {0, 1, 3, 0, 3, 2})
            fewer.push_back(face * 4 + index);
    // The flag marks the collision meshes as out of date, so the next request cooks again. The
    // pointer taken before this call is not used after it.
    ASSERT_TRUE(cube.SetIndices(fewer.data(), uint32_t(fewer.size()), 0, kPrimitiveTriangles, Mesh::kIndicesDirtyCollision));
    auto* recooked = static_cast<physx::PxTriangleMesh*>(cube.GetCollisionMesh(false));
    ASSERT_NE(recooked, nullptr);
    EXPECT_EQ(recooked->getNbTriangles(), 4u);

    // A stored mesh whose baked triangle bytes are those of the two-triangle square: a collider of
    // the read cube takes those, not a mesh cooked from the cube.
    Mesh& square = MakeMesh("square", kFourPoints, {{kPrimitiveTriangles, {0, 1, 2, 2, 1, 3}}});
    dynamic_array<uint8_t> baked(kMemTempAlloc);
    ASSERT_TRUE(CookMeshToBytes(square, false, GetCookingLibrary()->getParams().meshPreprocessParams, baked));
    Mesh& stored = MakeCube();
    dynamic_array<uint8_t> bytes = WriteDirect(stored);
    // The written mesh ends with the two baked arrays, both empty: the second gets the bytes.
    ASSERT_GE(bytes.size(), 8u);
    // Two empty arrays are two 4-byte counts of zero, 8 bytes in all. Cutting the last 4 removes
    // the second count, so a new one can be written in its place with the data behind it.
    bytes.resize_uninitialized(bytes.size() - 4);
    const uint32_t count = uint32_t(baked.size());
    // Writes the count low byte first: 300, or 0x12C, would become 2C 01 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(uint8_t(count >> shift));
    for (uint8_t byte : baked)
        bytes.push_back(byte);
    // Pads the array to a multiple of four bytes; a length of 4n + 1 gets three zeros.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
    Mesh* read = NewEngineObject<Mesh>(4, kMemBaseObject);
    m_Meshes.push_back(read);
    ReadStreamed<DirectReadSerializer>(bytes, *read);
    // The two results differ on purpose: 24 vertices show that the cube was read, and 2 triangles
    // instead of 12 show that the collision mesh came from the baked bytes.
    EXPECT_EQ(read->GetVertexCount(), 24u) << "the cube's geometry";
    auto* restored = static_cast<physx::PxTriangleMesh*>(read->GetCollisionMesh(false));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getNbTriangles(), 2u) << "the baked square";
}

// --- module interface ---------------------------------------------------------------------------

TEST_F(CollisionMeshes, ModuleInterfaceRoundTripsABodysState)
{
    GameObject& go = Make("body");
    Rigidbody& body = AddBody(go);
    AddBox(go);
    IPhysics* physics = PhysicsInterface();
    ASSERT_NE(physics, nullptr);
    // The rotation is of unit length, 0.36 + 0.64 = 1, as a body's rotation must be.
    const RigidbodyState state{Vector3f(1, 2, 3), Quaternionf(0, 0.6f, 0, 0.8f), Vector3f(4, 5, 6), Vector3f(0.5f, 0, 0)};
    ASSERT_TRUE(physics->SetRigidbodyState(body, state));
    RigidbodyState read{};
    ASSERT_TRUE(physics->GetRigidbodyState(body, read));
    EXPECT_EQ(read.position, state.position);
    EXPECT_NEAR(read.rotation.y, 0.6f, 1e-6f);
    EXPECT_NEAR(read.rotation.w, 0.8f, 1e-6f);
    EXPECT_EQ(read.velocity, state.velocity);
    EXPECT_EQ(read.angularVelocity, state.angularVelocity);
    EXPECT_EQ(physics->GetRigidbodyVelocity(body), state.velocity);
    // The call accepts any object handed to it here and tells by its return value whether that is
    // a body.
    EXPECT_FALSE(physics->GetRigidbodyState(go, read)) << "a game object is no body";
    // The second number is the column count. Null samples are accepted, but a size of zero gives
    // no field, as the last check shows. The field belongs to the caller until ReleaseKitObject.
    void* field = physics->CreateHeightField(2, 3, nullptr, 4);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(static_cast<physx::PxHeightField*>(field)->getNbColumns(), 3u);
    physics->ReleaseKitObject(field);
    EXPECT_EQ(physics->CreateHeightField(0, 3, nullptr, 4), nullptr);
}

// --- controller and cloth hooks -----------------------------------------------------------------

class TestController final : public physx::PxController
{
public:
    // Borrows the body, which therefore has to outlive the controller. It offers the filter two
    // ways to the body's side: the actor, and the component as user data.
    TestController(Rigidbody& body) : m_Body(&body) {}
    // Asks the body on each call instead of storing the actor, so a replaced actor cannot leave a
    // stale pointer here.
    physx::PxRigidDynamic* getActor() const override { return m_Body->GetActor(); }
    void* getUserData() const override { return m_Body; }

private:
    Rigidbody* m_Body;
};

TEST_F(CollisionMeshes, ControllerFilterFollowsLayersAndIgnoredPairs)
{
    GameObject& a = Make("a", nullptr, Vector3f(), 3);
    Rigidbody& bodyA = AddBody(a, true);
    BoxCollider& boxA = AddBox(a);
    GameObject& b = Make("b", nullptr, Vector3f(2, 0, 0), 5);
    Rigidbody& bodyB = AddBody(b, true);
    BoxCollider& boxB = AddBox(b);
    TestController controllerA(bodyA), controllerB(bodyB);
    ControllerFilterCallback& filter = GetControllerFilter();
    EXPECT_TRUE(filter.filter(controllerA, controllerB));
    // Layers 3 and 5 are those of the two objects. Each cause of refusal is lifted before the next
    // is tried, so a false answer has one possible reason, and the manager's layer setting does
    // not stay behind for later tests.
    GetPhysicsManager().SetIgnoreLayerCollision(3, 5, true);
    EXPECT_FALSE(filter.filter(controllerA, controllerB)) << "layers that do not collide";
    GetPhysicsManager().SetIgnoreLayerCollision(3, 5, false);
    boxA.IgnoreCollision(&boxB, true);
    EXPECT_FALSE(filter.filter(controllerA, controllerB)) << "colliders that ignore each other";
    boxA.IgnoreCollision(&boxB, false);
    EXPECT_TRUE(filter.filter(controllerA, controllerB));
}

// A component that receives "OnControllerColliderHit", so its game object's controller hits are kept.
class ControllerHitProbe : public Component
{
public:
    // Borrows an existing class id, since messages are registered per class id. In this test
    // program that id therefore creates this probe.
    static constexpr int kClassID = kClassID_AudioSource;
    ControllerHitProbe(int label, ObjectCreationMode mode) : Component(label, mode) {}
    int ClassIDOfInstance() const override { return kClassID; }
    // Does nothing on purpose: what counts is that a handler is registered, not what it does.
    static void Heard(Object*, int32_t, MessageData&) {}
    static void RegisterHandlers() { RegisterMessageHandler(kClassID, kOnControllerColliderHit, &Heard, 0); }
};

// The variable exists only so that its initialiser runs at program start, which publishes the
// probe's class before a test adds the component.
const bool s_HitProbePublished = [] {
    PublishClassCallbacks(ControllerHitProbe::kClassID, &ProduceObject<ControllerHitProbe>, sizeof(ControllerHitProbe),
                          nullptr, &ControllerHitProbe::RegisterHandlers, nullptr);
    return true;
}();

TEST_F(CollisionMeshes, ControllerHitsOnTheKitsShapesAreRecordedForReceiversOnly)
{
    // The centre at y = -1 and the height of 1 put the top at -0.5, where the hit point is
    // expected.
    BoxCollider& floor = MakeBox("floor", Vector3f(0, -1, 0), Vector3f(10, 1, 10));
    GetPhysicsManager().FixedUpdate();
    struct Case
    {
        bool receives;
        size_t records;
    } cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.receives);
        GameObject& walker = Make("walker", nullptr, Vector3f(0, 3, 0));
        std::string error;
        // Both owners are components of the walker, so the two cases differ only in whether the
        // object has something that receives the hit message.
        Component* owner = c.receives ? static_cast<Component*>(AddComponent(walker, ControllerHitProbe::kClassID, nullptr, &error))
                                      : static_cast<Component*>(walker.FindTransform());
        ASSERT_NE(owner, nullptr) << error;
        physx::PxCapsuleControllerDesc desc;
        desc.position.y = 3;
        // In PhysX the height leaves out the round ends, so the capsule reaches 0.5 + 0.5 = 1
        // below its centre, down to y = 2. It meets the floor after about 2.5 of the 5 units asked
        // for.
        desc.radius = 0.5f;
        desc.height = 1;
        desc.reportCallback = &GetControllerHitReport();
        desc.userData = owner;
        ASSERT_NE(GetControllerManager(), nullptr);
        physx::PxCapsuleController* controller = GetControllerManager()->createController(desc);
        ASSERT_NE(controller, nullptr);
        // The report is shared by all controllers, so records from earlier moves must not count
        // here.
        GetControllerHitReport().Clear();
        const physx::PxControllerFilters filters(nullptr, nullptr, &GetControllerFilter());
        EXPECT_EQ(controller->move(physx::PxVec3(0, -5, 0), 0.001f, 0.02f, filters),
                  physx::PxControllerCollisionFlag::eCOLLISION_DOWN);
        // A reference to the report's own list, so it has to be read before Clear empties it.
        const std::vector<ControllerHitRecord>& records = GetControllerHitReport().GetRecords();
        ASSERT_EQ(records.size(), c.records);
        if (c.records != 0)
        {
            EXPECT_EQ(records[0].collider, &floor) << "the shape's collider";
            EXPECT_NEAR(records[0].point.y, -0.5f, 0.05f) << "on the floor's top";
            EXPECT_NEAR(records[0].normal.y, 1.0f, 1e-3f);
            EXPECT_NEAR(records[0].direction.y, -1.0f, 1e-3f);
            // The length is that of the requested move, 5, not the roughly 2.5 the capsule
            // travelled.
            EXPECT_NEAR(records[0].length, 5.0f, 1e-3f);
        }
        controller->release();
        GetControllerHitReport().Clear();
    }
}

// Takes the place of a skinned renderer: it hands out the mesh set by the test and notes which
// cloth was linked. With its root at the origin and unrotated, it adds no movement of its own.
class TestSkin final : public ClothSkin
{
public:
    Mesh* GetClothMesh() override { return mesh; }
    Vector3f GetRootPosition() override { return Vector3f(); }
    Quaternionf GetRootRotation() override { return Quaternionf::Identity(); }
    void LinkCloth(ClothHook* cloth) override { linked = cloth; }
    Mesh* mesh = nullptr;
    ClothHook* linked = nullptr;
};
// Global because the finder passed to SetClothSkinFinder captures nothing and so could not reach a
// local object.
TestSkin s_Skin;

TEST_F(CollisionMeshes, ClothSetUpFailsHonestlyAtEachStep)
{
    GameObject& go = Make("cloth");
    // The number is the instance id that log entries about this cloth carry.
    ClothHook cloth(go, 4242);
    SetClothSkinFinder(nullptr);
    {
        LogRecorder log;
        cloth.InitializeCloth();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        EXPECT_EQ(log.Entries()[0].instanceId, 4242);
    }

    s_Skin.mesh = &MakeCube();
    SetClothSkinFinder([](GameObject&) -> ClothSkin* { return &s_Skin; });
    {
        LogRecorder log;
        cloth.InitializeCloth();
        EXPECT_EQ(s_Skin.linked, &cloth);
        // The particles and normals are filled although the set-up fails later, at the fabric.
        // Their count is that of the welded corners, not of the 24 stored vertices.
        EXPECT_EQ(cloth.GetParticlePositions().size(), 8u) << "the welded mesh became the particles";
        EXPECT_EQ(cloth.GetNormals().size(), 8u);
        const std::vector<std::string> messages = log.Messages();
        ASSERT_FALSE(messages.empty());
        // Only the last message is compared, so others may be logged ahead of it.
        EXPECT_EQ(messages.back(), "Cannot initialize Cloth: Could not create PhysX PxClothFabric");
        EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    }
    ASSERT_NE(GetClothScene(), nullptr) << "made on demand by the set-up";
    GetPhysicsManager().UpdateClothScene();
    EXPECT_EQ(GetClothScene(), nullptr) << "a cloth scene without cloth is released";

    // Every particle fixed: the set-up stops before the fabric.
    for (ClothCoefficient& c : cloth.GetCoefficients())
        c.maxDistance = 0.0f;
    {
        LogRecorder log;
        cloth.InitializeCloth();
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "All cloth particles are fixed so the Cloth component is not initialized");
        EXPECT_TRUE(cloth.HasFixedParticles());
    }
    GetPhysicsManager().UpdateClothScene();
    // The finder and the skin outlive this test, but the cube does not, so the finder must be
    // taken away before another cloth could reach the destroyed mesh.
    SetClothSkinFinder(nullptr);
}

TEST_F(CollisionMeshes, ClothParametersAreClampedWithTheirMessages)
{
    GameObject& go = Make("cloth");
    ClothHook cloth(go, 7);
    // Each row names a setter and its getter as member pointers, so one loop covers all
    // parameters. A value outside the range is moved to the nearest bound and reported once; a
    // null message means the value is kept silently.
    struct Case
    {
        const char* why;
        void (ClothHook::*set)(float);
        float (ClothHook::*get)() const;
        float value;
        float kept;
        const char* message;
    } cases[] = {
        {"bending above 1", &ClothHook::SetBendingStiffness, &ClothHook::GetBendingStiffness, 1.5f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"bending below 0", &ClothHook::SetBendingStiffness, &ClothHook::GetBendingStiffness, -0.5f, 0.0f,
         "value must be greater than or equal to 0"},
        {"stretching at 0", &ClothHook::SetStretchingStiffness, &ClothHook::GetStretchingStiffness, 0.0f, 0.0f,
         "value must be greater than 0"},
        {"damping within range", &ClothHook::SetDamping, &ClothHook::GetDamping, 0.25f, 0.25f, nullptr},
        {"friction above 1", &ClothHook::SetFriction, &ClothHook::GetFriction, 2.0f, 1.0f,
         "value must be smaller than or equal to 1"},
        {"mass scale below 0", &ClothHook::SetCollisionMassScale, &ClothHook::GetCollisionMassScale, -1.0f, 0.0f,
         "value must be greater than or equal to 0"},
        {"sleep threshold has no top", &ClothHook::SetSleepThreshold, &ClothHook::GetSleepThreshold, 50.0f, 50.0f,
         nullptr},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        (cloth.*c.set)(c.value);
        EXPECT_EQ((cloth.*c.get)(), c.kept) << c.why;
        if (c.message == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty()) << c.why;
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u) << c.why;
        EXPECT_EQ(log.Entries()[0].message, c.message) << c.why;
        EXPECT_EQ(log.Entries()[0].instanceId, 7);
    }
    LogRecorder log;
    // Tested apart from the table because it works with whole numbers; 0 is raised to the minimum
    // of 1.
    cloth.SetSolverFrequency(0);
    EXPECT_EQ(cloth.GetSolverFrequency(), 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "value must be greater than or equal to 1");
}

TEST(ClothMesh, DegenerateTrianglesGoAndNormalsFollowTheFaces)
{
    // A triangle that repeats an index has no area. (3, 3, 1) and (1, 1, 1) are removed in place,
    // and the other two keep their order.
    std::vector<uint16_t> triangles{0, 1, 2, 3, 3, 1, 0, 2, 3, 1, 1, 1};
    RemoveDegenerateTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    const std::vector<Vector3f> positions{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    std::vector<Vector3f> normals;
    ComputeClothNormals(positions, triangles, normals);
    ASSERT_EQ(normals.size(), 5u);
    // The first face gives (1, 0, 0) x (1, 1, 0) = (0, 0, 1) and the second the same. Particles 0
    // and 2 belong to both faces, so the result must be brought back to unit length.
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[2], Vector3f(0, 0, 1));
    // The output has an entry for each position, used or not. An unused one must stay zero, as
    // scaling a zero vector to unit length would divide by zero.
    EXPECT_EQ(normals[4], Vector3f()) << "a particle in no triangle has no normal";
}
} // namespace

// The physics step's cloth slot skins the renderers that have a cloth into their CPU output (the
// cloth's input), and leaves the others to the rendering pass.
TEST_F(CollisionMeshes, TheClothStepSkinsOnlyTheRenderersWithACloth)
{
    Mesh& mesh = MakeMesh("sheet", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{kPrimitiveTriangles, {0, 1, 2}}});
    // Made without the fixture's Make, so this test has to destroy the three objects itself at the
    // end.
    GameObject& clothed = CreateGameObjectWithComponents("clothed", "Transform", nullptr);
    GameObject& plain = CreateGameObjectWithComponents("plain", "Transform", nullptr);
    GameObject& cloth = CreateGameObjectWithComponents("cloth", "Transform", nullptr);
    SkinnedMeshRenderer* withCloth = SkinnedMeshRenderer::Create();
    SkinnedMeshRenderer* without = SkinnedMeshRenderer::Create();
    clothed.AddComponentInternal(withCloth);
    plain.AddComponentInternal(without);
    for (SkinnedMeshRenderer* renderer : {withCloth, without})
        renderer->SetMesh(mesh.GetInstanceID());
    // A link to a game object is enough to count as having a cloth; that object carries nothing
    // but a Transform.
    withCloth->SetCloth(&cloth);
    PlayerLoopHookTable& hooks = GetPlayerLoopHookTable();
    ASSERT_NE(hooks.hooks[kPhysicsClothHookSlot], nullptr);
    // Runs the step through the player loop's table, as a frame would, which also shows that the
    // physics module filled the slot.
    hooks.hooks[kPhysicsClothHookSlot]();
    // The output is a full copy of vertex stream 0: 3 vertices times the stride.
    EXPECT_EQ(withCloth->GetCpuOutput().size(), size_t(3) * mesh.GetVertexData().GetStream(0).stride);
    EXPECT_TRUE(without->GetCpuOutput().empty()) << "drawn by the rendering pass, not the cloth's";
    // Unlinked first, so the renderer does not refer to the cloth object while the objects are
    // destroyed one by one.
    withCloth->SetCloth(nullptr);
    for (GameObject* go : {&clothed, &plain, &cloth})
        DestroyObjectImmediateChecked(go, 0);
}
