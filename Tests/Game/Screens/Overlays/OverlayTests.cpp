// The testers' overlays: the frame-rate display's refresh on the real-time clock, its text object
// (made hidden or reused, red, size 12, offset (10, 20)) and its end; the debug text's label.
#include "Game/Screens/Core/DiagnosticOverlays.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/GUICalls.h"

namespace screens_test
{
namespace
{
// The legacy GUI text is an engine class: it joins before the engine starts.
const bool s_OverlayClassesPublished = (PublishRenderingClasses(), PublishTextClasses(), true);

float s_RealTime = 0;
int32_t s_TargetFrameRate = 0;
float RealTimeNow() { return s_RealTime; }
void RecordTargetFrameRate(int32_t rate) { s_TargetFrameRate = rate; }

// The labels the immediate-mode GUI was asked to draw: rectangle and text.
struct DrawnLabel
{
    float x, y, width, height;
    std::string text;
};
std::vector<DrawnLabel> s_Labels;
int32_t InsideOnGUI() { return 1; }
// The label's style needs no native one: the recorder only reads the rectangle and the text.
void NoNativeStyle(OlvexEngine::GUIStyle*) {}
void RecordLabel(OlvexEngine::Rect* position, OlvexEngine::GUIContent* content, void*)
{
    s_Labels.push_back({position->x, position->y, position->width, position->height,
                        content && content->text ? rt::StringToUtf8(content->text.get()) : ""});
}

class Overlays : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        (void)s_OverlayClassesPublished;
        RegisterTextInternalCalls();
        RegisterInternalCall(application_calls::RealtimeSinceStartup, &RealTimeNow);
        RegisterInternalCall(application_calls::SetTargetFrameRate, &RecordTargetFrameRate);
        s_RealTime = 10.0f;
        s_TargetFrameRate = 0;
    }
    static ::GUIText* NativeText(const rt::Ref<OlvexEngine::GUIText>& text)
    {
        return static_cast<::GUIText*>(FindLoadedObject(text->m_InstanceID));
    }
    // Runs frames with the real-time clock at each of the given times.
    void FramesAt(std::initializer_list<float> times)
    {
        for (float t : times)
        {
            s_RealTime = t;
            Frame();
        }
    }
};

TEST_F(Overlays, TheFrameRateShowsOncePerSecondInItsOwnHiddenRedText)
{
    GO owner = MakeObject("Diagnostics");
    rt::Ref<FrameRateDisplay> display = AddScript<FrameRateDisplay>(owner);
    Frame();  // start (and the first frame counted): the clock reads 10 s
    EXPECT_EQ(s_TargetFrameRate, -1);
    // 28 more frames up to 11.0 s: not past the interval yet.
    for (int i = 1; i <= 28; ++i)
        FramesAt({10.0f + i / 28.0f});
    EXPECT_FALSE(Find(FrameRateDisplay::kObjectName));
    FramesAt({11.02f});  // the 30th frame in 1.02 s
    GO text = Find(FrameRateDisplay::kObjectName);
    ASSERT_TRUE(text);
    ::GUIText* native = NativeText(display->text);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_Text, "34.0 ms  29.4 fps");
    EXPECT_EQ(native->GetGameObjectPtr()->GetHideFlags(), FrameRateDisplay::kHideFlags);
    EXPECT_EQ(native->m_FontSize, 12);
    EXPECT_EQ(native->m_PixelOffset.x, 10.0f);
    EXPECT_EQ(native->m_PixelOffset.y, 20.0f);
    EXPECT_EQ((std::vector<int>{native->m_Color.r, native->m_Color.g, native->m_Color.b, native->m_Color.a}),
              (std::vector<int>{255, 0, 0, 255}));

    // The next refresh comes no earlier than a second later.
    FramesAt({11.5f, 12.02f});
    EXPECT_EQ(native->m_Text, "34.0 ms  29.4 fps");
    FramesAt({12.03f});
    EXPECT_EQ(native->m_Text, "336.7 ms  3.0 fps");

    // Its end takes the text's object at once.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(owner.get()));
    EXPECT_FALSE(Find(FrameRateDisplay::kObjectName));
}

TEST_F(Overlays, AnOverlayObjectOfTheNameIsReused)
{
    GO existing = MakeObject(FrameRateDisplay::kObjectName);
    rt::Ref<FrameRateDisplay> display = AddScript<FrameRateDisplay>(MakeObject("Diagnostics"));
    FramesAt({10.0f, 11.5f});
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(display->text.get()));
    EXPECT_EQ(display->text->get_gameObject()->GetInstanceID(), existing->GetInstanceID());
    EXPECT_EQ(NativeText(display->text)->GetGameObjectPtr()->GetHideFlags(), FrameRateDisplay::kHideFlags);
}

TEST_F(Overlays, TheDebugTextDrawsItsLabelAndNothingWithoutOne)
{
    RegisterInternalCall(gui_calls::GUIDepth, &InsideOnGUI);
    RegisterInternalCall(gui_calls::GUIDoLabel, &RecordLabel);
    RegisterInternalCall(gui_calls::StyleInit, &NoNativeStyle);
    s_Labels.clear();
    rt::Ref<DebugTextOverlay> overlay = AddScript<DebugTextOverlay>(MakeObject("Debug"));
    overlay->OnGUI();
    EXPECT_TRUE(s_Labels.empty());
    overlay->text = S("seat 2 waits");
    overlay->OnGUI();
    ASSERT_EQ(s_Labels.size(), 1u);
    EXPECT_EQ(s_Labels[0].text, "seat 2 waits");
    EXPECT_EQ((std::vector<float>{s_Labels[0].x, s_Labels[0].y, s_Labels[0].width, s_Labels[0].height}),
              (std::vector<float>{0, 150, 600, 800}));
}
} // namespace
} // namespace screens_test
