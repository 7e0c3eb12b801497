// The password panels against the loopback game server (the password change record and its
// result) and the identity check against the loopback web side.
#include "Game/Screens/Lobby/PasswordPanels.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Tests/Game/Screens/Account/AccountWorld.h"
#include "Runtime/EngineAPI/Calls/ClientStoresCalls.h"

namespace account_test
{
namespace
{
namespace C = ContentNames;

// Drives the password and identity panels by typing and clicking, then checks what left the client
// and what changed in it: payload bytes, web targets, message boxes, user data and log text. Two
// engine store calls are replaced by functions over one in-memory map, so a test can read what a
// panel stored. The fixture builds each panel bare; a test hangs in the inputs, runs a frame and
// only then clicks. Results come back either from the loopback server or straight from Raise,
// which lets a test choose the value.
std::map<std::string, std::string>& StoredPasswords()
{
    // One map lives for the whole process and so outlasts each test, which is why SetUp empties
    // it.
    static std::map<std::string, std::string> stored;
    return stored;
}
bool StorePassword(rt::String* key, rt::String* value)
{
    StoredPasswords()[rt::StringToUtf8(key)] = rt::StringToUtf8(value);
    return true;
}
bool DeleteStoredPassword(rt::String* key)
{
    // Erasing a key that is not there does nothing, and the caller still gets true.
    StoredPasswords().erase(rt::StringToUtf8(key));
    return true;
}

// The text of a fixed field of a received payload.
std::string FieldText(const gs::ReceivedFrame& f, size_t at, size_t size)
{
    std::string text;
    // Reading ends at the first zero byte, at the field's end or at the payload's end, whichever
    // comes first. A short payload therefore gives a shorter text and never a read past it, and a
    // field filled to its last byte needs no closing zero.
    for (size_t i = at; i < at + size && i < f.payload.size() && f.payload[i] != 0; ++i)
        text += char(f.payload[i]);
    return text;
}

class Passwords : public AccountWorld
{
protected:
    void SetUp() override
    {
        AccountWorld::SetUp();
        StoredPasswords().clear();
        RegisterInternalCall(client_stores_calls::TrySetPassword, &StorePassword);
        RegisterInternalCall(client_stores_calls::DeletePassword, &DeleteStoredPassword);
        // The handler slot is static, so it is emptied before and after each test; otherwise a
        // handler set in one test could still be called by a Raise in the next.
        NetEvents::SetModifyPassword(nullptr);
    }
    void TearDown() override
    {
        NetEvents::SetModifyPassword(nullptr);
        AccountWorld::TearDown();
    }
    // Makes the panel with its two buttons and a number of loose inputs. The panel types name
    // their input fields differently, so the caller assigns m_Inputs to them and then runs the
    // first frame. A second Open replaces m_Inputs, after which Type reaches only the newer
    // panel's inputs.
    template <class Panel>
    rt::Ref<Panel> Open(const char* name, int inputs)
    {
        GO go = MakeChild(name, m_Root);
        rt::Ref<Panel> panel = AddScript<Panel>(go);
        m_Inputs.clear();
        for (int i = 0; i < inputs; ++i)
            m_Inputs.push_back(AddScript<UIInput>(MakeChild(("Input" + std::to_string(i)).c_str(), go)));
        panel->submitButton = ButtonChild(C::kAccountSubmitButton, go);
        panel->closeButton = ButtonChild(C::kAccountCloseButton, go);
        return panel;
    }
    rt::Ref<IdentityVerifyPanel> IdentityPanel(const GO& go)
    {
        rt::Ref<IdentityVerifyPanel> panel = AddScript<IdentityVerifyPanel>(go);
        panel->numberInput = AddScript<UIInput>(MakeChild("Number", go));
        panel->nameInput = AddScript<UIInput>(MakeChild("Name", go));
        panel->submitButton = ButtonChild(C::kAccountSubmitButton, go);
        return panel;
    }
    // Texts go to the inputs in the order Open made them. There is no bounds check, so the list
    // must not be longer than the count given to Open.
    void Type(std::initializer_list<const char*> texts)
    {
        size_t i = 0;
        for (const char* text : texts)
            m_Inputs[i++]->set_value(S(text));
    }
    static rt::Ref<CMD_GP_ModifyLogonPwdResult> Result(uint8_t value)
    {
        rt::Ref<CMD_GP_ModifyLogonPwdResult> result = rt::New<CMD_GP_ModifyLogonPwdResult>();
        result->Result = value;
        return result;
    }
    // Hands the result to the registered handler without the server, which answers this user's
    // change with 0 and so cannot show the accepted case.
    void Raise(uint8_t value) { NetEvents::RaiseModifyPassword(Result(value)); }
    std::vector<rt::Ref<UIInput>> m_Inputs;
};

TEST_F(Passwords, TheChangeSendsTheHeldPasswordsDigestAndTheConfirmationsDigest)
{
    ASSERT_TRUE(LogOn());
    data->SelfUser->Password = nullptr;  // nothing held: the digest of the empty text
    rt::Ref<PasswordChangePanel> panel = Open<PasswordChangePanel>("Password", 2);
    panel->newInput = m_Inputs[0];
    panel->confirmInput = m_Inputs[1];
    Frame();
    Type({"abc123", "  abc123 "});  // end blanks do not count
    Click(panel->submitButton);
    std::vector<gs::ReceivedFrame> sent = ServerSaw(101, 106);
    ASSERT_EQ(sent.size(), 1u);
    const gs::ReceivedFrame& f = sent[0];
    // The fields fill the record without gaps: 4 + 32 + 33 + 33 + 36 + 16 = 154, which puts them
    // at 0, 4, 36, 69, 102 and 138.
    ASSERT_EQ(f.payload.size(), 154u);
    // The number travels lowest byte first, so the payload begins 0B 00 06 00.
    EXPECT_EQ(f.payload[0] | f.payload[1] << 8 | f.payload[2] << 16 | f.payload[3] << 24, 0x0006000B);
    EXPECT_EQ(FieldText(f, 4, 32), "player");
    // A digest is 32 hex digits, and the 33rd byte of its field is the closing zero.
    EXPECT_EQ(FieldText(f, 36, 33), "d41d8cd98f00b204e9800998ecf8427e");  // md5 of ""
    EXPECT_EQ(FieldText(f, 69, 33), "e99a18c428cb38d5f260853678922e03");  // md5 of "abc123"
    // The 36 bytes between the second digest and the client tag must all be zero.
    for (size_t i = 102; i < 138; ++i)
        EXPECT_EQ(f.payload[i], 0) << i;
    EXPECT_EQ(FieldText(f, 138, 16), NetProtocol::kClientTag);
    // The loopback server takes any old digest for this user and answers 101/113 with 0.
    ASSERT_TRUE(Until([&] { return !BoxText(C::kMessageBoxName).empty(); }));
    EXPECT_EQ(BoxText(C::kMessageBoxName), std::string(PasswordTexts::kFailed) + "0");
    const std::string log = m_Log->All();
    // Neither the typed password nor its digest may reach the log, as the digest alone is what the
    // server is sent.
    EXPECT_EQ(log.find("abc123"), std::string::npos);
    EXPECT_EQ(log.find("e99a18c428cb38d5f260853678922e03"), std::string::npos);
}

TEST_F(Passwords, EmptyDifferingOrNonAsciiInputsSendNothing)
{
    ASSERT_TRUE(LogOn());
    rt::Ref<PasswordChangePanel> panel = Open<PasswordChangePanel>("Password", 2);
    panel->newInput = m_Inputs[0];
    panel->confirmInput = m_Inputs[1];
    Frame();
    // The last two rows hold a matching and a differing non-ASCII pair. Both expect the same
    // message, so the ASCII check has to come before the comparison. The literals are split before
    // "12" because a hex escape would otherwise take those digits in as well.
    const struct
    {
        const char* typed;
        const char* again;
        const char* box;
    } cases[] = {
        {"", "abc", PasswordTexts::kNewMissing},
        {"abc", "", PasswordTexts::kConfirmMissing},
        {"abc", "abd", PasswordTexts::kMismatch},
        {"\xE5\xAF\x86\xE7\xA0\x81" "12", "\xE5\xAF\x86\xE7\xA0\x81" "12", PasswordTexts::kNotAscii},
        {"\xE5\xAF\x86\xE7\xA0\x81" "12", "\xE5\xAF\x84\xE7\xA0\x81" "12", PasswordTexts::kNotAscii},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.box);
        Type({c.typed, c.again});
        Click(panel->submitButton);
        EXPECT_EQ(BoxText(C::kMessageBoxName), c.box);
        // Each case closes its box, so the next one cannot read a message left from before.
        CloseBoxes();
    }
    // Forty frames give a wrongly sent request time to arrive before the count is taken.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(ServerCount(101, 106), 0u);
}

TEST_F(Passwords, OnlyTheChangePanelTurnsKindTenIntoOneAndTheSavePanelKeepsTheNewPassword)
{
    ASSERT_TRUE(LogOn());
    data->SelfUser->AccountKind = 10;
    rt::Ref<PasswordChangeSavePanel> save = Open<PasswordChangeSavePanel>("PasswordSave", 3);
    save->oldInput = m_Inputs[0];
    save->newInput = m_Inputs[1];
    save->confirmInput = m_Inputs[2];
    GO hint = MakeChild(PasswordTexts::kHintObject, m_Root);
    Frame();
    // A clear password from before is planted so that its removal can be seen below.
    StoredPasswords()[C::kPrefPassword] = "old1";
    Type({"old1", "new22", "new22"});
    Click(save->submitButton);
    // The accepted result is raised right after the click, while the panel still holds the
    // submitted new password.
    Raise(1);
    EXPECT_EQ(data->SelfUser->AccountKind, 10);
    EXPECT_EQ(U(data->SelfUser->Password), "new22");
    // The store keeps what the saved account's logon will send, never the password.
    EXPECT_EQ(StoredPasswords()[C::kPrefPasswordDigest], U(GameUtil::Md5Hex(S("new22"))));
    // Asked with count, because operator[] would itself add the missing key.
    EXPECT_EQ(StoredPasswords().count(C::kPrefPassword), 0u) << "an earlier clear copy goes";
    EXPECT_EQ(BoxText(C::kMessageBoxName), PasswordTexts::kDone);
    Frame();
    EXPECT_FALSE(Alive(hint));
    // The save panel is destroyed at once, so the change of kind below can come only from the
    // change panel.
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(save->get_gameObject().get()));
    CloseBoxes();

