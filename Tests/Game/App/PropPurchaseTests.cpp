// A prop purchase over the wire against the scripted room server: the client's request carries the
// access text its logon issued, and the answer byte the router stores says whether the score
// covered it (and the server took the price).
#include "Tests/Game/App/ServicesSupport.h"

#include "Game/App/NetProtocol.h"

using namespace services_test;

namespace {

class PropPurchase : public Services
{
};

TEST_F(PropPurchase, TheAnswerByteSaysWhetherTheScoreCoveredEachPurchase)
{
    LogOn();
    manager->Disconnect();
    ConnectTo(server.RoomPort(0));
    const struct
    {
        int32_t kind, quantity;
        uint8_t answer;
    } cases[] = {
        {1005, 2, 1}, // 40000 of the account's 100000
        {1005, 3, 1}, // 60000 of 60000 left
        {1001, 1, 0}, // nothing left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.kind) + " x " + std::to_string(c.quantity));
        data->SelfUser->PropState = SelfUserInfo::kNoPropAnswer;
        NetProtocol::SendPropertyAction(c.kind, c.quantity);
        ASSERT_TRUE(Frames([&] { return data->SelfUser->PropState != SelfUserInfo::kNoPropAnswer; }));
        EXPECT_EQ(data->SelfUser->PropState, c.answer);
    }
    EXPECT_TRUE(server.Violations().empty());
}

} // namespace
