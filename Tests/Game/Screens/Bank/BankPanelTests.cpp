// The bank panel against the loopback game server's scripted world: the amounts it shows, a drag by
// finger or mouse past either end and onto the snap steps, the bank operation's bytes for a deposit
// and a withdrawal, the answers (success stores the amount and asks for the score, a refusal shows
// the server's text), one request at a time, the own address checked first, and totals beyond the
// 32-bit range.
#include "Tests/Game/Screens/Bank/BankWorld.h"

#include "Game/UIToolkit/Input/UICamera.h"
#include "Runtime/Rendering/Cameras/CameraInternalCalls.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Runtime/EngineAPI/Calls/ApplicationCalls.h"

namespace bank_test
{
namespace
{
// The pointer the natives report: touch 0 (when `touching`) in its phase, or the mouse with its
// button's edges and state.
struct FakePointer
{
    bool touching = false;
    // Compared by the panel's own touch constants: Drag sends kTouchBegan, then 1 for a moved
    // finger, then kTouchEnded.
    int32_t phase = 0;
    OlvexEngine::Vector2 at{0, 0};
    // `down` and `up` stand for edges that last one frame. Nothing here resets them between
    // frames, so a test has to clear each one itself.
    bool down = false;
    bool held = false;
    bool up = false;
};
// The natives are registered as plain function pointers and can't reach the fixture, so their
// state sits in one static shared with the tests. It outlives a single test, which is why SetUp
// and TearDown both reset it.
FakePointer& Pointer()
{
    static FakePointer pointer;
    return pointer;
}
int32_t PointerTouchCount()
{
    return Pointer().touching ? 1 : 0;
}
// The index is ignored because PointerTouchCount reports one touch at most.
OlvexEngine::Touch PointerTouch(int32_t)
{
    OlvexEngine::Touch touch{};
    touch.m_Position = Pointer().at;
    touch.m_Phase = Pointer().phase;
    return touch;
}
int32_t PointerDown(int32_t button)
{
    return button == 0 && Pointer().down ? 1 : 0;
}
int32_t PointerUp(int32_t button)
{
    return button == 0 && Pointer().up ? 1 : 0;
}
int32_t PointerHeld(int32_t button)
{
    return button == 0 && Pointer().held ? 1 : 0;
}
void PointerMouse(OlvexEngine::Vector3* out)
{
    *out = OlvexEngine::Vector3(Pointer().at.x, Pointer().at.y, 0.0f);
}

// A camera is a rendering class: it joins the engine this programme starts, so before it starts.
const bool s_RenderingPublished = (PublishRenderingClasses(), true);

using OlvexEngine::Vector3;
using P = BankPanel;

// The track runs from world x -1 to 1: local 0..760 under a scale of 2/760.
constexpr float kTrackScale = 2.0f / P::kTravel;

// Builds the bank panel as a prefab on a track of known size, opens it through the panel manager
// and moves its knob by way of the faked pointer. The camera turns track positions into the screen
// points the pointer reports, so a drag passes through the same conversions in both directions.
class Bank : public BankWorld
{
protected:
    void SetUp() override
    {
        BankWorld::SetUp();
        RegisterCameraInternalCalls();
        ToolkitWorld::RegisterScreen();
        // The camera natives take the screen size from here, so it has to be published before a
        // test asks the camera for a screen point.
        PublishScreenManager(&m_Screen);
        RegisterInternalCall(application_calls::TouchCount, &PointerTouchCount);
        RegisterInternalCall(application_calls::GetTouch, &PointerTouch);
        RegisterInternalCall(application_calls::GetMouseButtonDown, &PointerDown);
        RegisterInternalCall(application_calls::GetMouseButtonUp, &PointerUp);
        RegisterInternalCall(application_calls::GetMouseButton, &PointerHeld);
        RegisterInternalCall(application_calls::MousePosition, &PointerMouse);
        Pointer() = {};
        UICamera::rayHitObject = nullptr;
        camera = MakeObject(C::kUICamera)->AddComponent<OlvexEngine::Camera>();
        camera->set_orthographic(true);
        // Half the view's height is 1 world unit, so 768 pixels cover 2 units, or 384 pixels a
        // unit. The track's 2 units are then 768 pixels wide inside the 1024, which leaves room on
        // both sides to drag past an end.
        camera->set_orthographicSize(1.0f);
        camera->get_transform()->set_position(Vector3(0, 0, -5));

        // The references below are set on the prefab. Open returns the script of the instance made
        // from it, and the tests work on that instance's knob, labels and buttons.
        GO bank = Prefab(C::kBankPanelPrefab, "Bank");
        rt::Ref<BankPanel> panel = AddScript<BankPanel>(bank);
        GO track = MakeChild("Track", bank);
        // With the scale on the next line this puts local 0 at world -1, local 380 at 0 and local
        // 760 at 1, the mapping WorldOf repeats.
        track->get_transform()->set_localPosition(Vector3(-1, 0, 0));
        track->get_transform()->set_localScale(Vector3(kTrackScale, kTrackScale, 1));
        panel->knob = MakeChild(C::kBankKnob, track);
        // Starts halfway along, away from the positions the tests expect, so a knob that was never
        // placed is noticed. The y of 10 lets a test see that only x changes.
        panel->knob->get_transform()->set_localPosition(Vector3(380, 10, 0));
        panel->leftMarker = MakeChild(C::kBankLeftEnd, track);
        panel->leftMarker->get_transform()->set_localPosition(Vector3(0, 0, 0));
        panel->rightMarker = MakeChild(C::kBankRightEnd, track);
        panel->rightMarker->get_transform()->set_localPosition(Vector3(P::kTravel, 0, 0));
        panel->closeButton = ButtonChild(C::kBankCloseButton, bank);
        panel->confirmButton = ButtonChild(C::kBankConfirmButton, bank);
        panel->allToHandButton = ButtonChild(C::kBankAllToHandButton, bank);
        panel->handLabel = LabelOn(LabelChild(C::kBankHandLabel, bank));
        panel->bankLabel = LabelOn(LabelChild(C::kBankAmountLabel, bank));
    }
    void TearDown() override
    {
        Pointer() = {};
        UICamera::rayHitObject = nullptr;
        BankWorld::TearDown();
        // Withdrawn last, after the base has taken its world down. The published pointer leads to
        // a member of this fixture and would dangle once the fixture is gone.
        PublishScreenManager(nullptr);
    }

