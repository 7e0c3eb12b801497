// The toolkit's utilities on engine game objects: creation under parents, activation of trees,
// safe destruction, hierarchy queries, interface sounds, random draws and data-folder files.
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace toolkit_test
{
namespace
{
namespace T = UIToolkitTexts;
using OlvexEngine::AudioClip;
using OlvexEngine::AudioListener;
using OlvexEngine::AudioSource;
using OlvexEngine::Color;
using OlvexEngine::Transform;
using OlvexEngine::Vector3;

// Runs the static utilities of UITools against real engine objects in a test world. UITools keeps
// sound state in static fields that outlive a test, so SetUp puts them back before each one.
// Objects made by MakeObject and MakeChild belong to the world, while objects that UITools itself
// creates are entered in m_Objects by hand. Frame() moves time on and completes destruction, so
// its place between the checks matters.
class Tools : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        // The data folder of these tests: a temporary one, never the user's.
        static const std::filesystem::path data = std::filesystem::temp_directory_path() / "toolkit_tools_data";
        // The last argument replaces a value already in the environment. It is set before the
        // world's own set-up, so nothing started there can pick up the user's folder.
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        RecordSounds();
        ToolkitWorld::SetUp();
        // A listener kept from an earlier test would refer to a destroyed object, and a remembered
        // clip and time could make the repeat guard refuse a first play. The volume is restored
        // because the sound test leaves it at 0.005, where nothing is played.
        UITools::soundListener = nullptr;
        UITools::lastClip = nullptr;
        UITools::lastPlayTime = 0.0f;
        UITools::volumeLoaded = false;
        UITools::effectsVolume = 1.0f;
    }
    // Reads the object's own flag, not its state in the hierarchy: a child whose flag is on counts
    // as active here even under a parent that is off.
    static bool Active(const GO& go) { return go->get_activeSelf(); }
};

TEST_F(Tools, ActivatingATreeSwitchedOffAsAWholeSwitchesItAllOn)
{
    GO root = MakeObject("root");
    GO a = MakeChild("a", root);
    GO b = MakeChild("b", root);
    GO leaf = MakeChild("leaf", a);
    // The flag of every object is cleared, not just the root's, so switching on the root alone
    // would leave a, b and leaf off and fail the check below.
    for (const GO& go : {root, a, b, leaf})
        go->SetActive(false);
    UITools::SetActiveSafe(root, true);
    EXPECT_TRUE(Active(root) && Active(a) && Active(b) && Active(leaf));

    // Once one child is on by itself, the hierarchy uses per-object states: only the object.
    UITools::SetActiveSafe(root, false);
    // Switching the root off left the flags of a and leaf on. With b now off the children are
    // mixed, so the next activation touches the root alone and b must stay off.
    b->SetActive(false);
    UITools::SetActiveSafe(root, true);
    EXPECT_TRUE(Active(root));
    EXPECT_TRUE(Active(a));
    EXPECT_FALSE(Active(b));
    // Line by line with the check on the root's own flag, this requires GetActive to answer true:
    // a set flag with a false answer makes the condition hold and the test fail.
    EXPECT_FALSE(Active(root) && !UITools::GetActive(root.get())) << "active in the hierarchy too";

    // Acts on the children and leaves the root's own flag on.
    UITools::SetChildrenActive(root, false);
    EXPECT_TRUE(Active(root));
    EXPECT_FALSE(Active(a) || Active(b));
    UITools::SetActiveSafe(GO(), true); // a missing object is tolerated
}

TEST_F(Tools, DestroyingATransformWhilePlayingDetachesItAtOnce)
{
    GO parent = MakeObject("parent");
    GO child = MakeChild("child", parent);
    ASSERT_EQ(parent->get_transform()->get_childCount(), 1);
    // The transform is passed, not its game object, and still the whole object has to go: a
    // transform cannot be destroyed apart from its owner.
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(child->get_transform().get()));
    EXPECT_EQ(parent->get_transform()->get_childCount(), 0) << "out of the child list before the call returns";
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(child.get())) << "the object itself goes at the end of the frame";
    Frame();
    // The reference in child is still held after destruction, so comparing it with null would say
    // nothing. op_Implicit asks whether the engine object behind it is alive.
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(child.get()));
    UITools::DestroyObjectSafe(nullptr);
}

