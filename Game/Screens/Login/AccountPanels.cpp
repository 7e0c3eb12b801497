/*
 * Turns taps on four small account panels into opened panels, message boxes and stored texts.
 * Start hooks the buttons through HookClick, and the handlers then act through Screens() or
 * PanelManager. UpdatePromptPanel and AccountMenuPanel also publish themselves in a static
 * Instance from Awake to OnDestroy, so other screens can reach the open panel: LoginPanel hands
 * the prompt its download address that way, and the identity check lights the menu's mark. The own
 * user's data is read again at each tap rather than kept in the menu.
 */
#include "Game/Screens/Login/AccountPanels.h"

#include "Game/App/GameData.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Lobby/PasswordPanels.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Corlib/System/Format.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(UpdatePromptPanel, "", rt::kGameImageName)
{
    c.field("updateButton", &UpdatePromptPanel::updateButton, rt::Public);
    c.field("laterButton", &UpdatePromptPanel::laterButton, rt::Public);
    c.field("downloadUrl", &UpdatePromptPanel::downloadUrl, rt::Private);
    c.method("Awake", &UpdatePromptPanel::Awake);
    c.method("Start", &UpdatePromptPanel::Start);
    c.method("OnDestroy", &UpdatePromptPanel::OnDestroy);
}

OLX_REGISTER(AccountMenuPanel, "", rt::kGameImageName)
{
    c.field("firstButton", &AccountMenuPanel::firstButton, rt::Public);
    c.field("secondButton", &AccountMenuPanel::secondButton, rt::Public);
    c.field("verifiedMark", &AccountMenuPanel::verifiedMark, rt::Public);
    c.method("Awake", &AccountMenuPanel::Awake);
    c.method("Start", &AccountMenuPanel::Start);
    c.method("OnDestroy", &AccountMenuPanel::OnDestroy);
}

OLX_REGISTER(TwoInputFormPanel, "", rt::kGameImageName)
{
    c.field("firstInput", &TwoInputFormPanel::firstInput, rt::Public);
    c.field("secondInput", &TwoInputFormPanel::secondInput, rt::Public);
    c.field("submitButton", &TwoInputFormPanel::submitButton, rt::Public);
    c.field("closeButton", &TwoInputFormPanel::closeButton, rt::Public);
    c.method("Start", &TwoInputFormPanel::Start);
}

OLX_REGISTER(TabStrip, "", rt::kGameImageName)
{
    c.field("tabs", &TabStrip::tabs, rt::Public);
    c.field("marks", &TabStrip::marks, rt::Public);
    c.field("highlight", &TabStrip::highlight, rt::Public);
    c.field("firstButton", &TabStrip::firstButton, rt::Public);
    c.field("secondButton", &TabStrip::secondButton, rt::Public);
    c.ctor(&TabStrip::ctor);
    c.method("Start", &TabStrip::Start);
}

namespace
{
bool IsEmpty(const rt::Ref<rt::String>& text)
{
    return !text || text->Length() == 0;
}

// Passes an empty callback, so nothing follows when the player closes the box, and the panel
// behind it stays open.
void ShowPanelBox(const char* text, const char* caption)
{
    Screens().ShowMessageBox("", text, true, caption, {});
}

// Assigns the handler instead of adding one, so hooking a button again replaces its earlier click
// handler. A button the panel does not have is skipped, which lets a prefab leave one out.
template <class Panel>
void HookClick(const rt::Ref<OlvexEngine::GameObject>& button, Panel* panel,
               void (Panel::*method)(rt::Ref<OlvexEngine::GameObject>))
{
    if (Alive(button.get()))
        UIInputHook::GetOrAdd(button)->clickHandler = rt::Bind(panel, method);
}

// Closing goes through the manager while there is one; without it the panel's game object is
// destroyed directly, so the close button still works.
void ClosePanelOf(OlvexEngine::ScriptBehaviour* panel)
{
    if (rt::Ref<PanelManager> panels = PanelManager::get_Instance())
        panels->ClosePanel(panel->get_gameObject());
    else
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(panel->get_gameObject().get()));
}

