/*
 * Sends web requests from lobby panels and turns the JSON replies into rows, labels and message
 * boxes. The query panel asks for its list as soon as it starts and builds one item per entry;
 * clicking an item asks for that entry's rows and opens the detail panel, which keeps the raw
 * reply and parses it again when its second page is first shown. The info panel fills fixed labels
 * from one entry, and the form panel sends two typed values. Each requester holds its callback in
 * a listener field, which the reply handler stops first and OnDestroy releases, so a panel closed
 * during a request still lets go of it.
 */
#include "Game/Screens/Lobby/WebResultPanels.h"

#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"


// In all the registrations here, fields that this code assigns itself, such as entryId and
// listener, are Private, while the labels, buttons and groups it merely reads are Public. A new
// field needs its own entry in the same way.
OLX_REGISTER(ResultQueryItem, "", rt::kGameImageName)
{
    c.field("titleLabel", &ResultQueryItem::titleLabel, rt::Public);
    c.field("valueLabel", &ResultQueryItem::valueLabel, rt::Public);
    c.field("button", &ResultQueryItem::button, rt::Public);
    c.field("entryId", &ResultQueryItem::entryId, rt::Private);
    c.field("listener", &ResultQueryItem::listener, rt::Private);
    c.method("Start", &ResultQueryItem::Start);
    c.method("OnDestroy", &ResultQueryItem::OnDestroy);
    c.method("SetData", &ResultQueryItem::SetData);
    c.method("OnQuery", &ResultQueryItem::OnQuery);
    c.method("OnResult", &ResultQueryItem::OnResult);
}

OLX_REGISTER(ResultDetailRow, "", rt::kGameImageName)
{
    c.field("label1", &ResultDetailRow::label1, rt::Public);
    c.field("label2", &ResultDetailRow::label2, rt::Public);
    c.field("label3", &ResultDetailRow::label3, rt::Public);
    c.method("SetTexts", &ResultDetailRow::SetTexts);
}

OLX_REGISTER(ResultDetailPanel, "", rt::kGameImageName)
{
    c.field("replyText", &ResultDetailPanel::replyText, rt::Private);
    c.field("found", &ResultDetailPanel::found, rt::Private);
    c.field("titleLabel", &ResultDetailPanel::titleLabel, rt::Public);
    c.field("valueLabel", &ResultDetailPanel::valueLabel, rt::Public);
    c.field("firstLabel", &ResultDetailPanel::firstLabel, rt::Public);
    c.field("secondLabel", &ResultDetailPanel::secondLabel, rt::Public);
    c.field("ownGroup", &ResultDetailPanel::ownGroup, rt::Public);
    c.field("notFoundGroup", &ResultDetailPanel::notFoundGroup, rt::Public);
    c.field("firstTab", &ResultDetailPanel::firstTab, rt::Public);
    c.field("secondTab", &ResultDetailPanel::secondTab, rt::Public);
    c.field("listPage", &ResultDetailPanel::listPage, rt::Public);
    c.field("listGrid", &ResultDetailPanel::listGrid, rt::Public);
    c.field("closeButton", &ResultDetailPanel::closeButton, rt::Public);
    // The only constructor registered here, because found has to start at 1 and not at 0.
    c.ctor(&ResultDetailPanel::ctor);
    c.method("Awake", &ResultDetailPanel::Awake);
    c.method("OnDestroy", &ResultDetailPanel::OnDestroy);
    c.method("Start", &ResultDetailPanel::Start);
    c.method("SetData", &ResultDetailPanel::SetData);
    c.method("ShowPageOne", &ResultDetailPanel::ShowPageOne);
    c.method("ShowPageTwo", &ResultDetailPanel::ShowPageTwo);
    c.method("OnFirstTab", &ResultDetailPanel::OnFirstTab);
    c.method("OnSecondTab", &ResultDetailPanel::OnSecondTab);
    c.method("OnClose", &ResultDetailPanel::OnClose);
}

