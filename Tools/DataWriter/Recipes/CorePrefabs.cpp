#include "Tools/DataWriter/Recipes/CorePrefabs.h"

#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Panels/UIScreenFit.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

namespace
{
namespace C = ContentNames;

// Above every panel, popup and form (the login's forms stand at 100 to 102).
constexpr int32_t kBoxDepth = 200;
// A box's frame takes the taps of the whole screen, as the waiting indicator does: more than any
// screen spans.
constexpr float kModalSide = 4000.0f;

rt::Ref<OlvexEngine::GameObject> Wrapper(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// A box is not one more panel: its frame is tinted apart from the panels' own, and what stands
// behind it is dimmed by a veil over the whole screen, drawn just under the box.
const OlvexEngine::Color kBoxTint(0.45f, 0.6f, 1.0f, 1.0f);
const OlvexEngine::Color kVeilTint(0.0f, 0.0f, 0.0f, 0.55f);

// The veil is only drawn: the taps it seems to stop are the box frame's collider's, which spans
// more than any screen.
bool Veil(WriterKit& kit, GameObject* box, int32_t boxDepth)
{
    GameObject* veil = kit.Object("Veil", box);
    UIAtlasSprite* sprite =
        veil != nullptr ? kit.Sprite(veil, UIAssetNames::kFrame, int32_t(2.0f * kSafeHalfWidth),
                                     int32_t(2.0f * kHalfHeight), boxDepth - 1)
                        : nullptr;
    auto* fit = sprite != nullptr ? kit.Script<UIStretchFit>(veil) : nullptr;
    if (fit == nullptr)
        return false;
    sprite->colorValue = kVeilTint;
    // Whatever the screen's width, the veil covers it and no more.
    fit->ctor();
    fit->mode = UIStretchFit::WidthAndHeight;
    fit->sizeFraction = OlvexEngine::Vector2(1.0f, 1.0f);
    return true;
}

// A box's frame with the collider that takes the taps meant for the screen beneath it, beside the
// box too: the box is answered before anything else is touched.
GameObject* BoxFrame(WriterKit& kit, const char* name, int32_t width, int32_t height, int32_t depth = kBoxDepth)
{
    GameObject* frame = kit.Frame(nullptr, name, 0.0f, 0.0f, width, height, depth);
    UIAtlasSprite* sprite = frame != nullptr ? kit.ScriptOn<UIAtlasSprite>(frame) : nullptr;
    if (sprite == nullptr || !kit.Collider(frame, kModalSide, kModalSide) || !Veil(kit, frame, depth))
        return nullptr;
    sprite->colorValue = kBoxTint;
    return frame;
}

// A line of a box; `lines` lines tall, the text wrapping over them before it shrinks.
GameObject* BoxTextObject(WriterKit& kit, GameObject* box, const char* name, float y, int32_t lines = 1)
{
    GameObject* go = kit.LabelObject(box, name, std::string(), 0.0f, y, kTextSize, 640, kBoxDepth + 1, true);
    UILabel* label = go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
    if (label == nullptr)
        return nullptr;
    label->heightValue = lines * (kTextSize + 8);
    return go;
}

UILabel* BoxText(WriterKit& kit, GameObject* box, const char* name, float y, int32_t lines = 1)
{
    GameObject* go = BoxTextObject(kit, box, name, y, lines);
    return go != nullptr ? kit.ScriptOn<UILabel>(go) : nullptr;
}

GameObject* BoxButton(WriterKit& kit, GameObject* box, const char* name, const char* caption, float x, float y)
{
    return kit.Button(box, name, caption, x, y, 240, kButtonHeight, kBoxDepth + 2, false, true, kCaptionSize);
}

GameObject* MessageBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kMessageBoxName, 720, 340);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<MessageBoxPanel>(box);
    UILabel* text = BoxText(kit, box, C::kBoxText, 60.0f, 2);
    GameObject* button = BoxButton(kit, box, C::kBoxActionButton, kBoxOkCaption, 0.0f, -90.0f);
    if (panel == nullptr || text == nullptr || button == nullptr)
        return nullptr;
    panel->textLabel = rt::Ref<UILabel>(text);
    panel->actionButton = Wrapper(button);
    return box;
}

GameObject* ConfirmBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kConfirmBoxName, 720, 340);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<ConfirmBoxPanel>(box);
    GameObject* text = BoxTextObject(kit, box, C::kBoxText, 60.0f, 2);
    GameObject* ok = BoxButton(kit, box, C::kBoxOkButton, kBoxOkCaption, -150.0f, -90.0f);
    GameObject* cancel = BoxButton(kit, box, C::kBoxCancelButton, kBoxCancelCaption, 150.0f, -90.0f);
    if (panel == nullptr || text == nullptr || ok == nullptr || cancel == nullptr)
        return nullptr;
    panel->textObject = Wrapper(text);
    panel->okButton = Wrapper(ok);
    panel->cancelButton = Wrapper(cancel);
    return box;
}

GameObject* InfoBox(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kInfoBoxName, 720, 460);
    if (box == nullptr)
        return nullptr;
    auto* panel = kit.Script<InfoBoxPanel>(box);
    rt::Ref<UILabel>* lines[4] = {&panel->line1, &panel->line2, &panel->line3, &panel->line4};
    for (int32_t i = 0; i < 4; ++i)
    {
        UILabel* line = BoxText(kit, box, (C::kInfoLinePrefix + std::to_string(i + 1)).c_str(), 160.0f - 50.0f * float(i));
        if (line == nullptr)
            return nullptr;
        *lines[i] = rt::Ref<UILabel>(line);
    }
    GameObject* action = BoxButton(kit, box, C::kBoxActionButton, kBoxOkCaption, -150.0f, -150.0f);
    GameObject* close = BoxButton(kit, box, C::kBoxCloseButton, kBoxCloseCaption, 150.0f, -150.0f);
    if (action == nullptr || close == nullptr)
        return nullptr;
    panel->actionButton = Wrapper(action);
    panel->closeButton = Wrapper(close);
    return box;
}

// While it waits, no tap reaches the screen.
GameObject* WaitingIndicator(WriterKit& kit)
{
    GameObject* box = BoxFrame(kit, C::kWaitingIndicatorName, 400, 100, kBoxDepth + 10);
    if (box == nullptr || kit.LabelObject(box, C::kBoxText, kWaitingText, 0.0f, 0.0f, kTextSize, 360, kBoxDepth + 11) == nullptr)
        return nullptr;
    return box;
}

GameObject* MainView(WriterKit& kit, int32_t view)
{
    // The manager places the view's root at the UI root's centre: its frame stands at the views' place.
    GameObject* root = kit.Object("MainView" + std::to_string(view), nullptr);
    GameObject* frame = root != nullptr ? kit.Frame(root, kMainViewFrameName, kMainViewX, kMainViewY, kMainViewWidth,
                                                    kMainViewHeight, 5)
                                        : nullptr;
    if (frame == nullptr || kit.LabelObject(frame, C::kTitleLabel, "View " + std::to_string(view), 0.0f, 110.0f,
                                            kTitleSize, kMainViewWidth - 40, 6) == nullptr)
        return nullptr;
    return root;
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
