// Network views as components of scenes and prefabs, and network instantiation between peers.

#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/PeerNetworking/RemoteCallInvoke.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Scripting/ManagedEngineTestSupport.h"

#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Services/Logging/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>


namespace InstantiateFixtures
{
// Keeps the message info as plain numbers, so a test can still compare them after the objects that
// were told are gone.
struct Heard
{
    double timestamp;
    int sender;
    int viewNumber;
};
// The peers share one process, so scripts on all of them append to the same lists. The size of a
// list is thus the number of runs on all peers together, and the entries follow the order in which
// the peers ran.
std::vector<Heard> s_Heard;
struct Hit
{
    int damage;
    int from;
    int aimedAt;
    Heard info;
};
std::vector<Hit> s_Hits;
int s_BurnsStarted = 0;
int s_BurnsResumed = 0;

class Spawned : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Spawned, OlvexEngine::ScriptBehaviour)
public:
    void OnNetworkInstantiate(OlvexEngine::NetworkMessageInfo info)
    {
        s_Heard.push_back(Heard{info.timestamp, info.sender.index, info.viewID.number});
    }
    // The first three parameters travel in the message, while the info is filled in where the call
    // arrives. Inside this class the name Hit means the method, so the record of that name has to
    // be written with its namespace.
    void Hit(int32_t damage, OlvexEngine::NetworkPlayer from, OlvexEngine::NetworkViewID aimedAt,
             OlvexEngine::NetworkMessageInfo info)
    {
        s_Hits.push_back(InstantiateFixtures::Hit{damage, from.index, aimedAt.number,
                                                  Heard{info.timestamp, info.sender.index, info.viewID.number}});
    }
    // The yield splits the method in two, so a test can tell a coroutine that has merely started
    // from one that was stepped again. The float is not used; it is there so that a call has a
    // parameter to match.
    rt::Enumerator Burn(float)
    {
        ++s_BurnsStarted;
        co_yield nullptr;
        ++s_BurnsResumed;
    }
};
} // namespace InstantiateFixtures

// Remote calls find their method by these strings. The names the tests send, such as Hit and Burn,
// must match them, or the call ends as one to a function that does not exist.
OLX_REGISTER_NAMED(InstantiateFixtures::Spawned, "Spawned", "", "Assembly - Game.dll")
{
    c.method("OnNetworkInstantiate", &InstantiateFixtures::Spawned::OnNetworkInstantiate);
    c.method("Hit", &InstantiateFixtures::Spawned::Hit);
    c.method("Burn", &InstantiateFixtures::Spawned::Burn);
}

namespace
{

// Compares the view found with the one given, and not just for a hit, because a clone carries the
// same identifier as its original and could be the one found.
bool Listed(NetworkManager& manager, NetworkView& view) { return manager.FindView(view.viewID) == &view; }

// The manager in slot 13 while it lives, so that views list themselves with it.
class SlotManager
{
public:
    // The member is built before this body runs and destroyed after the destructor's body. The
    // slot therefore never points to a manager that is not yet built or already gone.
    SlotManager() { SetGameManagerAt(13, &*manager); }
    ~SlotManager() { SetGameManagerAt(13, nullptr); }
    TestManager manager;
};

} // namespace

class NetworkViews : public ::testing::Test
{
protected:
    void SetUp() override { EnsureNetworkEngine(); }
    // Goes through ids and looks each one up, because a test may have destroyed an object itself;
    // such an id finds nothing and is skipped. The order is the reverse of creation.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (FindLoadedObject(*it) != nullptr)
                DestroyObjectImmediateChecked(FindLoadedObject(*it), 0);
    }
    GameObject& Make(const char* name)
    {
        GameObject& go = CreateGameObjectWithComponents(name, "Transform", nullptr);
        m_Objects.push_back(go.GetInstanceID());
        return go;
    }
    static NetworkView& AddView(GameObject& go)
    {
        return *static_cast<NetworkView*>(AddComponent(go, kClassID_NetworkView, nullptr, nullptr));
    }
    // Ids of the objects to destroy at the end. A clone made by a test has to be added by hand,
    // since only Make records what it creates.
    std::vector<InstanceID> m_Objects;
};

