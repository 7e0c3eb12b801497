/*
 * Draws a debug text and measures the frame rate over windows of real time. Start opens the first
 * window and Update counts frames until it has run out; then EnsureText provides the text object,
 * Describe fills it and a new window begins.
 */
#include "Game/Screens/Core/DiagnosticOverlays.h"

#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/Format/NumberFormat.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

#include <algorithm>

OLX_REGISTER(DebugTextOverlay, "", rt::kGameImageName)
{
    c.field("text", &DebugTextOverlay::text, rt::Public);
    c.method("OnGUI", &DebugTextOverlay::OnGUI);
}

OLX_REGISTER(FrameRateDisplay, "", rt::kGameImageName)
{
    c.field("text", &FrameRateDisplay::text, rt::Public);
    c.field("interval", &FrameRateDisplay::interval, rt::Public);
    c.field("lastTime", &FrameRateDisplay::lastTime, rt::Private);
    c.field("frames", &FrameRateDisplay::frames, rt::Private);
    c.ctor(&FrameRateDisplay::ctor);
    c.method("Start", &FrameRateDisplay::Start);
    c.method("Update", &FrameRateDisplay::Update);
    c.method("OnDestroy", &FrameRateDisplay::OnDestroy);
}

void DebugTextOverlay::OnGUI()
{
    if (!text)
        return;
    OlvexEngine::GUI::Label(OlvexEngine::Rect{kArea[0], kArea[1], kArea[2], kArea[3]}, text);
}

void FrameRateDisplay::Start()
{
    lastTime = OlvexEngine::Time::get_realtimeSinceStartup();
    frames = 0;
    OlvexEngine::Application::set_targetFrameRate(-1);
}

void FrameRateDisplay::Update()
{
    ++frames;
    const double now = OlvexEngine::Time::get_realtimeSinceStartup();
    // The window closes only when now is strictly past its end, so with an interval of zero or
    // more the time handed to Describe is above zero and can be divided by.
    if (now <= lastTime + interval)
        return;
    EnsureText();
    text->set_text(Describe(frames, now - lastTime));
    frames = 0;
    // The next window starts at now, not at lastTime + interval, so a long stall is measured as
    // one long window and is not followed by a burst of short ones.
    lastTime = now;
}

void FrameRateDisplay::OnDestroy()
{
    if (Alive(text.get()))
        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(text->get_gameObject().get()));
    text = nullptr;
}

rt::Ref<rt::String> FrameRateDisplay::Describe(int32_t frames, double seconds)
{
    // 30 frames in 1.25 s give a rate of 24 and a frame time of 41.67, shown as "41.7 ms  24.0
    // fps". The floor of 0.00001 keeps the division finite for zero frames.
    const double rate = frames / seconds;
    const double frameTime = 1000.0 / std::max(rate, 0.00001);
    std::u16string out;
    corlib::FormatDouble(frameTime, kFrameTimeFormat, out);
    out += rt::Utf8ToUtf16(kAfterFrameTime);
    std::u16string rateText;
    corlib::FormatDouble(rate, kRateFormat, rateText);
    out += rateText;
    out += rt::Utf8ToUtf16(kAfterRate);
    return rt::NewString(out);
}

void FrameRateDisplay::EnsureText()
{
    if (Alive(text.get()))
        return;
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(rt::NewStringUtf8(kObjectName));
    if (!Alive(go.get()))
    {
        go = rt::New<OlvexEngine::GameObject>(rt::NewStringUtf8(kObjectName));
        go->AddComponent<OlvexEngine::GUIText>();
    }
    // Applied to a found object as well as a new one, as are the colour, size and offset below, so
    // values set in the scene are overwritten.
    go->set_hideFlags(OlvexEngine::HideFlags(kHideFlags));
    go->get_transform()->set_position(OlvexEngine::Vector3{0, 0, 0});
    text = go->GetComponent<OlvexEngine::GUIText>();
    // An object found by name may lack the text component.
    if (!text)
        text = go->AddComponent<OlvexEngine::GUIText>();
    text->set_color(OlvexEngine::Color{1, 0, 0, 1});
    text->set_fontSize(kFontSize);
    text->set_pixelOffset(OlvexEngine::Vector2{10, 20});
}
