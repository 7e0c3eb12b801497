#include "Game/Screens/Lobby/InfoCenter.h"

#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"

OLX_REGISTER(InfoHomePage, "", rt::kGameImageName)
{
    c.field("subTabs", &InfoHomePage::subTabs, rt::Public);
    c.field("subPages", &InfoHomePage::subPages, rt::Public);
    c.field("labelA", &InfoHomePage::labelA, rt::Public);
    c.field("labelB", &InfoHomePage::labelB, rt::Public);
    c.field("labelC", &InfoHomePage::labelC, rt::Public);
    c.field("labelD", &InfoHomePage::labelD, rt::Public);
    c.field("labelE", &InfoHomePage::labelE, rt::Public);
    c.method("Start", &InfoHomePage::Start);
    c.method("OnSubTab", &InfoHomePage::OnSubTab);
}

OLX_REGISTER(InfoCenterPanel, "", rt::kGameImageName)
{
    c.field("tabs", &InfoCenterPanel::tabs, rt::Public);
    c.field("pages", &InfoCenterPanel::pages, rt::Public);
    c.field("closeButton", &InfoCenterPanel::closeButton, rt::Public);
    c.field("waitingStep", &InfoCenterPanel::waitingStep, rt::Private);
    c.field("listener", &InfoCenterPanel::listener, rt::Private);
    c.method("Start", &InfoCenterPanel::Start);
    c.method("Update", &InfoCenterPanel::Update);
    c.method("OnDestroy", &InfoCenterPanel::OnDestroy);
    c.method("OnText", &InfoCenterPanel::OnText);
    c.method("OnTab", &InfoCenterPanel::OnTab);
    c.method("OnClose", &InfoCenterPanel::OnClose);
}

OLX_REGISTER(InfoTextPage, "", rt::kGameImageName)
{
    c.field("textList", &InfoTextPage::textList, rt::Public);
    c.field("shownText", &InfoTextPage::shownText, rt::Private);
    c.method("Update", &InfoTextPage::Update);
}

OLX_REGISTER(InfoTextListsPage, "", rt::kGameImageName)
{
    c.field("textLists", &InfoTextListsPage::textLists, rt::Public);
    c.field("shownTexts", &InfoTextListsPage::shownTexts, rt::Private);
    c.method("Awake", &InfoTextListsPage::Awake);
    c.method("OnDestroy", &InfoTextListsPage::OnDestroy);
    c.method("Update", &InfoTextListsPage::Update);
}

namespace
{
using web_screens::Text;

bool Present(const rt::Ref<rt::String>& text)
{
    return !bank_screens::IsEmpty(text);
}
} // namespace

// ---- [InfoHomePage] ----

void InfoHomePage::Start()
{
    for (int32_t i = 0; subTabs && i < subTabs->Length(); ++i)
        bank_screens::Hook((*subTabs)[i], rt::Bind(this, &InfoHomePage::OnSubTab));
}

void InfoHomePage::OnSubTab(rt::Ref<GameObject> clicked)
{
    ResetSubTabs();
    for (UILabel* label : {labelA.get(), labelB.get(), labelC.get(), labelD.get(), labelE.get()})
        bank_screens::SetLabel(rt::Ref<UILabel>(label), Text(""));
    bank_screens::SetSprite(clicked, kSelectedSprite);
    for (int32_t i = 0; subTabs && i < subTabs->Length(); ++i)
        if ((*subTabs)[i].get() == clicked.get() && subPages && i < subPages->Length() && Alive((*subPages)[i].get()))
            (*subPages)[i]->SetActive(true);
}

void InfoHomePage::ResetSubTabs()
{
    for (int32_t i = 0; subTabs && i < subTabs->Length(); ++i)
        bank_screens::SetSprite((*subTabs)[i], kUnselectedSprite);
    for (int32_t i = 0; subPages && i < subPages->Length(); ++i)
        if (Alive((*subPages)[i].get()))
            (*subPages)[i]->SetActive(false);
}

void InfoHomePage::FillDefaults()
{
    bank_screens::SetLabel(labelA, Text(kDefaultA));
    bank_screens::SetLabel(labelB, Text(GameGlobals::InfoHomeText));
    bank_screens::SetLabel(labelC, Text(""));
    bank_screens::SetLabel(labelE, Text(""));
    bank_screens::SetLabel(labelD, Text(kDefaultD));
}

// ---- [InfoCenterPanel] ----

rt::Ref<rt::String> InfoCenterPanel::StoredText(int32_t step)
{
    return GameGlobals::InfoTexts[step - 1];
}

