#pragma once
// Small panels of the login and account screens, each hooking its buttons when it starts:
// - UpdatePromptPanel: the prompt a newer client version opens. Update opens the download address
//   it was given and quits; without an address it shows a box and the game keeps running. Later
//   closes it and lets the login go on (LoginPanel::ContinueAfterUpdatePrompt).
// - AccountMenuPanel: two buttons leading to account panels by the own user's account kind, state
//   and phone text; in review mode the first button goes.
// - TwoInputFormPanel: a form whose submit only checks that both inputs are filled (the first
//   missing text is the only one named); it sends nothing and stays open.
// - TabStrip: the highlight of a row of tabs.
// Threads: main thread (engine messages, taps).
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Platform/Corlib/System/List.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UpdatePromptPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(UpdatePromptPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> updateButton;
    rt::Ref<OlvexEngine::GameObject> laterButton;
    rt::Ref<rt::String> downloadUrl;

    static inline rt::Ref<UpdatePromptPanel> Instance;
    static rt::Ref<UpdatePromptPanel> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    void SetDownloadUrl(rt::Ref<rt::String> address);
    void OnUpdate(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnLater(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kNoAddressText = "The download address is not known yet. Please try again later.";
    static inline const char* kCaption = "OK";
};

class AccountMenuPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AccountMenuPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<OlvexEngine::GameObject> firstButton;
    rt::Ref<OlvexEngine::GameObject> secondButton;
    rt::Ref<OlvexEngine::GameObject> verifiedMark;

    static inline rt::Ref<AccountMenuPanel> Instance;
    static rt::Ref<AccountMenuPanel> get_Instance();

    void Awake();
    void Start();
    void OnDestroy();
    // Identity: refused once verified, else panel A.
    void OnFirst(rt::Ref<OlvexEngine::GameObject> clicked);
    // Password: panel B for account kind 1, else panel C while no phone is bound, else a box.
    void OnSecond(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kPanelA = "prefabs/account/identity";
    static inline const char* kPanelB = "prefabs/account/passwordchange";
    static inline const char* kPanelC = "prefabs/account/phonebind";
    static inline const char* kVerifiedText = "Your identity is already verified.";
    static inline const char* kPhoneBoundText = "A phone is already bound to this account.";
    static inline const char* kCaption = "OK";
    static constexpr int32_t kVerifiedState = 1;
    static constexpr int32_t kPasswordKind = 1;
};

class TwoInputFormPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TwoInputFormPanel, OlvexEngine::ScriptBehaviour)

public:
    rt::Ref<UIInput> firstInput;
    rt::Ref<UIInput> secondInput;
    rt::Ref<OlvexEngine::GameObject> submitButton;
    rt::Ref<OlvexEngine::GameObject> closeButton;
    rt::Ref<rt::String> firstText;
    rt::Ref<rt::String> secondText;

    void Start();
    void Submit(rt::Ref<OlvexEngine::GameObject> clicked);
    void OnClose(rt::Ref<OlvexEngine::GameObject> clicked);

    static inline const char* kFirstMissingText = "Please fill in the first box.";
    static inline const char* kSecondMissingText = "Please fill in the second box.";
    static inline const char* kCaption = "OK";
};

class TabStrip : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TabStrip, OlvexEngine::ScriptBehaviour)

public:
    using ObjectList = sys::List<rt::Ref<OlvexEngine::GameObject>>;
    rt::Ref<ObjectList> tabs;
    rt::Ref<ObjectList> marks;
    rt::Ref<OlvexEngine::GameObject> highlight;
    rt::Ref<OlvexEngine::GameObject> firstButton;
    rt::Ref<OlvexEngine::GameObject> secondButton;

    void ctor();
    void Start();
    void ClearAll();
    void Select(rt::Ref<OlvexEngine::GameObject> tab);

    static inline const char* kSelectedSprite = "tab_selected";
};
