// "resources.assets": what scripts load by path (Resources.Load): the writer kit's prefabs, the
// panel manager's prefabs (CorePrefabs.h), the login prefabs (LoginScreens.h), the services' (the
// room button, the relief panel), the web screens' (WebPrefabs.h), the lobby's account panels
// (BankScreens.h), the card tables' widgets (TablePrefabs.h; the card atlases they
// load stay in mainData), the table-side panels and effects (TableSidePrefabs.h), the rooms' lists,
// panels and match panels (RoomPrefabs.h), the shop's window, rows, panels and the lobby's prop and
// record popups (ShopScreens.h), the lobby's views and panels (LobbyScreens.h), the account screens
// (AccountScreens.h), the built-in faces and the default avatar, every sound as a clip whose
// samples live in "resources.assets.resS", and the card rules' tables as a text asset. The paths
// are ContentNames'; they are entered into the path table of mainData's resource manager, lower
// case as the engine looks them up. "Raw/gamelist.txt": the game-list description of the
// streaming-assets folder.
#include "Game/App/ReliefPanel.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Rendering/Textures/Texture2D.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/DataWriter/CardRuleText.h"
#include "Tools/DataWriter/ContentAssets.h"
#include "Tools/DataWriter/DataFileRecipes.h"
#include "Tools/DataWriter/Recipes/AccountScreens.h"
#include "Tools/DataWriter/Recipes/BankScreens.h"
#include "Tools/DataWriter/Recipes/CorePrefabs.h"
#include "Tools/DataWriter/Recipes/LoginScreens.h"
#include "Tools/DataWriter/Recipes/LobbyScreens.h"
#include "Tools/DataWriter/Recipes/PeerScene.h"
#include "Tools/DataWriter/Recipes/RoomPrefabs.h"
#include "Tools/DataWriter/Recipes/ShopScreens.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"
#include "Tools/DataWriter/Recipes/TableSidePrefabs.h"
#include "Tools/DataWriter/Recipes/WebPrefabs.h"
#include "Tools/DataWriter/Recipes/ScreenLayout.h"
#include "Tools/DataWriter/WriterKit.h"

#include <cctype>
#include <utility>

namespace
{
namespace C = ContentNames;

constexpr const char* kResourcesFile = "resources.assets";

std::string Lowered(std::string path)
{
    for (char& c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

// The kit's pieces, each a root object of its own.
bool AddKitPrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths)
{
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kFramePrefab, kit.Frame(nullptr, "Frame", 0.0f, 0.0f, 200, 150, 0)},
        {C::kButtonPrefab, kit.Button(nullptr, "Button", "OK", 0.0f, 0.0f, 120, 40, 1)},
        {C::kLabelPrefab, kit.LabelObject(nullptr, "Label", std::string(), 0.0f, 0.0f, 20, 200, 1)},
        {C::kInputBoxPrefab, kit.InputBox(nullptr, "InputBox", std::string(), 0.0f, 0.0f, 200, 34, 1)},
        {C::kGridRowPrefab, kit.GridRow(nullptr, "GridRow", 0.0f, 0.0f, C::kGridRowCells, 90, 1)},
    };
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
            return false;
        paths.emplace_back(path, root);
    }
    return true;
}

rt::Ref<OlvexEngine::GameObject> Managed(GameObject* go)
{
    return rt::Ref<OlvexEngine::GameObject>(rt::CastObject<OlvexEngine::GameObject>(ManagedWrapperOf(go)));
}

// A room button: the kit's button with its room's icon and badge, entering rooms of kind 10 by
// default (the lobby sets each button's room).
GameObject* AddRoomButton(WriterKit& kit)
{
    GameObject* button = kit.Button(nullptr, "RoomButton", "Room", 0.0f, 0.0f, 300, 120, 1, false, true, kCaptionSize);
    GameObject* icon = button ? kit.Object(C::kRoomIcon, button, -100.0f, 0.0f) : nullptr;
    GameObject* badge = button ? kit.Object(C::kRoomBadge, button, 110.0f, 38.0f) : nullptr;
    auto* entry = button ? kit.Script<RoomEntryButton>(button) : nullptr;
    if (entry == nullptr || !kit.Sprite(icon, UIAssetNames::kFrame, 88, 88, 2) ||
        !kit.Sprite(badge, UIAssetNames::kButton, 52, 32, 3))
        return nullptr;
    entry->ctor();
    entry->Room = rt::New<RoomButtonData>();
    entry->Room->KindId = 10;
    entry->Room->IconName = rt::NewStringUtf8(UIAssetNames::kFrame);
    entry->Room->BadgeName = rt::NewStringUtf8("");
    entry->IconSprite = Managed(icon);
    entry->BadgeSprite = Managed(badge);
    return button;
}

