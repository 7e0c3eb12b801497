// Two clients, each a process of its own on the writer's peer test data, share objects over the
// peer networking on loopback: A (this process) serves as OLVEX_PEER=server asks, on a port the
// system picks; B (this program started again) connects as OLVEX_PEER=connect:127.0.0.1:<port>
// asks. B's network instantiation of the peer ship is made in A; B moves its ship, and A sees it
// where B put it; only then A moves its scene object, and B sees that. Each writes what it saw to
// its log. B's steps then end, and its client stops: A's scripts are told the player left.
#include "Runtime/EngineAPI/Objects/EngineObjects.h"
#include "Runtime/EngineAPI/Web/NetworkApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/Transform.h"
#include "Runtime/PeerNetworking/NetworkManagers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Services/Logging/Logging.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/PeerScene.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace playthrough::peers
{
namespace
{
std::vector<int> s_Joined;
std::vector<int> s_Left;

// Hears the manager's messages about players on A's scene object.
class PlayerWatch : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(PlayerWatch, OlvexEngine::ScriptBehaviour)
public:
    void OnPlayerConnected(OlvexEngine::NetworkPlayer player) { s_Joined.push_back(player.index); }
    void OnPlayerDisconnected(OlvexEngine::NetworkPlayer player) { s_Left.push_back(player.index); }
};
} // namespace
} // namespace playthrough::peers

OLX_REGISTER_NAMED(playthrough::peers::PlayerWatch, "PlayerWatch", "", "Assembly - Game.dll")
{
    c.method("OnPlayerConnected", &playthrough::peers::PlayerWatch::OnPlayerConnected);
    c.method("OnPlayerDisconnected", &playthrough::peers::PlayerWatch::OnPlayerDisconnected);
}

