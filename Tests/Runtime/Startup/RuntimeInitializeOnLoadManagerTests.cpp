/*
 * Runs the start-up methods named in a RuntimeInitializeOnLoadManager and compares the calls that
 * were made. The fixture classes are registered in the engine, core and game images, and their
 * static methods append to one shared list. InitializeOnLoadTest fills the manager's tables: an
 * order list holds indices into the method infos, a method info points to a class info, and a
 * class info points to an assembly name and a namespace. The call list outlives a single test, so
 * SetUp has to empty it.
 */
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Startup/RuntimeInitializeOnLoadManager.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Runtime/Startup/SettingsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InitializeOnLoadFixtures
{
// The list is created on first use, so it does not depend on the order in which static objects are
// initialized.
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class EngineBoot : public rt::Object
{
    OLX_CLASS(EngineBoot, rt::Object)
    static void Early() { Calls().push_back("engine.Early"); }
    static void Late() { Calls().push_back("engine.Late"); }
};
OLX_REGISTER(EngineBoot, "OlvexEngine.Boot", rt::kEngineImageName)
{
    // Methods are looked up by these strings, including their case.
    c.method("Early", &EngineBoot::Early);
    c.method("Late", &EngineBoot::Late);
}

class GameBoot : public rt::Object
{
    OLX_CLASS(GameBoot, rt::Object)
    static void First() { Calls().push_back("game.First"); }
    static void Second() { Calls().push_back("game.Second"); }
    static void Throws()
    {
        // Recorded before the throw, so the list proves that the method was entered.
        Calls().push_back("game.Throws");
        rt::ThrowNew<sys::InvalidOperationException>("boot failed on purpose");
    }
};
// The namespace is empty, which is why the Game helper passes "" for it.
OLX_REGISTER(GameBoot, "", "Assembly - Game.dll")
{
    c.method("First", &GameBoot::First);
    c.method("Second", &GameBoot::Second);
    c.method("Throws", &GameBoot::Throws);
}

// Declares nothing: its marked method is inherited.
class DerivedBoot : public GameBoot
{
    OLX_CLASS(DerivedBoot, GameBoot)
};
// No methods are registered here, so a lookup of "Second" on this class has to go on to GameBoot.
OLX_DEFINE_CLASS(DerivedBoot, "", "Assembly - Game.dll");

// Two classes of one namespace and name: one in the core library, one in an assembly.
class CoreTwin : public rt::Object
{
    OLX_CLASS(CoreTwin, rt::Object)
    static void Run() { Calls().push_back("core.Twin"); }
};
// Both twins are registered as Boot.Twin although their C++ names differ, so only the image
// separates them.
OLX_REGISTER_NAMED(CoreTwin, "Twin", "Boot", rt::kCoreImageName)
{
    c.method("Run", &CoreTwin::Run);
}
class GameTwin : public rt::Object
{
    OLX_CLASS(GameTwin, rt::Object)
    static void Run() { Calls().push_back("game.Twin"); }
};
OLX_REGISTER_NAMED(GameTwin, "Twin", "Boot", "Assembly - Game.dll")
{
    c.method("Run", &GameTwin::Run);
}
} // namespace InitializeOnLoadFixtures

namespace
{
using InitializeOnLoadFixtures::Calls;

// Builds the stored lists the way the build writes them.
class InitializeOnLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        manager = NewManager<RuntimeInitializeOnLoadManager>();
        Calls().clear();
    }
    // Adds a class info and a method info and returns the index of the latter, which is what the
    // order lists store. In an empty manager the first call returns 0 and the second 1.
    int32_t Method(const char* assembly, const char* namespaze, const char* className, const char* method)
    {
        ClassInfo info;
        info.m_AssemblyNameIndex = IndexOf(manager->m_AssemblyNames, assembly);
        info.m_NamespaceIndex = IndexOf(manager->m_NamespaceNames, namespaze);
        info.m_ClassName = className;
        // A new class info is added even when the class already has one. A test can therefore
        // damage the last entry without affecting methods added earlier.
        manager->m_ClassInfos.push_back(info);
        ClassMethodInfo methodInfo;
        methodInfo.m_ClassIndex = static_cast<int32_t>(manager->m_ClassInfos.size() - 1);
        methodInfo.m_MethodName = method;
        manager->m_ClassMethodInfos.push_back(methodInfo);
        return static_cast<int32_t>(manager->m_ClassMethodInfos.size() - 1);
    }
    int32_t Engine(const char* method) { return Method("OlvexEngine.dll", "OlvexEngine.Boot", "EngineBoot", method); }
    int32_t Game(const char* method) { return Method("Assembly - Game.dll", "", "GameBoot", method); }

    // Returns the position of the name and appends it if it is new. Names are never removed or
    // moved here, so indices handed out earlier stay valid.
    static int32_t IndexOf(std::vector<std::string>& names, const char* name)
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int32_t>(i);
        names.push_back(name);
        return static_cast<int32_t>(names.size() - 1);
    }

    ManagerHandle<RuntimeInitializeOnLoadManager> manager;
};