    rt::Ref<BankPanel> Open()
    {
        manager->OpenPanel(S(C::kBankPanelPrefab));
        // Looks up the instance by the name given to a copy of "Bank". Without such an object the
        // result is null, which the tests catch with ASSERT_TRUE or by using the panel.
        GO copy = Find(C::InstanceName("Bank"));
        rt::Ref<BankPanel> panel = copy ? copy->GetComponent<BankPanel>() : nullptr;
        Frame();
        return panel;
    }
    // The screen point of a world x on the knob's row.
    OlvexEngine::Vector2 ScreenAt(const rt::Ref<BankPanel>& panel, float worldX)
    {
        // Taking y and z from the knob keeps the point on its row, so moving between two such
        // points changes x only.
        const Vector3 knob = panel->knob->get_transform()->get_position();
        const Vector3 screen = camera->WorldToScreenPoint(Vector3(worldX, knob.y, knob.z));
        return {screen.x, screen.y};
    }
    // Finger (or mouse) down on the knob, moved to world x, and up there: one frame each.
    void Drag(const rt::Ref<BankPanel>& panel, float worldX, bool touch = true)
    {
        Pointer().touching = touch;
        // The press lands on the knob's present position, wherever an earlier drag left it.
        Pointer().at = ScreenAt(panel, panel->knob->get_transform()->get_position().x);
        Pointer().phase = P::kTouchBegan;
        // With a finger both mouse flags stay false; with the mouse the touch count is 0 and these
        // two carry the press.
        Pointer().down = Pointer().held = !touch;
        // Names the object under the pointer directly, so no collider or ray is needed. It keeps
        // this value after the drag, so a later press on something else must set its own.
        UICamera::rayHitObject = panel->knob;
        Frame();
        Pointer().phase = 1; // moved
        // The press edge is over after one frame, while `held` stays true for the mouse until the
        // release below.
        Pointer().down = false;
        Pointer().at = ScreenAt(panel, worldX);
        Frame();
        // Released at the same point as the last move, so the amount comes from worldX alone.
        Pointer().phase = P::kTouchEnded;
        Pointer().held = false;
        Pointer().up = !touch;
        Frame();
        // A last frame with no pointer at all, so that the check below sees the panel at rest.
        Pointer() = {};
        Frame();
        EXPECT_FALSE(panel->dragging) << "the drag ends with the finger or button";
    }
    // The world x of a track position.
    static float WorldOf(float localX) { return -1.0f + localX * kTrackScale; }
    static std::string Shown(const rt::Ref<UILabel>& label) { return U(label->GetText()); }
    // Counts what has arrived so far and doesn't wait, unlike ServerSaw. To show that nothing more
    // was sent, call Settled first, or a frame still on its way would be missed.
    int Sent(uint16_t main, uint16_t sub)
    {
        int n = 0;
        for (const gs::ReceivedFrame& f : m_Server->Frames())
            n += f.main == main && f.sub == sub ? 1 : 0;
        return n;
    }

