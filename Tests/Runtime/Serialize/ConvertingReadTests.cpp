#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include "Services/Math/Color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One field of type S named "m_Value", then a sentinel after it.
template <class S>
struct One
{
    S value{};
    int32_t sentinel = 0x5E5E;
    static const char* GetTypeString() { return "One"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(value, "m_Value", 0);
        transfer.Transfer(sentinel, "m_Sentinel", 0);
    }
};

class ConvertingRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearPrimitiveConverters();
        RegisterPrimitiveConverters();
    }
    void TearDown() override { ClearPrimitiveConverters(); }
};

template <class From, class To>
To ConvertOne(From stored, To initial)
{
    One<From> old;
    old.value = stored;
    old.sentinel = 77;
    One<To> current;
    current.value = initial;
    Convert(old, current);
    EXPECT_EQ(current.sentinel, 77);
    return current.value;
}

TEST_F(ConvertingRead, PrimitiveConversions)
{
    EXPECT_EQ((ConvertOne<int32_t, float>(-7, 0.0f)), -7.0f);
    EXPECT_EQ((ConvertOne<int8_t, uint64_t>(-1, 0)), 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ((ConvertOne<uint8_t, uint64_t>(255, 0)), 255u);
    EXPECT_EQ((ConvertOne<int32_t, bool>(256, false)), true);
    EXPECT_EQ((ConvertOne<int32_t, bool>(7, false)), true);
    EXPECT_EQ((ConvertOne<int32_t, bool>(0, true)), false);
    EXPECT_EQ((ConvertOne<uint8_t, int8_t>(200, 0)), -56);
    EXPECT_EQ((ConvertOne<double, float>(1.5, 0.0f)), 1.5f);
    EXPECT_EQ((ConvertOne<float, double>(0.25f, 0.0)), 0.25);
    EXPECT_EQ((ConvertOne<uint32_t, int16_t>(0x12345678u, 0)), int16_t(0x5678));
    EXPECT_EQ((ConvertOne<int16_t, int32_t>(-300, 0)), -300);
    EXPECT_EQ((ConvertOne<bool, int32_t>(true, 9)), 1);
    // No converter: the destination keeps its value.
    EXPECT_EQ((ConvertOne<int64_t, int32_t>(5, 41)), 41);
    EXPECT_EQ((ConvertOne<float, int32_t>(2.0f, 41)), 41);
    EXPECT_EQ((ConvertOne<uint32_t, float>(3u, 0.5f)), 0.5f);
}

TEST_F(ConvertingRead, ConverterTableHoldsThe75PairsInOrder)
{
    const char* const integers[] = {"UInt64", "SInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    const char* const storedOrder[] = {"UInt64", "int", "unsigned int", "UInt16", "SInt16", "UInt8", "SInt8", "bool"};
    std::vector<std::pair<std::string, std::string>> expected = {{"float", "double"}, {"double", "float"}, {"int", "float"}};
    for (const char* stored : storedOrder)
        for (const char* target : integers)
            expected.emplace_back(stored, target);
    ASSERT_EQ(PrimitiveConverterCount(), 75u);
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const char* stored;
        const char* target;
        GetPrimitiveConverterPair(i, &stored, &target);
        EXPECT_EQ(std::make_pair(std::string(stored), std::string(target)), expected[i]) << i;
    }
    EXPECT_EQ(FindPrimitiveConverter("SInt64", "int"), nullptr);
    EXPECT_NE(FindPrimitiveConverter("bool", "UInt8"), nullptr);
    ClearPrimitiveConverters();
    EXPECT_EQ(FindPrimitiveConverter("int", "float"), nullptr);
}

struct Forward
{
    int32_t a = 0;
    std::string s;
    float b = 0;
    dynamic_array<int16_t> list{kMemSerialization};
    ColorRGBA color;
    static const char* GetTypeString() { return "Fields"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "a", 0);
        transfer.Transfer(s, "s", 0);
        transfer.Transfer(b, "b", 0);
        transfer.Transfer(list, "list", 0);
        transfer.Transfer(color, "color", 0);
    }
};