OLX_REGISTER(ResultQueryPanel, "", rt::kGameImageName)
{
    c.field("grid", &ResultQueryPanel::grid, rt::Public);
    c.field("closeButton", &ResultQueryPanel::closeButton, rt::Public);
    c.field("listener", &ResultQueryPanel::listener, rt::Private);
    c.method("Start", &ResultQueryPanel::Start);
    c.method("OnDestroy", &ResultQueryPanel::OnDestroy);
    c.method("OnList", &ResultQueryPanel::OnList);
    c.method("OnClose", &ResultQueryPanel::OnClose);
}

OLX_REGISTER(WebInfoPanel, "", rt::kGameImageName)
{
    c.field("labels", &WebInfoPanel::labels, rt::Public);
    c.field("firstPage", &WebInfoPanel::firstPage, rt::Public);
    c.field("secondPage", &WebInfoPanel::secondPage, rt::Public);
    c.field("firstTab", &WebInfoPanel::firstTab, rt::Public);
    c.field("secondTab", &WebInfoPanel::secondTab, rt::Public);
    c.field("closeButton", &WebInfoPanel::closeButton, rt::Public);
    c.field("otherCloseButton", &WebInfoPanel::otherCloseButton, rt::Public);
    c.field("listener", &WebInfoPanel::listener, rt::Private);
    c.method("Start", &WebInfoPanel::Start);
    c.method("OnDestroy", &WebInfoPanel::OnDestroy);
    c.method("OnInfo", &WebInfoPanel::OnInfo);
    c.method("ShowPage", &WebInfoPanel::ShowPage);
    c.method("OnFirstTab", &WebInfoPanel::OnFirstTab);
    c.method("OnSecondTab", &WebInfoPanel::OnSecondTab);
    c.method("OnClose", &WebInfoPanel::OnClose);
}

OLX_REGISTER(WebFormPanel, "", rt::kGameImageName)
{
    c.field("closeButton", &WebFormPanel::closeButton, rt::Public);
    c.field("submitButton", &WebFormPanel::submitButton, rt::Public);
    c.field("firstInput", &WebFormPanel::firstInput, rt::Public);
    c.field("secondInput", &WebFormPanel::secondInput, rt::Public);
    c.field("listener", &WebFormPanel::listener, rt::Private);
    c.method("Start", &WebFormPanel::Start);
    c.method("OnDestroy", &WebFormPanel::OnDestroy);
    c.method("OnClose", &WebFormPanel::OnClose);
    c.method("OnSubmit", &WebFormPanel::OnSubmit);
    c.method("OnReply", &WebFormPanel::OnReply);
}

namespace
{
using RN = ResultWebNames;
using web_screens::Member;
using web_screens::Text;
using web_screens::TextMember;
using web_screens::Utf8;

// Builds a new parameter set on every call, holding just the action, so a caller can add its own
// keys without touching another request's. The list request sends it as it is; the entry and info
// requests add an id and a value.
rt::Ref<WebParameters> ResultQuery(const char* action)
{
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(RN::kActionKey), Text(action));
    return query;
}

// Never answers null: a missing or destroyed label and a label without text both give an empty
// string, so callers can convert the result or pass it on without a check.
rt::Ref<rt::String> LabelTextOf(const rt::Ref<UILabel>& label)
{
    rt::Ref<rt::String> text = Alive(label.get()) ? label->GetText() : nullptr;
    return text ? text : Text("");
}

// Removes every occurrence of cut, going on from the place of the last removal. With "-" cut from
// "1-2-3", the first hit at 1 leaves "12-3", the next at 2 leaves "123". Text that only forms
// across a removal stays: cutting "ab" from "aabb" leaves "ab". An empty cut returns the text
// unchanged; without that test the loop would not end, since an empty string is found everywhere.
std::string WithoutText(std::string text, const std::string& cut)
{
    for (size_t at = text.find(cut); !cut.empty() && at != std::string::npos; at = text.find(cut, at))
        text.erase(at, cut.size());
    return text;
}

