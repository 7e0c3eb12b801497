// Transforms through the managed API: children and their bounds, parents, look-at, point and
// direction conversions, the Euler, Translate and Rotate helpers, and child enumeration.

#include "Runtime/EngineAPI/Objects/RectTransformApi.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

#include <cmath>


namespace ObjectTests
{
namespace
{
::testing::AssertionResult Near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    // Each axis is compared by itself and a difference equal to the tolerance still passes. A NaN
    // makes its comparison false, so it ends in the failure below, with both vectors printed.
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Equal rotations up to the sign of the quaternion.
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b)
{
    // For unit quaternions the dot product is 1 for equal ones and -1 for opposite ones, and both
    // describe the same rotation. A quarter turn against no turn gives about 0.707 and fails. The
    // inputs must have unit length, or the comparison with 1 means nothing.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    if (std::fabs(std::fabs(dot) - 1.0f) <= 1e-5f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// Sine and cosine of 45 degrees, half the angle of a quarter turn, as a quaternion stores them.
const float kHalfRoot = std::sqrt(0.5f);
// A quarter turn about y: x becomes -z.
const Quaternion kQuarterAboutY{0.0f, kHalfRoot, 0.0f, kHalfRoot};

TEST_F(EngineObjectTest, ChildrenByIndexWithinBounds)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> first = MakeChild("first", parent);
    rt::Ref<GameObject> second = MakeChild("second", parent);
    rt::Ref<Transform> transform = parent->get_transform();
    ASSERT_EQ(transform->get_childCount(), 2);
    EXPECT_EQ(transform->GetChild(1).get(), second->get_transform().get());
    EXPECT_EQ(transform->Find(rt::NewStringUtf8("first")).get(), first->get_transform().get());
    EXPECT_TRUE(transform->FindChild(rt::NewStringUtf8("third")).is_null_ref());
    // With two children the valid indexes are 0 and 1, so these are the nearest values outside on
    // either side.
    for (int32_t index : {2, -1})
        EXPECT_EQ(RaisedBy([&] { transform->GetChild(index); }),
                  (Raised{"OlvexEngine.OlvexException", "Transform child out of bounds"}))
            << index;
}

TEST_F(EngineObjectTest, ReparentingToNullKeepsTheWorldPosition)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    parent->get_transform()->set_position(Vector3(10.0f, 0.0f, 0.0f));
    rt::Ref<Transform> transform = child->get_transform();
    // The parent is neither turned nor scaled, so the child's world position is the sum (10 + 1,
    // 2, 3) = (11, 2, 3).
    transform->set_localPosition(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(transform->get_parent().get(), parent->get_transform().get());

    transform->set_parentInternal(nullptr);
    EXPECT_TRUE(transform->get_parent().is_null_ref());
    EXPECT_TRUE(Near(transform->get_position(), Vector3(11.0f, 2.0f, 3.0f)));
    // Without a parent the local position is the world position, so the local value has to change
    // from (1, 2, 3) for the child to stay in place.
    EXPECT_TRUE(Near(transform->get_localPosition(), Vector3(11.0f, 2.0f, 3.0f)));
}

TEST_F(EngineObjectTest, PointsUnderAZeroScaleAxisAndLossyScale)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    // The zero on y has no inverse, so a plain division in the conversion from world to local
    // would give an infinity there.
    parent->get_transform()->set_localScale(Vector3(2.0f, 0.0f, 4.0f));
    rt::Ref<Transform> transform = child->get_transform();
    transform->set_localScale(Vector3(0.5f, 1.0f, 1.0f));

    // Each axis is divided by the parent's scale and then by the child's: x is 4 / 2 / 0.5 = 4 and
    // z is 8 / 4 / 1 = 2, while y is expected to be 0.
    const Vector3 local = transform->InverseTransformPoint(Vector3(4.0f, 5.0f, 8.0f));
    EXPECT_TRUE(std::isfinite(local.y));
    EXPECT_TRUE(Near(local, Vector3(4.0f, 0.0f, 2.0f))) << "the zero axis gives 0, not an infinity";
    // The way out multiplies instead: x is 1 * 0.5 * 2 = 1, y is 1 * 1 * 0 = 0 and z is 1 * 1 * 4
    // = 4. The lossy scale below is the same product of the two scales.
    EXPECT_TRUE(Near(transform->TransformPoint(1.0f, 1.0f, 1.0f), Vector3(1.0f, 0.0f, 4.0f)));
    EXPECT_TRUE(Near(transform->get_lossyScale(), Vector3(1.0f, 0.0f, 4.0f)));
}

