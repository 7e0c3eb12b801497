#include "Game/Screens/Shop/LobbyPopups.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Shop/ShopSupport.h"
#include "Game/Screens/Shop/ShopWindow.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Corlib/System/Dictionary.h"
#include "Platform/Ravlet/Register.h"

#include <algorithm>

using namespace shop_screens;
namespace C = ContentNames;

OLX_REGISTER(PropInfoPanel, "", rt::kGameImageName)
{
    c.field("icons", &PropInfoPanel::icons, rt::Public);
    c.field("contents", &PropInfoPanel::contents, rt::Public);
    c.field("countLabel", &PropInfoPanel::countLabel, rt::Public);
    c.field("titleLabel", &PropInfoPanel::titleLabel, rt::Public);
    c.field("shopButton", &PropInfoPanel::shopButton, rt::Public);
    c.method("Awake", &PropInfoPanel::Awake);
    c.method("OnDestroy", &PropInfoPanel::OnDestroy);
    c.method("Start", &PropInfoPanel::Start);
    c.method("Show", &PropInfoPanel::Show);
}

OLX_REGISTER(PropBoxPanel, "", rt::kGameImageName)
{
    c.field("countLabels", &PropBoxPanel::countLabels, rt::Public);
    c.field("shopButton", &PropBoxPanel::shopButton, rt::Public);
    c.method("Start", &PropBoxPanel::Start);
}

OLX_REGISTER(RecordListRow, "", rt::kGameImageName)
{
    c.field("firstLabel", &RecordListRow::firstLabel, rt::Public);
    c.field("secondLabel", &RecordListRow::secondLabel, rt::Public);
    c.field("sign", &RecordListRow::sign, rt::Public);
    c.method("SetData", &RecordListRow::SetData);
}

OLX_REGISTER(RecordListPanel, "", rt::kGameImageName)
{
    c.field("headerLabels", &RecordListPanel::headerLabels, rt::Public);
    c.field("rowContainer", &RecordListPanel::rowContainer, rt::Public);
    c.field("firstTexts", &RecordListPanel::firstTexts, rt::Private);
    c.field("secondTexts", &RecordListPanel::secondTexts, rt::Private);
    c.field("entryCount", &RecordListPanel::entryCount, rt::Private);
    c.field("header0", &RecordListPanel::header0, rt::Private);
    c.field("header1", &RecordListPanel::header1, rt::Private);
    c.field("header2", &RecordListPanel::header2, rt::Private);
    c.field("listener", &RecordListPanel::listener, rt::Private);
    c.method("Start", &RecordListPanel::Start);
    c.method("OnDestroy", &RecordListPanel::OnDestroy);
}

OLX_REGISTER(TabPagesPanel, "", rt::kGameImageName)
{
    c.field("highlights", &TabPagesPanel::highlights, rt::Public);
    c.field("pageList", &TabPagesPanel::pageList, rt::Public);
    c.field("tab0", &TabPagesPanel::tab0, rt::Public);
    c.field("tab1", &TabPagesPanel::tab1, rt::Public);
    c.field("tab2", &TabPagesPanel::tab2, rt::Public);
    c.field("tab3", &TabPagesPanel::tab3, rt::Public);
    c.field("tab4", &TabPagesPanel::tab4, rt::Public);
    c.field("tab5", &TabPagesPanel::tab5, rt::Public);
    c.field("page0", &TabPagesPanel::page0, rt::Public);
    c.field("page1", &TabPagesPanel::page1, rt::Public);
    c.field("page2", &TabPagesPanel::page2, rt::Public);
    c.field("page3", &TabPagesPanel::page3, rt::Public);
    c.field("page4", &TabPagesPanel::page4, rt::Public);
    c.field("page5", &TabPagesPanel::page5, rt::Public);
    c.method("Start", &TabPagesPanel::Start);
    c.method("SelectTab", &TabPagesPanel::SelectTab);
    c.method("ClearTabs", &TabPagesPanel::ClearTabs);
}

OLX_REGISTER(SceneInstanceMarker, "", rt::kGameImageName)
{
    c.method("Awake", &SceneInstanceMarker::Awake);
    c.method("OnDestroy", &SceneInstanceMarker::OnDestroy);
}