// The relief panel: a frame with its status and countdown labels, the waiting and claim-open
// objects, and its four buttons.
GameObject* AddReliefPanel(WriterKit& kit)
{
    // Its frame stops the taps meant for the screen beneath it.
    GameObject* frame = kit.TapFrame(nullptr, "ReliefPanel", 0.0f, 0.0f, 760, 460, 20);
    if (frame == nullptr)
        return nullptr;
    auto button = [&](GameObject* parent, const char* name, const char* caption, float x, float y, int32_t width) {
        return kit.Button(parent, name, caption, x, y, width, kButtonHeight, 22, false, true, kCaptionSize);
    };
    GameObject* status = kit.LabelObject(frame, C::kReliefStatus, "", 0.0f, 160.0f, 32, 700, 21);
    GameObject* countdown = kit.LabelObject(frame, C::kReliefCountdown, "", 0.0f, 96.0f, 44, 700, 21);
    GameObject* waiting = kit.Object(C::kReliefWaiting, frame, 0.0f, 0.0f);
    GameObject* open = kit.Object(C::kReliefClaimOpen, frame, 0.0f, 0.0f, false);
    GameObject* claim = open ? button(open, C::kReliefClaimButton, ReliefPanel::kClaimText, 0.0f, -10.0f, 300) : nullptr;
    GameObject* leave = button(frame, C::kReliefLeaveButton, "Lobby", -250.0f, -160.0f, 220);
    GameObject* back = button(frame, C::kReliefBackButton, "Table", 0.0f, -160.0f, 220);
    GameObject* close = button(frame, C::kReliefCloseButton, "Close", 250.0f, -160.0f, 220);
    auto* panel = kit.Script<ReliefPanel>(frame);
    if (!status || !countdown || !waiting || !claim || !leave || !back || !close || panel == nullptr)
        return nullptr;
    panel->StatusLabelObject = Managed(status);
    panel->CountdownLabel = Managed(countdown);
    panel->WaitingObject = Managed(waiting);
    panel->ClaimOpenObject = Managed(open);
    panel->ClaimButton = Managed(claim);
    panel->LeaveButton = Managed(leave);
    panel->BackButton = Managed(back);
    panel->CloseButton = Managed(close);
    return frame;
}

bool AddServicePrefabs(WriterKit& kit, std::vector<std::pair<std::string, Object*>>& paths)
{
    const std::pair<const char*, GameObject*> prefabs[] = {
        {C::kRoomButtonPrefab, AddRoomButton(kit)},
        {C::kReliefPanelPrefab, AddReliefPanel(kit)},
    };
    for (const auto& [path, root] : prefabs)
    {
        if (root == nullptr)
            return false;
        paths.emplace_back(path, root);
    }
    return true;
}

