/*
 * Checks type trees obtained in three ways: generated by running a record's Transfer body,
 * assembled node by node, and read from bytes. Sample, TreeHolder and Scripted supply the bodies,
 * and Find then looks up nodes by dotted path so that flags, sizes, indices and byte offsets can
 * be compared with worked-out values. Sample also feeds the comparison test and the flat round
 * trip, where a tree is written to a blob and read back. The recursive byte form has no writer
 * here, so PutNode builds it by hand, parent first and children after it.
 */
#include "Services/Math/Color.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Two four-byte fields, which give the record's node a size of 8. Field b passes a flag of its own
// while a passes none, so inherited and own flags can be told apart: below a parent flagged 0x10,
// a ends with 0x10 and b with 0x1010.
struct Inner
{
    int32_t a = 0;
    float b = 0;
    static const char* GetTypeString() { return "Inner"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a", 0);
        transfer.Transfer(b, "b", 0x1000);
    }
};

// A body that aligns after a string, with a record, an array and fields of its own flags.
struct Sample
{
    std::string name;
    int16_t after = 0;
    Inner inner;
    dynamic_array<float> values{kMemSerialization};
    uint8_t flag = 0;
    static const char* GetTypeString() { return "Sample"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(name, "m_Name", 0);
        // Works on the node transferred last, m_Name, and not on the one that follows: m_After is
        // expected to keep a meta flag of 0.
        transfer.Align();
        transfer.Transfer(after, "m_After", 0);
        transfer.Transfer(inner, "m_Inner", 0x10);
        transfer.Transfer(values, "m_Values", 0);
        // This field and Inner::b are the two that pass 0x1000, and they are the ones that lose
        // their index under kUnindexedFlaggedFields.
        transfer.Transfer(flag, "m_Flag", 0x1000);
    }
};

// Looks a node up from the root. A missing path is reported with its text but does not end the
// test, because the fatal gtest assertions cannot be used in a function that returns a value; the
// null iterator is still returned.
TypeTreeIterator Find(const TypeTree& tree, const char* path)
{
    TypeTreeIterator it = tree.Root().FindChildByPath(path);
    EXPECT_FALSE(it.IsNull()) << path;
    return it;
}

// An interned string is named by an offset. With the top bit set it counts into the common block,
// without it into the tree's own buffer; GetString accepts both kinds.
TEST(TypeTree, InternUsesTheCommonBlockOrTheTreeBuffer)
{
    TypeTree tree;
    EXPECT_EQ(tree.InternString("float"), 0x800000A1u);
    EXPECT_EQ(tree.InternString("m_Script"), 0x80000000u | 495u);
    EXPECT_EQ(tree.InternString("m_ScriptingClassIdentifier"), 0x80000000u | 1023u);
    EXPECT_EQ(tree.InternString(""), 0x80000000u | 1050u);
    // Strings found in the common block add nothing to the tree's own buffer.
    EXPECT_TRUE(tree.StringBuffer().empty());
    EXPECT_EQ(tree.InternString("m_Speed"), 0u);
    EXPECT_EQ(tree.InternString("m_Speed"), 0u);
    // Seven characters and the terminating zero make 8 bytes. Interning the name a second time
    // gave back offset 0 and did not grow the buffer, so the next new string starts at 8.
    EXPECT_EQ(tree.StringBuffer().size(), 8u);
    EXPECT_EQ(tree.InternString("m_Other"), 8u);
    EXPECT_STREQ(tree.GetString(8), "m_Other");
    EXPECT_STREQ(tree.GetString(0x80000000u | 224u), "int");
}

