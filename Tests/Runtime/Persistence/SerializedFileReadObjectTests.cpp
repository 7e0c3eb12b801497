// Reading single objects out of a serialized file: the choice between the direct, swapped and
// converting reads, the size-mismatch reports and the per-file flags.

#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Services/LogCapture.h"

namespace
{
const int64_t kSamplePath = 7;

std::vector<uint8_t> SampleBytes(SampleObject& sample, uint32_t options = 0)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(sample, bytes, options);
    return ToVector(bytes);
}

// One sample in a version-15 little-endian file, with or without its current tree.
SerializedFileLayout SampleLayout(SampleObject& sample, const TypeTree* tree, std::vector<uint8_t> data)
{
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    layout.objects.push_back(MakeObject(kSamplePath, static_cast<uint16_t>(sample.classID), std::move(data)));
    WrittenType type;
    type.classID = sample.classID;
    type.tree = tree;
    layout.types.push_back(type);
    layout.typeTrees = tree != nullptr;
    return layout;
}

// Many samples in one file, over several blocks: sample i counts i and holds a text of its own
// length; the one at `shortAt` is stored 4 bytes short, so its read runs past its bytes (or
// `extraBytes` longer, when given).
const int kManySamples = 120;
std::string ManyText(int i)
{
    return std::string(static_cast<size_t>(i * 37 % 300), static_cast<char>('a' + i % 26));
}
SerializedFileLayout ManySamplesLayout(SampleObject& sample, int shortAt, int extraBytes = -4)
{
    SerializedFileLayout layout = SampleLayout(sample, nullptr, {});
    layout.objects.clear();
    for (int i = 0; i < kManySamples; ++i)
    {
        sample.count = i;
        sample.text = ManyText(i);
        sample.values = {i, -i};
        std::vector<uint8_t> data = SampleBytes(sample);
        if (i == shortAt)
            data.resize(data.size() + extraBytes);
        layout.objects.push_back(MakeObject(i + 1, static_cast<uint16_t>(sample.classID), std::move(data)));
    }
    return layout;
}

// A sample whose read first reads another object of the same file, as a load may while it reads
// one: a read nested in another.
class NestingSample : public SampleObject
{
public:
    using SampleObject::SampleObject;
    void SerializeDirectRead(DirectReadSerializer& transfer) override
    {
        if (inner != nullptr)
        {
            const TypeTree* tree = nullptr;
            bool converted = false;
            file->ReadObject(innerPath, 1, true, &tree, &converted, *inner);
        }
        SampleObject::SerializeDirectRead(transfer);
    }
    SerializedAssetFile* file = nullptr;
    int64_t innerPath = 0;
    SampleObject* inner = nullptr;
};

class ReadObjectTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        EnsureSerializationRuntime();
        if (PrimitiveConverterCount() == 0)
            RegisterPrimitiveConverters();
        source = MakeSample();
        source->count = 31;
        source->scale = -0.5f;
        source->text = "seven";
        source->values = {4, 5, 6};
        target = MakeSample();
    }
    void Read(int64_t pathID = kSamplePath)
    {
        file->ReadObject(pathID, 1, true, &tree, &converted, *target);
    }
    void ExpectSourceFields()
    {
        EXPECT_EQ(target->count, 31);
        EXPECT_EQ(target->scale, -0.5f);
        EXPECT_EQ(target->text, "seven");
        EXPECT_EQ(target->values, (std::vector<int32_t>{4, 5, 6}));
    }
    SampleHandle source;
    SampleHandle target;
    const TypeTree* tree = reinterpret_cast<const TypeTree*>(1);
    bool converted = true;
};

