// Files with script behaviours written by the data writer and read back object by object: both
// byte orders, with and without type trees, and under an older layout of the script class.

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Tests/Runtime/Persistence/LocalIdentifierBridge.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Runtime/Scripting/Fields/FieldClasses.h"
#include "Tests/Runtime/Scripting/Fields/FieldTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <map>

using namespace FieldFixtures;

namespace
{
// The file's objects answered by the ids of live objects standing in for them.
class MappedIdentifiers : public TranslatingBridge
{
public:
    // Keys are path ids inside the file and values are instance ids of live objects. A test must
    // add the script asset's path before a read that has to resolve it.
    std::map<int64_t, InstanceID> local;
    InstanceID Translate(const LocalSerializedObjectIdentifier& identifier) override
    {
        // A reference resolves only when it points into the same file (file id 0) and its path is
        // mapped. Anything else answers 0, so with only path 1 mapped, path 2 or a path in another
        // file yields no object.
        auto found = local.find(identifier.m_PathID);
        return identifier.m_FileID == 0 && found != local.end() ? found->second : 0;
    }
};

// The class is set right after creation, so callers can use Instance() at once. The caller owns
// the result and passes it to Keep for destruction.
ScriptBehaviour* NewBehaviour(ScriptClass klass)
{
    auto* behaviour = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetClass(klass, nullptr);
    return behaviour;
}

// Holds the file machinery, the id mapping and the list of objects to destroy, so each test only
// has to fill a behaviour, build an image and compare.
class ScriptDataFileTest : public ScriptFieldTest
{
protected:
    void SetUp() override { m_Files.SetUp(); }
    void TearDown() override
    {
        // The file support is shut down before the objects go. They are then destroyed in the
        // order they were kept, which puts a script asset ahead of the behaviours made after it.
        m_Files.TearDown();
        for (Object* object : m_Objects)
            DestroyObjectNow(object);
    }
    // Registers an object for destruction in TearDown and hands it back with its own type, so
    // creation can be wrapped in place. Keep an object once only, and don't destroy it elsewhere,
    // or TearDown would destroy it again.
    template <class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }
    // Call this before NewBehaviour for the same class: the tests expect the behaviour's script id
    // to be that of the asset made here.
    ScriptAsset* ScriptFor(ScriptClass klass) { return Keep(ScriptAsset::CreateForClass(klass)); }

    // The script asset at path 1, the behaviour at path 2.
    std::vector<uint8_t> Build(ScriptAsset& script, ScriptBehaviour& behaviour, uint32_t version, bool big, bool trees)
    {
        // The paths are requested explicitly and checked, because the tests read the behaviour by
        // path 2 and map the script by path 1. The behaviour is tied to its script by instance id.
        // A failed build yields an empty image and records the builder's error, but still returns
        // to the caller.
        ObjectFileBuilder builder(version, big, trees);
        EXPECT_EQ(builder.AddObject(script, 1), 1);
        EXPECT_EQ(builder.AddScriptObject(behaviour, script.GetInstanceID(), 2), 2);
        std::string error;
        std::vector<uint8_t> image = builder.Build(&error);
        EXPECT_FALSE(image.empty()) << error;
        return image;
    }

    // Another fixture used as a plain member rather than as a base class. TestBody is pure virtual
    // in the test framework, so it needs an empty body before the type can be instantiated, and
    // the using lines make the fixture's members reachable from the tests.
    struct Files : SerializedFileTest
    {
        void TestBody() override {}
        using SerializedFileTest::SetUp;
        using SerializedFileTest::TearDown;
        using SerializedFileTest::Open;
        using SerializedFileTest::Publish;
        using SerializedFileTest::file;
    } m_Files;
    // Every object made by a test, each held once, in creation order.
    std::vector<Object*> m_Objects;
    MappedIdentifiers m_Bridge;
};
} // namespace