// The panel manager opens the detail and answers its instance (null when either is missing).
rt::Ref<ResultDetailPanel> OpenResultDetail()
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return nullptr;
    // The instance is read after the panel is opened because the panel's own Awake sets it.
    manager->OpenPanel(Text(ContentNames::kResultDetailPrefab));
    return ResultDetailPanel::get_Instance();
}
} // namespace

// ---- [ResultQueryItem] ----

void ResultQueryItem::Start()
{
    bank_screens::Hook(button, rt::Bind(this, &ResultQueryItem::OnQuery));
}

void ResultQueryItem::OnDestroy()
{
    bank_screens::Release(listener);
}

// Title and value are kept nowhere but in the labels. OnQuery reads the value back from its label
// to build the request, and OnResult hands both label texts to the detail panel, so a change to
// how they are displayed also changes what is sent.
void ResultQueryItem::SetData(rt::Ref<rt::String> title, rt::Ref<rt::String> value, rt::Ref<rt::String> id)
{
    bank_screens::SetLabel(titleLabel, title);
    bank_screens::SetLabel(valueLabel, value);
    entryId = id;
}

void ResultQueryItem::OnQuery(rt::Ref<GameObject>)
{
    // The label may show the value with separators; the server gets it without them, and the
    // placeholder comparison below is made on the stripped text as well.
    const std::string value = WithoutText(Utf8(LabelTextOf(valueLabel)), kSeparatorText);
    // An entry still showing the placeholder has nothing to ask for, so the click ends without a
    // request or a box.
    if (value == kPlaceholderValue)
        return;
    rt::Ref<WebParameters> query = ResultQuery(RN::kEntryAction);
    query->set_Item(Text(RN::kIdKey), entryId ? entryId : Text(""));
    query->set_Item(Text(RN::kValueKey), Text(value));
    // Bound once and then reused on later clicks, so StopListening and Release are handed the same
    // object that the request was started with.
    if (!listener)
        listener = rt::Bind(this, &ResultQueryItem::OnResult);
    web_screens::StartWebGet(listener, RN::kPath, query);
}

void ResultQueryItem::OnResult(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    WebRequestRunner::LogReply("", reply);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] {
        rt::Ref<LitJson::JsonData> rows;
        const int32_t count = bank_screens::ListOf(read, &rows);
        // No rows at all gives a box and opens no detail panel, unlike rows that merely lack the
        // player's own, which open it in its not-found state.
        if (count == 0)
        {
            bank_screens::ShowBox(RN::kNoRowsText);
            return;
        }
        const std::string own = Utf8(bank_screens::AccountText());
        for (int32_t i = 0; i < count; ++i)
        {
            // Looks for the first row whose owner equals the player's account. That row's two
            // values go to the detail panel with found = 1, and the return means later rows of the
            // same account are not looked at.
            rt::Ref<LitJson::JsonData> row = rows->get_Item(i);
            if (Utf8(TextMember(row, RN::kOwnerMember)) != own)
                continue;
            // Both values are read before the panel is opened, so reading them cannot fail with a
            // half-filled panel on screen.
            rt::Ref<rt::String> one = TextMember(row, RN::kFirstMember), two = TextMember(row, RN::kSecondMember);
            if (rt::Ref<ResultDetailPanel> detail = OpenResultDetail())
                detail->SetData(reply, LabelTextOf(titleLabel), LabelTextOf(valueLabel), one, two, 1);
            return;
        }
        // Reached when no row belongs to the player. The texts are empty and found is 0, but the
        // reply is still passed so the second page can list the other players' rows.
        if (rt::Ref<ResultDetailPanel> detail = OpenResultDetail())
            detail->SetData(reply, Text(""), Text(""), Text(""), Text(""), 0);
    });
}

// ---- [ResultDetailRow] ----

