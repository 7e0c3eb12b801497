/*
 * Builds serialized files in memory, opens them with the reader and checks both what is loaded and
 * what is refused. Most tests start from one shared layout, change a single thing in it, let the
 * data writer turn it into bytes and pass those to the fixture, which publishes them under one
 * fixed path and replaces the previous reader. The writer also reports where it placed the object
 * table and the object data, so tests can compare positions or overwrite chosen bytes. Two
 * fixtures are spelled out byte by byte, which checks the reader without relying on the writer.
 * Refusals are judged by the result of opening and, in several tests, by the logged message too.
 */
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>

namespace
{
// Adds each feature only from the version that can store it, so one function serves all versions
// under test. Versions up to 10 get three objects, version 11 gets four, and 14 and 15 get five.
// Other tests rely on the positions: objects[0] is path 9, the script object is last from version
// 11 on, and the built-in file is the second external.
SerializedFileLayout RichLayout(uint32_t version, bool bigEndian)
{
    SerializedFileLayout layout;
    layout.version = version;
    layout.bigEndian = bigEndian;
    layout.engineVersion = kEngineVersionString;
    // Stored out of path-id order on purpose: the reader must still find every object.
    layout.objects.push_back(MakeObject(9, 1, {1, 2, 3, 4, 5}));
    layout.objects.push_back(MakeObject(-3, 4, {0xAA}));
    // An object without data: its entry must still load, with size 0.
    layout.objects.push_back(MakeObject(5, 21, {}));
    // The id 2^40 does not fit in 32 bits, and the writer refuses it for version 11.
    if (version >= 14)
        layout.objects.push_back(MakeObject(int64_t(1) << 40, 28, {7, 7, 7, 7, 7, 7, 7, 7, 7}));
    if (version >= 11)
    {
        // Index 1 selects the second script type, {1, ...}. The file index in a script type counts
        // externals from one, so 1 means externals[0] and 2 means externals[1].
        layout.objects.push_back(MakeObject(12, 114, {0, 1}));
        layout.objects.back().scriptTypeIndex = 1;
        layout.scriptTypes = {{0, 11}, {1, version >= 14 ? (int64_t(1) << 33) : 77}};
    }
    if (version >= 13)
    {
        // Only a few hash bytes are set, each with its own value and among them the first and the
        // last, so a shifted or shortened copy does not compare equal.
        WrittenType script;
        script.classID = -2;
        script.scriptHash.bytes[0] = 0x11;
        script.scriptHash.bytes[15] = 0x22;
        script.typeHash.bytes[3] = 0x33;
        WrittenType plain;
        plain.classID = 1;
        plain.typeHash.bytes[9] = 0x44;
        layout.types = {script, plain};
    }
    // Only the first object gets a nonzero extra byte, so a value read from a neighbouring entry
    // shows up.
    if (version >= 15)
        layout.objects[0].extraByte = 3;
    // The GUID words are not symmetric in their bytes (0x02030405, 0xFFFFFFFE), so a word read in
    // the wrong byte order does not compare equal.
    WrittenExternal shared;
    shared.discarded = "ignored";
    shared.guid = EngineGUID{{1, 0x02030405, 0xFFFFFFFE, 7}};
    shared.type = 2;
    shared.path = "sharedassets0.assets";
    WrittenExternal builtin;
    builtin.path = "library/olvex default resources";
    builtin.type = 0;
    layout.externals = {shared, builtin};
    layout.trailing = "trailing";
    return layout;
}

// Keeps what one byte order produced, because the next Open releases the reader it came from. The
// objects are in the reader's order by path id, while data follows the order of the layout, so the
// same index in both need not mean the same object.
struct ReadBack
{
    std::vector<SerializedObjectEntry> objects;
    std::vector<std::vector<uint8_t>> data;
};
} // namespace

// The parameter is the file version.
class SerializedFileRoundTrip : public SerializedFileTest, public ::testing::WithParamInterface<uint32_t>
{
};

