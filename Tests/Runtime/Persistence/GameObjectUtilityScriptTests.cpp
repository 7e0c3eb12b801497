// Script components (class 114) through a scripting bridge that the test plays: script classes with
// a name, a namespace, a base, a state and their declared requirements.

#include "Runtime/Objects/GameObjects/GameObjectUtility.h"

#include "Tests/Runtime/Persistence/ComponentStandIns.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace
{
// Describes one script class to the bridge. Tests fill it by position as name, namespace and base,
// so the order of the first fields matters. The pointers are borrowed: classes named here must
// outlive the bridge that uses them.
struct FakeClass
{
    const char* name;
    const char* nameSpace = "";
    FakeClass* base = nullptr;
    // Answered as the script's kind. Zero lets the component be added; the values in the state
    // table below lead to refusals.
    int state = 0;
    bool editor = false;
    // When false, no script object is made for the class, and FindScriptByClass answers null for
    // it.
    bool hasScript = true;
    FakeClass* single = nullptr; // the type that disallows multiple inclusion
    std::vector<FakeClass*> required;
};

// A handle is the FakeClass address under another type. Casting back gives the same pointer, and
// null stays null in both directions.
ScriptClassPtr Ptr(FakeClass* c) { return reinterpret_cast<ScriptClassPtr>(c); }
FakeClass* Fake(ScriptClassPtr c) { return reinterpret_cast<FakeClass*>(c); }

class FakeScripting : public ScriptComponentBridge
{
public:
    // Makes one object per class that has a script and records it in both directions. The bridge
    // is installed last, when the two maps are complete.
    explicit FakeScripting(std::vector<FakeClass*> classes)
    {
        for (FakeClass* c : classes)
            if (c->hasScript)
            {
                Object* script = CreateObjectOfClass(kClassID_EditorExtension, 0, kMemBaseObject, kCreateObjectDefault);
                m_Scripts[c] = script;
                m_ClassOfScript[script] = c;
            }
        SetScriptComponentBridge(this);
    }
    // The bridge is taken out before its script objects are destroyed, so nothing can ask it about
    // a script that is already gone.
    ~FakeScripting() override
    {
        SetScriptComponentBridge(nullptr);
        for (auto& [c, script] : m_Scripts)
            DestroyObjectNow(script);
    }

    // Null means that the class has no script in this bridge, which is the answer for a
    // requirement to be ignored.
    Object* FindScriptByClass(ScriptClassPtr c) override
    {
        auto found = m_Scripts.find(Fake(c));
        return found != m_Scripts.end() ? found->second : nullptr;
    }
    // Compares the plain name without its namespace. The map is ordered by address, so names
    // within one bridge have to be distinct for the result to be predictable.
    Object* FindScriptByClassName(const char* name) override
    {
        for (auto& [c, script] : m_Scripts)
            if (std::string(c->name) == name)
                return script;
        return nullptr;
    }
    // The lookup throws for an object that is not a script of this bridge, so a mix-up between two
    // bridges fails loudly.
    ScriptClassPtr GetScriptClass(Object* script) override { return Ptr(m_ClassOfScript.at(script)); }
    int ScriptKind(Object* script) override { return m_ClassOfScript.at(script)->state; }
    bool IsEditorScript(Object* script) override { return m_ClassOfScript.at(script)->editor; }
    ScriptClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptClassPtr c) override { return Ptr(Fake(c)->single); }
    void GetRequiredComponents(ScriptClassPtr c, dynamic_array<ScriptClassPtr>& out) override
    {
        for (FakeClass* r : Fake(c)->required)
            out.push_back(Ptr(r));
    }
    // The walk starts at the base, so a class is not a subclass of itself. SpecialHelper reaches
    // Helper in one step.
    bool IsSubclassOf(ScriptClassPtr c, ScriptClassPtr base) override
    {
        for (FakeClass* walk = Fake(c)->base; walk != nullptr; walk = walk->base)
            if (walk == Fake(base))
                return true;
        return false;
    }
    std::string ClassName(ScriptClassPtr c) override { return Fake(c)->name; }
    std::string ClassNamespace(ScriptClassPtr c) override { return Fake(c)->nameSpace; }
    ScriptClassPtr ClassForClassID(int) override { return nullptr; }
    ScriptClassPtr BehaviourScriptClass(Component* behaviour) override
    {
        auto found = m_ClassOfBehaviour.find(behaviour);
        return found != m_ClassOfBehaviour.end() ? Ptr(found->second) : nullptr;
    }
    // Needs a behaviour whose class has already been set; BehaviourScriptClass gives null for
    // others.
    std::string BehaviourScriptClassName(Component* behaviour) override
    {
        return Fake(BehaviourScriptClass(behaviour))->name;
    }
    // Joins namespace and name with a dot, such as Game.Mover, which is the form object
    // descriptions show.
    std::string BehaviourScriptFullClassName(Component* behaviour) override
    {
        FakeClass* c = Fake(BehaviourScriptClass(behaviour));
        return std::string(c->nameSpace) + "." + c->name;
    }
    bool IsBehaviourBeingDestroyed(Component* behaviour) override { return dying.count(behaviour) != 0; }
    // Goes from instance id to script object to class, then takes the same path as a class given
    // directly, so destroyOnSetUp works for both ways of adding.
    void SetScript(Component* behaviour, InstanceID script) override
    {
        SetScriptClass(behaviour, Ptr(m_ClassOfScript.at(FindLoadedObject(script))));
    }
    void SetScriptClass(Component* behaviour, ScriptClassPtr c) override
    {
        m_ClassOfBehaviour[behaviour] = Fake(c);
        if (destroyOnSetUp == Fake(c)) // the script's set-up destroys its own component
        {
            // The owner is fetched while the component is still attached. The component then
            // leaves the owner's list before it is deleted, so the list does not keep a pointer to
            // freed memory.
            GameObject* go = behaviour->GetGameObjectPtr();
            go->RemoveComponentAtIndex(go->GetComponentIndex(behaviour));
            DestroyObjectNow(behaviour);
        }
    }

    // Used as a set: a behaviour counts as being destroyed as soon as it has a key here, whatever
    // the value.
    std::map<Component*, int> dying;
    FakeClass* destroyOnSetUp = nullptr;

private:
    std::map<FakeClass*, Object*> m_Scripts;
    std::map<Object*, FakeClass*> m_ClassOfScript;
    std::map<Component*, FakeClass*> m_ClassOfBehaviour;
};

