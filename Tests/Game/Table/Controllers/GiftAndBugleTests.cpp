// The service's notices at the four tables: a gift's flight from the sender's avatar to the
// receiver's with the own stock counted down, a failed gift, a gift naming someone not at the table,
// a bugle queued for the ticker (the own stock counted down for the own account), and the relief
// offer opening its panel with or without a countdown.
#include "Tests/Game/Table/Controllers/ResultSceneSupport.h"

namespace table_controller_test
{
namespace
{
// Fixture for the notices: the tests raise a notice through NetEvents and read the outcome from
// global counters, objects in the scene and the recorded notices and logs.
class GiftsAndBugles : public ResultScene
{
protected:
    rt::Ref<TableController> Table(const ControllerKind& kind)
    {
        // The avatars must end up at different places before a gift is raised, otherwise a flight
        // from the wrong seat would have the same start as the right one.
        rt::Ref<TableController> table = BuildPlayTable(kind);
        // The seats apart, so a flight's start and end tell them apart.
        for (int32_t p = 1; p <= kind.seats; ++p)
            SeatObject(p)->get_transform()->set_localPosition(OlvexEngine::Vector3(100.0f * float(p), -30.0f * float(p), 0.0f));
        // PropCounts is global and outlives a table, so the stock is set back to 5 for each new
        // table. The tests can then expect absolute counts whatever an earlier case used up.
        for (int32_t i = 0; i < 4; ++i)
            GameGlobals::PropCounts[i] = 5;
        return table;
    }
    static rt::Ref<CMD_GF_GiftNotify> Gift(uint8_t result, uint32_t from, uint32_t to, uint16_t id)
    {
        rt::Ref<CMD_GF_GiftNotify> notice = rt::New<CMD_GF_GiftNotify>();
        // The tests pass 1 for a gift that went through and 0 for a failed one.
        notice->Value0 = result;
        notice->FromUser = from;
        notice->ToUser = to;
        notice->GiftId = id;
        return notice;
    }
    GO Avatar(const rt::Ref<TableController>& table, int32_t chair)
    {
        // Notices speak of chairs, counted from 0, while the scene's panels go by view position,
        // counted from 1. ViewPosition has to translate between them before the panel is looked
        // up.
        return PanelPart(table->ViewPosition(chair), TableController::kAvatarChild);
    }
    // The flights under a seat object.
    static std::vector<GO> Flights(const GO& seat)
    {
        // Looks at the direct children alone and picks them by their PropFlyEffect component, so
        // the seat's other children are not counted. A seat without a flight gives an empty list.
        std::vector<GO> found;
        rt::Ref<OlvexEngine::Transform> t = seat->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (GO child = t->GetChild(i)->get_gameObject(); child->GetComponent<PropFlyEffect>())
                found.push_back(child);
        return found;
    }
    static std::vector<int32_t> Counts() { return {GameGlobals::PropCounts, GameGlobals::PropCounts + 4}; }
    static OlvexEngine::Vector3 Target()
    {
        // The end point of a flight is read from a global shared by all flights, so it has to be
        // checked before another gift is raised.
        return {GameGlobals::PropTargetPosition[0], GameGlobals::PropTargetPosition[1], GameGlobals::PropTargetPosition[2]};
    }
};

TEST_F(GiftsAndBugles, AGiftFliesFromTheSendersAvatarToTheReceiversAndCountsDownOnlyTheOwnStock)
{
    // Users 1000, 1001 and 1002 sit on chairs 0, 1 and 2. Gift ids start at 1001 here, so 1003
    // lowers the counter at index 2 from 5 to 4 and shows icon 2. Gift 1001 shows icon 0, but
    // comes from another user and leaves the own stock alone. Id 1007 lies beyond the four
    // counters and matches no icon.
    const struct
    {
        uint32_t from, to;
        uint16_t id;
        int32_t fromChair, toChair;
        std::vector<int32_t> counts;
        int32_t icon; // the icon the flight shows, -1: none
    } cases[] = {
        {1000, 1001, 1003, 0, 1, {5, 5, 4, 5}, 2}, // the own gift
        {1002, 1000, 1001, 2, 0, {5, 5, 5, 5}, 0}, // received
        {1000, 1002, 1007, 0, 2, {5, 5, 5, 5}, -1}, // an unknown gift: no stock, still a flight
    };
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " gift " + std::to_string(c.id));
            rt::Ref<TableController> table = Table(kind);
            NetEvents::RaiseGiftNotify(Gift(1, c.from, c.to, c.id));
            EXPECT_EQ(Counts(), c.counts);
            // The flight hangs under the sender's seat object, so the sender's chair is searched,
            // not the receiver's.
            const std::vector<GO> flights = Flights(SeatObject(table->ViewPosition(c.fromChair)));
            ASSERT_EQ(flights.size(), 1u);
            // Read before a frame runs, while the flight is still at its start. World positions
            // are compared because the flight and the two avatars have different parents.
            const OlvexEngine::Vector3 start = flights[0]->get_transform()->get_position();
            const OlvexEngine::Vector3 from = Avatar(table, c.fromChair)->get_transform()->get_position();
            const OlvexEngine::Vector3 to = Avatar(table, c.toChair)->get_transform()->get_position();
            EXPECT_EQ(std::make_pair(start.x, start.y), std::make_pair(from.x, from.y));
            EXPECT_EQ(std::make_pair(Target().x, Target().y), std::make_pair(to.x, to.y));
            // Keeps the two checks above meaningful: with both avatars at one x, swapped ends
            // could pass unnoticed.
            EXPECT_NE(from.x, to.x);
            rt::Ref<PropFlyEffect> effect = flights[0]->GetComponent<PropFlyEffect>();
            for (int32_t i = 0; i < 4; ++i)
                EXPECT_EQ((*effect->icons)[i]->get_activeSelf(), i == c.icon) << "icon " << i;
            EXPECT_TRUE(notices.boxes.empty());
            Leave(kind);
        }
}