TEST(TypeTreeSerializer, AlignFlagsSizesAndInheritance)
{
    Sample sample;
    TypeTree tree;
    GenerateTypeTreeOf(sample, "Sample", tree, 0);

    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.GetName(), "Base");
    EXPECT_STREQ(root.GetTypeName(), "Sample");

    const TypeTreeIterator name = Find(tree, "m_Name");
    const TypeTreeIterator array = Find(tree, "m_Name.Array");
    EXPECT_STREQ(name.GetTypeName(), "string");
    EXPECT_TRUE(array.GetNode().m_IsArray);
    // The mask takes in both align bits. The array has 0x4000, aligned itself, without 0x8000,
    // which marks a node with an aligned one somewhere below it; the string and the root therefore
    // carry 0x8000.
    EXPECT_EQ(array.GetNode().m_MetaFlag & 0xC000u, 0x4000u);
    EXPECT_EQ(name.GetNode().m_MetaFlag & 0x8000u, 0x8000u);
    EXPECT_EQ(root.GetNode().m_MetaFlag & 0x8000u, 0x8000u);
    // A size of -1 stands for a variable length and spreads upwards: array, string and finally the
    // root, even though m_After and m_Inner have fixed sizes.
    EXPECT_EQ(array.GetNode().m_ByteSize, -1);
    EXPECT_EQ(name.GetNode().m_ByteSize, -1);
    EXPECT_STREQ(Find(tree, "m_Name.Array.size").GetTypeName(), "int");
    EXPECT_STREQ(Find(tree, "m_Name.Array.data").GetTypeName(), "char");

    // The body's own Align after the string marks the string node too.
    EXPECT_EQ(name.GetNode().m_MetaFlag & 0x4000u, 0x4000u);
    // Nodes created after an Align do not inherit 0x8000.
    EXPECT_EQ(Find(tree, "m_After").GetNode().m_MetaFlag, 0u);
    EXPECT_EQ(Find(tree, "m_Inner").GetNode().m_MetaFlag, 0x10u);
    EXPECT_EQ(Find(tree, "m_Inner.a").GetNode().m_MetaFlag, 0x10u);
    // The parent's 0x10 combined with the field's own 0x1000.
    EXPECT_EQ(Find(tree, "m_Inner.b").GetNode().m_MetaFlag, 0x1010u);
    EXPECT_EQ(Find(tree, "m_Inner").GetNode().m_ByteSize, 8);
    EXPECT_EQ(Find(tree, "m_Values").GetNode().m_ByteSize, -1);
    EXPECT_EQ(Find(tree, "m_Values.Array").GetNode().m_ByteSize, -1);
    EXPECT_EQ(Find(tree, "m_After").GetNode().m_ByteSize, 2);
    EXPECT_EQ(root.GetNode().m_ByteSize, -1);

    // Byte offsets of fields inside the object; the array element is not inside it.
    EXPECT_EQ(Find(tree, "m_After").GetByteOffset(), int32_t(offsetof(Sample, after)));
    // Offsets count from the start of the outermost object, so a nested field adds the offset of
    // its record to its own.
    EXPECT_EQ(Find(tree, "m_Inner.b").GetByteOffset(), int32_t(offsetof(Sample, inner) + offsetof(Inner, b)));
    EXPECT_EQ(Find(tree, "m_Values.Array.data").GetByteOffset(), -1);
}

// A field without an index gets -1 and uses up no number, so the nodes behind it move up. With the
// option set, a keeps 7, b gets -1, m_Values takes the 8 that b would have had, and m_Flag gets -1
// instead of 13.
TEST(TypeTreeSerializer, UnindexedFlaggedFieldsGiveUpTheirIndex)
{
    struct Case { uint32_t options; int32_t b; int32_t values; int32_t flag; };
    // Node order: Base 0, m_Name 1, Array 2, size 3, data 4, m_After 5, m_Inner 6, a 7, b 8,
    // m_Values 9, Array 10, size 11, data 12, m_Flag 13.
    const Case cases[] = {{0, 8, 9, 13}, {kUnindexedFlaggedFields, -1, 8, -1}};
    for (const Case& c : cases)
    {
        Sample sample;
        TypeTree tree;
        GenerateTypeTreeOf(sample, "Sample", tree, c.options);
        EXPECT_EQ(Find(tree, "m_Inner.b").GetNode().m_Index, c.b) << c.options;
        EXPECT_EQ(Find(tree, "m_Values").GetNode().m_Index, c.values) << c.options;
        EXPECT_EQ(Find(tree, "m_Flag").GetNode().m_Index, c.flag) << c.options;
    }
}

struct TreeHolder
{
    PPtr<Object> target;
    ColorRGBA tint;
    static const char* GetTypeString() { return "TreeHolder"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(target, "m_Target", 0x40);
        transfer.Transfer(tint, "m_Tint", 0);
        // The branch is discarded when T is another type, so other transfer classes need no
        // BeginTypelessData to compile this body.
        if constexpr (std::is_same_v<T, TypeTreeSerializer>)
            transfer.BeginTypelessData(nullptr, "m_Image", 0);
    }
};