// A bridge made inside a test body goes out of scope before TearDown runs, so the game objects are
// destroyed with no script bridge installed.
class ScriptComponentTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureLifecycleRuntime(); }
    void TearDown() override
    {
        for (GameObject* go : m_Made)
            DestroyObjectImmediateChecked(go, 0);
    }
    // The pointer is kept for TearDown, which uses it without a lookup. A test must therefore not
    // destroy the game object itself.
    GameObject& Make(const char* name)
    {
        m_Made.push_back(&NewActiveGameObject(name));
        return *m_Made.back();
    }
    // Lists the components in index order. Script behaviours show their script class, since their
    // native class name would be the same for all of them.
    std::vector<std::string> Components(GameObject& go, FakeScripting& scripting)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Component* c = go.GetComponentAtIndex(i);
            names.push_back(AsScriptBehaviour(c) != nullptr ? scripting.BehaviourScriptClassName(c)
                                                            : Object::GetClassName(c));
        }
        return names;
    }

    std::vector<GameObject*> m_Made;
};
} // namespace

TEST_F(ScriptComponentTest, ScriptStatesRefuseWithTheirMessages)
{
    struct Case
    {
        int state;
        bool editor;
        const char* expected;
    };
    // The order of the checks shows in the editor rows. A file name mismatch (-3) gives the same
    // text with or without the editor flag, while an abstract editor script (-4) is refused for
    // being an editor script.
    const Case cases[] = {
        {-3, false, "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
                    "defined in the script!"},
        {-3, true, "Can't add script behaviour Broken. The scripts file name does not match the name of the class "
                   "defined in the script!"},
        {-5, false, "Can't add script behaviour Broken. The script can't be an interface!"},
        {-4, false, "Can't add script behaviour Broken. The script class can't be abstract!"},
        {-1, false, "Script Broken has not finished compilation yet. Please wait until compilation of the script has "
                    "finished and try again."},
        {-6, false, "Can't add script behaviour Broken. Generic ScriptBehaviours are not supported!"},
        {2, false, "Can't add script behaviour Broken. The script needs to derive from ScriptBehaviour!"},
        {-4, true, "Can't add script behaviour Broken because it is an editor script. To attach a script it needs to "
                   "be outside the 'Editor' folder."},
    };
    for (const Case& c : cases)
    {
        // The class is declared before the bridge and so is destroyed after it, which keeps the
        // bridge's pointers valid.
        FakeClass broken{"Broken"};
        broken.state = c.state;
        broken.editor = c.editor;
        FakeScripting scripting({&broken});
        GameObject& go = Make("s");
        std::string error;
        EXPECT_EQ(nullptr, AddComponentByName(go, "Broken", &error)) << c.state << c.editor;
        EXPECT_EQ(c.expected, error) << c.state << c.editor;
        // The Transform alone is left: a refused script must not leave a half-made component
        // behind.
        EXPECT_EQ(1, go.GetComponentCount());
    }
}

