/*
 * Runs the math types through a recording transfer object to pin down their serialized form: field
 * paths, type names, flags, versions, byte layout and the state after reading. Write stores a
 * value into a fresh recorder, whose bytes Read then feeds to another object. A round trip alone
 * cannot reveal a layout that changed in both directions, so other tests compare paths, stream
 * positions or hand-built bytes. Reading does more than copy: a gradient with fewer than two keys
 * is repaired, and a curve drops its sampling caches.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Services/Math/AnimationCurve.h"
#include "Services/Math/Gradient.h"
#include "Services/Math/Matrix.h"
#include "Services/Math/SphericalHarmonics.h"
#include "Tests/Services/Math/RecordingTransfer.h"

namespace
{
// Records the value under the root name "Base", so field 0 is the value itself and its members
// follow from index 1. Returning the whole recorder gives callers both the field list and the
// bytes.
template <class T>
RecordingTransfer Write(T& value)
{
    RecordingTransfer writer = RecordingTransfer::Writer();
    writer.Transfer(value, "Base", 0);
    return writer;
}

// Takes the bytes by value, so a caller's recorder keeps its own copy. With swapped set, the
// stream is read as one of the other byte order. The end check catches a type that reads less than
// was written, for example one that skips its trailing padding.
template <class T>
void Read(T& value, std::vector<std::uint8_t> bytes, bool swapped = false)
{
    RecordingTransfer reader = RecordingTransfer::Reader(std::move(bytes), swapped);
    reader.Transfer(value, "Base", 0);
    EXPECT_EQ(reader.position, reader.bytes.size()) << "the whole stream is consumed";
}

// Compares whole arrays, unused slots included, because all eight keys and all sixteen times are
// stored whatever the counts say.
void ExpectSameGradient(const Gradient& a, const Gradient& b)
{
    EXPECT_EQ(0, std::memcmp(a.m_Keys, b.m_Keys, sizeof a.m_Keys));
    EXPECT_EQ(0, std::memcmp(a.m_ColorTime, b.m_ColorTime, sizeof a.m_ColorTime));
    EXPECT_EQ(0, std::memcmp(a.m_AlphaTime, b.m_AlphaTime, sizeof a.m_AlphaTime));
    EXPECT_EQ(a.m_NumColorKeys, b.m_NumColorKeys);
    EXPECT_EQ(a.m_NumAlphaKeys, b.m_NumAlphaKeys);
}
}  // namespace

TEST(MathTransfer, FieldNamesAndTypes)
{
    struct Case
    {
        const char* path;
        const char* type;
        std::uint32_t metaFlags;
        int version;
    };
    Gradient gradient;
    const RecordingTransfer g = Write(gradient);
    const Case gradientFields[] = {
        {"Base", "Gradient", 0, 1},           {"Base.key0", "ColorRGBA", 1, 2},       {"Base.key0.rgba", "unsigned int", 1, 1},
        {"Base.key7.rgba", "unsigned int", 1, 1}, {"Base.ctime0", "UInt16", 1, 1}, {"Base.atime7", "UInt16", 1, 1},
        {"Base.m_NumColorKeys", "UInt8", 1, 1}, {"Base.m_NumAlphaKeys", "UInt8", 1, 1}, {"Base.<align>", "", 0, 1},
    };
    for (const Case& c : gradientFields)
    {
        const RecordingTransfer::Field* f = g.Find(c.path);
        ASSERT_NE(f, nullptr) << c.path;
        EXPECT_EQ(f->type, c.type) << c.path;
        EXPECT_EQ(f->metaFlags, c.metaFlags) << c.path;
        EXPECT_EQ(f->version, c.version) << c.path;
    }
    // 8 keys, 16 times, 2 counts, padded to a multiple of 4.
    EXPECT_EQ(g.bytes.size(), 68u);
    // Alignment is recorded as an entry of its own, with an empty type name, after the two counts.
    EXPECT_EQ(g.fields.back().path, "Base.<align>");

    AnimationCurve curve;
    // With one key the element's fields are recorded once, under "data" without an index.
    curve.AddKey(Keyframe(0.0f, 1.0f));
    const RecordingTransfer c = Write(curve);
    const char* const curvePaths[] = {"Base.m_Curve",           "Base.m_Curve.size",   "Base.m_Curve.data",
                                      "Base.m_Curve.data.time", "Base.m_Curve.data.value", "Base.m_Curve.data.inSlope",
                                      "Base.m_Curve.data.outSlope", "Base.m_PreInfinity", "Base.m_PostInfinity"};
    // The extra entry is "Base" itself.
    ASSERT_EQ(c.fields.size(), std::size(curvePaths) + 1);
    for (size_t i = 0; i < std::size(curvePaths); ++i)
        EXPECT_EQ(c.fields[i + 1].path, curvePaths[i]);
    EXPECT_EQ(c.Find("Base.m_Curve")->type, "vector");
    EXPECT_EQ(c.Find("Base.m_Curve.data")->type, "Keyframe");
    EXPECT_EQ(c.Find("Base.m_PreInfinity")->type, "int");

    SphericalHarmonicsL2 sh;
    const RecordingTransfer s = Write(sh);
    // "Base" plus 27 floats. The index is padded with a space to two characters, so "sh[ 9]" and
    // "sh[10]" are equally long.
    ASSERT_EQ(s.fields.size(), 28u);
    EXPECT_EQ(s.fields[1].path, "Base.sh[ 0]");
    EXPECT_EQ(s.fields[10].path, "Base.sh[ 9]");
    EXPECT_EQ(s.fields[11].path, "Base.sh[10]");
    EXPECT_EQ(s.fields[27].path, "Base.sh[26]");

    ColorRGBA color(0.1f, 0.2f, 0.3f, 0.4f);
    const RecordingTransfer col = Write(color);
    EXPECT_EQ(col.fields[0].type, "ColorRGBA");
    EXPECT_EQ(col.fields[4].path, "Base.a");
    Vector3f v(1, 2, 3);
    EXPECT_EQ(Write(v).fields[3].path, "Base.z");
}

TEST(MathTransfer, MatrixIsWrittenRowByRow)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i);
    const RecordingTransfer w = Write(m);
    ASSERT_EQ(w.fields.size(), 17u);
    EXPECT_EQ(w.fields[2].path, "Base.e01");
    EXPECT_EQ(w.fields[16].path, "Base.e33");
    // "e01" (stream position 1) is the element at index 4.
    float streamed[16];
    std::memcpy(streamed, w.bytes.data(), 64);
    EXPECT_EQ(streamed[1], 4.0f);
    // Storage runs down the columns while the stream runs along the rows: stream position 4, which
    // is e10, comes from storage index 1. Each element holds its own index, so the value tells
    // where it was taken from.
    EXPECT_EQ(streamed[4], 1.0f);

    Matrix4x4f back;
    Read(back, w.bytes);
    EXPECT_EQ(0, std::memcmp(back.m_Data, m.m_Data, 64));
}

TEST(MathTransfer, GradientRoundTripAndRepair)
{
    Gradient original;
    Gradient readBack;
    // Disturbs the target first, so that the comparison cannot pass merely because both gradients
    // were default-built.
    readBack.m_NumColorKeys = 7;
    Read(readBack, Write(original).bytes);
    ExpectSameGradient(readBack, original);

    struct Case
    {
        const char* name;
        std::uint8_t colorKeys, alphaKeys;
        // A count below 2 triggers the repair of that half alone. Colour and alpha share the
        // packed keys but have separate counts and times, so a colour repair copies the colour
        // bytes of key 0 into key 1 and an alpha repair copies the alpha byte. Counts of 9 and 12
        // come back as stored.
        bool repairColor, repairAlpha;
    } cases[] = {
        {"no colour keys", 0, 3, true, false},
        {"one alpha key", 4, 1, false, true},
        {"both broken", 1, 0, true, true},
        {"counts above 8 stay", 9, 12, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Gradient stored;
        stored.m_Keys[0] = PackedColor32(10, 20, 30, 40);
        stored.m_Keys[1] = PackedColor32(1, 2, 3, 4);
        stored.m_ColorTime[0] = 500;
        stored.m_ColorTime[1] = 600;
        stored.m_AlphaTime[0] = 700;
        stored.m_AlphaTime[1] = 800;
        stored.m_NumColorKeys = c.colorKeys;
        stored.m_NumAlphaKeys = c.alphaKeys;
        Gradient g;
        Read(g, Write(stored).bytes);
        // For "no colour keys", key 1 goes from (1, 2, 3, 4) to r = 10 and b = 30 with alpha still
        // 4. The colour times become 0 and 65535, the ends of the 16-bit range, while the second
        // alpha time stays 800.
        EXPECT_EQ(g.m_NumColorKeys, c.repairColor ? 2 : c.colorKeys);
        EXPECT_EQ(g.m_NumAlphaKeys, c.repairAlpha ? 2 : c.alphaKeys);
        const PackedColor32 key1 = g.m_Keys[1];
        EXPECT_EQ(key1.r, c.repairColor ? 10 : 1);
        EXPECT_EQ(key1.b, c.repairColor ? 30 : 3);
        EXPECT_EQ(key1.a, c.repairAlpha ? 40 : 4);
        EXPECT_EQ(g.m_ColorTime[0], c.repairColor ? 0 : 500);
        EXPECT_EQ(g.m_ColorTime[1], c.repairColor ? 65535 : 600);
        EXPECT_EQ(g.m_AlphaTime[1], c.repairAlpha ? 65535 : 800);
    }
}

TEST(MathTransfer, GradientFromOtherByteOrder)
{
    // A gradient as a file of the other byte order holds it: key bytes r, g, b, a as always,
    // 16-bit times most significant byte first, counts, two bytes of padding.
    std::vector<std::uint8_t> file = {
        0x11, 0x22, 0x33, 0x44,  // key0
        0xFF, 0x00, 0x80, 0x01,  // key1
    };
    // Resizing to a running total fills the unused slots with zeros: keys end at byte 32, colour
    // times at 48 and alpha times at 64. Counts and padding bring the whole to 68, the size a
    // writer produces.
    file.resize(32, 0);                       // key2..key7
    const std::uint8_t times[] = {0x00, 0x00, 0x12, 0x34};  // ctime0 = 0, ctime1 = 0x1234
    file.insert(file.end(), times, times + 4);
    file.resize(32 + 16, 0);                  // ctime2..ctime7
    const std::uint8_t alphaTimes[] = {0x00, 0x01, 0xFF, 0xFE};  // atime0 = 1, atime1 = 0xFFFE
    file.insert(file.end(), alphaTimes, alphaTimes + 4);
    file.resize(32 + 32, 0);                  // atime2..atime7
    // Both counts are at least 2, so the repair on reading does not alter the data.
    file.push_back(2);                        // m_NumColorKeys
    file.push_back(3);                        // m_NumAlphaKeys
    file.push_back(0);
    file.push_back(0);                        // padding

    Gradient g;
    Read(g, file, /*swapped=*/true);
    // The key is recorded as one unsigned int, yet its four bytes keep their order in a swapped
    // stream, while the time bytes 0x12 0x34 are turned into the number 0x1234.
    EXPECT_EQ(g.m_Keys[0], PackedColor32(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(g.m_Keys[1], PackedColor32(0xFF, 0x00, 0x80, 0x01));
    EXPECT_EQ(g.m_ColorTime[1], 0x1234);
    EXPECT_EQ(g.m_AlphaTime[0], 1);
    EXPECT_EQ(g.m_AlphaTime[1], 0xFFFE);
    EXPECT_EQ(g.m_NumColorKeys, 2);
    EXPECT_EQ(g.m_NumAlphaKeys, 3);
}

TEST(MathTransfer, CurveRoundTripResetsCaches)
{
    AnimationCurve original;
    original.AddKey(Keyframe(0.0f, 0.0f));
    original.AddKey(Keyframe(1.0f, 1.0f));
    original.AddKey(Keyframe(3.0f, -2.0f));
    original.m_PreInfinity = kCurveWrapPingPong;
    original.m_PostInfinity = kCurveWrapRepeat;

    AnimationCurve target;
    // Four keys against the three that will be read. The cached segment 2 runs from key 2 to key
    // 3, and key 3 is gone afterwards, so a surviving cache would describe a segment that no
    // longer exists.
    target.AddKey(Keyframe(5.0f, 5.0f));
    target.AddKey(Keyframe(6.0f, 6.0f));
    target.AddKey(Keyframe(7.0f, 6.0f));
    target.AddKey(Keyframe(8.0f, 6.0f));
    target.SampleAt(7.5f);  // caches segment 2 of the old keys
    ASSERT_EQ(target.m_Cache.index, 2);

    Read(target, Write(original).bytes);
    ASSERT_EQ(target.GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(target.GetKey(i).time, original.GetKey(i).time);
        EXPECT_EQ(target.GetKey(i).value, original.GetKey(i).value);
    }
    EXPECT_EQ(target.m_PreInfinity, kCurveWrapPingPong);
    EXPECT_EQ(target.m_PostInfinity, kCurveWrapRepeat);
    // Infinity marks an empty cache, as no finite sample time equals it.
    EXPECT_EQ(target.m_Cache.time, std::numeric_limits<float>::infinity());
    EXPECT_EQ(target.m_ClampCache.time, std::numeric_limits<float>::infinity());
    // Halfway between the new keys (0, 0) and (1, 1). The old keys held values of 5 and 6, so a
    // stale segment would not give 0.5.
    EXPECT_EQ(target.SampleAt(0.5f), 0.5f);
}