TEST(TypeTreeSerializer, TypelessDataAndReferenceShapes)
{
    TreeHolder holder;
    TypeTree tree;
    GenerateTypeTreeOf(holder, "TreeHolder", tree, 0);
    const TypeTreeIterator target = Find(tree, "m_Target");
    EXPECT_STREQ(target.GetTypeName(), "PPtr<Object>");
    // Four bytes for m_FileID and eight for m_PathID, with no padding counted between them.
    EXPECT_EQ(target.GetNode().m_ByteSize, 12);
    // 0x40 comes down from m_Target, and 0x1 is added by the reference's own field.
    EXPECT_EQ(Find(tree, "m_Target.m_FileID").GetNode().m_MetaFlag, 0x41u);
    EXPECT_EQ(Find(tree, "m_Target.m_PathID").GetNode().m_ByteSize, 8);
    const TypeTreeIterator image = Find(tree, "m_Image");
    EXPECT_STREQ(image.GetTypeName(), "TypelessData");
    EXPECT_TRUE(image.GetNode().m_IsArray);
    EXPECT_EQ(image.GetNode().m_ByteSize, -1);
    EXPECT_EQ(image.GetNode().m_MetaFlag & 0x4000u, 0x4000u);
    // The element lies directly below the typeless node, which is itself the array; a string has
    // an Array node in between, as in m_Name.Array.data.
    EXPECT_STREQ(Find(tree, "m_Image.data").GetTypeName(), "UInt8");
}

TEST(TypeTree, NavigationAndDottedPaths)
{
    // The root gets the children "a.b", "a" and "ab" in this order, and "a" gets the single child
    // "bc". The path "a.b" is split at the dot, so it needs a child "b" below "a"; neither "bc"
    // nor the two similar names beside "a" may answer for it.
    TypeTree tree;
    TypeTreeIterator root = tree.Root();
    TypeTreeIterator ab = tree.AddChildNode(root);
    tree.SetName(ab, "a.b");
    TypeTreeIterator a = tree.AddChildNode(root);
    tree.SetName(a, "a");
    TypeTreeIterator b = tree.AddChildNode(a);
    tree.SetName(b, "bc");
    TypeTreeIterator joined = tree.AddChildNode(root);
    tree.SetName(joined, "ab");

    EXPECT_TRUE(root.FindChildByPath("a.b").IsNull()); // no prefix match, no dotted single name
    EXPECT_EQ(root.FindChildByPath("a.bc"), b);
    EXPECT_EQ(root.FirstChild(), ab);
    EXPECT_EQ(ab.NextSibling(), a);
    EXPECT_EQ(ab.LastSibling(), joined);
    EXPECT_EQ(b.Parent(), a);
    EXPECT_TRUE(b.NextSibling().IsNull());
    EXPECT_TRUE(joined.FirstChild().IsNull());
}

TEST(CompareTypeTrees, ArrayMarkAndIndexAreIgnoredButAlignIsNot)
{
    Sample sample;
    TypeTree base;
    GenerateTypeTreeOf(sample, "Sample", base, 0);
    // The lambdas capture nothing, so they convert to plain function pointers and the table needs
    // no std::function.
    struct Case { const char* what; void (*change)(TypeTreeNode&); bool equal; };
    const Case cases[] = {
        {"array mark", [](TypeTreeNode& n) { n.m_IsArray ^= 1; }, true},
        {"index", [](TypeTreeNode& n) { n.m_Index += 5; }, true},
        {"other meta flag", [](TypeTreeNode& n) { n.m_MetaFlag ^= 0x10; }, true},
        {"align flag", [](TypeTreeNode& n) { n.m_MetaFlag ^= 0x4000; }, false},
        {"byte size", [](TypeTreeNode& n) { n.m_ByteSize += 1; }, false},
        {"version", [](TypeTreeNode& n) { n.m_Version = 2; }, false},
    };
    for (const Case& c : cases)
    {
        // A new tree for each row keeps the changes from adding up, so a result belongs to one
        // change alone.
        TypeTree changed;
        GenerateTypeTreeOf(sample, "Sample", changed, 0);
        // The change touches this node only; sizes and flags of its parents are not worked out
        // again. As m_After starts with a meta flag of 0, the XOR in the table sets the bit: 0 ^
        // 0x4000 = 0x4000.
        c.change(changed.Node(Find(changed, "m_After").Index()));
        EXPECT_EQ(CompareTypeTrees(base.Root(), changed.Root()), c.equal) << c.what;
    }
    TypeTree renamed;
    GenerateTypeTreeOf(sample, "Sample", renamed, 0);
    renamed.SetName(Find(renamed, "m_After"), "m_Later");
    EXPECT_FALSE(CompareTypeTrees(base.Root(), renamed.Root()));
    TypeTree longer;
    GenerateTypeTreeOf(sample, "Sample", longer, 0);

    // The parent of m_Flag is the root, so the new node becomes its last child. The trees agree up
    // to there and differ only by the node at the end.
    longer.SetName(longer.AddChildNode(Find(longer, "m_Flag").Parent()), "m_Extra");
    EXPECT_FALSE(CompareTypeTrees(base.Root(), longer.Root()));
}

