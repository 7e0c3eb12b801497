#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/InstanceIDTable.h"
#include "Runtime/Objects/PPtr.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace
{
Object* MakeWithID(InstanceID id, int classID = kClassID_Component)
{
    return CreateObjectOfClass(classID, id, kMemBaseObject, kCreateObjectDefault);
}

// The direct index and the hash map must give one answer for every id.
void ExpectSameAnswerBothWays(InstanceID id, Object* expected)
{
    SCOPED_TRACE(id);
    EXPECT_EQ(FindLoadedObject(id), expected);
    EXPECT_EQ(FindLoadedObjectInHashMap(id), expected);
    EXPECT_EQ(static_cast<Object*>(PPtr<Object>(id)), expected);
}

// A transform whose reported class can change after it entered the map.
class Chameleon : public Transform
{
public:
    explicit Chameleon(int classID) : Transform(kMemBaseObject, kCreateObjectDefault), classID(classID) {}
    int ClassIDOfInstance() const override { return classID; }
    int classID;
};
} // namespace

TEST(InstanceIDTable, IdsAtTheEdgesOfTheDirectRangeAndBeyondAreFoundAndForgotten)
{
    constexpr InstanceID kEdge = 1 << 25;
    struct Case
    {
        const char* name;
        InstanceID id;
    } cases[] = {
        {"first slot of a page", 10240},
        {"last slot of a page", 10240 + 1022},
        {"negative, page edge", -10240 - 2},
        {"lowest direct id", -kEdge},
        {"highest direct id", kEdge - 2},
        {"just above the range", kEdge},
        {"just below the range", -kEdge - 2},
        {"far beyond", 0x7FFF0000},
        {"odd", 12345},
        {"odd negative", -20001},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectSameAnswerBothWays(c.id, nullptr);
        Object* object = MakeWithID(c.id);
        ASSERT_NE(object, nullptr);
        ExpectSameAnswerBothWays(c.id, object);
        // Neighbours that alias the id under a wrong shift or mask stay unknown.
        for (InstanceID other : {c.id + 1, c.id - 1, c.id + 2, c.id - 2, c.id ^ (1 << 10), c.id + 1024})
            if (other != c.id)
                ExpectSameAnswerBothWays(other, nullptr);
        DestroyObjectNow(object);
        ExpectSameAnswerBothWays(c.id, nullptr);
    }
}

TEST(InstanceIDTable, AnEmptiedPageIsReusedAndKeepsNoStaleObject)
{
    constexpr InstanceID kBase = 3 << 20; // start of a page of its own
    std::vector<Object*> first;
    for (int i = 0; i < 512; ++i)
        first.push_back(MakeWithID(kBase + 2 * i));
    const size_t held = InstanceIDTable::PagesHeld();
    for (Object* object : first)
        DestroyObjectNow(object);
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(FindLoadedObject(kBase + 2 * i), nullptr);

    // Another range takes the freed page instead of a new one; the old range stays empty.
    Object* later = MakeWithID(kBase + 4096);
    EXPECT_EQ(InstanceIDTable::PagesHeld(), held);
    ExpectSameAnswerBothWays(kBase + 4096, later);
    ExpectSameAnswerBothWays(kBase, nullptr);
    ExpectSameAnswerBothWays(kBase + 4096 - 1024, nullptr);
    for (int i = 1; i < 512; ++i) // the reused page's other slots held the first range's objects
        ASSERT_EQ(FindLoadedObject(kBase + 4096 + 2 * i), nullptr) << i;
    DestroyObjectNow(later);
}

