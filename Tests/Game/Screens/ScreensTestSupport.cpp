/*
 * Builds a small engine scene for screen tests and takes it apart again. SetUp registers the
 * engine calls the screens need, puts a fresh resource manager in the global slot, clears the
 * static instances and fills that manager with prefabs kept under an inactive holder. A test then
 * adds the panel manager under the UI root, and finds, reads and clicks the copies it makes by
 * object name. TearDown destroys the scene first, then unhooks the bridges, and puts the earlier
 * resource manager back before deleting its own. The class publishing at namespace scope runs
 * during static initialisation, ahead of any SetUp.
 */
#include "Tests/Game/Screens/ScreensTestSupport.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/NoticeTicker.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/UIToolkit/Widgets/UITextureWidget.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"
#include "Runtime/EngineAPI/Calls/DeviceClassesCalls.h"

#include <algorithm>
#include <cctype>

namespace screens_test
{
namespace
{
namespace C = ContentNames;

// Resources are looked up through the resource manager, a global manager the test installs.
const bool s_ResourceClassPublished = (PublishResourceManagerClass(), true);
// The screens' buttons carry box colliders (a panel switches some off): the physics classes join
// the engine this programme starts, so before it starts; unpublished, adding or finding a collider
// answers null.
const bool s_ScreensPhysicsPublished = (PublishPhysicsClasses(), true);
// Positions in the engine's table of global managers. They have to match the engine's own order,
// since a wrong one would replace another manager.
constexpr int kPhysicsManagerSlot = 9;
constexpr int kResourceManagerSlot = 12;

std::string Key(rt::String* key)
{
    // A null key raises the runtime's null reference exception here, before the conversion would
    // read it.
    if (key == nullptr)
        rt::ThrowNullReference();
    return rt::StringToUtf8(key);
}
// Kept as decimal text in the toolkit's preference map, so 7 is stored as "7" and a test can read
// or preset it there. The true result reports that the write succeeded.
bool SetInt(rt::String* key, int32_t value)
{
    toolkit_test::Prefs()[Key(key)] = std::to_string(value);
    return true;
}
// The fallback is for a missing key only. An entry that is present must begin with a number that
// fits an int, because std::stoi throws otherwise.
int32_t GetInt(rt::String* key, int32_t fallback)
{
    auto found = toolkit_test::Prefs().find(Key(key));
    return found == toolkit_test::Prefs().end() ? fallback : std::stoi(found->second);
}

rt::String* TestDeviceId()
{
    return rt::NewStringUtf8("device-0042");
}
// One answer stands in for the model, the name and the operating system alike.
rt::String* TestDeviceText()
{
    return rt::NewStringUtf8("test device");
}

std::string Lowered(std::string path)
{
    // The character is taken as unsigned char because std::tolower is undefined for negative
    // values, which bytes above 127 can be in a plain char.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return path;
}
} // namespace

void ScreensWorld::SetUp()
{
    // The base world comes first: the calls registered below rest on the engine it starts, and the
    // preference calls replace what was registered before.
    ToolkitWorld::SetUp();
    RegisterWebRequestInternalCalls();
    RegisterScriptSupportInternalCalls();
    (void)s_ScreensPhysicsPublished;
    RegisterPhysicsInternalCalls();
    // Made only when the slot is empty. TearDown here does not take it out, so the check keeps a
    // later SetUp from putting a second one over it.
    if (GetGameManagerAt(kPhysicsManagerSlot) == nullptr)
        SetGameManagerAt(kPhysicsManagerSlot,
                         CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    RegisterInternalCall(application_calls::TrySetInt, &SetInt);
    RegisterInternalCall(application_calls::GetInt, &GetInt);
    // Capture starts before the scene is built, so lines logged while the prefabs are made count
    // in Logged too.
    m_Log = std::make_unique<LogCapture>();
    // Remembered before the slot is overwritten, because TearDown has to put it back.
    m_PreviousResources = GetGameManagerAt(kResourceManagerSlot);
    m_Resources = NewEngineObject<ResourceManager>(0, kMemBaseObject);
    SetGameManagerAt(kResourceManagerSlot, m_Resources);
    // Statics outlive a test; a leftover instance would point at objects of the scene before.
    PanelManager::Instance = nullptr;
    NoticeTicker::Instance = nullptr;
    // The bridge keeps a pointer to this fixture's member, so TearDown must clear it before the
    // fixture is destroyed.
    PanelScreenBridge::Installed().SetRest(&m_Controllers);
    m_Controllers.alive = SceneController::Lobby;

    m_Holder = MakeObject("Prefabs");
    // Switched off before the first prefab goes in, so that scripts added below it do not wake
    // while their fields are still empty.
    m_Holder->SetActive(false);
    Prefab(C::kPanelContainerPrefab, C::kPanelContainerName);
    Prefab(C::kPopupContainerPrefab, C::kPopupContainerName);
    for (int32_t view = 0; view < C::kMainViewCount; ++view)
        Prefab(C::kMainViewPrefabs[view], ("View" + std::to_string(view)).c_str());
    Prefab(C::kWaitingIndicatorPrefab, C::kWaitingIndicatorName);
    Prefab(kTestPanelPrefab, "TestPanel");
    Prefab(kOtherPanelPrefab, "OtherPanel");
    Prefab(C::kFramePrefab, "Frame");

    GO message = Prefab(C::kMessageBoxPrefab, C::kMessageBoxName);
    auto messagePanel = AddScript<MessageBoxPanel>(message);
    messagePanel->textLabel = LabelChild(C::kBoxText, message)->GetComponent<UILabel>();
    messagePanel->actionButton = ButtonChild(C::kBoxActionButton, message);

    GO confirm = Prefab(C::kConfirmBoxPrefab, C::kConfirmBoxName);
    auto confirmPanel = AddScript<ConfirmBoxPanel>(confirm);
    confirmPanel->textObject = LabelChild(C::kBoxText, confirm);
    confirmPanel->okButton = ButtonChild(C::kBoxOkButton, confirm);
    confirmPanel->cancelButton = ButtonChild(C::kBoxCancelButton, confirm);

    GO info = Prefab(C::kInfoBoxPrefab, C::kInfoBoxName);
    auto infoPanel = AddScript<InfoBoxPanel>(info);
    infoPanel->closeButton = ButtonChild(C::kBoxCloseButton, info);
    infoPanel->actionButton = ButtonChild(C::kBoxActionButton, info);
    // Pointers to the four separate fields let one loop fill them: index 0 fills line1 from the
    // child whose name ends in 1.
    rt::Ref<UILabel>* lines[4] = {&infoPanel->line1, &infoPanel->line2, &infoPanel->line3, &infoPanel->line4};
    for (int i = 0; i < 4; ++i)
        *lines[i] = LabelChild((C::kInfoLinePrefix + std::to_string(i + 1)).c_str(), info)->GetComponent<UILabel>();

    GO popup = Prefab(kTestPopupPrefab, "TestPopup");
    AddScript<PopupPanel>(popup)->closeButton = ButtonChild(C::kBoxCloseButton, popup);

    m_Root = MakePanelObject(C::kUIRoot); // a UI root carries the panel its screens draw in
}

void ScreensWorld::TearDown()
{
    // Copies the manager made are not the test's own objects: every root goes now.
    rt::Ref<rt::ArrayBase> all =
        OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<OlvexEngine::Transform>());
    // The array is a snapshot. Destroying a root takes its children along, so later entries may
    // already be dead and are tested before their parent is asked for. A null array skips the
    // loop.
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        auto* transform = rt::As<OlvexEngine::Transform>(all->GetReference(i));
        if (transform != nullptr && OlvexEngine::Object::op_Implicit(transform) && !transform->get_parent())
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(transform->get_gameObject().get()));
    }
    PanelScreenBridge::Installed().SetRest(nullptr);
    InstallBridges(nullptr, nullptr);
    PanelManager::Instance = nullptr;
    NoticeTicker::Instance = nullptr;
    // A timeout still pending must not run after the objects it was set for are gone.
    GameUtil::CancelTimeout();
    m_Log.reset();
    // The slot gets its earlier manager back before this one is deleted, so it does not point at
    // freed memory in between.
    SetGameManagerAt(kResourceManagerSlot, m_PreviousResources);
    DestroyObjectNow(m_Resources);
    ToolkitWorld::TearDown();
}

