// The animation-binding registry: which fields of a type tree are bindable, how float and
// object-reference keys bind (active flags, Animator parameters, component fields, handlers),
// and how bound slots read and write.

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <cstring>

namespace
{
// Gives tests a live registry whose handler table is put back afterwards. The handlers registered
// here are locals of a test, so without the restore the table would keep pointers to dead stack
// objects for whichever test runs next.
class BindingRegistry : public AnimationFixture
{
protected:
    void SetUp() override
    {
        AnimationFixture::SetUp();
        // The registry is a single shared instance and may already exist. madeRegistry records
        // whether this fixture created it, so that TearDown destroys only its own.
        if (AnimationBindingRegistryInstance() == nullptr)
        {
            CreateAnimationBindingRegistry();
            madeRegistry = true;
        }
        registry = AnimationBindingRegistryInstance();
        // Only the pointers are copied, not the handlers. sizeof covers the whole array because
        // savedHandlers is an array member, so its length must stay tied to kHandlerCount.
        std::memcpy(savedHandlers, registry->handlers, sizeof(savedHandlers));
    }
    void TearDown() override
    {
        // The restore has to come before the destroy below, because registry may point to freed
        // memory after that.
        std::memcpy(registry->handlers, savedHandlers, sizeof(savedHandlers));
        if (madeRegistry)
            DestroyAnimationBindingRegistry();
        AnimationFixture::TearDown();
    }

    AnimationBindingRegistry* registry = nullptr;
    IAnimationBinding* savedHandlers[AnimationBindingRegistry::kHandlerCount] = {};
    bool madeRegistry = false;
};

// ------------------------------------------------------------------------------------ field tables

struct FieldSpec
{
    int parent; // index into the specs, -1 for the root
    const char* name;
    const char* type;
    // -1 means that Grow sets no offset on the node. Script offsets are negative too, but never
    // equal -1 here.
    int32_t offset;
    uint32_t meta;
};

// Nodes must be given parents first, in depth-first order.
void Grow(TypeTree& tree, const std::vector<FieldSpec>& specs)
{
    std::vector<TypeTreeIterator> made;
    for (const FieldSpec& spec : specs)
    {
        // A parent index refers to a node already pushed to made, so a child listed before its
        // parent would read past the end of the vector.
        TypeTreeIterator parent = spec.parent < 0 ? tree.Root() : made[static_cast<size_t>(spec.parent)];
        TypeTreeIterator node = tree.AddChildNode(parent);
        tree.SetName(node, spec.name);
        tree.SetTypeName(node, spec.type);
        tree.Node(node.Index()).m_MetaFlag = spec.meta;
        // The test is for exactly -1 and not for any negative value: kScript | 4 is negative as an
        // int32_t but is a real offset and must be stored.
        if (spec.offset != -1)
            tree.SetByteOffset(node, spec.offset);
        made.push_back(node);
    }
}

// The top bit of an offset marks a field that lives in the script instance instead of the native
// object. The remaining bits are the offset itself, so kScript | 4 means byte 4 of the instance.
const int32_t kScript = static_cast<int32_t>(0x80000000u);

// The order matters: x, y and z name their parent by index 7, which is m_Offset. Inserting a row
// above it means changing those three indices as well.
const std::vector<FieldSpec> kFields = {
    {-1, "m_Speed", "float", 8, 0},
    {-1, "m_On", "bool", 12, 0},
    {-1, "m_Raw", "UInt8", 13, 0},          // a number, not a flag
    {-1, "m_Flag", "UInt8", 14, 0x100},     // a flag byte
    {-1, "m_Hidden", "float", 15, 0x800000}, // never bindable
    {-1, "m_Loose", "float", -1, 0},        // no offset
    {-1, "m_Count", "int", 20, 0},
    {-1, "m_Offset", "Vector3f", 24, 0},
    {7, "x", "float", 24, 0},
    {7, "y", "float", 28, 0},
    {7, "z", "float", 32, 0x800000},
    {-1, "m_Managed", "float", kScript | 4, 0},
    {-1, "m_ManagedOn", "UInt8", kScript | 6, 0x100},
};

// With a null script class the builder takes only fields without the script bit. Nested fields are
// entered under the hash of their dotted path, and a bool or flagged UInt8 gets the bool kind
// while a float gets the float kind.
TEST_F(BindingRegistry, ANativeTableHoldsFloatAndFlagFieldsWithOffsetsSortedByHash)
{
    TypeTree tree(kMemAnimation);
    Grow(tree, kFields);
    FieldBindingTable* table = BuildFieldBindingTable(tree, nullptr, 77);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->classID, 77);
    struct Expected
    {
        const char* path;
        int32_t offset;
        int32_t kind;
    } expected[] = {{"m_Speed", 8, kBoundFloatField},
                    {"m_On", 12, kBoundBoolField},
                    {"m_Flag", 14, kBoundBoolField},
                    {"m_Offset.x", 24, kBoundFloatField},
                    {"m_Offset.y", 28, kBoundFloatField}};
    // Of the 13 specs, eight drop out: the unflagged byte, the two with meta 0x800000, the one
    // without an offset, the int, the Vector3f node itself and the two script fields.
    ASSERT_EQ(table->count, 5);
    for (const Expected& e : expected)
    {
        const FieldBindingTable::Entry* entry = table->Find(ZlibCrc(e.path));
        ASSERT_NE(entry, nullptr) << e.path;
        EXPECT_EQ(entry->offset, e.offset) << e.path;
        EXPECT_EQ(entry->kind, e.kind) << e.path;
        EXPECT_EQ(entry->referencedClassID, -1) << e.path;
    }
    // The bare "x" checks that a child is not also entered under its leaf name, and "m_Offset.w"
    // that a path missing from the tree is not found.
    for (const char* absent : {"m_Raw", "m_Hidden", "m_Loose", "m_Count", "m_Offset", "m_Offset.z", "m_Managed",
                               "x", "m_Offset.w"})
        EXPECT_EQ(table->Find(ZlibCrc(absent)), nullptr) << absent;
    // The comparison is strict, so two entries with the same hash would fail here as well as a
    // wrong order.
    for (int i = 1; i < table->count; ++i)
        EXPECT_LT(table->entries[i - 1].hash, table->entries[i].hash);
    FreeFieldBindingTable(table);
}

