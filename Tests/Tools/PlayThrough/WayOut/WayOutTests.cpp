// A play-through of every way back out of the panels the login, the lobby and the account page
// open, on the landscape screen (the lobby's quick join, which leaves for a room, and its offer,
// which asks by a box, aside): each panel is opened by its real buttons through the shell's
// fingers, found in its layer (a popup or the panel), checked for its layout, and left once by its own close or back button and once by the
// desktop window's Escape key (which closes the top panel: a popup before the panel under it).
// After each visit the panel manager has nothing open; the lobby it comes back to matches its
// reference capture.
#include "Game/Content/ContentNames.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Tests/Tools/PlayThrough/PlayThroughCaptures.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
using GO = rt::Ref<OlvexEngine::GameObject>;

// The name the walk gives the way out it found, so that the finger finds that one.
constexpr const char* kWayOut = "WayOutOfTopPanel";
// The desktop window's name of the key.
constexpr const char* kEscape = "Escape";

// One visit: the buttons tapped in turn from the screen the walk stands on, each opening one
// panel or popup over the one before; whether the first opens a popup (else the panel).
struct Visit
{
    const char* where;
    std::vector<const char*> buttons;
    bool popup;
};

const Visit kLoginVisits[] = {
    {"the new-account form", {C::kRegisterButton}, false},
    {"the password reset", {C::kResetButton}, false},
};

const Visit kLobbyVisits[] = {
    {"the sign-in panel", {C::kLobbyButtons[0]}, false},
    {"the props", {C::kLobbyButtons[3]}, true},
    {"the shop", {C::kLobbyButtons[4]}, true},
    {"the bank", {C::kLobbyButtons[5]}, false},
    {"the mail", {C::kLobbyButtons[6]}, true},
    {"the tasks", {C::kLobbyButtons[7]}, false},
    {"the settings", {C::kLobbyButtons[8]}, true},
    {"the ranks", {C::kLobbyButtons[9]}, true},
    {"the offers", {C::kWebOffersButton}, true},
    {"the notices", {C::kWebListButton}, false},
    {"my account", {C::kLobbyAvatar}, false},
    {"my account's faces", {C::kLobbyAvatar, C::kUserFaceButton}, false},
    {"my account's nickname", {C::kLobbyAvatar, C::kUserNicknameButton}, false},
    {"my account's phone", {C::kLobbyAvatar, C::kUserPhoneButton}, false},
    {"my account's password", {C::kLobbyAvatar, C::kUserPasswordButton}, false},
    {"my account's saved password", {C::kLobbyAvatar, C::kUserPasswordSaveButton}, false},
    {"my account's identity", {C::kLobbyAvatar, C::kUserIdentityButton}, false},
};

struct Observed
{
    // Per visit and way: what was still open after it (none wanted).
    std::vector<std::string> leftOpen;
    // Visits whose first screen opened in the other layer than the visit says.
    std::vector<std::string> wrongLayer;
    // Each panel left, by the visit and the way.
    std::vector<std::string> left;
    int visited = 0;
    Capture lobby;
};
Observed s_Seen;

rt::Ref<PanelManager> Panels()
{
    return PanelManager::get_Instance();
}

GO TopPanel()
{
    rt::Ref<PanelManager> panels = Panels();
    return panels ? panels->TopPanel() : nullptr;
}

// The first active object under `top` (breadth first) named as a close or back button.
GO WayOutUnder(const GO& top)
{
    std::deque<rt::Ref<OlvexEngine::Transform>> queue{top->get_transform()};
    while (!queue.empty())
    {
        rt::Ref<OlvexEngine::Transform> at = queue.front();
        queue.pop_front();
        GO go = at->get_gameObject();
        if (!go->get_activeInHierarchy())
            continue;
        // The panels' own names for it: "CloseButton", "BackButton", "BankClose", "MailBack".
        const std::string name = rt::StringToUtf8(go->get_name().get());
        if (go.get() != top.get() && (name.find("Close") != std::string::npos || name.find("Back") != std::string::npos))
            return go;
        for (int32_t i = 0; i < at->get_childCount(); ++i)
            queue.push_back(at->GetChild(i));
    }
    return nullptr;
}

// Taps `button` and waits for a new panel or popup on top.
void ThenOpen(ClientRun& run, const std::string& where, const char* button)
{
    auto before = std::make_shared<OlvexEngine::GameObject*>(nullptr);
    run.Then("before " + std::string(button), [before](ClientRun&) {
        *before = TopPanel().get();
        return true;
    });
    run.ThenTap(button);
    run.Then(where + ": opened by " + button, [before](ClientRun&) {
        GO top = TopPanel();
        return top && top.get() != *before;
    }, 8.0);
    run.ThenCheckLayout(where + " (" + button + ")");
}

