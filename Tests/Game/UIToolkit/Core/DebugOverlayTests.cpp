// The toolkit's on-screen log while the game plays: the newest 21 lines in order, one overlay
// object made on demand, values joined by the separator, and the raycast-debug switch.
#include "Game/UIToolkit/Core/UIDebugOverlay.h"
#include "Platform/Ravlet/Box.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
using Overlay = ToolkitWorld;

// Copies the lines into plain strings, so a result taken earlier doesn't change when the log does.
std::vector<std::string> LinesNow()
{
    std::vector<std::string> out;
    auto lines = UIDebugOverlay::Lines();
    for (int32_t i = 0; i < lines->get_Count(); ++i)
        out.push_back(U(lines->get_Item(i)));
    return out;
}

TEST_F(Overlay, KeepsTheNewestTwentyOneLinesInOrderAndMakesOneObject)
{
    // The log is reached through static calls, so lines from an earlier test could still be in it.
    UIDebugOverlay::Clear();
    for (int i = 0; i < 25; ++i)
        UIDebugOverlay::Log(S(("line " + std::to_string(i)).c_str()));
    const std::vector<std::string> lines = LinesNow();
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines.front(), "line 4");
    EXPECT_EQ(lines.back(), "line 24");
    ASSERT_TRUE(UIDebugOverlay::get_instance());
    EXPECT_EQ(U(UIDebugOverlay::get_instance()->get_gameObject()->get_name()), UIDebugOverlay::kObjectName);
    rt::Ref<UIDebugOverlay> first = UIDebugOverlay::get_instance();
    UIDebugOverlay::Log(S("again"));
    // Compares addresses: a further line must reuse the existing overlay, not make another.
    EXPECT_EQ(UIDebugOverlay::get_instance().get(), first.get());
    UIDebugOverlay::Clear();
    EXPECT_TRUE(LinesNow().empty());
}

TEST_F(Overlay, JoinsValuesWithTheSeparator)
{
    UIDebugOverlay::Clear();
    // Slot 2 is left unset on purpose; it must appear as the word null and keep its place between
    // the separators.
    rt::Ref<rt::Array<rt::Ref<rt::Object>>> values = rt::NewArray<rt::Ref<rt::Object>>(4);
    (*values)[0] = rt::Ref<rt::Object>(rt::BoxValue(int32_t(1)));
    (*values)[1] = rt::Ref<rt::Object>(S("a").get());
    (*values)[3] = rt::Ref<rt::Object>(rt::BoxValue(2.5f));
    UIDebugOverlay::Log(values);
    ASSERT_EQ(LinesNow().size(), 1u);
    EXPECT_EQ(LinesNow()[0], "1, a, null, 2.5");
    UIDebugOverlay::Clear();
}

TEST_F(Overlay, TheRaycastSwitchFollowsItsSetter)
{
    // Turning the switch on is also expected to bring the overlay object into being.
    UIDebugOverlay::SetRaycastDebug(true);
    EXPECT_TRUE(UIDebugOverlay::get_RaycastDebug());
    EXPECT_TRUE(UIDebugOverlay::get_instance());
    // Also leaves the static switch off for the tests that follow.
    UIDebugOverlay::SetRaycastDebug(false);
    EXPECT_FALSE(UIDebugOverlay::get_RaycastDebug());
}
} // namespace
} // namespace toolkit_test