// Passing a script class turns the selection round: the same tree now yields only the two fields
// that carry the script bit, and the eleven native specs are left out.
TEST_F(BindingRegistry, AScriptTableHoldsOnlyScriptFieldsWithTheirOffsetsUnmarked)
{
    TypeTree tree(kMemAnimation);
    Grow(tree, kFields);
    // Any class serves: none of the tree's names is one of its fields.
    ScriptClass klass = ScriptApi::EngineClassByName("Object", true);
    ASSERT_NE(klass, nullptr);
    FieldBindingTable* table = BuildFieldBindingTable(tree, klass, kClassID_ScriptBehaviour);
    ASSERT_EQ(table->count, 2);
    const FieldBindingTable::Entry* speed = table->Find(ZlibCrc("m_Managed"));
    const FieldBindingTable::Entry* on = table->Find(ZlibCrc("m_ManagedOn"));
    ASSERT_NE(speed, nullptr);
    ASSERT_NE(on, nullptr);
    // The script bit is stripped when the entry is made: kScript | 4 is stored as 4, which can be
    // added directly to the address of the instance.
    EXPECT_EQ(speed->offset, 4);
    EXPECT_EQ(speed->kind, kBoundFloatField);
    EXPECT_EQ(on->offset, 6);
    EXPECT_EQ(on->kind, kBoundBoolField);
    FreeFieldBindingTable(table);
}

// ------------------------------------------------------------------------------- binding and slots

