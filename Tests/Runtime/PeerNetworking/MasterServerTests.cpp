/*
 * Tests how a game registers with a master server and queries it, with both ends running over
 * loopback. The fixture ties a master-server interface to a network manager, and a raw kit peer
 * receives the requests and sends hand-written replies. The helpers update the manager and the
 * interface together, since a request passes through both before the fake peer sees it. What the
 * interface reports is collected in events, which the tests compare as a whole list, so an
 * unexpected extra event fails too. The time that limits repeated registrations is a counter
 * advanced by hand.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using RakNet::BitStream;
using RakNet::DatabaseCell;

// A master-server interface made outside the engine's tables, working with a given manager and
// a master server played by a raw kit peer on loopback.
class MasterServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The fixture owns this object until TearDown. The clock and the message sink capture the
        // fixture, so the interface must not outlive it.
        m_Master = static_cast<MasterServerInterface*>(
            ProduceObject<MasterServerInterface>(kMemBaseObject, kCreateObjectDefault));
        master().SetNetworkManager(&*server);
        master().SetClock([this] { return now; });
        master().SetMessageSink([this](const MessageIdentifier& message, int argument) {
            events.push_back(ScriptMessage{&message, argument});
        });
        server->SetMasterServer(m_Master);
        // The port is read from the running fake peer, so the tests do not depend on a fixed
        // number.
        master().SetAddress("127.0.0.1", fake->GetInternalID().port);
    }
    void TearDown() override
    {
        // The manager drops its pointer first, so it is not left with one to a deleted object.
        // TearDown runs before the members are destroyed, so server and fake still exist here.
        server->SetMasterServer(nullptr);
        master().ReleaseOnMainThread();
        DeleteObjectMemory(m_Master);
    }
    MasterServerInterface& master() { return *m_Master; }

    void Frames(unsigned ms)
    {
        // The condition returns false each time, so the loop runs for the full ms. It also carries
        // the interface's update, which thus follows the manager's in each turn.
        PumpUntil({&server}, [this] { master().NetworkUpdate(); return false; }, ms);
    }
    bool FakeReceives(uint8_t identifier, KitPacket* out = nullptr)
    {
        // The callback keeps the game's side moving while the fake waits; without it the awaited
        // request would not get out. The wait gives up after 5000 ms and returns false.
        return WaitForKitPacket(*fake, identifier, out, 5000, [this] {
            server->NetworkUpdate();
            master().NetworkUpdate();
        });
    }
    void FakeSends(const BitStream& message, const RakNet::SystemAddress& to)
    {
        // A failed ASSERT leaves only this helper: the test is marked as failed but goes on to its
        // next line.
        ASSERT_TRUE(fake->Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false));
    }

    TestManager server;
    KitPeer fake = StartKitPeer(4);
    time_t now = 1000;
    std::vector<ScriptMessage> events;
    MasterServerInterface* m_Master = nullptr;
};

TEST_F(MasterServer, RegistrationGoesOutOnceConnectedAndASecondWithinTwoSecondsIsIgnored)
{
    // Without a running server this call reports event 2 and leaves no request behind: the list
    // holds a single entry after the next call.
    master().RegisterHost("cards", "Table one", "x");
    EXPECT_EQ(events, (std::vector<ScriptMessage>{{&kOnMasterServerEvent, 2}})) << "not running yet";
    events.clear();
    ASSERT_EQ(server->InitializeServer(4, 0), 0);

    master().RegisterHost("cards", "Table one", "first");
    KitPacket update;
    ASSERT_TRUE(FakeReceives(RakNet::kMsgDatabaseUpdate, &update));
    ASSERT_EQ(master().GetRegistrationClient().Requests().size(), 1u);
    const RakNet::DatabaseRequestRecord& sent = master().GetRegistrationClient().Requests()[0];
    EXPECT_EQ(sent.table, "cards");
    // The first request names no row, since the master server has not given one yet.
    EXPECT_FALSE(sent.hasRowID);
    ASSERT_EQ(sent.cells.size(), 8u);
    EXPECT_EQ(sent.cells[1].text, "Table one");
    EXPECT_EQ(sent.cells[2].number, 1) << "no players and the server itself";
    // The limit counts the server as well: 4 connections and itself make 5.
    EXPECT_EQ(sent.cells[3].number, 5);
    EXPECT_EQ(sent.cells[6].number, server->GetInternalPort());
    // Addresses are packed into 16-byte slots, so the length of the cell is a multiple of 16.
    EXPECT_EQ(sent.cells[5].binary.size() % 16, 0u);

    BitStream identifier;
    // The reply is one identifier byte followed by the row number in 32 bits, sent to the address
    // the update came from. The interface keeps the 77 and names it in later updates.
    identifier.WriteU8(kMasterRegistrationIdentifier);
    identifier.WriteU32(77);
    FakeSends(identifier, update.from);
    Frames(150);
    EXPECT_EQ(events, (std::vector<ScriptMessage>{{&kOnMasterServerEvent, 3}}));
    EXPECT_EQ(master().GetRegistrationIdentifier(), 77);

    NetLogRecorder log;
    // At 1001 only one second has passed since the first registration, so the call is dropped
    // without a request, a log line or an event. At 1003 it is three seconds, and the next call
    // goes out.
    now += 1;
    master().RegisterHost("cards", "Table two", "second");
    EXPECT_EQ(master().GetRegistrationClient().Requests().size(), 1u);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(events.size(), 1u);
    now += 2;
    master().RegisterHost("cards", "Table two", "third");
    EXPECT_EQ(master().GetRegistrationClient().Requests().size(), 2u);

    // An update with nothing changed sends nothing and keeps the time of the last one.
    now += 1;
    master().SendHostUpdate();
    EXPECT_EQ(master().GetRegistrationClient().Requests().size(), 2u);
    // A player joining changes the row: the update names the row the master server gave.
    TestManager client;
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return server->GetPlayers().size() == 1; }));
    // The clock still shows 1004, one second after the last registration, yet this goes out: the
    // two-second limit on RegisterHost does not hold back a changed row.
    master().SendHostUpdate();
    ASSERT_EQ(master().GetRegistrationClient().Requests().size(), 3u);
    EXPECT_TRUE(master().GetRegistrationClient().Requests()[2].hasRowID);
    EXPECT_EQ(master().GetRegistrationClient().Requests()[2].rowID, 77u);
    EXPECT_EQ(master().GetRegistrationClient().Requests()[2].cells[2].number, 2);
}

namespace
{

DatabaseCell Cell(const char* column, double value) { return DatabaseCell::Number(column, value); }

// A host row as the master server keeps it: four cells of its own, the eight columns, its text.
RakNet::DatabaseRow HostRow(const std::vector<uint8_t>& ip, const char* name)
{
    RakNet::DatabaseRow row;
    // Each registered column stands four places further on than in the request: the name is cell 1
    // there and cell 5 here, the port 6 and 10. Tests that alter a cell by index depend on this
    // order.
    row.cells = {Cell("a", 0), Cell("b", 0), Cell("c", 0), Cell("d", 0), Cell("NAT", 0),
                 DatabaseCell::Text("Game name", name), Cell("Connected players", 2), Cell("Player limit", 8),
                 Cell("Password protected", 1), DatabaseCell::Binary("IP address", ip.data(), ip.size()),
                 Cell("Port", 25001), DatabaseCell::Text("Comment", "hi"), DatabaseCell::Text("guid", "g1")};
    return row;
}

// Puts each address at the start of its own 16-byte slot and leaves zeros behind it. The size is
// separate from the number of addresses, so a test can ask for empty slots or an uneven length; it
// must reach at least to the end of the last address.
std::vector<uint8_t> Slots(std::vector<std::string> addresses, size_t size)
{
    std::vector<uint8_t> bytes(size, 0);
    for (size_t i = 0; i < addresses.size(); ++i)
        std::memcpy(bytes.data() + i * 16, addresses[i].data(), addresses[i].size());
    return bytes;
}

} // namespace

TEST_F(MasterServer, HostListsAreParsedAndMalformedAddressCellsKeepNoAddresses)
{
    master().QueryHostList("cards");
    KitPacket query;
    // The query has to arrive first, because its sender is where the replies are addressed.
    ASSERT_TRUE(FakeReceives(RakNet::kMsgDatabaseQuery, &query));
    // 48 bytes are three slots, and the empty third one adds no address. 20 bytes are one slot and
    // 4 left over: that row stays in the list but loses even its complete first address.
    std::vector<RakNet::DatabaseRow> rows = {HostRow(Slots({"10.0.0.2", "192.168.0.3"}, 48), "Good"),
                                             HostRow(Slots({"10.0.0.9"}, 20), "Odd size")};
    rows.push_back(HostRow(Slots({"10.0.0.4"}, 16), "No port"));
    // Cell 10 is the port. With 0 there the row is dropped, so three rows give two hosts.
    rows.back().cells[10].number = 0;
    BitStream reply;
    RakNet::WriteDatabaseQueryReply(rows, reply);
    NetLogRecorder log;
    FakeSends(reply, query.from);
    Frames(200);
    // The list is reported by one event, malformed rows or not.
    EXPECT_EQ(events, (std::vector<ScriptMessage>{{&kOnMasterServerEvent, 4}}));
    ASSERT_EQ(master().GetHostList().size(), 2u) << "the row without a port is left out";
    const HostData& good = master().GetHostList()[0];
    EXPECT_EQ(good.gameType, "cards");
    EXPECT_EQ(good.gameName, "Good");
    EXPECT_EQ(good.ip, (std::vector<std::string>{"10.0.0.2", "192.168.0.3"}));
    EXPECT_EQ(good.port, 25001);
    EXPECT_TRUE(good.passwordProtected);
    EXPECT_EQ(good.comment, "hi");
    EXPECT_TRUE(master().GetHostList()[1].ip.empty());
    EXPECT_TRUE(log.Contains("Malformed data inside IP information packet. Size was 20.000000", kLogModeError));
    EXPECT_TRUE(log.Contains("Received malformed data in the host list from the master server\n", kLogModeError));

    // A text message whose length is more than it carries is read not at all.
    BitStream text;
    text.WriteU8(kMasterText);
    text.WriteU32(1000000);
    text.WriteBytes("short", 5);
    FakeSends(text, query.from);
    // This well-formed message follows on the same ordered channel, so it is read after the bad
    // one. Its log line shows that reading goes on, and the count of 1 shows that the bad one
    // logged no text.
    BitStream fine;
    fine.WriteU8(kMasterText);
    fine.WriteU32(5);
    fine.WriteBytes("hello", 5);
    FakeSends(fine, query.from);
    Frames(200);
    EXPECT_TRUE(log.Contains("Message from master server: hello", kLogModeLog));
    EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                            [](const LoggedLine& l) { return l.message.rfind("Message from master server", 0) == 0; }),
              1);
}

TEST_F(MasterServer, AMasterServerThatIsNotThereFailsAsUnreachable)
{
    // The port must be read before the shutdown; afterwards nothing of the fixture listens on it.
    const unsigned short closed = fake->GetInternalID().port;
    fake->Shutdown(0);
    master().SetAddress("127.0.0.1", closed);
    NetLogRecorder log;
    master().QueryHostList("cards");
    // The failure is reported only when connecting has been given up, so the wait is longer than
    // the 5000 ms in FakeReceives.
    ASSERT_TRUE(PumpUntil({&server}, [&] { master().NetworkUpdate(); return !events.empty(); }, 9000));
    EXPECT_EQ(events, (std::vector<ScriptMessage>{{&kOnFailedToConnectToMasterServer, 15}}));
    EXPECT_TRUE(log.Contains("Failed to connect to master server at 127.0.0.1:" + std::to_string(closed), kLogModeError));
}

TEST(MasterServerAddresses, TheInterfaceListLeavesOutLoopback)
{
    const std::vector<std::string> addresses = MasterServerInterface::InterfaceAddresses();
    // An empty list passes too, since a machine may have no interface but loopback.
    EXPECT_LE(addresses.size(), 10u);
    for (const std::string& address : addresses)
    {
        EXPECT_NE(address, "127.0.0.1");
        RakNet::SystemAddress parsed;
        EXPECT_TRUE(parsed.FromString(address.c_str())) << address;
    }
}
