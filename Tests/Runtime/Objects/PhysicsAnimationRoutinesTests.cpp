#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"

#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
template <typename T>
dynamic_array<T> ArrayOf(std::initializer_list<T> values)
{
    dynamic_array<T> array;
    for (const T& value : values)
        array.push_back(value);
    return array;
}

template <typename T>
std::vector<T> VectorOf(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

WeldAttribute Attribute(float compared, uint32_t ignored, uint32_t exact)
{
    return WeldAttribute{compared, {ignored, ignored, ignored}, {exact, 0, 0, exact}};
}
} // namespace

TEST(StripToTriangleList, SkipsDegenerateTrianglesAndAlternatesWinding)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> strip;
        std::vector<uint16_t> list;
    };
    const Case cases[] = {
        {"empty", {}, {}},
        {"two indices", {0, 1}, {}},
        {"one triangle", {5, 6, 7}, {5, 6, 7}},
        {"joined strips", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {"plain strip", {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {"first and third equal, odd winding", {1, 2, 1, 3}, {1, 2, 3}},
        {"all degenerate", {4, 4, 4, 4}, {}},
    };
    for (const Case& c : cases)
    {
        const int count = static_cast<int>(c.strip.size());
        const int triangles = CountStripTriangles(c.strip.data(), count);
        ASSERT_EQ(static_cast<size_t>(3 * triangles), c.list.size()) << c.name;
        std::vector<uint16_t> out(c.list.size() + 1, 0xBEEF);
        StripToTriangleList(c.strip.data(), count, out.data());
        EXPECT_EQ(out.back(), 0xBEEF) << c.name << ": wrote past the triangles";
        out.pop_back();
        EXPECT_EQ(out, c.list) << c.name;
    }
}

TEST(WeldVertices, MergesEqualPositions)
{
    dynamic_array<Vector3f> positions = ArrayOf<Vector3f>({{0, 1, 0}, {2, 0, 0}, {0, 1, 0}});
    dynamic_array<uint16_t> indices = ArrayOf<uint16_t>({0, 1, 2});
    dynamic_array<int> remap;
    ASSERT_TRUE(WeldVerticesNoAttributes(positions, indices, remap));
    ASSERT_EQ(positions.size(), 2u);
    EXPECT_EQ(positions[0].y, 1.0f);
    EXPECT_EQ(positions[1].x, 2.0f);
    EXPECT_EQ(VectorOf(remap), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(VectorOf(indices), (std::vector<uint16_t>{0, 1, 0}));
}

TEST(WeldVertices, NothingEqualLeavesEverything)
{
    // -0 and +0 compare equal as floats, so they weld; 1 and its neighbour do not.
    dynamic_array<Vector3f> positions = ArrayOf<Vector3f>({{1, 0, 0}, {std::nextafter(1.0f, 2.0f), 0, 0}, {0, 0, 5}});
    dynamic_array<uint16_t> indices = ArrayOf<uint16_t>({2, 1, 0});
    dynamic_array<int> remap;
    EXPECT_FALSE(WeldVerticesNoAttributes(positions, indices, remap));
    EXPECT_EQ(positions.size(), 3u);
    EXPECT_EQ(VectorOf(indices), (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(VectorOf(remap), (std::vector<int>{0, 1, 2}));
}

TEST(WeldVertices, AttributesDecideWhetherEqualPositionsMerge)
{
    const WeldAttribute base = Attribute(0.5f, 7, 3);
    struct Case
    {
        const char* name;
        WeldAttribute other;
        bool welds;
    };
    const Case cases[] = {
        {"identical", base, true},
        {"first word within 1e-6", Attribute(0.5f + 5e-7f, 7, 3), true},
        {"ignored words differ", Attribute(0.5f, 9, 3), true},
        {"first word too far", Attribute(0.5f + 1e-5f, 7, 3), false},
        {"exact words differ", Attribute(0.5f, 7, 4), false},
    };
    for (const Case& c : cases)
    {
        dynamic_array<Vector3f> positions = ArrayOf<Vector3f>({{1, 2, 3}, {1, 2, 3}});
        dynamic_array<WeldAttribute> attributes = ArrayOf<WeldAttribute>({base, c.other});
        dynamic_array<uint16_t> indices = ArrayOf<uint16_t>({1, 0});
        dynamic_array<int> remap;
        EXPECT_EQ(WeldVertices(positions, attributes, indices, remap), c.welds) << c.name;
        EXPECT_EQ(attributes.size(), c.welds ? 1u : 2u) << c.name;
        EXPECT_EQ(VectorOf(indices), c.welds ? (std::vector<uint16_t>{0, 0}) : (std::vector<uint16_t>{1, 0})) << c.name;
    }
}

TEST(WeldVertices, ManyVerticesKeepFirstOccurrenceOrder)
{
    // 300 vertices repeating a ring of 100 positions: long bucket chains, three copies each.
    dynamic_array<Vector3f> positions;
    dynamic_array<uint16_t> indices;
    for (int i = 0; i < 300; ++i)
    {
        positions.push_back(Vector3f(float(i % 100), 0.25f * float(i % 100), -1.0f));
        indices.push_back(static_cast<uint16_t>(299 - i));
    }
    dynamic_array<int> remap;
    ASSERT_TRUE(WeldVerticesNoAttributes(positions, indices, remap));
    ASSERT_EQ(positions.size(), 100u);
    for (int i = 0; i < 300; ++i)
    {
        EXPECT_EQ(remap[static_cast<size_t>(i)], i % 100);
        EXPECT_EQ(indices[static_cast<size_t>(i)], (299 - i) % 100);
    }
    for (int u = 0; u < 100; ++u)
        EXPECT_EQ(positions[static_cast<size_t>(u)].x, float(u));
}

TEST(WeldVertices, RefusesBadInput)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> indices;
        size_t attributeCount;
    };
    const Case cases[] = {
        {"index past the vertices", {0, 3}, 0},
        {"attributes of the wrong count", {0, 1}, 1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        dynamic_array<Vector3f> positions = ArrayOf<Vector3f>({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}});
        dynamic_array<WeldAttribute> attributes;
        for (size_t i = 0; i < c.attributeCount; ++i)
            attributes.push_back(Attribute(0, 0, 0));
        dynamic_array<uint16_t> indices;
        for (uint16_t index : c.indices)
            indices.push_back(index);
        dynamic_array<int> remap;
        EXPECT_FALSE(WeldVertices(positions, attributes, indices, remap)) << c.name;
        EXPECT_EQ(positions.size(), 3u) << c.name;
        EXPECT_EQ(VectorOf(indices), c.indices) << c.name;
        EXPECT_NE(log.All().find("WeldVertices"), std::string::npos) << c.name;
    }
}

namespace
{
// Every entry's partner names it back at the recorded position.
void ExpectConsistent(const MutualLinkList& list)
{
    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const MutualLinkEntry& entry = list.entries[i];
        if (entry.partnerIndex == -1)
        {
            EXPECT_EQ(entry.partner.single->target, &list);
            EXPECT_EQ(entry.partner.single->index, static_cast<int32_t>(i));
        }
        else
        {
            const MutualLinkList& partner = *entry.partner.list;
            ASSERT_LT(static_cast<size_t>(entry.partnerIndex), partner.entries.size());
            const MutualLinkEntry& back = partner.entries[static_cast<size_t>(entry.partnerIndex)];
            EXPECT_EQ(back.partner.list, &list);
            EXPECT_EQ(back.partnerIndex, static_cast<int32_t>(i));
        }
    }
}
} // namespace

TEST(MutualLinkList, OneWayLinksMoveAndRenumber)
{
    MutualLinkList a, b;
    SingleLink s1, s2, s3;
    LinkOneWay(a, s1);
    LinkOneWay(a, s2);
    LinkOneWay(a, s3);
    EXPECT_EQ(s3.index, 2);
    // Relinking s1 to b removes it from a: s3 moves into its place.
    LinkOneWay(b, s1);
    EXPECT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(s3.index, 0);
    EXPECT_EQ(s1.target, &b);
    EXPECT_EQ(s1.index, 0);
    ExpectConsistent(a);
    ExpectConsistent(b);
    UnlinkOneWay(s2);
    EXPECT_EQ(s2.target, nullptr);
    EXPECT_EQ(s2.index, -1);
    UnlinkOneWay(s2);
    EXPECT_EQ(a.entries.size(), 1u);
    ExpectConsistent(a);
}

TEST(MutualLinkList, RemovingMovesTheLastEntryOfAListPartner)
{
    MutualLinkList a, b, c;
    LinkBothWays(a, b);
    LinkBothWays(a, c);
    LinkBothWays(b, c);
    ASSERT_EQ(a.entries.size(), 2u);
    EXPECT_EQ(a.entries[1].partnerIndex, 0);
    ExpectConsistent(a);
    ExpectConsistent(b);
    ExpectConsistent(c);
    // Dropping a's link to b moves a's link to c into slot 0; c's entry must follow.
    RemoveLinkEntry(b, a.entries[0].partnerIndex);
    RemoveLinkEntry(a, 0);
    EXPECT_EQ(a.entries.size(), 1u);
    EXPECT_EQ(a.entries[0].partner.list, &c);
    ExpectConsistent(a);
    ExpectConsistent(b);
    ExpectConsistent(c);
}

TEST(MutualLinkList, ClearLinksReleasesEveryPartner)
{
    MutualLinkList a, b, c;
    SingleLink s;
    LinkBothWays(b, c);
    LinkBothWays(a, b);
    LinkOneWay(a, s);
    LinkBothWays(a, c);
    LinkBothWays(a, b); // a second link to the same partner
    ClearLinks(a);
    EXPECT_TRUE(a.entries.empty());
    EXPECT_EQ(s.target, nullptr);
    EXPECT_EQ(s.index, -1);
    ASSERT_EQ(b.entries.size(), 1u);
    ASSERT_EQ(c.entries.size(), 1u);
    EXPECT_EQ(b.entries[0].partner.list, &c);
    ExpectConsistent(b);
    ExpectConsistent(c);
}