TEST_F(BindingRegistry, TheActiveFlagBindsBelowTheRootAndSwitchesAroundAThousandth)
{
    GameObject& root = Make("root");
    GameObject& arm = Make("arm", &root);
    BoundValueSlot slot;
    // The return value and slot.kind answer different questions. The first is the type of the
    // value (bool), the second is how the slot reaches it (the active flag of a game object).
    EXPECT_EQ(registry->BindFloatKey(FloatCurveKey("arm", kClassID_GameObject, "m_IsActive"), TransformOf(arm), slot),
              kBoundValueBool);
    EXPECT_EQ(slot.kind, kBoundActiveFlag);
    EXPECT_EQ(slot.target, &arm);
    struct Step
    {
        float value;
        bool active;
    } steps[] = {{0.0005f, false}, {-0.002f, true}, {0.001f, false}, {0.0011f, true}, {-0.0005f, false}};
    // A value counts as on when its magnitude is above 0.001. So -0.002 switches on, while 0.001
    // itself and -0.0005 switch off. The steps alternate, so each one after the first has to flip
    // the flag.
    for (const Step& step : steps)
    {
        EXPECT_FALSE(slot.SetFloat(step.value)) << "the active flag never reports a change";
        EXPECT_EQ(arm.IsActive(), step.active) << step.value;
        // Reading gives the state as 1 or 0 and not the number written: after 0.0011 it returns 1.
        EXPECT_EQ(slot.GetFloat(), step.active ? 1.0f : 0.0f);
    }

    // The Animator's own game object (path 0) is never bound, nor another attribute.
    BoundValueSlot own;
    // A stale kind is planted to show that a failed bind resets the slot instead of leaving what
    // was there.
    own.kind = kBoundFloatField;
    EXPECT_EQ(registry->BindFloatKey(FloatCurveKey("", kClassID_GameObject, "m_IsActive"), TransformOf(root), own),
              kBoundValueUnbound);
    EXPECT_EQ(own.kind, kBoundNone);
    EXPECT_EQ(own.target, nullptr);
    EXPECT_EQ(registry->BindFloatKey(FloatCurveKey("arm", kClassID_GameObject, "m_Layer"), TransformOf(arm), own),
              kBoundValueUnbound);
    EXPECT_TRUE(root.IsActive());
}

// An Animator parameter is the case where the returned type and the slot disagree: the key is
// reported as a float although the slot has no target. Callers can't take a type other than
// unbound as proof that the slot can be written.
TEST_F(BindingRegistry, AnimatorParametersReportFloatAndStayUnbound)
{
    GameObject& root = Make("root");
    BoundValueSlot slot;
    EXPECT_EQ(registry->BindFloatKey(FloatCurveKey("", kClassID_Animator, "Speed"), TransformOf(root), slot),
              kBoundValueFloat);
    EXPECT_EQ(slot.kind, kBoundNone);
    EXPECT_EQ(slot.target, nullptr);
}

TEST_F(BindingRegistry, ComponentFieldsBindThroughTheClassTable)
{
    GameObject& go = Make("seen");
    auto* camera = static_cast<Camera*>(Add(go, kClassID_Camera));
    // A known depth makes the later read checkable and lets the write of 1.0 count as no change.
    camera->SetDepth(1.0f);
    struct Case
    {
        int classID;
        const char* attribute;
        int32_t type;
    } cases[] = {
        {kClassID_Camera, "m_Depth", kBoundValueFloat},
        {kClassID_Behaviour, "m_Enabled", kBoundValueBool}, // the first component derived from the class
        {kClassID_Camera, "m_BackGroundColor.g", kBoundValueFloat},
        {kClassID_Camera, "m_TargetTexture", kBoundValueUnbound}, // a reference is not a float
        {kClassID_Camera, "m_NoSuchField", kBoundValueUnbound},
        {kClassID_Light, "m_Intensity", kBoundValueUnbound}, // no such component
    };
    for (const Case& c : cases)
    {
        BoundValueSlot slot;
        EXPECT_EQ(registry->BindFloatKey(FloatCurveKey("", c.classID, c.attribute), TransformOf(go), slot), c.type)
            << c.attribute;
        // The target is the component found on the object, even when the key names a base class:
        // the Behaviour key ends up at the camera.
        EXPECT_EQ(slot.target, c.type == kBoundValueUnbound ? nullptr : camera) << c.attribute;
    }
    // The registry keeps the field table it built under the class id. The table stays in the
    // registry, so the test must not free it.
    ASSERT_NE(registry->classTables[kClassID_Camera], nullptr);

    BoundValueSlot depth;
    ASSERT_EQ(registry->BindFloatKey(FloatCurveKey("", kClassID_Camera, "m_Depth"), TransformOf(go), depth),
              kBoundValueFloat);
    EXPECT_EQ(depth.GetFloat(), 1.0f);
    // For component fields SetFloat reports whether the stored value changed. Binding sets rely on
    // that result to decide which targets to notify.
    EXPECT_FALSE(depth.SetFloat(1.0f)) << "the value it holds";
    EXPECT_TRUE(depth.SetFloat(2.5f));
    EXPECT_EQ(camera->GetDepth(), 2.5f);

    BoundValueSlot enabled;
    ASSERT_EQ(registry->BindFloatKey(FloatCurveKey("", kClassID_Camera, "m_Enabled"), TransformOf(go), enabled),
              kBoundValueBool);
    EXPECT_EQ(enabled.GetFloat(), 1.0f);
    // A bool field compares after conversion to on or off. 0.5 means on, so it is no change here,
    // but it is one below, after 0 has switched the field off.
    EXPECT_FALSE(enabled.SetFloat(0.5f)) << "already on";
    EXPECT_TRUE(enabled.SetFloat(0.0f));
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_TRUE(enabled.SetFloat(0.5f));
    EXPECT_TRUE(camera->GetEnabled());

    // Object keys bind only through handlers and script fields.
    CurveBindingKey reference = FloatCurveKey("", kClassID_Camera, "m_TargetTexture");
    reference.isObjectReference = 1;
    BoundValueSlot slot;
    EXPECT_EQ(registry->BindObjectKey(reference, TransformOf(go), slot), kBoundValueUnbound);
}

} // namespace

