/*
 * Turns the stored mail list into tappable rows and swaps between that list and the text of one
 * mail. A row cuts its entry's text once, in Setup, and its tap reports the read and hands the
 * kept parts to the live panel. Rows and stored list share the same entry objects, but the panel
 * reads the flags only in Start, so a list already on screen keeps its rows when a confirmation
 * comes in. The confirmation handler works on the stored list alone and needs neither a row nor
 * the panel.
 */
#include "Game/Screens/Lobby/MailBox.h"

#include "Game/App/GameData.h"
#include "Game/App/NetProtocol.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetEvents.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

#include <string_view>

OLX_REGISTER(MailListItem, "", rt::kGameImageName)
{
    c.field("mail", &MailListItem::mail, rt::Private);
    c.field("rowButton", &MailListItem::rowButton, rt::Public);
    c.field("titleLabel", &MailListItem::titleLabel, rt::Public);
    c.field("secondLabel", &MailListItem::secondLabel, rt::Public);
    c.field("titleText", &MailListItem::titleText, rt::Private);
    c.field("secondText", &MailListItem::secondText, rt::Private);
    c.field("contentText", &MailListItem::contentText, rt::Private);
    c.ctor(&MailListItem::ctor);
    c.method("Start", &MailListItem::Start);
    c.method("Setup", &MailListItem::Setup);
}

OLX_REGISTER(MailBoxPanel, "", rt::kGameImageName)
{
    c.field("rows", &MailBoxPanel::rows, rt::Public);
    c.field("listView", &MailBoxPanel::listView, rt::Public);
    c.field("detailView", &MailBoxPanel::detailView, rt::Public);
    c.field("backButton", &MailBoxPanel::backButton, rt::Public);
    c.field("detailTitle", &MailBoxPanel::detailTitle, rt::Public);
    c.field("detailContent", &MailBoxPanel::detailContent, rt::Public);
    c.method("Awake", &MailBoxPanel::Awake);
    c.method("OnDestroy", &MailBoxPanel::OnDestroy);
    c.method("Start", &MailBoxPanel::Start);
    c.method("ShowDetail", &MailBoxPanel::ShowDetail);
    c.method("ShowList", &MailBoxPanel::ShowList);
    c.method("OnBack", &MailBoxPanel::OnBack);
}

