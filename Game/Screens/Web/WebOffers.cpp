#include "Game/Screens/Web/WebOffers.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

using namespace web_screens;
namespace C = ContentNames;
using T = WebOfferTexts;

OLX_REGISTER(WebOfferItem, "", rt::kGameImageName)
{
    c.field("nameLabel", &WebOfferItem::nameLabel, rt::Public);
    c.field("costLabel", &WebOfferItem::costLabel, rt::Public);
    c.field("cost", &WebOfferItem::cost, rt::Private);
    c.field("offerId", &WebOfferItem::offerId, rt::Private);
    c.field("extra", &WebOfferItem::extra, rt::Private);
    c.field("offerName", &WebOfferItem::offerName, rt::Private);
    c.field("button", &WebOfferItem::button, rt::Public);
    c.ctor(&WebOfferItem::ctor);
    c.method("Start", &WebOfferItem::Start);
    c.method("Setup", &WebOfferItem::Setup);
}

OLX_REGISTER(WebOfferList, "", rt::kGameImageName)
{
    c.field("grid", &WebOfferList::grid, rt::Public);
    c.field("ids", &WebOfferList::ids, rt::Private);
    c.field("kinds", &WebOfferList::kinds, rt::Private);
    c.field("costs", &WebOfferList::costs, rt::Private);
    c.field("names", &WebOfferList::names, rt::Private);
    c.field("notes", &WebOfferList::notes, rt::Private);
    c.field("extras", &WebOfferList::extras, rt::Private);
    c.field("listener", &WebOfferList::listener, rt::Private);
    c.method("Start", &WebOfferList::Start);
    c.method("OnDestroy", &WebOfferList::OnDestroy);
    c.method("Parse", &WebOfferList::Parse);
}

OLX_REGISTER(WebOrderSender, "", rt::kGameImageName)
{
    c.field("firstText", &WebOrderSender::firstText, rt::Public);
    c.field("secondText", &WebOrderSender::secondText, rt::Public);
    c.field("listener", &WebOrderSender::listener, rt::Private);
    c.ctor(&WebOrderSender::ctor);
    c.method("Awake", &WebOrderSender::Awake);
    c.method("OnDestroy", &WebOrderSender::OnDestroy);
    c.method("Send", &WebOrderSender::Send);
}

OLX_REGISTER(WebOfferTabs, "", rt::kGameImageName)
{
    c.field("buttons", &WebOfferTabs::buttons, rt::Public);
    c.field("pages", &WebOfferTabs::pages, rt::Public);
    c.field("balanceLabel", &WebOfferTabs::balanceLabel, rt::Public);
    c.field("firstTab", &WebOfferTabs::firstTab, rt::Public);
    c.field("secondTab", &WebOfferTabs::secondTab, rt::Public);
    c.field("page", &WebOfferTabs::page, rt::Private);
    c.method("Awake", &WebOfferTabs::Awake);
    c.method("OnDestroy", &WebOfferTabs::OnDestroy);
    c.method("Start", &WebOfferTabs::Start);
    c.method("SelectPage", &WebOfferTabs::SelectPage);
    c.method("Highlight", &WebOfferTabs::Highlight);
}

OLX_REGISTER(WebRecordItem, "", rt::kGameImageName)
{
    c.field("label1", &WebRecordItem::label1, rt::Public);
    c.field("label2", &WebRecordItem::label2, rt::Public);
    c.field("label3", &WebRecordItem::label3, rt::Public);
    c.field("label4", &WebRecordItem::label4, rt::Public);
    c.field("label5", &WebRecordItem::label5, rt::Public);
    c.field("value", &WebRecordItem::value, rt::Private);
    c.method("Setup", &WebRecordItem::Setup);
}