void ResultDetailRow::SetTexts(rt::Ref<rt::String> a, rt::Ref<rt::String> b, rt::Ref<rt::String> c)
{
    // The labels are used directly here, without the SetLabel helper of the other classes, so all
    // three must be set on the row prefab.
    label1->SetText(a);
    label2->SetText(b);
    label3->SetText(c);
}

// ---- [ResultDetailPanel] ----

rt::Ref<ResultDetailPanel> ResultDetailPanel::get_Instance()
{
    // A destroyed panel can still be referenced by the static field; the Alive test turns that
    // into null for callers.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void ResultDetailPanel::ctor()
{
    // Until SetData says otherwise the first page shows the own group, as ShowPageOne picks the
    // group from this value.
    found = 1;
}

void ResultDetailPanel::Awake()
{
    // The first living panel keeps the place; a reference to a destroyed one is replaced.
    if (!Alive(Instance.get()))
        Instance = this;
}

void ResultDetailPanel::OnDestroy()
{
    // Only the panel that holds the place clears it, so destroying a second copy does not take the
    // instance away from the first.
    if (Instance.get() == this)
        Instance = nullptr;
}

void ResultDetailPanel::Start()
{
    bank_screens::Hook(firstTab, rt::Bind(this, &ResultDetailPanel::OnFirstTab));
    bank_screens::Hook(secondTab, rt::Bind(this, &ResultDetailPanel::OnSecondTab));
    bank_screens::Hook(closeButton, rt::Bind(this, &ResultDetailPanel::OnClose));
}

void ResultDetailPanel::SetData(rt::Ref<rt::String> reply, rt::Ref<rt::String> title, rt::Ref<rt::String> value,
                                rt::Ref<rt::String> one, rt::Ref<rt::String> two, int32_t isFound)
{
    // Stored before anything is shown, since the page methods read both later: found picks the
    // group on page one, and replyText is the source of the rows on page two.
    replyText = reply;
    found = isFound;
    // When found is set, the groups are left as they are and just the labels change. When it is 0
    // the labels stay untouched and the not-found group replaces the own group.
    if (found != 0)
    {
        bank_screens::SetLabel(titleLabel, title);
        bank_screens::SetLabel(valueLabel, value);
        bank_screens::SetLabel(firstLabel, one);
        bank_screens::SetLabel(secondLabel, two);
        return;
    }
    bank_screens::SetActive(notFoundGroup, true);
    bank_screens::SetActive(ownGroup, false);
}

void ResultDetailPanel::ShowPageOne()
{
    // Shows one group without hiding the other; that holds because ShowPageTwo hides both and
    // SetData has already hidden the own group for found = 0. Each page shows only the tab that
    // leads to the other page.
    bank_screens::SetActive(found != 0 ? ownGroup : notFoundGroup, true);
    bank_screens::SetActive(secondTab, true);
    bank_screens::SetActive(firstTab, false);
    bank_screens::SetActive(listPage, false);
}

void ResultDetailPanel::ShowPageTwo()
{
    bank_screens::SetActive(notFoundGroup, false);
    bank_screens::SetActive(secondTab, false);
    bank_screens::SetActive(ownGroup, false);
    bank_screens::SetActive(firstTab, true);
    bank_screens::SetActive(listPage, true);
    // The rows are built once: a grid that already has children is left alone, so switching tabs
    // back and forth does not double the list. Without a reply from SetData there is nothing to
    // build from.
    if (!Alive(listGrid.get()) || listGrid->get_transform()->get_childCount() > 0 || !replyText)
        return;
    bank_screens::Guarded(kWhat, [&] {
        bank_screens::WebReply kept;
        // The reply passed the acceptance check in ResultQueryItem::OnResult before it was stored,
        // so it is parsed here without checking it again.
        kept.json = LitJson::JsonMapper::ToObject(replyText);
        rt::Ref<LitJson::JsonData> rows;
        const int32_t count = bank_screens::ListOf(kept, &rows);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> row = rows->get_Item(i);
            rt::Ref<rt::String> name = TextMember(row, RN::kNameMember), one = TextMember(row, RN::kFirstMember),
                                two = TextMember(row, RN::kSecondMember);
            rt::Ref<GameObject> copy = web_screens::AddUnderGrid(listGrid, ContentNames::kResultDetailRowPrefab);
            copy->GetComponent<ResultDetailRow>()->SetTexts(name, one, two);
        }
    });
    // Runs once after the last row, and outside the guarded block.
    web_screens::Relayout(listGrid);
}