TEST_F(GiftsAndBugles, AFailedGiftOnlyShowsItsBoxAndAnAbsentUserDrawsNoFlight)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        rt::Ref<TableController> table = Table(kind);
        // The recorded boxes add up over the tables, and the check below expects exactly one.
        notices.boxes.clear();
        NetEvents::RaiseGiftNotify(Gift(0, 1000, 1001, 1003));
        EXPECT_EQ(notices.boxes, std::vector<std::string>{TableController::kGiftFailedText});
        // A result of 0 ends the matter at the box: gift 1003 from the own user would otherwise
        // have taken the third counter to 4.
        EXPECT_EQ(Counts(), (std::vector<int32_t>{5, 5, 5, 5}));
        EXPECT_TRUE(Flights(SeatObject(table->ViewPosition(0))).empty());

        // The receiver is not at the table: the stock still counts down, nothing flies.
        NetEvents::RaiseGiftNotify(Gift(1, 1000, 4242, 1002));
        // Gift 1002 is the second counter, so 5 becomes 4 there although user 4242 has no seat to
        // fly to.
        EXPECT_EQ(Counts(), (std::vector<int32_t>{5, 4, 5, 5}));
        for (int32_t p = 1; p <= kind.seats; ++p)
            EXPECT_TRUE(Flights(SeatObject(p)).empty()) << "position " << p;
        Leave(kind);
    }
}