bool FillResources(ObjectFileBuilder& builder, std::string* error)
{
    ObjectFileBuilder* mainData = FilledDataFile("mainData", error);
    if (mainData == nullptr)
        return false;
    auto* manager = static_cast<ResourceManager*>(mainData->FindObjectOfClass(kClassID_ResourceManager));
    if (manager == nullptr)
    {
        *error = "mainData holds no resource manager";
        return false;
    }
    WriterKitAssets assets;
    if (!FindWriterKitAssets(builder, &assets, error))
        return false;

    std::vector<std::pair<std::string, Object*>> paths;
    WriterKit kit(builder, assets);
    if (!AddKitPrefabs(kit, paths))
    {
        *error = "a prefab of the writer kit was not made";
        return false;
    }
    if (!AddCorePrefabs(kit, paths, error) || !AddLoginPrefabs(kit, paths, error))
        return false;
    if (!AddServicePrefabs(kit, paths))
    {
        *error = "a prefab of the game's services was not made";
        return false;
    }
    if (!AddWebPrefabs(kit, paths, error))
        return false;
    if (!AddBankScreenPrefabs(kit, paths, error))
        return false;
    if (!AddTablePrefabs(builder, kit, paths, error))
        return false;
    if (!AddTableSidePrefabs(kit, paths, error))
        return false;
    if (!AddRoomPrefabs(kit, paths, error))
        return false;
    if (!AddShopPrefabs(kit, paths, error))
        return false;
    if (!AddLobbyPrefabs(kit, paths, error))
        return false;
    if (!AddAccountPrefabs(kit, paths, error))
        return false;
    // Every prefab shows its fixed texts in the player's language.
    for (const auto& [path, object] : paths)
        if (object->GetClassID() == kClassID_GameObject && kit.Script<ScreenTexts>(static_cast<GameObject*>(object)) == nullptr)
        {
            *error = "the prefab " + path + " has no text turner";
            return false;
        }
    // The peer test's prefab shows no text.
    if (WriterOptions().peerScene && !AddPeerShipPrefab(kit, *mainData, paths, error))
        return false;
    if (!kit.Finish(error))
        return false;

    std::vector<Object*> assetsMade;
    for (int32_t set = 0; set < 2; ++set)
        for (int32_t face = 0; face < C::kFaceCount; ++face)
        {
            const std::string path = C::FacePath(set, face);
            Texture2D* texture = MakeFaceTexture(path.substr(path.rfind('/') + 1), set, face, error);
            if (texture == nullptr)
                return false;
            paths.emplace_back(path, texture);
            assetsMade.push_back(texture);
        }
    Texture2D* avatar = MakeFaceTexture("default", -1, 0, error);
    if (avatar == nullptr)
        return false;
    paths.emplace_back(C::kDefaultAvatar, avatar);
    assetsMade.push_back(avatar);

    uint64_t offset = 0;
    for (const GameSound& sound : GameSounds())
    {
        AudioClip* clip = MakeSoundClip(sound, offset, error);
        if (clip == nullptr)
            return false;
        offset += sound.wav.size();
        paths.emplace_back(C::kSoundFolder + sound.name, clip);
        assetsMade.push_back(clip);
    }
    auto* rules = static_cast<TextAsset*>(CreateObjectOfClass(kClassID_TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    if (rules == nullptr)
    {
        *error = "no text asset class";
        return false;
    }
    rules->SetObjectName("cardrules");
    rules->SetScriptText(CardRuleText(), 0);
    paths.emplace_back(C::kCardRulesResource, rules);
    assetsMade.push_back(rules);
    auto* texts = static_cast<TextAsset*>(CreateObjectOfClass(kClassID_TextAsset, 0, kMemBaseObject, kCreateObjectDefault));
    if (texts == nullptr)
    {
        *error = "no text asset class";
        return false;
    }
    texts->SetObjectName(UIToolkitTexts::kTableResource);
    const std::string table = TextTableCsv();
    texts->SetScriptText(table, 0);
    paths.emplace_back(UIToolkitTexts::kTableResource, texts);
    assetsMade.push_back(texts);

    for (Object* asset : assetsMade)
        if (builder.AddOwnedObject(asset) == 0)
        {
            *error = std::string("the asset ") + asset->GetObjectName() + " was not added";
            return false;
        }

    // The card atlases live in mainData; the table's views load them by card-face style.
    const char* cardAtlases[2] = {UIAssetNames::kCardAtlasStyle0, UIAssetNames::kCardAtlasStyle1};
    for (int32_t style = 0; style < 2; ++style)
    {
        Object* atlas = mainData->FindObjectNamed(cardAtlases[style], kClassID_ScriptBehaviour);
        if (atlas == nullptr)
        {
            *error = std::string("mainData holds no ") + cardAtlases[style];
            return false;
        }
        paths.emplace_back(C::kCardAtlasResources[style], atlas);
    }

    for (const auto& [path, object] : paths)
        manager->GetContainer().emplace(Lowered(path), PPtr<Object>(object));
    mainData->ReferToFile(kResourcesFile, builder);
    return true;
}

// The samples of every clip, one after the other in GameSounds order, as the clips' offsets say.
bool SoundResourceBytes(std::vector<uint8_t>* out, std::string*)
{
    for (const GameSound& sound : GameSounds())
        out->insert(out->end(), sound.wav.begin(), sound.wav.end());
    return true;
}

bool GameListBytes(std::vector<uint8_t>* out, std::string*)
{
    struct Entry
    {
        int32_t gameId;
        bool featured;
        bool second;
    };
    // The four table kinds, named as their tables name their rules; the match game opens the match
    // page (the second mode). None is featured: the lobby has no third page for one to open.
    const Entry entries[] = {{10, false, false}, {301, false, false}, {333, false, false}, {3001, false, true}};
    std::string text = "[";
    for (const Entry& entry : entries)
    {
        if (text.size() > 1)
            text += ",";
        const std::string id = std::to_string(entry.gameId);
        text += std::string("{\"") + C::kGameListPicture + "\":\"game_" + id + "\",\"" + C::kGameListSecondPicture +
                "\":\"game_" + id + "_b\",\"" + C::kGameListName + "\":\"" + GameRuleName(entry.gameId) + "\",\"" +
                C::kGameListGameId + "\":" + id + ",\"" + C::kGameListFeatured +
                "\":" + (entry.featured ? "true" : "false") + ",\"" + C::kGameListSecond +
                "\":" + (entry.second ? "true" : "false") + "}";
    }
    text += "]\n";
    out->assign(text.begin(), text.end());
    return true;
}

const DataFileRecipeRegistration s_Resources({kResourcesFile, 15, false, true, &FillResources});
const DataFileRecipeRegistration s_SoundResource({kSoundResourceFile, 15, false, false, nullptr, &SoundResourceBytes});
const std::string s_GameListPath = std::string(C::kStreamingFolder) + "/" + C::kGameListFile;
const DataFileRecipeRegistration s_GameList({s_GameListPath.c_str(), 15, false, false, nullptr, &GameListBytes});
} // namespace