OLX_REGISTER(WebRecordList, "", rt::kGameImageName)
{
    c.field("grid", &WebRecordList::grid, rt::Public);
    c.field("ids", &WebRecordList::ids, rt::Private);
    c.field("costs", &WebRecordList::costs, rt::Private);
    c.field("names", &WebRecordList::names, rt::Private);
    c.field("times", &WebRecordList::times, rt::Private);
    c.field("states", &WebRecordList::states, rt::Private);
    c.field("flags", &WebRecordList::flags, rt::Private);
    c.field("listener", &WebRecordList::listener, rt::Private);
    c.method("Start", &WebRecordList::Start);
    c.method("OnDestroy", &WebRecordList::OnDestroy);
    c.method("Parse", &WebRecordList::Parse);
}

OLX_REGISTER(WebEntryButtons, "", rt::kGameImageName)
{
    c.field("offersButton", &WebEntryButtons::offersButton, rt::Public);
    c.field("listButton", &WebEntryButtons::listButton, rt::Public);
    c.method("Start", &WebEntryButtons::Start);
}

namespace
{
using Texts = rt::Array<rt::Ref<rt::String>>;
using Handler = PanelManager::Handler;

// The query every offer request starts with: account and action (the session text comes last).
rt::Ref<WebParameters> OfferQuery(const char* action)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(T::kAccountKey), self && self->Account ? self->Account : Text(""));
    query->set_Item(Text(T::kActionKey), Text(action));
    return query;
}

void AddSession(const rt::Ref<WebParameters>& query)
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    query->set_Item(Text(T::kSessionKey), self && self->SessionText ? self->SessionText : Text(""));
}

// Reads the six members of every entry of a list answer into `columns`; answers the count. Raises
// as the JSON reader does for a member of another type.
int32_t ReadOfferColumns(const rt::Ref<LitJson::JsonData>& json, const char* const members[6],
                         rt::Ref<Texts>* columns[6])
{
    const int32_t count = std::max(Member(json, T::kCountMember)->GetInt(), 0);
    rt::Ref<LitJson::JsonData> list = Member(json, T::kListMember);
    for (int k = 0; k < 6; ++k)
        *columns[k] = rt::NewArray<rt::Ref<rt::String>>(count);
    for (int32_t i = 0; i < count; ++i)
    {
        rt::Ref<LitJson::JsonData> entry = list->get_Item(i);
        for (int k = 0; k < 6; ++k)
            (**columns[k])[i] = TextMember(entry, members[k]);
    }
    return count;
}

// A list answer: null shows the failure box, a non-zero code its message; both answer null. Else
// the parsed answer. Raises for text that is not JSON or a code of another type.
rt::Ref<LitJson::JsonData> OfferAnswer(const rt::Ref<rt::String>& text)
{
    if (!text)
    {
        Screens().ShowMessageBox("", T::kFailedText, true, T::kCaption, {});
        return nullptr;
    }
    WebRequestRunner::LogReply(T::kAnswerLine, text);
    rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
    if (Member(json, T::kCodeMember)->GetInt() != 0)
    {
        Screens().ShowMessageBox("", Utf8(TextMember(json, T::kMessageMember)), true, T::kCaption, {});
        return nullptr;
    }
    return json;
}

// The web side's fixed names (an offer's, a record's) show in the player's language.
void SetLabel(const rt::Ref<UILabel>& label, rt::Ref<rt::String> text)
{
    if (Alive(label.get()))
        label->SetText(Localized(text));
}

void SetTabSprite(const rt::Ref<UIAtlasSprite>& sprite, const char* name)
{
    if (Alive(sprite.get()))
        sprite->SetSpriteName(Text(name));
}
} // namespace

// ---- [WebOfferItem] ----

void WebOfferItem::ctor()
{
    cost = offerId = extra = offerName = Text(kDefaultText);
}

void WebOfferItem::Start()
{
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = rt::Bind(this, &WebOfferItem::OnClick);
}

void WebOfferItem::Setup(rt::Ref<rt::String> costText, rt::Ref<rt::String> name, rt::Ref<rt::String> id,
                         rt::Ref<rt::String> extraText)
{
    SetLabel(costLabel, costText);
    SetLabel(nameLabel, name);
    cost = costText;
    offerId = id;
    extra = extraText;
    offerName = name;
}