TEST_F(ReadObjectTest, SameLayoutReadsDirectlyAndComparesTheTreeOnce)
{
    TypeTree current;
    GenerateTypeTree(*source, current, 0);
    for (const TypeTree* stored : {static_cast<const TypeTree*>(nullptr), static_cast<const TypeTree*>(&current)})
    {
        SCOPED_TRACE(stored ? "with type trees" : "without type trees");
        ASSERT_EQ(0, Open(WriteSerializedFile(SampleLayout(*source, stored, SampleBytes(*source)))));
        LogCapture log;
        target->SetIsPersistent(false);
        Read();
        EXPECT_EQ(log.All(), "");
        ExpectSourceFields();
        EXPECT_FALSE(converted);
        EXPECT_EQ(target->resets, 0);
        EXPECT_TRUE(target->IsPersistent());
        EXPECT_EQ(tree, file->FindTypeTreeOfObject(kSamplePath));
        EXPECT_EQ(tree != nullptr, stored != nullptr);
        EXPECT_EQ(file->Types().at(target->classID).comparison, stored ? 0 : -1);
    }
}

TEST_F(ReadObjectTest, ChangedLayoutGoesThroughTheConvertingRead)
{
    OlderSample older;
    TypeTree stored;
    GenerateTypeTreeOf(older, "TextAsset", stored, 0);
    std::vector<uint8_t> data = ToVector(WriteDirect(older));
    data.resize(data.size() + 8); // stored bytes the converting read never reaches: not reported
    ASSERT_EQ(0, Open(WriteSerializedFile(SampleLayout(*source, &stored, data))));
    target->scale = 3;
    LogCapture log;
    Read();
    EXPECT_EQ(log.All(), "");
    EXPECT_TRUE(converted);
    EXPECT_EQ(target->resets, 1);
    EXPECT_EQ(target->count, 12);
    EXPECT_EQ(target->text, "old");
    EXPECT_EQ(target->scale, 3); // not stored: as the reset left it
    EXPECT_EQ(file->Types().at(target->classID).comparison, 1);
}

// Objects of two stored types read in turns: each read goes through its own type's record
// (tree, comparison, read kind), whichever type the read before it had.
TEST_F(ReadObjectTest, ObjectsOfTwoTypesReadInTurnsEachUseTheirOwnType)
{
    TypeTree current;
    GenerateTypeTree(*source, current, 0);
    OlderSample older;
    TypeTree olderTree;
    GenerateTypeTreeOf(older, "TextAsset", olderTree, 0);
    const int64_t olderPath = kSamplePath + 1;
    const int32_t olderTypeID = source->classID + 1000;
    SerializedFileLayout layout = SampleLayout(*source, &current, SampleBytes(*source));
    layout.objects.push_back(MakeObject(olderPath, static_cast<uint16_t>(source->classID),
                                        ToVector(WriteDirect(older)), olderTypeID));
    WrittenType olderType;
    olderType.classID = olderTypeID;
    olderType.tree = &olderTree;
    layout.types.push_back(olderType);
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
    LogCapture log;
    for (int64_t path : {kSamplePath, olderPath, olderPath, kSamplePath, olderPath})
    {
        SCOPED_TRACE(path);
        const bool fromOlder = path == olderPath;
        Read(path);
        EXPECT_EQ(converted, fromOlder);
        EXPECT_EQ(tree, file->FindTypeTreeOfObject(path));
        EXPECT_EQ(target->count, fromOlder ? 12 : 31);
        EXPECT_EQ(target->text, fromOlder ? "old" : "seven");
    }
    EXPECT_EQ(log.All(), "");
    EXPECT_EQ(file->Types().at(source->classID).comparison, 0);
}