namespace
{
using web_screens::Text;

// Part `index` of the text cut at `separator`; empty when the text has fewer parts.
rt::Ref<rt::String> MailPart(std::u16string_view text, char16_t separator, int index)
{
    // With "A|BC|D" and index 1 the loop moves start to 2, the next separator is at 4, and "BC"
    // comes back.
    size_t start = 0;
    for (int part = 0; part < index; ++part)
    {
        const size_t next = text.find(separator, start);
        if (next == std::u16string_view::npos)
            return Text("");
        start = next + 1;
    }
    const size_t end = text.find(separator, start);
    // The last part has no separator after it, so the count is npos and substr takes the rest.
    // After a trailing separator start equals the length, which substr still accepts and answers
    // with an empty part.
    return rt::NewString(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
}

// Null when there is no game data as well as when it holds no mail list, so callers test the
// result before using it.
rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> StoredMails()
{
    GameData* data = GameData::get_Instance().get();
    rt::Ref<PlazaListHolder> holder = data != nullptr ? data->get_Mails() : nullptr;
    return holder ? holder->get_Items() : nullptr;
}

// The server's known texts in the player's language, as the list's rows show them.
void SetLabelOf(const rt::Ref<OlvexEngine::GameObject>& go, rt::Ref<rt::String> text)
{
    if (rt::Ref<UILabel> label = bank_screens::ComponentOf<UILabel>(go))
        bank_screens::SetLabel(label, text);
}
} // namespace

// ---- [MailListItem] ----

void MailListItem::ctor()
{
    // Gives the row an entry and texts from the start, so a tap before Setup does not meet a null
    // mail.
    mail = rt::New<PlazaListEntry>();
    titleText = secondText = contentText = Text("");
}

void MailListItem::Start()
{
    bank_screens::Hook(rowButton, rt::Bind(this, &MailListItem::OnClick));
    ListenForConfirmations();
}

void MailListItem::Setup(rt::Ref<PlazaListEntry> entry)
{
    mail = entry;
    // The view below points into this string's characters, so the reference has to live until all
    // three parts are cut. A null text gives an empty view and three empty parts.
    rt::Ref<rt::String> text = GameUtil::BytesToText(entry->Text);
    const std::u16string_view units = text ? text->View() : std::u16string_view();
    titleText = MailPart(units, kPartSeparator, 0);
    secondText = MailPart(units, kPartSeparator, 1);
    contentText = MailPart(units, kPartSeparator, 2);
    bank_screens::SetLabel(titleLabel, titleText);
    bank_screens::SetLabel(secondLabel, secondText);
}

void MailListItem::OnClick(rt::Ref<GameObject>)
{
    // The read flag is not touched here: it changes only when the plaza's answer reaches
    // OnMailOperate. The report goes out even when no panel is live to show the text.
    NetProtocol::SendMailOperate(mail->ValueE0, mail->ValueE1, kReadOperation);
    if (rt::Ref<MailBoxPanel> box = MailBoxPanel::get_Instance())
        box->ShowDetail(titleText, contentText);
}

void MailListItem::OnMailOperate(rt::Ref<CMD_Mail_Operate_result> result)
{
    rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> mails = StoredMails();
    if (!mails || result->Value1 != kReadOperation)
        return;
    // The loop does not stop at the first match, so every entry with the confirmed id is marked.
    // An answer with Value0 42 and Value1 1 sets ValueE2 to 1 on entry 42, and MailBoxPanel::Start
    // then passes it over.
    for (int32_t i = 0; i < mails->get_Count(); ++i)
    {
        rt::Ref<PlazaListEntry> entry = mails->get_Item(i);
        if (entry->ValueE0 == result->Value0)
            entry->ValueE2 = 1;
    }
}

void MailListItem::ListenForConfirmations()
{
    // A static function compares equal to itself: taking it away first leaves exactly one.
    rt::Ref<MailOperateHandler> handler =
        rt::MakeDelegate<void(rt::Ref<CMD_Mail_Operate_result>)>(&MailListItem::OnMailOperate);
    NetEvents::RemoveMailOperate(handler.get());
    NetEvents::AddMailOperate(handler.get());
}

// ---- [MailBoxPanel] ----

rt::Ref<MailBoxPanel> MailBoxPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void MailBoxPanel::Awake()
{
    // A second panel does not take the place of a live first one.
    if (!Alive(Instance.get()))
        Instance = this;
}

void MailBoxPanel::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void MailBoxPanel::Start()
{
    SetDetailTexts(Text(""), Text(""));
    if (rt::Ref<sys::List<rt::Ref<PlazaListEntry>>> mails = StoredMails())
    {
        // The try encloses the whole loop: a row that throws ends the building, the rows before it
        // stay and the later ones are not made.
        try
        {
            for (int32_t i = 0; i < mails->get_Count(); ++i)
            {
                rt::Ref<PlazaListEntry> entry = mails->get_Item(i);
                if (entry->ValueE2 != 0)
                    continue;
                rt::Ref<GameObject> row = web_screens::AddUnderGrid(rows, ContentNames::kMailRowPrefab);
                row->GetComponent<MailListItem>()->Setup(entry);
            }
        }
        catch (rt::ManagedThrow& thrown)
        {
            LogLine(kRowFailedLine + web_screens::ThrownMessage(thrown));
        }
        // Runs once after the loop, also after a caught failure, so the rows that were built are
        // still laid out.
        web_screens::Relayout(rows);
    }
    bank_screens::Hook(backButton, rt::Bind(this, &MailBoxPanel::OnBack));
}

void MailBoxPanel::ShowDetail(rt::Ref<rt::String> title, rt::Ref<rt::String> content)
{
    listView->SetActive(false);
    detailView->SetActive(true);
    SetDetailTexts(title, content);
}

void MailBoxPanel::ShowList()
{
    listView->SetActive(true);
    detailView->SetActive(false);
    SetDetailTexts(Text(""), Text(""));
}

void MailBoxPanel::OnBack(rt::Ref<GameObject>)
{
    // One button serves both views, and the detail view's active state decides. A detail view that
    // is missing or destroyed counts as the list, so back then closes the box.
    if (Alive(detailView.get()) && detailView->get_activeSelf())
        ShowList();
    else
        bank_screens::CloseOpenedOf(this);
}

void MailBoxPanel::SetDetailTexts(rt::Ref<rt::String> title, rt::Ref<rt::String> content)
{
    SetLabelOf(detailTitle, title);
    SetLabelOf(detailContent, content);
}
