// The small classes start-up resolves by name: their records (name, namespace, fields in order),
// the curve and gradient wrappers over their natives, BoneWeight's equalities and hash, the
// spherical-harmonics probe, and Resolution's text.

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Maths/CurveTypes.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineRecords.h"
#include "Runtime/EngineAPI/Rendering/MeshApi.h"
#include "Runtime/EngineAPI/Objects/SerializationTypes.h"
#include "Runtime/EngineAPI/Maths/SphericalHarmonicsApi.h"
#include "Services/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace OlvexEngine;
using OlvexEngine::AnimationCurve;
using OlvexEngine::Gradient;
using OlvexEngine::Keyframe;
using Probe = OlvexEngine::Rendering::SphericalHarmonicsL2;

// Checks small value types and wrappers from two sides: the class records that a lookup by name
// returns, and the behaviour of the objects themselves. Curves and gradients own a native object
// made by their constructor, while the probe, bone weight, resolution and particle are structs
// used by value. The gradient and probe tests build the native type beside the managed one and
// compare the two. The fixture starts the runtime and registers the maths internal calls before
// each test. Managed exceptions are caught by a helper and compared as text.
class ValueRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rt::StartRuntime();
        RegisterMathInternalCalls();
    }
};

// The class name and message of what the call raised; empty when it raised nothing.
std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const rt::ManagedThrow& thrown)
    {
        // The result joins the full class name and the message, as in
        // "System.NullReferenceException: GetRef", so a test can check both or just the prefix.
        return rt::ToObject(thrown.get())->klass_->FullName() + ": " +
               rt::StringToUtf8(thrown.get()->get_Message().get());
    }
    return "";
}

// Force the records the way a program that only looks them up does.
const rt::ClassRecord* const kLinked[] = {
    Keyframe::StaticClass(),         AnimationCurve::StaticClass(),  GradientColorKey::StaticClass(),
    GradientAlphaKey::StaticClass(), Gradient::StaticClass(),        Resolution::StaticClass(),
    WebCamDevice::StaticClass(),     Particle::StaticClass(),        BoneWeight::StaticClass(),
    Probe::StaticClass(),            AssemblyIsEditorAssembly::StaticClass(),
};

TEST_F(ValueRecords, EachClassIsFoundByNameWithItsFieldsInOrder)
{
    // The count ties the forced list to the table below, which also has eleven rows. A class added
    // to one belongs in the other as well.
    ASSERT_EQ(std::size(kLinked), 11u);
    struct Case
    {
        const char* ns;
        const char* name;
        std::vector<std::string> fields; // instance fields, declaration order
        bool valueType;
    };
    // Builds the 27 probe names channel by channel, from shr0 to shr8, then shg0 to shb8. The flat
    // coefficient index relies on this same order.
    std::vector<std::string> probeFields;
    for (const char* channel : {"shr", "shg", "shb"})
        for (int i = 0; i < 9; ++i)
            probeFields.push_back(channel + std::to_string(i));
    // Fields are compared as whole lists, so a field that is added, renamed or moved fails just as
    // a missing one does.
    const Case cases[] = {
        {"OlvexEngine", "Keyframe", {"m_Time", "m_Value", "m_InTangent", "m_OutTangent"}, true},
        {"OlvexEngine", "AnimationCurve", {"m_Ptr"}, false},
        {"OlvexEngine", "GradientColorKey", {"color", "time"}, true},
        {"OlvexEngine", "GradientAlphaKey", {"alpha", "time"}, true},
        {"OlvexEngine", "Gradient", {"m_Ptr"}, false},
        {"OlvexEngine", "Resolution", {"m_Width", "m_Height", "m_RefreshRate"}, true},
        {"OlvexEngine", "WebCamDevice", {"m_Name", "m_Flags"}, true},
        {"OlvexEngine",
         "Particle",
         {"m_Position", "m_Velocity", "m_Size", "m_Rotation", "m_AngularVelocity", "m_Energy", "m_StartEnergy",
          "m_Color"},
         true},
        {"OlvexEngine",
         "BoneWeight",
         {"m_Weight0", "m_Weight1", "m_Weight2", "m_Weight3", "m_BoneIndex0", "m_BoneIndex1", "m_BoneIndex2",
          "m_BoneIndex3"},
         true},
        {"OlvexEngine.Rendering", "SphericalHarmonicsL2", probeFields, true},
        {"OlvexEngine", "AssemblyIsEditorAssembly", {}, false},
    };
    const rt::Image* engine = rt::FindImage(rt::kEngineImageName);
    ASSERT_NE(engine, nullptr);
    for (const Case& c : cases)
    {
        // Adds the class name to failures in this pass, since the checks below do not all print
        // it.
        SCOPED_TRACE(std::string(c.ns) + "." + c.name);
        const rt::ClassRecord* klass = rt::ClassByName(engine, c.ns, c.name);
        ASSERT_NE(klass, nullptr);
        EXPECT_EQ(klass->isValueType, c.valueType);
        std::vector<std::string> fields;
        // Starts below zero so that a first field at offset 0 passes the strict comparison.
        int previous = -1;
        for (const rt::FieldRecord* f : klass->fields)
        {
            // Static fields take no room in an instance, so they would disturb both the list and
            // the offset order.
            if (f->IsStatic())
                continue;
            fields.push_back(f->name);
            EXPECT_GT(f->offset, previous) << f->name << " follows the field before it";
            previous = f->offset;
        }
        EXPECT_EQ(fields, c.fields);
    }
    // What the scripts and the engine call on them is there by name.
    const std::pair<const rt::ClassRecord*, const char*> members[] = {
        {AnimationCurve::StaticClass(), "Evaluate"}, {Keyframe::StaticClass(), "get_inTangent"},
        {BoneWeight::StaticClass(), "get_bone3"},     {BoneWeight::StaticClass(), "op_Equality"},
        {Resolution::StaticClass(), "get_refreshRate"}, {Particle::StaticClass(), "set_startEnergy"},
        {Probe::StaticClass(), "AddDirectionalLight"},  {Probe::StaticClass(), "get_Item"},
    };
    for (const auto& [klass, method] : members)
        EXPECT_NE(klass->FindMethod(method), nullptr) << klass->name << "." << method;
}