namespace
{
void SetObjectSprite(const rt::Ref<OlvexEngine::GameObject>& go, rt::Ref<rt::String> name)
{
    if (!Alive(go.get()))
        return;
    if (rt::Ref<UIAtlasSprite> sprite = go->GetComponent<UIAtlasSprite>())
        sprite->SetSpriteName(name);
}

rt::Ref<OlvexEngine::GameObject> Slot(const rt::Ref<rt::Array<rt::Ref<OlvexEngine::GameObject>>>& list, int32_t i)
{
    return list && i >= 0 && i < list->Length() ? (*list)[i] : nullptr;
}

std::string CountText(int32_t count)
{
    return PropPopupShopButton::kCountPrefix + std::to_string(count);
}

void HookShopButton(const rt::Ref<OlvexEngine::GameObject>& button)
{
    HookClick(button, rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&PropPopupShopButton::OnClick));
}

rt::Ref<OlvexEngine::GameObject> Named(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::Find(web_screens::Text(name));
    return Alive(go.get()) ? go : nullptr;
}

rt::Ref<OlvexEngine::GameObject> ChildNamed(const rt::Ref<OlvexEngine::GameObject>& parent, const char* name)
{
    if (!Alive(parent.get()))
        return nullptr;
    rt::Ref<OlvexEngine::Transform> child = parent->get_transform()->Find(web_screens::Text(name));
    return Alive(child.get()) ? child->get_gameObject() : nullptr;
}
} // namespace

// ---- [PropInfoPanel, PropBoxPanel] ----

rt::Ref<PropInfoPanel> PropInfoPanel::get_Instance()
{
    return LiveInstance(Instance);
}

void PropInfoPanel::OnDestroy()
{
    ReleaseInstance(Instance, this);
}

void PropInfoPanel::Start()
{
    HookShopButton(shopButton);
}

void PropInfoPanel::Show(int32_t kind)
{
    constexpr int32_t kIconCount = 4;
    const bool prop = kind >= 0 && kind < 5;
    if (!prop && kind != kTierKind)
        return;
    if (rt::Ref<OlvexEngine::GameObject> content = Slot(contents, prop ? kind : 5); Alive(content.get()))
        content->SetActive(true);
    if (!prop)
    {
        SetLabel(titleLabel, kTierTitle);
        rt::Ref<SelfUserInfo> self = OwnUser();
        SetLabel(countLabel, std::to_string(self ? self->ValueA7 : 0));
        return;
    }
    // The fifth kind has no icon of its own: it shows the fourth.
    const int32_t icon = std::min(kind, kIconCount - 1);
    SetObjectSprite(Slot(icons, icon), web_screens::Text(UIAssetNames::kPropPrefix +
                                                         std::to_string(UIAssetNames::kPropKinds[icon])));
    SetLabel(titleLabel, kPropTitle);
    SetLabel(countLabel, CountText(GameGlobals::PropCounts[kind]));
}

void PropBoxPanel::Start()
{
    HookShopButton(shopButton);
    for (int32_t i = 0; countLabels && i < std::min<int32_t>(countLabels->Length(), 5); ++i)
        SetLabel((*countLabels)[i], CountText(GameGlobals::PropCounts[kColumnSlots[i]]));
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<CMD_USER_PROP_BOX> box = self ? self->PropBox : nullptr;
    if (!box || !box->Entries)
    {
        LogLine(kNoBoxLine);
        return;
    }
    for (int32_t i = 0; i < box->Entries->Length(); ++i)
        if (rt::Ref<PropBoxEntry> entry = (*box->Entries)[i])
        {
            LogLine(kKindLine + std::to_string(entry->Id));
            LogLine(kCountLine + std::to_string(entry->Value));
        }
}

void PropPopupShopButton::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(Named(C::InstanceName(C::kPopupContainerName).c_str()).get()));
    ShopWindow::Open(2);
}

// ---- [RecordListRow, RecordListPanel] ----

void RecordListRow::SetData(rt::Ref<rt::String> first, rt::Ref<rt::String> second)
{
    SetLabel(firstLabel, first);
    SetLabel(secondLabel, second);
    int32_t change = 0;
    try
    {
        change = ParseInt32(second);
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine(kNotNumberLine + web_screens::ThrownMessage(thrown));
        return;
    }
    const int32_t sprite = change > 0 ? 0 : change == 0 ? 1 : 2;
    SetObjectSprite(sign, web_screens::Text(UIAssetNames::kRecordSignPrefix + std::to_string(sprite)));
}

void RecordListPanel::Start()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    Screens().ShowWaiting(kWaitSeconds);
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(web_screens::Text(GameData::kUserIdKey), web_screens::Text(std::to_string(self ? self->UserId : 0)));
    listener = rt::Bind(this, &RecordListPanel::OnReply);
    if (!web_screens::StartWebGet(listener, ShopWeb::kRecordPath, query))
        Screens().HideWaiting();
}

void RecordListPanel::OnDestroy()
{
    web_screens::StopListening(listener);
    listener = nullptr;
}

