// The login's forms and prompts against both loopback peers: what each form refuses before it
// sends anything, the requests it sends, and the logon a successful registration or reset makes;
// the update prompt with and without its download address; the two-input form's one message.
#include "Tests/Game/App/ServicesSupport.h"

#include "Game/Screens/Login/AccountForms.h"
#include "Game/Screens/Login/AccountPanels.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

using namespace services_test;

namespace {

std::vector<std::string>& FormOpenedUrls()
{
    static std::vector<std::string> urls;
    return urls;
}
void FormRecordOpenUrl(rt::String* url)
{
    FormOpenedUrls().push_back(url ? rt::StringToUtf8(url) : "(null)");
}

class Forms : public Services
{
protected:
    void SetUp() override
    {
        Services::SetUp();
        RegisterInternalCall(application_calls::OpenURL, &FormRecordOpenUrl);
        FormOpenedUrls().clear();
        LoginPanel::Instance = nullptr;
        UpdatePromptPanel::Instance = nullptr;
        CreateServices({WebRequestRunner::StaticClass()});
    }
    void TearDown() override
    {
        UpdatePromptPanel::Instance = nullptr;
        Services::TearDown();
    }
    // A panel on an object of its own, its inputs made and woken, started with the next frame.
    template <class Panel>
    rt::Handle<Panel> Make(const char* name)
    {
        return rt::Handle<Panel>(rt::Cast<Panel>(engine.CreateWith(name, {Panel::StaticClass()})[0]));
    }
    rt::Ref<UIInput> Input(const char* name, const char* text)
    {
        rt::Ref<UIInput> input = rt::Cast<UIInput>(engine.CreateWith(name, {UIInput::StaticClass()})[0]);
        engine.Frame();
        input->set_value(S(text));
        inputs.emplace_back(input);
        return input;
    }
    std::vector<rt::Handle<UIInput>> inputs;
    // The web side's answers arrive and are handled (a few frames after the last request).
    void Settle()
    {
        for (int i = 0; i < 40; ++i)
        {
            engine.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<std::string> TargetsOf(const char* path)
    {
        std::vector<std::string> out;
        for (const std::string& t : web.Targets())
            if (t.substr(0, t.find('?')) == path)
                out.push_back(t);
        return out;
    }
};

TEST_F(Forms, RegistrationRefusesIncompleteOrUnsafeInputAndSendsNothing)
{
    const struct
    {
        const char* name;
        const char* account;
        const char* password;
        const char* confirmation;
        const char* box;
    } cases[] = {
        {"no account", "", "123456", "123456", AccountRegisterPanel::kEmptyAccountText},
        {"no password", "newbie", "", "123456", AccountRegisterPanel::kEmptyPasswordText},
        {"no confirmation", "newbie", "123456", "", AccountRegisterPanel::kEmptyConfirmText},
        {"one character differs", "newbie", "123456", "123457", AccountRegisterPanel::kMismatchText},
        {"outside ASCII", "newbie", "密码123", "密码123", AccountForms::kNonAsciiText},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        bridges.screens.boxes.clear();
        rt::Handle<AccountRegisterPanel> form = Make<AccountRegisterPanel>("Register");
        form.get()->accountInput = Input("Account", c.account)->get_gameObject();
        form.get()->passwordInput = Input("Password", c.password)->get_gameObject();
        form.get()->confirmInput = Input("Confirm", c.confirmation)->get_gameObject();
        form.get()->Submit(nullptr);
        EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{c.box});
    }
    Settle();
    EXPECT_TRUE(web.Targets().empty());
    EXPECT_TRUE(bridges.screens.waitingShown.empty());
    ExpectLogsFreeOf({"123456", "密码123"});
}

TEST_F(Forms, ARegistrationTheServiceTakesLogsTheNewAccountOnAndARefusalShowsItsMessage)
{
    const struct
    {
        const char* account;
        const char* box;
        bool logsOn;
    } cases[] = {
        {gs::web::kTakenAccount, "The account name is taken", false},
        {"a", AccountRegisterPanel::kRegisteredText, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.account);
        bridges.screens.boxes.clear();
        const size_t before = Logons().size();
        rt::Handle<AccountRegisterPanel> form = Make<AccountRegisterPanel>("Register");
        form.get()->accountInput = Input("Account", c.account)->get_gameObject();
        form.get()->passwordInput = Input("Password", "123456")->get_gameObject();
        form.get()->confirmInput = Input("Confirm", "123456")->get_gameObject();
        form.get()->Submit(nullptr);
        EXPECT_EQ(bridges.screens.waitingShown.back(), 10.0f);
        ASSERT_TRUE(Frames([&] { return !bridges.screens.boxes.empty(); }));
        EXPECT_EQ(bridges.screens.boxes[0], c.box);
        const std::string target = TargetsOf(gs::web::kRegisterPath).back();
        EXPECT_NE(target.find("password=" + Md5Text("123456")), std::string::npos) << target;
        EXPECT_EQ(target.find("=123456"), std::string::npos) << "only the digest leaves";
        if (c.logsOn)
        {
            ASSERT_TRUE(Frames([&] { return Logons().size() > before; }));
            EXPECT_EQ(TextAt(Logons().back().payload, 4, 32), "a");
            EXPECT_EQ(TextAt(Logons().back().payload, 36, 33), Md5Text("123456"));
        }
        else
        {
            Settle();
            EXPECT_EQ(Logons().size(), before);
        }
    }
    ExpectLogsFreeOf({"123456", Md5Text("123456")});
}

TEST_F(Forms, TheIdentityRegistrationChecksNameAndIdBetweenPasswordAndConfirmation)
{
    rt::Handle<IdentityRegisterPanel> form = Make<IdentityRegisterPanel>("RegisterIdentity");
    form.get()->accountInput = Input("Account", "a")->get_gameObject();
    form.get()->passwordInput = Input("Password", "123456")->get_gameObject();
    form.get()->confirmInput = Input("Confirm", "")->get_gameObject();
    form.get()->nameInput = Input("Name", "");
    form.get()->idInput = Input("Id", "110101");
    form.get()->Submit(nullptr);
    form.get()->nameInput->set_value(S("Li"));
    form.get()->idInput->set_value(S(""));
    form.get()->Submit(nullptr);
    form.get()->idInput->set_value(S("110101"));
    form.get()->Submit(nullptr);
    EXPECT_EQ(bridges.screens.boxes,
              (std::vector<std::string>{IdentityRegisterPanel::kEmptyNameText, IdentityRegisterPanel::kEmptyIdText,
                                        AccountRegisterPanel::kEmptyConfirmText}));
    form.get()->confirmInput->GetComponent<UIInput>()->set_value(S("123456"));
    form.get()->Submit(nullptr);
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    const std::string target = TargetsOf(gs::web::kIdentityRegisterPath).back();
    EXPECT_NE(target.find("name=Li"), std::string::npos) << target;
    EXPECT_NE(target.find("idno=%31%31%30%31%30%31"), std::string::npos) << "code page 936, escaped: " << target;
}

TEST_F(Forms, AResetLogsOnWithTheRepliesAccountNotThePhone)
{
    rt::Handle<PasswordResetPanel> form = Make<PasswordResetPanel>("Reset");
    rt::Ref<OlvexEngine::GameObject> one = SceneObject("StepOne"), two = SceneObject("StepTwo");
    two->SetActive(false);
    form.get()->stepOne = one;
    form.get()->stepTwo = two;
    form.get()->phoneInput = Input("Phone", "13800000000");
    form.get()->codeInput = Input("Code", gs::web::kResetCode);
    form.get()->passwordInput = Input("Password", "654321");
    form.get()->confirmInput = Input("Confirm", "654321");
    engine.Frame();

    form.get()->Confirm(nullptr);
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{PasswordResetPanel::kCodeFirstText}) << "no code yet";
    EXPECT_TRUE(web.Targets().empty());