TEST_F(EngineObjectTest, LookAtTurnsTheZAxisOntoTheTarget)
{
    rt::Ref<Transform> transform = MakeObject("eye")->get_transform();
    transform->set_position(Vector3(1.0f, 1.0f, 1.0f));
    // Starting from a turned transform makes the next check count: falling back to no rotation
    // would show as a difference.
    transform->set_rotation(kQuarterAboutY);

    // The target equals the position, so the direction has zero length and there is nothing to
    // turn towards.
    transform->LookAt(Vector3(1.0f, 1.0f, 1.0f));
    EXPECT_TRUE(SameRotation(transform->get_rotation(), kQuarterAboutY)) << "its own position changes nothing";

    // The target lies at (0, 0, 4) from the eye, so forward ends up on the world z axis and the
    // quarter turn is gone.
    transform->LookAt(Vector3(1.0f, 1.0f, 5.0f));
    EXPECT_TRUE(Near(transform->TransformDirection(Vector3(0.0f, 0.0f, 1.0f)), Vector3(0.0f, 0.0f, 1.0f)));

    // Forward parallel to up: no look basis, still the z axis onto the target.
    transform->LookAt(Vector3(1.0f, 9.0f, 1.0f), Vector3(0.0f, 1.0f, 0.0f));
    // The direction (0, 8, 0) is parallel to the given up vector, so their cross product is zero
    // and gives no side axis. Only the z axis is checked, because the turn around it is not
    // determined by the target.
    EXPECT_TRUE(Near(transform->TransformDirection(Vector3(0.0f, 0.0f, 1.0f)), Vector3(0.0f, 1.0f, 0.0f)));

    rt::Ref<Transform> target = MakeObject("target")->get_transform();
    target->set_position(Vector3(-4.0f, 1.0f, 1.0f));
    transform->LookAt(target);
    // From (1, 1, 1) to (-4, 1, 1) is (-5, 0, 0), which has the unit direction (-1, 0, 0).
    EXPECT_TRUE(Near(transform->TransformDirection(Vector3(0.0f, 0.0f, 1.0f)), Vector3(-1.0f, 0.0f, 0.0f)));
    // Only the engine object goes away here. The variable still refers to the managed wrapper, so
    // the next LookAt gets a reference that is not null but has no transform behind it.
    Object::DestroyImmediate(target->get_gameObject());
    const Quaternion before = transform->get_rotation();
    transform->LookAt(target);
    EXPECT_TRUE(SameRotation(transform->get_rotation(), before)) << "a destroyed target is ignored";
}

TEST_F(EngineObjectTest, TranslateAndRotateBySpace)
{
    rt::Ref<Transform> transform = MakeObject("mover")->get_transform();
    transform->set_rotation(kQuarterAboutY);
    transform->Translate(Vector3(1.0f, 0.0f, 0.0f), Space::World);
    EXPECT_TRUE(Near(transform->get_position(), Vector3(1.0f, 0.0f, 0.0f))) << "world: unchanged";
    // Without a space argument the move is along the transform's own axes. Its x axis points to -z
    // after the quarter turn, so (1, 0, 0) becomes (1, 0, -1).
    transform->Translate(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(transform->get_position(), Vector3(1.0f, 0.0f, -1.0f))) << "self: through the rotation";

    // A quarter turn about x, after (self) or before (world and any other value) the rotation.
    const Quaternion turn = Quaternion::Internal_FromEulerRad(Vector3(1.5707964f, 0.0f, 0.0f));
    struct Case
    {
        Space space;
        Quaternion expected;
    };
    // The order of the factors is what differs: in Self the new turn is the right factor, in World
    // the left one. The value 5 is no named space and is expected to act like World.
    const Case cases[] = {
        {Space::Self, Quaternion::op_Multiply(kQuarterAboutY, turn)},
        {Space::World, Quaternion::op_Multiply(turn, kQuarterAboutY)},
        {static_cast<Space>(5), Quaternion::op_Multiply(turn, kQuarterAboutY)},
    };
    for (const Case& c : cases)
    {
        // Rotate adds to the present rotation, so each case has to start again from the same one.
        transform->set_rotation(kQuarterAboutY);
        // The angles are in degrees here, while turn above was built from radians; 90 degrees is
        // 1.5707964.
        transform->Rotate(90.0f, 0.0f, 0.0f, c.space);
        EXPECT_TRUE(SameRotation(transform->get_rotation(), c.expected)) << static_cast<int>(c.space);
    }
    // Guards the table itself: if both products were the same rotation, the cases would pass
    // whichever order Rotate used.
    EXPECT_FALSE(SameRotation(cases[0].expected, cases[1].expected)) << "the cases tell the spaces apart";

    transform->set_eulerAngles(Vector3(0.0f, 90.0f, 0.0f));
    EXPECT_TRUE(SameRotation(transform->get_rotation(), kQuarterAboutY));
    // The looser tolerance is needed because the angles come back through a quaternion, and near
    // 90 neighbouring floats are already about 0.0000076 apart, close to the default tolerance of
    // 0.00001.
    EXPECT_TRUE(Near(transform->get_eulerAngles(), Vector3(0.0f, 90.0f, 0.0f), 1e-3f));
}