TEST_F(NetworkViews, AViewIsAComponentThatListsItselfWhileActiveAndTravelsWithItsObject)
{
    SlotManager slot;
    NetworkManager& manager = *slot.manager;
    GameObject& prefab = Make("Ship");
    NetworkView& view = AddView(prefab);
    EXPECT_EQ(view.GetClassID(), 148);
    EXPECT_STREQ(Object::GetClassName(&view), "NetworkView");
    view.viewID = NetworkViewID::Scene(2, 40);
    view.synchronisation = NetworkView::kUnreliable;
    view.observed = prefab.FindTransform();
    ASSERT_TRUE(Listed(manager, view)) << "an active view joins the manager in slot 13";

    prefab.SetActive(false);
    NetLogRecorder quiet;
    EXPECT_FALSE(Listed(manager, view)) << "a deactivated view leaves the lists";
    prefab.SetActive(true);
    EXPECT_TRUE(Listed(manager, view));

    // A clone goes through the view's stored fields: mode, identifier and observed object (now
    // the clone's own transform), and lists itself.
    Object* cloned = CloneObject(prefab);
    ASSERT_NE(cloned, nullptr);
    GameObject& copy = *static_cast<GameObject*>(cloned);
    m_Objects.push_back(copy.GetInstanceID());
    NetworkView* copiedView = static_cast<NetworkView*>(copy.FindComponentExact(kClassID_NetworkView));
    ASSERT_NE(copiedView, nullptr);
    EXPECT_EQ(copiedView->synchronisation, NetworkView::kUnreliable);
    EXPECT_EQ(copiedView->viewID, NetworkViewID::Scene(2, 40));
    EXPECT_EQ(copiedView->observed.GetInstanceID(), copy.FindTransform()->GetInstanceID());
    // The clone shares Scene(2, 40) with the original, so a lookup by identifier could return
    // either of them. The view's own record of its manager settles that this one is listed.
    EXPECT_EQ(copiedView->listedBy, &manager);

    // A view stored with synchronisation off is listed, but not among the synchronised views.
    GameObject& still = Make("Still");
    NetworkView& off = AddView(still);
    // The original was listed when its view was added, before this assignment. Its clone reads the
    // stored mode before it is listed, so the clone is the one to check.
    off.synchronisation = NetworkView::kSynchronisationOff;
    Object* stillCopy = CloneObject(still);
    m_Objects.push_back(stillCopy->GetInstanceID());
    NetworkView* offCopy =
        static_cast<NetworkView*>(static_cast<GameObject*>(stillCopy)->FindComponentExact(kClassID_NetworkView));
    ASSERT_NE(offCopy, nullptr);
    EXPECT_FALSE(offCopy->stateSynchronised);
    EXPECT_TRUE(view.stateSynchronised);

    // Destroying the object takes its view off the lists.
    const NetworkViewID id = NetworkViewID::Allocated(3);
    // The clone gets an identifier of its own first. With the shared one, the lookup after the
    // destruction would still find the original's view and prove nothing.
    copiedView->viewID = id;
    DestroyObjectImmediateChecked(&copy, 0);
    EXPECT_EQ(manager.FindView(id), nullptr);
}

// A ship prefab with two views (its own and its turret's) and a script told of its
// instantiation, known to every manager by one GUID.
class Instantiation : public NetworkViews
{
protected:
    void SetUp() override
    {
        NetworkViews::SetUp();
        // The lists are global and outlive a test, so what an earlier test recorded must be
        // cleared before anything is counted.
        InstantiateFixtures::s_Heard.clear();
        InstantiateFixtures::s_Hits.clear();
        InstantiateFixtures::s_BurnsStarted = 0;
        InstantiateFixtures::s_BurnsResumed = 0;
        GameObject& ship = Make("Ship");
        NetworkView& shipView = AddView(ship);
        shipView.observed = ship.FindTransform();
        // The class is set before the component joins the ship, so every clone of the prefab
        // already carries a script that can be told of its instantiation.
        auto* script = static_cast<ScriptBehaviour*>(
            CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
        script->SetClass(rt::ClassOf<InstantiateFixtures::Spawned>(), nullptr);
        ship.AddComponentInternal(script);
        GameObject& turret = Make("Turret");
        static_cast<Transform*>(turret.FindTransform())->SetParent(static_cast<Transform*>(ship.FindTransform()), 0);
        AddView(turret);
        prefab = &ship;
        // As a child the turret goes when the ship is destroyed, so the ship's id alone stays on
        // the list.
        m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), turret.GetInstanceID()));
    }
    // Instances go first, found through the managers' own lists, which still exist at this point.
    // The base class then destroys the prefab, which it knows by id.
    void TearDown() override
    {
        for (TestManager* manager : {&server, &client, &late})
            DestroyInstances(*manager);
        NetworkViews::TearDown();
    }
    // Destroys the instances a manager lists (never the prefab).
    void DestroyInstances(TestManager& manager)
    {
        // The ids are collected before anything is destroyed, because destroying an object takes
        // its views off the very list being walked. A ship has two views, so its id is collected
        // twice; the second lookup finds nothing and is skipped.
        std::vector<InstanceID> roots;
        for (NetworkView* view : manager->GetAllViews())
        {
            Transform* transform = static_cast<Transform*>(view->GetGameObjectPtr()->FindTransform());
            // Climbs to the topmost parent, so that the turret's view leads to the whole ship and
            // not to the turret alone.
            while (transform->GetParent() != nullptr)
                transform = transform->GetParent();
            if (transform->GetGameObjectPtr() != prefab)
                roots.push_back(transform->GetGameObjectPtr()->GetInstanceID());
        }
        for (InstanceID id : roots)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectImmediateChecked(object, 0);
    }
    // Unlike the helper of the handshake tests, this one does not add the server by itself: the
    // caller must list it in others, or nobody answers the joiner. The prefab is set before
    // connecting, because buffered instantiations can arrive as soon as the joiner is in.
    bool Join(TestManager& joiner, std::vector<TestManager*> others)
    {
        joiner->SetAssetPrefab(kGUID, prefab);
        if (joiner->Connect("127.0.0.1", server->GetInternalPort()) != 0)
            return false;
        others.push_back(&joiner);
        return PumpUntil(others, [&] { return joiner->GetPeerType() == NetworkManager::kClient; });
    }
    // Counts instead of looking up, so that a test asking for 1 also fails when a peer has made
    // the same object twice.
    static int CountListed(TestManager& manager, const NetworkViewID& id)
    {
        return static_cast<int>(std::count_if(manager->GetAllViews().begin(), manager->GetAllViews().end(),
                                              [&](NetworkView* view) { return view->viewID == id; }));
    }
    static NetworkView* Quietly(TestManager& manager, const NetworkViewID& id)
    {
        NetLogRecorder quiet;
        return manager->FindView(id);
    }
    static Vector3f PositionOf(NetworkView& view)
    {
        return static_cast<Transform*>(view.GetGameObjectPtr()->FindTransform())->GetWorldPosition();
    }

    static constexpr NetworkAssetGUID kGUID{{7, 0, 0, 3}};
    GameObject* prefab = nullptr;
    TestManager server, client, late;
};

