/*
 * Text reaches the screen in two stages: logging adds lines to one static list, and the GUI pass
 * reads that list again each time. The array form of Log builds a single string and hands it to
 * the string form, which alone decides between the engine's log and the list. Because the list and
 * the instance reference are static, the collected lines do not depend on the object that draws
 * them. Both are made at first use, so callers need no setup.
 */
#include "Game/UIToolkit/Core/UIDebugOverlay.h"

#include "Game/UIToolkit/Core/FastList.h"
#include "Platform/Corlib/System/Format.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/GUI/GUIApi.h"

#include <string>

using namespace OlvexEngine;

OLX_REGISTER(UIDebugOverlay, "", rt::kGameImageName)
{
    c.static_field("mRayDebug", &UIDebugOverlay::s_RaycastDebug, rt::Private);
    c.static_field("mLines", &UIDebugOverlay::s_Lines, rt::Private);
    c.static_field("mInstance", &UIDebugOverlay::s_Instance, rt::Private);
    c.method("OnGUI", &UIDebugOverlay::OnGUI);
}

rt::Ref<sys::List<rt::Ref<rt::String>>> UIDebugOverlay::Lines()
{
    if (!s_Lines)
        s_Lines = rt::New<sys::List<rt::Ref<rt::String>>>();
    return s_Lines;
}

void UIDebugOverlay::EnsureInstance()
{
    // The second test asks the engine's own inequality, so an instance that it treats as null is
    // replaced by a new one.
    if (s_Instance && Object::op_Inequality(s_Instance.get(), nullptr))
        return;
    rt::Ref<GameObject> go = rt::New<GameObject>(rt::Ref<rt::String>(rt::NewStringUtf8(kObjectName)));
    s_Instance = go->AddComponent<UIDebugOverlay>();
    Object::DontDestroyOnLoad(rt::Ref<Object>(go.get()));
}

void UIDebugOverlay::SetRaycastDebug(bool on)
{
    if (!Application::get_isPlaying())
        return;
    s_RaycastDebug = on;
    if (on)
        EnsureInstance();
}

void UIDebugOverlay::Log(rt::Ref<rt::String> text)
{
    if (!Application::get_isPlaying())
    {
        Debug::Log(rt::Ref<rt::Object>(text.get()));
        return;
    }
    rt::Ref<sys::List<rt::Ref<rt::String>>> lines = Lines();
    // Trimming before adding keeps the limit: at 21 lines, 21 > 20 removes index 0, and the new
    // line makes 21 again.
    if (lines->get_Count() > kMaxLines - 1)
        lines->RemoveAt(0);
    lines->Add(text);
    EnsureInstance();
}

void UIDebugOverlay::Log(rt::Ref<rt::Array<rt::Ref<rt::Object>>> values)
{
    std::string text;
    if (values)
        for (int32_t i = 0; i < values->Length(); ++i)
        {
            // The separator goes before each value but the first, so 1 and null give "1, null". A
            // null array logs an empty line.
            if (i > 0)
                text += kSeparator;
            rt::Object* value = (*values)[i].get();
            text += value != nullptr ? rt::StringToUtf8(rt::NewString(corlib::TextOf(value))) : "null";
        }
    Log(rt::Ref<rt::String>(rt::NewStringUtf8(text.c_str())));
}

void UIDebugOverlay::Clear() { Lines()->Clear(); }

void UIDebugOverlay::DrawBounds(Bounds bounds)
{
    // The outline is flat, at the centre's z. Centre (2, 3) with extents (1, 1) gives corners (1,
    // 2) and (3, 4).
    const Vector3 c = bounds.get_center();
    const Vector3 e = bounds.get_extents();
    const float x0 = c.x - e.x, y0 = c.y - e.y, x1 = c.x + e.x, y1 = c.y + e.y;
    const Color red(1, 0, 0, 1);
    Debug::DrawLine(Vector3(x0, y0, c.z), Vector3(x1, y0, c.z), red);
    Debug::DrawLine(Vector3(x0, y0, c.z), Vector3(x0, y1, c.z), red);
    Debug::DrawLine(Vector3(x1, y0, c.z), Vector3(x1, y1, c.z), red);
    Debug::DrawLine(Vector3(x0, y1, c.z), Vector3(x1, y1, c.z), red);
}

void UIDebugOverlay::OnGUI()
{
    rt::Ref<sys::List<rt::Ref<rt::String>>> lines = Lines();
    for (int32_t i = 0; i < lines->get_Count(); ++i)
        GUILayout::Label(lines->get_Item(i), nullptr);
}