    // The screen the camera natives answer with: the toolkit world's 1024 x 768.
    class TestScreenManager : public ScreenManager
    {
    public:
        int Width() const override { return toolkit_test::Screen().width; }
        int Height() const override { return toolkit_test::Screen().height; }
    };
    TestScreenManager m_Screen;
    rt::Ref<OlvexEngine::Camera> camera;
};

TEST_F(Bank, ItShowsTheLoggedOnAmountsAndADragPastEitherEndMovesEverything)
{
    ASSERT_TRUE(LogOn());
    rt::Ref<BankPanel> panel = Open();
    ASSERT_TRUE(panel);
    // The logon gives 100000 in hand and 5000 in the bank. 100000 is shown as 10 with a unit
    // suffix, 105000 further down as 10.5, and 5000 as plain digits.
    EXPECT_EQ(Shown(panel->handLabel), "10\xE4\xB8\x87");
    EXPECT_EQ(Shown(panel->bankLabel), "5000");
    // The knob stands at the bank's share of the total: 5000 / 105000 * 760 is about 36.19.
    EXPECT_NEAR(panel->knob->get_transform()->get_localPosition().x, 5000.0f / 105000.0f * P::kTravel, 0.01f);
    EXPECT_FLOAT_EQ(panel->knob->get_transform()->get_localPosition().y, 10.0f) << "only x moves";

    // 40 track units left of the start is world x -1.105. The amount must stop at 0 and the whole
    // 105000 go to the hand.
    Drag(panel, WorldOf(-40));
    EXPECT_FLOAT_EQ(panel->knob->get_transform()->get_localPosition().x, 0.0f);
    EXPECT_EQ(panel->bank, 0);
    EXPECT_EQ(Shown(panel->handLabel), "10.5\xE4\xB8\x87");
    EXPECT_EQ(Shown(panel->bankLabel), "0");

    // By mouse where no finger is down.
    Drag(panel, WorldOf(P::kTravel + 40), false);
    EXPECT_FLOAT_EQ(panel->knob->get_transform()->get_localPosition().x, P::kTravel);
    EXPECT_EQ(panel->bank, 105000);
    EXPECT_EQ(panel->hand, 0);
    EXPECT_EQ(Shown(panel->bankLabel), "10.5\xE4\xB8\x87");

    // A press that did not start on the knob drags nothing.
    Pointer().touching = true;
    // Position 100 would mean about 13,800 in the bank if this press were taken for a drag, so the
    // unchanged 105000 below proves it was not.
    Pointer().at = ScreenAt(panel, WorldOf(100));
    UICamera::rayHitObject = panel->confirmButton;
    Frame();
    Pointer().phase = 1;
    Frame();
    Pointer() = {};
    EXPECT_EQ(panel->bank, 105000);
    EXPECT_FALSE(panel->dragging);

    // All to hand.
    Click(panel->allToHandButton);
    EXPECT_EQ(panel->bank, 0);
    EXPECT_EQ(Shown(panel->handLabel), "10.5\xE4\xB8\x87");
    EXPECT_FLOAT_EQ(panel->knob->get_transform()->get_localPosition().x, 0.0f);
}

TEST_F(Bank, AmountsNearAWholeStepSnapToItButNotNearEitherEnd)
{
    // No logon is needed: the panel reads the own user's amounts, which are set here to add up to
    // a round 1,000,000.
    data->SelfUser->Score = 950000;
    data->SelfUser->BankScore = 50000;
    rt::Ref<BankPanel> panel = Open();
    ASSERT_EQ(panel->total, 1000000);
    struct Case
    {
        int64_t amount, snapped;
    };
    // The steps met here are multiples of 10,000. 9500 is 500 away from one and snaps, 9499 and
    // 50501 are 501 away and stay. 400 and 999700 lie close to the two ends and stay as they are,
    // so small amounts can still be chosen there.
    for (const Case& c : {Case{49700, 50000}, Case{50300, 50000}, Case{50501, 50501}, Case{400, 400},
                          Case{999700, 999700}, Case{9500, 10000}, Case{9499, 9499}, Case{990400, 990000}})
        EXPECT_EQ(panel->SnapAmount(c.amount), c.snapped) << c.amount;
    // Dragged there: the knob's own position gives 49,700 or 50,300, both shown as 50,000.
    for (int64_t amount : {49700, 50300})
    {
        // Turns the amount back into a track position: 49,700 gives 37.772 and 50,300 gives
        // 38.228, either side of 38 for 50,000. Both are 200 inside the snapping reach, about 0.15
        // track units, which absorbs the rounding of the trip through screen points.
        Drag(panel, WorldOf(float(amount) * P::kTravel / 1000000.0f));
        EXPECT_EQ(panel->bank, 50000) << amount;
        EXPECT_EQ(Shown(panel->handLabel), "95\xE4\xB8\x87");
    }
}

TEST_F(Bank, AmountsBeyondThirtyTwoBitsAndAnEmptyTotal)
{
    struct Case
    {
        int64_t total;
        float x;
        int64_t bank;
    };
    // 5,000,000,000 doesn't fit 32 bits, and a float can't hold each whole number near 2^53, so
    // the right end must give the total itself. At 380 of 760 the ratio is exactly one half.
    // Positions of -5 and 1520 are held to the ends.
    const Case cases[] = {
        {5000000000LL, P::kTravel, 5000000000LL},  // the whole total, though the float ratio says more
        {5000000000LL, P::kTravel / 2, 2500000000LL},
        {int64_t(1) << 53, P::kTravel, int64_t(1) << 53},
        {1000, -5.0f, 0},
        {1000, P::kTravel * 2, 1000},
        {0, P::kTravel, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(P::BankAt(c.total, c.x), c.bank) << c.total << " at " << c.x;

    // The knob's place is bank divided by total, which would be 0 / 0 here, so an empty total
    // needs a rule of its own.
    data->SelfUser->Score = 0;
    data->SelfUser->BankScore = 0;
    rt::Ref<BankPanel> panel = Open();
    EXPECT_FLOAT_EQ(panel->knob->get_transform()->get_localPosition().x, 0.0f) << "a total of 0 puts the knob at 0";
    EXPECT_EQ(Shown(panel->bankLabel), "0");
}

TEST_F(Bank, ADepositAndAWithdrawalGoOutAsBankOperationsAndSuccessStoresTheAmount)
{
    // The script is changed before the server starts, so the logon itself delivers the 20000.
    ASSERT_TRUE(LogOn([](gs::ScriptConfig& c) { c.users[0].bankScore = 20000; }));
    rt::Ref<BankPanel> panel = Open();
    ASSERT_EQ(panel->bank, 20000);
    const std::string session = U(data->SelfUser->SessionText);

    // Set directly, without a drag. Confirm sends the difference to the stored BankScore: 30000 -
    // 20000 is a deposit of 10000.
    panel->bank = 30000;
    Click(panel->confirmButton);
    std::vector<gs::ReceivedFrame> sent = ServerSaw(110, 450);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> deposit = PayloadOf(sent[0]);
    // One byte for the direction, eight for the amount, four for the user, four for the address
    // and 33 from offset 17 on, where the session text begins.
    ASSERT_EQ(deposit.size(), 50u);
    // 1 marks a deposit, followed by 10000 (0x2710) as a 64-bit number with its lowest byte first.
    EXPECT_EQ(std::vector<uint8_t>(deposit.begin(), deposit.begin() + 9),
              (std::vector<uint8_t>{0x01, 0x10, 0x27, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(deposit.begin() + 9, deposit.begin() + 17),
              (std::vector<uint8_t>{0xE8, 0x03, 0, 0, 127, 0, 0, 1})) << "user 1000, then the own address";
    EXPECT_EQ(std::string(deposit.begin() + 17, deposit.begin() + 17 + session.size()), session);
    ASSERT_EQ(ServerSaw(110, 140).size(), 1u) << "the answer asks for the score";
    Settled();
    EXPECT_EQ(BoxText(C::kMessageBoxName), P::kDepositText);
    EXPECT_EQ(data->SelfUser->BankScore, 30000);
    CloseBoxes();

    // Measured against the 30000 that the first answer stored, so this is a withdrawal of 10000.
    // Had the success not been stored, the difference would be 0 and nothing would go out.
    panel->bank = 20000;
    Click(panel->confirmButton);
    // The server's list keeps growing, so this waits for two frames and reads the second.
    sent = ServerSaw(110, 450, 2);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(sent[1].payload.begin(), sent[1].payload.begin() + 9),
              (std::vector<uint8_t>{0x00, 0x10, 0x27, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(ServerSaw(110, 140, 2).size(), 2u);
    Settled();
    EXPECT_EQ(BoxText(C::kMessageBoxName), P::kWithdrawText);
    EXPECT_EQ(data->SelfUser->BankScore, 20000);

    // Nothing to move: the panel closes and sends nothing.
    CloseBoxes();
    Click(panel->confirmButton);
    Frame();
    // The reference still holds the script object after the panel is destroyed, so the engine's
    // own test for a live object is asked instead of a null check.
    EXPECT_FALSE(OlvexEngine::Object::op_Implicit(panel.get())) << "closed";
    Settled();
    EXPECT_EQ(Sent(110, 450), 2);
}

TEST_F(Bank, ARefusalShowsTheServersTextAndKeepsTheBankAmount)
{
    ASSERT_TRUE(LogOn());
    rt::Ref<BankPanel> panel = Open();
    // More than the world's score: refused.
    panel->bank = 5000 + 200000;
    Click(panel->confirmButton);
    ASSERT_EQ(ServerSaw(110, 450).size(), 1u);
    // A refusal is followed by a request for the score too, just as a success is.
    ASSERT_EQ(ServerSaw(110, 140).size(), 1u);
    Settled();
    EXPECT_EQ(BoxText(C::kMessageBoxName), std::string(P::kFailurePrefix) + "\xE4\xBD\x99\xE9\xA2\x9D\xE4\xB8\x8D\xE8\xB6\xB3");
    EXPECT_EQ(data->SelfUser->BankScore, 5000);
    EXPECT_EQ(panel->bank, 205000) << "the slider keeps the choice";
}

TEST_F(Bank, OneRequestAtATimeUntilItsAnswerOrTenSeconds)
{
    ASSERT_TRUE(LogOn());
    rt::Ref<BankPanel> panel = Open();
    panel->bank = 6000;
    Click(panel->confirmButton);
    // No frame runs between the two presses, so the first request can't have been answered yet.
    Click(panel->confirmButton);
    ASSERT_EQ(ServerSaw(110, 140).size(), 1u);
    Settled();
    EXPECT_EQ(Sent(110, 450), 1) << "the second press sent nothing";
    EXPECT_EQ(Logged(P::kPendingLine), 1);

    // Unanswered (the server takes no request with a forged session): the next press waits 10 s.
    CloseBoxes();
    data->SelfUser->SessionText = S("forged");
    panel->bank = 7000;
    Click(panel->confirmButton);
    ASSERT_EQ(ServerSaw(110, 450, 2).size(), 2u);
    // 32 frames make one second, so this is 5 s and the next press is still too early. With the 20
    // frames of Settled and the 164 below, at least 344 frames pass, more than the 320 of ten
    // seconds.
    for (int i = 0; i < 32 * 5; ++i)
        Frame();
    Click(panel->confirmButton);
    Settled();
    EXPECT_EQ(Sent(110, 450), 2);
    for (int i = 0; i < 32 * 5 + 4; ++i)
        Frame();
    // The press refused halfway lies fewer than 320 frames back, so this one goes out only because
    // a refused press doesn't start the wait anew.
    Click(panel->confirmButton);
    EXPECT_EQ(ServerSaw(110, 450, 3).size(), 3u) << "ten seconds later it goes again";
}

TEST_F(Bank, WithoutADottedOwnAddressItSaysSoAndSendsNothing)
{
    ASSERT_TRUE(LogOn());
    rt::Ref<BankPanel> panel = Open();
    for (const char* address : {"", "127.0.0", "{\"status\":0}"})
    {
        SCOPED_TRACE(address);
        data->SelfUser->AddressText = S(address);
        // Differs from the stored 5000, so there is something to move; with no difference the
        // panel would close instead of reaching the address check.
        panel->bank = 9000;
        Click(panel->confirmButton);
        EXPECT_EQ(BoxText(C::kMessageBoxName), P::kNoAddressText);
        CloseBoxes();
    }
    Settled();
    EXPECT_EQ(Sent(110, 450), 0);
    EXPECT_TRUE(OlvexEngine::Object::op_Implicit(panel.get())) << "still open";
}
} // namespace
} // namespace bank_test