void OpenPanelAt(const char* path)
{
    Screens().OpenPanel(path);
}


// Gives null both without game data and without a user in it, so callers must test the result
// before reading a field.
rt::Ref<SelfUserInfo> MenuUser()
{
    GameData* data = GameData::get_Instance().get();
    return data != nullptr ? data->get_SelfUser() : nullptr;
}
} // namespace

// ---- [UpdatePromptPanel] ----

rt::Ref<UpdatePromptPanel> UpdatePromptPanel::get_Instance()
{
    // A reference that Alive rejects is handed out as null, so callers need no more than a null
    // test.
    return Alive(Instance.get()) ? Instance : nullptr;
}

void UpdatePromptPanel::Awake()
{
    // The newest prompt takes over even while an older one still exists; the comparison in
    // OnDestroy relies on this.
    Instance = this;
}

void UpdatePromptPanel::Start()
{
    HookClick(updateButton, this, &UpdatePromptPanel::OnUpdate);
    HookClick(laterButton, this, &UpdatePromptPanel::OnLater);
}

void UpdatePromptPanel::OnDestroy()
{
    // If a second prompt woke before this one was destroyed, Instance already names the second and
    // must be kept.
    if (Instance.get() == this)
        Instance = nullptr;
}

// The address is read at the tap and not in Start, so it may be set at any time before the player
// chooses Update.
void UpdatePromptPanel::SetDownloadUrl(rt::Ref<rt::String> address)
{
    downloadUrl = address;
}

void UpdatePromptPanel::OnUpdate(rt::Ref<OlvexEngine::GameObject>)
{
    // The test comes before Quit, so the game does not end without having sent the player
    // anywhere.
    if (IsEmpty(downloadUrl))
    {
        ShowPanelBox(kNoAddressText, kCaption);
        return;
    }
    OlvexEngine::Application::OpenURL(downloadUrl);
    Engine().Quit();
}

// The prompt is closed before the login continues, so a box or indicator of the logon does not
// come up beneath it. Without a login panel the tap just closes the prompt.
void UpdatePromptPanel::OnLater(rt::Ref<OlvexEngine::GameObject>)
{
    ClosePanelOf(this);
    if (rt::Ref<LoginPanel> login = LoginPanel::get_Instance())
        login->ContinueAfterUpdatePrompt();
}

// ---- [AccountMenuPanel] ----

rt::Ref<AccountMenuPanel> AccountMenuPanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void AccountMenuPanel::Awake()
{
    Instance = this;
    // A verified identity marks the open menu (and the check panel then closes).
    IdentityVerifyPanel::ShowAccountMenuMark = [] {
        // The menu is looked up at the call and not captured, because OnDestroy leaves this hook
        // in place. Called after the menu is gone, it answers false instead of touching a
        // destroyed panel.
        rt::Ref<AccountMenuPanel> menu = AccountMenuPanel::get_Instance();
        if (!menu)
            return false;
        // A menu without a mark still counts as found, so the answer is true.
        if (Alive(menu->verifiedMark.get()))
            menu->verifiedMark->SetActive(true);
        return true;
    };
}

void AccountMenuPanel::OnDestroy()
{
    if (Instance.get() == this)
        Instance = nullptr;
}

void AccountMenuPanel::Start()
{
    HookClick(firstButton, this, &AccountMenuPanel::OnFirst);
    HookClick(secondButton, this, &AccountMenuPanel::OnSecond);
    // The mark is switched on here but not off: with no user, or in another state, it stays as the
    // prefab has it.
    rt::Ref<SelfUserInfo> self = MenuUser();
    if (self && self->AccountState == kVerifiedState && Alive(verifiedMark.get()))
        verifiedMark->SetActive(true);
    if (GameGlobals::InReviewMode())
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(firstButton.get()));
}