TEST_F(Instantiation, AClientsObjectAppearsOnEveryPeerNamedByItsOwnBatchesAndTheServersToo)
{
    server->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(Join(client, {&server}));

    // The caller gets its object at once, without waiting for the server: the identifiers come
    // from batches the client already owns, 0 for the ship's view and 1 for the turret's. That is
    // why everything up to the next pump is checked on the client alone.
    GameObject* mine = client->Instantiate(*prefab, Vector3f(1, 2, 3), Quaternionf::Identity(), 0);
    ASSERT_NE(mine, nullptr);
    NetworkView* shipView = static_cast<NetworkView*>(mine->FindComponentExact(kClassID_NetworkView));
    ASSERT_NE(shipView, nullptr);
    EXPECT_EQ(shipView->viewID, NetworkViewID::Allocated(0)) << "the client's first batch";
    EXPECT_EQ(shipView->ownerAddress, client->GetPeer().GetInternalID());
    ASSERT_EQ(CountListed(client, NetworkViewID::Allocated(1)), 1) << "the turret's view takes the next number";
    ASSERT_EQ(InstantiateFixtures::s_Heard.size(), 1u);
    EXPECT_EQ(InstantiateFixtures::s_Heard[0].sender, client->GetPlayerID());
    EXPECT_EQ(InstantiateFixtures::s_Heard[0].viewNumber, 0);

    ASSERT_TRUE(PumpUntil({&server, &client}, [&] { return CountListed(server, NetworkViewID::Allocated(1)) == 1; }));
    NetworkView* atServer = Quietly(server, NetworkViewID::Allocated(0));
    ASSERT_NE(atServer, nullptr);
    // Both peers live in one process, so equal identifiers must still lead to two different views.
    // The same pointer would mean that the server had found the client's object and made none.
    EXPECT_NE(atServer, shipView);
    EXPECT_TRUE(Near(PositionOf(*atServer), Vector3f(1, 2, 3)));
    EXPECT_EQ(atServer->ownerAddress, server->GetPlayers()[0].address) << "the view belongs to its client";
    ASSERT_EQ(InstantiateFixtures::s_Heard.size(), 2u);
    // The second entry is the server's run, yet the sender is still the client: the info names who
    // instantiated, not who is running the script.
    EXPECT_EQ(InstantiateFixtures::s_Heard[1].sender, client->GetPlayerID());
    EXPECT_GT(InstantiateFixtures::s_Heard[1].timestamp, 0.0);
    // The server keeps the call under its remote name, and a player who joins later is brought up
    // to date from this buffer.
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer().front().name, "__RPCNetworkInstantiate");

    // A later player gets it from the buffer; the instantiating client never gets it back.
    ASSERT_TRUE(Join(late, {&server, &client}));
    ASSERT_TRUE(PumpUntil({&server, &client, &late}, [&] { return CountListed(late, NetworkViewID::Allocated(0)) == 1; }));
    // The late client did not make this object, and its view there carries no owner address,
    // unlike the server's copy, which holds the address of the instantiating player.
    EXPECT_TRUE(Quietly(late, NetworkViewID::Allocated(0))->ownerAddress.IsUnassigned());
    // An echo from the server would have made a second ship here with the same identifier, and the
    // count would be 2.
    EXPECT_EQ(CountListed(client, NetworkViewID::Allocated(0)), 1);

    // The server's own object, named by a batch of its own, reaches both clients.
    GameObject* servers = server->Instantiate(*prefab, Vector3f(-4, 0, 0), Quaternionf::Identity(), 0);
    ASSERT_NE(servers, nullptr);
    const NetworkViewID serverID = static_cast<NetworkView*>(servers->FindComponentExact(kClassID_NetworkView))->viewID;
    // Each client took two batches, so the server's first own batch is number 4, and 4 times 50
    // gives 200 as its first identifier.
    EXPECT_EQ(serverID, NetworkViewID::Allocated(200)) << "batches 0-3 went to the two clients";
    ASSERT_TRUE(PumpUntil({&server, &client, &late}, [&] {
        return CountListed(client, serverID) == 1 && CountListed(late, serverID) == 1;
    }));
    EXPECT_TRUE(Near(PositionOf(*Quietly(client, serverID)), Vector3f(-4, 0, 0)));
    EXPECT_EQ(CountListed(server, serverID), 1);
}