TEST_F(EngineObjectTest, ChangedFlagIsTheTransformsOwn)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    // Both flags are cleared first, so that nothing left from creating and parenting the objects
    // can satisfy the checks.
    parent->get_transform()->set_hasChanged(false);
    child->get_transform()->set_hasChanged(false);
    // Writing the flag by hand affects this transform alone, unlike a real move, which also
    // reaches the child.
    parent->get_transform()->set_hasChanged(true);
    EXPECT_TRUE(parent->get_transform()->get_hasChanged());
    EXPECT_FALSE(child->get_transform()->get_hasChanged());
    parent->get_transform()->set_localPosition(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(child->get_transform()->get_hasChanged()) << "a move marks the children";
}

TEST_F(EngineObjectTest, EnumerationSeesChildrenDestroyedDuringTheLoop)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    for (const char* name : {"a", "b", "c"})
        SetParent(MakeObject(name), parent);
    // The enumerator is created while there are still three children, before the loop removes two
    // of them.
    rt::Ref<TransformEnumerator> children = parent->get_transform()->GetEnumerator();
    std::vector<std::string> seen;
    while (children->MoveNext())
    {
        rt::Ref<Transform> child = rt::Cast<Transform>(children->get_Current().get());
        seen.push_back(rt::StringToUtf8(child->get_name().get()));
        if (seen.size() == 1)
        {
            // The last child goes first. Destroying index 1 before it would move c down to index
            // 1, and GetChild(2) would then raise the out of bounds exception.
            Object::DestroyImmediate(parent->get_transform()->GetChild(2)->get_gameObject());
            Object::DestroyImmediate(parent->get_transform()->GetChild(1)->get_gameObject());
        }
    }
    // MoveNext has to look at the present number of children. With the count of 3 kept from the
    // start, the loop would go on to index 1, which no longer exists.
    EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
    children->Reset();
    // One child is left, so after the reset there is exactly one successful step.
    EXPECT_TRUE(children->MoveNext());
    EXPECT_FALSE(children->MoveNext());
}

TEST_F(EngineObjectTest, SettingARectTransformsParentWarnsAndStillReparents)
{
    rt::Ref<GameObject> parent = MakeObject("canvas");
    rt::Ref<GameObject> plain = MakeObject("plain");
    rt::Ref<GameObject> rect = MakeObject("rect");
    // A game object keeps its transform as its first component, so index 0 is the native object
    // that the wrapper below is bound to.
    auto* rectNative = static_cast<::GameObject*>(rect->GetCachedPtr())->GetComponentAtIndex(0);
    // Bound before anything asked for the transform's wrapper.
    rt::Ref<Transform> rectWrapper = rt::New<OlvexEngine::RectTransform>();
    // Getting the same pointer back shows that this wrapper was taken as the transform's managed
    // object; otherwise the calls below would test some other one.
    ASSERT_EQ(BindManagedWrapper(rectWrapper.get(), rectNative), rectWrapper.get());

    EntryLog log;
    // The counter-check: an ordinary transform takes the same path through set_parent and logs
    // nothing, so the warning depends on the wrapper's class.
    plain->get_transform()->set_parent(parent->get_transform());
    EXPECT_TRUE(log.entries.empty());
    rectWrapper->set_parent(parent->get_transform());
    ASSERT_EQ(log.Count(kRectTransformParentWarning), 1);
    // The log was empty until now, so the front entry is the warning. It carries the id of the
    // transform that was moved, not that of the new parent.
    EXPECT_EQ(log.entries.front().instanceId, rectWrapper->GetInstanceID());
    EXPECT_EQ(rectWrapper->get_parent().get(), parent->get_transform().get());
}
} // namespace
} // namespace ObjectTests