TEST_F(ScriptComponentTest, DeclaredRequirementsAreAddedFirst)
{
    // Camera gets no script in the bridge. Its engine namespace and name lead to the native class,
    // so it appears in the list as a native component.
    FakeClass camera{"Camera", "OlvexEngine"};
    FakeClass helper{"Helper", "Game"};
    FakeClass missing{"Missing", "Game"};
    missing.hasScript = false; // no script: the requirement is ignored
    FakeClass mover{"Mover", "Game"};
    mover.required = {&camera, &helper, &missing};
    FakeScripting scripting({&helper, &mover, &missing});

    GameObject& go = Make("m");
    std::string error;
    Component* added = AddComponentByName(go, "Mover", &error);
    ASSERT_NE(nullptr, added) << error;
    // Requirements come in declared order, Camera and then Helper, and the class that asked for
    // them comes last.
    EXPECT_EQ((std::vector<std::string>{"Transform", "Camera", "Helper", "Mover"}), Components(go, scripting));
    EXPECT_EQ(added, go.GetComponentAtIndex(3));
    EXPECT_EQ("m (Game.Mover)", GetObjectDescription(added));

    // Met requirements are not added again; a subclass meets them too.
    FakeClass special{"SpecialHelper", "Game", &helper};
    // User requires Helper, and the game object already holds SpecialHelper, whose base is Helper.
    // The list must therefore show no separate Helper.
    FakeClass user{"User", "Game"};
    user.required = {&helper};
    // From here on this bridge is the installed one in place of the first, so the steps below have
    // to use its scripts.
    FakeScripting more({&special, &user});
    GameObject& other = Make("o");
    ASSERT_NE(nullptr, AddComponent(other, kClassID_ScriptBehaviour, Ptr(&special), &error));
    ASSERT_NE(nullptr, AddComponent(other, kClassID_ScriptBehaviour, Ptr(&user), &error));
    EXPECT_EQ((std::vector<std::string>{"Transform", "SpecialHelper", "User"}), Components(other, more));
    EXPECT_EQ(other.GetComponentAtIndex(1), GetComponentOfClass(other, kClassID_ScriptBehaviour,
                                                                more.FindScriptByClass(Ptr(&special))));
}

