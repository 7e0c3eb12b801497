/*
 * Checks the class registry: that each row of the class table is registered with its name, base
 * and abstract flag, and that lookups by id, by name and by derivation agree with one another.
 * Expected values come partly from expanding the table itself and partly from literals written
 * here. The later tests register classes and callbacks of their own in the same process-wide
 * registry, so they use ids outside the table or attempt a registration that must be refused.
 * Unknown ids and names are queried throughout, since each lookup has its own answer for them.
 */
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One expected row; base is -1 for the root class, whose record has a null base pointer.
struct Expected
{
    int id;
    const char* name;
    int base;
    bool isAbstract;
};
// Written out here rather than expanded from the table, so a wrong entry there shows.
const Expected kSomeClasses[] = {
    {0, "Object", -1, true},          {1, "GameObject", 18, false},       {2, "Component", 18, false},
    {3, "LevelGameManager", 9, true}, {4, "Transform", 2, false},         {8, "Behaviour", 2, true},
    {18, "EditorExtension", 0, false}, {25, "Renderer", 2, true},          {48, "Shader", 49, false},
    {53, "Collider2D", 8, true},      {83, "AudioClip", 271, false},      {95, "Animator", 320, false},
    {104, "RenderSettings", 3, false}, {130, "NamedObject", 18, true},    {180, "AudioBehaviour", 8, true},
    {224, "RectTransform", 4, false}, {300, "RuntimeInitializeOnLoadManager", 6, false},
    {320, "DirectorPlayer", 8, true},
};
} // namespace