TEST_F(Instantiation, CallsThatDoNotFitThePrefabOrTheMessageAreReported)
{
    server->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    KitPeer raw = StartKitPeer(1);
    ASSERT_TRUE(JoinRawPeer(*raw, server)); // player 1: batches 0 and 1
    // The count field is the number the message claims, while ids is how many identifiers are
    // written. The made field says whether an object appears in spite of the error: a wrong number
    // of identifiers is reported but still leaves an instance, and the other cases leave none.
    struct Case
    {
        const char* name;
        NetworkAssetGUID guid;
        uint8_t component;
        int32_t count;
        int ids;
        const char* error;
        bool made;
        uint32_t firstID = 0; // 0: the player's next
    };
    const char* mismatch = "Network.Instantiate received non-matching number of view id's as contained in prefab";
    // The prefab has two views, so 1 and 3 identifiers miss it on either side. Component 255 is
    // accepted in the first two cases where 9 is refused, so it is not taken as an index. Number
    // 250 belongs to batch 5, outside the sender's 0 to 99.
    const Case cases[] = {
        {"one id short", kGUID, 255, 1, 1, mismatch, true},
        {"one id over", kGUID, 255, 3, 3, mismatch, true},
        {"unknown asset", {{1, 1, 1, 1}}, 255, 2, 2,
         "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project", false},
        {"component past the prefab's", kGUID, 9, 2, 2, "Network.Instantiate component index is out of bounds.", false},
        {"count beyond the message", kGUID, 255, 100000, 1, "Malformed Network.Instantiate from ", false},
        {"ids outside the sender's batches", kGUID, 255, 2, 2, "Network.Instantiate from ", false, 250},
    };
    const RakNet::SystemAddress serverAddress = LocalAddress(static_cast<unsigned short>(server->GetInternalPort()));
    uint32_t next = 10; // the player's, and none a view that kept no identifier could match
    for (const Case& c : cases)
    {
        // Written in the order the receiver reads: an integer, the four words of the asset, the
        // component, three floats of position, four of rotation with the last one 1 for no turn,
        // the count and then the identifiers.
        RakNet::BitStream arguments;
        arguments.WriteI32(0);
        for (uint32_t word : c.guid.data)
            arguments.WriteU32(word);
        arguments.WriteU8(c.component);
        for (float v : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            arguments.WriteFloat(v);
        arguments.WriteI32(c.count);
        // Remembered before the loop moves next on, because the check at the end asks for this
        // identifier. The cases use 10, then 11 to 13, 14 and 15, 16 and 17, and 18, so no case
        // can find an object left by an earlier one.
        const uint32_t first = c.firstID != 0 ? c.firstID : next;
        for (int i = 0; i < c.ids; ++i)
            NetworkViewID::Allocated(c.firstID != 0 ? first + uint32_t(i) : next++).Write(arguments);
        NetLogRecorder log;
        ASSERT_TRUE(raw->RPC("__RPCNetworkInstantiate", &arguments, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             serverAddress, false));
        ASSERT_TRUE(PumpUntil({&server}, [&] { return log.ErrorCount() > 0; })) << c.name;
        bool reported = false;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // Some messages go on after it, and a case may log further errors, so one fitting line is
        // enough.
        for (const LoggedLine& line : log.lines)
            reported = reported || (line.modeFlags == kLogModeError && line.message.rfind(c.error, 0) == 0);
        EXPECT_TRUE(reported) << c.name;
        EXPECT_EQ(CountListed(server, NetworkViewID::Allocated(first)), c.made ? 1 : 0) << c.name;
    }
}

TEST_F(Instantiation, AScriptsCallRunsOnTheViewsScriptsWhereItsModeSends)
{
    // Created only when the process has none yet, and left in its slot afterwards for later tests.
    if (GetDelayedCallManager() == nullptr) // coroutines wait on it
        SetGameManagerAt(kDelayedCallManagerSlot, CreateObjectOfClass(kClassID_DelayedCallManager, 0, kMemBaseObject,
                                                                      kCreateObjectDefault));
    server->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(Join(client, {&server}));
    ASSERT_TRUE(Join(late, {&server, &client}));
    std::vector<TestManager*> all = {&server, &client, &late};
    GameObject* ship = client->Instantiate(*prefab, Vector3f(), Quaternionf::Identity(), 0);
    ASSERT_NE(ship, nullptr);
    NetworkView& view = *static_cast<NetworkView*>(ship->FindComponentExact(kClassID_NetworkView));
    // Both other peers must hold the view before the first call goes out, since a call finds its
    // scripts through that view.
    ASSERT_TRUE(PumpUntil(all, [&] { return CountListed(late, view.viewID) == 1 && CountListed(server, view.viewID) == 1; }));

    struct Case
    {
        int mode;
        size_t runs; // client, server and late player together
        size_t buffered;
    };
    // With one caller and two other peers, mode 0 runs on the server alone, 1 on the two others, 2
    // on all three and 3 nowhere, although sending still reports success. Mode 6 runs on all three
    // and also leaves one call in the server's buffer.
    const Case cases[] = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}, {3, 0, 0}, {6, 3, 1}};
    // Raised for each case, so a call that arrives late from an earlier mode shows up by its
    // number and is not counted as right.
    int damage = 0;
    for (const Case& c : cases)
    {
        InstantiateFixtures::s_Hits.clear();
        // Taken afresh for each case, because the buffer already holds the instantiation; the
        // check below looks at growth and not at the size.
        const size_t buffered = server->GetRPCBuffer().size();
        RakNet::BitStream parameters;
        parameters.WriteI32(++damage);
        parameters.WriteI32(late->GetPlayerID());
        view.viewID.Write(parameters);
        ASSERT_TRUE(client->SendRPC(view, "Hit", c.mode, parameters)) << c.mode;
        // Where no run is expected there is nothing to wait for, so the condition stays false and
        // the pump lasts its short limit of 200. Otherwise it ends as soon as enough runs are
        // recorded.
        PumpUntil(all, [&] { return InstantiateFixtures::s_Hits.size() >= c.runs && c.runs > 0; }, c.runs == 0 ? 200 : 5000);
        // The pump above stops at the expected number. This extra time lets a surplus run arrive,
        // so that the exact comparison can catch it.
        PumpUntil(all, [] { return false; }, 60);
        ASSERT_EQ(InstantiateFixtures::s_Hits.size(), c.runs) << "mode " << c.mode;
        for (const InstantiateFixtures::Hit& hit : InstantiateFixtures::s_Hits)
        {
            EXPECT_EQ(hit.damage, damage);
            EXPECT_EQ(hit.from, late->GetPlayerID());
            EXPECT_EQ(hit.aimedAt, static_cast<int>(view.viewID.number));
            // Holds on the late client too, which has its link to the server: a relayed call keeps
            // the player who made it as sender.
            EXPECT_EQ(hit.info.sender, client->GetPlayerID()) << "mode " << c.mode;
            EXPECT_EQ(hit.info.viewNumber, static_cast<int>(view.viewID.number));
            EXPECT_GT(hit.info.timestamp, 0.0);
        }
        EXPECT_EQ(server->GetRPCBuffer().size() - buffered, c.buffered) << "mode " << c.mode;
    }

    // An IEnumerator method starts as a coroutine of the behaviour; the server's call to the
    // others reaches both clients.
    RakNet::BitStream seconds;
    seconds.WriteFloat(2.0f);
    NetworkView* atServer = Quietly(server, view.viewID);
    ASSERT_NE(atServer, nullptr);
    ASSERT_TRUE(server->SendRPC(*atServer, "Burn", 1, seconds));
    // The server does not run its own call in this mode, so two starts mean one on each client.
    ASSERT_TRUE(PumpUntil(all, [] { return InstantiateFixtures::s_BurnsStarted == 2; }));
    EXPECT_EQ(InstantiateFixtures::s_BurnsResumed, 0) << "the rest waits for the coroutines' next step";
    auto* script = static_cast<ScriptBehaviour*>(ship->FindComponentExact(kClassID_ScriptBehaviour));
    // The running coroutine belongs to the behaviour on the client's ship and is counted there
    // until it ends, which it has not done, as its second half has not run.
    EXPECT_EQ(script->CoroutineCount(), 1);

    // A name no script of the object has, and parameters that do not match, call nothing.
    NetLogRecorder log;
    ASSERT_TRUE(client->SendRPC(view, "Missing", 2, RakNet::BitStream()));
    // No pump stands between the call and this check: the mode includes the caller, so the search
    // for the method takes place on the client during the call. The name in the message is that of
    // the clone.
    EXPECT_TRUE(log.Contains("RPC call failed because the function 'Missing' does not exist in any script attached to "
                             "'Ship(Clone)'",
                             kLogModeError));
    InstantiateFixtures::s_Hits.clear();
    // One float is sent where Hit expects an integer, a player and a view identifier. Sending
    // succeeds all the same; the mismatch shows where the call would run, and the list stays empty
    // on all peers.
    ASSERT_TRUE(client->SendRPC(view, "Hit", 2, seconds));
    PumpUntil(all, [] { return false; }, 100);
    EXPECT_TRUE(InstantiateFixtures::s_Hits.empty());

    // A player calling in another's name is dropped at the server.
    KitPeer forger = StartKitPeer(1);
    ASSERT_TRUE(JoinRawPeer(*forger, server));
    // Built by hand because a manager would write its own player id. The head is a byte, the
    // claimed caller and the view; then follow the three arguments of Hit. All of it is well
    // formed, so the false caller is the only thing wrong with it.
    RakNet::BitStream forged;
    forged.WriteU8(2);
    forged.WriteI32(client->GetPlayerID());
    view.viewID.Write(forged);
    forged.WriteI32(99);
    forged.WriteI32(0);
    view.viewID.Write(forged);
    // The recorder already holds errors from the calls above, so the wait is for one more than now
    // and not for a first one.
    const int errors = log.ErrorCount();
    ASSERT_TRUE(forger->RPC("Hit", &forged, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                            LocalAddress(static_cast<unsigned short>(server->GetInternalPort())), false));
    ASSERT_TRUE(PumpUntil(all, [&] { return log.ErrorCount() > errors; }));
    // The error shows that the server has seen the call. This pump gives a copy passed on to the
    // clients the time to arrive, which would then fill the list.
    PumpUntil(all, [] { return false; }, 100);
    EXPECT_TRUE(InstantiateFixtures::s_Hits.empty());
}