namespace
{
// Gives the fields distinct values that differ from zero, so a field that is skipped or read at
// the wrong offset changes the result. Several also expose a missed byte swap: -2 is 0xFFFE as a
// short and would come back as 0xFEFF, which is -257.
void FillAllKinds(rt::Object* object)
{
    auto* s = rt::CastObject<AllKinds>(object);
    s->flag = true;
    s->shortValue = -2;
    // Too large for 32 bits, so losing or exchanging the upper half would show.
    s->bigNumber = 1234567890123;
    s->precise = 0.125;
    s->text = Ref<String>(ScriptApi::NewStringUtf8("scene text"));
    s->matrix.m03 = 9;
    s->packed = Color32{1, 2, 3, 4};
    s->tint = Color{0.5f, 0.25f, 1, 1};
    s->layers.m_Mask = 0x10001;
    s->mode = IntEnum::B;
    s->bytes = MakeArray<uint8_t>({5, 6, 7});
    s->texts = MakeArray<Ref<String>>({Ref<String>(ScriptApi::NewStringUtf8("one"))});
    s->path = rt::New<sys::List<Vector3>>();
    s->path->Add(Vector3(1, 2, 3));
}

// The managed wrappers hold their data in native objects, so the values are set through Native().
// Each wrapper has to be created before its native side can be filled.
void FillEngineBacked(rt::Object* object)
{
    auto* s = rt::CastObject<EngineBacked>(object);
    s->curve = NewWrapper<OlvexEngine::AnimationCurve>();
    s->curve->Native()->AddKey(Keyframe(0.5f, 2.0f));
    s->gradient = NewWrapper<OlvexEngine::Gradient>();
    s->gradient->Native()->m_Keys[0] = PackedColor32(10, 20, 30, 40);
    s->gradient->Native()->m_ColorTime[1] = 1234;
    s->style = NewWrapper<OlvexEngine::GUIStyle>();
    s->style->Native()->m_Name = "label";
    // A state other than the first, so the states before it must be read with the right size for
    // this colour to land in place.
    s->style->Native()->m_States[2].m_TextColor = ColorRGBA(0.5f, 0.25f, 0.125f, 1);
    s->style->Native()->m_Margin = RectOffset{1, -2, 3, -4};
    s->style->Native()->m_WordWrap = true;
    s->style->Native()->m_ContentOffset = Vector2f(3, 4);
    s->offsets = MakeArray<Ref<OlvexEngine::RectOffset>>({NewWrapper<OlvexEngine::RectOffset>()});
    *(*s->offsets)[0]->Native() = RectOffset{7, 8, 9, 10};
}
} // namespace

TEST_F(ScriptDataFileTest, ScriptFieldsReadBackEqualFromEitherByteOrderWithAndWithoutTrees)
{
    struct Case
    {
        const char* name;
        ScriptClass klass;
        void (*fill)(rt::Object*);
    };
    for (const Case& c : {Case{"every plain kind", AllKinds::StaticClass(), &FillAllKinds},
                          Case{"engine-backed values", EngineBacked::StaticClass(), &FillEngineBacked}})
    {
        ScriptAsset* script = ScriptFor(c.klass);
        ScriptBehaviour* source = Keep(NewBehaviour(c.klass));
        ASSERT_EQ(source->ScriptID(), script->GetInstanceID());
        c.fill(source->Instance());
        // Both sides are compared as the bytes of their managed fields, which covers every written
        // field without listing them. The same writer produces both, so the file's byte order
        // plays no part in the comparison.
        const Bytes expected = WriteManagedFields(source->Instance());
        m_Bridge.local[1] = script->GetInstanceID();

        for (const auto& [big, trees] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}})
        {
            SCOPED_TRACE(std::string(c.name) + (big ? ", big-endian" : ", little-endian") +
                         (trees ? ", trees" : ", no trees"));
            ASSERT_EQ(0, m_Files.Open(Build(*script, *source, 15, big, trees)));
            // A new behaviour for each combination, so no value can be left over from the previous
            // read.
            ScriptBehaviour* read = Keep(NewBehaviour(c.klass));
            const TypeTree* tree = nullptr;
            bool converted = false;
            // Created after the file is opened, so it is there to collect what the object read
            // reports.
            EntryLog log;
            m_Files.file->ReadObject(2, 1, true, &tree, &converted, *read);
            EXPECT_EQ(converted, trees); // a script's stored tree is never compared: it converts
            EXPECT_EQ(log.entries.size(), 0u) << (log.entries.empty() ? "" : log.entries[0].message);
            ASSERT_TRUE(read->HasInstance());
            EXPECT_EQ(WriteManagedFields(read->Instance()), expected);
        }
    }
}

