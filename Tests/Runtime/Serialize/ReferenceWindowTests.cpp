// A streamed reader given a window of the file's own objects works those references out itself;
// every other reference, and every one without a window, still goes to the hooks.

#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct References
{
    int8_t lead = 0; // puts one reference across the reader's 256-byte block boundary
    std::vector<PPtr<Object>> targets;
    static const char* GetTypeString() { return "References"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(lead, "m_Lead", 0);
        transfer.Transfer(targets, "m_Targets", 0);
    }
};

std::vector<LocalSerializedObjectIdentifier> s_Asked;

// The hooks' answer below: none of a window's answers here, and different for each case.
InstanceID HookAnswer(const LocalSerializedObjectIdentifier& local)
{
    return static_cast<InstanceID>(-(local.m_FileID * 100000 + local.m_PathID % 100000) - 1);
}
InstanceID AnswerAndNote(const LocalSerializedObjectIdentifier& local)
{
    s_Asked.push_back(local);
    return HookAnswer(local);
}

// Replaces the reference hooks for its scope with ones that note what they are asked.
class NotingHooks
{
public:
    NotingHooks() : m_Previous(g_ObjectReferenceHooks)
    {
        s_Asked.clear();
        SetObjectReferenceHooks({m_Previous.classNameOfID, m_Previous.instanceIDToLocalIdentifier, &AnswerAndNote});
    }
    ~NotingHooks() { SetObjectReferenceHooks(m_Previous); }
    NotingHooks(const NotingHooks&) = delete;
    NotingHooks& operator=(const NotingHooks&) = delete;

private:
    ObjectReferenceHooks m_Previous;
};

dynamic_array<uint8_t> StoredReferences(const std::vector<LocalSerializedObjectIdentifier>& references)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    auto append = [&bytes](const void* data, size_t size) {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(from[i]);
    };
    const int8_t lead = 7;
    append(&lead, 1);
    const int32_t count = static_cast<int32_t>(references.size());
    append(&count, 4);
    for (const LocalSerializedObjectIdentifier& local : references)
    {
        append(&local.m_FileID, 4);
        append(&local.m_PathID, 8);
    }
    return bytes;
}

bool SameIdentifier(const LocalSerializedObjectIdentifier& a, const LocalSerializedObjectIdentifier& b)
{
    return a.m_FileID == b.m_FileID && a.m_PathID == b.m_PathID;
}

TEST(ReferenceWindow, OnlyTheFilesOwnObjectsInsideTheWindowSkipTheHooks)
{
    const LocalIdentifierWindow window{5, 1000};
    struct Case
    {
        LocalSerializedObjectIdentifier local;
        bool inWindow;
    };
    std::vector<Case> cases = {
        {{0, 1}, true},          // the first of the window
        {{0, 5}, true},          // its last
        {{0, 0}, false},         // no object
        {{0, 6}, false},         // one past the window
        {{0, -1}, false},        // negative
        {{0, INT64_MIN}, false}, // wraps round to the window if the test is signed
        {{1, 3}, false},         // another file's object with an id inside the window
        {{-1, 2}, false},
    };
    // Filler up to the one that crosses the block boundary (bytes 245 to 256), which is in the
    // window, then one more of each kind after it.
    while (cases.size() < 20)
        cases.push_back({{0, static_cast<int64_t>(cases.size() % 5) + 1}, true});
    cases.push_back({{0, 4}, true});
    cases.push_back({{2, 4}, false});
    cases.push_back({{0, 2}, true});
    std::vector<LocalSerializedObjectIdentifier> stored;
    for (const Case& c : cases)
        stored.push_back(c.local);
    const dynamic_array<uint8_t> bytes = StoredReferences(stored);
    ASSERT_LT(1 + 4 + 20 * 12, 256);
    ASSERT_GT(1 + 4 + 21 * 12, 256);

    for (const bool withWindow : {true, false})
    {
        SCOPED_TRACE(withWindow ? "with a window" : "without one");
        NotingHooks hooks;
        MemoryCacheReader source(bytes);
        DirectReadSerializer reader(kFileReferences);
        if (withWindow)
            reader.SetReferenceWindow(window);
        reader.GetCachedReader().Init(&source, 0, bytes.size());
        References read;
        reader.TransferRoot(read, References::GetTypeString());
        EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
        EXPECT_FALSE(reader.GetCachedReader().HasFailed());

        ASSERT_EQ(read.targets.size(), cases.size());
        std::vector<LocalSerializedObjectIdentifier> expectAsked;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            SCOPED_TRACE(i);
            const LocalSerializedObjectIdentifier& local = cases[i].local;
            const bool worked = withWindow && cases[i].inWindow;
            EXPECT_EQ(read.targets[i].GetInstanceID(),
                      worked ? static_cast<InstanceID>(window.base + 2 * local.m_PathID) : HookAnswer(local));
            if (!worked)
                expectAsked.push_back(local);
        }
        ASSERT_EQ(s_Asked.size(), expectAsked.size());
        for (size_t i = 0; i < expectAsked.size(); ++i)
            EXPECT_TRUE(SameIdentifier(s_Asked[i], expectAsked[i])) << i;
    }
}

// The window applies only where references are translated at all, and a reference cut off by the
// object's end reads as no object, which the hooks answer, not the window.
TEST(ReferenceWindow, ReadsWithoutFileReferencesAndCutReferencesIgnoreIt)
{
    const dynamic_array<uint8_t> bytes = StoredReferences({{0, 3}, {0, 4}});
    struct Case
    {
        const char* what;
        uint32_t options;
        size_t rangeSize;
        std::vector<InstanceID> expected;
        size_t asked;
    };
    const Case cases[] = {
        {"no file references", 0, bytes.size(), {0, 0}, 0},
        {"second cut off", kFileReferences, bytes.size() - 1, {106, HookAnswer({0, 0})}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        NotingHooks hooks;
        MemoryCacheReader source(bytes);
        DirectReadSerializer reader(c.options);
        reader.SetReferenceWindow(LocalIdentifierWindow{10, 100});
        reader.GetCachedReader().Init(&source, 0, c.rangeSize);
        References read;
        reader.TransferRoot(read, References::GetTypeString());
        reader.GetCachedReader().End();
        std::vector<InstanceID> ids;
        for (const PPtr<Object>& target : read.targets)
            ids.push_back(target.GetInstanceID());
        EXPECT_EQ(ids, c.expected);
        EXPECT_EQ(s_Asked.size(), c.asked);
        EXPECT_EQ(log.All().find("corrupted") != std::string::npos, c.rangeSize < bytes.size()) << log.All();
    }
}

// Hooks set without a window offer none: nothing may bypass them.
TEST(ReferenceWindow, HooksWithoutAWindowOfferNone)
{
    NotingHooks hooks;
    const LocalIdentifierWindow window = TransferLocalIdentifierWindow();
    EXPECT_EQ(window.count, 0u);
}
} // namespace