namespace
{
rt::Ref<OlvexEngine::Object> Managed(Object& object)
{
    return rt::Ref<OlvexEngine::Object>(rt::CastObject<OlvexEngine::Object>(ManagedWrapperOf(&object)));
}

// Takes the same way as a script: the prefab goes in as its managed wrapper, and the managed clone
// is turned back into the engine's object. A null reference, which is what an unconnected manager
// yields, becomes a null pointer.
GameObject* NetworkInstantiate(Object& prefab, const OlvexEngine::Vector3& at)
{
    rt::Ref<OlvexEngine::Object> clone =
        OlvexEngine::Network::Instantiate(Managed(prefab), at, OlvexEngine::Quaternion{0, 0, 0, 1}, 0);
    return clone.is_null_ref() ? nullptr : static_cast<GameObject*>(ScriptApi::GetCachedPtr(clone.get()));
}

// The scene object both sides load, named by a scene identifier.
Transform& SceneObject(NetworkManager& manager, GameObject& go)
{
    NetworkView& view = *static_cast<NetworkView*>(AddComponent(go, kClassID_NetworkView, nullptr, nullptr));
    view.observed = go.FindTransform();
    manager.RegisterView(view);
    manager.SetViewID(view, NetworkViewID::Scene(0, 1));
    return *static_cast<Transform*>(go.FindTransform());
}

// Both targets differ in every coordinate from where the objects start, so the wait cannot be met
// before an update has arrived. The fractions are exact in binary, so no rounding enters at the
// start.
const Vector3f kSceneMovedTo(3.25f, -1, 0.5f);
const Vector3f kOwnMovedTo(-7, 2.125f, 4);
} // namespace

