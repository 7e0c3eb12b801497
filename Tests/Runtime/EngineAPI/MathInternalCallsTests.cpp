// The natives behind the value types' maths, the layer names and the ads bridge, called through
// the registry by name (the wrappers' own tests use stand-ins for some of these names).

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/EngineAPI/Maths/MathTypes.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Runtime/EngineAPI/Calls/DeviceClassesCalls.h"
#include "Runtime/EngineAPI/Calls/GeometryCalls.h"
#include "Runtime/EngineAPI/Calls/MathTypesCalls.h"
#include "Runtime/EngineAPI/Calls/MathfCalls.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace OlvexEngine;
using OlvexEngine::Ray; // not the engine's own ray, which a test program may also see

// Registering before each lookup lets a test run alone or in any order, so registration has to
// tolerate being repeated within one process. A name that does not resolve is reported with its
// signature and null is still returned, because EXPECT_NE does not stop the caller.
template <class Sig>
Sig* Native(InternalCall<Sig> call)
{
    RegisterMathInternalCalls();
    Sig* native = rt::ResolveInternalCall(call);
    EXPECT_NE(native, nullptr) << call.signature;
    return native;
}

// Compares components, not rotations: q and -q describe the same turn but count as different here.
// A NaN in either operand makes the result false.
bool Near(const Quaternion& a, const Quaternion& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f &&
           std::fabs(a.w - b.w) < 1e-6f;
}

