/*
 * Shows a list fetched from the web and opens an entry's full text in a panel. The list screen
 * takes the answer kept in GameGlobals or requests one; both go through Populate, which parses the
 * JSON into parallel arrays, keeps the answer and builds one row per entry. A tapped row opens the
 * detail panel through the panel manager, then hands its text to the panel's instance. The panel
 * splits that text into lines and opens links the player taps.
 */
#include "Game/Screens/Web/WebList.h"

#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Web/WebScreenSupport.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Interaction/Scrolling/UIScrollingTextList.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

using namespace web_screens;

OLX_REGISTER(WebListScreen, "", rt::kGameImageName)
{
    c.field("listParent", &WebListScreen::listParent, rt::Public);
    c.field("firstTexts", &WebListScreen::firstTexts, rt::Private);
    c.field("detailTexts", &WebListScreen::detailTexts, rt::Private);
    c.field("secondTexts", &WebListScreen::secondTexts, rt::Private);
    c.field("thirdTexts", &WebListScreen::thirdTexts, rt::Private);
    c.field("keys", &WebListScreen::keys, rt::Private);
    c.field("listener", &WebListScreen::listener, rt::Private);
    c.method("Start", &WebListScreen::Start);
    c.method("OnDestroy", &WebListScreen::OnDestroy);
    c.method("Populate", &WebListScreen::Populate);
}

OLX_REGISTER(WebListItem, "", rt::kGameImageName)
{
    c.field("tapTarget", &WebListItem::tapTarget, rt::Public);
    c.field("firstLabel", &WebListItem::firstLabel, rt::Public);
    c.field("secondLabel", &WebListItem::secondLabel, rt::Public);
    c.field("thirdLabel", &WebListItem::thirdLabel, rt::Public);
    c.field("detailText", &WebListItem::detailText, rt::Private);
    c.ctor(&WebListItem::ctor);
    c.method("Start", &WebListItem::Start);
    c.method("Set", &WebListItem::Set);
    c.method("OnTap", &WebListItem::OnTap);
}

OLX_REGISTER(DetailTextPanel, "", rt::kGameImageName)
{
    c.field("label", &DetailTextPanel::label, rt::Public);
    c.field("textListObject", &DetailTextPanel::textListObject, rt::Public);
    c.field("closeButton", &DetailTextPanel::closeButton, rt::Public);
    c.method("Awake", &DetailTextPanel::Awake);
    c.method("Start", &DetailTextPanel::Start);
    c.method("OnDestroy", &DetailTextPanel::OnDestroy);
    c.method("ShowText", &DetailTextPanel::ShowText);
    c.method("OnClose", &DetailTextPanel::OnClose);
    c.method("OnLink", &DetailTextPanel::OnLink);
}

// ---- [WebListScreen] ----

void WebListScreen::Start()
{
    // The kept answer is the raw text, so it is parsed and built again for each new screen.
    if (GameGlobals::WebListAnswer)
    {
        Populate(GameGlobals::WebListAnswer);
        return;
    }
    Request();
}

void WebListScreen::OnDestroy()
{
    // Ends a request still under way, so a late answer does not call into a destroyed screen.
    StopListening(listener);
    listener = nullptr;
}

void WebListScreen::Request()
{
    rt::Ref<SelfUserInfo> self = OwnUser();
    rt::Ref<WebParameters> query = rt::New<WebParameters>();
    // Without a known user the query still goes out, with id "0" and an empty web key.
    query->set_Item(Text(kUserKey), Text(std::to_string(self ? self->UserId : 0)));
    query->set_Item(Text(kKindKey), Text(kKindValue));
    query->set_Item(Text(kWebKeyKey), self && self->WebKey ? self->WebKey : Text(""));
    // The delegate is bound once and kept, so that StopListening is given the same one that
    // StartWebGet received.
    if (!listener)
        listener = rt::Bind(this, &WebListScreen::Populate);
    StartWebGet(listener, kPath, query);
}

void WebListScreen::Populate(rt::Ref<rt::String> text)
{
    // Comes before any test, so every outcome ends the listening. On the kept-answer path no
    // listener has been bound yet.
    StopListening(listener);
    if (!text)
    {
        Screens().ShowMessageBox("", kFailedText, true, kCaption, {});
        return;
    }
    int32_t count = 0;
    try
    {
        rt::Ref<LitJson::JsonData> json = LitJson::JsonMapper::ToObject(text);
        // A non-zero status carries a message for the player. Returning here leaves the arrays and
        // the kept answer untouched.
        if (Member(json, kStatusMember)->GetInt() != 0)
        {
            // Not kept: the next visit asks again.
            Screens().ShowMessageBox("", Utf8(TextMember(json, kMessageMember)), true, kCaption, {});
            return;
        }
        // The answer's own count, not the list's length, sets the array sizes and the number of
        // rows. A count of -3 becomes 0, giving empty arrays and no rows.
        count = std::max(Member(json, kCountMember)->GetInt(), 0);
        rt::Ref<LitJson::JsonData> list = Member(json, kListMember);
        firstTexts = rt::NewArray<rt::Ref<rt::String>>(count);
        detailTexts = rt::NewArray<rt::Ref<rt::String>>(count);
        secondTexts = rt::NewArray<rt::Ref<rt::String>>(count);
        thirdTexts = rt::NewArray<rt::Ref<rt::String>>(count);
        keys = rt::NewArray<rt::Ref<rt::String>>(count);
        for (int32_t i = 0; i < count; ++i)
        {
            // The five arrays share one index: position i in each belongs to the same entry. An
            // exception while reading an entry skips both the keeping and the building.
            rt::Ref<LitJson::JsonData> entry = list->get_Item(i);
            (*keys)[i] = TextMember(entry, kKeyMember);
            (*firstTexts)[i] = TextMember(entry, kFirstMember);
            (*secondTexts)[i] = TextMember(entry, kSecondMember);
            (*thirdTexts)[i] = TextMember(entry, kThirdMember);
            (*detailTexts)[i] = TextMember(entry, kDetailMember);
        }
        // Kept only once it reads whole: a later visit rebuilds it without asking.
        GameGlobals::WebListAnswer = text;
        Build(count);
        LogLine(kBuiltLine);
    }
    catch (rt::ManagedThrow& thrown)
    {
        // Managed exceptions from parsing or building end here and are only logged; the player
        // sees no message box for them.
        LogLine(kUnreadableLine + ThrownMessage(thrown));
    }
}