void AccountMenuPanel::OnFirst(rt::Ref<OlvexEngine::GameObject>)
{
    // Read at the tap, so a verification finished while the menu was open is respected. Without a
    // user the identity panel opens.
    rt::Ref<SelfUserInfo> self = MenuUser();
    if (self && self->AccountState == kVerifiedState)
    {
        ShowPanelBox(kVerifiedText, kCaption);
        return;
    }
    OpenPanelAt(kPanelA);
}

void AccountMenuPanel::OnSecond(rt::Ref<OlvexEngine::GameObject>)
{
    // The order decides: account kind 1 gets panel B even with a phone bound. With kind 0, an
    // empty Text305 leads to panel C and a filled one to the box; a missing user also leads to
    // panel C.
    rt::Ref<SelfUserInfo> self = MenuUser();
    if (self && self->AccountKind == kPasswordKind)
        OpenPanelAt(kPanelB);
    else if (!self || IsEmpty(self->Text305))
        OpenPanelAt(kPanelC);
    else
        ShowPanelBox(kPhoneBoundText, kCaption);
}

// ---- [TwoInputFormPanel] ----

void TwoInputFormPanel::Start()
{
    HookClick(submitButton, this, &TwoInputFormPanel::Submit);
    HookClick(closeButton, this, &TwoInputFormPanel::OnClose);
}

// Each text is stored as soon as it passes its check. With "a" in the first input and nothing in
// the second, firstText becomes "a" while secondText keeps its earlier value.
void TwoInputFormPanel::Submit(rt::Ref<OlvexEngine::GameObject>)
{
    if (!Alive(firstInput.get()) || !Alive(secondInput.get()))
        return;
    rt::Ref<rt::String> first = firstInput->get_value();
    if (IsEmpty(first))
    {
        ShowPanelBox(kFirstMissingText, kCaption);
        return;
    }
    firstText = first;
    rt::Ref<rt::String> second = secondInput->get_value();
    if (IsEmpty(second))
    {
        ShowPanelBox(kSecondMissingText, kCaption);
        return;
    }
    secondText = second;
}

void TwoInputFormPanel::OnClose(rt::Ref<OlvexEngine::GameObject>)
{
    ClosePanelOf(this);
}

// ---- [TabStrip] ----

void TabStrip::ctor()
{
    // Both lists exist from construction on, but they are public fields that can be replaced, so
    // ClearAll still tests them for null.
    tabs = rt::New<ObjectList>();
    marks = rt::New<ObjectList>();
}

void TabStrip::Start()
{
    // Both buttons share one handler, which tells them apart by the object it is passed.
    HookClick(firstButton, this, &TabStrip::Select);
    HookClick(secondButton, this, &TabStrip::Select);
}

// Resets tab sprites and hides the marks, stepping over dead entries and tabs without a sprite.
// The highlight is left alone.
void TabStrip::ClearAll()
{
    for (int32_t i = 0; tabs && i < tabs->get_Count(); ++i)
    {
        rt::Ref<OlvexEngine::GameObject> tab = tabs->get_Item(i);
        if (!Alive(tab.get()))
            continue;
        if (rt::Ref<UIAtlasSprite> sprite = tab->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(rt::NewStringUtf8(""));
    }
    for (int32_t i = 0; marks && i < marks->get_Count(); ++i)
        if (rt::Ref<OlvexEngine::GameObject> mark = marks->get_Item(i); Alive(mark.get()))
            mark->SetActive(false);
}

void TabStrip::Select(rt::Ref<OlvexEngine::GameObject> tab)
{
    // Clearing must come first: the tapped tab is normally in the list itself, and clearing later
    // would undo its selected sprite. A tab missing from the list would keep that sprite at the
    // next selection.
    ClearAll();
    if (Alive(tab.get()))
        if (rt::Ref<UIAtlasSprite> sprite = tab->GetComponent<UIAtlasSprite>())
            sprite->SetSpriteName(rt::NewStringUtf8(kSelectedSprite));
    if (Alive(highlight.get()))
        highlight->SetActive(true);
}