TEST(InstanceIDTable, ScatteredIdsStayWithinThePageBudgetAndAreAllFound)
{
    // Each id alone in its page: beyond the budget the hash map answers for the range.
    constexpr int kCount = 3000;
    const size_t heldBefore = InstanceIDTable::PagesHeld();
    const size_t spilledBefore = InstanceIDTable::SpilledRanges();
    const size_t liveBefore = GetInstanceIDToObjectMap()->size();
    std::vector<Object*> made;
    for (int i = 0; i < kCount; ++i)
        made.push_back(MakeWithID(-(8 << 20) - 1024 * i));
    EXPECT_LE(InstanceIDTable::PagesHeld(), std::max({heldBefore, size_t(64), (liveBefore + kCount) / 16 + 1}));
    EXPECT_GT(InstanceIDTable::SpilledRanges(), spilledBefore);
    for (int i = 0; i < kCount; ++i)
    {
        ASSERT_EQ(FindLoadedObject(-(8 << 20) - 1024 * i), made[i]) << i;
        ASSERT_EQ(FindLoadedObject(-(8 << 20) - 1024 * i + 2), nullptr) << i;
    }
    for (Object* object : made)
        DestroyObjectNow(object);
    EXPECT_EQ(InstanceIDTable::SpilledRanges(), spilledBefore);
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(FindLoadedObject(-(8 << 20) - 1024 * i), nullptr) << i;
}

TEST(InstanceIDTable, TypedDereferenceChecksTheClassTheObjectReports)
{
    Object* component = MakeWithID(20002, kClassID_Component);
    Object* go = MakeWithID(20004, kClassID_GameObject);
    struct Case
    {
        InstanceID id;
        Object* asComponent;
        Object* asGameObject;
    } cases[] = {{20002, component, nullptr}, {20004, nullptr, go}, {20006, nullptr, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(static_cast<Component*>(PPtr<Component>(c.id)), c.asComponent);
        EXPECT_EQ(static_cast<GameObject*>(PPtr<GameObject>(c.id)), c.asGameObject);
    }
    DestroyObjectNow(component);
    DestroyObjectNow(go);

    // A refusal by the class recorded at entry is asked again of the object.
    void* memory = LabelAlloc(sizeof(Chameleon), kMemBaseObject, 0, 16, __FILE__, __LINE__);
    Chameleon* chameleon = new (memory) Chameleon(kClassID_Component);
    Object::AssignNewInstanceID(chameleon);
    const PPtr<Transform> asTransform(chameleon->GetInstanceID());
    EXPECT_EQ(static_cast<Transform*>(asTransform), nullptr);
    chameleon->classID = kClassID_Transform;
    EXPECT_EQ(static_cast<Object*>(static_cast<Transform*>(asTransform)), chameleon);
    DestroyObjectNow(chameleon);
}

// Loading threads enter objects under the lock while the main thread looks them up without it.
TEST(InstanceIDTable, LookupsWithoutTheLockSeeWholeObjectsWhileOtherThreadsAddThem)
{
    constexpr int kThreads = 3;
    constexpr int kPerThread = 2000;
    std::vector<Object*> made(kThreads * kPerThread, nullptr);
    std::atomic<int> published[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
            {
                made[t * kPerThread + i] = MakeWithID(10000000 + 2 * (t * kPerThread + i));
                published[t].store(i + 1, std::memory_order_release);
            }
        });
    int mismatches = 0;
    for (bool done = false; !done;)
    {
        done = true;
        for (int t = 0; t < kThreads; ++t)
        {
            const int count = published[t].load(std::memory_order_acquire);
            done = done && count == kPerThread;
            for (int i = 0; i < count; ++i)
            {
                Object* object = made[t * kPerThread + i];
                if (FindLoadedObject(object->GetInstanceID()) != object || object->GetClassID() != kClassID_Component)
                    ++mismatches;
            }
            // Ids not yet published are either absent or complete.
            const InstanceID next = 10000000 + 2 * (t * kPerThread + count);
            if (Object* early = FindLoadedObject(next); early != nullptr && early->GetInstanceID() != next)
                ++mismatches;
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, 0);
    for (Object* object : made)
        DestroyObjectNow(object);
}

namespace
{
// What walking the whole map finds for each id of the list (null when not listed), and the
// number of entries the walk saw.
std::vector<Object*> WalkTheMap(const std::vector<InstanceID>& ids, size_t* walked)
{
    std::vector<Object*> seen(ids.size(), nullptr);
    *walked = 0;
    LockInstanceIDToObjectMap();
    const InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        ++*walked;
        const auto at = std::find(ids.begin(), ids.end(), it->first);
        if (at != ids.end())
        {
            EXPECT_EQ(seen[at - ids.begin()], nullptr) << "listed twice: " << it->first;
            seen[at - ids.begin()] = it->second;
        }
    }
    UnlockInstanceIDToObjectMap();
    return seen;
}
} // namespace

