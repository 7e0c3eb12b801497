// Render-plugin delegates attached to the shell: which calls reach which member, the life-cycle
// notifications through the array and directly, a sample count changed before a rebuild, and
// where the frame-resolved call sits in a GLES present.
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Classes/Olvex/Display/RenderPluginDelegate.h"
#include "Tests/Classes/DisplayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
// Records every call it gets, answered or not.
class Recorder : public RenderPluginDelegate
{
public:
    // The answers mask is fixed at construction, and the expected counts below follow from it: a
    // call whose bit is absent is never heard, except the init, which has no bit and is heard
    // anyway.
    explicit Recorder(unsigned answers, bool keepBaseInit = true) : m_Answers(answers), m_KeepBaseInit(keepBaseInit) {}
    unsigned Answers() const override { return m_Answers; }
    void MainDisplayInited(OlvexDisplaySurfaceBase* surface) override
    {
        ++heard["inited"];
        // The base init stores the surface that MainDisplaySurface() later returns and makes the
        // delegate hear the life-cycle notifications by itself. A recorder that skips it hears
        // them only when the array passes them on.
        if (m_KeepBaseInit)
            RenderPluginDelegate::MainDisplayInited(surface);
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        ++heard["before"];
        // A negative value leaves the parameters as they came in, so a plain Recorder never
        // influences a rebuild. Zero would count as a request.
        if (samplesToAsk >= 0)
            params->sampleCount = samplesToAsk;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { ++heard["after"]; }
    void OnFrameResolved() override
    {
        // Counting comes before the hook, so a hook that reads the count already finds the current
        // call in it.
        ++heard["frame"];
        if (onFrame)
            onFrame();
    }
    void DidFinishLaunching(const Notification&) override { ++heard["launched"]; }
    void DidBecomeActive(const Notification&) override { ++heard["active"]; }
    void WillResignActive(const Notification&) override { ++heard["resign"]; }
    void DidEnterBackground(const Notification&) override { ++heard["background"]; }
    void WillEnterForeground(const Notification&) override { ++heard["foreground"]; }
    void WillTerminate(const Notification&) override { ++heard["terminate"]; }

    std::map<std::string, int> heard;
    int samplesToAsk = -1;
    std::function<void()> onFrame;

private:
    unsigned m_Answers;
    bool m_KeepBaseInit;
};

constexpr unsigned kLifeCycle = RenderPluginDelegate::kDidFinishLaunching | RenderPluginDelegate::kDidBecomeActive |
                                RenderPluginDelegate::kWillResignActive | RenderPluginDelegate::kDidEnterBackground |
                                RenderPluginDelegate::kWillEnterForeground | RenderPluginDelegate::kWillTerminate;
constexpr unsigned kEverything = kLifeCycle | RenderPluginDelegate::kBeforeMainDisplaySurfaceRecreate |
                                 RenderPluginDelegate::kAfterMainDisplaySurfaceRecreate | RenderPluginDelegate::kFrameResolved;

// Posts one full life cycle in order, with no object attached. The test compares its counts
// straight after this returns, so it relies on the notifications being handled inside Post.
void PostLifeCycle()
{
    for (const char* name : {"UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
                             "UIApplicationWillResignActiveNotification", "UIApplicationDidEnterBackgroundNotification",
                             "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification"})
        NotificationCenter::Default().Post(name, nullptr);
}

// Must be declared after the delegate it attaches: locals are destroyed in reverse order, so the
// shell lets go of the pointer before the delegate dies. It detaches to null and does not restore
// an earlier delegate, so nested scopes would not work.
struct AttachScope
{
    explicit AttachScope(RenderPluginDelegate* delegate) { SetShellRenderDelegate(delegate); }
    ~AttachScope() { SetShellRenderDelegate(nullptr); }
};
} // namespace

