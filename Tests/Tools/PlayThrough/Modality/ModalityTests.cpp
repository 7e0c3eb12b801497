// A play-through of the boxes as a person meets them, on the landscape screen: while a message,
// confirm or wait box is up, what a finger at the centre of a widget behind it (the form's field,
// the panel's switch and close button, a lobby button) would reach is the box; a tap on the panel's
// close button there leaves the panel open. The register form's own message box stands above the
// form's fields (and the start-up's bar is gone by then; no square of the start scene's stands over
// the login). Two boxes
// asked for at once come one after the other: the second shows when the
// first is answered. The register form with its message and the settings with the first of two
// boxes match their reference captures.
#include "Game/Content/ContentNames.h"
#include "Game/Net/HostBridges.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/StartSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

// One box the steps put up over the settings, and what answers it.
struct Kind
{
    const char* where;
    const char* boxName;
    std::function<void()> show;
    const char* answerButton; // null: the wait ends with its request (HideWaiting)
};

const Kind kKinds[] = {
    {"a message box", C::kMessageBoxName,
     [] { Screens().ShowMessageBox("", "The bank moved your coins.", true, "OK", {}); }, C::kBoxActionButton},
    {"a confirm box", C::kConfirmBoxName,
     [] { Screens().ShowConfirmBox("", "Leave this room?", {}, {}); }, C::kBoxCancelButton},
    {"the waiting indicator", C::kWaitingIndicatorName, [] { Screens().ShowWaiting(30.0f); }, nullptr},
};

// The widgets behind the settings' boxes: the panel's own (its switch under the box, its close
// button beside it) and the lobby's beneath the panel.
const char* const kBehindSettings[] = {C::kMusicSwitch, C::kBoxCloseButton, C::kLobbyButtons[9]};
// Behind the register form's message: its fields, its button and its close button.
const char* const kBehindForm[] = {C::kFormAccountInput, C::kFormConfirmInput, C::kFormSubmitButton,
                                   C::kBoxCloseButton};

struct Observed
{
    // Per box and widget behind it: the path a finger there reaches.
    std::vector<std::pair<std::string, std::string>> reached;
    std::string formBox = "(not read)";
    bool fieldSelectedThroughBox = true;
    bool settingsOpenAfterTap = false;
    // The two boxes asked for at once.
    std::string firstShown = "(not read)", secondWhileFirst = "(not read)", secondAfter = "(not read)";
    int secondOks = 0;
    std::string afterBoth = "(not read)";
    // A confirm box, then a message behind it.
    std::string messageWhileConfirm = "(not read)", messageAfterConfirm = "(not read)";
    Capture form, queued;
    bool squareOverLogin = true;
};
Observed s_Seen;

rt::Ref<PanelManager> Panels()
{
    return PanelManager::get_Instance();
}

// What a finger at each widget reaches while the box is up.
void ThenReach(ClientRun& run, const std::string& where, const char* boxName, const char* const* behind, size_t count)
{
    run.Then(where + ": the widgets behind it", [where, boxName, behind, count](ClientRun&) {
        for (size_t i = 0; i < count; ++i)
            s_Seen.reached.emplace_back(where + " over " + behind[i], ObjectUnder(behind[i]));
        (void)boxName;
        return true;
    });
}

// Waits until the panel manager's box of that name is up (true) or gone (false).
void ThenBox(ClientRun& run, const char* boxName, bool up)
{
    run.Then(std::string(boxName) + (up ? " up" : " gone"), [boxName, up](ClientRun&) {
        return bool(NamedObject(C::InstanceName(boxName))) == up;
    });
}