TEST_F(ReadObjectTest, StreamedReadsReportAnyOtherByteCount)
{
    struct Case
    {
        const char* name;
        int classID;
        int extraBytes;
        const char* message;
    };
    const Case cases[] = {
        {"longer builtin", kClassID_TextAsset, 4,
         "Mismatched serialization in the builtin class 'TextAsset'. (Read 60 bytes but expected 64 bytes)"},
        {"shorter script", kClassID_ScriptBehaviour, -4,
         "A script behaviour (script unknown or not yet loaded) has a different serialization layout when loading. "
         "(Read 52 bytes but expected 56 bytes)\nDid you #ifdef OLVEX_EDITOR"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        source->classID = target->classID = c.classID;
        std::vector<uint8_t> data = SampleBytes(*source);
        data.resize(data.size() + c.extraBytes);
        ASSERT_EQ(0, Open(WriteSerializedFile(SampleLayout(*source, nullptr, data))));
        LogCapture log;
        Read();
        EXPECT_NE(log.All().find(c.message), std::string::npos) << log.All();
    }
}

TEST_F(ReadObjectTest, FileInsideALargerStreamReadsFromItsOwnOffset)
{
    for (uint32_t version : {8u, 15u})
    {
        SCOPED_TRACE(version);
        SerializedFileLayout layout = SampleLayout(*source, nullptr, SampleBytes(*source));
        layout.version = version;
        layout.types.clear(); // no trees: version 8 keeps no type table then
        const std::vector<uint8_t> image = WriteSerializedFile(layout);
        std::vector<uint8_t> stream(100, 0xEE); // another file before this one
        stream.insert(stream.end(), image.begin(), image.end());
        stream.insert(stream.end(), 37, 0xDD);
        if (file)
            file->Release();
        file = nullptr;
        Publish(stream);
        file = new SerializedAssetFile();
        ASSERT_EQ(0, file->Init("mem:/file", 7168, 0, 100, static_cast<int64_t>(image.size())));
        LogCapture log;
        Read();
        EXPECT_EQ(log.All(), "");
        ExpectSourceFields();
    }
}

TEST_F(ReadObjectTest, UnknownPathReadsNothingAndBuiltinFilesHideTheirObjects)
{
    ASSERT_EQ(0, Open(WriteSerializedFile(SampleLayout(*source, nullptr, SampleBytes(*source)))));
    Read(kSamplePath + 1);
    EXPECT_FALSE(converted);
    EXPECT_EQ(target->count, 0);
    EXPECT_EQ(target->GetHideFlags(), 0);

    ASSERT_EQ(0, Open(WriteSerializedFile(SampleLayout(*source, nullptr, SampleBytes(*source))),
                      kSerializedBuiltinResourceFile));
    Read();
    ExpectSourceFields();
    EXPECT_EQ(target->GetHideFlags(), 0x3F);
}
// Objects of one type read one after another, over several blocks, in a file with and without
// the built-in option: each read sets its own object's persistence flag, outputs and hiding, and
// reports its own stored size alone, whichever read came before it.
TEST_F(ReadObjectTest, ObjectsOfOneTypeInARowEachGetTheirOwnFlagsAndChecks)
{
    TypeTree current;
    GenerateTypeTree(*source, current, 0);
    const int longAt = 3; // stored 4 bytes longer than its read
    SerializedFileLayout layout = ManySamplesLayout(*source, longAt, 4);
    layout.types[0].tree = &current;
    layout.typeTrees = true;
    for (uint32_t options : {0u, static_cast<uint32_t>(kSerializedBuiltinResourceFile)})
    {
        SCOPED_TRACE(options);
        ASSERT_EQ(0, Open(WriteSerializedFile(layout), options));
        ASSERT_GT(file->Objects().back().byteStart, 3u * 7168) << "the samples should span several blocks";
        for (int i = 0; i < kManySamples; ++i)
        {
            SCOPED_TRACE(i);
            SampleHandle object = MakeSample();
            const bool persistent = i % 3 != 1;
            object->SetIsPersistent(!persistent);
            const TypeTree* outTree = nullptr;
            bool outConverted = true;
            LogCapture log;
            file->ReadObject(i + 1, 1, persistent, &outTree, &outConverted, *object);
            EXPECT_EQ(object->count, i);
            EXPECT_EQ(object->text, ManyText(i));
            EXPECT_EQ(object->IsPersistent(), persistent);
            EXPECT_EQ(outTree, file->FindTypeTreeOfObject(i + 1));
            EXPECT_NE(outTree, nullptr);
            EXPECT_FALSE(outConverted);
            EXPECT_EQ(object->GetHideFlags(), options != 0 ? 0x3F : 0);
            EXPECT_EQ(log.All().find("Mismatched serialization in the builtin class 'TextAsset'") != std::string::npos,
                      i == longAt)
                << log.All();
        }
    }
}

// A sample that notes the flags each read hands its transfer.
class FlagNotingSample : public SampleObject
{
public:
    using SampleObject::SampleObject;
    void SerializeDirectRead(DirectReadSerializer& transfer) override
    {
        flags.push_back(transfer.GetFlags());
        SampleObject::SerializeDirectRead(transfer);
    }
    std::vector<uint32_t> flags;
};

// Reads of one type in a row in either mode: each hands its transfer the persistent-read flag
// exactly when it reads in mode 1, whatever mode the read before it had.
TEST_F(ReadObjectTest, EachReadHandsItsTransferItsOwnModesFlags)
{
    ASSERT_EQ(0, Open(WriteSerializedFile(ManySamplesLayout(*source, -1))));
    FlagNotingSample object(kMemBaseObject, kCreateObjectDefault);
    object.classID = source->classID;
    const int modes[] = {1, 1, 0, 1, 1, 0, 0, 1, 1, 1};
    for (size_t i = 0; i < std::size(modes); ++i)
    {
        SCOPED_TRACE(i);
        file->ReadObject(static_cast<int64_t>(i) + 1, modes[i], true, &tree, &converted, object);
        ASSERT_EQ(object.flags.size(), i + 1);
        EXPECT_EQ((object.flags.back() & kSerializedPersistentRead) != 0, modes[i] == 1);
        EXPECT_EQ(object.count, static_cast<int>(i));
    }
}

// Objects read in file order, backwards and by jumps: each read starts at its own object's bytes,
// whatever the read before it left, and the object stored short fails alone.
TEST_F(ReadObjectTest, ObjectsReadInAnyOrderEachReadTheirOwnBytes)
{
    const int shortAt = 57;
    ASSERT_EQ(0, Open(WriteSerializedFile(ManySamplesLayout(*source, shortAt))));
    ASSERT_GT(file->Objects().back().byteStart, 3u * 7168) << "the samples should span several blocks";
    std::vector<int> order;
    for (int i = 0; i < kManySamples; ++i)
        order.push_back(i);
    for (int i = kManySamples - 1; i >= 0; --i)
        order.push_back(i);
    for (int i = 0; i < kManySamples; ++i)
        order.push_back(i * 53 % kManySamples);
    for (int i : order)
    {
        SCOPED_TRACE(i);
        LogCapture log;
        Read(i + 1);
        if (i == shortAt)
        {
            EXPECT_NE(log.All().find("corrupted"), std::string::npos) << log.All();
            continue;
        }
        EXPECT_EQ(log.All(), "");
        EXPECT_EQ(target->count, i);
        EXPECT_EQ(target->text, ManyText(i));
        EXPECT_EQ(target->values, (std::vector<int32_t>{i, -i}));
    }
}

// A read nested in another, from a block far from the outer one: both objects come out whole,
// and so do the reads after them, near either block.
TEST_F(ReadObjectTest, AReadNestedInAnotherLeavesBothWhole)
{
    ASSERT_EQ(0, Open(WriteSerializedFile(ManySamplesLayout(*source, -1))));
    NestingSample outer(kMemBaseObject, kCreateObjectDefault);
    outer.classID = source->classID;
    outer.file = file;
    outer.innerPath = kManySamples - 5;
    outer.inner = target.get();
    const int64_t outerPath = 4;
    LogCapture log;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        const TypeTree* outerTree = nullptr;
        bool outerConverted = true;
        file->ReadObject(outerPath, 1, true, &outerTree, &outerConverted, outer);
        EXPECT_EQ(outer.count, outerPath - 1);
        EXPECT_EQ(outer.text, ManyText(outerPath - 1));
        EXPECT_EQ(target->count, outer.innerPath - 1);
        EXPECT_EQ(target->text, ManyText(static_cast<int>(outer.innerPath) - 1));
        for (int64_t path : {outerPath + 1, outer.innerPath + 1, outerPath + 2})
        {
            Read(path);
            EXPECT_EQ(target->count, path - 1);
            EXPECT_EQ(target->text, ManyText(static_cast<int>(path) - 1));
        }
    }
    EXPECT_EQ(log.All(), "");
}

