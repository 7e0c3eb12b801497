/*
 * Pins two name tables, the known values and the generic bindings, to fixed indices and to CRC-32
 * hashes of the names. Spot checks cover single entries, while uniqueness, a digest and the sort
 * order cover the whole binding table. Lookup by hash uses a second, sorted array whose entries
 * point back to the name indices.
 */
#include "Runtime/Animation/Movanto/KnownValues.h"
#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <set>
#include <string>
#include <thread>

using namespace movanto;

TEST(KnownValues, IdsAreTheCrcOfTheNames)
{
    struct Case
    {
        int index;
        const char* name;
    };
    const Case cases[] = {{0, "T"}, {15, "Value"}, {43, "GravityWeight"}, {67, "LeftFoot.WeightT"}, {102, "DynamicCurve"}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(KnownValueId(c.index), ZlibCrc(c.name)) << c.name;
        EXPECT_STREQ(KnownValueNames()[c.index].name, c.name);
    }
    // Concurrent first callers all get the one table.
    const KnownValueName* seen[4] = {};
    std::thread threads[4];
    // Each thread writes only its own slot and takes i by value, since the loop goes on changing
    // i. The joins must come before the slots are read.
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&seen, i] { seen[i] = KnownValueNames(); });
    for (std::thread& t : threads)
        t.join();
    for (const KnownValueName* table : seen)
    {
        EXPECT_EQ(table, KnownValueNames());
        EXPECT_EQ(table[101].hash, ZlibCrc("ScaleZ"));
    }
}

TEST(GenericBindings, NamesInTheirOrder)
{
    const GenericBindingTable& table = GenericBindings();
    struct Case
    {
        int index;
        const char* name;
    };
    // Blocks start at 0 (motion), 7 (root), 14 (four goals of 7), 42 (muscles), 94 (two hands of
    // 20) and 134 (translations of 3). RightFootQ.w is 14 + 7 + 6 = 27.
    const Case cases[] = {
        {0, "MotionT.x"},         {6, "MotionQ.w"},
        {7, "RootT.x"},           {13, "RootQ.w"},
        {14, "LeftFootT.x"},      {20, "LeftFootQ.w"},
        {27, "RightFootQ.w"},     {30, "LeftHandT.z"},  {41, "RightHandQ.w"},
        {42, "Spine Front-Back"}, {93, "Right Hand In-Out"},
        {94, "LeftHand.Thumb.1 Stretched"}, {95, "LeftHand.Thumb.Spread"},
        {99, "LeftHand.Index.Spread"},      {113, "LeftHand.Little.3 Stretched"},
        {114, "RightHand.Thumb.1 Stretched"}, {133, "RightHand.Little.3 Stretched"},
        {134, "SpineTDOF.x"},     {140, "NeckTDOF.x"},
        {143, "LeftUpperLegTDOF.x"}, {154, "RightShoulderTDOF.z"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(table.names[c.index], c.name) << "index " << c.index;

    std::set<std::string> distinct;
    for (const auto& name : table.names)
    {
        EXPECT_GT(std::strlen(name), 0u);
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kGenericBindingCount));

    // All 155 ids at once: the CRC-32 over the ids in index order, little-endian.
    uLong digest = crc32(0L, Z_NULL, 0);
    for (const auto& name : table.names)
    {
        const uint32_t id = ZlibCrc(name);
        // Shifts fix the byte order whatever the host's. Each call extends the digest so far, so
        // the order of the names counts too.
        const unsigned char bytes[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
        digest = crc32(digest, bytes, 4);
    }
    EXPECT_EQ(static_cast<uint32_t>(digest), 0xAA72F8E5u) << std::hex << digest;
}

TEST(GenericBindings, SortedByHashForLookup)
{
    const GenericBindingTable& table = GenericBindings();
    std::set<uint32_t> indices;
    for (int i = 0; i < kGenericBindingCount; ++i)
    {
        const NameHashPair& pair = table.sorted[i];
        // Fatal, because the index subscripts names below.
        ASSERT_LT(pair.index, static_cast<uint32_t>(kGenericBindingCount));
        indices.insert(pair.index);
        EXPECT_EQ(pair.hash, ZlibCrc(table.names[pair.index]));
        if (i > 0)
        {
            EXPECT_LE(table.sorted[i - 1].hash, pair.hash);
        }
    }
    // As many distinct indices as entries, all in range, means each binding appears exactly once.
    EXPECT_EQ(indices.size(), static_cast<size_t>(kGenericBindingCount));
    EXPECT_EQ(FindGenericBinding(ZlibCrc("RootQ.w")), 13);
    // The right hand starts at 114; Ring is the fourth finger of four values each (3 * 4 = 12) and
    // Spread its second value, so 12 + 1 = 13.
    EXPECT_EQ(FindGenericBinding(ZlibCrc("RightHand.Ring.Spread")), 114 + 13);
    EXPECT_EQ(FindGenericBinding(ZlibCrc("Root.x")), -1);
    // Hashes compare unsigned: taken as signed, 0x80000000 would fall below 1. The index takes no
    // part, so equal hashes are not less than each other.
    EXPECT_TRUE(CompareNameHashes(NameHashPair{9, 1}, NameHashPair{0, 0x80000000u}));
    EXPECT_FALSE(CompareNameHashes(NameHashPair{0, 5}, NameHashPair{1, 5}));
}