class Modality : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenStartupDone(run);
            // The sliding square of the client's clip test is not in a player's data.
            run.Then("no start square", [](ClientRun&) {
                s_Seen.squareOverLogin = bool(NamedObject("StartSlider"));
                return true;
            });

            // The register form's own message: the account is missing.
            run.ThenTap(C::kRegisterButton);
            run.Then("the register form", [](ClientRun&) { return Panels() && Panels()->TopPanel(); });
            run.ThenTap(C::kFormSubmitButton);
            ThenBox(run, C::kMessageBoxName, true);
            run.Then("the form's message", [](ClientRun&) {
                s_Seen.formBox = BoxText(C::kMessageBoxName);
                return true;
            });
            ThenReach(run, "the form's message", C::kMessageBoxName, kBehindForm, std::size(kBehindForm));
            run.ThenCheckLayout("the register form's message");
            run.Then("the register form's message", [](ClientRun& r) { return ReadCapture(r, &s_Seen.form); });
            // A finger on the account field behind the box selects nothing.
            run.ThenTap(C::kFormAccountInput);
            run.Then("the field stays unselected", [](ClientRun&) {
                s_Seen.fieldSelectedThroughBox = bool(UIInput::selection);
                return true;
            });
            run.ThenTap(C::kBoxActionButton);
            ThenBox(run, C::kMessageBoxName, false);
            run.ThenTap(C::kBoxCloseButton);
            run.Then("the form closes", [](ClientRun&) { return Panels() && !Panels()->TopPanel(); });
            ThenLogInToLobby(run, "player", "secret");
            run.ThenTapWhenShown(C::InstanceName("SignIn"), C::kSignInCloseButton, 5.0);
            run.ThenTap(C::kLobbyButtons[8]);
            run.ThenWaitForObject(C::kMusicSwitch, 5.0);
            for (const Kind& kind : kKinds)
            {
                run.Then(std::string("show ") + kind.where, [&kind](ClientRun&) {
                    kind.show();
                    return true;
                });
                ThenBox(run, kind.boxName, true);
                ThenReach(run, kind.where, kind.boxName, kBehindSettings, std::size(kBehindSettings));
                if (kind.answerButton != nullptr)
                    run.ThenTap(kind.answerButton);
                else
                    run.Then("the wait's answer", [](ClientRun&) {
                        Screens().HideWaiting();
                        return true;
                    });
                ThenBox(run, kind.boxName, false);
            }
            // A finger on the settings' close button while a message is up leaves the settings.
            run.Then("a message over the settings", [](ClientRun&) {
                Screens().ShowMessageBox("", "The bank moved your coins.", true, "OK", {});
                return true;
            });
            ThenBox(run, C::kMessageBoxName, true);
            run.ThenTap(C::kBoxCloseButton);
            run.Then("the settings stay", [](ClientRun&) {
                s_Seen.settingsOpenAfterTap = bool(NamedObject(C::kMusicSwitch));
                return true;
            });
            run.ThenTap(C::kBoxActionButton);
            ThenBox(run, C::kMessageBoxName, false);

            // Two boxes at once: a message, then a question.
            run.Then("two boxes at once", [](ClientRun&) {
                Screens().ShowMessageBox("", "No room of this game is open now.", true, "OK", {});
                Screens().ShowConfirmBox("", "Leave this room?",
                                         [] {
                                             ++s_Seen.secondOks;
                                             Screens().ClosePopup();
                                         },
                                         {});
                return true;
            });
            ThenBox(run, C::kMessageBoxName, true);
            run.Then("the first only", [](ClientRun&) {
                s_Seen.firstShown = BoxText(C::kMessageBoxName);
                s_Seen.secondWhileFirst = BoxText(C::kConfirmBoxName);
                return true;
            });
            run.ThenCheckLayout("the first of two boxes");
            run.Then("the first of two boxes", [](ClientRun& r) { return ReadCapture(r, &s_Seen.queued); });
            run.ThenTap(C::kBoxActionButton);
            ThenBox(run, C::kConfirmBoxName, true);
            run.Then("the second", [](ClientRun&) {
                s_Seen.secondAfter = BoxText(C::kConfirmBoxName);
                return !NamedObject(C::InstanceName(C::kMessageBoxName));
            });
            run.ThenTap(C::kBoxOkButton);
            ThenBox(run, C::kConfirmBoxName, false);
            run.Then("both answered", [](ClientRun&) {
                s_Seen.afterBoth = BoxText(C::kMessageBoxName) + " / " + BoxText(C::kConfirmBoxName);
                return true;
            });

            // A question, then a message: the message waits for the question's answer.
            run.Then("a question, then a message", [](ClientRun&) {
                Screens().ShowConfirmBox("", "Leave this room?", {}, {});
                Screens().ShowMessageBox("", "The bank moved your coins.", true, "OK", {});
                return true;
            });
            ThenBox(run, C::kConfirmBoxName, true);
            run.Then("the question only", [](ClientRun&) {
                s_Seen.messageWhileConfirm = BoxText(C::kMessageBoxName);
                return true;
            });
            run.ThenTap(C::kBoxCancelButton);
            ThenBox(run, C::kMessageBoxName, true);
            run.Then("the message", [](ClientRun&) {
                s_Seen.messageAfterConfirm = BoxText(C::kMessageBoxName);
                return !NamedObject(C::InstanceName(C::kConfirmBoxName));
            });
            run.ThenTap(C::kBoxActionButton);
            ThenBox(run, C::kMessageBoxName, false);
        }, 200.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* Modality::s_Run = nullptr;