TEST(MathInternalCalls, QuaternionInverseSlerpAndEuler)
{
    auto inverse = Native(math_types_calls::QuaternionInverse);
    // The length is 2, so a true inverse would have w = 0.5. The native only negates x, y and z,
    // and w stays 2.
    Quaternion scaled{0.0f, 0.0f, 0.0f, 2.0f};
    EXPECT_TRUE(inverse(&scaled).Equals(rt::BoxValue(Quaternion{0.0f, 0.0f, 0.0f, 2.0f}))) << "no division by the norm";
    Quaternion q{0.1f, -0.2f, 0.3f, 0.9f};
    EXPECT_TRUE(inverse(&q).Equals(rt::BoxValue(Quaternion{-0.1f, 0.2f, -0.3f, 0.9f})));

    auto slerp = Native(math_types_calls::QuaternionSlerp);
    const float s = std::sqrt(0.5f);
    // The second rotation is a quarter turn about y, since s is both the sine and the cosine of 45
    // degrees.
    Quaternion a{0.0f, 0.0f, 0.0f, 1.0f}, b{0.0f, s, 0.0f, s};
    struct Case
    {
        float t;
        Quaternion expected;
    };
    const Case cases[] = {{1.5f, b}, {1.0f, b}, {-1.0f, a}, {0.0f, a}};
    for (const Case& c : cases)
        EXPECT_TRUE(Near(slerp(&a, &b, c.t), c.expected)) << "t is clamped into [0, 1]: " << c.t;

    auto vectorSlerp = Native(math_types_calls::Vector3Slerp);
    // The lengths differ (1 and 2) and t = 7 is clamped to 1, so the result must be the end vector
    // with its full length of 2.
    Vector3 from{1.0f, 0.0f, 0.0f}, to{0.0f, 2.0f, 0.0f};
    EXPECT_TRUE(vectorSlerp(&from, &to, 7.0f) == to);

    auto toEuler = Native(math_types_calls::ToEulerRad);
    Quaternion zero{0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(toEuler(&zero) == Vector3::Zero()) << "the zero quaternion reads as the identity";
    // Twice the quarter turn in every component, so its length is 2. Scaled back to length 1 it is
    // b again, which gives pi / 2 about y.
    Quaternion doubled{0.0f, 2.0f * s, 0.0f, 2.0f * s};
    const Vector3 quarter = toEuler(&doubled);
    EXPECT_NEAR(quarter.y, 1.5707964f, 1e-5f) << "normalised first";
    auto fromEuler = Native(math_types_calls::FromEulerRad);
    Vector3 euler{0.0f, 1.5707964f, 0.0f};
    EXPECT_TRUE(Near(fromEuler(&euler), b));
}

TEST(MathInternalCalls, GammaToLinearSpaceHasThreeRanges)
{
    auto gamma = Native(mathf_calls::GammaToLinearSpace);
    struct Case
    {
        float in, expected;
    };
    // The first input lies on the border and still belongs to the linear piece, 0.5 takes the
    // offset power curve, and 2.0, above one, takes a plain power of 2.2. The comparison is exact,
    // so the expected powers are computed in double and rounded to float once.
    const Case cases[] = {
        {0.04045f, 0.04045f / 12.92f},
        {0.5f, static_cast<float>(std::pow((0.5 + 0.055) / 1.055, 2.4))},
        {1.0f, 1.0f},
        {2.0f, static_cast<float>(std::pow(2.0, 2.2))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gamma(c.in), c.expected) << c.in;
}

TEST(MathInternalCalls, MatricesAndBoxes)
{
    auto invert = Native(geometry_calls::Invert);
    auto isIdentity = Native(geometry_calls::IsIdentity);
    auto trs = Native(geometry_calls::TRS);
    Vector3 position{1.0f, 2.0f, 3.0f}, scale{2.0f, 2.0f, 2.0f};
    Quaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    // Translation lands in the last column (m03 = 1) and scale on the diagonal (m00 = 2), because
    // the rotation is the identity.
    Matrix4x4 m = trs(&position, &identity, &scale);
    EXPECT_EQ(m.m03, 1.0f);
    EXPECT_EQ(m.m00, 2.0f);
    // Along x the matrix maps x to 2x + 1. The inverse is 0.5x - 0.5, which gives the two elements
    // checked below.
    Matrix4x4 inverse = Matrix4x4::Zero();
    EXPECT_EQ(invert(&m, &inverse), 1);
    EXPECT_EQ(inverse.m00, 0.5f);
    EXPECT_EQ(inverse.m03, -0.5f);
    // A matrix with determinant zero has no inverse. Only the return value reports that here; the
    // contents of the output are not checked.
    Matrix4x4 singular = Matrix4x4::Zero();
    EXPECT_EQ(invert(&singular, &inverse), 0);
    Matrix4x4 almost = Matrix4x4::Identity();
    almost.m12 = 0.000009f;
    EXPECT_EQ(isIdentity(&almost), 1) << "within 0.00001 per element";
    almost.m12 = 0.00002f;
    EXPECT_EQ(isIdentity(&almost), 0);

    auto contains = Native(geometry_calls::Contains);
    auto sqrDistance = Native(geometry_calls::SqrDistance);
    auto closest = Native(geometry_calls::ClosestPoint);
    auto intersect = Native(geometry_calls::IntersectRay);
    Bounds box;
    // Extents are half sizes: the box spans -1 to 1 in x, -2 to 2 in y and -3 to 3 in z.
    box.center = Vector3{0.0f, 0.0f, 0.0f};
    box.extents = Vector3{1.0f, 2.0f, 3.0f};
    struct Case
    {
        Vector3 point;
        bool inside;
        float sqrDistance;
        Vector3 closest;
    };
    // Outside points add up the squared overshoot per axis. (4, 0, 0) is 3 past the x face, giving
    // 9; (-2, 4, 0) is 1 past in x and 2 past in y, giving 1 + 4 = 5. The closest point clamps
    // each axis separately.
    const Case cases[] = {
        {{1.0f, 2.0f, 3.0f}, true, 0.0f, {1.0f, 2.0f, 3.0f}},  // on a corner: borders count
        {{0.0f, 0.0f, -3.0f}, true, 0.0f, {0.0f, 0.0f, -3.0f}}, // on a face
        {{4.0f, 0.0f, 0.0f}, false, 9.0f, {1.0f, 0.0f, 0.0f}},
        {{-2.0f, 4.0f, 0.0f}, false, 5.0f, {-1.0f, 2.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        // The cases are const and the natives take a plain pointer, so they get a copy.
        Vector3 point = c.point;
        EXPECT_EQ(contains(&box, &point) != 0, c.inside);
        EXPECT_EQ(sqrDistance(&box, &point), c.sqrDistance);
        EXPECT_TRUE(closest(&box, &point) == c.closest);
    }
    Ray toward;
    toward.origin = Vector3{-5.0f, 0.0f, 0.0f};
    toward.direction = Vector3{1.0f, 0.0f, 0.0f};
    // Starts at a value no hit can produce, so the 4 below (from x = -5 to the face at x = -1)
    // must have been written by the native.
    float distance = -1.0f;
    EXPECT_EQ(intersect(&toward, &box, &distance), 1);
    EXPECT_EQ(distance, 4.0f);
    Ray away = toward;
    away.direction = Vector3{-1.0f, 0.0f, 0.0f};
    EXPECT_EQ(intersect(&away, &box, &distance), 0) << "the box is behind the ray";
    Ray beside = toward;
    // The ray runs parallel to x at y = 5, above the top of the box at y = 2, so it never enters.
    beside.origin.y = 5.0f;
    EXPECT_EQ(intersect(&beside, &box, &distance), 0);
}

TEST(MathInternalCalls, LayersAndAds)
{
    EnsureScriptingEngine();
    RegisterMathInternalCalls();
    auto nameToLayer = Native(device_classes_calls::NameToLayer);
    // Asked before a tag manager is installed. The answer is -1 and not 0, because 0 is a valid
    // layer index.
    EXPECT_EQ(nameToLayer(rt::NewStringUtf8("Default")), -1) << "no tag manager: no layer has a name";

    TagManager* tags = NewEngineObject<TagManager>(2, kMemBaseObject);
    // Layers 8 and 9 set bits 0x100 and 0x200, which together make the 0x300 expected further
    // down.
    tags->RegisterLayer(8, "Cards");
    tags->RegisterLayer(9, "Chips");
    SetGameManagerAt(kTagManagerSlot, tags);
    auto names = [](std::initializer_list<const char*> list)
    {
        // The array is held by a Ref while the strings that fill it are being allocated.
        rt::Ref<rt::Array<rt::Ref<rt::String>>> array(rt::NewArray<rt::Ref<rt::String>>(static_cast<int32_t>(list.size())));
        int32_t i = 0;
        for (const char* name : list)
            array->Items()[i++] = rt::NewStringUtf8(name);
        return array;
    };
    // The value property by name, on a boxed mask, as reflection reaches it.
    rt::Object* boxed = rt::BoxValue(LayerMask{0x300});
    const rt::PropertyRecord* value = LayerMask::StaticClass()->FindProperty("value");
    ASSERT_NE(value, nullptr);
    sys::Exception* exception = nullptr;
    EXPECT_EQ(rt::Unbox<int32_t>(rt::InvokeMethod(value->getter, boxed, nullptr, &exception)), 0x300);
    int32_t set = 0x10;
    // Invocation takes an array of pointers to the argument values, so the setter receives the
    // address of the int and not the int itself.
    void* setArgs[] = {&set};
    rt::InvokeMethod(value->setter, boxed, setArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(rt::Unbox<LayerMask>(boxed).m_Mask, 0x10) << "the setter writes the boxed value";
    EXPECT_EQ(LayerMask::GetMask(names({})), 0);
    EXPECT_EQ(LayerMask::GetMask(names({"Default"})), 0) << "layer 0 adds nothing";
    EXPECT_EQ(LayerMask::GetMask(names({"Cards", "Chips"})), 0x300);
    // A name without a layer is skipped and does not spoil the bits of the names around it.
    EXPECT_EQ(LayerMask::GetMask(names({"Cards", "Nothing", "Default", "Chips"})), 0x300);
    EXPECT_EQ(rt::StringToUtf8(LayerMask::LayerToName(9).get()), "Chips");
    EXPECT_EQ(rt::StringToUtf8(LayerMask::LayerToName(20).get()), "") << "an unnamed layer";
    try
    {
        LayerMask::GetMask(rt::Ref<rt::Array<rt::Ref<rt::String>>>());
        ADD_FAILURE() << "a null array must raise";
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // The managed exception travels inside the C++ ManagedThrow; as returns non-null only when
        // it has the requested type.
        EXPECT_NE(thrown.as<sys::NullReferenceException>(), nullptr);
    }
    // The slot is cleared before the object is destroyed, so no later lookup can reach a dead tag
    // manager.
    SetGameManagerAt(kTagManagerSlot, nullptr);
    DestroyObjectNow(tags);

    auto canShowAds = Native(ads_calls::CanShowAds);
    auto show = Native(ads_calls::Show);
    EXPECT_EQ(canShowAds(rt::NewStringUtf8("rewardedVideo")), 0);
    // Show must cope with three null arguments and answer 0 without touching them.
    EXPECT_EQ(show(nullptr, nullptr, nullptr), 0);
}
} // namespace