void WebOfferItem::OnClick(rt::Ref<OlvexEngine::GameObject>)
{
    GameGlobals::SelectedOfferId = offerId;
    GameGlobals::SelectedOfferCost = cost;
    GameGlobals::SelectedOfferExtra = extra;
    GameGlobals::SelectedOfferName = offerName;
    int64_t price = 0;
    if (!ParseDecimal(Utf8(cost), &price))
        return;
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    rt::Ref<SelfUserInfo> self = OwnUser();
    const int64_t balance = self ? int64_t(self->Balance) : 0;
    if (balance < price)
    {
        manager->ShowInfoBox(Text(kLowBalanceLines[0]), Text(kLowBalanceLines[1]), Text(kLowBalanceLines[2]),
                             Text(kLowBalanceLines[3]),
                             rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&WebOfferItem::LeaveToLobby));
        return;
    }
    if (!self->ContactText || self->ContactText->Length() == 0)
    {
        manager->ShowConfirmBox(Text(""), Text(kContactText),
                                rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&WebOfferItem::OpenContact),
                                nullptr);
        return;
    }
    const std::string question = std::string(kOrderTexts[0]) + Utf8(cost) + kOrderTexts[1] + Utf8(offerName) +
                                 kOrderTexts[2];
    manager->ShowConfirmBox(Text(""), Text(question),
                            rt::MakeDelegate<void(rt::Ref<OlvexEngine::GameObject>)>(&WebOfferItem::SendOrder),
                            nullptr);
}

void WebOfferItem::SendOrder(rt::Ref<OlvexEngine::GameObject>)
{
    if (Alive(WebOrderSender::instance.get()))
        WebOrderSender::instance->Send();
}

void WebOfferItem::LeaveToLobby(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (manager && Alive(WebOfferTabs::instance.get()))
        manager->ClosePopupPanel(WebOfferTabs::instance->get_gameObject());
    Screens().ShowLobbyPage(2);
    GameGlobals::set_LobbyPage(3);
    PanelManager::CloseNamedOverlay();
}

void WebOfferItem::OpenContact(rt::Ref<OlvexEngine::GameObject>)
{
    PanelManager::CloseOverlayB();
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    rt::Ref<OlvexEngine::GameObject> frame =
        OlvexEngine::GameObject::Find(Text(C::InstanceName(C::kWebOffersName)));
    if (Alive(frame.get()))
        manager->ClosePopupPanel(frame);
    manager->OpenPopupPanel(Text(C::kWebContactPrefab));
}

// ---- [WebOfferList] ----

void WebOfferList::Start()
{
    if (GameGlobals::OfferListAnswer)
    {
        Parse(GameGlobals::OfferListAnswer);
        return;
    }
    listener = rt::Bind(this, &WebOfferList::Parse);
    rt::Ref<WebParameters> query = OfferQuery(T::kListAction);
    AddSession(query);
    StartWebGet(listener, T::kPath, query);
}

void WebOfferList::OnDestroy()
{
    StopListening(listener);
    listener = nullptr;
}

void WebOfferList::Parse(rt::Ref<rt::String> text)
{
    StopListening(listener);
    try
    {
        rt::Ref<LitJson::JsonData> json = OfferAnswer(text);
        if (!json)
            return;
        rt::Ref<Texts>* columns[6] = {&ids, &kinds, &costs, &names, &notes, &extras};
        const int32_t count = ReadOfferColumns(json, T::kOfferMembers, columns);
        // Kept only once it reads whole: a later opening rebuilds it without asking.
        GameGlobals::OfferListAnswer = text;
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<OlvexEngine::GameObject> item = AddUnderGrid(grid, C::kWebOfferItemPrefab);
            item->GetComponent<WebOfferItem>()->Setup((*costs)[i], (*names)[i], (*ids)[i], (*extras)[i]);
        }
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine(T::kUnreadableLine + ThrownMessage(thrown));
    }
}

