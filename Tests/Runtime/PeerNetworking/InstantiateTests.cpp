// Network views as components of scenes and prefabs, and network instantiation between peers.

#include "Tests/Runtime/PeerNetworking/NetworkTestSupport.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Persistence/ObjectCloning.h"
#include "Runtime/Services/Logging/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

bool Listed(NetworkManager& manager, NetworkView& view) { return manager.FindView(view.viewID) == &view; }

// The manager in slot 13 while it lives, so that views list themselves with it.
class SlotManager
{
public:
    SlotManager() { SetGameManagerAt(13, &*manager); }
    ~SlotManager() { SetGameManagerAt(13, nullptr); }
    TestManager manager;
};

} // namespace

class NetworkViews : public ::testing::Test
{
protected:
    void SetUp() override { EnsureNetworkEngine(); }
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
    EXPECT_EQ(copiedView->listedBy, &manager);

    // A view stored with synchronisation off is listed, but not among the synchronised views.
    GameObject& still = Make("Still");
    NetworkView& off = AddView(still);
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
    copiedView->viewID = id;
    DestroyObjectImmediateChecked(&copy, 0);
    EXPECT_EQ(manager.FindView(id), nullptr);
}