struct Reversed : Forward
{
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(color, "color", 0);
        transfer.Transfer(list, "list", 0);
        transfer.Transfer(b, "b", 0);
        transfer.Transfer(s, "s", 0);
        transfer.Transfer(a, "a", 0);
    }
};

TEST_F(ConvertingRead, FieldsInReverseOrderAreAllFound)
{
    Forward old;
    old.a = 11;
    old.s = "variable length";
    old.b = 2.5f;
    for (int16_t v : {3, -4, 5})
        old.list.push_back(v);
    old.color = ColorRGBA{0.1f, 0.2f, 0.3f, 0.4f};
    Reversed current;
    Convert(old, current);
    EXPECT_EQ(current.a, 11);
    EXPECT_EQ(current.s, "variable length");
    EXPECT_EQ(current.b, 2.5f);
    ASSERT_EQ(current.list.size(), 3u);
    EXPECT_EQ(current.list[1], -4);
    EXPECT_EQ(current.color, old.color);
}

struct Items
{
    dynamic_array<int32_t> items{kMemSerialization};
    std::vector<std::string> names;
    static const char* GetTypeString() { return "Items"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(items, "m_Items", 0);
        transfer.Transfer(names, "m_Names", 0);
    }
};

struct NoItems
{
    int32_t other = 9;
    static const char* GetTypeString() { return "Items"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(other, "m_Other", 0); }
};

TEST_F(ConvertingRead, StoredArraysSetTheCountAndAbsentOnesKeepIt)
{
    Items old;
    for (int32_t v : {7, 8, 9})
        old.items.push_back(v);
    old.names = {"x", "yy", "zzz"};
    Items current;
    for (int i = 0; i < 5; ++i)
        current.items.push_back(-1);
    current.names = {"1", "2", "3", "4", "5"};
    Convert(old, current);
    ASSERT_EQ(current.items.size(), 3u);
    EXPECT_EQ(current.items[2], 9);
    EXPECT_EQ(current.names, old.names); // variable-size elements found one by one

    NoItems absent;
    Items untouched;
    for (int i = 0; i < 5; ++i)
        untouched.items.push_back(i);
    Convert(absent, untouched);
    EXPECT_EQ(untouched.items.size(), 5u);
}

struct Old
{
    float bounce = 0;
    int32_t solver = 0;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(bounce, "m_BounceTreshold", 0);
        transfer.Transfer(solver, "m_SolverIterationCount", 0);
    }
};

struct Current
{
    float bounce = 0;
    int32_t solver = 0;
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(bounce, "m_BounceThreshold", 0);
        transfer.Transfer(solver, "m_SolverIterationCount", 0);
    }
};

struct OtherClass : Current
{
    static const char* GetTypeString() { return "Physics2DSettings"; }
};

TEST_F(ConvertingRead, RenamedFieldIsFoundUnderItsOldName)
{
    Old old;
    old.bounce = 2.0f;
    old.solver = 6;
    Current current;
    Convert(old, current);
    EXPECT_EQ(current.bounce, 2.0f);
    EXPECT_EQ(current.solver, 6);

    // Another class with a field of that old name is not renamed.
    OtherClass other;
    Convert(old, other, "Physics2DSettings");
    EXPECT_EQ(other.bounce, 0.0f);
}

struct Both
{
    int32_t oldValue = 1, newValue = 2, tail = 3;
    static const char* GetTypeString() { return "Thing"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(oldValue, "m_Old", 0);
        transfer.Transfer(newValue, "m_New", 0);
        transfer.Transfer(tail, "m_Tail", 0);
    }
};

struct Reader
{
    int32_t tail = 0, value = 0;
    static const char* GetTypeString() { return "Thing"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(tail, "m_Tail", 0);
        transfer.Transfer(value, "m_New", 0);
    }
};