rt::Ref<PanelManager> ScreensWorld::AddManager()
{
    GO object = MakeChild(C::kPanelManagerObject, m_Root);
    return AddScript<PanelManager>(object);
}

GO ScreensWorld::Prefab(const std::string& path, const char* name)
{
    GO go = MakeChild(name, m_Holder);
    // The table refers to native objects, so the pointer behind the script-side object is entered.
    // The path is stored in lower case: "Prefabs/Box" would be entered as "prefabs/box".
    m_Resources->GetContainer().emplace(Lowered(path), PPtr<::Object>(static_cast<::Object*>(go->GetCachedPtr())));
    return go;
}

// Returns the child object rather than its label, so callers that want the label fetch the
// component themselves.
GO ScreensWorld::LabelChild(const char* name, const GO& parent)
{
    GO go = MakeChild(name, parent);
    AddScript<UILabel>(go);
    return go;
}

// Wires the fields on the prefab itself, so the copies carry them. A prop button and its count
// label share an index.
rt::Ref<PlayerInfoPanel> ScreensWorld::PlayerInfoPrefab()
{
    GO panel = Prefab(PlayerInfoPanel::kPanelPrefab, "PlayerInfo");
    rt::Ref<PlayerInfoPanel> info = AddScript<PlayerInfoPanel>(panel);
    info->avatar = AddScript<UITextureWidget>(MakeChild("Avatar", panel));
    // The face is set but not drawn: this world has no shaders.
    info->avatar->get_gameObject()->SetActive(false);
    // New arrays hold nulls until the loop below fills their five places.
    info->propButtons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(5);
    info->countLabels = rt::NewArray<rt::Ref<UILabel>>(5);
    for (int i = 0; i < 5; ++i)
    {
        GO button = ButtonChild(PlayerInfoPanel::kButtonNames[i], panel);
        // ButtonChild adds no collider, so the prop buttons get theirs here.
        button->AddComponent<OlvexEngine::BoxCollider>();
        (*info->propButtons)[i] = button;
        (*info->countLabels)[i] = LabelChild(("Count" + std::to_string(i)).c_str(), panel)->GetComponent<UILabel>();
    }
    info->getPropsButton = ButtonChild("GetProps", panel);
    info->closeButton = ButtonChild("Close", panel);
    info->nameLabel = LabelChild("Name", panel)->GetComponent<UILabel>();
    info->scoreLabel = LabelChild("Score", panel)->GetComponent<UILabel>();
    info->secondLabel = LabelChild("Second", panel)->GetComponent<UILabel>();
    info->numberLabel = LabelChild("Number", panel)->GetComponent<UILabel>();
    return info;
}

