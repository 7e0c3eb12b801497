#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/InstanceIDTable.h"
#include "Tests/Runtime/Objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Never dereferenced: the map stores it and hands it back, and sends its whole range to the hash map.
Object* const kWide = reinterpret_cast<Object*>(uintptr_t(1) << 56 | 0x1000);

struct Insert
{
    InstanceID id;
    int object; // 0 or 1: one of two real objects; 2: kWide
    int classID; // < 0: asked of the object
};

// What a sequence of inserts left behind: each insert's answer, each id's object and class as the
// index tells them, and how the map's size, the pages in use and the spilled ranges moved.
struct Outcome
{
    std::vector<bool> inserted;
    std::vector<Object*> found;
    std::vector<uint32_t> classes;
    size_t added = 0;
    size_t pagesTaken = 0;
    size_t spilled = 0;
};

bool operator==(const Outcome& a, const Outcome& b)
{
    return a.inserted == b.inserted && a.found == b.found && a.classes == b.classes && a.added == b.added &&
           a.pagesTaken == b.pagesTaken && a.spilled == b.spilled;
}

void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << "added " << o.added << ", pages " << o.pagesTaken << ", spilled " << o.spilled << ", inserted";
    for (bool inserted : o.inserted)
        *out << ' ' << inserted;
    *out << ", classes";
    for (uint32_t classID : o.classes)
        *out << ' ' << classID;
}

// Runs the inserts through insertAll (under the lock), reads the outcome, then erases every id
// and checks that the map, its pages in use and its spilled ranges are back where they were: a
// range whose count is off keeps its page, or loses it early.
template <class InsertAll>
Outcome RunAndErase(const std::vector<Insert>& inserts, InsertAll insertAll)
{
    InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    const size_t size = map.size();
    const size_t pages = InstanceIDTable::PagesInUse();
    const size_t spilled = InstanceIDTable::SpilledRanges();
    Outcome outcome;
    LockInstanceIDToObjectMap();
    insertAll(map, inserts, outcome.inserted);
    outcome.added = map.size() - size;
    UnlockInstanceIDToObjectMap();
    outcome.pagesTaken = InstanceIDTable::PagesInUse() - pages;
    outcome.spilled = InstanceIDTable::SpilledRanges() - spilled;
    for (const Insert& insert : inserts)
    {
        outcome.found.push_back(FindLoadedObject(insert.id));
        outcome.classes.push_back(InstanceIDTable::Find(insert.id).classID);
    }

    std::vector<InstanceID> ids;
    for (const Insert& insert : inserts)
        ids.push_back(insert.id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    bool allFound = true;
    for (InstanceID id : ids)
    {
        LockInstanceIDToObjectMap();
        EXPECT_EQ(map.erase(id), 1u) << id;
        UnlockInstanceIDToObjectMap();
        // The ids not erased yet are still found, so no page left early.
        for (const Insert& insert : inserts)
            if (insert.id > id && allFound && FindLoadedObject(insert.id) == nullptr)
            {
                ADD_FAILURE() << insert.id << " lost after erasing " << id;
                allFound = false;
            }
    }
    EXPECT_EQ(map.size(), size);
    EXPECT_EQ(InstanceIDTable::PagesInUse(), pages);
    EXPECT_EQ(InstanceIDTable::SpilledRanges(), spilled);
    return outcome;
}
} // namespace