TEST_P(SerializedFileRoundTrip, BothByteOrdersReadBackWhatWasWritten)
{
    const uint32_t version = GetParam();
    // Version 5 stores no engine version, so only a built-in resource file passes the check.
    const uint32_t options = version < 7 ? kSerializedBuiltinResourceFile : 0;
    std::vector<ReadBack> results;
    // Both byte orders go through the same checks, and their results are collected to be compared
    // with each other after the loop.
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const SerializedFileLayout layout = RichLayout(version, big);
        std::string error;
        SerializedFilePlacement placement;
        const std::vector<uint8_t> bytes = WriteSerializedFile(layout, &error, &placement);
        ASSERT_FALSE(bytes.empty()) << error;
        ASSERT_EQ(0, Open(bytes, options));
        EXPECT_EQ(version, file->Version());
        EXPECT_EQ(big, file->IsBigEndian());
        EXPECT_FALSE(file->HasTypeTrees());
        // RichLayout leaves the target platform alone, so 9 is what the writer stores by default.
        // For version 5 the reader is expected to report -2 instead.
        EXPECT_EQ(version >= 8 ? 9 : -2, file->TargetPlatform());
        // The reader adds kSerializedFileOption to the options the caller passed.
        EXPECT_EQ(options | kSerializedFileOption, file->Options());

        ReadBack back;
        back.objects = file->Objects();
        ASSERT_EQ(layout.objects.size(), back.objects.size());
        // Objects are looked up by path id and not by index, because the loaded table is sorted
        // while the layout is not. placement.objectStarts follows the layout's order, so it can
        // share the index i.
        for (size_t i = 0; i < layout.objects.size(); ++i)
        {
            const WrittenObject& written = layout.objects[i];
            const SerializedObjectEntry* entry = file->Find(written.pathID);
            ASSERT_NE(nullptr, entry) << written.pathID;
            EXPECT_EQ(placement.objectStarts[i], entry->byteStart);
            EXPECT_EQ(written.data.size(), entry->byteSize);
            EXPECT_EQ(written.typeID, entry->typeID);
            EXPECT_EQ(written.classID, uint16_t(entry->classID));
            // Entries below version 11 hold no script index and load as -1; those below 15 hold no
            // extra byte and load as 0.
            EXPECT_EQ(version >= 11 ? written.scriptTypeIndex : -1, entry->scriptTypeIndex);
            EXPECT_EQ(version >= 15 ? written.extraByte : 0, entry->extraByte);
            // byteStart counts from the beginning of the file, whatever form the stored start has,
            // so it can index the written bytes directly.
            EXPECT_EQ(written.data, std::vector<uint8_t>(bytes.begin() + entry->byteStart,
                                                         bytes.begin() + entry->byteStart + entry->byteSize));
            back.data.push_back(written.data);
        }
        // The strict comparison proves both the order and that no id occurs twice. For version 15
        // the stored order 9, -3, 5, 2^40, 12 must load as -3, 5, 9, 12, 2^40.
        for (size_t i = 1; i < back.objects.size(); ++i)
            EXPECT_LT(back.objects[i - 1].pathID, back.objects[i].pathID);
        // The highest id follows from the objects RichLayout adds: 9 below version 11, 12 for
        // version 11, and 2^40 from version 14 on.
        EXPECT_EQ(layout.objects.size() == 0 ? 0 : (version >= 14 ? int64_t(1) << 40 : 12 > 9 && version >= 11 ? 12 : 9),
                  file->GetHighestID());

        ASSERT_EQ(layout.scriptTypes.size(), file->ScriptTypes().size());
        for (size_t i = 0; i < layout.scriptTypes.size(); ++i)
        {
            EXPECT_EQ(layout.scriptTypes[i].localFileIndex, file->ScriptTypes()[i].localFileIndex);
            EXPECT_EQ(layout.scriptTypes[i].pathID, file->ScriptTypes()[i].pathID);
        }
        ASSERT_EQ(layout.types.size(), file->Types().size());
        // Loaded types are keyed by class id, so they are looked up and not compared by position.
        // Below version 13 the layout has no types and the loop does nothing.
        for (const WrittenType& type : layout.types)
        {
            ASSERT_EQ(1u, file->Types().count(type.classID));
            const SerializedTypeEntry& entry = file->Types().at(type.classID);
            EXPECT_TRUE(entry.typeHash == type.typeHash);
            EXPECT_TRUE(entry.scriptHash == type.scriptHash);
            EXPECT_EQ(-1, entry.comparison);
        }
        ASSERT_EQ(layout.externals.size(), file->ExternalCount());
        for (size_t i = 0; i < layout.externals.size(); ++i)
        {
            EXPECT_EQ(layout.externals[i].path, file->External(i).path);
            EXPECT_EQ(layout.externals[i].type, file->External(i).type);
            EXPECT_TRUE(layout.externals[i].guid == file->External(i).guid);
        }

        // Object -3 has no script, so its reference must come back with file index -1.
        int classID = 0;
        ScriptTypeReference script;
        int label = 0;
        ASSERT_TRUE(file->GetProduceData(-3, &classID, &script, &label));
        EXPECT_EQ(4, classID);
        EXPECT_EQ(-1, script.localFileIndex);
        EXPECT_EQ(43, label);
        if (version >= 11)
        {
            // The object's script index is resolved through the script type list: index 1 leads to
            // the entry {1, ...}, whose file index is the value checked here.
            ASSERT_TRUE(file->GetProduceData(12, &classID, &script, &label));
            EXPECT_EQ(1, script.localFileIndex);
        }
        // Path 6 is unused but lies between the stored ids 5 and 9, so a search that settled for
        // the nearest entry would wrongly succeed.
        EXPECT_FALSE(file->GetProduceData(6, &classID, &script, &label));
        EXPECT_FALSE(file->HasObject(6));
        results.push_back(back);
    }
    // The byte order may change how the table is stored but not what is loaded from it.
    ASSERT_EQ(2u, results.size());
    EXPECT_EQ(results[0].data, results[1].data);
    for (size_t i = 0; i < results[0].objects.size(); ++i)
    {
        EXPECT_EQ(results[0].objects[i].pathID, results[1].objects[i].pathID);
        EXPECT_EQ(results[0].objects[i].classID, results[1].objects[i].classID);
        EXPECT_EQ(results[0].objects[i].scriptTypeIndex, results[1].objects[i].scriptTypeIndex);
    }
}