    // The inputs stay unassigned here, since this panel is never submitted and only hears results.
    rt::Ref<PasswordChangePanel> change = Open<PasswordChangePanel>("Password", 2);
    Frame();
    // The refusal comes first, while the kind is still 10; after the accepted result it would be 1
    // and the check would show nothing.
    Raise(0);
    EXPECT_EQ(data->SelfUser->AccountKind, 10) << "a refusal changes nothing";
    CloseBoxes();
    Raise(1);
    EXPECT_EQ(data->SelfUser->AccountKind, 1);
    EXPECT_EQ(BoxText(C::kMessageBoxName), PasswordTexts::kDone);
}

TEST_F(Passwords, TheSavePanelWithoutItsOldInputDoesNothing)
{
    ASSERT_TRUE(LogOn());
    // Only two inputs are made and oldInput is left unset. The click must then give neither a
    // message nor a request.
    rt::Ref<PasswordChangeSavePanel> save = Open<PasswordChangeSavePanel>("PasswordSave", 2);
    save->newInput = m_Inputs[0];
    save->confirmInput = m_Inputs[1];
    Frame();
    Type({"new22", "new22"});
    Click(save->submitButton);
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_EQ(BoxText(C::kMessageBoxName), "");
    EXPECT_EQ(ServerCount(101, 106), 0u);
}