// The map's size, its walk and its lookup by iterator agree for ids the index holds, odd and
// far ids, and ids of ranges that got no page, also after some leave (pages in use reordered).
TEST(InstanceIDTable, TheWholeMapIsWalkedOnceWhereverEachIdLives)
{
    std::vector<InstanceID> ids;
    for (int i = 0; i < 600; ++i) // two pages, the second partly filled
        ids.push_back((5 << 20) + 2 * i);
    ids.insert(ids.end(), {(6 << 20) + 2, -(6 << 20), 777, -333, 0x7FFF0000, -0x7FFF0000});
    for (int i = 0; i < 2000; ++i) // scattered: past the page budget some ranges spill
        ids.push_back((9 << 20) + 1024 * i);

    const size_t before = GetInstanceIDToObjectMap()->size();
    std::vector<Object*> made;
    for (InstanceID id : ids)
        made.push_back(MakeWithID(id));
    ASSERT_GT(InstanceIDTable::SpilledRanges(), 0u);
    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), before + ids.size());

    size_t walked = 0;
    EXPECT_EQ(WalkTheMap(ids, &walked), made);
    EXPECT_EQ(walked, before + ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto found = GetInstanceIDToObjectMap()->Find(ids[i]);
        ASSERT_NE(found, GetInstanceIDToObjectMap()->end()) << ids[i];
        ASSERT_EQ(found->first, ids[i]);
        ASSERT_EQ(found->second, made[i]);
    }
    EXPECT_EQ(GetInstanceIDToObjectMap()->Find((5 << 20) + 1200), GetInstanceIDToObjectMap()->end());

    // Every third object leaves: the first page empties partly, the second whole ranges.
    for (size_t i = 0; i < ids.size(); i += 3)
    {
        DestroyObjectNow(made[i]);
        made[i] = nullptr;
    }
    for (int i = 0; i < 256; ++i) // and the whole first page
        if (made[i] != nullptr)
        {
            DestroyObjectNow(made[i]);
            made[i] = nullptr;
        }
    size_t left = 0;
    for (Object* object : made)
        left += object != nullptr;
    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), before + left);
    EXPECT_EQ(WalkTheMap(ids, &walked), made);
    EXPECT_EQ(walked, before + left);
    for (Object* object : made)
        DestroyObjectNow(object);
    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), before);
}