void InfoCenterPanel::Start()
{
    bank_screens::Hook(closeButton, rt::Bind(this, &InfoCenterPanel::OnClose));
    for (int32_t i = 0; tabs && i < tabs->Length(); ++i)
        bank_screens::Hook((*tabs)[i], rt::Bind(this, &InfoCenterPanel::OnTab));
}

void InfoCenterPanel::Update()
{
    FetchTexts();
}

void InfoCenterPanel::OnDestroy()
{
    bank_screens::Release(listener);
}

void InfoCenterPanel::FetchTexts()
{
    for (int32_t step = 1; step <= kTextCount; ++step)
        if (!FetchText(step))
            return;
}

bool InfoCenterPanel::FetchText(int32_t step)
{
    const int32_t at = step - 1;
    const bool turn = !present[at] && !requested[at] && (step == 1 || present[at - 1]);
    if (turn && !Present(StoredText(step)))
    {
        requested[at] = true;
        waitingStep = step;
        if (!listener)
            listener = rt::Bind(this, &InfoCenterPanel::OnText);
        rt::Ref<WebParameters> query = rt::New<WebParameters>();
        query->set_Item(Text(kItemKey), Text(kItemValues[at]));
        web_screens::StartWebGet(listener, kPath, query);
    }
    if (!Present(StoredText(step)))
        return false;
    present[at] = true;
    return true;
}

void InfoCenterPanel::OnText(rt::Ref<rt::String> reply)
{
    web_screens::StopListening(listener);
    const int32_t step = waitingStep;
    if (step < 1 || step > kTextCount)
        return;
    bank_screens::WebReply read;
    if (!bank_screens::Accepted(reply, kWhat, &read))
        return;
    const bool stored = bank_screens::Guarded(kWhat, [&] {
        rt::Ref<rt::String> content =
            web_screens::TextMember(web_screens::Member(read.json, bank_screens::kDataMember)->get_Item(0), kContentMember);
        GameGlobals::InfoTexts[step - 1] = content;
        present[step - 1] = Present(content);
    });
    LogLine((stored ? kStoredLine : kNotStoredLine) + std::to_string(step));
}

void InfoCenterPanel::OnTab(rt::Ref<GameObject> clicked)
{
    ResetTabs();
    bank_screens::SetSprite(clicked, kSelectedSprite);
    const std::string name = Alive(clicked.get()) ? web_screens::Utf8(clicked->get_name()) : std::string();
    int32_t tab = -1;
    for (int32_t i = 0; i < kTabCount; ++i)
        if (name == ContentNames::kInfoTabNames[i])
            tab = i;
    if (tab < 0 || !pages || tab >= pages->Length() || !Alive((*pages)[tab].get()))
        return;
    (*pages)[tab]->SetActive(true);
    if (tab == 0)
        if (rt::Ref<InfoHomePage> home = (*pages)[0]->GetComponent<InfoHomePage>())
        {
            home->ResetSubTabs();
            home->FillDefaults();
        }
}

void InfoCenterPanel::ResetTabs()
{
    for (int32_t i = 0; tabs && i < tabs->Length(); ++i)
        bank_screens::SetSprite((*tabs)[i], kUnselectedSprite);
    for (int32_t i = 0; pages && i < pages->Length(); ++i)
        if (Alive((*pages)[i].get()))
            (*pages)[i]->SetActive(false);
}

void InfoCenterPanel::OnClose(rt::Ref<GameObject>)
{
    bank_screens::ClosePanelOf(this);
}

// ---- [InfoTextPage] ----

void InfoTextPage::FillWhileEmpty(const rt::Ref<UIScrollingTextList>& list, rt::Ref<rt::String>& shown,
                                  rt::Ref<rt::String> text)
{
    if (Present(shown) || !Alive(list.get()))
        return;
    list->Clear();
    shown = text ? text : Text("");
    const std::u16string_view units = shown->View();
    size_t start = 0;
    for (;;)
    {
        const size_t end = units.find(kLineSeparator, start);
        list->AddLine(rt::NewString(units.substr(start, end == std::u16string_view::npos ? end : end - start)));
        list->AddLine(Text(""));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
}

void InfoTextPage::Update()
{
    FillWhileEmpty(textList, shownText, InfoCenterPanel::StoredText(1));
}

// ---- [InfoTextListsPage] ----

void InfoTextListsPage::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void InfoTextListsPage::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void InfoTextListsPage::Update()
{
    if (!textLists)
        return;
    if (!shownTexts)
        shownTexts = rt::NewArray<rt::Ref<rt::String>>(kListCount);
    for (int32_t i = 0; i < kListCount && i < textLists->Length(); ++i)
        InfoTextPage::FillWhileEmpty((*textLists)[i], (*shownTexts)[i], InfoCenterPanel::StoredText(i + 2));
}