// Requirements are checked against each other before anything is created.
TEST_F(ScriptComponentTest, RequirementsThatConflictWithEachOtherAreRefused)
{
    // Neither component is on the game object beforehand; the conflict lies between the two
    // requirements of one script.
    FakeClass box{"BoxCollider", "OlvexEngine"};
    FakeClass body{"Rigidbody2D", "olvexengine"}; // the namespace compares without case
    FakeClass physical{"Physical", "Game"};
    physical.required = {&box, &body};
    FakeScripting scripting({&physical});
    GameObject& go = Make("g");
    std::string error;
    EXPECT_EQ(nullptr, AddComponentByName(go, "Physical", &error));
    EXPECT_EQ("Can't add component 'Rigidbody2D' to g because it conflicts with the 'Collider' derived component!",
              error);
    // BoxCollider is the first requirement and would be acceptable by itself. Its absence shows
    // that the whole list was checked before anything was created.
    EXPECT_EQ((std::vector<std::string>{"Transform"}), Components(go, scripting));
}

TEST_F(ScriptComponentTest, SingleInclusionNamesTheExistingClass)
{
    FakeClass manager{"Manager", "Game"};
    // A class may name itself as the type that forbids several copies. The derived class names its
    // base, so the two share one limit.
    manager.single = &manager;
    FakeClass special{"SpecialManager", "Game", &manager};
    special.single = &manager;
    FakeScripting scripting({&manager, &special});
    struct Case
    {
        FakeClass* existing;
        const char* expected;
    };
    // When the existing component is the limiting type itself, the first sentence is enough. When
    // it is a derived class, a second line names the type that sets the limit, here Manager.
    const Case cases[] = {
        {&manager, "Can't add 'SpecialManager' to g because a 'Manager' is already added to the game object!"},
        {&special, "Can't add 'SpecialManager' to g because a 'SpecialManager' is already added to the game "
                   "object!\nA GameObject can only contain one 'Manager' component"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = Make("g");
        ASSERT_NE(nullptr, AddComponent(go, kClassID_ScriptBehaviour, Ptr(c.existing), nullptr));
        std::string error;
        EXPECT_EQ(nullptr, AddComponent(go, kClassID_ScriptBehaviour, Ptr(&special), &error));
        EXPECT_EQ(c.expected, error);
        // The Transform and the component added first; the refused one left nothing.
        EXPECT_EQ(2, go.GetComponentCount());
    }
}

TEST_F(ScriptComponentTest, ScriptThatDestroysItsComponentGivesNull)
{
    FakeClass selfish{"Selfish", "Game"};
    FakeScripting scripting({&selfish});
    // Setting the class on the new component now destroys it at once, in the middle of
    // AddComponentByName. The caller must get null, not a pointer to the deleted component.
    scripting.destroyOnSetUp = &selfish;
    GameObject& go = Make("d");
    EXPECT_EQ(nullptr, AddComponentByName(go, "Selfish", nullptr));
    EXPECT_EQ(1, go.GetComponentCount());
}

TEST_F(ScriptComponentTest, BehaviourBeingDestroyedIsNotDestroyedAgain)
{
    FakeClass plain{"Plain", "Game"};
    FakeScripting scripting({&plain});
    GameObject& go = Make("b");
    Component* behaviour = AddComponent(go, kClassID_ScriptBehaviour, Ptr(&plain), nullptr);
    ASSERT_NE(nullptr, behaviour);
    // Marks the behaviour as already on its way out, so the destroy below has to be refused with a
    // message.
    scripting.dying[behaviour] = 1;
    LogCapture log;
    DestroyObjectImmediateChecked(behaviour, 0);
    EXPECT_NE(std::string::npos, log.All().find("Destroying object multiple times."));
    // The refused call must leave the component where it was, at index 1 after the Transform.
    EXPECT_EQ(behaviour, go.GetComponentAtIndex(1));
    // With the mark gone the same component can be removed and destroyed, which shows that the
    // refusal changed nothing.
    scripting.dying.clear();
    std::string error;
    EXPECT_TRUE(CanRemoveComponent(*behaviour, &error));
    DestroyObjectImmediateChecked(behaviour, 0);
    EXPECT_EQ(1, go.GetComponentCount());
}