// The two-client road in one process: A serves and holds a scene object, B connects and
// instantiates its own; each sees the other's object where its owner last moved it, and B
// leaving is told to A.
TEST_F(Instantiation, TwoClientsSeeEachOthersObjectsMove)
{
    TestManager& a = server;
    TestManager& b = client;
    // Both managers read the same running clock, converted from milliseconds to seconds.
    for (TestManager* manager : {&a, &b})
        (*manager)->SetClock([] { return RakNet::GetTime() / 1000.0; });
    a->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(a->InitializeServer(4, 0), 0);
    ASSERT_TRUE(Join(b, {&a}));
    // Kept now, because the id is needed after b has disconnected.
    const int playerB = b->GetPlayerID();

    Transform& sceneAtA = SceneObject(*a, Make("SceneAtA"));
    Transform& sceneAtB = SceneObject(*b, Make("SceneAtB"));

    GameObject* ownAtB = b->Instantiate(*prefab, Vector3f(0, 1, 0), Quaternionf::Identity(), 0);
    ASSERT_NE(ownAtB, nullptr);
    const NetworkViewID idOfB = static_cast<NetworkView*>(ownAtB->FindComponentExact(kClassID_NetworkView))->viewID;
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] { return CountListed(a, idOfB) == 1; }));
    // The reference is taken only after the pump has shown the copy to exist, and it stays in use
    // until the last position check.
    NetworkView& copyAtA = *Quietly(a, idOfB);

    sceneAtA.SetLocalPosition(kSceneMovedTo);
    static_cast<Transform*>(ownAtB->FindTransform())->SetLocalPosition(kOwnMovedTo);
    // One wait covers both directions: the server's scene object moving at the client, and the
    // client's own object moving at the server. Both must hold in the same round.
    ASSERT_TRUE(PumpUntil({&a, &b}, [&] {
        return Near(sceneAtB.GetLocalPosition(), kSceneMovedTo) && Near(PositionOf(copyAtA), kOwnMovedTo);
    }));

    b->Disconnect(200, true);
    // Only the server is pumped, so it has to learn of the departure from what the client sent
    // while disconnecting.
    ASSERT_TRUE(PumpUntil({&a}, [&] { return a.Received(kOnPlayerDisconnected, playerB); }));
}