// Recursive stored form, version 4 to 9 and 11: names, then six little-endian words.
void PutNode(std::vector<uint8_t>& out, const char* type, const char* name, int32_t size, uint32_t children, bool swap = false)
{
    // Writes one node and no children: the caller must put as many nodes behind it as the count
    // promises. The + 1 includes the terminating zero, by which a reader finds the end of each
    // string.
    out.insert(out.end(), type, type + std::strlen(type) + 1);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    const int32_t words[6] = {size, 0, 0, 1, 0, static_cast<int32_t>(children)};
    for (int32_t w : words)
    {
        uint8_t b[4];
        std::memcpy(b, &w, 4);
        // Exchanging the outer and the inner pair reverses the word: 4 goes from 04 00 00 00 to 00
        // 00 00 04. The strings are bytes and stay as they are.
        if (swap)
            std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        out.insert(out.end(), b, b + 4);
    }
}

TEST(TypeTreeRead, RecursiveFormLimitsChildCountAndDepth)
{
    struct Case { uint32_t children; bool ok; };
    for (const Case& c : {Case{5000, true}, Case{5001, false}, Case{0xFFFFFFFFu, false}})
    {
        std::vector<uint8_t> data;
        PutNode(data, "Base", "Base", -1, c.children);
        // Up to 5001 children are really present, so the row with 5001 fails on the limit and not
        // on missing data. The cap keeps the 0xFFFFFFFF row from writing billions of nodes.
        for (uint32_t i = 0; i < std::min(c.children, 5001u); ++i)
            PutNode(data, "int", "x", 4, 0);
        TypeTree tree;
        LogCapture capture;
        const uint8_t* cursor = data.data();
        EXPECT_EQ(TypeTree::Read(tree, cursor, data.data() + data.size(), 9, false), c.ok) << c.children;
        EXPECT_EQ(capture.All().find("Fatal error while reading file. Header is invalid!") != std::string::npos, !c.ok);
        if (c.ok)
        {
            // 5000 children and the root.
            EXPECT_EQ(tree.NodeCount(), 5001);
        }
    }
    // A chain of nested nodes with a leaf at its end: 49 and the leaf make 50 levels and are read,
    // 50 and the leaf make 51 and are refused. The data is complete in both cases.
    for (int depth : {49, 50})
    {
        std::vector<uint8_t> data;
        for (int level = 0; level < depth; ++level)
            PutNode(data, "Node", "n", -1, 1);
        PutNode(data, "int", "leaf", 4, 0);
        TypeTree tree;
        LogCapture capture;
        const uint8_t* cursor = data.data();
        EXPECT_EQ(TypeTree::Read(tree, cursor, data.data() + data.size(), 11, false), depth < 50) << depth;
    }
}

TEST(TypeTreeRead, RecursiveFormRenamesSizedIntegersAndSwaps)
{
    for (bool swap : {false, true})
    {
        std::vector<uint8_t> data;
        PutNode(data, "Base", "Base", -1, 2, swap);
        PutNode(data, "SInt32", "m_A", 4, 0, swap);
        PutNode(data, "UInt32", "m_B", 4, 0, swap);
        TypeTree tree;
        const uint8_t* cursor = data.data();
        // Fatal on failure, since the lookups below need a tree that was read.
        ASSERT_TRUE(TypeTree::Read(tree, cursor, data.data() + data.size(), 5, swap));
        // A successful read leaves the cursor just behind the last byte it used, here the end of
        // the data.
        EXPECT_EQ(cursor, data.data() + data.size());
        EXPECT_STREQ(Find(tree, "m_A").GetTypeName(), "int");
        EXPECT_STREQ(Find(tree, "m_B").GetTypeName(), "unsigned int");
        EXPECT_EQ(Find(tree, "m_A").GetNode().m_ByteSize, 4);
    }
    // A name running to the end of the data fails.
    std::vector<uint8_t> cut = {'B', 'a', 's', 'e'};
    TypeTree tree;
    const uint8_t* cursor = cut.data();
    EXPECT_FALSE(TypeTree::Read(tree, cursor, cut.data() + cut.size(), 9, false));
}

