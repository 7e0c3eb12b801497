/*
 * Tests the network manager and the allocator that deals out view identifiers in batches. The
 * allocator is driven alone, with plain integers for players, while the manager cases use real
 * managers talking over loopback, which the tests drive through NetworkUpdate or PumpUntil. Where
 * timing decides the result, the manager's clock is swapped for a local variable. Views, log
 * recorders and the input manager are made by the tests that need them, so the order in which they
 * go away is part of those tests.
 */
#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Services/Logging/Logging.h"
#include "Runtime/Startup/InputManager.h"

#include <gtest/gtest.h>

TEST(ViewIDBatchTests, OwnersFollowFromTheIdentifierAlone)
{
    ViewIDBatchAllocator client;
    // A number's batch is the number divided by the batch size, 50 here, so 0 to 99 lie in batches
    // 0 and 1. The last two arguments are the server's player index, 0, and this allocator's own,
    // 3.
    client.Reset(50, 100, 0, 3);
    client.AddBatch(0);
    client.AddBatch(1);
    ViewIDBatchAllocator server;
    server.Reset(50, 100, 0, 0);
    // Batches are dealt in call order: player 0 gets 0 to 49, player 3 gets 50 to 99 and player 5
    // gets 100 to 149.
    server.AllocateBatch(0);
    server.AllocateBatch(3);
    server.AllocateBatch(5);
    struct Case
    {
        NetworkViewID id;
        int clientOwner;
        int serverOwner;
    };
    // The two sides differ on a batch they have no record of. Number 150 is in batch 3: the client
    // names the server for it, while the server, which did the dealing, gives -1. The scene
    // identifiers belong to the server on both sides, even 99, which as an allocated number is
    // player 3's.
    const Case cases[] = {
        {NetworkViewID::Allocated(0), 3, 0},
        {NetworkViewID::Allocated(99), 3, 3},
        {NetworkViewID::Allocated(149), 0, 5}, // batch 2: not the client's, so the server's
        {NetworkViewID::Allocated(150), 0, -1},
        {NetworkViewID::Scene(0, 99), 0, 0},
        {NetworkViewID::Scene(4, 120), 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(client.FindOwner(c.id), c.clientOwner) << c.id.ToString();
        EXPECT_EQ(server.FindOwner(c.id), c.serverOwner) << c.id.ToString();
    }
    // A new client needs enough batches to cover the minimum of 100: 100 / 50 = 2. A batch size of
    // 0 must still give a count, here 1, and not a division by zero.
    EXPECT_EQ(client.BatchCountForNewClient(), 2);
    client.Reset(0, 100, 0, 3);
    EXPECT_EQ(client.BatchCountForNewClient(), 1);

    // Numbers come out of the held batches in order, and run out.
    ViewIDBatchAllocator small;
    // Batch 4 of size 2 starts at 4 * 2 = 8, so this client has 8 and 9 to give. After that the
    // call returns false, unlike at the server below, which takes a further batch for itself.
    small.Reset(2, 2, 0, 1);
    small.AddBatch(4);
    NetworkViewID id;
    ASSERT_TRUE(small.AllocateViewID(id));
    EXPECT_EQ(id, NetworkViewID::Allocated(8));
    ASSERT_TRUE(small.AllocateViewID(id));
    EXPECT_EQ(id, NetworkViewID::Allocated(9));
    EXPECT_FALSE(small.AllocateViewID(id));

    // The server's own numbers come from batches it records for itself, after the clients'.
    ViewIDBatchAllocator atServer;
    atServer.Reset(2, 2, 0, 0);
    // Player 1 takes batch 0, numbers 0 and 1, so the server's first own number is 2, from batch
    // 1. Once 3 is used too and player 2 has taken batch 2, numbers 4 and 5, the server goes on to
    // batch 3 and number 6.
    atServer.AllocateBatch(1);
    ASSERT_TRUE(atServer.AllocateViewID(id));
    EXPECT_EQ(id, NetworkViewID::Allocated(2));
    ASSERT_TRUE(atServer.AllocateViewID(id));
    EXPECT_EQ(id, NetworkViewID::Allocated(3));
    EXPECT_EQ(atServer.AllocateBatch(2), 2u) << "a client's next batch is not the server's";
    ASSERT_TRUE(atServer.AllocateViewID(id));
    EXPECT_EQ(id, NetworkViewID::Allocated(6));
    EXPECT_TRUE(atServer.IsMine(id));
    EXPECT_EQ(atServer.FindOwner(NetworkViewID::Allocated(4)), 2);
}

TEST(NetworkManagerTests, DebugLevelDecidesWhatIsLogged)
{
    struct Case
    {
        int level;
        int errors;
        int infos;
    };
    // Level -1 holds back both lines, 0 lets the error through and 1 adds the informational line.
    const Case cases[] = {{-1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
    for (const Case& c : cases)
    {
        TestManager manager;
        manager->SetDebugLevel(c.level);
        NetLogRecorder log;
        manager->FindView(NetworkViewID::Allocated(5));               // an error
        manager->IsGroupEnabledForSending(LocalAddress(9), 0);           // an informational line
        int errors = 0, infos = 0;
        for (const LoggedLine& line : log.lines)
        {
            // Lines are counted by exact text and mode, so one logged twice or under the wrong
            // mode fails, and unrelated lines do not disturb the count.
            errors += line.message == "View ID AllocatedID: 5 not found during lookup. Strange behaviour may occur" &&
                      line.modeFlags == kLogModeError;
            infos += line.message == "NetworkPlayer instance not found for address 127.0.0.1:9, probably not connected" &&
                     line.modeFlags == kLogModeLog;
        }
        EXPECT_EQ(errors, c.errors) << "level " << c.level;
        EXPECT_EQ(infos, c.infos) << "level " << c.level;
    }
}

TEST(NetworkManagerTests, StateRoundsKeepTheSendRateAndNeedAPlayer)
{
    TestManager server, client;
    double now = 0.0;
    // The lambda reads now at each call, so assigning to it moves the server's time. PumpUntil
    // measures its timeout by the kit's clock and leaves this one alone.
    server->SetClock([&] { return now; });
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    server->NetworkUpdate();
    now = 1.0;
    server->NetworkUpdate();
    EXPECT_EQ(server->GetStateSendRounds(), 0) << "no players";

    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return !server->GetPlayers().empty(); }));
    const int before = server->GetStateSendRounds();
    // The clock stood at 1.0 during the whole join, so one round fell due with the first player
    // and no second could follow. The updates without players had not used that round up.
    EXPECT_EQ(before, 1);
    // At 15 per second: one round per 1/15 s at most, whatever the frame rate.
    int rounds = 0;
    for (int frame = 1; frame <= 60; ++frame)
    {
        // Frames are 0.01 s apart and a round is due every 0.0667 s. Counted from the last send,
        // it goes out every seventh frame, which makes 8 rounds in 0.6 s; with the remainder
        // carried over it is 0.6 * 15 = 9. Both pass.
        now = 1.0 + frame * 0.01;
        server->NetworkUpdate();
        rounds = server->GetStateSendRounds() - before;
    }
    EXPECT_GE(rounds, 8);
    EXPECT_LE(rounds, 9);
}