TEST_F(ConvertingRead, RenameTableOfTheSerializerAndItsPreference)
{
    // Both the old and the new name stored: the new one wins at or after the search position,
    // otherwise the first of the two in stored order.
    Both both;
    FieldRenameTable own(true);
    own.Register("Thing", "m_Old", "m_New");
    own.Register("Thing", "m_Old", "m_New");
    EXPECT_EQ(own.RowCount(), 1u);

    TypeTree tree;
    GenerateTypeTreeOf(both, "Thing", tree, 0);
    const dynamic_array<uint8_t> bytes = WriteDirect(both);
    auto read = [&](const FieldRenameTable* table) {
        Reader reader;
        MemoryCacheReader source(bytes);
        ConvertingReadSerializer serializer;
        serializer.Bind(tree.Root(), 0, bytes.size(), 0);
        serializer.SetRenameTable(table);
        serializer.GetCachedReader().Init(&source, 0, bytes.size());
        serializer.TransferRoot(reader, "Thing");
        serializer.GetCachedReader().End();
        return reader;
    };
    // After m_Tail the forward search finds nothing; the second pass from the first child meets
    // the old name first.
    EXPECT_EQ(read(&own).value, 1);
    EXPECT_EQ(read(nullptr).value, 2);
}

// Crafted stored trees whose skipped field "m_Skipped" names far more elements than bytes: elements
// that take no bytes, each with a large subtree, or inner arrays of such elements. Skipping must
// cost time in proportion to the bytes skipped, so these finish at once (they would run for hours
// if every named element were walked).
TEST_F(ConvertingRead, SkippingElementsThatTakeNoBytesIsLinearInTheBytes)
{
    struct Case { const char* name; bool nested; int32_t outerCount; int emptyChildren; };
    const Case cases[] = {
        {"a million empty elements of 2,000 empty fields", false, 1 << 20, 2000},
        {"4,096 lists of a million empty elements", true, 4096, 0},
    };
    for (const Case& c : cases)
    {
        TypeTree tree;
        auto add = [&tree](TypeTreeIterator parent, const char* type, const char* name, int32_t size, bool array) {
            TypeTreeIterator node = tree.AddChildNode(parent);
            tree.SetTypeName(node, type);
            tree.SetName(node, name);
            tree.Node(node.Index()).m_ByteSize = size;
            tree.Node(node.Index()).m_IsArray = array ? 1 : 0;
            return node;
        };
        auto addList = [&](TypeTreeIterator parent, const char* name) {
            TypeTreeIterator array = add(add(parent, "vector", name, -1, false), "Array", "Array", -1, true);
            add(array, "int", "size", 4, false);
            return add(array, "Element", "data", -1, false);
        };
        tree.SetTypeName(tree.Root(), "One");
        tree.SetName(tree.Root(), "Base");
        tree.Node(0).m_ByteSize = -1;
        TypeTreeIterator element = addList(tree.Root(), "m_Skipped");
        if (c.nested)
            addList(element, "m_Inner");
        for (int i = 0; i < c.emptyChildren; ++i)
            add(element, "Empty", "m_Nothing", -1, false);
        add(tree.Root(), "int", "m_Value", 4, false);
        add(tree.Root(), "int", "m_Sentinel", 4, false);

        const int32_t innerCount = 1 << 20;
        dynamic_array<uint8_t> bytes(kMemSerialization);
        auto put = [&bytes](int32_t value) {
            const uint8_t* raw = reinterpret_cast<const uint8_t*>(&value);
            for (int i = 0; i < 4; ++i)
                bytes.push_back(raw[i]);
        };
        put(c.outerCount);
        if (c.nested)
            for (int32_t i = 0; i < c.outerCount; ++i)
                put(innerCount);
        put(42);
        put(77);
        bytes.resize_initialized(bytes.size() + static_cast<size_t>(innerCount), 0); // room the counts may claim

        One<int32_t> current;
        ReadConverting(tree, bytes, current);
        EXPECT_EQ(current.value, 42) << c.name;
        EXPECT_EQ(current.sentinel, 77) << c.name;
    }
}

TEST_F(ConvertingRead, RootNameMismatchIsReportedAndReadingGoesOn)
{
    One<int32_t> old;
    old.value = 12;
    TypeTree tree;
    GenerateTypeTreeOf(old, "One", tree, 0);
    tree.SetName(tree.Root(), "NotBase");
    const dynamic_array<uint8_t> bytes = WriteDirect(old);
    One<int32_t> current;
    LogCapture capture;
    ReadConverting(tree, bytes, current);
    EXPECT_EQ(current.value, 12);
    const std::vector<CapturedLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("name != m_OldBaseType.Name ()"), std::string::npos);
}