    // A phone of letters gets no code request: the box says why and nothing is sent.
    form.get()->phoneInput->set_value(S("phone-number"));
    form.get()->RequestCode(nullptr);
    EXPECT_EQ(bridges.screens.boxes.back(), PasswordResetPanel::kNotPhoneText);
    EXPECT_TRUE(web.Targets().empty());
    form.get()->phoneInput->set_value(S("13800000000"));
    form.get()->RequestCode(nullptr);
    ASSERT_TRUE(Frames([&] { return form.get()->codeState == 0; }));
    EXPECT_EQ(form.get()->codeId, gs::web::kResetCodeId);
    form.get()->Confirm(nullptr);
    ASSERT_TRUE(Frames([&] { return !form.get()->stepOneShown; }));
    EXPECT_FALSE(one->get_activeSelf());
    EXPECT_TRUE(two->get_activeSelf());

    form.get()->Back(nullptr);
    EXPECT_TRUE(form.get()->stepOneShown) << "back in step 2 goes to step 1";
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(form.get()));
    form.get()->Confirm(nullptr);
    ASSERT_TRUE(Frames([&] { return !form.get()->stepOneShown; }));
    form.get()->Confirm(nullptr);
    ASSERT_TRUE(Frames([&] { return !Logons().empty(); }));
    EXPECT_EQ(TextAt(Logons()[0].payload, 4, 32), gs::web::kResetAccount) << "the reply's account";
    EXPECT_NE(TextAt(Logons()[0].payload, 4, 32), "13800000000");
    EXPECT_EQ(TextAt(Logons()[0].payload, 36, 33), Md5Text("654321"));
    ASSERT_TRUE(Frames([&] { return !OlvexEngine::Object::op_Implicit(form.get()); })) << "the form closes";
    ExpectLogsFreeOf({"654321", Md5Text("654321"), gs::web::kResetCode});
}