void WebListScreen::Build(int32_t count)
{
    // With the parent gone no rows are made, but the arrays and the kept answer stay filled.
    if (!Alive(listParent.get()))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        // The row prefab must carry a WebListItem, since the component is used without a test.
        rt::Ref<OlvexEngine::GameObject> row = AddUnderGrid(listParent, ContentNames::kWebListRowPrefab);
        row->GetComponent<WebListItem>()->Set((*firstTexts)[i], (*secondTexts)[i], (*thirdTexts)[i],
                                              (*detailTexts)[i]);
    }
}

// ---- [WebListItem] ----

void WebListItem::ctor()
{
    // Gives a row a text to show if it is tapped before Set has run.
    detailText = Text(kInitialDetail);
}

void WebListItem::Start()
{
    UIInputHook::GetOrAdd(tapTarget)->clickHandler = rt::Bind(this, &WebListItem::OnTap);
}

void WebListItem::Set(rt::Ref<rt::String> first, rt::Ref<rt::String> second, rt::Ref<rt::String> third,
                      rt::Ref<rt::String> detail)
{
    // Kept as received; the detail panel localises it when it is shown.
    detailText = detail;
    // The web side's fixed texts (a notice's title, its day) show in the player's language.
    firstLabel->SetText(Localized(first));
    secondLabel->SetText(Localized(second));
    thirdLabel->SetText(Localized(third));
}

void WebListItem::OnTap(rt::Ref<OlvexEngine::GameObject>)
{
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    if (!manager)
        return;
    // The panel must be opened before its instance is looked up, because Awake is what sets the
    // instance. If no live panel results, the text is not shown.
    manager->OpenPanel(Text(ContentNames::kWebDetailPrefab));
    if (rt::Ref<DetailTextPanel> panel = DetailTextPanel::get_Instance())
        panel->ShowText(detailText);
}

// ---- [DetailTextPanel] ----

rt::Ref<DetailTextPanel> DetailTextPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void DetailTextPanel::Awake()
{
    // The first live panel stays the instance; a second one waking beside it does not replace it.
    // A reference to a destroyed panel counts as none.
    if (!Alive(Instance.get()))
        Instance = this;
}

void DetailTextPanel::OnDestroy()
{
    // A panel that never became the instance must not clear the one that did.
    if (Instance.get() == this)
        Instance = nullptr;
}

void DetailTextPanel::Start()
{
    rt::Ref<UIInputHook> close = UIInputHook::GetOrAdd(closeButton);
    // Combined with any handler already on the close button, so both run; the text list's handler
    // below is replaced instead.
    close->clickHandler = rt::Combine(close->clickHandler.get(), rt::Bind(this, &DetailTextPanel::OnClose));
    UIInputHook::GetOrAdd(textListObject)->clickHandler = rt::Bind(this, &DetailTextPanel::OnLink);
}

void DetailTextPanel::ShowText(rt::Ref<rt::String> text)
{
    rt::Ref<UIScrollingTextList> list = textListObject->GetComponent<UIScrollingTextList>();
    // A fixed text of the web side is turned whole (its line breaks with it) or line by line.
    text = Localized(text);
    // An owned copy, so the views taken in the loop stay valid while lines are added. A null text
    // becomes an empty string and yields one empty line.
    const std::u16string units(text ? text->View() : std::u16string_view());
    size_t start = 0;
    for (;;)
    {
        // With 7 units and a separator at index 3, the first pass takes units 0 to 2 and moves
        // start to 4. The second finds no separator, and substr cuts the oversized length down to
        // units 4 to 6. A separator at the very end gives a final empty line.
        const size_t end = units.find(kLineSeparator, start);
        list->AddLine(Localized(rt::NewString(std::u16string_view(units).substr(start, end - start))));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
}

void DetailTextPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    if (rt::Ref<PanelManager> manager = PanelManager::get_Instance())
        manager->ClosePanel(get_gameObject());
}

void DetailTextPanel::OnLink(rt::Ref<OlvexEngine::GameObject>)
{
    // Uses the point of the last hit to find which link was tapped; a tap on plain text gives null
    // and does nothing.
    rt::Ref<rt::String> link = label->LinkAtPoint(UICamera::lastHitPoint);
    if (!link)
        return;
    LogLine(kLinkLine + Utf8(link));
    OlvexEngine::Application::OpenURL(link);
}