// The versions sit around the changes in the format: 8 has its metadata at the end, 11 brings
// script indices, 14 wide path ids and 15 the extra byte. The types that RichLayout adds from 13
// on are covered by 14 and 15.
INSTANTIATE_TEST_SUITE_P(Versions, SerializedFileRoundTrip, ::testing::Values(5u, 8u, 10u, 11u, 14u, 15u));

TEST_F(SerializedFileTest, HandWrittenVersion14AlignsPathIDsAfterAnOddLengthVersionString)
{
    std::vector<uint8_t> bytes = {
        0, 0, 0, 53, 0, 0, 0, 84, 0, 0, 0, 14, 0, 0, 0, 80, 0, 0, 0, 0, // header: sizes, version, data offset, LE
        'a', 'b', 'c', 'd', 'e', 0,                                     // engine version (6 bytes)
        9, 0, 0, 0,                                                     // target platform
        0,                                                              // no type trees
        0, 0, 0, 0,                                                     // type count
        1, 0, 0, 0,                                                     // object count, ends at 19
        0,                                                              // pad to 20 from the metadata start
        2, 0, 0, 0, 1, 0, 0, 0,                                         // path id 0x100000002
        0, 0, 0, 0, 4, 0, 0, 0,                                         // byte start 0, size 4
        1, 0, 0, 0, 1, 0, 0xFF, 0xFF,                                   // type id 1, class 1, no script
        0, 0, 0, 0, 0, 0, 0, 0,                                         // no script types, no externals
        0,                                                              // trailing string
    };
    // A guard on the hand-counted table: 20 header bytes plus 53 metadata bytes, the latter being
    // the first number in the header.
    ASSERT_EQ(73u, bytes.size());
    // Zeros fill the gap up to the data offset 80, and the four data bytes then bring the file to
    // the 84 bytes its header states.
    bytes.resize(80, 0);
    bytes.insert(bytes.end(), {'D', 'A', 'T', 'A'});
    // The stored engine version "abcde" is not this engine's, so the file opens only as a built-in
    // resource file.
    ASSERT_EQ(0, Open(bytes, kSerializedBuiltinResourceFile));
    const SerializedObjectEntry* entry = file->Find(0x100000002LL);
    ASSERT_NE(nullptr, entry);
    // The stored start is relative to the data offset: 0 + 80 = 80.
    EXPECT_EQ(80u, entry->byteStart);
    EXPECT_EQ(4u, entry->byteSize);
    EXPECT_EQ(1, entry->classID);
}

