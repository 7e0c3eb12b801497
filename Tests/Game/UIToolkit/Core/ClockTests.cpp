// The toolkit's clock keeps running while the game's time scale stops or slows the game.
#include "Game/UIToolkit/Core/UIUnscaledTime.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

namespace toolkit_test
{
namespace
{
using Clock = ToolkitWorld;

TEST_F(Clock, IgnoresTheTimeScale)
{
    for (float scale : {0.0f, 0.25f, 1.0f})
    {
        m_Time->SetTimeScale(scale);
        const float before = UIUnscaledTime::GetTime();
        Frame();
        EXPECT_EQ(UIUnscaledTime::GetDeltaTime(), float(kStep)) << scale;
        EXPECT_EQ(UIUnscaledTime::GetTime() - before, float(kStep)) << scale;
        EXPECT_EQ(OlvexEngine::Time::get_deltaTime(), float(kStep) * scale) << "the scaled clock differs";
    }
}
} // namespace
} // namespace toolkit_test