TEST_F(InitializeOnLoadTest, EachPhaseRunsTheEngineListThenTheProjectListInStoredOrder)
{
    // The initializer list is evaluated from left to right, so "Second" gets method index 0 and
    // "First" 1, and "Early" below gets 2. The engine method still has to run first, which shows
    // that the lists decide the order and not the position in the method table.
    manager->m_BeforeMethodExecutionOrders = {Game("Second"), Game("First")};
    manager->m_BeforeOlvexMethodExecutionOrders = {Engine("Early")};
    manager->m_AfterMethodExecutionOrders = {Game("First")};
    manager->m_AfterOlvexMethodExecutionOrders = {Engine("Late")};

    manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"engine.Early", "game.Second", "game.First"}));
    Calls().clear();
    // The argument picks the phase: true runs the two "Before" lists, false the two "After" lists.
    manager->ExecuteInitializeOnLoad(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"engine.Late", "game.First"}));
    Calls().clear();
    manager->ExecuteInitializeOnLoad(false);
    EXPECT_EQ(Calls().size(), 2u) << "running a phase does not consume it";
}

// Four entries fail to resolve, each for another reason: an unknown class, an unknown method, the
// wrong namespace and a method name in the wrong case. A name that leads nowhere is passed over
// without a message, unlike an index outside the tables, which is reported.
TEST_F(InitializeOnLoadTest, MissingClassesAndMethodsAreSkippedSilently)
{
    manager->m_BeforeMethodExecutionOrders = {
        Method("Assembly - Game.dll", "", "NoSuchClass", "First"), Game("NoSuchMethod"),
        Method("Assembly - Game.dll", "Elsewhere", "GameBoot", "First"), Game("first"), Game("Second")};
    LogCapture log;
    manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), std::vector<std::string>{"game.Second"});
    EXPECT_EQ(log.All(), "");
}

// An exception ends only the method that threw it. It must not leave ExecuteInitializeOnLoad, or
// "First" would not run.
TEST_F(InitializeOnLoadTest, AThrowingMethodIsLoggedAndTheRestStillRun)
{
    manager->m_BeforeOlvexMethodExecutionOrders = {Engine("Early")};
    manager->m_BeforeMethodExecutionOrders = {Game("Throws"), Game("First")};
    LogCapture log;
    manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"engine.Early", "game.Throws", "game.First"}));
    EXPECT_NE(log.All().find("boot failed on purpose"), std::string::npos) << log.All();
}

TEST_F(InitializeOnLoadTest, MethodsAreFoundInBaseClassesAndTheCoreLibraryWinsAName)
{
    // The second entry names the game assembly, yet the core class runs. A game class that shares
    // namespace and name with a core class is therefore not reached through these lists.
    manager->m_BeforeMethodExecutionOrders = {Method("Assembly - Game.dll", "", "DerivedBoot", "Second"),
                                              Method("Assembly - Game.dll", "Boot", "Twin", "Run")};
    manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"game.Second", "core.Twin"}));
}