void RecordListPanel::OnReply(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    GameLog::Log(reply);
    Screens().HideWaiting();
    try
    {
        rt::Ref<LitJson::JsonData> json = SuccessAnswer(reply);
        if (!json)
            return;
        entryCount = std::max(web_screens::Member(json, ShopWeb::kCountMember)->GetInt(), 0);
        int32_t* headers[3] = {&header0, &header1, &header2};
        for (int k = 0; k < 3; ++k)
            *headers[k] = web_screens::Member(json, ShopWeb::kRecordHeaders[k])->GetInt();
        rt::Ref<LitJson::JsonData> data = web_screens::Member(json, ShopWeb::kDataMember);
        firstTexts = rt::NewArray<rt::Ref<rt::String>>(entryCount);
        secondTexts = rt::NewArray<rt::Ref<rt::String>>(entryCount);
        for (int32_t i = 0; i < entryCount; ++i)
        {
            rt::Ref<LitJson::JsonData> entry = data->get_Item(i);
            (*firstTexts)[i] = web_screens::TextMember(entry, ShopWeb::kRecordMembers[0]);
            (*secondTexts)[i] = web_screens::TextMember(entry, ShopWeb::kRecordMembers[1]);
        }
        LogLine(kReadLine);
        for (int k = 0; headerLabels && k < std::min<int32_t>(headerLabels->Length(), 3); ++k)
            SetLabel((*headerLabels)[k], std::to_string(*headers[k]));
        if (!Alive(rowContainer.get()))
            return;
        for (int32_t i = 0; i < header0 && i < entryCount; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> row = web_screens::AddUnderGrid(rowContainer, C::kRecordRowPrefab);
            row->GetComponent<RecordListRow>()->SetData((*firstTexts)[i], (*secondTexts)[i]);
        }
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogUnreadable("record list", thrown);
    }
}

// ---- [TabPagesPanel] ----

namespace
{
using PageMap = sys::Dictionary<rt::Ref<rt::String>, int32_t>;

// Built once and kept for the run.
rt::Ref<PageMap>& PageTabs()
{
    static rt::Ref<PageMap> map;
    if (!map)
    {
        map = rt::New<PageMap>();
        for (int32_t tab = 0; tab < C::kTabPageCount; ++tab)
            map->set_Item(web_screens::Text(C::kTabPageButtons[tab]), tab);
    }
    return map;
}
} // namespace

void TabPagesPanel::Start()
{
    rt::Ref<OlvexEngine::GameObject> tabs[C::kTabPageCount] = {tab0, tab1, tab2, tab3, tab4, tab5};
    for (int32_t i = 0; i < C::kTabPageCount; ++i)
    {
        if (!Alive(tabs[i].get()))
            continue;
        HookClick(tabs[i], rt::Bind(this, &TabPagesPanel::SelectTab));
        if (i == 3 || i == 4)
            SetObjectSprite(Named(C::kTabHighlights[i]), nullptr);
        if (i == 5)
            SetObjectSprite(ChildNamed(tabs[i], C::kTabButtonHighlight), nullptr);
    }
}

void TabPagesPanel::ClearTabs()
{
    for (int32_t i = 0; highlights && i < highlights->Length(); ++i)
        SetObjectSprite((*highlights)[i], nullptr);
    for (int32_t i = 0; pageList && i < pageList->Length(); ++i)
        if (Alive((*pageList)[i].get()))
            (*pageList)[i]->SetActive(false);
}

void TabPagesPanel::SelectTab(rt::Ref<OlvexEngine::GameObject> clicked)
{
    ClearTabs();
    int32_t tab = -1;
    if (!Alive(clicked.get()) || !PageTabs()->TryGetValue(clicked->get_name(), tab))
        return;
    rt::Ref<rt::String> selected = web_screens::Text(UIAssetNames::kTabSelected);
    if (tab == 0 || tab == 3 || tab == 4)
        SetObjectSprite(Named(C::kTabHighlights[tab]), selected);
    else if (tab == 5)
        SetObjectSprite(ChildNamed(clicked, C::kTabButtonHighlight), selected);
    rt::Ref<OlvexEngine::GameObject> pages[C::kTabPageCount] = {page0, page1, page2, page3, page4, page5};
    if (Alive(pages[tab].get()))
        pages[tab]->SetActive(true);
}

// ---- [SceneInstanceMarker] ----

rt::Ref<SceneInstanceMarker> SceneInstanceMarker::get_Instance()
{
    return LiveInstance(Instance);
}

void SceneInstanceMarker::Awake()
{
    ClaimInstance(Instance, this);
}

void SceneInstanceMarker::OnDestroy()
{
    ReleaseInstance(Instance, this);
}
