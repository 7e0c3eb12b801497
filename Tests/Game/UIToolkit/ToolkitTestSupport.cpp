#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"

#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Services/Files/FileSystem.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace toolkit_test
{
namespace
{
// Interface sounds need the audio classes published before the test programme's engine starts
// (its global environment): at load time, ahead of every environment.
const bool s_AudioPublished = (PublishAudioClasses(), true);

std::string Key(rt::String* key)
{
    if (key == nullptr)
        rt::ThrowNullReference();
    return rt::StringToUtf8(key);
}
bool SetText(rt::String* key, rt::String* value)
{
    Prefs()[Key(key)] = rt::StringToUtf8(value);
    return true;
}
bool SetFloat(rt::String* key, float value)
{
    Prefs()[Key(key)] = std::to_string(value);
    return true;
}
rt::String* GetText(rt::String* key, rt::String* fallback)
{
    auto found = Prefs().find(Key(key));
    return found == Prefs().end() ? fallback : rt::NewStringUtf8(found->second);
}
float GetFloat(rt::String* key, float fallback)
{
    auto found = Prefs().find(Key(key));
    return found == Prefs().end() ? fallback : std::stof(found->second);
}
bool HasKey(rt::String* key)
{
    return Prefs().count(Key(key)) != 0;
}
void DeleteKey(rt::String* key)
{
    Prefs().erase(Key(key));
}
int32_t ScreenWidth()
{
    return Screen().width;
}
int32_t ScreenHeight()
{
    return Screen().height;
}
} // namespace

TestScreen& Screen()
{
    static TestScreen screen;
    return screen;
}

std::map<std::string, std::string>& Prefs()
{
    static std::map<std::string, std::string> prefs;
    return prefs;
}

namespace
{
// Test programs run side by side (the shards of one program too), and files the screens keep in
// the documents folder would be seen by the others: each process has a data folder of its own,
// removed when it ends.
std::string& OwnDataFolder()
{
    static std::string folder;
    return folder;
}

void UseOwnDataFolder()
{
    static const bool made = [] {
        char name[] = "/tmp/olvex-tests-XXXXXX";
        if (mkdtemp(name) == nullptr)
            return false;
        OwnDataFolder() = name;
        setenv("XDG_DATA_HOME", name, 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(OwnDataFolder(), ignored);
        });
        return true;
    }();
    ASSERT_TRUE(made) << "no data folder of the test's own";
}
} // namespace

void ToolkitWorld::SetUp()
{
    UseOwnDataFolder();
    EnsureScriptingEngine();
    if (!FileSystemRegistryExists())
        CreateFileSystemRegistry();
    PublishEngineApiClasses();
    RegisterApplicationInternalCalls();
    RegisterMathInternalCalls();
    RegisterInternalCall(application_calls::TrySetString, &SetText);
    RegisterInternalCall(application_calls::TrySetFloat, &SetFloat);
    RegisterInternalCall(application_calls::GetString, &GetText);
    RegisterInternalCall(application_calls::GetFloat, &GetFloat);
    RegisterInternalCall(application_calls::HasKey, &HasKey);
    RegisterInternalCall(application_calls::DeleteKey, &DeleteKey);
    Prefs().clear();
    // Rects look up the camera that draws their layer; with no camera made, none is found. The
    // camera natives answer the screen too: the test's own wins.
    RegisterCameraInternalCalls();
    RegisterScreen();
    Screen() = TestScreen();
    EngineObjectTest::SetUp();
    StartFrameClock();
}

GO ToolkitWorld::MakePanelObject(const char* name)
{
    GO go = MakeObject(name);
    AddScript<UIPanel>(go);
    return go;
}

void ToolkitWorld::RegisterScreen()
{
    RegisterInternalCall(screen_calls::GetWidth, &ScreenWidth);
    RegisterInternalCall(screen_calls::GetHeight, &ScreenHeight);
}

void ToolkitWorld::TearDown()
{
    EngineObjectTest::TearDown();
    // Roots the kit built for widgets that started without a panel are none of the test's
    // objects: they go too, with their cameras, so no later test finds them.
    std::vector<InstanceID> roots;
    if (rt::Ref<UIRootScaler::RootList> list = UIRootScaler::rootList)
        for (int32_t i = 0; i < list->count; ++i)
            if (rt::Ref<UIRootScaler> root = list->GetAt(i); OlvexEngine::Object::op_Implicit(root.get()))
                roots.push_back(root->get_gameObject()->GetInstanceID());
    DestroyLoadedObjects(roots);
    StopFrameClock();
}
} // namespace toolkit_test