TEST(TypeTreeRead, FlatFormRoundTripsAndRejectsTruncation)
{
    Sample sample;
    TypeTree tree;
    GenerateTypeTreeOf(sample, "Sample", tree, 0);
    // No node refers to this string, so the buffer written to the blob holds more than the names
    // in use.
    tree.InternString("m_Private");
    dynamic_array<uint8_t> blob(kMemSerialization);
    tree.WriteBlob(blob);
    TypeTree read;
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(TypeTree::Read(read, cursor, blob.data() + blob.size(), 15, false));
    EXPECT_EQ(cursor, blob.data() + blob.size());
    EXPECT_TRUE(CompareTypeTrees(tree.Root(), read.Root()));
    EXPECT_EQ(read.NodeCount(), tree.NodeCount());

    TypeTree truncated;
    // The first read moved the cursor to the end, so it has to go back to the start.
    cursor = blob.data();
    EXPECT_FALSE(TypeTree::Read(truncated, cursor, blob.data() + blob.size() - 1, 15, false));
}
} // namespace

namespace
{
struct Managed
{
    int32_t first = 0;
    float second = 0;
};

struct Scripted
{
    int32_t own = 0;
    // Must be set before Transfer runs, which reads through it without a check.
    Managed* managed = nullptr;
    int32_t outside = 0;
    static const char* GetTypeString() { return "Scripted"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(own, "m_Own", 0);
        // The address of this field lies in another object than the one being transferred, so its
        // offset cannot be counted from the start of Scripted.
        transfer.Transfer(managed->second, "second", 0);
        transfer.Transfer(outside, "m_Outside", 0);
    }
};

TEST(TypeTreeSerializer, OffsetsInTheSecondRangeCarryTheTopBit)
{
    Managed managed;
    Scripted scripted;
    scripted.managed = &managed;
    TypeTree tree;
    // The object range stops before m_Outside, which then lies in neither range.
    TypeTreeSerializer serializer(tree, 0, &scripted, offsetof(Scripted, outside));
    // Has to come before TransferRoot, which creates the nodes and their offsets.
    serializer.SetSecondRange(&managed, sizeof(managed));
    serializer.TransferRoot(scripted, "Scripted");
    EXPECT_EQ(Find(tree, "m_Own").GetByteOffset(), int32_t(offsetof(Scripted, own)));
    // The field lies 4 bytes into Managed, which gives 0x80000004. As a signed number that is
    // negative, hence the cast; it remains distinct from -1, which means in neither range.
    EXPECT_EQ(static_cast<uint32_t>(Find(tree, "second").GetByteOffset()), 0x80000000u | offsetof(Managed, second));
    EXPECT_EQ(Find(tree, "m_Outside").GetByteOffset(), -1);
}
// The body passes 0 for m_Tint, so 0x200000 comes from the colour type itself. Unlike the 0x8000
// align mark, it does not spread to the parent.
TEST(TypeTreeSerializer, AColourMarksItsOwnNodeAndItsFourFloats)
{
    TreeHolder holder;
    TypeTree tree;
    GenerateTypeTreeOf(holder, "TreeHolder", tree, 0);
    const TypeTreeIterator colour = Find(tree, "m_Tint");
    EXPECT_STREQ(colour.GetTypeName(), "ColorRGBA");
    EXPECT_EQ(colour.GetNode().m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().GetNode().m_MetaFlag & 0x200000u, 0u) << "the record holding it is not marked";
    std::vector<std::string> names;
    for (TypeTreeIterator member = colour.FirstChild(); !member.IsNull(); member = member.NextSibling())
    {
        names.push_back(member.GetName());
        EXPECT_STREQ(member.GetTypeName(), "float") << member.GetName();
        EXPECT_EQ(member.GetNode().m_ByteSize, 4) << member.GetName();
        EXPECT_EQ(member.GetNode().m_MetaFlag & 1u, 1u) << member.GetName();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"r", "g", "b", "a"}));
}
} // namespace