TEST_F(GiftsAndBugles, ABugleIsQueuedAndTheOwnAccountsBugleCountsDown)
{
    // The own account is ann01. The sender ann0 is a mere beginning of it and must not count as
    // the own one, so the names have to be compared whole.
    data.get()->SelfUser->Account = S("ann01");
    const struct
    {
        const char* sender;
        int32_t bugles;
    } cases[] = {{"ann01", 2}, {"bob", 3}, {"ann0", 3}, {"", 3}};
    for (const ControllerKind& kind : kControllers)
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(1, kind.letter) + " from " + c.sender);
            Table(kind);
            // The count is global, so it starts from 3 again for each case: 2 afterwards means an
            // own bugle, 3 someone else's.
            GameGlobals::BugleCount = 3;
            notices.notices.clear();
            rt::Ref<CMD_GF_BugleProperty> bugle = rt::New<CMD_GF_BugleProperty>();
            bugle->Account = S(c.sender);
            bugle->Text = S("hello room");
            // As the room sends it: through its wire form.
            rt::Ref<CMD_GF_BugleProperty> received = rt::New<CMD_GF_BugleProperty>();
            // The handler gets the copy read back from the bytes, so an account name changed on
            // the way would miss the match with the own account and leave the count at 3.
            received->Deserialize(bugle->Serialize());
            NetEvents::RaiseBugleProperty(received);
            EXPECT_EQ(GameGlobals::BugleCount, c.bugles);
            EXPECT_EQ(notices.notices, std::vector<std::string>{"hello room"});
            EXPECT_EQ(std::count(engine.logs.begin(), engine.logs.end(), std::string(TableController::kBugleLogPrefix) + "hello room"), 1);
            // All cases log the same text, so lines left from an earlier one would push the count
            // above 1.
            engine.logs.clear();
            Leave(kind);
        }
}

TEST_F(GiftsAndBugles, AReliefOfferOpensThePanelWithItsCountdownOnlyWhenItWaits)
{
    // The kind is the number the table hands to the panel as TableKind. Table D opens the panel by
    // way of the recorded panel calls; for B and C that record stays empty although the panel
    // appears.
    const struct
    {
        char letter;
        int32_t kind;
        bool throughPanels;
    } cases[] = {{'B', 10, false}, {'C', 301, false}, {'D', 3001, true}};
    for (const auto& c : cases)
        for (const int32_t seconds : {0, 4})
        {
            SCOPED_TRACE(std::string(1, c.letter) + " " + std::to_string(seconds) + " s");
            const ControllerKind& kind = kControllers[c.letter - 'A'];
            Table(kind);
            notices.panels.clear();
            rt::Ref<CMD_GP_LowPro_Info> offer = rt::New<CMD_GP_LowPro_Info>();
            offer->Value1 = 2500;
            // The wait in seconds travels in ClaimsLeft, and Value1 becomes the panel's Amount.
            offer->ClaimsLeft = seconds;
            NetEvents::RaiseLowProInfo(offer);
            EXPECT_EQ(notices.panels, c.throughPanels ? std::vector<std::string>{C::kReliefPanelPrefab} : std::vector<std::string>{});
            GO panel = Find(C::InstanceName(TableController::kReliefPanelName));
            ASSERT_TRUE(Alive(panel));
            EXPECT_EQ(U(panel->get_transform()->get_parent()->get_gameObject()->get_name()), C::kUIRoot);
            rt::Ref<ReliefPanel> relief = panel->GetComponent<ReliefPanel>();
            EXPECT_EQ(relief->Amount, 2500);
            EXPECT_EQ(relief->TableKind, c.kind);
            // The first tick does not wait a full second: 2.2 seconds hold three of them, so 4
            // seconds are down to 1.
            Run(2.2);
            // With a wait the countdown ticks once a second; without one nothing counts.
            EXPECT_EQ(relief->SecondsLeft, seconds == 0 ? 0 : seconds - 3);
            EXPECT_EQ(std::count(engine.logs.begin(), engine.logs.end(), std::string(TableController::kReliefLogText)), c.letter == 'B' ? 1 : 0);
            engine.logs.clear();
            // The panel's parent is the UI root, so it is removed here at once. A leftover would
            // be found by name in the next case, and in the check of table A below.
            OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(panel.get()));
            Leave(kind);
        }
    // Table A has no relief offers of its own.
    Table(kControllers[0]);
    NetEvents::RaiseLowProInfo(rt::New<CMD_GP_LowPro_Info>());
    EXPECT_FALSE(Alive(Find(C::InstanceName(TableController::kReliefPanelName))));
    Leave(kControllers[0]);
}
} // namespace
} // namespace table_controller_test