TEST_F(InitializeOnLoadTest, EntriesPointingOutsideTheStoredListsAreSkippedWithAMessage)
{
    const int32_t good = Game("First");
    const int32_t badClass = Game("Second");
    // This breaks the link from method to class, while the two entries below break the links from
    // class to assembly and from class to namespace.
    manager->m_ClassMethodInfos[static_cast<size_t>(badClass)].m_ClassIndex = 40;
    const int32_t badAssembly = Game("Second");
    // back() is the class info that the Game call just above has added, so the damage has to be
    // done before the next call.
    manager->m_ClassInfos.back().m_AssemblyNameIndex = -3;
    const int32_t badNamespace = Game("Second");
    manager->m_ClassInfos.back().m_NamespaceIndex = 7;
    // 99 and -1 miss the method table itself. The intact entry stands last to show that the loop
    // goes on after each of the five bad ones.
    manager->m_BeforeMethodExecutionOrders = {99, -1, badClass, badAssembly, badNamespace, good};
    LogCapture log;
    manager->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), std::vector<std::string>{"game.First"});
    const std::vector<CapturedLine> lines = log.Lines();
    size_t skipped = 0;
    for (const CapturedLine& line : lines)
        skipped += line.text.find("skipped") != std::string::npos ? 1 : 0;
    // One message per bad entry: two method indices, one class index, one assembly index and one
    // namespace index.
    EXPECT_EQ(skipped, 5u) << log.All();
}

TEST_F(InitializeOnLoadTest, EmptyListsRunNothing)
{
    manager->ExecuteInitializeOnLoad(true);
    manager->ExecuteInitializeOnLoad(false);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(InitializeOnLoadTest, StoredListsRoundTripAndRunAfterLoading)
{
    manager->m_BeforeOlvexMethodExecutionOrders = {Engine("Early")};
    manager->m_AfterMethodExecutionOrders = {Game("Second"), Game("First")};
    manager->m_ClassInfos[0].m_IsOlvexClass = true;
    // Method 2 is "First". Despite the -7 it still runs after "Second" below, so the order list
    // decides and the number is merely stored.
    manager->m_ClassMethodInfos[2].m_OrderNumber = -7;
    ManagerHandle<RuntimeInitializeOnLoadManager> loaded = StoredAndLoaded(*manager);
    EXPECT_EQ(loaded->m_AssemblyNames, manager->m_AssemblyNames);
    EXPECT_EQ(loaded->m_NamespaceNames, manager->m_NamespaceNames);
    // Three infos for two classes, because the helper adds one per method.
    ASSERT_EQ(loaded->m_ClassInfos.size(), 3u);
    EXPECT_TRUE(loaded->m_ClassInfos[0].m_IsOlvexClass);
    EXPECT_EQ(loaded->m_ClassInfos[2].m_ClassName, "GameBoot");
    EXPECT_EQ(loaded->m_ClassMethodInfos[2].m_OrderNumber, -7);
    // "Early" took method index 0, which leaves 1 for "Second" and 2 for "First".
    EXPECT_EQ(loaded->m_AfterMethodExecutionOrders, (std::vector<int32_t>{1, 2}));
    // Only the loaded manager is executed, so the calls come from the stored data.
    loaded->ExecuteInitializeOnLoad(true);
    loaded->ExecuteInitializeOnLoad(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"engine.Early", "game.Second", "game.First"}));

    TypeTree tree;
    GenerateTypeTree(*loaded, tree, 0);
    EXPECT_STREQ(tree.Root().GetTypeName(), "RuntimeInitializeOnLoadManager");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 1);
    EXPECT_STREQ(tree.Root().FindChildByPath("m_ClassInfos.Array.data").GetTypeName(), "ClassInfo");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_ClassMethodInfos.Array.data.m_MethodName").GetTypeName(), "string");
    EXPECT_STREQ(tree.Root().FindChildByPath("m_AfterMethodExecutionOrders.Array.data").GetTypeName(), "int");
}

// Data that stored the class tables and no order lists.
struct NoOrderLists
{
    std::vector<std::string> m_AssemblyNames{"Assembly - Game.dll"};
    static const char* GetTypeString() { return "RuntimeInitializeOnLoadManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    }
};

TEST_F(InitializeOnLoadTest, ListsTheDataLacksStayEmpty)
{
    NoOrderLists old;
    TypeTree tree;
    GenerateTypeTreeOf(old, "RuntimeInitializeOnLoadManager", tree, 0);
    // The manager is reset before the read, and the stored data has nothing for the order lists,
    // so they remain empty and neither list of the phase has an entry to run.
    ReadStoredLayout(*manager, tree, WriteDirect(old));
    EXPECT_EQ(manager->m_AssemblyNames, std::vector<std::string>{"Assembly - Game.dll"});
    EXPECT_TRUE(manager->m_BeforeMethodExecutionOrders.empty());
    manager->ExecuteInitializeOnLoad(true);
    EXPECT_TRUE(Calls().empty());
}
} // namespace