// Leaves the top panel by its own way out, or by Escape; waits until it is gone.
void ThenLeaveTop(ClientRun& run, const std::string& where, bool byEscape)
{
    auto top = std::make_shared<OlvexEngine::GameObject*>(nullptr);
    run.Then(where + ": its way out", [top, byEscape](ClientRun& r) {
        // A button that opens a panel in place of the one it stands on leaves one level less.
        GO panel = TopPanel();
        *top = panel.get();
        if (!panel)
            return true;
        if (byEscape)
            return true;
        GO out = WayOutUnder(panel);
        r.note = "no close or back button";
        if (!out)
            return false;
        out->set_name(rt::NewStringUtf8(kWayOut));
        return true;
    });
    if (byEscape)
        run.ThenPressKey(kEscape);
    else
    {
        // As a player does, the button is tapped once it stands still: a panel still moving in
        // can carry it from under a finger between down and up (slow frames on a loaded machine).
        auto last = std::make_shared<std::optional<Point>>();
        run.Then(where + ": its way out at rest", [top, last](ClientRun& r) {
            Point now;
            if (*top == nullptr || !r.ProjectedPoint(kWayOut, &now))
                return true;
            const bool still = *last && **last == now;
            *last = now;
            return still;
        }, 3.0);
        run.ThenTapIf(kWayOut, [top] { return *top != nullptr; });
    }
    run.Then(where + (byEscape ? ": closed by Escape" : ": closed by its way out"), [top, where](ClientRun& r) {
        r.note = "still open;";
        for (const char* box : {C::kMessageBoxName, C::kConfirmBoxName, C::kInfoBoxName, C::kWaitingIndicatorName})
            if (NamedObject(C::InstanceName(box)))
                r.note += std::string(" ") + box + " up";
        if (TopPanel().get() == *top && *top != nullptr)
            return false;
        if (*top != nullptr)
            s_Seen.left.push_back(where);
        return true;
    }, 3.0);
}

void ThenVisit(ClientRun& run, const Visit& visit)
{
    for (const bool byEscape : {false, true})
    {
        const std::string where = std::string(visit.where) + (byEscape ? " (Escape)" : "");
        for (const char* button : visit.buttons)
        {
            ThenOpen(run, where, button);
            if (button != visit.buttons.front())
                continue;
            run.Then(where + ": its layer", [where, popup = visit.popup](ClientRun&) {
                GO top = TopPanel();
                rt::Ref<OlvexEngine::Transform> parent = top ? top->get_transform()->get_parent() : nullptr;
                const bool inPopup =
                    parent && rt::StringToUtf8(parent->get_gameObject()->get_name().get()) ==
                                  C::InstanceName(C::kPopupContainerName);
                if (inPopup != popup)
                    s_Seen.wrongLayer.push_back(where + (inPopup ? ": a popup" : ": not a popup"));
                return true;
            });
        }
        for (size_t i = 0; i < visit.buttons.size(); ++i)
            ThenLeaveTop(run, where, byEscape);
        run.Then(where + ": nothing left open", [where](ClientRun&) {
            rt::Ref<PanelManager> panels = Panels();
            const int32_t open = panels ? panels->OpenPanelCount() : -1;
            const bool container = NamedObject(C::InstanceName(C::kPanelContainerName)) ||
                                   NamedObject(C::InstanceName(C::kPopupContainerName));
            if (open != 0 || container)
                s_Seen.leftOpen.push_back(where + ": " + std::to_string(open) + " open" +
                                          (container ? ", a container" : ""));
            ++s_Seen.visited;
            return true;
        });
    }
}

class WayOut : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreen;
            ThenStartupDone(run);
            for (const Visit& visit : kLoginVisits)
                ThenVisit(run, visit);
            ThenLogInToLobby(run, "player", "secret");
            // The sign-in panel the first visit of the day opens.
            run.ThenWaitForObject(C::InstanceName("SignIn"), 5.0);
            ThenLeaveTop(run, "the day's sign-in", false);
            for (const Visit& visit : kLobbyVisits)
                ThenVisit(run, visit);
            run.ThenCheckLayout("the lobby after the walk");
            run.Then("the lobby after the walk", [](ClientRun& r) { return ReadCapture(r, &s_Seen.lobby); });
        }, 400.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static const RunResult* s_Run;
};
const RunResult* WayOut::s_Run = nullptr;

TEST_F(WayOut, EveryPanelOpensAndClosesByItsWayOutAndByEscape)
{
    for (const std::string& failure : s_Run->failures)
        ADD_FAILURE() << failure;
    constexpr int kVisits = 2 * int(std::size(kLoginVisits) + std::size(kLobbyVisits));
    EXPECT_EQ(s_Seen.visited, kVisits);
    // Every visit left at least one panel each way; the account page's sub-panels over it or in its place.
    size_t expected = 0;
    for (const Visit& visit : kLoginVisits)
        expected += 2 * visit.buttons.size();
    for (const Visit& visit : kLobbyVisits)
        expected += 2 * visit.buttons.size();
    EXPECT_GE(s_Seen.left.size(), size_t(kVisits));
    EXPECT_LE(s_Seen.left.size(), expected);
    for (const std::string& open : s_Seen.leftOpen)
        ADD_FAILURE() << open;
    for (const std::string& wrong : s_Seen.wrongLayer)
        ADD_FAILURE() << wrong;
}

TEST_F(WayOut, TheLobbyAfterTheWalkMatchesItsReference)
{
    ExpectLikeReference(s_Seen.lobby, "wayout_lobby.png", "OLVEX_WRITE_WAYOUT_CAPTURE", 1136, 640);
}
} // namespace
} // namespace playthrough