TEST_F(Forms, ThePhoneCodeResetConfirmsOnlyAfterACodeAndSendsTheDigest)
{
    rt::Handle<PhoneResetPanel> form = Make<PhoneResetPanel>("PhoneReset");
    form.get()->accountInput = Input("Account", "a");
    form.get()->codeInput = Input("Code", gs::web::kResetCode);
    form.get()->passwordInput = Input("Password", "654321");
    form.get()->confirmInput = Input("Confirm", "654320");
    engine.Frame();
    form.get()->OnConfirm(nullptr);
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{PhoneResetPanel::kCodeFirstText});
    EXPECT_TRUE(form.get()->stepOneShown);

    form.get()->OnRequestCode(nullptr);
    ASSERT_TRUE(Frames([&] { return form.get()->codeState == 0 && bridges.screens.boxes.size() == 2; }));
    EXPECT_EQ(form.get()->codeNumber, gs::web::kPhoneCodeNumber);
    form.get()->OnConfirm(nullptr);
    EXPECT_FALSE(form.get()->stepOneShown);
    form.get()->OnConfirm(nullptr);
    EXPECT_EQ(bridges.screens.boxes.back(), PhoneResetPanel::kMismatchText) << "one character differs";
    Settle();
    EXPECT_EQ(TargetsOf(gs::web::kPhoneResetPath).size(), 1u) << "nothing sent for the mismatch";

    form.get()->confirmInput->set_value(S("654321"));
    form.get()->OnConfirm(nullptr);
    ASSERT_TRUE(Frames([&] { return !OlvexEngine::Object::op_Implicit(form.get()); }));
    const std::string target = TargetsOf(gs::web::kPhoneResetPath).back();
    EXPECT_NE(target.find("digest=" + Md5Text("654321")), std::string::npos) << target;
    EXPECT_EQ(target.find("654321"), std::string::npos) << "never the password itself";
    Settle();
    EXPECT_TRUE(Logons().empty()) << "no logon follows";
}

TEST_F(Forms, ACodeReplyWithoutItsNumberIsLoggedWithoutABox)
{
    web.SetFailure(gs::web::kPhoneResetPath, gs::WebAnswer{200, R"({"status":0,"message":"sent","data":"x"})"});
    rt::Handle<PhoneResetPanel> form = Make<PhoneResetPanel>("PhoneReset");
    form.get()->accountInput = Input("Account", "a");
    engine.Frame();
    form.get()->OnRequestCode(nullptr);
    ASSERT_TRUE(Frames([&] { return form.get()->codeState == 0; }));
    Settle();
    EXPECT_TRUE(bridges.screens.boxes.empty());
}

TEST_F(Forms, TheUpdatePromptOpensItsAddressAndQuitsOrWithoutOneKeepsTheGameRunning)
{
    rt::Handle<UpdatePromptPanel> prompt = Make<UpdatePromptPanel>("Prompt");
    engine.Frame();
    ASSERT_EQ(UpdatePromptPanel::get_Instance().get(), prompt.get());
    prompt.get()->OnUpdate(nullptr);
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{UpdatePromptPanel::kNoAddressText});
    EXPECT_EQ(bridges.engine.quits, 0) << "the game keeps running";
    EXPECT_TRUE(FormOpenedUrls().empty());

    prompt.get()->SetDownloadUrl(S("https://127.0.0.1/d"));
    prompt.get()->OnUpdate(nullptr);
    EXPECT_EQ(FormOpenedUrls(), std::vector<std::string>{"https://127.0.0.1/d"});
    EXPECT_EQ(bridges.engine.quits, 1);
}

TEST_F(Forms, TheTwoInputFormNamesOnlyTheFirstMissingText)
{
    rt::Handle<TwoInputFormPanel> form = Make<TwoInputFormPanel>("Form");
    form.get()->firstInput = Input("First", "");
    form.get()->secondInput = Input("Second", "filled");
    engine.Frame();
    form.get()->Submit(nullptr);
    EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{TwoInputFormPanel::kFirstMissingText});
    form.get()->firstInput->set_value(S("one"));
    form.get()->secondInput->set_value(S(""));
    form.get()->Submit(nullptr);
    EXPECT_EQ(bridges.screens.boxes.back(), TwoInputFormPanel::kSecondMissingText);
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(form.get())) << "the form stays open";
}

TEST_F(Forms, TheAccountMenuLeadsByKindStateAndPhone)
{
    const struct
    {
        int32_t kind;
        const char* phone;
        const char* panel;  // opened by the second button, or null for the box
    } cases[] = {
        {1, "13800000000", AccountMenuPanel::kPanelB},
        {10, "", AccountMenuPanel::kPanelC},
        {10, "13800000000", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        bridges.screens.panels.clear();
        bridges.screens.boxes.clear();
        data->SelfUser->AccountKind = c.kind;
        data->SelfUser->Text305 = S(c.phone);
        rt::Handle<AccountMenuPanel> menu = Make<AccountMenuPanel>("Menu");
        menu.get()->OnSecond(nullptr);
        if (c.panel)
            EXPECT_EQ(bridges.screens.panels, std::vector<std::string>{c.panel});
        else
            EXPECT_EQ(bridges.screens.boxes, std::vector<std::string>{AccountMenuPanel::kPhoneBoundText});
    }
    data->SelfUser->AccountState = 1;
    Make<AccountMenuPanel>("Menu").get()->OnFirst(nullptr);
    EXPECT_EQ(bridges.screens.boxes.back(), AccountMenuPanel::kVerifiedText);
}

}  // namespace