TEST_F(ValueRecords, ACurveEvaluatesItsKeysInTimeOrderAndClampsOutsideThem)
{
    rt::Ref<AnimationCurve> empty = rt::New<AnimationCurve>();
    ASSERT_NE(empty->Native(), nullptr) << "the constructor made the engine curve";
    EXPECT_EQ(empty->Native()->GetKeyCount(), 0);
    // A curve without keys evaluates to 0 and does not raise.
    EXPECT_EQ(empty->Evaluate(0.5f), 0.0f);

    // Given out of order: the key at time 0 comes first.
    rt::Ref<rt::Array<Keyframe>> keys = rt::NewArray<Keyframe>(2);
    // The array already holds the key structs, so the constructor is called on the elements in
    // place.
    keys->Items()[0].ctor(1.0f, 5.0f, 0.0f, 0.0f);
    keys->Items()[1].ctor(0.0f, 1.0f, 0.0f, 0.0f);
    rt::Ref<AnimationCurve> curve = rt::New<AnimationCurve>(keys);
    ASSERT_EQ(curve->Native()->GetKeyCount(), 2);
    EXPECT_EQ(curve->Native()->GetKey(0).time, 0.0f);
    EXPECT_EQ(keys->Items()[0].m_Time, 1.0f) << "the managed keys are copied, not sorted in place";
    struct Case
    {
        float time;
        float value;
    };
    // Times before the first key give its value and times after the last give that one's, so -3
    // yields 1 and 4 yields 5. Both tangents are flat, so the curve is symmetric and its midpoint
    // is halfway: 1 + (5 - 1) / 2 = 3.
    const Case cases[] = {{0.0f, 1.0f}, {1.0f, 5.0f}, {-3.0f, 1.0f}, {4.0f, 5.0f}, {0.5f, 3.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(curve->Evaluate(c.time), c.value) << "at " << c.time;

    // Cleanup releases the native curve, then the pointer is cleared by hand so the calls below
    // meet a wrapper with no native behind it. Evaluate must raise in that state, while a second
    // Cleanup does nothing.
    curve->Cleanup();
    curve->nativePtr = nullptr;
    EXPECT_EQ(RaisedBy([&] { curve->Evaluate(0.0f); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(RaisedBy([&] { curve->Cleanup(); }), "") << "nothing to free: ignored";
}

TEST_F(ValueRecords, AGradientStartsAsTheEnginesDefault)
{
    rt::Ref<Gradient> gradient = rt::New<Gradient>();
    ASSERT_NE(gradient->Native(), nullptr);
    // The leading :: is needed to get the engine's own class, since plain Gradient means the
    // managed wrapper here.
    const ::Gradient expected;
    EXPECT_EQ(gradient->Native()->m_NumColorKeys, expected.m_NumColorKeys);
    EXPECT_EQ(gradient->Native()->m_ColorTime[1], 65535);
    // Compares the whole key array byte by byte, so slots beyond the keys in use must match too.
    EXPECT_EQ(std::memcmp(gradient->Native()->m_Keys, expected.m_Keys, sizeof expected.m_Keys), 0);
    GradientColorKey colorKey;
    // The value comes first and the time second. The numbers differ, so swapped arguments would
    // show.
    colorKey.ctor(Color{1.0f, 0.5f, 0.0f, 1.0f}, 0.25f);
    GradientAlphaKey alphaKey;
    alphaKey.ctor(0.5f, 0.75f);
    EXPECT_EQ(colorKey.color.g, 0.5f);
    EXPECT_EQ(colorKey.time, 0.25f);
    EXPECT_EQ(alphaKey.alpha, 0.5f);
    EXPECT_EQ(alphaKey.time, 0.75f);
}

TEST_F(ValueRecords, BoneWeightsCompareTolerantlyWithEqualityAndExactlyWithEquals)
{
    BoneWeight base{};
    base.m_Weight0 = 0.5f;
    base.m_Weight1 = 0.25f;
    base.m_Weight2 = 0.125f;
    base.m_Weight3 = 0.125f;
    base.m_BoneIndex0 = 1;
    base.m_BoneIndex1 = 2;
    base.m_BoneIndex2 = 3;
    base.m_BoneIndex3 = 4;
    struct Case
    {
        const char* what;
        std::function<void(BoneWeight&)> change;
        bool equality;
        bool equals;
    };
    // In the second row 1e-6 is enough to change the stored float 0.25, so the exact Equals sees
    // it while the operator's tolerance absorbs it. Bone indices are integers and get no tolerance
    // in either comparison.
    const Case cases[] = {
        {"the same", [](BoneWeight&) {}, true, true},
        {"a weight 1e-6 off", [](BoneWeight& w) { w.m_Weight1 += 1e-6f; }, true, false},
        {"a weight 0.1 off", [](BoneWeight& w) { w.m_Weight3 += 0.1f; }, false, false},
        {"another bone", [](BoneWeight& w) { w.set_bone2(9); }, false, false},
    };
    for (const Case& c : cases)
    {
        BoneWeight other = base;
        c.change(other);
        EXPECT_EQ(BoneWeight::op_Equality(base, other), c.equality) << c.what;
        EXPECT_EQ(BoneWeight::op_Inequality(base, other), !c.equality) << c.what;
        // Equals takes an object, so the struct is boxed first.
        EXPECT_EQ(base.Equals(rt::BoxValue(other)), c.equals) << c.what;
    }
    // The vector carries the same four weights, so only the check on the boxed type can reject it.
    EXPECT_FALSE(base.Equals(rt::BoxValue(Vector4{0.5f, 0.25f, 0.125f, 0.125f}))) << "only a boxed BoneWeight";

    // Weights enter the hash as the raw bits of the float, not as rounded numbers, which suits the
    // exact Equals.
    auto bits = [](float f) { return std::bit_cast<int32_t>(f); };
    // The terms are combined with XOR under different shifts, so swapping two bones usually
    // changes the result. The index part here is 1 ^ 8 ^ 0 ^ 2 = 11.
    const int32_t expected = 1 ^ (2 << 2) ^ (3 >> 2) ^ (4 >> 1) ^ (bits(0.5f) << 5) ^ (bits(0.25f) << 4) ^
                             (bits(0.125f) >> 4) ^ (bits(0.125f) >> 3);
    EXPECT_EQ(base.GetHashCode(), expected);
    EXPECT_EQ(rt::BoxValue(base)->GetHashCode(), expected) << "the box answers with the struct's hash";
}

TEST_F(ValueRecords, TheProbesIndexerArithmeticAndLightsFollowTheEnginesLayout)
{
    Probe probe{};
    // Each coefficient holds its own flat index, so the value read back tells which slot was
    // reached.
    for (int i = 0; i < Probe::kCount; ++i)
        probe.At(i) = static_cast<float>(i);
    struct Index
    {
        int channel, coefficient;
        float value; // -1: out of range
    };
    // The slot is channel * 9 + coefficient, and only that result is range-checked, from 0 to 26.
    // So (0, 9) is accepted and reads the same slot as (1, 0), while (2, 9) and (3, 0) both give
    // 27 and raise.
    const Index indices[] = {{2, 8, 26.0f}, {0, 9, 9.0f}, {0, 10, 10.0f}, {1, 0, 9.0f},
                             {3, 0, -1.0f}, {0, -1, -1.0f}, {2, 9, -1.0f}};
    for (const Index& c : indices)
    {
        const std::string raised = RaisedBy([&] { probe.get_Item(c.channel, c.coefficient); });
        // The stored values run from 0 to 26, so a negative number is free to mark the rows that
        // must raise.
        if (c.value < 0.0f)
            EXPECT_EQ(raised.rfind("System.IndexOutOfRangeException", 0), 0u) << c.channel << "," << c.coefficient;
        else
            EXPECT_EQ(probe.get_Item(c.channel, c.coefficient), c.value) << c.channel << "," << c.coefficient;
    }
    // Slot 1 * 9 + 2 = 11 must be the field shg2, which ties the indexer to the named fields.
    probe.set_Item(1, 2, -7.0f);
    EXPECT_EQ(probe.shg2, -7.0f);

    Probe zero{};
    EXPECT_EQ(zero.GetHashCode(), -196692169);
    EXPECT_TRUE(Probe::op_Equality(Probe::op_Multiply(probe, 2.0f), Probe::op_Multiply(2.0f, probe)));
    // Adding a float to itself and doubling it give exactly the same result, so strict equality is
    // fair here.
    Probe sum = Probe::op_Addition(probe, probe);
    EXPECT_TRUE(Probe::op_Equality(sum, Probe::op_Multiply(probe, 2.0f)));
    // The probe is compared with itself, so an identity shortcut in the operator would wrongly
    // report equality.
    Probe nan = zero;
    nan.shb4 = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Probe::op_Equality(nan, nan)) << "a NaN coefficient makes probes unequal";
    EXPECT_TRUE(Probe::op_Inequality(zero, probe));
    EXPECT_TRUE(zero.Equals(rt::BoxValue(Probe{})));

    // The lights go through the engine's probe: intensity 0.5 adds the colour unchanged.
    Probe lit{};
    lit.AddAmbientLight(Color{0.25f, 0.5f, 1.0f, 1.0f});
    lit.AddDirectionalLight(Vector3{0.0f, 0.0f, 1.0f}, Color{1.0f, 0.0f, 0.5f, 1.0f}, 0.5f);
    ::SphericalHarmonicsL2 native;
    // The native probe gets the same lights in the same order. The comparison is exact, so a
    // different order of additions could already differ by rounding.
    native.AddAmbient(Vector3f(0.25f, 0.5f, 1.0f));
    native.AddDirectionalLight(Vector3f(0.0f, 0.0f, 1.0f), Vector3f(1.0f, 0.0f, 0.5f));
    // Managed and native coefficients share one flat order, so they are compared index by index
    // with no mapping.
    for (int i = 0; i < Probe::kCount; ++i)
        EXPECT_EQ(lit.At(i), native.sh[i]) << "coefficient " << i;
    lit.Clear();
    EXPECT_TRUE(Probe::op_Equality(lit, zero));
}

TEST_F(ValueRecords, AResolutionPrintsItsModeAndParticlesKeepTheirFields)
{
    Resolution mode{};
    mode.set_width(640);
    mode.set_height(480);
    mode.set_refreshRate(60);
    EXPECT_EQ(rt::StringToUtf8(mode.ToString().get()), "640 x 480 @ 60Hz");
    // Starts from zeros, and the values set below are not zero where they are read back, so a
    // setter that stored nothing would be noticed.
    Particle particle{};
    particle.set_velocity(Vector3{1.0f, 2.0f, 3.0f});
    particle.set_startEnergy(4.0f);
    particle.set_color(Color{0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_EQ(particle.get_velocity().y, 2.0f);
    EXPECT_EQ(particle.get_startEnergy(), 4.0f);
    EXPECT_EQ(particle.get_color().g, 1.0f);
}
} // namespace