TEST_F(Tools, ObjectsMadeUnderAParentSitAtItsOriginOnItsLayer)
{
    GO parent = MakeObject("parent");
    // Layer, parent position, prefab position and prefab scale all differ from their defaults, so
    // a value that was not reset or not inherited shows up in the checks.
    parent->set_layer(5);
    parent->get_transform()->set_localPosition(Vector3(10, 0, 0));
    GO prefab = MakeObject("prefab");
    prefab->get_transform()->set_localPosition(Vector3(3, 4, 5));
    prefab->get_transform()->set_localScale(Vector3(2, 2, 2));

    GO placed = UITools::InstantiateUnder(parent, prefab);
    // The copy did not come from MakeObject, so its id is recorded here for it to be cleaned up
    // with the test's other objects.
    m_Objects.push_back(placed->GetInstanceID());
    EXPECT_EQ(placed->get_transform()->get_parent().get(), parent->get_transform().get());
    EXPECT_EQ(placed->get_transform()->get_localPosition().x, 0.0f);
    EXPECT_EQ(placed->get_transform()->get_localScale().x, 1.0f);
    EXPECT_EQ(placed->get_layer(), 5);

    // Without a parent there is no origin to move to and the placement is not reset: y stays 4
    // where the parented copy got local zero.
    GO loose = UITools::InstantiateUnder(GO(), prefab);
    m_Objects.push_back(loose->GetInstanceID());
    EXPECT_TRUE(loose->get_transform()->get_parent().is_null_ref());
    EXPECT_EQ(loose->get_transform()->get_localPosition().y, 4.0f) << "the prefab's own values stay";

    GO child = UITools::CreateChildObject(parent);
    m_Objects.push_back(child->GetInstanceID());
    EXPECT_EQ(child->get_layer(), 5);
    // World x is the parent's 10 plus a local 0, which shows that the new child sits exactly on
    // its parent.
    EXPECT_EQ(child->get_transform()->get_position().x, 10.0f);
}

TEST_F(Tools, HierarchyQueries)
{
    GO root = MakeObject("root");
    GO mid = MakeChild("mid", root);
    GO leaf = MakeChild("leaf", mid);
    GO other = MakeObject("other");
    // The path runs from the topmost object down, joined by slashes. A missing object gives an
    // empty path, not an error.
    EXPECT_EQ(U(UITools::HierarchyPath(leaf)), "root/mid/leaf");
    EXPECT_EQ(U(UITools::HierarchyPath(GO())), "");
    EXPECT_EQ(UITools::TopmostObject(leaf).get(), root.get());
    struct Case
    {
        GO parent, child;
        bool descendant;
    };
    // An object counts as its own descendant, as the second case shows. The third swaps the two
    // ends and the fourth takes an unrelated object, and both must be refused.
    for (const Case& c : {Case{root, leaf, true}, Case{leaf, leaf, true}, Case{leaf, root, false}, Case{other, leaf, false}})
        EXPECT_EQ(UITools::IsDescendant(c.parent->get_transform(), c.child->get_transform()), c.descendant)
            << U(c.parent->get_name()) << " over " << U(c.child->get_name());
    EXPECT_FALSE(UITools::IsDescendant(nullptr, leaf->get_transform()));

    // SetLayerDeep includes the object it is given, so mid and leaf become 7 and root keeps 0.
    // SetChildLayersDeep starts one level lower, so leaf becomes 3 and root still keeps 0.
    UITools::SetLayerDeep(mid, 7);
    EXPECT_EQ(root->get_layer(), 0);
    EXPECT_EQ(mid->get_layer(), 7);
    EXPECT_EQ(leaf->get_layer(), 7);
    UITools::SetChildLayersDeep(root->get_transform(), 3);
    EXPECT_EQ(root->get_layer(), 0) << "only the descendants";
    EXPECT_EQ(leaf->get_layer(), 3);

    // The namespace is dropped from the type name. Null gives a fixed text here and in
    // DescribeMethod, so both can be used in messages without a check first.
    EXPECT_EQ(U(UITools::ShortTypeName(rt::Ref<OlvexEngine::Object>(root.get()))), "GameObject");
    EXPECT_EQ(U(UITools::ShortTypeName(nullptr)), T::kMissingObject);
    EXPECT_EQ(U(UITools::DescribeMethod(rt::Ref<rt::Object>(root.get()), S("Show"))), "GameObject/Show");
    EXPECT_EQ(U(UITools::DescribeMethod(nullptr, S("Show"))), T::kMissingMethodTarget);
}

