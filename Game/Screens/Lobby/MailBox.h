#pragma once
// The mail box: `MailBoxPanel` lists the unread mails of the game data's mail list (read flag 0), in
// list order, one `MailListItem` row each under its grid. A mail's text is '|'-separated: title,
// second line, content (parts beyond the third are ignored; missing parts are empty). Tapping a row
// tells the plaza the mail was read (101/115, operation 1) and shows the detail view with title and
// content; back returns to the list with both detail labels emptied, and back in the list closes
// the box the way it was opened (the lobby opens it as a popup). The plaza's confirmation (mail id, operation 1) marks that mail read in the game data,
// so it is not listed at the next opening; another operation or an unknown id changes nothing. One
// listener hears the confirmations for every row (MailListItem::OnMailOperate, a static function
// added once however many rows start).
// Threads: main thread only.

#include "Game/Net/AccountRecords.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"

class UILabel;

class MailListItem : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MailListItem, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static constexpr char16_t kPartSeparator = u'|';
    static constexpr int32_t kReadOperation = 1;

    rt::Ref<PlazaListEntry> mail;
    rt::Ref<GameObject> rowButton;
    rt::Ref<UILabel> titleLabel;
    rt::Ref<UILabel> secondLabel;
    rt::Ref<rt::String> titleText, secondText, contentText;

    void ctor();
    void Start();
    void Setup(rt::Ref<PlazaListEntry> entry);
    void OnClick(rt::Ref<GameObject>);
    static void OnMailOperate(rt::Ref<CMD_Mail_Operate_result> result);
    // Adds OnMailOperate to the mail-operate slot unless it is there already.
    static void ListenForConfirmations();
};

class MailBoxPanel : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(MailBoxPanel, OlvexEngine::ScriptBehaviour)
public:
    using GameObject = OlvexEngine::GameObject;

    static inline const char* kRowFailedLine = "mail row not built: ";

    rt::Ref<GameObject> rows;
    rt::Ref<GameObject> listView;
    rt::Ref<GameObject> detailView;
    rt::Ref<GameObject> backButton;
    rt::Ref<GameObject> detailTitle;
    rt::Ref<GameObject> detailContent;

    static inline rt::Ref<MailBoxPanel> Instance;
    static rt::Ref<MailBoxPanel> get_Instance();

    void Awake();
    void OnDestroy();
    void Start();
    void ShowDetail(rt::Ref<rt::String> title, rt::Ref<rt::String> content);
    void ShowList();
    void OnBack(rt::Ref<GameObject>);

private:
    void SetDetailTexts(rt::Ref<rt::String> title, rt::Ref<rt::String> content);
};