// Scripts instantiate through the managed Network class: the manager in slot 13 clones the prefab
// on every peer; a component stands for its game object; unconnected, nothing is made.
TEST_F(Instantiation, ScriptsInstantiateThroughTheManagedNetworkClass)
{
    server->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    // The managed class works on whichever manager sits in slot 13, so this line makes the client
    // the one that scripts speak for. It is not connected yet, which the next block relies on.
    SetGameManagerAt(13, &*client);
    {
        NetLogRecorder log;
        EXPECT_EQ(NetworkInstantiate(*prefab, {0, 0, 0}), nullptr);
        EXPECT_TRUE(log.Contains("Failed Network.Instantiate because we are not connected.", kLogModeError));
    }
    ASSERT_TRUE(Join(client, {&server}));
    // The second case passes the prefab's transform. The result must still be a clone of the whole
    // game object, because its view is looked up on what comes back.
    struct Case
    {
        const char* what;
        Object* argument;
        OlvexEngine::Vector3 at;
    } cases[] = {
        {"the prefab", prefab, {1, 2, 3}},
        {"a component of it", prefab->FindTransform(), {-4, 5, 6}},
    };
    for (const Case& c : cases)
    {
        GameObject* clone = NetworkInstantiate(*c.argument, c.at);
        ASSERT_NE(clone, nullptr) << c.what;
        // Rules out that the call hands back the prefab itself, which would also have a view and
        // could pass some of the checks below.
        EXPECT_NE(clone, prefab) << c.what;
        const NetworkViewID id = static_cast<NetworkView*>(clone->FindComponentExact(kClassID_NetworkView))->viewID;
        EXPECT_EQ(CountListed(client, id), 1) << c.what;
        EXPECT_TRUE(Near(static_cast<Transform*>(clone->FindTransform())->GetWorldPosition(), c.at.ToNative()))
            << c.what;
        EXPECT_TRUE(PumpUntil({&server, &client}, [&] { return CountListed(server, id) == 1; })) << c.what;
        EXPECT_TRUE(Near(PositionOf(*Quietly(server, id)), c.at.ToNative())) << c.what;
    }
    // A script reads the identifier of the clone's view through the managed NetworkView.
    GameObject* clone = NetworkInstantiate(*prefab, {0, 0, 0});
    ASSERT_NE(clone, nullptr);
    auto* view = static_cast<NetworkView*>(clone->FindComponentExact(kClassID_NetworkView));
    rt::Object* wrapper = ManagedWrapperOf(view);
    ASSERT_NE(wrapper, nullptr);
    ASSERT_EQ(wrapper->klass_, OlvexEngine::NetworkView::StaticClass()) << "the engine's view maps to the managed class";
    const OlvexEngine::NetworkViewID seen = static_cast<OlvexEngine::NetworkView*>(wrapper)->get_viewID();
    const OlvexEngine::NetworkViewID expected = ManagedNetworkViewID(view->viewID);
    // Compared field by field as lists of integers, so that a failure prints all three numbers of
    // both sides.
    EXPECT_EQ(std::vector<int32_t>({seen.levelPrefix, seen.number, seen.kind}),
              std::vector<int32_t>({expected.levelPrefix, expected.number, expected.kind}));
    // The first clone's view has number 0, which an unset identifier could show as well. This is
    // the third clone and each takes two numbers, so its view has 4 and the check means something.
    EXPECT_NE(seen.number, 0) << "an allocated identifier";

    // With the slot empty, the null argument must still raise, so the argument is checked whether
    // or not there is a manager.
    SetGameManagerAt(13, nullptr);
    EXPECT_TRUE(RaisesNullReference([] {
        OlvexEngine::Network::Instantiate(rt::Ref<OlvexEngine::Object>(), {}, OlvexEngine::Quaternion{0, 0, 0, 1}, 0);
    }));
}