// ---- [WebOrderSender] ----

void WebOrderSender::ctor()
{
    firstText = Text(kFirstText);
    secondText = Text(kSecondText);
}

void WebOrderSender::Awake()
{
    instance = this;
}

void WebOrderSender::OnDestroy()
{
    StopListening(listener);
    if (instance.get() == this)
        instance = nullptr;
}

rt::Ref<rt::String> WebOrderSender::EscapedCodePage936(rt::Ref<rt::String> text)
{
    static const char kHex[] = "0123456789ABCDEF";
    rt::Ref<sys::ByteArray> bytes = GameUtil::TextToGbk(text ? text : Text(""));
    std::string out;
    for (int32_t i = 0; i < bytes->Length(); ++i)
    {
        const uint8_t b = (*bytes)[i];
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    return Text(out);
}

void WebOrderSender::Send()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<WebParameters> query = OfferQuery(T::kOrderAction);
    query->set_Item(Text(T::kTitleKey), EscapedCodePage936(firstText));
    query->set_Item(Text(T::kOfferKey), GameGlobals::SelectedOfferId ? GameGlobals::SelectedOfferId : Text(""));
    query->set_Item(Text(T::kSourceKey), EscapedCodePage936(secondText));
    query->set_Item(Text(T::kContactKey), self && self->ContactText ? self->ContactText : Text(""));
    AddSession(query);
    if (!listener)
        listener = rt::Bind(this, &WebOrderSender::OnResult);
    StartWebGet(listener, T::kPath, query);
}

void WebOrderSender::OnResult(rt::Ref<rt::String> text)
{
    StopListening(listener);
    try
    {
        if (!OfferAnswer(text))
            return;
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine(T::kUnreadableLine + ThrownMessage(thrown));
        return;
    }
    GameData::RefreshUserInfo();
    PanelManager::CloseOverlayB();
    Screens().ShowMessageBox("", kSuccessText, true, T::kCaption, {});
}

// ---- [WebOfferTabs] ----

void WebOfferTabs::Awake()
{
    if (!Alive(instance.get()))
        instance = this;
}

void WebOfferTabs::OnDestroy()
{
    if (instance.get() == this)
        instance = nullptr;
}

void WebOfferTabs::Start()
{
    set_Page(0);
    if (buttons)
    {
        using H = UIInputHook::ObjectHandler;
        rt::Ref<H> handlers[3] = {rt::Bind(this, &WebOfferTabs::OnFirstTab), rt::Bind(this, &WebOfferTabs::OnSecondTab),
                                  rt::Bind(this, &WebOfferTabs::OnClose)};
        for (int32_t i = 0; i < std::min<int32_t>(buttons->Length(), 3); ++i)
            if (Alive((*buttons)[i].get()))
                UIInputHook::GetOrAdd((*buttons)[i])->clickHandler = handlers[i];
    }
    SetTabSprite(firstTab, "");
    RefreshBalance();
}

void WebOfferTabs::set_Page(int32_t value)
{
    page = value;
    Apply();
}

void WebOfferTabs::Apply()
{
    if (!pages)
        return;
    for (int32_t i = 0; i < pages->Length(); ++i)
        if (Alive((*pages)[i].get()))
            (*pages)[i]->SetActive(false);
    if ((page == 0 || page == 1) && page < pages->Length() && Alive((*pages)[page].get()))
        (*pages)[page]->SetActive(true);
}

void WebOfferTabs::SelectPage(int32_t which)
{
    SetTabSprite(firstTab, which == 1 ? C::kWebTabSelectedSprite : "");
    SetTabSprite(secondTab, which == 1 ? "" : C::kWebTabSelectedSprite);
    set_Page(which);
}

