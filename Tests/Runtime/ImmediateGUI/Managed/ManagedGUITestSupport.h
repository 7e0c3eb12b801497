#pragma once
// The managed GUI tests' engine: started once per process with the rendering, text and GUI classes,
// their natives, the GUI module, a default skin refreshed from its built-in slots and a default
// font over the installed DejaVu Sans; and a probe behaviour whose OnGUI runs the test's code.

#include "Platform/Ravlet/Handle.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/EngineAPI/GUI/GUILayoutApi.h"
#include "Runtime/EngineAPI/GUI/TextApi.h"
#include "Runtime/EngineAPI/GUI/TextEditing.h"
#include "Runtime/ImmediateGUI/IMGUIInternalCalls.h"
#include "Runtime/ImmediateGUI/IMGUIModule.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextInternalCalls.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

inline rt::Ref<rt::String> Str(const char* text) { return rt::Ref<rt::String>(rt::NewStringUtf8(text)); }

// A new skin with its table built.
inline rt::Ref<OlvexEngine::GUISkin> NewSkin()
{
    rt::Ref<OlvexEngine::GUISkin> skin(static_cast<OlvexEngine::GUISkin*>(
        CreateScriptableObjectFromType(OlvexEngine::TypeOf<OlvexEngine::GUISkin>().get())));
    skin->Refresh();
    return skin;
}

// The screen automatic layout fits the top group into.
class Screen640x480 : public ScreenManager
{
public:
    int Width() const override { return 640; }
    int Height() const override { return 480; }
    bool CursorLocked() const override { return locked; }
    bool locked = false;
};

struct GUITestEngine
{
    rt::Handle<OlvexEngine::GUISkin> skin;
    rt::Handle<OlvexEngine::Font> font;
    Screen640x480* screen = nullptr;
};

inline GUITestEngine& EnsureGUIEngine()
{
    static GUITestEngine s_Engine;
    static bool s_Ready = false;
    if (s_Ready)
        return s_Engine;
    s_Ready = true;
    StartManagedEngineForTests(
        [] {
            PublishRenderingClasses();
            PublishTextClasses();
            PublishImmediateGUIClasses();
            AddInternalCallRegistration(&RegisterObjectInternalCalls);
            AddInternalCallRegistration(&RegisterCameraInternalCalls);
            AddInternalCallRegistration(&RegisterTextInternalCalls);
            AddInternalCallRegistration(&RegisterApplicationInternalCalls);
            AddInternalCallRegistration(&RegisterScriptSupportInternalCalls);
            AddInternalCallRegistration(&RegisterTextEditingInternalCalls);
            AddInternalCallRegistration(&RegisterGUIStyleRecordInternalCalls);
            AddInternalCallRegistration(&RegisterIMGUIInternalCalls);
        },
        nullptr);
    GetGraphicsCaps().maxTextureSize = 4096;
    s_Engine.screen = new Screen640x480();
    PublishScreenManager(s_Engine.screen);
    CreateIMGUIModule();
    rt::Ref<OlvexEngine::GUISkin> skin = NewSkin();
    s_Engine.skin = rt::Handle<OlvexEngine::GUISkin>(skin);
    SetDefaultGUISkin(ScriptApi::ManagedInstanceId(skin.get()));
    rt::Ref<OlvexEngine::Font> font = OlvexEngine::Font::CreateDynamicFontFromSystemFont(Str("DejaVu Sans"), 16);
    s_Engine.font = rt::Handle<OlvexEngine::Font>(font);
    // The skin carries the font, as a game's skin does: each GUI frame's skin activation makes the
    // skin's font the default one, so a skin without it would leave no default font behind.
    skin->font = font;
    SetDefaultGUIFont(ScriptApi::ManagedInstanceId(font.get()));
    return s_Engine;
}

namespace GUITest
{
// What the probe's OnGUI runs; set by the test for its scope.
inline std::function<void()>& OnGUIBody()
{
    static std::function<void()> body;
    return body;
}

class Probe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Probe, OlvexEngine::ScriptBehaviour)
public:
    void OnGUI()
    {
        if (OnGUIBody())
            OnGUIBody()();
    }
};
} // namespace GUITest

// A game object with one probe behaviour (registered with the GUI as it wakes); destroyed with the
// fixture.
class GUIBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureGUIEngine(); }
    void TearDown() override
    {
        GUITest::OnGUIBody() = nullptr;
        for (GameObject* go : objects)
            DestroyObjectImmediateChecked(go, 0);
        GetGUIState().keyboardControl = 0;
        GetGUIState().hot->hotControl = 0;
        GUIManagerIfExists()->screenKeyboardState.keyboardControl = 0;
    }
    ScriptBehaviour* AddProbe(const char* name = "probe")
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        objects.push_back(&go);
        auto* behaviour = static_cast<ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->SetClass(GUITest::Probe::StaticClass(), nullptr);
        go.AddComponentInternal(behaviour);
        return behaviour;
    }
    // One event through the dispatcher, as the input hook delivers it; the type it comes back with.
    int64_t Dispatch(int64_t type, float x = 0.0f, float y = 0.0f, int32_t character = 0, int32_t modifiers = 0)
    {
        GUIEventRecord event;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.character = static_cast<uint16_t>(character);
        event.modifiers = modifiers;
        GUIManagerIfExists()->DoGUI(event, type != kEventRepaint);
        return event.type;
    }
    std::vector<GameObject*> objects;
};
