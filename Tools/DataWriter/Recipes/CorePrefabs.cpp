#include "Tools/DataWriter/Recipes/CorePrefabs.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;

constexpr int32_t kBoxDepth = 100;

rt::Ref<OlvexEngine::GameObject> Wrapper(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// A box's frame with the collider that takes the taps meant for the screen beneath it.
GameObject* BoxFrame(WriterKit& kit, const char* name, int32_t width, int32_t height, int32_t depth = kBoxDepth)
{
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, width, height, depth);
    return frame != nullptr && kit.Collider(frame, float(width), float(height)) ? frame : nullptr;
}

UILabel* BoxText(WriterKit& kit, GameObject* box, const char* name, float y)
{
    GameObject* go = kit.LabelObject(box, name, std::string(), 0.0f, y, 16, 230, kBoxDepth + 1, true);
    return go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
}

GameObject* MessageBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kMessageBoxName, 260, 150);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<MessageBoxPanel>(box);
    UILabel* text = BoxText(kit, box, C::kBoxText, 25.0f);
    GameObject* button = kit.Button(box, C::kBoxActionButton, kBoxOkCaption, 0.0f, -40.0f, 120, 36, kBoxDepth + 2);
    if (panel == nullptr || text == nullptr || button == nullptr)
        return nullptr;
    panel->textLabel = rt::Ref<UILabel>(text);
    panel->actionButton = Wrapper(button);
    return box;
}

GameObject* ConfirmBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kConfirmBoxName, 260, 150);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<ConfirmBoxPanel>(box);
    GameObject* text = kit.LabelObject(box, C::kBoxText, std::string(), 0.0f, 25.0f, 16, 230, kBoxDepth + 1, true);
    GameObject* ok = kit.Button(box, C::kBoxOkButton, kBoxOkCaption, -60.0f, -40.0f, 100, 36, kBoxDepth + 2);
    GameObject* cancel = kit.Button(box, C::kBoxCancelButton, kBoxCancelCaption, 60.0f, -40.0f, 100, 36, kBoxDepth + 2);
    if (panel == nullptr || text == nullptr || ok == nullptr || cancel == nullptr)
        return nullptr;
    panel->textObject = Wrapper(text);
    panel->okButton = Wrapper(ok);
    panel->cancelButton = Wrapper(cancel);
    return box;
}

GameObject* InfoBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kInfoBoxName, 280, 220);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<InfoBoxPanel>(box);
    rt::Ref<UILabel>* lines[4] = {&panel->line1, &panel->line2, &panel->line3, &panel->line4};
    for (int32_t i = 0; i < 4; ++i)
    {
        UILabel* line = BoxText(kit, box, (C::kInfoLinePrefix + std::to_string(i + 1)).c_str(), 75.0f - 30.0f * float(i));
        if (line == nullptr)
            return nullptr;
        *lines[i] = rt::Ref<UILabel>(line);
    }
    GameObject* action = kit.Button(box, C::kBoxActionButton, kBoxOkCaption, -60.0f, -75.0f, 100, 36, kBoxDepth + 2);
    GameObject* close = kit.Button(box, C::kBoxCloseButton, kBoxCloseCaption, 60.0f, -75.0f, 100, 36, kBoxDepth + 2);
    if (action == nullptr || close == nullptr)
        return nullptr;
    panel->actionButton = Wrapper(action);
    panel->closeButton = Wrapper(close);
    return box;
}

GameObject* WaitingIndicator(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kWaitingIndicatorName, 180, 50, kBoxDepth + 10);
    if (box == nullptr ||
        kit.LabelObject(box, C::kBoxText, kWaitingText, 0.0f, 0.0f, 16, 160, kBoxDepth + 11) == nullptr)
        return nullptr;
    return box;
}

GameObject* MainView(WriterKit& kit, int32_t view)
{
    GameObject* frame = kit.Frame(nullptr, "MainView" + std::to_string(view), 0.0f, 0.0f, 300, 420, 5);
    if (frame == nullptr ||
        kit.LabelObject(frame, C::kTitleLabel, "View " + std::to_string(view), 0.0f, 180.0f, 20, 260, 6) == nullptr)
        return nullptr;
    return frame;
}
} // namespace

bool AddCorePrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths, std::string* error)
{
    std::vector<std::pair<const char*, GameObject*>> prefabs = {
        {C::kPanelContainerPrefab, kit.Object(C::kPanelContainerName, nullptr)},
        {C::kPopupContainerPrefab, kit.Object(C::kPopupContainerName, nullptr)},
        {C::kMessageBoxPrefab, MessageBox(kit)},
        {C::kConfirmBoxPrefab, ConfirmBox(kit)},
        {C::kInfoBoxPrefab, InfoBox(kit)},
        {C::kWaitingIndicatorPrefab, WaitingIndicator(kit)},
    };
    // Views 0, 1, 2 and 4 are the lobby's (LobbyScreens.h).
    prefabs.emplace_back(C::kMainViewPrefabs[3], MainView(kit, 3));
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
        {
            *error = std::string("the prefab ") + path + " was not made";
            return false;
        }
        paths.emplace_back(path, root);
    }
    return true;
}