TEST_F(SerializedFileTest, HandWrittenVersion8KeepsItsMetadataAtTheEnd)
{
    std::vector<uint8_t> bytes = {
        0, 0, 0, 34, 0, 0, 0, 58, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, // header (data offset unused below 9)
        'o', 'b', 'j', '!',                                            // object data at 20
        1,                                                             // byte order: big-endian
        '1', '.', '0', '.', '0', 'f', '1', 0,                          // engine version
        0, 0, 0, 9,                                                    // target platform
        0, 0, 0, 0,                                                    // type count: no trees
        0, 0, 0, 0,                                                    // skipped word
        0, 0, 0, 1,                                                    // object count
        0, 0, 0, 7, 0, 0, 0, 20, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0,   // path 7, start 20, size 4, type 1, class 1
        0, 0, 0, 0,                                                    // externals
        0,                                                             // trailing string
    };
    // Fix the sizes from the fixture itself: metadata is everything from the order byte on.
    PutBE(bytes, 0, uint32_t(bytes.size() - 24));
    // The file is 74 bytes long and its metadata begins at 24, so the two words become 50 and 74
    // and replace the numbers typed in the table above.
    PutBE(bytes, 4, uint32_t(bytes.size()));
    ASSERT_EQ(0, Open(bytes));
    EXPECT_TRUE(file->IsBigEndian());
    const SerializedObjectEntry* entry = file->Find(7);
    ASSERT_NE(nullptr, entry);
    // In this version the stored start already counts from the beginning of the file, so 20 is
    // loaded unchanged.
    EXPECT_EQ(20u, entry->byteStart);
    EXPECT_EQ(-1, entry->scriptTypeIndex);

    // An object reaching into the metadata block is refused.
    // Order byte at 24, then 24 bytes up to the entry, whose size word (big-endian) ends at 60.
    bytes[24 + 1 + 24 + 8 + 3] = 5;
    // The data starts at 20, so a size of 5 ends at 25, one byte into the metadata that begins at
    // 24. The original size 4 ends exactly on that border and is accepted.
    EXPECT_EQ(-1, Open(bytes));
}