TEST(NetworkManagerTests, ACancelledQuitChangesNothing)
{
    InputManager* input = static_cast<InputManager*>(ProduceObject<InputManager>(kMemBaseObject, kCreateObjectDefault));
    // The slot has to be empty, because the test puts its own input manager there and sets the
    // slot back to null afterwards.
    ASSERT_EQ(GetGameManagerAt(1), nullptr);
    SetGameManagerAt(1, input);
    {
        // The inner block ends this server while the input manager is still alive and in its slot.
        TestManager server;
        ASSERT_EQ(server->InitializeServer(4, 0), 0);
        server->SetMinimumViewIDs(300);
        input->RequestQuit();
        input->CancelQuit(); // a script said no
        server->NetworkOnApplicationQuit();
        EXPECT_EQ(server->GetPeerType(), NetworkManager::kServer);
        EXPECT_EQ(server->GetMinimumViewIDs(), 300);
        EXPECT_TRUE(server->GetPeer().IsActive());
        // This time the request stands, so the same call ends the session.
        input->RequestQuit();
        server->NetworkOnApplicationQuit();
        EXPECT_EQ(server->GetPeerType(), NetworkManager::kDisconnected);
    }
    SetGameManagerAt(1, nullptr);
    DeleteObjectMemory(input);

    TestManager server;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    server->SetMinimumViewIDs(300);
    // Outside the engine no input manager exists: a quit then always goes ahead.
    server->NetworkOnApplicationQuit();
    EXPECT_EQ(server->GetPeerType(), NetworkManager::kDisconnected);
    // Back at 100 and not at the 300 set above: a quit that goes ahead resets this setting as well
    // as closing the peer.
    EXPECT_EQ(server->GetMinimumViewIDs(), 100);
    EXPECT_FALSE(server->GetPeer().IsActive());
}

