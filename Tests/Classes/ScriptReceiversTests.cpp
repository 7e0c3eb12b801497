#include "Classes/Olvex/ScriptReceivers.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// What reached the receivers: the instance id each probe saw as its own when called (0 once its
// component was destroyed).
std::vector<InstanceID> g_Heard;
// Game objects and single behaviours the next receiver destroys, then forgets.
std::vector<InstanceID> g_GameObjectsToDestroy;
std::vector<InstanceID> g_BehavioursToDestroy;

void DestroyPlanned()
{
    const std::vector<InstanceID> gameObjects = std::move(g_GameObjectsToDestroy);
    const std::vector<InstanceID> behaviours = std::move(g_BehavioursToDestroy);
    g_GameObjectsToDestroy.clear();
    g_BehavioursToDestroy.clear();
    for (InstanceID id : behaviours)
        DestroyObjectImmediateChecked(FindLoadedObject(id), 0);
    for (InstanceID id : gameObjects)
        DestroyObjectImmediateChecked(FindLoadedObject(id), 0);
}
} // namespace

namespace ReceiverFixtures
{
// A script behaviour's managed side that notes the call, then destroys what the test planned.
class DestroyingProbe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(DestroyingProbe, OlvexEngine::ScriptBehaviour)

    void Ping()
    {
        g_Heard.push_back(m_InstanceID);
        DestroyPlanned();
    }
    void OnApplicationPause(bool) { Ping(); }
};

OLX_REGISTER(DestroyingProbe, "ShellTests", "ShellTests.dll")
{
    c.method("Ping", &DestroyingProbe::Ping);
    c.method("OnApplicationPause", &DestroyingProbe::OnApplicationPause);
}
} // namespace ReceiverFixtures

namespace
{
class ScriptReceiversTest : public ::testing::Test
{
protected:
    void SetUp() override { g_Heard.clear(); }
    void TearDown() override
    {
        for (InstanceID id : m_Made)
            if (Object* go = FindLoadedObject(id))
                DestroyObjectImmediateChecked(go, 0);
    }

    // An active game object with `probes` script behaviours; answers their instance ids.
    std::vector<InstanceID> Make(const char* name, int probes, GameObject** made = nullptr)
    {
        GameObject* go = &CreateGameObjectFromScript(name);
        std::vector<InstanceID> ids;
        for (int i = 0; i < probes; ++i)
            ids.push_back(AddScriptBehaviour(*go, ReceiverFixtures::DestroyingProbe::StaticClass())->GetInstanceID());
        m_Made.push_back(go->GetInstanceID());
        if (made != nullptr)
            *made = go;
        return ids;
    }

    std::vector<InstanceID> m_Made;
};
} // namespace

TEST_F(ScriptReceiversTest, AMessagePassSkipsBehavioursAReceiverDestroyed)
{
    GameObject* go = nullptr;
    const std::vector<InstanceID> probes = Make("Three", 3, &go);
    g_BehavioursToDestroy = {probes[1]};
    EXPECT_TRUE(CurrentScriptReceivers().SendMessageToBehaviours(*go, "Ping", nullptr));
    EXPECT_EQ(g_Heard, (std::vector<InstanceID>{probes[0], probes[2]}));
}

TEST_F(ScriptReceiversTest, AMessagePassEndsWhenAReceiverDestroysItsGameObject)
{
    GameObject* go = nullptr;
    const std::vector<InstanceID> probes = Make("Doomed", 3, &go);
    g_GameObjectsToDestroy = {m_Made.back()};
    EXPECT_TRUE(CurrentScriptReceivers().SendMessageToBehaviours(*go, "Ping", nullptr));
    EXPECT_EQ(g_Heard, (std::vector<InstanceID>{probes[0]}));
    EXPECT_EQ(FindLoadedObject(m_Made.back()), nullptr);
}

// The pause broadcast reaches the most recently activated object first; its receiver destroys
// the other two before their turn.
TEST_F(ScriptReceiversTest, ABroadcastSkipsGameObjectsAReceiverDestroyed)
{
    const std::vector<InstanceID> first = Make("First", 1);
    const InstanceID firstObject = m_Made.back();
    const std::vector<InstanceID> second = Make("Second", 2);
    const InstanceID secondObject = m_Made.back();
    const std::vector<InstanceID> killer = Make("Killer", 1);
    g_GameObjectsToDestroy = {firstObject, secondObject};
    CurrentScriptReceivers().BroadcastToActiveGameObjects("OnApplicationPause", rt::BoxValue<bool>(true));
    EXPECT_EQ(g_Heard, (std::vector<InstanceID>{killer[0]}));
    EXPECT_TRUE(g_GameObjectsToDestroy.empty());
}
