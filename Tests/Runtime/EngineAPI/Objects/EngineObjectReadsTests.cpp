// The inline reads a per-frame pass makes of engine objects: each answers what its member answers
// over the states that member tells apart, TakeHasChanged (member and inline) takes the flag with
// the world matrix. A wrapper whose engine object is gone: EngineObjectTests.cpp, with the members.

#include "Runtime/EngineAPI/Objects/EngineObjectReads.h"
#include "Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.h"

#include <cstring>
#include <functional>
#include <utility>

namespace ObjectTests
{
namespace
{
namespace Reads = OlvexEngine::EngineObjectReads;
using OlvexEngine::Matrix4x4;

// A matrix no transform has: what a take that answers false must leave alone.
Matrix4x4 Sentinel()
{
    Matrix4x4 m;
    float* f = &m.m00;
    for (int i = 0; i < 16; ++i)
        f[i] = -7.0f;
    return m;
}

bool SameBytes(const Matrix4x4& a, const Matrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4)) == 0;
}

TEST_F(EngineObjectTest, InlineReadsAnswerAsTheMembersDo)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    rt::Ref<Probe> probe = AddScript<Probe>(child);
    struct Case
    {
        const char* state;
        bool enabled, parentActive, childActive;
    };
    const Case cases[] = {
        {"enabled, all active", true, true, true},
        {"disabled", false, true, true},
        {"own object inactive", true, true, false},
        {"under an inactive parent", true, false, true},
        {"active again", true, true, true},
    };
    for (const Case& c : cases)
    {
        probe->set_enabled(c.enabled);
        parent->SetActive(c.parentActive);
        child->SetActive(c.childActive);
        EXPECT_EQ(Reads::GetEnabled(probe.get()), c.enabled) << c.state;
        EXPECT_EQ(Reads::GetEnabled(probe.get()), probe->get_enabled()) << c.state;
        EXPECT_EQ(Reads::GetActiveInHierarchy(child.get()), c.parentActive && c.childActive) << c.state;
        EXPECT_EQ(Reads::GetActiveInHierarchy(child.get()), child->get_activeInHierarchy()) << c.state;
    }
}

TEST_F(EngineObjectTest, TakeHasChangedTakesTheFlagWithTheWorldMatrix)
{
    rt::Ref<GameObject> parent = MakeObject("parent");
    rt::Ref<GameObject> child = MakeChild("child", parent);
    rt::Ref<Transform> transform = child->get_transform();
    transform->set_localPosition(Vector3(1.0f, 2.0f, 3.0f));
    using Take = std::function<bool(Transform*, Matrix4x4&)>;
    const std::pair<const char*, Take> forms[] = {
        {"member", [](Transform* t, Matrix4x4& m) { return t->TakeHasChanged(m); }},
        {"inline", [](Transform* t, Matrix4x4& m) { return Reads::TakeHasChanged(t, m); }},
    };
    float x = 10.0f;
    for (const auto& [form, take] : forms)
    {
        transform->set_hasChanged(false);
        // A move of the parent marks the child: its world matrix is the one to take.
        parent->get_transform()->set_position(Vector3(x, 0.0f, 0.0f));
        ASSERT_TRUE(Reads::PeekHasChanged(transform.get())) << form;
        Matrix4x4 taken = Sentinel();
        EXPECT_TRUE(take(transform.get(), taken)) << form;
        EXPECT_TRUE(SameBytes(taken, transform->get_localToWorldMatrix())) << form;
        EXPECT_EQ(taken.m03, x + 1.0f) << form;
        EXPECT_FALSE(transform->get_hasChanged()) << form << ": the take clears the flag";
        EXPECT_FALSE(Reads::PeekHasChanged(transform.get())) << form;

        Matrix4x4 untouched = Sentinel();
        EXPECT_FALSE(take(transform.get(), untouched)) << form << ": taken once";
        EXPECT_TRUE(SameBytes(untouched, Sentinel())) << form;
        x += 5.0f;
    }
}

} // namespace
} // namespace ObjectTests