TEST_F(Tools, OneClipAskedForTwiceInATenthOfASecondPlaysOnce)
{
    GO ears = MakeObject("ears");
    rt::Ref<AudioListener> listener = ears->AddComponent<AudioListener>();
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(listener.get()));
    // The clip is created natively with no sound data and then wrapped, which is enough for
    // PlayClip because the sound calls are recorded instead of heard.
    auto* native = CreateObjectOfClass(::AudioClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    m_Objects.push_back(native->GetInstanceID());
    rt::Ref<AudioClip> clip(rt::Cast<AudioClip>(ManagedWrapperOf(native)));
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(clip.get()));

    rt::Ref<AudioSource> first = UITools::PlayClip(clip, 0.5f, 1.5f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_gameObject().get(), ears.get()) << "the source sits with the listener";
    // One played clip makes three calls: priority, pitch, play. The volume arrives as 0.5 because
    // the overall volume is 1. The later counts of 3 and 6 rest on this.
    EXPECT_EQ(SoundCalls(), (std::vector<std::string>{"priority 50", "pitch 1.500000", "play 0.500000"}));
    Frame(); // 1/32 s later: still within a tenth of a second
    EXPECT_TRUE(UITools::PlayClip(clip).is_null_ref());
    EXPECT_EQ(SoundCalls().size(), 3u);
    // With the frame before, four frames have passed since the first play: 4/32 = 0.125 s, just
    // over the limit of 0.1 s.
    Frames(3);
    EXPECT_TRUE(UITools::PlayClip(clip)) << "past the tenth of a second it plays again";
    EXPECT_EQ(SoundCalls().size(), 6u);

    UITools::SetSoundVolume(0.005f);
    // Another 0.125 s passes, so the refusal below can come only from the low volume and not from
    // the repeat guard.
    Frames(4);
    EXPECT_TRUE(UITools::PlayClip(clip).is_null_ref()) << "too quiet to play";
    EXPECT_EQ(SoundCalls().size(), 6u);
    EXPECT_EQ(Prefs()[T::kSoundVolumePreference], std::to_string(0.005f)) << "the volume is remembered";
}

TEST_F(Tools, BroadcastsReachEveryLoadedObjectWithoutNeedingAReceiver)
{
    GO a = MakeObject("a");
    GO b = MakeObject("b");
    GO silent = MakeObject("silent");
    AddScript<ObjectFixtures::Probe>(a);
    AddScript<ObjectFixtures::Probe>(b);
    EntryLog log;
    UITools::BroadcastToAll(S("Ping"));
    std::vector<std::string> calls = ObjectFixtures::Probe::Calls();
    // The order in which objects are reached is not part of the promise, so the calls are sorted
    // before they are compared.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"Ping a", "Ping b"})) << "each object hears it once";
    EXPECT_TRUE(log.entries.empty()) << "an object without the method is no error";
}

