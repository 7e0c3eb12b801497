// The engine's mouse messages to scene objects under the pointer: a finger on the headless
// client's window becomes mouse button 0 through the shell's emulation, and every frame of the
// player loop ray-casts through the cameras and tells the object hit that the mouse entered, is
// over it, pressed, dragged, released (as a click when released over it) and left.
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/EngineAPI/GUI/SendMouseEvents.h"
#include "Runtime/Startup/BuildSettings.h"
#include "Tests/Classes/ClientInput/ClientInputSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
namespace
{
using OlvexEngine::CameraClearFlags;
using OlvexEngine::SendMouseEvents;
using OlvexEngine::Vector3;

// The frame's messages as "object.message" in arrival order.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

class MouseListener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MouseListener, OlvexEngine::ScriptBehaviour)
public:
    void Note(const char* message) { Heard().push_back(U(get_name()) + "." + message); }
    void OnMouseDown() { Note("Down"); }
    void OnMouseDrag() { Note("Drag"); }
    void OnMouseUpAsButton() { Note("Click"); }
    void OnMouseUp() { Note("Up"); }
    void OnMouseEnter() { Note("Enter"); }
    void OnMouseOver() { Note("Over"); }
    void OnMouseExit() { Note("Exit"); }
};

constexpr int32_t kBoxLayer = 8;

class MouseEvents : public ClientInputWorld
{
protected:
    void SetUp() override
    {
        ClientInputWorld::SetUp();
        // The build asks for mouse messages (the settings' default).
        m_Build = NewEngineObject<BuildSettings>(0, kMemBaseObject);
        SetGameManagerAt(kBuildSettingsSlot, m_Build);
        SendMouseEvents::ResetState();
        m_Eye = MakeScreenCamera("eye");
        // Two 16-unit boxes left and right of the middle: window points (16, 32) and (48, 32).
        Box("left", -16);
        Box("right", 16);
        Loop(2);
        Heard().clear();
    }
    void TearDown() override
    {
        SendMouseEvents::ResetState();
        SetGameManagerAt(kBuildSettingsSlot, nullptr);
        DestroyObjectNow(m_Build);
        ClientInputWorld::TearDown();
    }
    void Box(const char* name, float x)
    {
        GO go = MakeObject(name);
        go->set_layer(kBoxLayer);
        go->get_transform()->set_position(Vector3(x, 0, 0));
        go->AddComponent<OlvexEngine::BoxCollider>()->set_size(Vector3(16, 16, 16));
        AddScript<MouseListener>(go);
    }
    // What the next frame delivers, joined by spaces.
    std::string Frame()
    {
        Heard().clear();
        Loop();
        std::string text;
        for (const std::string& h : Heard())
            text += (text.empty() ? "" : " ") + h;
        return text.empty() ? "-" : text;
    }

    static constexpr int kBuildSettingsSlot = 10;
    rt::Ref<OlvexEngine::Camera> m_Eye;
    BuildSettings* m_Build = nullptr;
};

TEST_F(MouseEvents, PressDragLeaveAndReleaseElsewhereThenClickInPlace)
{
    const int id = m_Fingers.Begin(Point{16, 32}, s_Now);
    EXPECT_EQ(Frame(), "left.Down left.Enter left.Over");
    EXPECT_EQ(Frame(), "left.Drag left.Over");
    m_Fingers.Move(id, Point{48, 32}, s_Now);
    EXPECT_EQ(Frame(), "left.Drag left.Exit right.Enter right.Over");
    m_Fingers.End(id, s_Now);
    EXPECT_EQ(Frame(), "left.Up right.Over") << "released over another object: no click";

    const int again = m_Fingers.Begin(Point{48, 32}, s_Now);
    EXPECT_EQ(Frame(), "right.Down right.Over");
    m_Fingers.End(again, s_Now);
    EXPECT_EQ(Frame(), "right.Click right.Up right.Over");
}

TEST_F(MouseEvents, AMouseUsedByTheImmediateGUIFindsNothingForOneFrame)
{
    const int id = m_Fingers.Begin(Point{16, 32}, s_Now);
    EXPECT_EQ(Frame(), "left.Down left.Enter left.Over");
    SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(), "left.Drag left.Exit");
    EXPECT_EQ(Frame(), "left.Drag left.Enter left.Over");
    m_Fingers.End(id, s_Now);
    EXPECT_EQ(Frame(), "left.Click left.Up left.Over");
}

TEST_F(MouseEvents, LaterCamerasDecideAndCamerasWithoutEventsAreSkipped)
{
    struct Case
    {
        const char* what;
        int32_t laterMask;      // culling mask of a second camera drawn after the first
        CameraClearFlags clear; // how it clears
        int32_t eyeEvents;      // event mask of the first camera
        const char* heard;
    };
    const Case cases[] = {
        {"a later camera that misses but keeps the picture", ~(1 << kBoxLayer), CameraClearFlags::Depth, -1,
         "left.Down left.Enter left.Over"},
        {"a later camera that misses and clears the picture", ~(1 << kBoxLayer), CameraClearFlags::SolidColor, -1, "-"},
        {"a later camera that hits", -1, CameraClearFlags::SolidColor, -1, "left.Down left.Enter left.Over"},
        {"a first camera without events", ~(1 << kBoxLayer), CameraClearFlags::Depth, 0, "-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Eye->set_eventMask(c.eyeEvents);
        rt::Ref<OlvexEngine::Camera> later = MakeScreenCamera("later");
        later->set_depth(m_Eye->get_depth() + 1);
        later->set_cullingMask(c.laterMask);
        later->set_clearFlags(c.clear);
        Loop();
        const int id = m_Fingers.Begin(Point{16, 32}, s_Now);
        EXPECT_EQ(Frame(), c.heard);
        m_Fingers.End(id, s_Now);
        // The emulated mouse stays where the finger left: move it off both boxes.
        m_Fingers.End(m_Fingers.Begin(Point{2, 2}, s_Now), s_Now);
        Loop(2);
        OlvexEngine::Object::DestroyImmediate(later->get_gameObject());
    }
}
} // namespace
} // namespace toolkit_test

using toolkit_test::MouseListener;
OLX_REGISTER(MouseListener, "", "Assembly - Game.dll")
{
    c.method("OnMouseDown", &MouseListener::OnMouseDown);
    c.method("OnMouseDrag", &MouseListener::OnMouseDrag);
    c.method("OnMouseUpAsButton", &MouseListener::OnMouseUpAsButton);
    c.method("OnMouseUp", &MouseListener::OnMouseUp);
    c.method("OnMouseEnter", &MouseListener::OnMouseEnter);
    c.method("OnMouseOver", &MouseListener::OnMouseOver);
    c.method("OnMouseExit", &MouseListener::OnMouseExit);
}