// An inserter answers and leaves the map exactly as the map's own insert does, wherever the ids
// fall: one page, across pages either way, back and forth, odd and outside ids, present ids,
// classes the index cannot hold, and an address that sends its range to the hash map.
TEST(InstanceIDMapRunInserter, EntersWhatTheMapsOwnInsertEnters)
{
    EnsureObjectModel();
    constexpr InstanceID kBase = 21 << 20; // the first slot of a page
    Object* const objects[3] = {
        CreateObjectOfClass(kClassID_GameObject, kBase - 4096, kMemBaseObject, kCreateObjectDefault),
        CreateObjectOfClass(kClassID_Component, kBase - 4094, kMemBaseObject, kCreateObjectDefault), kWide};
    auto run = [](InstanceID from, int count, int step) {
        std::vector<Insert> inserts;
        for (int i = 0; i < count; ++i)
            inserts.push_back({from + step * i, i % 2, kClassID_Transform});
        return inserts;
    };
    const struct
    {
        const char* what;
        std::vector<Insert> inserts;
    } cases[] = {
        {"ascending in one page", run(kBase, 100, 2)},
        {"ascending across a page edge", run(kBase + 1024 - 40, 40, 2)},
        {"descending across a page edge", run(kBase + 1024 + 40, 41, -2)},
        {"back and forth between two pages",
         {{kBase, 0, 1}, {kBase + 1024, 1, 2}, {kBase + 2, 0, 3}, {kBase + 1026, 1, 4}, {kBase + 4, 1, 5}}},
        {"a present id keeps its first object",
         {{kBase, 0, 1}, {kBase + 2, 0, 1}, {kBase, 1, 2}, {kBase + 4, 1, 1}, {kBase + 2, 1, 3}}},
        {"odd, outside and far ids between a page's ids",
         {{kBase, 0, 1}, {kBase + 1, 1, 2}, {kBase + 2, 0, 3}, {0x7FFF0000, 1, 4}, {kBase + 4, 0, 5},
          {-(1 << 25) - 2, 1, 6}, {kBase + 6, 0, 7}, {1 << 25, 1, 8}, {kBase + 8, 0, 9}}},
        {"classes that do not fit or are not asked",
         {{kBase, 0, 0xFFFE}, {kBase + 2, 0, 0xFFFF}, {kBase + 4, 1, 0x12345}, {kBase + 6, 1, -1},
          {kBase + 8, 0, -7}, {kBase + 10, 1, kClassID_Transform}}},
        {"an address too wide sends the range to the hash map",
         {{kBase, 0, 1}, {kBase + 2, 1, 2}, {kBase + 4, 2, 3}, {kBase + 6, 0, 4}, {kBase + 1024, 1, 5}}},
        {"a range with no page yet, then its page",
         {{kBase + 4096, 0, 1}, {kBase + 4098, 1, 2}, {kBase + 4100, 0, 3}}},
    };
    auto ownInsert = [&](InstanceIDToObjectMap& map, const std::vector<Insert>& inserts, std::vector<bool>& answers) {
        for (const Insert& insert : inserts)
            answers.push_back(map.insert(insert.id, objects[insert.object], insert.classID));
    };
    auto runInserter = [&](InstanceIDToObjectMap& map, const std::vector<Insert>& inserts,
                           std::vector<bool>& answers) {
        InstanceIDToObjectMap::RunInserter inserter(map);
        for (const Insert& insert : inserts)
            answers.push_back(inserter.insert(insert.id, objects[insert.object], insert.classID));
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Outcome expected = RunAndErase(c.inserts, ownInsert);
        const Outcome got = RunAndErase(c.inserts, runInserter);
        EXPECT_EQ(got, expected);
        EXPECT_GT(expected.added, 0u);
    }
    DestroyObjectNow(objects[0]);
    DestroyObjectNow(objects[1]);
}

// Flush lets go of the page: a page emptied and taken by another range meanwhile is not written
// by the inserter's next insert.
TEST(InstanceIDMapRunInserter, AfterAFlushTheMapMayChangeUnderneath)
{
    EnsureObjectModel();
    constexpr InstanceID kBase = 23 << 20;
    constexpr InstanceID kOther = kBase + 8192;
    Object* object = CreateObjectOfClass(kClassID_GameObject, kBase - 4096, kMemBaseObject, kCreateObjectDefault);
    InstanceIDToObjectMap& map = *GetInstanceIDToObjectMap();
    const size_t size = map.size();
    LockInstanceIDToObjectMap();
    {
        InstanceIDToObjectMap::RunInserter inserter(map);
        for (InstanceID id = kBase; id < kBase + 10; id += 2)
            ASSERT_TRUE(inserter.insert(id, object, kClassID_GameObject));
        inserter.Flush();
        EXPECT_EQ(map.size(), size + 5);
        // The range empties and its page goes to the free list, where the next new range finds it.
        for (InstanceID id = kBase; id < kBase + 10; id += 2)
            ASSERT_EQ(map.erase(id), 1u);
        ASSERT_TRUE(map.insert(kOther, object, kClassID_Component));
        EXPECT_TRUE(inserter.insert(kBase + 12, object, kClassID_Transform));
    }
    EXPECT_EQ(map.size(), size + 2);
    UnlockInstanceIDToObjectMap();
    EXPECT_EQ(InstanceIDTable::Find(kOther).classID, static_cast<uint32_t>(kClassID_Component));
    EXPECT_EQ(InstanceIDTable::Find(kBase + 12).classID, static_cast<uint32_t>(kClassID_Transform));
    EXPECT_EQ(FindLoadedObject(kOther + 12), nullptr); // the slot kBase + 12 has in a reused page
    for (InstanceID id = kBase; id < kBase + 12; id += 2)
        EXPECT_EQ(FindLoadedObject(id), nullptr) << id;
    LockInstanceIDToObjectMap();
    EXPECT_EQ(map.erase(kOther), 1u);
    EXPECT_EQ(map.erase(kBase + 12), 1u);
    UnlockInstanceIDToObjectMap();
    DestroyObjectNow(object);
}