void ResultDetailPanel::OnFirstTab(rt::Ref<GameObject>)
{
    ShowPageOne();
}

void ResultDetailPanel::OnSecondTab(rt::Ref<GameObject>)
{
    ShowPageTwo();
}

void ResultDetailPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

// ---- [ResultQueryPanel] ----

void ResultQueryPanel::Start()
{
    bank_screens::Hook(closeButton, rt::Bind(this, &ResultQueryPanel::OnClose));
    if (!listener)
        listener = rt::Bind(this, &ResultQueryPanel::OnList);
    // The request starts with the panel, so the grid stays empty until OnList gets the reply.
    web_screens::StartWebGet(listener, RN::kPath, ResultQuery(RN::kListAction));
}

void ResultQueryPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

void ResultQueryPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void ResultQueryPanel::OnList(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    WebRequestRunner::LogReply("", reply);
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    // Rows built before a broken entry stay.
    bank_screens::Guarded(kWhat, [&] {
        rt::Ref<LitJson::JsonData> entries;
        const int32_t count = bank_screens::ListOf(read, &entries);
        // There is no return after the box: with a count of 0 the loop below simply does not run.
        if (count == 0)
            bank_screens::ShowBox(RN::kNoEntriesText);
        for (int32_t i = 0; i < count; ++i)
        {
            rt::Ref<LitJson::JsonData> entry = entries->get_Item(i);
            rt::Ref<rt::String> title = TextMember(entry, RN::kTitleMember), value = TextMember(entry, RN::kValueMember),
                                id = TextMember(entry, RN::kIdMember);
            rt::Ref<GameObject> row = web_screens::AddUnderGrid(grid, ContentNames::kResultItemPrefab);
            row->GetComponent<ResultQueryItem>()->SetData(title, value, id);
        }
    });
    web_screens::Relayout(grid);
}

// ---- [WebInfoPanel] ----

void WebInfoPanel::Start()
{
    bank_screens::Hook(firstTab, rt::Bind(this, &WebInfoPanel::OnFirstTab));
    bank_screens::Hook(secondTab, rt::Bind(this, &WebInfoPanel::OnSecondTab));
    bank_screens::Hook(closeButton, rt::Bind(this, &WebInfoPanel::OnClose));
    bank_screens::Hook(otherCloseButton, rt::Bind(this, &WebInfoPanel::OnClose));
    // This action takes the same id and value keys as an entry query, but both carry the one fixed
    // kInfoValue rather than anything from the screen.
    rt::Ref<WebParameters> query = ResultQuery(RN::kInfoAction);
    query->set_Item(Text(RN::kIdKey), Text(kInfoValue));
    query->set_Item(Text(RN::kValueKey), Text(kInfoValue));
    if (!listener)
        listener = rt::Bind(this, &WebInfoPanel::OnInfo);
    web_screens::StartWebGet(listener, RN::kPath, query);
}

void WebInfoPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void WebInfoPanel::OnInfo(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    bank_screens::WebReply read;
    if (bank_screens::Accepted(reply, kWhat, &read))
        bank_screens::Guarded(kWhat, [&] {
            // Only the first entry of the data list is used.
            rt::Ref<LitJson::JsonData> entry = Member(read.json, bank_screens::kDataMember)->get_Item(0);
            // Every field is read before a label changes: a reply missing one leaves them all.
            rt::Ref<rt::Array<rt::Ref<rt::String>>> texts = rt::NewArray<rt::Ref<rt::String>>(kLabelCount);
            // The member names are built from the number table: a field number of 3 would read
            // "f3". The order of kLabelFields therefore decides which label gets which member, and
            // the first text also gets the name suffix.
            for (int32_t i = 0; i < kLabelCount; ++i)
                (*texts)[i] = TextMember(entry, ("f" + std::to_string(kLabelFields[i])).c_str());
            (*texts)[0] = Text(Utf8((*texts)[0]) + kNameSuffix);
            // Stops at the shorter of the two lengths: with 3 labels wired, texts 0 to 2 are shown
            // and the rest dropped. A null label array shows nothing.
            for (int32_t i = 0; labels && i < kLabelCount && i < labels->Length(); ++i)
                bank_screens::SetLabel((*labels)[i], (*texts)[i]);
        });
    // Logged for refused replies too, so the line means the reply was handled, not that the labels
    // were filled.
    LogLine(kDoneLine);
}

// Page 1 shows the first page with the second tab, page 2 the second page with the first tab. Any
// other number would hide all four objects.
void WebInfoPanel::ShowPage(int32_t page)
{
    bank_screens::SetActive(firstPage, page == 1);
    bank_screens::SetActive(secondTab, page == 1);
    bank_screens::SetActive(secondPage, page == 2);
    bank_screens::SetActive(firstTab, page == 2);
}

void WebInfoPanel::OnFirstTab(rt::Ref<GameObject>)
{
    ShowPage(1);
}

void WebInfoPanel::OnSecondTab(rt::Ref<GameObject>)
{
    ShowPage(2);
}

void WebInfoPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

// ---- [WebFormPanel] ----

void WebFormPanel::Start()
{
    bank_screens::Hook(closeButton, rt::Bind(this, &WebFormPanel::OnClose));
    bank_screens::Hook(submitButton, rt::Bind(this, &WebFormPanel::OnSubmit));
}

void WebFormPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void WebFormPanel::OnClose(rt::Ref<GameObject>)
{
    LogLine(kCloseLine);
    bank_screens::ClosePanelOf(this);
}

void WebFormPanel::OnSubmit(rt::Ref<GameObject>)
{
    LogLine(kSubmitLine);
    // A missing or destroyed input gives null, which then goes through the same empty check as
    // typed text.
    const auto typed = [](const rt::Ref<UIInput>& input) -> rt::Ref<rt::String> {
        return Alive(input.get()) ? input->get_value() : nullptr;
    };
    // The fields are checked in order and the first empty one ends the submit, so the player sees
    // one box at a time and no request leaves with a value missing.
    rt::Ref<rt::String> first = typed(firstInput);
    if (bank_screens::IsEmpty(first))
    {
        bank_screens::ShowBox(kNoFirstText);
        return;
    }
    rt::Ref<rt::String> second = typed(secondInput);
    if (bank_screens::IsEmpty(second))
    {
        bank_screens::ShowBox(kNoSecondText);
        return;
    }
    // A new parameter set for each submit, so nothing from an earlier attempt is sent again. The
    // panel stays open after sending, and the reply does not close it either.
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    query->set_Item(Text(kAccountKey), bank_screens::AccountText());
    query->set_Item(Text(kFirstKey), first);
    query->set_Item(Text(kSecondKey), second);
    if (!listener)
        listener = rt::Bind(this, &WebFormPanel::OnReply);
    web_screens::StartWebGet(listener, kPath, query);
}

void WebFormPanel::OnReply(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    GameLog::Log(reply);
    bank_screens::WebReply read;
    // Uses ReadReply where the other handlers use Accepted, because the server's message is shown
    // for both outcomes and the status is tested here afterwards.
    if (!bank_screens::ReadReply(reply, kWhat, &read))
        return;
    bank_screens::Guarded(kWhat, [&] { bank_screens::ShowBox(bank_screens::MessageOf(read)); });
    // A refusal ends here; an accepted form asks for the score even when its message was missing.
    if (read.status == 0)
        bank_screens::AskFreshScore();
}
