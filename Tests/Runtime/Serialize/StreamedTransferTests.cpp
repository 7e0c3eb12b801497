/*
 * Checks the streamed serializers by writing small objects to memory and reading them back
 * directly, byte-swapped or through a stored type tree. Each sample struct's transfer body fixes
 * the byte layout that the expected sizes and values rely on. Further tests cover which memory
 * label a filled array or string ends up with, and what a read does when a count or the object's
 * range is too short for the data. A field added to the round-trip record also needs a step in the
 * hand-written swap walk and in the comparison.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include "Services/Math/AnimationCurve.h"
#include "Services/Math/Color.h"
#include "Services/Math/Vector.h"
#include "Services/Containers/LabelledString.h"
#include "Services/Memory/MemoryRouter.h"

#include <gtest/gtest.h>

namespace
{
struct Floats
{
    dynamic_array<float> values{kMemSerialization};
    static const char* GetTypeString() { return "Floats"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(values, "m_Values", 0); }
};

struct Ints
{
    std::vector<int32_t> values;
    static const char* GetTypeString() { return "Ints"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(values, "m_Values", 0); }
};

struct Text
{
    std::string text;
    static const char* GetTypeString() { return "Text"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(text, "m_Text", 0);
        transfer.Align();
    }
};

struct Typeless
{
    std::vector<uint8_t> bytes;
    static const char* GetTypeString() { return "Typeless"; }
    template <class T>
    void Transfer(T& transfer)
    {
        // The writer passes the size in, while a reader gets it back from the same-named call, so
        // the two need separate branches. A serializer that is neither transfers nothing here.
        if constexpr (std::is_same_v<T, DirectWriteSerializer>)
        {
            transfer.BeginTypelessData(bytes.size());
            transfer.TypelessDataBytes(bytes.size(), bytes.data());
        }
        else if constexpr (T::kIsStreamedReader)
        {
            // The vector must have its stored size before the bytes are copied into its buffer.
            bytes.resize(transfer.BeginTypelessData());
            transfer.TypelessDataBytes(bytes.size(), bytes.data());
        }
    }
};

// Every field kind at once, for the round trips.
struct Record
{
    bool b = false;
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    double d = 0;
    uint64_t u64 = 0;
    std::string name;
    ColorRGBA color;
    PackedColor32 packed;
    AnimationCurve curve;
    std::vector<std::string> tags;
    PPtr<Object> target;
    static const char* GetTypeString() { return "Record"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(b, "m_B", 0);
        // Each narrow field is followed by an alignment, so b, s8, u16 and i32 start at offsets 0,
        // 4, 8 and 12.
        transfer.Align();
        transfer.Transfer(s8, "m_S8", 0);
        transfer.Align();
        transfer.Transfer(u16, "m_U16", 0);
        transfer.Align();
        transfer.Transfer(i32, "m_I32", 0);
        transfer.Transfer(d, "m_D", 0);
        transfer.Transfer(u64, "m_U64", 0);
        transfer.Transfer(name, "m_Name", 0);
        transfer.Transfer(color, "m_Color", 0);
        transfer.Transfer(packed, "m_Packed", 0);
        transfer.Transfer(curve, "m_Curve", 0);
        transfer.Transfer(tags, "m_Tags", 0);
        transfer.Transfer(target, "m_Target", 0);
    }
};

Record MakeRecord()
{
    Record r;
    r.b = true;
    r.s8 = -5;
    // The two bytes differ, as do those of u64 below, so a missing or doubled swap changes the
    // value.
    r.u16 = 0xBEEF;
    r.i32 = -123456;
    r.d = 2.5;
    r.u64 = 0x0102030405060708ull;
    r.name = "hello";
    r.color = ColorRGBA{0.25f, 0.5f, 0.75f, 1.0f};
    r.packed.SetWord(0x11223344u);
    r.curve.m_Curve.push_back(Keyframe(0.0f, 1.0f));
    r.curve.m_Curve.push_back(Keyframe(1.0f, 3.0f));
    // The lengths 1, 0 and 10 take 3, 0 and 2 padding bytes, so the round trip covers padded and
    // unpadded strings.
    r.tags = {"a", "", "longer tag"};
    r.target.SetInstanceID(-1234);
    return r;
}

void ExpectSame(const Record& a, const Record& r)
{
    EXPECT_EQ(a.b, r.b);
    EXPECT_EQ(a.s8, r.s8);
    EXPECT_EQ(a.u16, r.u16);
    EXPECT_EQ(a.i32, r.i32);
    EXPECT_EQ(a.d, r.d);
    EXPECT_EQ(a.u64, r.u64);
    EXPECT_EQ(a.name, r.name);
    EXPECT_EQ(a.color, r.color);
    EXPECT_EQ(a.packed, r.packed);
    // A fatal check, because the next line indexes the second key. It ends this function only, and
    // the caller carries on.
    ASSERT_EQ(a.curve.m_Curve.size(), r.curve.m_Curve.size());
    EXPECT_EQ(a.curve.m_Curve[1].value, r.curve.m_Curve[1].value);
    EXPECT_EQ(a.tags, r.tags);
    EXPECT_EQ(a.target, r.target);
}

// The swapped form of bytes written natively: every primitive reversed in place, as a file of
// the other byte order stores it. The layout walk mirrors Record's body.
dynamic_array<uint8_t> SwapRecordBytes(const dynamic_array<uint8_t>& in)
{
    dynamic_array<uint8_t> out = in;
    size_t p = 0;
    auto swap = [&](size_t n) { ByteSwapValue(out.data() + p, n); p += n; };
    // Reads from the untouched input, so the count is native whatever has been swapped in the
    // output. It also moves p past the count's own four bytes.
    auto count = [&]() { int32_t c; std::memcpy(&c, in.data() + p, 4); swap(4); return c; };
    auto align = [&]() { p = (p + 3) & ~size_t(3); };
    // Mirrors the three narrow fields and their padding. Swapping a single byte changes nothing
    // and just advances p, which reaches 12 after this line.
    swap(1); align(); swap(1); align(); swap(2); align();
    swap(4); swap(8); swap(8);
    // The count call moves p from 32 to 36 before its result is added, an order C++17 guarantees.
    // With the five letters of "hello" p becomes 41, and alignment takes it to 44.
    p += count(); align();
    for (int i = 0; i < 4; ++i) swap(4);
    p += 4; // a packed colour is stored in its own byte order
    // Each key is four 4-byte values, so the two keys of the sample record take 32 bytes after the
    // count.
    for (int k = count(); k > 0; --k) for (int i = 0; i < 4; ++i) swap(4);
    swap(4); swap(4);
    for (int t = count(); t > 0; --t) { p += count(); align(); }
    // A reference is stored as a 4-byte part followed by an 8-byte part with no padding between,
    // and each is reversed separately.
    swap(4); swap(8);
    // Catches a walk that has fallen out of step with the record's transfer body. For the sample
    // record both sides are 152.
    EXPECT_EQ(p, in.size());
    return out;
}

TEST(StreamedTransfer, StoredSizesOfArraysStringsAndTypelessBlocks)
{
    Floats floats;
    floats.values.push_back(1.0f);
    floats.values.push_back(2.0f);
    floats.values.push_back(3.0f);
    EXPECT_EQ(WriteDirect(floats).size(), 4u + 12u);

    // An empty list is its count alone (its data pointer is null: nothing may be copied).
    Ints empty;
    EXPECT_EQ(ToVector(WriteDirect(empty)), (std::vector<uint8_t>{0, 0, 0, 0}));

    Text text;
    text.text = "abc";
    EXPECT_EQ(ToVector(WriteDirect(text)), (std::vector<uint8_t>{3, 0, 0, 0, 'a', 'b', 'c', 0}));
    text.text = "abcd"; // already on a multiple of 4: nothing added
    EXPECT_EQ(WriteDirect(text).size(), 8u);

    Typeless block;
    block.bytes = {1, 2, 3, 4, 5};
    dynamic_array<uint8_t> bytes = WriteDirect(block);
    // Count 5, the five bytes, then three zeros up to 12. The struct asks for no alignment itself,
    // so the padding comes from the typeless calls.
    EXPECT_EQ(ToVector(bytes), (std::vector<uint8_t>{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0}));
    Typeless back;
    // A final position of 12 rather than 9 shows that the reader steps over the padding as well.
    EXPECT_EQ(ReadStreamed<DirectReadSerializer>(bytes, back), 12u);
    EXPECT_EQ(back.bytes, block.bytes);
}

TEST(StreamedTransfer, DirectAndSwappedRoundTrips)
{
    Record record = MakeRecord();
    const dynamic_array<uint8_t> bytes = WriteDirect(record);
    Record direct;
    EXPECT_EQ(ReadStreamed<DirectReadSerializer>(bytes, direct), bytes.size());
    ExpectSame(direct, record);

    const dynamic_array<uint8_t> swapped = SwapRecordBytes(bytes);
    Record fromSwapped;
    EXPECT_EQ(ReadStreamed<SwappedReadSerializer>(swapped, fromSwapped, kSwapByteOrder), swapped.size());
    ExpectSame(fromSwapped, record);
}

// Arrays of plain and of composed elements, each with the label the object gave it.
struct Arrays
{
    dynamic_array<float> floats{kMemDynamicArray};
    dynamic_array<Vector3f> points{kMemDynamicArray};
    static const char* GetTypeString() { return "Arrays"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(floats, "m_Floats", 0);
        transfer.Transfer(points, "m_Points", 0);
    }
};

enum class ReadKind
{
    kDirect,
    kSwapped,
    kConverting
};
const char* ReaderName(ReadKind reader)
{
    return reader == ReadKind::kDirect ? "direct" : reader == ReadKind::kSwapped ? "swapped" : "converting";
}
constexpr ReadKind kEveryReader[] = {ReadKind::kDirect, ReadKind::kSwapped, ReadKind::kConverting};

// Reads a value written by the direct writer with one of the readers, for an object of the label.
template <class T>
void ReadWith(ReadKind reader, const T& written, T& read, MemoryLabel label)
{
    // The transfer bodies are not const, so the writer needs a modifiable copy.
    T source = written;
    const dynamic_array<uint8_t> bytes = WriteDirect(source);
    TypeTree tree;
    GenerateTypeTreeOf(source, T::GetTypeString(), tree, 0);
    // The tree describes the same type that is read, so this path runs the converting reader
    // without any difference in layout.
    if (reader == ReadKind::kConverting)
        return ReadConverting(tree, bytes, read, 0, nullptr, label);
    if (reader == ReadKind::kDirect)
    {
        ReadStreamed<DirectReadSerializer>(bytes, read, 0, SIZE_MAX, label);
        return;
    }
    dynamic_array<uint8_t> swapped = bytes;
    size_t position = 0;
    // The tree supplies the layout, so a new test type needs no swap walk of its own.
    SwapNode(tree.Root(), swapped.data(), position);
    ReadStreamed<SwappedReadSerializer>(swapped, read, kSwapByteOrder, SIZE_MAX, label);
}

// An array the read gives its first buffer to takes the memory label of the object being read;
// one that has a buffer already keeps its own.
TEST(StreamedTransfer, AnEmptyArrayTakesTheReadersMemoryLabel)
{
    EnsureSerializationRuntime();
    Arrays written;
    written.floats.push_back(1.5f);
    written.floats.push_back(-2.0f);
    written.points.push_back(Vector3f(1, 2, 3));
    for (const ReadKind reader : kEveryReader)
    {
        for (const bool hasBuffer : {false, true})
        {
            SCOPED_TRACE(std::string(ReaderName(reader)) + (hasBuffer ? ", with a buffer" : ", empty"));
            Arrays read;
            if (hasBuffer)
            {
                // Room for 8 elements exceeds the two floats and one point stored, so the read has
                // no need to grow the buffer.
                read.floats.reserve(8);
                read.points.reserve(8);
            }
            // The label passed differs from the arrays' own kMemDynamicArray, so the checks can
            // tell which one was used.
            ReadWith(reader, written, read, kMemTexture);
            const MemoryLabel expected = hasBuffer ? kMemDynamicArray : kMemTexture;
            EXPECT_EQ(read.floats.label(), expected);
            EXPECT_EQ(read.points.label(), expected);
            ASSERT_EQ(read.floats.size(), 2u);
            EXPECT_EQ(read.floats[1], -2.0f);
            ASSERT_EQ(read.points.size(), 1u);
            EXPECT_EQ(read.points[0].z, 3.0f);
        }
    }
}

// The engine's two string types, each with a text longer than a string holds in itself.
struct Texts
{
    LabelledString plain;
    TempLabelledString temporary;
    static const char* GetTypeString() { return "Texts"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(plain, "m_Plain", 0);
        transfer.Align();
        transfer.Transfer(temporary, "m_Temporary", 0);
        transfer.Align();
    }
};

// A string the read gives its first buffer to takes the memory label of the object being read,
// in each reader, and gives it back under that label; one that has a buffer keeps its own.
TEST(StreamedTransfer, AnEmptyStringTakesTheReadersMemoryLabel)
{
    EnsureSerializationRuntime();
    Texts written;
    written.plain = "a seat name longer than any short string";
    written.temporary = "another text that needs a buffer of its own";
    const MemoryRouter& router = *GetMemoryRouter();
    // Bytes are counted by label in the router's direct mode (the sanitizer build) only; the
    // strings' own labels show in every build.
    const bool counted = router.Mode() == MemoryRouterMode::Direct;
    for (const ReadKind reader : kEveryReader)
    {
        for (const bool hasBuffer : {false, true})
        {
            SCOPED_TRACE(std::string(ReaderName(reader)) + (hasBuffer ? ", with a buffer" : ", empty"));
            // Taken before the strings exist, so the later differences count only what this pass
            // takes and frees.
            const size_t before = router.LabelUsedBytes(kMemTexture);
            {
                Texts read;
                if (hasBuffer)
                {
                    // 64 characters hold either text, of 40 and 43 characters, so each string
                    // keeps the buffer it got under its own label.
                    read.plain.reserve(64);
                    read.temporary.reserve(64);
                }
                ReadWith(reader, written, read, kMemTexture);
                EXPECT_EQ(read.plain, written.plain);
                EXPECT_EQ(read.temporary, written.temporary);
                EXPECT_EQ(read.plain.get_allocator().label(), hasBuffer ? kMemString : kMemTexture);
                EXPECT_EQ(read.temporary.get_allocator().label(), hasBuffer ? kMemTempAlloc : kMemTexture);
                const size_t taken = router.LabelUsedBytes(kMemTexture) - before;
                if (counted)
                {
                    // With no buffer beforehand, both texts must be counted under the reader's
                    // label, at least 40 + 43 = 83 bytes.
                    if (hasBuffer)
                        EXPECT_EQ(taken, 0u);
                    else
                        EXPECT_GE(taken, written.plain.size() + written.temporary.size());
                }
            }
            // The inner scope has ended and destroyed the strings, so a count still above the
            // earlier one would mean memory was returned under another label.
            EXPECT_EQ(router.LabelUsedBytes(kMemTexture), before) << "freed under the label it was taken under";
        }
    }
}

struct Value
{
    int32_t i = 0;
    int64_t l = 0;
    static const char* GetTypeString() { return "Value"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(i, "i", 0);
        // No alignment comes between the two fields, so l is stored at offset 4 and the whole
        // value takes 12 bytes, whatever padding the struct has in memory.
        transfer.Transfer(l, "l", 0);
    }
};

TEST(StreamedTransfer, SwappedReaderReversesEachPrimitive)
{
    Value value;
    // The first four bytes are 256 in big-endian order. Read unswapped on a little-endian machine
    // they would give 65536.
    const dynamic_array<uint8_t> bytes = Bytes({0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    ReadStreamed<SwappedReadSerializer>(bytes, value, kSwapByteOrder);
    EXPECT_EQ(value.i, 256);
    EXPECT_EQ(value.l, 0x0102030405060708ll);
}

struct Holder
{
    PackedColor32 c;
    static const char* GetTypeString() { return "Holder"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(c, "m_C", 0); }
};

TEST(StreamedTransfer, PackedColourKeepsItsByteOrderInSwappedData)
{
    Holder holder;
    const dynamic_array<uint8_t> bytes = Bytes({0x10, 0x20, 0x30, 0x40});
    ReadStreamed<SwappedReadSerializer>(bytes, holder, kSwapByteOrder);
    // Compares raw memory, since a reversed word would hold 0x40 first instead of 0x10.
    EXPECT_EQ(0, std::memcmp(&holder.c, bytes.data(), 4));
}

TEST(StreamedTransfer, ReadPastTheObjectEndZeroesThatFieldAndEveryLaterOne)
{
    Record record = MakeRecord();
    const dynamic_array<uint8_t> bytes = WriteDirect(record);
    // The object ends inside m_D: m_D, m_U64 and everything after read as zeros.
    Record read = MakeRecord();
    // The target starts out filled with non-zero values, so the zeros and empty containers below
    // must come from the read.
    read.name = "keep?";
    LogCapture capture;
    // m_D occupies bytes 16 to 23, so a range of 20 cuts it in half, while m_I32 at 12 to 15 is
    // the last field to fit.
    ReadStreamed<DirectReadSerializer>(bytes, read, 0, 20);
    EXPECT_EQ(read.i32, record.i32);
    EXPECT_EQ(read.d, 0.0);
    EXPECT_EQ(read.u64, 0u);
    EXPECT_EQ(read.name, "");
    EXPECT_EQ(read.color, (ColorRGBA{0, 0, 0, 0}));
    EXPECT_TRUE(read.curve.m_Curve.empty());
    EXPECT_TRUE(read.tags.empty());
    EXPECT_EQ(read.target.GetInstanceID(), 0);
    // One message for the whole object: the later fields are zeroed without being reported again.
    EXPECT_EQ(capture.Lines().size(), 1u);
}

TEST(StreamedTransfer, CorruptCountsTakeTheOutOfRangePathWithoutAllocating)
{
    struct Case { const char* what; std::initializer_list<uint8_t> bytes; };
    // The counts are 2147483647, -2 and 2. The last is plausible in itself, but two floats need 8
    // bytes and the object has 4 left.
    const Case cases[] = {
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"negative count", {0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}},
        {"one element too many", {2, 0, 0, 0, 0, 0, 0x80, 0x3F}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> bytes = Bytes(c.bytes);
        // Measured before the filler is added, so the object's range ends where its own bytes do.
        const size_t objectSize = bytes.size();
        // With the filler in place the source could supply both floats of the last case, so only
        // the object's range can stop that read.
        for (int i = 0; i < 64; ++i) // the next object's bytes
            bytes.push_back(0x41);
        Floats floats;
        LogCapture capture;
        ReadStreamed<DirectReadSerializer>(bytes, floats, 0, objectSize);
        EXPECT_TRUE(floats.values.empty()) << c.what;
        EXPECT_NE(capture.All().find("is corrupted!"), std::string::npos) << c.what;
        EXPECT_EQ(capture.Lines().size(), 1u) << c.what;
    }
}

struct RefHolder
{
    PPtr<Object> target;
    static const char* GetTypeString() { return "RefHolder"; }
    template <class T>
    void Transfer(T& transfer) { transfer.Transfer(target, "m_Target", 0); }
};

TEST(StreamedTransfer, ReferencesWithoutFileReferencesAreInstanceIDs)
{
    RefHolder holder;
    holder.target.SetInstanceID(-42);
    const dynamic_array<uint8_t> bytes = WriteDirect(holder);
    // -42 is 0xFFFFFFD6, stored lowest byte first in the 4-byte part. The 8-byte part is written
    // as zeros, and the reference keeps its 12-byte size.
    EXPECT_EQ(ToVector(bytes), (std::vector<uint8_t>{0xD6, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    RefHolder back;
    EXPECT_EQ(ReadStreamed<DirectReadSerializer>(bytes, back), 12u);
    EXPECT_EQ(back.target.GetInstanceID(), -42);
}
} // namespace