namespace playthrough::peers
{
namespace
{
// Frames of an idle run pass the game's seconds many times faster than the wall clock, while the
// other process starts on the wall clock: the waits are long in the game's time.
constexpr double kStepSeconds = 1500.0;
constexpr double kLimitSeconds = 4 * kStepSeconds;
const OlvexEngine::Vector3 kShipMovedTo{-7.0f, 2.125f, 4.0f};
const OlvexEngine::Vector3 kSceneMovedTo{3.25f, -1.0f, 0.5f};
constexpr const char* kSeenByA = "peer A sees B's ship at ";
constexpr const char* kSeenByB = "peer B sees the scene object at ";

bool Near(const OlvexEngine::Vector3& a, const OlvexEngine::Vector3& b)
{
    return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f && std::fabs(a.z - b.z) <= 0.001f;
}

std::string Seen(const char* who, const OlvexEngine::Vector3& at)
{
    char line[160];
    std::snprintf(line, sizeof line, "%s%.4f %.4f %.4f\n", who, at.x, at.y, at.z);
    return line;
}

// The position a log line of Seen gives; false when the log has none.
bool SeenIn(const std::string& log, const char* who, OlvexEngine::Vector3* at)
{
    const size_t found = log.find(who);
    return found != std::string::npos &&
           std::sscanf(log.c_str() + found + std::string(who).size(), "%f %f %f", &at->x, &at->y, &at->z) == 3;
}

NetworkManager* Manager(int peerType)
{
    NetworkManager* manager = GetNetworkManager();
    return manager != nullptr && manager->GetPeerType() == peerType ? manager : nullptr;
}

rt::Ref<OlvexEngine::Transform> SceneObject()
{
    rt::Ref<OlvexEngine::GameObject> go = NamedObject(kPeerSceneObject);
    return go ? go->get_transform() : nullptr;
}

// ---- B, the connecting client ----

void LifeOfB(int, ClientRun& run)
{
    run.Then("connected to A, B instantiates its ship and moves it", [](ClientRun&) {
        if (Manager(NetworkManager::kClient) == nullptr || !SceneObject())
            return false;
        rt::Ref<OlvexEngine::Object> prefab = OlvexEngine::Resources::Load(rt::NewStringUtf8(kPeerShipPrefab));
        rt::Ref<OlvexEngine::Object> ship =
            OlvexEngine::Network::Instantiate(prefab, {0.0f, 1.0f, 0.0f}, OlvexEngine::Quaternion{0, 0, 0, 1}, 0);
        rt::Ref<OlvexEngine::GameObject> go(rt::CastObject<OlvexEngine::GameObject>(ship.get()));
        if (!go)
            return false;
        go->get_transform()->set_position(kShipMovedTo);
        return true;
    }, kStepSeconds);
    run.Then("B sees A's scene object where A moved it", [](ClientRun& run) {
        const OlvexEngine::Vector3 at = SceneObject()->get_position();
        if (!Near(at, kSceneMovedTo))
            return false;
        run.report = Seen(kSeenByB, at);
        ConsolePrintf("%s", run.report.c_str());
        return true;
    }, kStepSeconds);
}

::testing::Environment* const s_LifeInChild = AddLivesInChildren(LifeOfB, kLimitSeconds);

// ---- A, the serving client ----

struct SeenByA
{
    LifeProcess b;
    LifeResult lifeOfB;
    bool bStarted = false;
    bool shipMade = false;
};
SeenByA s_A;

// B's ship as A lists it: the one view of an object in the scene named from a batch (B's first
// number is 0, as the prefab's own identifier is).
Transform* ShipAtA(NetworkManager& manager)
{
    for (NetworkView* view : manager.GetAllViews())
        if (view->viewID.kind == NetworkViewID::kAllocated && view->GetGameObjectPtr()->IsActive())
            return static_cast<Transform*>(view->GetGameObjectPtr()->FindTransform());
    return nullptr;
}

void LifeOfA(ClientRun& run)
{
    run.Then("A serves with its scene object up, and B starts", [](ClientRun& run) {
        NetworkManager* manager = Manager(NetworkManager::kServer);
        if (manager == nullptr || !SceneObject())
            return false;
        NamedObject(kPeerSceneObject)->AddComponent<PlayerWatch>();
        const std::string peer = "connect:127.0.0.1:" + std::to_string(manager->GetInternalPort());
        s_A.bStarted = StartLife(1, {{"OLVEX_PEER", peer}}, &s_A.b);
        if (!s_A.bStarted)
            run.note = "B's process did not start";
        return true;
    }, kStepSeconds);
    run.Then("A sees B's ship where B moved it, then moves its scene object", [](ClientRun& run) {
        NetworkManager* manager = Manager(NetworkManager::kServer);
        Transform* ship = manager != nullptr ? ShipAtA(*manager) : nullptr;
        if (manager != nullptr && ship == nullptr)
        {
            run.note = std::to_string(manager->GetAllViews().size()) + " views, " +
                       std::to_string(manager->GetPlayers().size()) + " players:";
            for (NetworkView* view : manager->GetAllViews())
                run.note += " " + view->viewID.ToString();
        }
        if (!s_A.bStarted || ship == nullptr)
            return !s_A.bStarted || LifeEnded(s_A.b);
        s_A.shipMade = true;
        const Vector3f at = ship->GetWorldPosition();
        const OlvexEngine::Vector3 seen{at.x, at.y, at.z};
        run.note = "the ship is at " + Seen("", seen);
        if (!Near(seen, kShipMovedTo))
            return false;
        ConsolePrintf("%s", Seen(kSeenByA, seen).c_str());
        SceneObject()->set_position(kSceneMovedTo);
        return true;
    }, kStepSeconds);
    run.Then("B stops, and A's scripts hear that its player left", [](ClientRun&) {
        if (!s_A.bStarted)
            return true;
        if (!LifeEnded(s_A.b))
            return false;
        if (s_A.b.fd >= 0)
            s_A.lifeOfB = EndLife(s_A.b);
        return !s_Left.empty();
    }, kStepSeconds);
}

class TwoClients : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SetDataWriterOptions({kPeerSceneOption});
        setenv("OLVEX_PEER", "server", 1);
        s_Run = &RunOnce([](ClientRun& run) { LifeOfA(run); }, kLimitSeconds);
        unsetenv("OLVEX_PEER");
        // A run cut short leaves B waiting for A's move: it is stopped.
        if (s_A.b.fd >= 0)
        {
            kill(s_A.b.pid, SIGKILL);
            s_A.lifeOfB = EndLife(s_A.b);
        }
    }
    static inline const RunResult* s_Run = nullptr;
};

TEST_F(TwoClients, EachSeesTheOthersObjectWhereItsOwnerMovedIt)
{
    ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error;
    EXPECT_TRUE(s_Run->failures.empty()) << ::testing::PrintToString(s_Run->failures);
    ASSERT_TRUE(s_A.bStarted);
    EXPECT_TRUE(s_A.shipMade) << "B's network instantiation made nothing in A";
    EXPECT_EQ(s_A.lifeOfB.exitCode, 0) << s_A.lifeOfB.error;
    EXPECT_TRUE(s_A.lifeOfB.failures.empty()) << ::testing::PrintToString(s_A.lifeOfB.failures);
    OlvexEngine::Vector3 atA{}, atB{};
    ASSERT_TRUE(SeenIn(s_Run->log, kSeenByA, &atA)) << "A's log:\n" << s_Run->log;
    EXPECT_TRUE(Near(atA, kShipMovedTo)) << Seen(kSeenByA, atA);
    ASSERT_TRUE(SeenIn(s_A.lifeOfB.report, kSeenByB, &atB)) << "B's report: " << s_A.lifeOfB.report;
    EXPECT_TRUE(Near(atB, kSceneMovedTo)) << Seen(kSeenByB, atB);
}

TEST_F(TwoClients, StoppingBTellsAThatItsPlayerLeft)
{
    ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error;
    ASSERT_EQ(s_Joined.size(), 1u) << "A's scripts did not hear B join";
    EXPECT_GT(s_Joined[0], 0);
    ASSERT_EQ(s_Left.size(), 1u);
    EXPECT_EQ(s_Left[0], s_Joined[0]);
}
} // namespace
} // namespace playthrough::peers