struct Versioned
{
    int32_t value = 0;
    int expected = 1;
    bool stored2 = false, atMost1 = true, current = true;
    static const char* GetTypeString() { return "Versioned"; }
    template <class T>
    void Transfer(T& transfer)
    {
        if constexpr (std::is_same_v<T, TypeTreeSerializer>)
            transfer.SetVersion(2);
        if constexpr (std::is_same_v<T, ConvertingReadSerializer>)
        {
            transfer.SetVersion(expected);
            stored2 = transfer.IsStoredVersion(2);
            atMost1 = transfer.IsStoredVersionAtMost(1);
            current = transfer.IsCurrentVersion();
        }
        transfer.Transfer(value, "m_Value", 0);
    }
};

TEST_F(ConvertingRead, VersionQueries)
{
    for (int expected : {1, 2})
    {
        Versioned old;
        Versioned current;
        current.expected = expected;
        Convert(old, current);
        EXPECT_TRUE(current.stored2);
        EXPECT_FALSE(current.atMost1);
        EXPECT_EQ(current.current, expected == 2);
    }
}

struct Mixed
{
    int64_t big = 0;
    PackedColor32 packed;
    std::string s;
    static const char* GetTypeString() { return "Mixed"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(big, "m_Big", 0);
        transfer.Transfer(packed, "m_Packed", 0);
        transfer.Transfer(s, "m_S", 0);
    }
};

TEST_F(ConvertingRead, BigEndianDataIsSwappedAndPackedColourKeepsItsBytes)
{
    Mixed mixed;
    TypeTree tree;
    GenerateTypeTreeOf(mixed, "Mixed", tree, 0);
    const dynamic_array<uint8_t> bytes = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 0xA1, 0xB2, 0xC3, 0xD4, 0, 0, 0, 2, 'h', 'i', 0, 0});
    ReadConverting(tree, bytes, mixed, kSwapByteOrder);
    EXPECT_EQ(mixed.big, 0x0102030405060708ll);
    EXPECT_EQ(0, std::memcmp(&mixed.packed, bytes.data() + 8, 4));
    EXPECT_EQ(mixed.s, "hi");
}

struct S
{
    std::string s;
    static const char* GetTypeString() { return "S"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(s, "m_S", 0); }
};

TEST_F(ConvertingRead, StringsAbsentAndEmpty)
{
    One<int32_t> noString;
    S keep;
    keep.s = "kept";
    Convert(noString, keep);
    EXPECT_EQ(keep.s, "kept");

    S empty;
    S into;
    into.s = "gone";
    Convert(empty, into);
    EXPECT_EQ(into.s, "");

}

TEST_F(ConvertingRead, CorruptStoredCountTakesTheOutOfRangePath)
{
    Items old;
    old.items.push_back(1);
    TypeTree tree;
    GenerateTypeTreeOf(old, "Items", tree, 0);
    dynamic_array<uint8_t> bytes = WriteDirect(old);
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(bytes.data(), &huge, 4);
    const size_t objectSize = bytes.size();
    for (int i = 0; i < 16; ++i)
        bytes.push_back(0);
    Items current;
    current.items.push_back(5);
    LogCapture capture;
    MemoryCacheReader source(bytes);
    ConvertingReadSerializer serializer;
    serializer.Bind(tree.Root(), 0, objectSize, 0);
    serializer.GetCachedReader().Init(&source, 0, objectSize);
    serializer.TransferRoot(current, "Items");
    serializer.GetCachedReader().End();
    EXPECT_TRUE(current.items.empty());
    EXPECT_NE(capture.All().find("is corrupted!"), std::string::npos);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

struct Ref
{
    PPtr<Object> target;
    static const char* GetTypeString() { return "Ref"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(target, "m_Target", 0); }
};

TEST_F(ConvertingRead, ReferencesReadByName)
{
    Ref old;
    old.target.SetInstanceID(-88);
    Ref current;
    Convert(old, current);
    EXPECT_EQ(current.target.GetInstanceID(), -88);
}
} // namespace