TEST_F(Passwords, TheIdentityCheckSendsTheNameAsCodePage936AndMarksTheAccountVerified)
{
    ASSERT_TRUE(LogOn());
    // The account menu under it, as the user information panel opens it: its mark still hidden.
    GO menuObject = MakeChild("AccountMenu", m_Root);
    rt::Ref<AccountMenuPanel> menu = AddScript<AccountMenuPanel>(menuObject);
    menu->firstButton = ButtonChild("First", menuObject);
    menu->secondButton = ButtonChild("Second", menuObject);
    menu->verifiedMark = MakeChild("Verified", menuObject);
    // Hidden at the start, so that finding it active at the end proves the check turned it on.
    menu->verifiedMark->SetActive(false);
    GO go = MakeChild("Identity", m_Root);
    rt::Ref<IdentityVerifyPanel> panel = IdentityPanel(go);
    Frame();

    // With both inputs empty the number is asked for first; the name is asked for only once a
    // number is there.
    Click(panel->submitButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), IdentityVerifyPanel::kNumberMissing);
    CloseBoxes();
    panel->numberInput->set_value(S("12345"));
    Click(panel->submitButton);
    EXPECT_EQ(BoxText(C::kMessageBoxName), IdentityVerifyPanel::kNameMissing);
    CloseBoxes();
    // Both refusals were made in the panel, before any web request.
    EXPECT_TRUE(web.Targets().empty());

    // A number the service refuses: its message, the account stays unverified.
    panel->nameInput->set_value(S("\xE5\xBC\xA0\xE4\xB8\x89"));
    Click(panel->submitButton);
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(BoxText(C::kMessageBoxName), gs::web::kIdentityBadNumber);
    EXPECT_EQ(data->SelfUser->AccountState, 0);
    CloseBoxes();

    panel->numberInput->set_value(S("11010519491231002X"));
    Click(panel->submitButton);
    // The count runs over the whole test: the refused number was answer 1, so this one is answer
    // 2.
    ASSERT_TRUE(Answered(2));
    std::string name;
    ASSERT_TRUE(gs::IdentityNameOfTarget(LastTarget(), &name)) << LastTarget();
    EXPECT_EQ(name, "\xE5\xBC\xA0\xE4\xB8\x89");
    // The name's code page 936 bytes are D5 C5 C8 FD. A second escape would turn each percent sign
    // into %25, giving %25D5 and so on, and this text would not be found.
    EXPECT_NE(LastTarget().find("%D5%C5%C8%FD"), std::string::npos) << "escaped once, never twice";
    EXPECT_EQ(BoxText(C::kMessageBoxName), gs::web::kIdentityDone);
    EXPECT_EQ(data->SelfUser->AccountState, 1);
    EXPECT_TRUE(menu->verifiedMark->get_activeSelf()) << "the menu shows the account verified";
    EXPECT_EQ(ServerSaw(110, 140).size(), 1u) << "the score is asked again";
    Frame();
    EXPECT_FALSE(Alive(go)) << "closed after the success";
    const std::string log = m_Log->All();
    // The identity number and the name must stay out of the log, in the refused round as in the
    // accepted one.
    EXPECT_EQ(log.find("11010519491231002X"), std::string::npos);
    EXPECT_EQ(log.find("\xE5\xBC\xA0\xE4\xB8\x89"), std::string::npos);
}

// Without the account menu a verified identity is said in the log and the check panel stays open.
TEST_F(Passwords, AVerifiedIdentityWithoutTheAccountMenuLeavesThePanelOpen)
{
    ASSERT_TRUE(LogOn());
    GO menuObject = MakeChild("AccountMenu", m_Root);
    // The menu is made and then destroyed, so the panel also has to cope with a menu that existed
    // earlier and is gone.
    AddScript<AccountMenuPanel>(menuObject);
    OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(menuObject.get()));
    GO go = MakeChild("Identity", m_Root);
    rt::Ref<IdentityVerifyPanel> panel = IdentityPanel(go);
    Frame();
    panel->numberInput->set_value(S("11010519491231002X"));
    panel->nameInput->set_value(S("\xE5\xBC\xA0\xE4\xB8\x89"));
    Click(panel->submitButton);
    ASSERT_TRUE(Answered(1));
    // The account counts as verified even though no menu is there to show it.
    EXPECT_EQ(data->SelfUser->AccountState, 1);
    Frame();
    EXPECT_TRUE(Alive(go));
    EXPECT_NE(m_Log->All().find(IdentityVerifyPanel::kNoMenuLine), std::string::npos);
}
} // namespace
} // namespace account_test
