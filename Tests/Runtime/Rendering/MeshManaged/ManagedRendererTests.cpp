// The managed MeshFilter and Renderer over a started engine: the wrappers reach the natives by
// name; the natives reach the filter's private mesh copy and the renderer's material slots and
// sorting order.

#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/Meshes/Mesh.h"
#include "Runtime/Rendering/Meshes/MeshFilter.h"
#include "Runtime/Rendering/Meshes/MeshRenderer.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Rendering/MaterialTestSupport.h"
#include "Tests/Runtime/Rendering/MeshManaged/MeshManagedTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Holds the same game object twice over: native pointers to its two components, and the managed
// wrappers made from them. A test changes one side and reads the other, so a value has to cross
// the binding to pass.
class ManagedRenderer : public MaterialTest
{
protected:
    void SetUp() override
    {
        // The start sits behind a function-local static, so the first test of the process runs it
        // and later calls fall through. It has to be done before the wrappers below are asked for.
        EnsureMeshManagedEngine();
        MaterialTest::SetUp();
        m_Go = &CreateGameObjectWithComponents("Panel", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // The casts are unchecked: the class ID given to the lookup is what makes them right. A
        // null result stays null through the cast and is caught by the asserts below.
        m_Filter = static_cast<::MeshFilter*>(m_Go->FindComponentExact(kClassID_MeshFilter));
        m_Renderer = static_cast<::MeshRenderer*>(m_Go->FindComponentExact(kClassID_MeshRenderer));
        ASSERT_NE(m_Filter, nullptr);
        ASSERT_NE(m_Renderer, nullptr);
        filter = rt::CastObject<OlvexEngine::MeshFilter>(ManagedWrapperOf(m_Filter));
        renderer = rt::CastObject<OlvexEngine::Renderer>(ManagedWrapperOf(m_Renderer));
        ASSERT_NE(filter.get(), nullptr);
        ASSERT_NE(renderer.get(), nullptr);
    }
    void TearDown() override
    {
        // Null when the test has destroyed the object itself, or when SetUp never got as far as
        // making it. The object goes first, so its components are gone before the meshes and
        // materials they refer to.
        if (m_Go != nullptr)
            DestroyObjectImmediateChecked(m_Go, 0);
        // The list holds IDs and not pointers, so a mesh that has died in the meantime, or that
        // was noted twice, resolves to null and is passed over.
        for (InstanceID id : m_Meshes)
            if (::Mesh* mesh = PPtr<::Mesh>(id))
                DestroyObjectNow(mesh);
        MaterialTest::TearDown();
    }
    ::Mesh* NativeMesh(const rt::Ref<OlvexEngine::Mesh>& mesh)
    {
        ::Mesh* native = NativeObjectOrNull<::Mesh>(mesh.get());
        // Looking up a native through this helper also enrols it for TearDown, which is how the
        // private copies made by the filter get destroyed.
        if (native != nullptr)
            m_Meshes.push_back(native->GetInstanceID());
        return native;
    }
    ::Material* NativeMaterial(const rt::Ref<OlvexEngine::Material>& material)
    {
        ::Material* native = NativeObjectOrNull<::Material>(material.get());
        // This list holds plain pointers, which cannot tell that their object is gone, so a
        // material may be entered once only. The slot test asks for the same copy twice and relies
        // on this.
        if (native != nullptr && std::find(m_Materials.begin(), m_Materials.end(), native) == m_Materials.end())
            m_Materials.push_back(native);
        return native;
    }
    rt::Ref<OlvexEngine::Material> Wrapper(::Material* material)
    {
        // Asking again for the same native gives the same managed object; the slot test compares
        // wrapper pointers on that ground.
        return rt::CastObject<OlvexEngine::Material>(ManagedWrapperOf(material));
    }

    // Set back to null by a test that destroys the object early, so that TearDown does not destroy
    // it a second time.
    GameObject* m_Go = nullptr;
    ::MeshFilter* m_Filter = nullptr;
    ::MeshRenderer* m_Renderer = nullptr;
    rt::Ref<OlvexEngine::MeshFilter> filter;
    rt::Ref<OlvexEngine::Renderer> renderer;
    // May hold an ID more than once, since TearDown resolves each one afresh.
    std::vector<InstanceID> m_Meshes;
};

// The message of the NullReferenceException the call raises; "(none)" when it raises nothing.
template <class F>
std::string NullReferenceMessage(F f)
{
    try
    {
        f();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // The cast gives null for a managed exception of another class, which comes back as
        // "(another)" and fails the caller's text comparison. A C++ exception that is no
        // ManagedThrow passes through to the test framework.
        sys::NullReferenceException* exception = thrown.as<sys::NullReferenceException>();
        return exception != nullptr ? ScriptApi::StringToUtf8(exception->get_Message().get()) : "(another)";
    }
    return "(none)";
}
} // namespace

