// A new player's first road against the loopback servers, on the landscape screen: the login's
// register button opens the register form, a finger types an account of the player's own, its
// password and the password again through the shell's keyboard (the form then matches its
// reference capture), and the form's button registers it with the web side; the client then logs
// on with that account and reaches the lobby as that user. The settings' logout returns to the
// login, where the same account and password typed into the login form log on again.
#include "Game/App/GameData.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/GameServer/GameScript.h"
#include "Tools/GameServer/LoopbackGameServer.h"
#include "Tools/GameServer/WebSide.h"

#include <gtest/gtest.h>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
namespace gs = olvex::gameserver;

constexpr const char* kNewAccount = "newcomer";
constexpr const char* kNewPassword = "fresh42";
// The digest of kNewPassword, worked out apart from the client (md5sum).
constexpr const char* kNewDigest = "4ae8fea4bab3210277cfc795bc0532ac";

// The register form's own fields: the login panel beneath it has fields of the same names.
std::string FormField(const char* name)
{
    return C::InstanceName("Register") + "/" + name;
}

struct Logon
{
    std::string account, digest;
};

struct Observed
{
    Capture form;
    std::vector<std::string> registrations; // the register path's targets
    std::vector<std::string> boxes;         // every message box text seen on the way to the lobby
    std::string firstScene = "(not read)", firstAccount = "(not read)";
    uint32_t firstUser = 0;
    std::string sceneAfterLogout = "(not read)";
    std::string secondScene = "(not read)", secondAccount = "(not read)";
    uint32_t secondUser = 0;
    std::vector<Logon> logons;
};
Observed s_Seen;

std::string SelfAccount(uint32_t* userId)
{
    rt::Ref<GameData> data = GameData::get_Instance();
    if (!data || !data->get_SelfUser() || !data->get_SelfUser()->Account)
        return "(none)";
    *userId = data->get_SelfUser()->UserId;
    return rt::StringToUtf8(data->get_SelfUser()->Account.get());
}

// Waits for the lobby as the logged-on user, noting each message box's text on the way.
Step LobbyAs(std::string* scene, std::string* account, uint32_t* userId)
{
    return [scene, account, userId](ClientRun&) {
        const std::string box = BoxText(C::kMessageBoxName);
        if (box != "(no box)" && (s_Seen.boxes.empty() || s_Seen.boxes.back() != box))
            s_Seen.boxes.push_back(box);
        *scene = Engine().LoadedLevelName();
        *account = SelfAccount(userId);
        return *scene == C::kLobbyScene && *account == kNewAccount;
    };
}

std::string Text(const gs::Bytes& payload, size_t at, size_t size)
{
    std::string text;
    for (size_t i = at; i < at + size && i < payload.size() && payload[i] != 0; ++i)
        text += char(payload[i]);
    return text;
}

class Register : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenStartupDone(run);
            run.ThenTap(C::kRegisterButton);
            run.ThenWaitForObject(C::InstanceName("Register"), 3.0);
            run.ThenType(FormField(C::kFormAccountInput), kNewAccount);
            run.ThenType(FormField(C::kFormPasswordInput), kNewPassword);
            run.ThenType(FormField(C::kFormConfirmInput), kNewPassword);
            run.ThenCheckLayout("the filled register form");
            run.Then("the filled register form", [](ClientRun& r) { return ReadCapture(r, &s_Seen.form); });
            run.ThenTap(FormField(C::kFormSubmitButton));
            run.Then("the lobby as the new account", LobbyAs(&s_Seen.firstScene, &s_Seen.firstAccount, &s_Seen.firstUser),
                     20.0);

            run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
            run.ThenTap(C::kLobbyButtons[8]);
            run.ThenWaitForObject(C::kLogoutButton, 3.0);
            run.ThenTap(C::kLogoutButton);
            run.Then("the login scene", [](ClientRun&) {
                s_Seen.sceneAfterLogout = Engine().LoadedLevelName();
                return s_Seen.sceneAfterLogout == C::kLoginScene && NamedObject(C::kLoginButton);
            }, 5.0);
            ThenTypeLogon(run, kNewAccount, kNewPassword);
            run.Then("the lobby again", LobbyAs(&s_Seen.secondScene, &s_Seen.secondAccount, &s_Seen.secondUser), 20.0);
            run.Then("read the servers", [](ClientRun& r) {
                for (const std::string& target : r.WebSide()->Targets())
                    if (target.rfind(gs::web::kRegisterPath, 0) == 0)
                        s_Seen.registrations.push_back(target);
                for (const gs::ReceivedFrame& frame : r.Server()->Frames())
                    if (frame.main == 101 && frame.sub == 101)
                        s_Seen.logons.push_back({Text(frame.payload, 4, 32), Text(frame.payload, 36, 33)});
                return true;
            });
        }, 120.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* Register::s_Run = nullptr;

TEST_F(Register, EveryStepFinished)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
}

// The form as the player filled it: the account readable, both passwords masked.
TEST_F(Register, TheFilledFormMatchesItsReference)
{
    ExpectLikeReference(s_Seen.form, "register_filled.png", "OLVEX_WRITE_REGISTER_CAPTURE", 1136, 640);
}

// One registration with the digest of the typed password; the logon after it and the logon from the
// login form after the logout both carry that account and digest, and both reach the lobby as the
// same new user (not the world's first).
TEST_F(Register, TheRegisteredAccountLogsOnAndLogsOnAgainAfterTheLogout)
{
    ASSERT_EQ(s_Seen.registrations.size(), 1u);
    EXPECT_NE(s_Seen.registrations[0].find(std::string("account=") + kNewAccount), std::string::npos)
        << s_Seen.registrations[0];
    EXPECT_NE(s_Seen.registrations[0].find(std::string("password=") + kNewDigest), std::string::npos)
        << s_Seen.registrations[0];
    ASSERT_EQ(s_Seen.logons.size(), 2u);
    for (const Logon& logon : s_Seen.logons)
    {
        EXPECT_EQ(logon.account, kNewAccount);
        EXPECT_EQ(logon.digest, kNewDigest);
    }
    EXPECT_EQ(s_Seen.firstScene, C::kLobbyScene);
    EXPECT_EQ(s_Seen.firstAccount, kNewAccount);
    EXPECT_EQ(s_Seen.sceneAfterLogout, C::kLoginScene);
    EXPECT_EQ(s_Seen.secondScene, C::kLobbyScene);
    EXPECT_EQ(s_Seen.secondAccount, kNewAccount);
    EXPECT_NE(s_Seen.firstUser, 1000u) << "the world's first user";
    EXPECT_EQ(s_Seen.secondUser, s_Seen.firstUser);
    for (const std::string& box : s_Seen.boxes)
        EXPECT_EQ(box.find("密码错误"), std::string::npos) << box;
}
} // namespace
} // namespace playthrough