TEST(RenderPluginDelegate, EachMemberHearsWhatItAnswersAndTheBaseInitHearsTheLifeCycleTwice)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    auto frameOnly = std::make_shared<Recorder>(RenderPluginDelegate::kFrameResolved);
    auto full = std::make_shared<Recorder>(kEverything);
    auto ownInit = std::make_shared<Recorder>(kEverything, false); // does not keep the base init
    RenderPluginArrayDelegate array;
    array.SetDelegateArray({frameOnly, full, ownInit});

    // None attached: the shell's calls reach nobody.
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(nullptr, nullptr));
    PreparePresentGLES(&scope.Surface());
    EXPECT_TRUE(full->heard.empty());

    AttachScope attached(&array);
    OlvexDisplaySurfaceBase* surface = scope.Main().Surface();
    // Passes the init on to each member, which is why all three recorders show one "inited", even
    // frameOnly, whose mask names nothing but the frame call.
    array.MainDisplayInited(surface);
    EXPECT_EQ(full->MainDisplaySurface(), surface);
    EXPECT_EQ(array.MainDisplaySurface(), surface);
    ASSERT_TRUE(ShellRecreateMainDisplaySurface(nullptr, nullptr));
    for (int i = 0; i < 3; ++i)
        PreparePresentGLES(&scope.Surface());
    PostLifeCycle();

    // frameOnly also ran the base init, yet it has no life-cycle bits, so neither the direct route
    // nor the array brought it any of those notifications.
    EXPECT_EQ(frameOnly->heard, (std::map<std::string, int>{{"inited", 1}, {"frame", 3}}));
    // Directly and through the array; the array does not pass on the launch.
    EXPECT_EQ(full->heard, (std::map<std::string, int>{{"inited", 1}, {"before", 1}, {"after", 1}, {"frame", 3}, {"launched", 1},
                                                       {"active", 2}, {"resign", 2}, {"background", 2}, {"foreground", 2},
                                                       {"terminate", 2}}));
    // Without the base init only the array's route is left: each life-cycle entry is 1 instead of
    // 2, and "launched" is missing because the array does not forward it.
    EXPECT_EQ(ownInit->heard, (std::map<std::string, int>{{"inited", 1}, {"before", 1}, {"after", 1}, {"frame", 3}, {"active", 1},
                                                          {"resign", 1}, {"background", 1}, {"foreground", 1}, {"terminate", 1}}));

    // A member replacing the array inside a call changes only later calls.
    frameOnly->onFrame = [&] { array.SetDelegateArray({}); };
    // frameOnly stands first in the list and empties the array during its own call. The pass
    // already running still reaches full, taking it from 3 to 4, and the next present reaches
    // nobody. The test's own shared pointers keep the recorders alive once the array has dropped
    // them.
    PreparePresentGLES(&scope.Surface());
    EXPECT_EQ(full->heard["frame"], 4);
    PreparePresentGLES(&scope.Surface());
    EXPECT_EQ(full->heard["frame"], 4);
    EXPECT_EQ(frameOnly->heard["frame"], 4);
}

namespace
{
// Prints how often the plug-in was asked and the sample count the rebuild made, then ends the
// process.
[[noreturn]] void RebuildAskingForFourSamples(int api)
{
    // If the display cannot be made or the rebuild fails, built stays -1, so the printed line
    // matches neither expected text and the case fails visibly.
    int before = 0, built = -1;
    {
        DisplayScope scope(api);
        if (scope.created)
        {
            Recorder plugin(RenderPluginDelegate::kBeforeMainDisplaySurfaceRecreate);
            plugin.samplesToAsk = 4;
            AttachScope attached(&plugin);
            if (ShellRecreateMainDisplaySurface(nullptr, nullptr))
                built = scope.Surface().sampleCount;
            before = plugin.heard["before"];
        }
    }
    // The inner block has closed by now, so the delegate is detached and the display gone before
    // the result is printed. _Exit then skips static destructors and exit handlers, and nothing is
    // lost because stderr is not buffered.
    std::fprintf(stderr, "asked %d, built %d\n", before, built);
    std::_Exit(0);
}
} // namespace

// Each case runs in a process of its own: a process keeps the ES version of its first context,
// and an earlier test may have started it as ES 2.
TEST(RenderPluginDelegateDeathTest, ASampleCountChangedBeforeARebuildIsTheOneBuilt)
{
    // The threadsafe style starts the test program afresh for each child instead of only forking,
    // so the child inherits no context from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        int api;
        const char* heard; // no multisampling on Mesa's ES 2 context
    };
    // Both cases must report one question asked; only the built count differs. The text is
    // searched for in the child's stderr, so other output around it does no harm.
    for (const Case& c : {Case{kRenderingApiOpenGLES3, "asked 1, built 4\n"}, Case{kRenderingApiOpenGLES2, "asked 1, built 0\n"}})
    {
        SCOPED_TRACE(c.api);
        EXPECT_EXIT(RebuildAskingForFourSamples(c.api), ::testing::ExitedWithCode(0), c.heard);
    }
}

TEST(RenderPluginDelegate, OnGlesTheFrameIsResolvedBeforeTheBlitToTheScreen)
{
    DisplayScope scope(kRenderingApiOpenGLES3);
    ASSERT_TRUE(scope.created);
    scope.Main().RecreateSurface(RenderingSurfaceParams{4, 16, 12, 0, 0, 0});
    const float green[4] = {0, 1, 0, 1};
    const std::array<uint8_t, 4> greenPixel = {0, 255, 0, 255};
    Recorder plugin(RenderPluginDelegate::kFrameResolved);
    // Both start as zeros. Should the hook never run, the check that seen is not green would pass
    // by itself, but the checks on resolved and on the call count would fail.
    std::array<uint8_t, 4> seen = {}, resolved = {};
    // Runs in the middle of Present() and samples two places at that moment: the screen, and the
    // framebuffer the samples are resolved into.
    plugin.onFrame = [&] {
        seen = scope.SystemPixel(20, 3);
        resolved = scope.FramebufferPixel(scope.Surface().targetFramebuffer, 10, 3);
    };
    AttachScope attached(&plugin);
    scope.RenderFrame(green);
    scope.Main().Present();
    EXPECT_EQ(plugin.heard["frame"], 1);
    EXPECT_EQ(resolved, greenPixel) << "the samples had been resolved into the target";
    EXPECT_NE(seen, greenPixel) << "the screen had not been blitted yet";
    // The same screen pixel read again after Present() is green, so the earlier difference was a
    // matter of order and not of a wrong position.
    EXPECT_EQ(scope.SystemPixel(20, 3), greenPixel);
}
