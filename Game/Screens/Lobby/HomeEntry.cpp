#include "Game/Screens/Lobby/HomeEntry.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Game/App/GameData.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/LobbyBridge.h"
#include "Game/Screens/Lobby/LobbyHome.h"
#include "Game/Screens/Rooms/RoomLists.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
namespace C = ContentNames;

void AddGameItem(const rt::Ref<OlvexEngine::GameObject>& parent, const rt::Ref<OlvexEngine::GameObject>& prefab,
                 const rt::Ref<RoomButtonData>& entry, int32_t mode)
{
    rt::Ref<OlvexEngine::GameObject> item = UITools::InstantiateUnder(parent, prefab);
    if (rt::Ref<RoomEntryButton> button = item->GetComponent<RoomEntryButton>())
    {
        button->Room = entry;
        button->EntryMode = mode;
        button->OpensRoomScene = true;
    }
    ShowGameName(item, entry);
}
} // namespace

OLX_REGISTER(GameIdTag, "", rt::kGameImageName)
{
    c.field("gameIds", &GameIdTag::gameIds, rt::Public);
}

// ---- [Home view] ----

OLX_REGISTER(ExternalLinkPanel, "", rt::kGameImageName)
{
    c.field("enterButton", &ExternalLinkPanel::enterButton, rt::Public);
    c.field("linkButtonA", &ExternalLinkPanel::linkButtonA, rt::Public);
    c.field("linkButtonB", &ExternalLinkPanel::linkButtonB, rt::Public);
    c.method("Awake", &ExternalLinkPanel::Awake);
    c.method("Start", &ExternalLinkPanel::Start);
}

void ExternalLinkPanel::Awake()
{
    Instance = this;
    InstallLobbyBridge();
}

void ExternalLinkPanel::Start()
{
    if (Alive(enterButton.get()))
        UIInputHook::GetOrAdd(enterButton)->clickHandler = rt::Bind(this, &ExternalLinkPanel::EnterGames);
    if (Alive(linkButtonA.get()))
        UIInputHook::GetOrAdd(linkButtonA)->clickHandler = rt::Bind(this, &ExternalLinkPanel::OnLinkA);
    if (Alive(linkButtonB.get()))
        UIInputHook::GetOrAdd(linkButtonB)->clickHandler = rt::Bind(this, &ExternalLinkPanel::OnLinkB);
    if (GameGlobals::InReview())
    {
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(linkButtonA.get()));
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(linkButtonB.get()));
    }
    if (GameGlobals::ReturnToGameList)
    {
        GameGlobals::ReturnToGameList = false;
        ShowGames(enterButton);
    }
}

void ExternalLinkPanel::ShowGames(const rt::Ref<GameObject>& button)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ShowMainView(1);
    GameGlobals::SetMainViewLevel(1);
    rt::Ref<GameIdTag> tag = Alive(button.get()) ? button->GetComponent<GameIdTag>() : nullptr;
    GameGlobals::SelectedGameIds = Alive(tag.get()) ? tag->gameIds : nullptr;
}

void ExternalLinkPanel::EnterGames(rt::Ref<GameObject> clicked)
{
    ShowGames(clicked);
}

void ExternalLinkPanel::OnLinkA(rt::Ref<GameObject>)
{
    if (!GameData::get_Instance().get() || !GameData::get_Instance()->get_SelfUser())
        return;
    OpenLink(kAppLinkA, kWebLinkA);
}

void ExternalLinkPanel::OnLinkB(rt::Ref<GameObject>)
{
    OpenLink(kAppLinkB, kWebLinkB);
}

void ExternalLinkPanel::OpenLink(const char* appLink, const char* webAddress)
{
    // The web page goes to the shell's opener too: it answers whether the system took the link,
    // which the engine's URL call does not, and a tap must not end in nothing.
    if (IOSOpenUrl(appLink) != 0 || IOSOpenUrl(webAddress) != 0)
        return;
    LogLine(std::string(kNoLinksLine) + webAddress);
    Screens().ShowMessageBox("", kNoLinksText, true, "OK", {});
}

// ---- [Game list] ----

OLX_REGISTER(GameListLoader, "", rt::kGameImageName)
{
    c.method("Awake", &GameListLoader::Awake);
    c.method("Start", &GameListLoader::Start);
}

void GameListLoader::Start()
{
    if (OlvexEngine::Application::get_platform() == kAndroid)
    {
        webListener = rt::Bind(this, &GameListLoader::Build);
        NetEvents::SetWebResult(webListener.get());
        if (rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance())
            runner->Get(ScreenText(rt::StringToUtf8(OlvexEngine::Application::get_streamingAssetsPath().get()) + "/" +
                                   C::kGameListFile),
                        nullptr);
        return;
    }
    Build(LocalFileStore::ReadStreamingLine(ScreenText(C::kGameListFile)));
}

void GameListLoader::Build(rt::Ref<rt::String> text)
{
    if (webListener)
        NetEvents::RemoveWebResult(webListener.get());
    webListener = nullptr;
    rt::Ref<rt::Array<rt::Ref<RoomButtonData>>> entries = RoomListPanel::ParseGameList(text);
    rt::Ref<rt::Array<int32_t>> selected = GameGlobals::SelectedGameIds;
    if (!entries || !selected)
    {
        LogLine("game list: nothing to list");
        return;
    }
    rt::Ref<OlvexEngine::GameObject> prefab =
        OlvexEngine::Resources::Load<OlvexEngine::GameObject>(ScreenText(C::kGameItemPrefab));
    if (!prefab)
        return;
    rt::Ref<OlvexEngine::GameObject> self = get_gameObject();
    for (int32_t s = 0; s < selected->Length(); ++s)
        for (int32_t i = 0; i < entries->Length(); ++i)
        {
            rt::Ref<RoomButtonData> entry = (*entries)[i];
            if (entry->KindId == (*selected)[s])
                AddGameItem(self, prefab, entry, entry->OpensMatchPage ? kSecondMode : kSelectedMode);
        }
    for (int32_t i = 0; i < entries->Length(); ++i)
    {
        rt::Ref<RoomButtonData> entry = (*entries)[i];
        if (!entry->OpensPageThree)
            continue;
        // The featured section's item opens the second page, whatever its entry's flags say.
        rt::Ref<RoomButtonData> featured = rt::New<RoomButtonData>();
        featured->IconName = entry->IconName;
        featured->BadgeName = entry->BadgeName;
        featured->GameName = entry->GameName;
        featured->KindId = entry->KindId;
        featured->OpensPageThree = false;
        featured->OpensMatchPage = true;
        AddGameItem(self, prefab, featured, kFeaturedMode);
    }
    if (rt::Ref<UIGridLayout> grid = get_gameObject()->GetComponent<UIGridLayout>())
    {
        grid->RequestReposition(true);
        grid->Relayout();
    }
}