TEST_F(Modality, EveryStepFinished)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
}

TEST_F(Modality, AFingerBehindABoxReachesTheBox)
{
    ASSERT_EQ(s_Seen.reached.size(), std::size(kBehindForm) + std::size(kKinds) * std::size(kBehindSettings));
    for (const auto& [where, path] : s_Seen.reached)
    {
        const std::string box = where.substr(0, where.find(" over "));
        const char* boxName = box == "the form's message" || box == "a message box" ? C::kMessageBoxName
                              : box == "a confirm box"                          ? C::kConfirmBoxName
                                                                                : C::kWaitingIndicatorName;
        EXPECT_EQ(path.rfind(C::InstanceName(boxName), 0), 0u) << where << " reaches " << path;
    }
    EXPECT_FALSE(s_Seen.fieldSelectedThroughBox) << "a tap behind the form's message selected its field";
    EXPECT_TRUE(s_Seen.settingsOpenAfterTap) << "a tap behind the message closed the settings";
}

TEST_F(Modality, TheRegisterFormsMessageStandsAboveTheForm)
{
    EXPECT_EQ(s_Seen.formBox, "Please enter an account.");
    ExpectLikeReference(s_Seen.form, "modality_register_message.png", "OLVEX_WRITE_MODALITY_FORM_CAPTURE", 1136, 640);
    EXPECT_FALSE(s_Seen.squareOverLogin) << "the start scene's square stands over the login";
    int squarePixels = 0;
    for (size_t i = 0; i + 3 < s_Seen.form.frame.size(); i += 4)
        squarePixels += std::equal(kStartSceneSliderColor, kStartSceneSliderColor + 3, &s_Seen.form.frame[i]);
    EXPECT_EQ(squarePixels, 0) << "the start scene's square shows over the login";
}

TEST_F(Modality, TwoBoxesAtOnceComeOneAfterTheOther)
{
    EXPECT_EQ(s_Seen.firstShown, "No room of this game is open now.");
    EXPECT_EQ(s_Seen.secondWhileFirst, "(no box)");
    EXPECT_EQ(s_Seen.secondAfter, "Leave this room?");
    EXPECT_EQ(s_Seen.secondOks, 1);
    EXPECT_EQ(s_Seen.afterBoth, "(no box) / (no box)");
    EXPECT_EQ(s_Seen.messageWhileConfirm, "(no box)");
    EXPECT_EQ(s_Seen.messageAfterConfirm, "The bank moved your coins.");
    ExpectLikeReference(s_Seen.queued, "modality_first_of_two.png", "OLVEX_WRITE_MODALITY_QUEUE_CAPTURE", 1136, 640);
}
} // namespace
} // namespace playthrough