void WebOfferTabs::Highlight(rt::Ref<OlvexEngine::GameObject> clicked)
{
    if (!buttons)
        return;
    for (int32_t i = 0; i < std::min<int32_t>(buttons->Length(), 2); ++i)
    {
        rt::Ref<OlvexEngine::GameObject> button = (*buttons)[i];
        if (!Alive(button.get()))
            continue;
        const bool chosen = Alive(clicked.get()) && clicked->GetInstanceID() == button->GetInstanceID();
        SetTabSprite(button->GetComponent<UIAtlasSprite>(), chosen ? C::kWebTabSelectedSprite : C::kWebTabNormalSprite);
    }
}

void WebOfferTabs::RefreshBalance()
{
    if (!Alive(instance.get()))
        return;
    rt::Ref<SelfUserInfo> self = OwnUser();
    SetLabel(instance->balanceLabel, Text(std::to_string(self ? self->Balance : 0)));
}

void WebOfferTabs::OnFirstTab(rt::Ref<OlvexEngine::GameObject> clicked)
{
    SelectPage(0);
    Highlight(clicked);
}

void WebOfferTabs::OnSecondTab(rt::Ref<OlvexEngine::GameObject> clicked)
{
    SelectPage(1);
    Highlight(clicked);
}

void WebOfferTabs::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ClosePopupPanel(get_gameObject());
}

// ---- [WebRecordItem, WebRecordList] ----

void WebRecordItem::Setup(rt::Ref<rt::String> t1, rt::Ref<rt::String> t2, rt::Ref<rt::String> t3,
                          rt::Ref<rt::String> t4, rt::Ref<rt::String> kept)
{
    SetLabel(label1, t1);
    SetLabel(label2, t2);
    SetLabel(label3, t3);
    SetLabel(label4, t4);
    SetLabel(label5, Text(kFifthText));
    value = kept;
}

void WebRecordList::Start()
{
    listener = rt::Bind(this, &WebRecordList::Parse);
    rt::Ref<WebParameters> query = OfferQuery(T::kRecordsAction);
    AddSession(query);
    StartWebGet(listener, T::kPath, query);
}

void WebRecordList::OnDestroy()
{
    StopListening(listener);
    listener = nullptr;
}

void WebRecordList::Parse(rt::Ref<rt::String> text)
{
    StopListening(listener);
    try
    {
        rt::Ref<LitJson::JsonData> json = OfferAnswer(text);
        if (!json)
            return;
        rt::Ref<Texts>* columns[6] = {&ids, &costs, &names, &times, &states, &flags};
        const int32_t count = ReadOfferColumns(json, T::kRecordMembers, columns);
        // Only a record flagged 0 is shown: a row for any other would be left with the prefab's
        // placeholder texts.
        for (int32_t i = count - 1; i >= 0; --i)
        {
            int64_t flag = 0;
            if (!ParseDecimal(Utf8((*flags)[i]), &flag) || flag != 0)
                continue;
            rt::Ref<OlvexEngine::GameObject> item = AddUnderGrid(grid, C::kWebRecordItemPrefab);
            item->GetComponent<WebRecordItem>()->Setup((*ids)[i], (*costs)[i], (*names)[i], (*times)[i], (*flags)[i]);
        }
    }
    catch (rt::ManagedThrow& thrown)
    {
        LogLine(T::kUnreadableLine + ThrownMessage(thrown));
    }
}

// ---- [WebEntryButtons] ----

void WebEntryButtons::Start()
{
    if (Alive(offersButton.get()))
        UIInputHook::GetOrAdd(offersButton)->clickHandler = rt::Bind(this, &WebEntryButtons::OnOffers);
    if (Alive(listButton.get()))
        UIInputHook::GetOrAdd(listButton)->clickHandler = rt::Bind(this, &WebEntryButtons::OnList);
}

void WebEntryButtons::OnOffers(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->OpenPopupPanel(Text(C::kWebOffersPrefab));
}

void WebEntryButtons::OnList(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->OpenPanel(Text(C::kWebListPrefab));
}