// Reading the property has a side effect: the first read copies the shared mesh, puts the copy
// into the filter and returns it, and the second read finds that copy in place.
TEST_F(ManagedRenderer, TheMeshPropertyTwiceReturnsTheSameInstance)
{
    rt::Ref<OlvexEngine::Mesh> shared = rt::New<OlvexEngine::Mesh>();
    ::Mesh* sharedNative = NativeMesh(shared);
    sharedNative->SetObjectName("X");
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(sharedNative->SetVertices(corners, 3));
    filter->set_mesh(shared);
    // Setting the property makes no copy: the renderer resolves to the very mesh that was
    // assigned.
    EXPECT_EQ(m_Renderer->GetResolvedMesh(), sharedNative);

    rt::Ref<OlvexEngine::Mesh> first = filter->get_mesh();
    rt::Ref<OlvexEngine::Mesh> second = filter->get_mesh();
    ::Mesh* copy = NativeMesh(first);
    ASSERT_NE(copy, nullptr);
    // Wrapper identity, not equal content: a fresh copy on each read would fail here.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(first.get(), shared.get());
    EXPECT_STREQ(copy->GetObjectName(), "X Instance");
    EXPECT_EQ(first->get_vertexCount(), 3);
    // The read alone has switched the renderer from the shared mesh to the copy, without another
    // set.
    EXPECT_EQ(m_Renderer->GetResolvedMesh(), copy);

    // Null clears the filter and the renderer's own reference together; 0 is the ID that stands
    // for no object. The copy is now held by neither, and TearDown reaches it through the ID noted
    // above.
    filter->set_mesh(nullptr);
    EXPECT_EQ(m_Filter->GetSharedMeshID(), 0);
    EXPECT_EQ(m_Renderer->GetMeshReference(), 0);
}

TEST_F(ManagedRenderer, SortingOrderKeepsSixteenBits)
{
    struct Case
    {
        int32_t set, get;
    };
    // The low 16 bits are kept and read as signed: 40000 - 65536 = -25536, 32768 turns into
    // -32768, and 65536 leaves 0. The first two values lie in range and come back unchanged.
    for (const Case& c : {Case{-5, -5}, Case{32767, 32767}, Case{40000, -25536}, Case{32768, -32768}, Case{65536, 0}})
    {
        renderer->set_sortingOrder(c.set);
        EXPECT_EQ(renderer->get_sortingOrder(), c.get) << c.set;
        // The native key is checked besides the getter, so a getter that merely returned the
        // number it was given would not be enough.
        EXPECT_EQ(m_Renderer->GetSortingKey(), MakeSortingKey(0, int16_t(c.get))) << c.set;
    }
}

