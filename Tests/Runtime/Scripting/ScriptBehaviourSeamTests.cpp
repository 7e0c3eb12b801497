// What the lower areas reach through the seams script behaviours install: adding a script
// component from the script API, cloning, file class names and the managed re-apply of driven
// rect-transform properties.

#include "Runtime/Objects/GameObjects/RectTransform.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <gtest/gtest.h>

namespace SeamFixtures
{
int s_Awakened = 0;
class Added : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Added, OlvexEngine::ScriptBehaviour)
public:
    void Awake() { ++s_Awakened; }
};

// The engine's managed RectTransform as far as the re-apply call needs it.
std::vector<int>& Reapplied()
{
    static std::vector<int> ids;
    return ids;
}
class RectTransform : public OlvexEngine::Component
{
    OLX_CLASS(RectTransform, OlvexEngine::Component)
public:
    static void SendReapplyDrivenProperties(rt::Ref<RectTransform> driven) { Reapplied().push_back(driven->m_InstanceID); }
};
} // namespace SeamFixtures

using namespace SeamFixtures;
OLX_REGISTER(Added, "Seams", "Assembly - Game.dll")
{
    c.method("Awake", &Added::Awake);
}
OLX_REGISTER_NAMED(SeamFixtures::RectTransform, "RectTransform", "OlvexEngine", rt::kEngineImageName)
{
    c.method("SendReapplyDrivenProperties", &SeamFixtures::RectTransform::SendReapplyDrivenProperties);
}

namespace
{
class SeamTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (InstanceID id : objects)
            if (Object* object = FindLoadedObject(id))
                DestroyObjectImmediateChecked(object, 0);
    }
    EntryLog startup;
    ScopedScriptingManager manager;
    std::vector<InstanceID> objects;
};
} // namespace

TEST_F(SeamTest, AddComponentFromScriptCreatesABehaviourWithItsInstance)
{
    ASSERT_NE(GetScriptComponentBridge(), nullptr);
    GameObject& go = CreateGameObjectFromScript("host");
    objects.push_back(go.GetInstanceID());
    s_Awakened = 0;
    OlvexEngine::Object* wrapper = AddComponentFromScript(go, ScriptApi::ClassTypeObject(Added::StaticClass()));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptApi::ObjectClass(wrapper), Added::StaticClass());
    EXPECT_EQ(s_Awakened, 1);
    auto* behaviour = static_cast<ScriptBehaviour*>(ScriptApi::GetCachedPtr(wrapper));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), &go);
    // The script asset the services made for the class is the behaviour's script.
    ASSERT_NE(behaviour->Script(), nullptr);
    EXPECT_EQ(behaviour->Script()->FullClassName(), "Seams.Added");
    EXPECT_EQ(GetScriptComponentBridge()->BehaviourScriptFullClassName(behaviour), "Seams.Added");
}

TEST_F(SeamTest, DrivenPropertiesAreReappliedThroughTheManagedClass)
{
    // The class-id table maps RectTransform to the managed class registered above.
    manager->RebuildClassIDToScriptingClass();
    auto* rect = static_cast<::RectTransform*>(
        CreateObjectOfClass(kClassID_RectTransform, 0, kMemBaseObject, kCreateObjectDefault));
    Reapplied().clear();
    rect->SendReapplyDrivenProperties();
    EXPECT_EQ(Reapplied(), (std::vector<int>{rect->GetInstanceID()}));
    DestroyObjectNow(rect);
}
