// The generic component helpers and the searches through children and parents, managed side and
// natives together.

#include "Platform/Corlib/System/List.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"


namespace ObjectTests
{
namespace
{
// Turns a managed array into plain pointers, so that one EXPECT_EQ compares both which components
// were found and their order. The pointers keep nothing alive; the tests hold their own references
// to the components they compare.
template <class T>
std::vector<T*> Items(const rt::Ref<rt::Array<rt::Ref<T>>>& array)
{
    std::vector<T*> items;
    for (const rt::Ref<T>& item : *array)
        items.push_back(item.get());
    return items;
}

TEST_F(EngineObjectTest, GetComponentOfTypeOrNullSilently)
{
    EntryLog log;
    rt::Ref<GameObject> go = MakeObject("holder");
    rt::Ref<Probe> probe = AddScript<Probe>(go);
    EXPECT_TRUE(go->GetComponent<Marker>().is_null_ref());
    EXPECT_TRUE(log.entries.empty()) << "a missing component is not reported";
    // The log is checked before this line, so it covers the failed search for a Marker only.
    EXPECT_EQ(go->GetComponent<Probe>().get(), probe.get());
    EXPECT_EQ(go->GetComponent<ScriptBehaviour>().get(), probe.get()) << "a base class finds the derived script";
    EXPECT_EQ(go->GetComponent<Transform>().get(), go->get_transform().get());
    EXPECT_EQ(probe->GetComponent<Transform>().get(), go->get_transform().get());
    EXPECT_EQ(go->GetComponent(TypeOf<Probe>()).get(), probe.get());
    // The nullptr reaches the overload that takes a type object. Both the exception's class and
    // its text are compared here, whereas the call through a null reference below compares the
    // class alone.
    EXPECT_EQ(RaisedBy([&] { go->GetComponent(nullptr); }), (Raised{"System.ArgumentException", "Type cannot be null."}));
    rt::Ref<GameObject> none;
    EXPECT_EQ(RaisedBy([&] { none->GetComponent<Probe>(); }).type, "System.NullReferenceException");
}

TEST_F(EngineObjectTest, ComponentArraysLeaveInactiveChildrenOutUnlessAsked)
{
    rt::Ref<GameObject> root = MakeObject("root");
    rt::Ref<GameObject> shown = MakeChild("shown", root);
    rt::Ref<GameObject> hidden = MakeChild("hidden", root);
    rt::Ref<Probe> own = AddScript<Probe>(root);
    rt::Ref<Probe> visible = AddScript<Probe>(shown);
    rt::Ref<Probe> invisible = AddScript<Probe>(hidden);
    // Deactivating hidden leaves its script attached. From here on only the searches that ask for
    // inactive objects, or that start at hidden itself, find it.
    hidden->SetActive(false);

    // The expected order is the searched object's own component first, then the children in the
    // order they were attached.
    EXPECT_EQ(Items(root->GetComponentsInChildren<Probe>()), (std::vector<Probe*>{own.get(), visible.get()}));
    EXPECT_EQ(Items(root->GetComponentsInChildren<Probe>(true)),
              (std::vector<Probe*>{own.get(), visible.get(), invisible.get()}));
    // The search can start from a component as well as from its game object, and leaving the
    // argument out means the same as passing false.
    EXPECT_EQ(Items(own->GetComponentsInChildren<Probe>()), Items(root->GetComponentsInChildren<Probe>(false)));
    EXPECT_EQ(Items(hidden->GetComponents<Probe>()), (std::vector<Probe*>{invisible.get()}))
        << "a game object's own components, inactive or not";
    EXPECT_EQ(root->GetComponentsInChildren<Probe>()->ElementClass(), rt::ClassOf<Probe>()) << "typed by the search";
    EXPECT_EQ(Items(root->GetComponents<Marker>()).size(), 0u);

    // Into a caller's list: its items array is reused, the slots past the matches cleared.
    rt::Ref<sys::List<rt::Object*>> list = rt::New<sys::List<rt::Object*>>();
    // Four adds leave own in every slot. The search then finds two probes, so slots 0 and 1 hold
    // matches and slot 3 would still point to own if the rest were not cleared.
    list->ctor(4);
    for (int i = 0; i < 4; ++i)
        list->Add(own.get());
    // When a list is passed, the matches go into it and the returned array is null. The hidden
    // probe is left out, which gives the count of 2.
    rt::Ref<rt::Object> none = root->GetComponentsInternal(TypeOf<Probe>(), true, true, false, false, list);
    EXPECT_TRUE(none.is_null_ref());
    ASSERT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(1), visible.get());
    EXPECT_EQ((*list->_items)[3], nullptr);
}

TEST_F(EngineObjectTest, SearchesInChildrenAndParentsAnswerFromActiveObjects)
{
    // root (inactive own Marker) -> a (inactive) -> a1 (Marker); root -> b (Marker)
    rt::Ref<GameObject> root = MakeObject("root");
    rt::Ref<GameObject> a = MakeChild("a", root);
    rt::Ref<GameObject> a1 = MakeObject("a1");
    rt::Ref<GameObject> b = MakeChild("b", root);
    SetParent(a1, a);
    rt::Ref<Marker> inA1 = AddScript<Marker>(a1);
    rt::Ref<Marker> inB = AddScript<Marker>(b);
    // Added last on purpose: the search below still finds it first, so the order comes from the
    // hierarchy and not from the time of adding.
    rt::Ref<Marker> inA = AddScript<Marker>(a);

    EXPECT_EQ(root->GetComponentInChildren<Marker>().get(), inA.get()) << "depth first, first child first";
    // This takes a1 out as well, since an object under an inactive parent is inactive too. Both
    // inA and inA1 drop out, and the search moves on to b.
    a->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Marker>().get(), inB.get()) << "inactive objects never answer";
    EXPECT_TRUE(a->GetComponentInChildren<Probe>().is_null_ref());
    EXPECT_EQ(inB->GetComponentInChildren<Marker>().get(), inB.get()) << "its own first";

    // Parents: a1 is inactive through a, so neither answers; the walk goes on to root.
    rt::Ref<Marker> inRoot = AddScript<Marker>(root);
    EXPECT_EQ(a1->GetComponentInParent<Marker>().get(), inRoot.get()) << "inactive ancestors are skipped";
    a->SetActive(true);
    // With a active again, a1 counts as active and its own Marker answers before the ones on a and
    // root.
    EXPECT_EQ(a1->GetComponentInParent<Marker>().get(), inA1.get());
    // Neither a1 nor its ancestors carry a Probe, so the walk ends past root with null.
    EXPECT_EQ(inA1->GetComponentInParent(TypeOf<Probe>()).get(), nullptr);
}

TEST_F(EngineObjectTest, AddComponentGivesTheNewComponentOrNull)
{
    EntryLog log;
    rt::Ref<GameObject> go = MakeObject("builder");
    rt::Ref<Probe> added = go->AddComponent<Probe>();
    ASSERT_FALSE(added.is_null_ref());
    EXPECT_EQ(go->GetComponent<Probe>().get(), added.get());

    // Refused by the engine: null, no exception, the engine's own message.
    rt::Ref<TransformEnumerator> refused;
    // An empty Raised means that nothing was thrown. The result is assigned inside the lambda so
    // that the null can be checked afterwards.
    EXPECT_EQ(RaisedBy([&] { refused = go->AddComponent<TransformEnumerator>(); }), Raised{});
    EXPECT_TRUE(refused.is_null_ref());
    EXPECT_EQ(log.Count("which is not a Olvex engine type"), 1);
}
} // namespace
} // namespace ObjectTests