TEST_F(Instantiation, ScriptsStartServeConnectAndDisconnectThroughTheManagedNetworkClass)
{
    using OlvexEngine::Network;
    using OlvexEngine::NetworkConnectionError;
    using OlvexEngine::NetworkPeerType;
    auto text = [](const char* t) { return rt::Ref<rt::String>(rt::NewStringUtf8(t)); };

    // No manager in this player: refused with the error said, and never connected.
    SetGameManagerAt(13, nullptr);
    {
        NetLogRecorder log;
        // Without a manager there is no peer to ask, so the managed call has to choose an error
        // itself, and it logs the reason as well. The peer type then reads as disconnected, and
        // Disconnect must simply return.
        EXPECT_EQ(Network::InitializeServer(4, 0, false), NetworkConnectionError::CreateSocketOrThreadFailure);
        EXPECT_TRUE(log.Contains("Network.InitializeServer: the peer networking is not set up in this player.",
                                 kLogModeError));
        EXPECT_EQ(Network::get_peerType(), NetworkPeerType::Disconnected);
        Network::Disconnect(); // nothing to end
    }

    // A script serves...
    SetGameManagerAt(13, &*server);
    EXPECT_EQ(Network::InitializeServer(4, 0, false), NetworkConnectionError::NoError);
    EXPECT_EQ(Network::get_peerType(), NetworkPeerType::Server);
    EXPECT_EQ(server->GetPeerType(), NetworkManager::kServer);
    // The server was started with port 0, which leaves the choice to the system, so the real port
    // has to be asked for before anyone can connect.
    const int port = server->GetInternalPort();
    ASSERT_GT(port, 0);

    // ...and another script connects to it, then leaves.
    SetGameManagerAt(13, &*client);
    // From here the static calls act on the client. The server loses its slot but not its
    // connections, since the pumps below are given it directly.
    client->SetAssetPrefab(kGUID, prefab);
    EXPECT_EQ(Network::Connect(text("127.0.0.1"), port), NetworkConnectionError::NoError);
    EXPECT_TRUE(PumpUntil({&server, &client}, [&] { return client->GetPeerType() == NetworkManager::kClient; }));
    EXPECT_EQ(Network::get_peerType(), NetworkPeerType::Client);
    EXPECT_TRUE(PumpUntil({&server, &client}, [&] { return server->GetPlayers().size() == 1; }));
    Network::Disconnect();
    // Checked without a pump: the script sees itself disconnected as soon as the call returns. The
    // server learns of it from the network and is pumped for.
    EXPECT_EQ(Network::get_peerType(), NetworkPeerType::Disconnected);
    EXPECT_TRUE(PumpUntil({&server, &client}, [&] { return server->GetPlayers().empty(); }))
        << "the server saw the client go";
    EXPECT_TRUE(RaisesNullReference([] { Network::Connect(rt::Ref<rt::String>(), 1); }));
    SetGameManagerAt(13, nullptr);
}

TEST_F(Instantiation, AScriptsRemoteCallGoesOutThroughItsManagedView)
{
    server->SetAssetPrefab(kGUID, prefab);
    ASSERT_EQ(server->InitializeServer(4, 0), 0);
    ASSERT_TRUE(Join(client, {&server}));
    std::vector<TestManager*> all = {&server, &client};
    GameObject* ship = client->Instantiate(*prefab, Vector3f(), Quaternionf::Identity(), 0);
    ASSERT_NE(ship, nullptr);
    auto* view = static_cast<NetworkView*>(ship->FindComponentExact(kClassID_NetworkView));
    ASSERT_TRUE(PumpUntil(all, [&] { return CountListed(server, view->viewID) == 1; }));
    rt::Ref<OlvexEngine::NetworkView> managed(static_cast<OlvexEngine::NetworkView*>(ManagedWrapperOf(view)));
    ASSERT_EQ(managed->klass_, OlvexEngine::NetworkView::StaticClass());

    // The script's arguments arrive as the method declares them, on both peers for All.
    auto arguments = [&](rt::Object* first) {
        rt::Ref<rt::Array<rt::Ref<rt::Object>>> args(rt::NewArray<rt::Ref<rt::Object>>(3));
        args->Items()[0] = first;
        args->Items()[1] = rt::BoxValue(OlvexEngine::NetworkPlayer{server->GetPlayerID()});
        args->Items()[2] = rt::BoxValue(managed->get_viewID());
        return args;
    };
    // The managed view sends through the manager in slot 13. It must be the client, which holds
    // this view and is expected as the sender.
    SetGameManagerAt(13, &*client);
    InstantiateFixtures::s_Hits.clear();
    managed->RPC(rt::Ref<rt::String>(rt::NewStringUtf8("Hit")), OlvexEngine::RPCMode::All, arguments(rt::BoxValue(int32_t{17})));
    // All includes the caller, so two runs are awaited: one on the client and one on the server.
    ASSERT_TRUE(PumpUntil(all, [] { return InstantiateFixtures::s_Hits.size() >= 2; }));
    for (const InstantiateFixtures::Hit& hit : InstantiateFixtures::s_Hits)
    {
        EXPECT_EQ(hit.damage, 17);
        EXPECT_EQ(hit.from, server->GetPlayerID());
        EXPECT_EQ(hit.aimedAt, static_cast<int>(view->viewID.number));
        EXPECT_EQ(hit.info.sender, client->GetPlayerID());
    }

    // An argument of a kind the wire does not carry: said, and nothing sent.
    {
        NetLogRecorder log;
        InstantiateFixtures::s_Hits.clear();
        // The value is 17 again, but boxed as a 64-bit integer. The arguments are checked before
        // anything goes out, so not even the client's own script runs, and the error names the
        // position and type of the one that failed.
        managed->RPC(rt::Ref<rt::String>(rt::NewStringUtf8("Hit")), OlvexEngine::RPCMode::All,
                     arguments(rt::BoxValue(int64_t{17})));
        PumpUntil(all, [] { return false; }, 100);
        EXPECT_TRUE(InstantiateFixtures::s_Hits.empty());
        EXPECT_TRUE(log.Contains("RPC call 'Hit' not sent: argument 0 (Int64) cannot be sent.", kLogModeError));
    }
    SetGameManagerAt(13, nullptr);
    DestroyInstances(client);
    DestroyInstances(server);
}