TEST_F(Tools, RandomDrawsIncludeTheMaximumAndAnEmptyRangeDrawsNothing)
{
    // A range of one value must not advance the shared generator, or a seeded sequence would shift
    // for later users. All four state words are compared to prove it.
    const RandomState before = RandomStateInstance();
    EXPECT_EQ(UITools::RandomInclusive(3, 3), 3);
    const RandomState after = RandomStateInstance();
    EXPECT_TRUE(before.x == after.x && before.y == after.y && before.z == after.z && before.w == after.w);
    bool sawSix = false;
    // For a fair draw, the chance of 200 draws without a six is (5/6)^200, about 1.5e-16, so a
    // failure means the maximum is left out.
    for (int i = 0; i < 200; ++i)
    {
        const int32_t v = UITools::RandomInclusive(1, 6);
        ASSERT_TRUE(v >= 1 && v <= 6) << v;
        sawSix = sawSix || v == 6;
    }
    EXPECT_TRUE(sawSix);
    // Each colour channel is multiplied by alpha: 1 * 0.5 = 0.5 and 0.5 * 0.5 = 0.25. These values
    // are exact in binary, so plain equality is enough.
    const Color c = UITools::PremultiplyColor(Color(1, 0.5f, 0, 0.5f));
    EXPECT_EQ(c.r, 0.5f);
    EXPECT_EQ(c.g, 0.25f);
    EXPECT_EQ(c.b, 0.0f);
    EXPECT_EQ(c.a, 0.5f);
    // 0.5 * 255 = 127.5 is rounded up to 128, hence 80 in hex. Alpha does not appear in the text.
    EXPECT_EQ(U(UITools::EncodeColor(Color(1, 0.5f, 0, 1))), "FF8000");
}

// The clipboard is the engine's copy buffer: what is set there is what a paste anywhere reads, a
// read joins lines as a one-line paste does, and an empty text leaves the buffer as it was.
TEST_F(Tools, TheClipboardIsTheEnginesCopyBuffer)
{
    using OlvexEngine::GUIUtility;
    RegisterTextEditingInternalCalls();
    RegisterGUIStyleRecordInternalCalls();
    struct Case
    {
        const char16_t* set;
        const char16_t* buffer; // what the engine's copy buffer holds after
        const char16_t* read;   // what GetClipboardText answers
    };
    // The order matters: the last case expects the text that the second one left in the buffer.
    const Case cases[] = {
        {u"table 7", u"table 7", u"table 7"},
        {u"two\nlines", u"two\nlines", u"two lines"},
        {u"", u"two\nlines", u"two lines"},
    };
    for (const Case& c : cases)
    {
        UITools::SetClipboardText(rt::NewString(c.set));
        EXPECT_EQ(U(GUIUtility::get_systemCopyBuffer()), U(rt::NewString(c.buffer))) << U(rt::NewString(c.set));
        EXPECT_EQ(U(UITools::GetClipboardText()), U(rt::NewString(c.read))) << U(rt::NewString(c.set));
    }
    // Writing past UITools shows that GetClipboardText reads the engine's buffer and not a copy
    // kept by SetClipboardText.
    GUIUtility::set_systemCopyBuffer(rt::NewString(u"from outside"));
    EXPECT_EQ(U(UITools::GetClipboardText()), "from outside");
}

TEST_F(Tools, SmallFilesStayInsideTheDataFolder)
{
    ASSERT_TRUE(UITools::HasFileAccess());
    ASSERT_TRUE(UITools::SaveBytes(S("avatar.bin"), Bytes("abc")));
    rt::Ref<UITools::Bytes> back = UITools::LoadBytes(S("avatar.bin"));
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back->Items()), size_t(back->Length())), "abc");
    EXPECT_TRUE(UITools::SaveBytes(S("avatar.bin"), nullptr)) << "no bytes delete the file";
    EXPECT_TRUE(UITools::LoadBytes(S("avatar.bin")).is_null_ref());

    // Climbing out, an absolute path and a subfolder with either kind of slash must be refused,
    // for reading as well as for writing.
    for (const char* name : {"../escape.bin", "/tmp/escape.bin", "sub/escape.bin", "sub\\escape.bin", "..", ""})
    {
        // A new log for each name keeps the count at exactly two: one entry from the save and one
        // from the load.
        EntryLog log;
        EXPECT_FALSE(UITools::SaveBytes(S(name), Bytes("x"))) << name;
        EXPECT_TRUE(UITools::LoadBytes(S(name)).is_null_ref()) << name;
        EXPECT_EQ(log.Count(T::kUnsafeFileName), 2) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "escape.bin"));
}
} // namespace
} // namespace toolkit_test