TEST(ClassRegistry, EveryClassOfTheTableIsRegisteredWithItsBase)
{
    int registered = 0;
    // The comparison yields 0 or 1, so the sum counts registered ids and skips the gaps. The bound
    // below is a minimum, which lets the table grow without breaking the test.
    for (int id = 0; id < kClassIDCount; ++id)
        registered += FindClassRegistration(id) != nullptr;
    EXPECT_GE(registered, 69);
// Expanded once per table row, with the name turned into a string for the comparison. ASSERT_NE
// leaves the test on a missing record, before the lines after it would read through a null
// pointer.
#define CHECK_CLASS_(ID_, NAME_, BASE_, ABSTRACT_)                                        \
    {                                                                                     \
        const ClassRegistration* record = FindClassRegistration(ID_);                     \
        ASSERT_NE(record, nullptr) << #NAME_;                                             \
        EXPECT_STREQ(record->name, #NAME_);                                               \
        EXPECT_EQ(record->isAbstract, ABSTRACT_) << #NAME_;                               \
        EXPECT_EQ(record->base == nullptr ? -1 : record->base->classID, BASE_) << #NAME_; \
        EXPECT_EQ(GetClassIDOfName(#NAME_), ID_);                                         \
    }
    OLVEX_CLASS_TABLE(CHECK_CLASS_)
#undef CHECK_CLASS_
    for (const Expected& e : kSomeClasses)
    {
        SCOPED_TRACE(e.name);
        const ClassRegistration* record = FindClassRegistration(e.id);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, e.name);
        EXPECT_EQ(record->base == nullptr ? -1 : record->base->classID, e.base);
        EXPECT_EQ(record->isAbstract, e.isAbstract);
        // Checked in one direction only: a concrete class without a factory is not reported here.
        if (e.isAbstract)
            EXPECT_EQ(record->factory, nullptr) << "abstract classes have no factory";
    }
}

// A class counts as derived from itself (4 from 4), and derivation spans several steps: 95 has
// base 320, whose base is 8. Direction matters, so 4 is not derived from 224. Unregistered ids
// such as 7 and ids out of range such as -1 and 321 answer false on either side, even against the
// root 0. The word count checked last is what one bit for each pair of 321 ids takes: 321 * 321 =
// 103041 bits, in 32-bit words rounded up 3221.
TEST(ClassRegistry, DerivationAnswersFromTheMatrix)
{
    struct Case
    {
        int derived, base;
        bool expected;
    } cases[] = {
        {4, 4, true},     {224, 4, true},  {4, 224, false}, {20, 2, true},    {20, 8, true},
        {23, 25, true},   {25, 23, false}, {1, 2, false},   {89, 27, true},   {89, 130, true},
        {95, 320, true},  {95, 8, true},   {104, 9, true},  {104, 6, false},  {7, 0, false},
        {0, 7, false},    {-1, 0, false},  {2, 321, false}, {321, 0, false},  {83, 271, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFromClassID(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
#define CHECK_FROM_OBJECT_(id, name, base, abstract) EXPECT_TRUE(IsDerivedFromClassID(id, 0)) << #name;
    OLVEX_CLASS_TABLE(CHECK_FROM_OBJECT_)
#undef CHECK_FROM_OBJECT_
    EXPECT_EQ(ClassDerivationMatrixWordCount(), 3221u);
}

// Names match by exact case, and an unknown name gives -1. An unknown id gives an empty string
// rather than null, so callers may print it. GetBaseClassID answers 0 both for the root and for
// the unregistered id 7; telling these apart takes FindClassRegistration.
TEST(ClassRegistry, NamesAndIdsOfUnknownClasses)
{
    EXPECT_EQ(GetClassIDOfName("transform"), -1);
    EXPECT_EQ(GetClassIDOfName("Transform"), 4);
    EXPECT_EQ(GetClassIDOfName(""), -1);
    EXPECT_STREQ(GetClassNameOfID(7), "");
    EXPECT_STREQ(GetClassNameOfID(-3), "");
    EXPECT_STREQ(GetClassNameOfID(212), "SpriteRenderer");
    EXPECT_EQ(FindClassRegistration(7), nullptr);
    EXPECT_EQ(GetBaseClassID(224), 4);
    EXPECT_EQ(GetBaseClassID(0), 0);
    EXPECT_EQ(GetBaseClassID(7), 0);
}

TEST(ClassRegistry, FindDerivedClassesOfComponent)
{
    dynamic_array<int> concrete;
    // With true as last argument abstract classes are left out, so 8 and 25 must be missing
    // although they derive from Component. The starting class itself is part of the result.
    FindDerivedClasses(kClassID_Component, concrete, true);
    ASSERT_GE(concrete.size(), 2u);
    EXPECT_EQ(concrete[0], 2);
    EXPECT_EQ(concrete[1], 4);
    for (size_t i = 0; i < concrete.size(); ++i)
    {
        EXPECT_NE(concrete[i], 8);
        EXPECT_NE(concrete[i], 25);
        EXPECT_FALSE(FindClassRegistration(concrete[i])->isAbstract);
        EXPECT_TRUE(IsDerivedFromClassID(concrete[i], 2));
        // Strictly rising ids also rule out duplicates.
        if (i > 0)
            EXPECT_LT(concrete[i - 1], concrete[i]);
    }
    dynamic_array<int> all;
    // With false the abstract Renderer (25) is listed too, in id order and thus after its own
    // subclass 23.
    FindDerivedClasses(kClassID_Renderer, all, false);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], 23);
    EXPECT_EQ(all[1], 25);
    EXPECT_EQ(all[2], 212);
}

namespace
{
// The callbacks take no argument, so they leave their mark in a variable at namespace scope.
std::vector<char> s_InitializeCalls;
void InitializeFirst() { s_InitializeCalls.push_back('1'); }
void InitializeSecond() { s_InitializeCalls.push_back('2'); }
} // namespace

TEST(ClassRegistry, SecondCallbacksForOneIdAreReportedAndWin)
{
    const int probe = 319; // no class of the table
    // Created ahead of the first registration, so the check that this one logs nothing has
    // something to look at.
    LogCapture capture;
    RegisterClassCallbacks(probe, nullptr, &InitializeFirst, nullptr, nullptr);
    EXPECT_EQ(capture.All().find("already registered"), std::string::npos);
    RegisterClassCallbacks(probe, nullptr, &InitializeSecond, nullptr, nullptr);
    const std::string log = capture.All();
    const std::string expected = "ClassID: 319 is already registered. ClassID's have to be unique";
    ASSERT_NE(log.find(expected), std::string::npos) << log;
    // First and last occurrence at the same position mean the message appears exactly once.
    EXPECT_EQ(log.find(expected), log.rfind(expected)) << "reported once";

    s_InitializeCalls.clear();
    // Takes no id and may run callbacks of other classes as well, but only the two above write to
    // the vector. A lone '2' shows that the second registration replaced the first instead of
    // joining it.
    RunClassInitializeCallbacks();
    EXPECT_EQ(s_InitializeCalls, std::vector<char>{'2'});
    // The latest registration wins, so null callbacks here keep later runs from calling this
    // test's functions.
    RegisterClassCallbacks(probe, nullptr, nullptr, nullptr, nullptr);
}

// The opposite of the rule for callbacks: the first class registration stays. The refused one
// differs in base, name, factory and abstract flag, so a partial overwrite would show, and its
// name must not become searchable either.
TEST(ClassRegistry, ASecondRegistrationOfAClassKeepsTheFirst)
{
    RegisterObjectClass(kClassID_Transform, kClassID_GameObject, "NotTransform", 1, nullptr, true);
    const ClassRegistration* record = FindClassRegistration(kClassID_Transform);
    EXPECT_STREQ(record->name, "Transform");
    EXPECT_EQ(record->base->classID, kClassID_Component);
    EXPECT_NE(record->factory, nullptr);
    EXPECT_EQ(GetClassIDOfName("NotTransform"), -1);
}

// Ids of the class table and ids beyond it are looked up in different places: both must find
// what was registered and nothing else.
TEST(ClassRegistry, ClassesBeyondTheTableAreFoundLikeTheTablesOwn)
{
    const int beyond = kClassIDCount + 4000;
    RegisterObjectClass(beyond, kClassID_EditorExtension, "ProbeBeyondTheTable", 8, nullptr, true);
    // Besides the new id, the cases take an unused one close to it, the first id past the table, a
    // gap inside the table and a negative id.
    const struct
    {
        int id;
        const char* name; // null: nothing registered
    } cases[] = {{beyond, "ProbeBeyondTheTable"}, {beyond + 2, nullptr}, {kClassIDCount, nullptr},
                 {kClassID_Transform, "Transform"}, {7, nullptr}, {-1, nullptr}};
    for (const auto& c : cases)
    {
        const ClassRegistration* record = FindClassRegistration(c.id);
        if (c.name == nullptr)
        {
            EXPECT_EQ(record, nullptr) << c.id;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.id;
        EXPECT_STREQ(record->name, c.name);
        EXPECT_EQ(record->classID, c.id);
    }
    // Compares pointers: the base must be the very record the table lookup returns, not a copy of
    // it.
    EXPECT_EQ(FindClassRegistration(beyond)->base, FindClassRegistration(kClassID_EditorExtension));
}