TEST(NetworkManagerTests, ViewsAreListedAndTakeOwnerAndScopeFromTheirIdentifier)
{
    TestManager server, client;
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_EQ(client->Connect("127.0.0.1", server->GetInternalPort()), 0);
    // The client can tell its own numbers only from the batches it is given on joining, so
    // identifiers are handed out after that.
    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return client->GetPeerType() == NetworkManager::kClient; }));
    LooseView mineView, theirsView, unsynchronisedView;
    NetworkView &mine = *mineView, &theirs = *theirsView, &unsynchronised = *unsynchronisedView;
    unsynchronised.stateSynchronised = false;
    for (NetworkView* view : {&mine, &theirs, &unsynchronised})
        client->RegisterView(*view);
    client->SetViewID(mine, NetworkViewID::Allocated(10));
    client->SetViewID(theirs, NetworkViewID::Scene(0, 3));
    client->SetViewID(unsynchronised, NetworkViewID::Allocated(11));
    // Number 10 lies in one of the client's batches, so the owner is the client itself. The scene
    // identifier belongs to the server, which shows at the client as an unassigned address.
    EXPECT_EQ(mine.ownerAddress, client->GetPeer().GetInternalID());
    EXPECT_TRUE(theirs.ownerAddress.IsUnassigned());
    EXPECT_EQ(client->FindView(NetworkViewID::Allocated(11)), &unsynchronised);
    EXPECT_EQ(client->FindView(NetworkViewID::Scene(0, 3)), &theirs);
    EXPECT_EQ(mine.scope.size(), 0u) << "no player slots are used at a client";

    // The owner address and the scope slot checked below both come from the server's player list,
    // so the client must be in it first.
    ASSERT_TRUE(PumpUntil({&server}, [&] { return !server->GetPlayers().empty(); }));
    LooseView clientsObjectView;
    NetworkView& clientsObject = *clientsObjectView;
    server->RegisterView(clientsObject);
    server->SetViewID(clientsObject, NetworkViewID::Allocated(60));
    EXPECT_EQ(clientsObject.ownerAddress, server->GetPlayers()[0].address);
    // The scope has one bit for each player slot: one player makes a size of 1, and slot 0 starts
    // in scope.
    ASSERT_EQ(clientsObject.scope.size(), 1u);
    EXPECT_TRUE(clientsObject.scope.test(0));
    // The views are declared after the managers and so destroyed before them; they have to leave
    // the lists while they still exist.
    for (NetworkView* view : {&mine, &theirs, &unsynchronised})
        client->UnregisterView(*view);
    server->UnregisterView(clientsObject);
    NetLogRecorder log;
    EXPECT_EQ(client->FindView(NetworkViewID::Allocated(11)), nullptr);
}