// An address with bits above 48 (no room for the class beside it) moves its whole range to the
// hash map, taking the objects already in the range's page along; the range has a page again
// once it has emptied.
TEST(InstanceIDTable, AnAddressTooWideMovesItsRangeToTheHashMap)
{
    constexpr InstanceID kBase = 13 << 20;
    std::vector<Object*> made;
    for (int i = 0; i < 10; ++i)
        made.push_back(MakeWithID(kBase + 2 * i));
    const size_t spilledBefore = InstanceIDTable::SpilledRanges();
    const size_t before = GetInstanceIDToObjectMap()->size();

    // Never dereferenced: the map stores it and hands it back.
    Object* wide = reinterpret_cast<Object*>(uintptr_t(1) << 56 | 0x1000);
    LockInstanceIDToObjectMap();
    EXPECT_TRUE(GetInstanceIDToObjectMap()->insert(kBase + 100, wide));
    EXPECT_FALSE(GetInstanceIDToObjectMap()->insert(kBase + 2, wide)); // present: the first stays
    UnlockInstanceIDToObjectMap();
    EXPECT_EQ(InstanceIDTable::SpilledRanges(), spilledBefore + 1);
    EXPECT_EQ(GetInstanceIDToObjectMap()->size(), before + 1);
    EXPECT_EQ(FindLoadedObject(kBase + 100), wide);
    for (int i = 0; i < 10; ++i)
        ExpectSameAnswerBothWays(kBase + 2 * i, made[i]);
    ExpectSameAnswerBothWays(kBase + 20, nullptr);
    std::vector<InstanceID> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(kBase + 2 * i);
    ids.push_back(kBase + 100);
    size_t walked = 0;
    std::vector<Object*> expected = made;
    expected.push_back(wide);
    EXPECT_EQ(WalkTheMap(ids, &walked), expected);

    LockInstanceIDToObjectMap();
    EXPECT_EQ(GetInstanceIDToObjectMap()->erase(kBase + 100), 1u);
    EXPECT_EQ(GetInstanceIDToObjectMap()->erase(kBase + 100), 0u);
    UnlockInstanceIDToObjectMap();
    for (Object* object : made)
        DestroyObjectNow(object);
    EXPECT_EQ(InstanceIDTable::SpilledRanges(), spilledBefore);
    Object* again = MakeWithID(kBase);
    EXPECT_EQ(InstanceIDTable::Find(kBase).object, again); // answered by a page again
    DestroyObjectNow(again);
}

// The loading path enters objects with the class it asked already: a class that fits below the
// marker is kept as given, anything else is the marker, and an unasked class is asked of the
// object; an insert into a range the hash map answers for leaves the index untouched.
TEST(InstanceIDTable, AnInsertWithItsClassGivenKeepsWhatFitsAndSpilledRangesInTheHashMap)
{
    constexpr InstanceID kBase = 17 << 20;
    Object* object = MakeWithID(kBase, kClassID_GameObject);
    const struct
    {
        int given;
        uint32_t kept;
    } cases[] = {
        {kClassID_Transform, kClassID_Transform},
        {0xFFFE, 0xFFFE},
        {0xFFFF, InstanceIDTable::kNoClass},
        {0x12345, InstanceIDTable::kNoClass},
        {-1, kClassID_GameObject},
    };
    InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    InstanceID id = kBase;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        id += 2;
        LockInstanceIDToObjectMap();
        EXPECT_TRUE(map.insert(id, object, c.given));
        EXPECT_FALSE(map.insert(id, object, kClassID_Component)); // present: the first stays
        UnlockInstanceIDToObjectMap();
        const InstanceIDTable::Lookup lookup = InstanceIDTable::Find(id);
        EXPECT_EQ(lookup.object, object);
        EXPECT_EQ(lookup.classID, c.kept);
    }

    // The range spills (an address too wide for its class); a later insert with a class goes to
    // the hash map, and the spilled marker's slots stay empty for every other spilled range.
    Object* wide = reinterpret_cast<Object*>(uintptr_t(1) << 56 | 0x1000);
    constexpr InstanceID kSpilled = 19 << 20;
    LockInstanceIDToObjectMap();
    EXPECT_TRUE(map.insert(kSpilled, wide));
    EXPECT_TRUE(map.insert(kSpilled + 2, object, kClassID_GameObject));
    UnlockInstanceIDToObjectMap();
    EXPECT_FALSE(InstanceIDTable::Find(kSpilled + 2).known);
    EXPECT_EQ(FindLoadedObject(kSpilled + 2), object);
    EXPECT_EQ(FindLoadedObject(kSpilled + 4), nullptr);

    LockInstanceIDToObjectMap();
    for (InstanceID entered = kBase + 2; entered <= id; entered += 2)
        EXPECT_EQ(map.erase(entered), 1u);
    EXPECT_EQ(map.erase(kSpilled), 1u);
    EXPECT_EQ(map.erase(kSpilled + 2), 1u);
    UnlockInstanceIDToObjectMap();
    DestroyObjectNow(object);
}