TEST_F(ManagedRenderer, SharedMaterialsFillTheSlotsAndMaterialsHandOutCopies)
{
    Shader* shader = MakeShader(MaterialTestShaderText("UI/Slots", ""));
    ::Material* a = MakeMaterial(shader);
    a->SetObjectName("A");
    ::Material* gone = MakeMaterial(shader);
    // The wrapper must be taken while the native is alive; afterwards it is a managed object whose
    // native is gone, which is the case slot 2 needs.
    rt::Ref<OlvexEngine::Material> goneWrapper = Wrapper(gone);
    DestroyObjectNow(gone);
    // The pointer dangles from here on, so it has to leave the list before TearDown walks the
    // materials.
    m_Materials.erase(std::find(m_Materials.begin(), m_Materials.end(), gone));

    // Three elements, of which the middle one is never assigned and stays null.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>> slots(rt::NewArray<rt::Ref<OlvexEngine::Material>>(3));
    (*slots)[0] = Wrapper(a);
    (*slots)[2] = goneWrapper;
    renderer->set_sharedMaterials(slots);
    ASSERT_EQ(m_Renderer->GetMaterialCount(), 3);
    EXPECT_EQ(m_Renderer->GetMaterial(0), a->GetInstanceID());
    EXPECT_EQ(m_Renderer->GetMaterial(1), 0); // a null element empties its slot
    EXPECT_EQ(m_Renderer->GetMaterial(2), 0); // and so does a destroyed material
    // The single-material getter answers with slot 0, and with the original material, as nothing
    // has been copied yet.
    EXPECT_EQ(renderer->get_sharedMaterial().get(), Wrapper(a).get());

    // Every slot gets the renderer's own copy: of its material, or of the default one.
    rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>> copies = renderer->get_materials();
    ASSERT_EQ(copies->Length(), 3);
    ::Material* copyOfA = NativeMaterial((*copies)[0]);
    ASSERT_NE(copyOfA, nullptr);
    EXPECT_NE(copyOfA, a);
    EXPECT_STREQ(copyOfA->GetObjectName(), "A (Instance)");
    // Slot 0 is visited again although its copy was fetched above; NativeMaterial does not enter
    // it twice. Slots 1 and 2 were empty and must hold a copy all the same.
    for (int i = 0; i < 3; ++i)
    {
        ::Material* copy = NativeMaterial((*copies)[i]);
        ASSERT_NE(copy, nullptr) << i;
        // The owner ID marks the copy as belonging to this renderer, and the slot now names the
        // copy in place of what was assigned.
        EXPECT_EQ(copy->GetInstanceOwnerID(), m_Renderer->GetInstanceID()) << i;
        EXPECT_EQ(m_Renderer->GetMaterial(i), copy->GetInstanceID()) << i;
    }
    EXPECT_EQ(renderer->get_material().get(), (*copies)[0].get()); // asked again: the same copy

    // No slots: no shared material, while "material" makes a slot with a default copy.
    renderer->set_sharedMaterials(rt::Ref<rt::Array<rt::Ref<OlvexEngine::Material>>>(
        rt::NewArray<rt::Ref<OlvexEngine::Material>>(0)));
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0);
    EXPECT_EQ(renderer->get_sharedMaterial().get(), nullptr);
    ::Material* fresh = NativeMaterial(renderer->get_material());
    ASSERT_NE(fresh, nullptr);
    // The getter has grown the slot list from 0 to 1, so this read too changes the renderer.
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
    EXPECT_EQ(m_Renderer->GetMaterial(0), fresh->GetInstanceID());

    EXPECT_EQ(NullReferenceMessage([&] { renderer->set_sharedMaterials(nullptr); }), "material array is null");
    // The null array is refused before the slots are touched: the one made by the material getter
    // is still there.
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 1);
}

TEST_F(ManagedRenderer, ADestroyedReceiverRaisesNullReference)
{
    DestroyObjectImmediateChecked(m_Go, 0);
    // The wrappers outlive the natives here; clearing the pointer keeps TearDown off the dead
    // object.
    m_Go = nullptr;
    // Three kinds of call are tried: one that returns an object, one that takes a value and one
    // that returns an array. Each has to notice the dead receiver and raise.
    EXPECT_TRUE(RaisesNullReference([&] { filter->get_mesh(); }));
    EXPECT_TRUE(RaisesNullReference([&] { renderer->set_sortingOrder(1); }));
    EXPECT_TRUE(RaisesNullReference([&] { renderer->get_materials(); }));
}