// No click hook is attached here: the screen's own code has to add it before Click can work on the
// button.
GO ScreensWorld::ButtonChild(const char* name, const GO& parent)
{
    GO go = MakeChild(name, parent);
    LabelChild(C::kCaptionChild, go);
    return go;
}

GO ScreensWorld::Find(const std::string& name)
{
    GO found = OlvexEngine::GameObject::Find(S(name.c_str()));
    // A missing object and a destroyed one both come back as null, so a test can use the result as
    // a plain yes or no.
    return OlvexEngine::Object::op_Implicit(found.get()) ? found : nullptr;
}

void ScreensWorld::Click(const GO& button)
{
    rt::Ref<UIInputHook> hook = button->GetComponent<UIInputHook>();
    // A failed assertion leaves only this function. The failure is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(OlvexEngine::Object::op_Implicit(hook.get())) << "the button has no click hook";
    hook->OnClick();
}

GO ScreensWorld::Child(const GO& parent, const char* name)
{
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(S(name));
    return OlvexEngine::Object::op_Implicit(child.get()) ? child->get_gameObject() : nullptr;
}

// Counts lines, not occurrences: a line with the words twice adds 1, and empty words match every
// line.
int ScreensWorld::Logged(const std::string& words)
{
    int n = 0;
    for (const CapturedLine& line : m_Log->Lines())
        n += line.text.find(words) != std::string::npos ? 1 : 0;
    return n;
}

// Call it before the code that reads the facts, since what was read earlier does not change.
void ScreensWorld::FakeDeviceFacts()
{
    RegisterInternalCall(device_classes_calls::DeviceUniqueIdentifier, &TestDeviceId);
    RegisterInternalCall(device_classes_calls::DeviceModel, &TestDeviceText);
    RegisterInternalCall(device_classes_calls::DeviceName, &TestDeviceText);
    RegisterInternalCall(device_classes_calls::OperatingSystem, &TestDeviceText);
}
} // namespace screens_test