namespace BindingFixtures
{
// A script with one float field that a curve drives.
class Swinging : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Swinging, OlvexEngine::ScriptBehaviour)
public:
    float swing = 0.0f;
};
} // namespace BindingFixtures
// The string given here is the name under which the field is bound. The curve key in the test
// below must use the same string, or it stays unbound.
OLX_REGISTER(BindingFixtures::Swinging, "", "Assembly - Game.dll") { c.field("swing", &BindingFixtures::Swinging::swing); }

namespace
{
// Follows a script field from the key to the slot. The field is read and written through the slot
// and compared with the instance's own member, which proves that the slot points into the live
// instance and not at a copy.
TEST_F(BindingRegistry, AFloatFieldOfAScriptBindsThroughItsTypeTreeOffset)
{
    ScriptClass klass = BindingFixtures::Swinging::StaticClass();
    ASSERT_NE(klass, nullptr);
    ScriptAsset* script = ScriptAsset::CreateForClass(klass);
    ASSERT_NE(script, nullptr);
    GameObject& go = Make("swinging");
    ScriptBehaviour* behaviour = AddScript(go, klass);
    auto* instance = rt::CastObject<BindingFixtures::Swinging>(behaviour->Instance());
    ASSERT_NE(instance, nullptr);
    instance->swing = 0.5f;

    CurveBindingKey key = FloatCurveKey("", kClassID_ScriptBehaviour, "swing");
    // Script components share one class id, so the key also needs the instance id of the script
    // asset to tell which script's fields are meant.
    key.script = script->GetInstanceID();
    BoundValueSlot slot;
    EXPECT_EQ(registry->BindFloatKey(key, TransformOf(go), slot), kBoundValueFloat);
    EXPECT_EQ(slot.GetFloat(), 0.5f);
    EXPECT_TRUE(slot.SetFloat(0.75f));
    EXPECT_EQ(instance->swing, 0.75f) << "the curve writes the script's own field";
    // The asset was created directly by this test, so the test destroys it. The slot is not used
    // after this point.
    DestroyObjectNow(script);
}

TEST_F(BindingRegistry, AScriptKeyWithoutItsScriptStaysUnbound)
{
    GameObject& go = Make("scripted");
    Add(go, kClassID_Camera);
    CurveBindingKey key = FloatCurveKey("", kClassID_ScriptBehaviour, "m_Speed");
    // The id belongs to an existing object of the wrong type, so this covers a script reference
    // that resolves but is no script, and not merely an unknown id.
    key.script = go.GetInstanceID(); // not a script asset
    BoundValueSlot slot;
    EXPECT_EQ(registry->BindFloatKey(key, TransformOf(go), slot), kBoundValueUnbound);
    // The same key and slot then go through the object path, which has to refuse them in the same
    // way and leave the slot empty.
    key.isObjectReference = 1;
    EXPECT_EQ(registry->BindObjectKey(key, TransformOf(go), slot), kBoundValueUnbound);
    EXPECT_EQ(slot.kind, kBoundNone);
}

// Serves floats of its own store; refuses attribute 0.
class StoreBinding : public IAnimationBinding
{
public:
    // The answer is the value type that BindValue reports for a key it accepts. The registry hands
    // it on to the caller unchanged.
    explicit StoreBinding(int32_t answer) : m_Answer(answer) {}
    // head is the pointer that BindValue stored in the slot, here the address of value. The
    // handler must therefore outlive every slot bound through it.
    float GetFloatValue(const BoundValueSlot& slot) override { return *static_cast<float*>(slot.head); }
    void SetFloatValue(const BoundValueSlot& slot, float value) override { *static_cast<float*>(slot.head) = value; }
    void SetObjectValue(const BoundValueSlot&, int32_t instanceID) override { object = instanceID; }
    int32_t GetObjectValue(const BoundValueSlot&) override { return object; }
    bool ParseAttribute(const char*, bool, CurveBindingKey&) override { return false; }
    // The target is recorded before the attribute is checked, so bound shows that the handler was
    // asked even if it then refused. A null bound means that it was never called.
    int32_t BindValue(Object& target, const CurveBindingKey& key, void*& head) override
    {
        bound = &target;
        if (key.attribute == 0)
            return kBoundValueUnbound;
        head = &value;
        return m_Answer;
    }
    float value = 0.25f;
    int32_t object = 0;
    Object* bound = nullptr;

private:
    int32_t m_Answer;
};

TEST_F(BindingRegistry, HandlersServeTheirCustomTypeAndALaterRegistrationReplacesTheEarlier)
{
    GameObject& go = Make("handled");
    auto* camera = static_cast<Camera*>(Add(go, kClassID_Camera));
    StoreBinding first(kBoundValueFloat), second(kBoundValueFloat);
    // Handlers are looked up by custom type, here 22. Registering a second one under the same
    // number also succeeds and takes over the place, as the null first.bound shows below.
    ASSERT_TRUE(RegisterAnimationBinding(*registry, kClassID_Camera, 22, &first));
    ASSERT_TRUE(RegisterAnimationBinding(*registry, kClassID_Camera, 22, &second));
    // The second value is the attribute, non-zero so that the handler accepts it, and the fifth is
    // the custom type that selects the handler.
    CurveBindingKey key{0, 7, 0, kClassID_Camera, 22, 0};
    BoundValueSlot slot;
    EXPECT_EQ(registry->BindFloatKey(key, TransformOf(go), slot), kBoundValueFloat);
    EXPECT_EQ(first.bound, nullptr);
    EXPECT_EQ(second.bound, camera);
    // A slot served by a handler carries the custom type number as its kind, in the same field
    // that holds kinds such as kBoundActiveFlag.
    EXPECT_EQ(slot.kind, 22);
    EXPECT_EQ(slot.handler, &second);
    EXPECT_EQ(slot.target, camera);
    EXPECT_EQ(slot.GetFloat(), 0.25f);
    // The result is false although the value goes from 0.25 to 0.75, so a changed handler value
    // can't be detected from the return value.
    EXPECT_FALSE(slot.SetFloat(0.75f)) << "handler-served values report no change";
    EXPECT_EQ(second.value, 0.75f);

    key.isObjectReference = 1;
    BoundValueSlot reference;
    // The result is float even for an object key, because it is simply the answer that the handler
    // was constructed with.
    EXPECT_EQ(registry->BindObjectKey(key, TransformOf(go), reference), kBoundValueFloat);
    EXPECT_FALSE(reference.SetObject(42));
    EXPECT_EQ(reference.GetObject(), 42);

    // The handler refuses, no handler is registered, or no component derives from the class.
    struct Case
    {
        CurveBindingKey key;
    } refused[] = {{{0, 0, 0, kClassID_Camera, 22, 0}},
                   {{0, 7, 0, kClassID_Camera, 9, 0}},
                   {{0, 7, 0, kClassID_Light, 22, 0}}};
    for (const Case& c : refused)
    {
        BoundValueSlot none;
        EXPECT_EQ(registry->BindFloatKey(c.key, TransformOf(go), none), kBoundValueUnbound);
        // After a refusal neither the kind nor the handler may remain, even if the handler was
        // found and only BindValue said no.
        EXPECT_EQ(none.kind, kBoundNone);
        EXPECT_EQ(none.handler, nullptr);
    }
}
} // namespace