// Each case damages one header field of a file that otherwise opens. The header words are
// big-endian even though this layout is little-endian, which is why PutBE is used: metadata size
// at 0, file size at 4, version at 8, data offset at 12. A version that is too new gives 1, unlike
// the -1 of a broken file, so callers can tell the two apart.
TEST_F(SerializedFileTest, HeaderResults)
{
    SerializedFileLayout layout = RichLayout(15, false);
    const std::vector<uint8_t> good = WriteSerializedFile(layout);
    struct Case
    {
        const char* name;
        size_t at;       // header offset to change, or SIZE_MAX to cut the file
        uint32_t value;
        int result;
    };
    // The length 19 is one byte less than the 20-byte header.
    const Case cases[] = {
        {"version 16 is too new", 8, 16, 1},
        {"version 1 is refused", 8, 1, -1},
        {"metadata size 0xFFFFFFFF", 0, 0xFFFFFFFFu, -1},
        {"data offset past the file", 12, 0x7FFFFFFF, -1},
        {"metadata past the file", 0, 0x10000, -1},
        {"empty metadata block", 0, 0, -1},
        {"shorter than a header", SIZE_MAX, 19, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        if (c.at == SIZE_MAX)
            bytes.resize(c.value);
        else
            PutBE(bytes, c.at, c.value);
        EXPECT_EQ(c.result, Open(bytes));
    }
    // Byte 16 selects the byte order, 0 for little-endian and 1 for big-endian; another value must
    // be refused and not taken as one of the two.
    std::vector<uint8_t> badOrder = good;
    badOrder[16] = 2;
    EXPECT_EQ(-1, Open(badOrder));
    // The unchanged file opens, so the refusals above come from the changed fields, and they do
    // not keep a later file from opening.
    EXPECT_EQ(0, Open(good));
}

// A foreign engine version is accepted in three situations here: the text continues with a line
// break and 2, the file is opened as a built-in resource file, or it holds no objects. The same
// text followed by 3 is refused.
TEST_F(SerializedFileTest, EngineVersionAndBuildTargetChecks)
{
    struct Case
    {
        const char* stored;
        uint32_t options;
        bool withObjects;
        bool opens;
    };
    const Case cases[] = {
        {"1.0.0f1", 0, true, true},
        {"9.9.9", 0, true, false},
        {"9.9.9\n2", 0, true, true},
        {"9.9.9\n3", 0, true, false},
        {"9.9.9", kSerializedBuiltinResourceFile, true, true},
        {"9.9.9", 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SerializedFileLayout layout = RichLayout(15, true);
        layout.engineVersion = c.stored;
        if (!c.withObjects)
            layout.objects.clear();
        // A new capture for each case keeps the messages of earlier cases out of the check. An
        // accepted file must log nothing at all, so a mere warning fails the test as well.
        LogCapture log;
        EXPECT_EQ(c.opens ? 0 : -1, Open(WriteSerializedFile(layout), c.options));
        if (!c.opens)
            EXPECT_NE(std::string::npos, log.All().find(FormatToString(
                                             "Invalid serialized file version. File: \"mem:/file\". Expected version: "
                                             "%s. Actual version: %s.",
                                             kEngineVersionString, c.stored)))
                << log.All();
        else
            EXPECT_EQ("", log.All());
    }

    // The engine version from RichLayout matches here, so only the platform can cause the refusal.
    SerializedFileLayout layout = RichLayout(14, false);
    layout.targetPlatform = 5;
    LogCapture log;
    EXPECT_EQ(-1, Open(WriteSerializedFile(layout)));
    EXPECT_NE(std::string::npos,
              log.All().find("The file can not be loaded because it was created for another build target that is not "
                             "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                             "target platform that it is used by.\nFile's Build target is: 5\n"))
        << log.All();
}

// Some stored class ids are replaced while the table is loaded. A script object (114) becomes 218
// only if its script is path 12000 in the built-in resources; both the path and the file have to
// match.
TEST_F(SerializedFileTest, LegacyClassIDsAndBuiltinScriptsAreRenumbered)
{
    SerializedFileLayout layout = RichLayout(15, false);
    layout.objects = {MakeObject(1, 241, {}), MakeObject(2, 243, {}), MakeObject(3, 245, {}),
                      MakeObject(4, 1012, {}), MakeObject(5, 114, {}), MakeObject(6, 114, {}),
                      MakeObject(7, 114, {}), MakeObject(8, 242, {})};
    layout.objects[4].scriptTypeIndex = 0; // path 12000 in the built-in resources (external 2)
    layout.objects[5].scriptTypeIndex = 1; // path 12000 in another file
    layout.objects[6].scriptTypeIndex = 2; // path 12001 in the built-in resources
    // The entries are file index and path id. File index 2 is the second external, the built-in
    // file. Entries 1 and 2 each differ from entry 0 in one half only, so a test of just the path
    // or just the file would renumber too much.
    layout.scriptTypes = {{2, 12000}, {1, 12000}, {2, 12001}};
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
    // In order of path id 1 to 8; the last one, 242, lies between two renumbered ids and must stay
    // as it is.
    const int expected[] = {240, 273, 272, 1011, 218, 114, 114, 242};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], file->GetClassID(i + 1)) << "path " << i + 1;
    // The renumbered object gives up its script index, while the one that stays 114 keeps its own.
    EXPECT_EQ(-1, file->Find(5)->scriptTypeIndex);
    EXPECT_EQ(1, file->Find(6)->scriptTypeIndex);

    // The built-in file is also known by its GUID alone.
    layout.externals[1].path = "elsewhere";
    // With the path changed, only the GUID can still identify the file.
    layout.externals[1].guid = EngineGUID{{0, 0, 14, 0}};
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
    EXPECT_EQ(218, file->GetClassID(5));
}

// One entry to renumber in a table of plain ones is found wherever it stands.
TEST_F(SerializedFileTest, ALoneLegacyClassIDIsRenumberedWhereverItStands)
{
    struct Case
    {
        uint16_t stored;
        int loaded;
    };
    // The row {242, 242} is the control: nothing may change wherever it stands.
    const Case cases[] = {{241, 240}, {243, 273}, {245, 272}, {1012, 1011}, {242, 242}};
    const uint16_t plain[] = {1, 4, 21};
    for (const Case& c : cases)
        for (int at = 0; at < 3; ++at)
        {
            SCOPED_TRACE(std::to_string(c.stored) + " at " + std::to_string(at));
            SerializedFileLayout layout = RichLayout(15, false);
            layout.objects.clear();
            // Three entries put the special one first, in the middle and last. The plain entries
            // are checked too, so a replacement that hits a neighbour is noticed.
            for (int i = 0; i < 3; ++i)
                layout.objects.push_back(MakeObject(i + 1, i == at ? c.stored : plain[i], {}));
            ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(file->GetClassID(i + 1), i == at ? c.loaded : plain[i]) << "path " << i + 1;
        }
}

// Each case changes the layout before it is written, so sizes and offsets in the file stay
// consistent and only the table's meaning is broken. The message matters because an empty buffer
// from the writer would also make Open return -1.
TEST_F(SerializedFileTest, BrokenTablesAreRefusedWithAMessage)
{
    struct Case
    {
        const char* name;
        void (*change)(SerializedFileLayout&);
        const char* message;
    };
    const Case cases[] = {
        {"duplicate path id", [](SerializedFileLayout& l) { l.objects[1].pathID = l.objects[0].pathID; }, "twice"},
        {"duplicate path id in a table stored in order",
         [](SerializedFileLayout& l)
         {
             // Sorted, the ids are -3, 5, 9, 12, 2^40, and the copy below turns the 9 into a
             // second 5. Path ids still do not descend, so a check for order alone would let the
             // table pass.
             std::sort(l.objects.begin(), l.objects.end(),
                       [](const WrittenObject& a, const WrittenObject& b) { return a.pathID < b.pathID; });
             l.objects[2].pathID = l.objects[1].pathID;
         },
         "twice"},
        {"script index past the list", [](SerializedFileLayout& l) { l.objects.back().scriptTypeIndex = 9; },
         "script type that does not exist"},
        {"script index past the list on a plain object", [](SerializedFileLayout& l) { l.objects[0].scriptTypeIndex = 5; },
         "script type that does not exist"},
        {"script file index past the externals", [](SerializedFileLayout& l) { l.scriptTypes[1].localFileIndex = 3; },
         "names a file that is not referenced"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileLayout layout = RichLayout(15, false);
        c.change(layout);
        LogCapture log;
        EXPECT_EQ(-1, Open(WriteSerializedFile(layout)));
        EXPECT_NE(std::string::npos, log.All().find(c.message)) << log.All();
    }
}

// Version 10 has no script type list, so the reader must take the reference out of the object's
// data, and for that it needs the type tree. RichLayout adds no script object at this version, so
// the one added here is the sole cause of the failure.
TEST_F(SerializedFileTest, OldScriptBehaviourWithoutTypeTreeFailsScriptExtraction)
{
    SerializedFileLayout layout = RichLayout(10, false);
    layout.objects.push_back(MakeObject(40, 114, {0, 0, 0, 0, 0, 0, 0, 0}));
    LogCapture log;
    EXPECT_EQ(-1, Open(WriteSerializedFile(layout)));
    EXPECT_NE(std::string::npos, log.All().find("Script extraction failure"));
}

TEST_F(SerializedFileTest, CorruptObjectTableEntriesAreRefused)
{
    for (bool big : {false, true})
    {
        SerializedFilePlacement placement;
        const std::vector<uint8_t> good = WriteSerializedFile(RichLayout(15, big), nullptr, &placement);
        // First entry: count (4), aligned path id (8), start (4), size (4).
        const size_t entry = ((placement.objectTableStart + 4 - 20 + 3) & ~size_t(3)) + 20;
        // The table uses the file's own byte order, unlike the header, so PutBE would not do here.
        // 0x10000000 is stored as 10 00 00 00 in big-endian and as 00 00 00 10 in little-endian.
        const auto put = [&](std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = uint8_t(big ? value >> (24 - 8 * i) : value >> (8 * i));
        };
        struct Case
        {
            const char* name;
            size_t at;
            uint32_t value;
        };
        // Offsets 8 and 12 are the entry's start and size words. The last row needs a sum wider
        // than 32 bits: a start of 32 plus 0xFFFFFFF0 would wrap to 16 and look like a valid end.
        const Case cases[] = {
            {"object count beyond the block", placement.objectTableStart, 0x7FFFFFFF},
            {"negative object count", placement.objectTableStart, 0xFFFFFFFF},
            {"start past the file", entry + 8, 0x10000000},
            {"size past the file", entry + 12, 0x10000000},
            {"start plus size wraps", entry + 12, 0xFFFFFFF0},
        };
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.name);
            std::vector<uint8_t> bytes = good;
            put(bytes, c.at, c.value);
            EXPECT_EQ(-1, Open(bytes));
        }
        EXPECT_EQ(0, Open(good));
    }
}

// Cuts the file at each length from 0 to one byte short of complete. Version 8 ends with its
// metadata and version 15 with object data, so short cuts hit different parts; the two also differ
// in byte order.
TEST_F(SerializedFileTest, EveryTruncationIsRefused)
{
    for (uint32_t version : {8u, 15u})
    {
        const std::vector<uint8_t> good = WriteSerializedFile(RichLayout(version, version == 15));
        for (size_t length = 0; length < good.size(); ++length)
        {
            LogCapture log;
            std::vector<uint8_t> cut(good.begin(), good.begin() + length);
            ASSERT_EQ(-1, Open(cut)) << "version " << version << " cut at " << length;
        }
    }
}

// One layout is carried through rising versions, and the writer answers with an empty buffer when
// it refuses. Version 9 is refused even without objects, a script index needs version 11, and a
// path id of 2^40 still fails at 11 but is accepted at 14.
TEST(SerializedFileWriter, RefusesWhatTheVersionCannotExpress)
{
    SerializedFileLayout layout;
    std::string error;
    layout.version = 9;
    EXPECT_TRUE(WriteSerializedFile(layout, &error).empty());
    layout.version = 10;
    layout.objects.push_back(MakeObject(1, 114, {}));
    layout.objects.back().scriptTypeIndex = 0;
    EXPECT_TRUE(WriteSerializedFile(layout, &error).empty());
    EXPECT_NE(std::string::npos, error.find("version 11"));
    layout.version = 11;
    layout.objects.back().pathID = int64_t(1) << 40;
    EXPECT_TRUE(WriteSerializedFile(layout, &error).empty());
    layout.version = 14;
    EXPECT_FALSE(WriteSerializedFile(layout, &error).empty());
}

TEST_F(SerializedFileTest, ALargeObjectTableReadsBackWhereverItLiesInItsContainer)
{
    // Metadata of many blocks, read with whole blocks fetched directly, or (the larger tables)
    // parsed while its pieces arrive: the table must come back whole whether the file starts on a
    // block boundary or not, with either metadata placement; a broken entry in the last piece is
    // refused as one in the first.
    struct Case
    {
        uint32_t version;
        size_t prefix;    // bytes of the container before the file
        uint32_t blockSize;
        int objects;
    };
    // An entry of version 15 takes 28 bytes, so 3000 objects make 84000 bytes, about 12 blocks of
    // 7168, and 12000 objects make 336000 bytes, about 47 blocks. The prefix 7168 * 2 + 3 starts
    // the file three bytes into the third block.
    const Case cases[] = {{15, 0, 7168, 3000},  {15, 1000, 7168, 3000}, {8, 7168 * 2 + 3, 7168, 3000},
                          {15, 5, 64, 3000},    {10, 0, 64, 3000},      {15, 0, 7168, 12000},
                          {15, 1001, 7168, 12000}, {8, 3, 7168, 12000}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << c.version << ", prefix " << c.prefix << ", block "
                                        << c.blockSize << ", objects " << c.objects);
        SerializedFileLayout layout;
        layout.version = c.version;
        layout.engineVersion = kEngineVersionString;
        for (int i = 0; i < c.objects; ++i)
            layout.objects.push_back(MakeObject(3 * i + 1, static_cast<uint16_t>(1 + i % 7),
                                                std::vector<uint8_t>(static_cast<size_t>(i % 5), uint8_t(i))));
        std::string error;
        SerializedFilePlacement placement;
        const std::vector<uint8_t> written = WriteSerializedFile(layout, &error, &placement);
        ASSERT_FALSE(written.empty()) << error;
        // The bytes around the file are not zero, so a read that strays outside its range brings
        // in values that are easy to notice.
        std::vector<uint8_t> container(c.prefix, 0xEE);
        container.insert(container.end(), written.begin(), written.end());
        container.insert(container.end(), 100, 0xDD);

        // Open cannot be used here, since it fixes the block size and gives no range inside a
        // container. Its order of steps is kept: release the reader, publish, then create a new
        // one.
        if (file)
            file->Release();
        file = nullptr;
        Publish(container);
        file = new SerializedAssetFile();
        ASSERT_EQ(0, file->Init("mem:/file", c.blockSize, kSerializedBuiltinResourceFile, c.prefix,
                                static_cast<int64_t>(written.size())));
        ASSERT_EQ(layout.objects.size(), file->Objects().size());
        for (size_t i = 0; i < layout.objects.size(); ++i)
        {
            const WrittenObject& object = layout.objects[i];
            const SerializedObjectEntry* entry = file->Find(object.pathID);
            ASSERT_NE(nullptr, entry) << object.pathID;
            // Positions count from the start of the serialized file, not of the container, so the
            // prefix must not appear in them.
            EXPECT_EQ(placement.objectStarts[i], entry->byteStart) << object.pathID;
            EXPECT_EQ(object.data.size(), entry->byteSize) << object.pathID;
            EXPECT_EQ(object.classID, uint16_t(entry->classID)) << object.pathID;
        }
        if (c.version == 15)
        {
            // The last entry's size (aligned path id 8, start 4, then size) runs past the file.
            const size_t first = ((placement.objectTableStart + 4 - 20 + 3) & ~size_t(3)) + 20;
            // An entry has 8 bytes of path id, three 4-byte words, two 2-byte ids and the extra
            // byte, 25 in all; aligning the next path id to 4 makes the step 28.
            const size_t last = first + (layout.objects.size() - 1) * 28;
            for (int i = 0; i < 4; ++i)
                container[c.prefix + last + 12 + i] = uint8_t(0x10000000u >> (8 * i));
            file->Release();
            Publish(container);
            file = new SerializedAssetFile();
            EXPECT_EQ(-1, file->Init("mem:/file", c.blockSize, kSerializedBuiltinResourceFile, c.prefix,
                                     static_cast<int64_t>(written.size())));
        }
        FilePathEntry("mem:/file").Delete(false);
    }
}