TEST_F(ScriptDataFileTest, AnOlderLayoutOfTheScriptLoadsThroughTheConvertingRead)
{
    // Both script assets exist at once: the file is built with the old one, while the mapping
    // answers with the new one.
    ScriptAsset* oldScript = ScriptFor(OldLayout::StaticClass());
    ScriptAsset* newScript = ScriptFor(NewLayout::StaticClass());
    ScriptBehaviour* source = Keep(NewBehaviour(OldLayout::StaticClass()));
    auto* o = rt::CastObject<OldLayout>(source->Instance());
    o->asFloat = 3;
    o->asVector = Vector2(4, 5);
    o->asFloats = MakeArray<int32_t>({1, 2});
    // The script asset now names the new class: its path answers the new script.
    m_Bridge.local[1] = newScript->GetInstanceID();
    for (bool big : {false, true})
    {
        // Only the byte order varies. The trees stay on, because the stored tree is what describes
        // the old layout to the reader.
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        ASSERT_EQ(0, m_Files.Open(Build(*oldScript, *source, 15, big, true)));
        ScriptBehaviour* read = Keep(NewBehaviour(NewLayout::StaticClass()));
        auto* n = rt::CastObject<NewLayout>(read->Instance());
        // The old field is a Vector2 and has no z. Setting z to 6 beforehand shows that the
        // converting read leaves a member the file lacks untouched, giving (4, 5, 6).
        n->asVector = Vector3(0, 0, 6);
        const TypeTree* tree = nullptr;
        bool converted = false;
        m_Files.file->ReadObject(2, 1, true, &tree, &converted, *read);
        EXPECT_TRUE(converted);
        // The read must fill the existing instance instead of replacing it. The checks below go
        // through n and would otherwise look at the wrong object.
        ASSERT_EQ(rt::CastObject<NewLayout>(read->Instance()), n);
        EXPECT_EQ(n->asFloat, 3.0f);
        EXPECT_EQ(n->asVector.x, 4.0f);
        EXPECT_EQ(n->asVector.y, 5.0f);
        EXPECT_EQ(n->asVector.z, 6.0f);
        ASSERT_TRUE(n->asFloats);
        // The array elements convert one by one: the stored integer 2 becomes 2.0f.
        EXPECT_EQ((*n->asFloats)[1], 2.0f);
    }
}

// A scene file that holds a script asset and a behaviour of its class, loaded whole on the
// loading thread's path: the behaviour's shell is made while the script asset is still in the
// loading table (not yet among the loaded objects), and must take its class from it.
TEST_F(ScriptDataFileTest, ABehaviourLoadedWithItsScriptFromOneFileRunsThatScript)
{
    ScriptAsset* script = ScriptFor(AllKinds::StaticClass());
    ScriptBehaviour* source = Keep(NewBehaviour(AllKinds::StaticClass()));
    FillAllKinds(source->Instance());
    const Bytes expected = WriteManagedFields(source->Instance());
    m_Files.Publish(Build(*script, *source, 15, false, true));

    CreatePersistentManager();
    std::vector<int64_t> locals;
    std::vector<InstanceID> ids;
    EntryLog log;
    // A false result means success here. The ids come back in file order, script first, which the
    // indexes below rely on.
    ASSERT_FALSE(GetPersistentManager().LoadFileCompletelyThreaded("mem:/file", locals, ids, -1, 1, nullptr));
    ASSERT_EQ(locals, (std::vector<int64_t>{1, 2}));
    // Must run before the lookups: until integration the objects are not among the loaded ones.
    GetPersistentManager().IntegrateAllThreadedObjects();
    auto* read = dynamic_cast<ScriptBehaviour*>(FindLoadedObject(ids[1]));
    ASSERT_NE(read, nullptr);
    Keep(FindLoadedObject(ids[0]));
    Keep(read);
    for (const LoggedEntry& entry : log.entries)
        ADD_FAILURE() << "reported: " << entry.message;
    // The script must be the asset loaded from this file. The live `script` has the same class but
    // another id, so picking an asset by class alone could fail this check.
    EXPECT_EQ(read->ScriptID(), ids[0]);
    EXPECT_EQ(read->GetScriptClass(), AllKinds::StaticClass());
    ASSERT_TRUE(read->HasInstance());
    EXPECT_EQ(WriteManagedFields(read->Instance()), expected);
    DestroyPersistentManager();
}