// Reference hooks for the window test below: instance id n is stored as the file's own object n,
// -n as object n of its first external file; a stored reference reads back as a hook answer
// unlike any window's, and is noted.
std::vector<LocalSerializedObjectIdentifier> s_AskedHooks;
void StoreAsLocal(InstanceID id, LocalSerializedObjectIdentifier& out)
{
    out = LocalSerializedObjectIdentifier{id < 0 ? 1 : 0, id < 0 ? -int64_t(id) : int64_t(id)};
}
InstanceID HookAnswer(const LocalSerializedObjectIdentifier& local)
{
    return static_cast<InstanceID>(-1000 * (local.m_FileID + 1) - local.m_PathID);
}
InstanceID AnswerAndNote(const LocalSerializedObjectIdentifier& local)
{
    s_AskedHooks.push_back(local);
    return HookAnswer(local);
}

// A window given to the file serves its kept reader's reads, in any order and over several
// blocks, for the file's own objects inside it; the rest, a read nested in another and every read
// after the window is taken away ask the hooks.
TEST_F(ReadObjectTest, AReferenceWindowServesOnlyTheKeptReadersOwnObjectsInsideIt)
{
    struct Hooks
    {
        const ObjectReferenceHooks previous = g_ObjectReferenceHooks;
        Hooks() { SetObjectReferenceHooks({previous.classNameOfID, &StoreAsLocal, &AnswerAndNote}); }
        ~Hooks() { SetObjectReferenceHooks(previous); }
    } hooks;
    SampleHandle writer = MakeSample();
    // Sample i links the file's object i + 1 and, loosely, the external file's object i + 1.
    SerializedFileLayout layout = ManySamplesLayout(*writer, -1);
    for (size_t i = 0; i < layout.objects.size(); ++i)
    {
        writer->count = static_cast<int>(i);
        writer->text = ManyText(static_cast<int>(i));
        writer->values = {static_cast<int>(i), -static_cast<int>(i)};
        writer->linked.SetInstanceID(static_cast<InstanceID>(i) + 1);
        writer->loose.SetInstanceID(-static_cast<InstanceID>(i) - 1);
        layout.objects[i].data = SampleBytes(*writer, kFileReferences);
    }
    ASSERT_EQ(0, Open(WriteSerializedFile(layout)));
    const LocalIdentifierWindow window{60, 5000};
    file->SetReferenceWindow(window);

    NestingSample outer(kMemBaseObject, kCreateObjectDefault);
    outer.classID = source->classID;
    outer.file = file;
    outer.innerPath = 10;
    outer.inner = target.get();
    struct Step
    {
        int64_t path;
        bool nests;
        bool windowSet;
    };
    const Step steps[] = {{1, false, true},  {2, false, true},   {60, false, true}, {61, false, true},
                          {120, false, true}, {30, false, true}, {4, true, true},   {5, false, true},
                          {6, false, false},  {7, false, false}};
    LogCapture log;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.path);
        if (!step.windowSet)
            file->SetReferenceWindow(LocalIdentifierWindow{});
        s_AskedHooks.clear();
        SampleObject& object = step.nests ? outer : *target;
        const TypeTree* outTree = nullptr;
        bool outConverted = true;
        file->ReadObject(step.path, 1, true, &outTree, &outConverted, object);
        EXPECT_EQ(object.count, step.path - 1);
        const bool windowed = step.windowSet && static_cast<uint64_t>(step.path) <= window.count;
        EXPECT_EQ(object.linked.GetInstanceID(),
                  windowed ? static_cast<InstanceID>(window.base + 2 * step.path) : HookAnswer({0, step.path}));
        EXPECT_EQ(object.loose.GetInstanceID(), HookAnswer({1, step.path}));
        // The nested read asks for both of the inner object's references, then the outer its loose one.
        std::vector<int64_t> asked;
        for (const LocalSerializedObjectIdentifier& local : s_AskedHooks)
            asked.push_back(local.m_FileID * 1000 + local.m_PathID);
        std::vector<int64_t> expected;
        if (step.nests)
        {
            EXPECT_EQ(target->linked.GetInstanceID(), HookAnswer({0, outer.innerPath}));
            expected = {outer.innerPath, 1000 + outer.innerPath};
        }
        if (!windowed)
            expected.push_back(step.path);
        expected.push_back(1000 + step.path);
        EXPECT_EQ(asked, expected);
    }
    EXPECT_EQ(log.All(), "");
}

} // namespace