// Ids are listed in table order, appended to what the list holds, without the objects whose
// class cannot be made here, wherever such runs start and end.
TEST_F(SerializedFileTest, FileIDsSkipRunsOfClassesWithoutAFactory)
{
    const int go = kClassID_GameObject, tf = kClassID_Transform, tex = kClassID_Texture2D;
    // Checks the assumption the cases rest on; a class without any registration counts as having
    // no factory too.
    ASSERT_EQ(nullptr, FindClassRegistration(tex) ? FindClassRegistration(tex)->factory : nullptr)
        << "the case needs a class without a factory";
    struct Case
    {
        std::string name;
        std::vector<int> classes; // of path ids 1, 2, ...
        std::vector<int64_t> listed;
    };
    std::vector<Case> cases = {
        {"runs of each kind", {go, go, tex, tex, tf, go, tex, go}, {1, 2, 5, 6, 8}},
        {"starts and ends without a factory", {tex, go, tf, tf, tex, tex}, {2, 3, 4}},
        {"nothing to make", {tex, tex}, {}},
        {"empty table", {}, {}},
    };
    // A run's end is looked for several entries at a time: it must be found at every place.
    for (int run = 1; run <= 9; ++run)
    {
        // For a run of 2 this gives go, go, tex, go, go, go, so the ids 1, 2, 4, 5, 6 are listed.
        // The skipped case with the same run gives tex, tex, go, go and lists 3 and 4.
        Case made{"made, then one without after " + std::to_string(run), std::vector<int>(run, go), {}};
        made.classes.insert(made.classes.end(), {tex, go, go, go});
        Case skipped{"without, then made after " + std::to_string(run), std::vector<int>(run, tex), {}};
        skipped.classes.insert(skipped.classes.end(), {go, go});
        for (int64_t id = 1; id <= run; ++id)
            made.listed.push_back(id);
        made.listed.insert(made.listed.end(), {run + 2, run + 3, run + 4});
        skipped.listed = {run + 1, run + 2};
        cases.push_back(made);
        cases.push_back(skipped);
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SerializedFileLayout layout = RichLayout(15, false);
        layout.objects.clear();
        for (size_t i = 0; i < c.classes.size(); ++i)
            layout.objects.push_back(MakeObject(int64_t(i) + 1, static_cast<uint16_t>(c.classes[i]), {}));
        ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
        // The value already in the list must stay in front, which shows that ids are appended and
        // the list is not cleared.
        std::vector<int64_t> ids = {-7};
        file->GetAllFileIDs(ids);
        std::vector<int64_t> expected = {-7};
        expected.insert(expected.end(), c.listed.begin(), c.listed.end());
        EXPECT_EQ(expected, ids);
    }
}
