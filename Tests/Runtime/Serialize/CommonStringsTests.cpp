#include "Runtime/Serialize/CommonStrings.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include "Services/Memory/MemoryRouter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int kLabel = 210; // a custom label: its blocks are counted with the other custom ones

struct LabelBlocks
{
    int blocks = GetMemoryRouter()->LabelAllocationCount(kLabel);
    size_t bytes = GetMemoryRouter()->LabelUsedBytes(kLabel);
    int NewBlocks() const { return GetMemoryRouter()->LabelAllocationCount(kLabel) - blocks; }
    long NewBytes() const { return static_cast<long>(GetMemoryRouter()->LabelUsedBytes(kLabel) - bytes); }
};

bool Accounting() { return GetMemoryRouter()->Mode() == MemoryRouterMode::Direct; }
} // namespace

TEST(CommonStrings, TheBlockHoldsItsTextsAtFixedOffsets)
{
    const char* block = GetCommonStringBlock();
    struct Case
    {
        const char* text;
        size_t offset;
    } cases[] = {{"AABB", 0},      {"Array", 49},   {"Base", 55},   {"char", 81},
                 {"data", 106},    {"int", 224},    {"m_Name", 432}, {"PPtr<Object>", 641},
                 {"string", 848},  {"UInt8", 936},  {"vector", 989}, {"m_ScriptingClassIdentifier", 1023},
                 {"", 1050}};
    const CommonStringTable* table = GetCommonStringTable();
    ASSERT_NE(table, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(block + c.offset, c.text);
        const std::string copy = c.text; // a pointer outside the block
        EXPECT_EQ(table->Find(copy.c_str()), block + c.offset);
    }
    EXPECT_EQ(block[kCommonStringBlockSize - 1], '\0');
    EXPECT_EQ(block[kCommonStringBlockSize - 2], '\0');
}

TEST(CommonStrings, EveryTextIsInTheBucketOfItsHash)
{
    const CommonStringTable* table = GetCommonStringTable();
    size_t total = 0;
    for (int b = 0; b < kCommonStringBucketCount; ++b)
    {
        const auto& bucket = table->Bucket(b);
        total += bucket.size();
        EXPECT_EQ(bucket.capacity(), bucket.size());
        for (const CommonStringTable::Entry& entry : bucket)
        {
            EXPECT_EQ(entry.hash, CommonStringHash(entry.text));
            EXPECT_EQ(static_cast<int>(entry.hash % kCommonStringBucketCount), b);
        }
    }
    EXPECT_EQ(total, 100u);
}

TEST(CommonStrings, HashTakesBytesAsSigned)
{
    EXPECT_EQ(CommonStringHash(""), 0u);
    EXPECT_EQ(CommonStringHash("A"), 0x41u);
    EXPECT_EQ(CommonStringHash("AB"), 0x41u * 16 + 0x42u);
    // 0xFF counts as -1.
    EXPECT_EQ(CommonStringHash("\xff"), 0xFFFFFFFFu ^ 0xF0000000u ^ 0xF0u);
}

TEST(CommonStrings, FindAnswersForPointersTextsAndStrangers)
{
    const CommonStringTable* table = GetCommonStringTable();
    const char* inside = GetCommonStringBlock() + 3; // "B" of "AABB": not a text start, still inside
    EXPECT_EQ(table->Find(inside), inside);
    EXPECT_EQ(table->Find(nullptr), nullptr);
    EXPECT_EQ(table->Find("transform"), nullptr);
    EXPECT_EQ(table->Find("m_Nam"), nullptr);
    EXPECT_EQ(table->Find("m_Name "), nullptr);
}

TEST(SharedConstString, CommonTextsCostNothing)
{
    if (!Accounting())
        GTEST_SKIP() << "label accounting needs the sanitizer build's router";
    LabelBlocks before;
    {
        SharedConstString name;
        name.Assign("m_Name", kLabel);
        EXPECT_EQ(name.c_str(), GetCommonStringBlock() + 432);
        EXPECT_TRUE(name.IsCommon());
        SharedConstString copy(name);
        EXPECT_EQ(copy.c_str(), name.c_str());
        EXPECT_EQ(copy.RefCount(), 0);
        SharedConstString empty;
        empty.Assign("", kLabel);
        EXPECT_EQ(empty.c_str(), GetCommonStringBlock() + 1050);
        empty.SetEmpty();
        EXPECT_EQ(empty.c_str(), GetCommonStringBlock() + 1050);
    }
    EXPECT_EQ(before.NewBlocks(), 0);
    EXPECT_EQ(before.NewBytes(), 0);
}

TEST(SharedConstString, OtherTextsAreCountedCopies)
{
    if (!Accounting())
        GTEST_SKIP() << "label accounting needs the sanitizer build's router";
    LabelBlocks before;
    SharedConstString* name = new SharedConstString;
    name->Assign("Main Camera", kLabel);
    EXPECT_FALSE(name->IsCommon());
    EXPECT_STREQ(name->c_str(), "Main Camera");
    EXPECT_EQ(before.NewBlocks(), 1);
    EXPECT_EQ(before.NewBytes(), static_cast<long>(std::strlen("Main Camera") + 5));
    EXPECT_EQ(name->RefCount(), 1);
    EXPECT_EQ(name->MemoryLabelOf(), kLabel);
    uint32_t header;
    std::memcpy(&header, name->c_str() - 4, 4);
    EXPECT_EQ(header, (static_cast<uint32_t>(kLabel) << 16) | 1u);

    SharedConstString* copy = new SharedConstString(*name);
    EXPECT_EQ(copy->c_str(), name->c_str());
    EXPECT_EQ(name->RefCount(), 2);
    delete name;
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_EQ(before.NewBlocks(), 1);
    delete copy;
    EXPECT_EQ(before.NewBlocks(), 0);
    EXPECT_EQ(before.NewBytes(), 0);
}

TEST(SharedConstString, AssigningItsOwnTextKeepsIt)
{
    SharedConstString name;
    name.Assign("Player One", kLabel);
    name.Assign(name.c_str(), kLabel);
    EXPECT_STREQ(name.c_str(), "Player One");
    EXPECT_EQ(name.RefCount(), 1);
    SharedConstString& alias = name;
    name = alias;
    EXPECT_STREQ(name.c_str(), "Player One");
    EXPECT_EQ(name.RefCount(), 1);
}

TEST(SharedConstString, TheCountNeverReachesTheLabelBits)
{
    SharedConstString first;
    first.Assign("crowded", kLabel);
    std::vector<SharedConstString> handles(SharedConstString::kMaxRefCount - 1, first);
    EXPECT_EQ(first.RefCount(), 0xFFFF);
    SharedConstString one_more(first);
    EXPECT_NE(one_more.c_str(), first.c_str()) << "a full text is copied, not counted";
    EXPECT_STREQ(one_more.c_str(), "crowded");
    EXPECT_EQ(one_more.RefCount(), 1);
    EXPECT_EQ(one_more.MemoryLabelOf(), kLabel);
    EXPECT_EQ(first.RefCount(), 0xFFFF);
    EXPECT_EQ(first.MemoryLabelOf(), kLabel);
    handles.clear();
    EXPECT_EQ(first.RefCount(), 1);
}

TEST(SharedConstString, HandlesOfOneTextCopiedAndReleasedOnSeveralThreads)
{
    SharedConstString shared;
    shared.Assign("busy text", kLabel);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            std::vector<SharedConstString> mine;
            for (int round = 0; round < 50; ++round)
            {
                mine.assign(200, shared);
                mine.clear();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.RefCount(), 1);
    EXPECT_STREQ(shared.c_str(), "busy text");
}
