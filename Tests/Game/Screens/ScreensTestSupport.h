#pragma once
// The screens on engine game objects with the toolkit's clock and preferences: a resource manager
// whose prefabs (the panel manager's boxes, containers, views and indicator, a test panel and a
// test popup) stand under an inactive holder, so only their copies wake; a scene with the UI root
// and the panel manager's object (the manager added by `AddManager`); the engine log captured.
// Every object the test made or copied goes when it ends.
#include "Game/Screens/Core/PanelManager.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <memory>
#include <string>

class PlayerInfoPanel;
class ResourceManager;

namespace screens_test
{
using toolkit_test::GO;
using toolkit_test::S;
using toolkit_test::U;

inline bool Alive(const GO& go)
{
    return OlvexEngine::Object::op_Implicit(go.get());
}

inline constexpr const char* kTestPanelPrefab = "prefabs/test/panel";
inline constexpr const char* kOtherPanelPrefab = "prefabs/test/other";
inline constexpr const char* kTestPopupPrefab = "prefabs/test/popup";

// The scene controllers the rest of the screen bridge reports as alive.
class FakeControllers : public NullScreens
{
public:
    bool ControllerExists(SceneController which) override { return which == alive; }

    SceneController alive = SceneController::Lobby;
};

class ScreensWorld : public toolkit_test::ToolkitWorld
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The scene's panel manager (made once per test on the "PanelManager" object).
    rt::Ref<PanelManager> AddManager();
    // A prefab under the holder, entered into the resources table at `path`.
    GO Prefab(const std::string& path, const char* name);
    // A child with a label (a box's text or a button's caption).
    GO LabelChild(const char* name, const GO& parent);
    // A button: a child with a caption child.
    GO ButtonChild(const char* name, const GO& parent);
    // The player-info panel's prefab with its labels, face, prop buttons (with colliders) and
    // count labels, as the panel manager opens it.
    rt::Ref<PlayerInfoPanel> PlayerInfoPrefab();
    // The live object of that name, or null.
    static GO Find(const std::string& name);
    // Taps a button as the event system does: its hook's click message.
    static void Click(const GO& button);
    // The child of that name under `parent` (null when none).
    static GO Child(const GO& parent, const char* name);
    int Logged(const std::string& words);
    // The device facts the shell's system calls answer, faked: the identifier "device-0042", every
    // other fact "test device".
    static void FakeDeviceFacts();

    GO m_Holder;
    GO m_Root;
    ResourceManager* m_Resources = nullptr;
    ::Object* m_PreviousResources = nullptr;
    std::unique_ptr<LogCapture> m_Log;
    FakeControllers m_Controllers;
};
} // namespace screens_test
