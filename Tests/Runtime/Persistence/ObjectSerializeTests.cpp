// Object's six serialize operations: each serializer kind reaches the class's transfer body
// through the object's virtual operation, with the "Base" root where the kind needs one.

#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{

// Sends one sample through each serializer kind and checks what arrives: type tree, direct write
// and read, byte-swapped read, converting read and reference remap. FillSample supplies the values
// for the round trip and the remap, while the swapped and converting reads get their input as
// literal bytes or from an older layout. The two readers driven by hand need their cached reader
// initialised over the data before the object's virtual operation is called, and End closes it
// afterwards. The last test covers an object that has no transfer body.
void FillSample(SampleObject& sample)
{
    sample.count = 0x01020304;
    sample.scale = 1.5f;
    sample.text = "hi";
    sample.values = {7, -1};
    sample.linked.SetInstanceID(10);
    sample.loose.SetInstanceID(-12);
}

// Lists the root's direct children in stored order as "name:type", such as "m_Count:int". Nodes
// deeper down, like the elements of a vector, are left out.
std::vector<std::string> ChildNames(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        names.push_back(std::string(it.GetName()) + ":" + it.GetTypeName());
    return names;
}

TEST(ObjectSerialize, TypeTreeOpensBaseTypedWithTheInstanceClassName)
{
    // One C++ type plays both classes, so the root's type name must come from the class id of the
    // instance.
    for (int classID : {kClassID_TextAsset, kClassID_Mesh})
    {
        SampleHandle sample = MakeSample(classID);
        TypeTree tree;
        GenerateTypeTree(*sample, tree, 0);
        EXPECT_STREQ(tree.Root().GetName(), "Base");
        EXPECT_STREQ(tree.Root().GetTypeName(), GetClassNameOfID(classID));
        EXPECT_EQ(ChildNames(tree), (std::vector<std::string>{"m_Count:int", "m_Scale:float", "m_Text:string",
                                                              "m_Values:vector", "m_Linked:PPtr<Object>",
                                                              "m_Loose:PPtr<Object>"}));
        EXPECT_EQ(tree.Root().FindChildByPath("m_Linked").GetNode().m_MetaFlag & kCollectReferenceFlag, kCollectReferenceFlag);
        EXPECT_EQ(tree.Root().FindChildByPath("m_Loose").GetNode().m_MetaFlag & kCollectReferenceFlag, 0u);
    }
}

TEST(ObjectSerialize, DirectWriteThenDirectReadRestoresEveryField)
{
    SampleHandle source = MakeSample();
    FillSample(*source);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*source, bytes, 0);
    // 4 bytes of count, 4 of scale, 8 of text (length, "hi" and two of padding), 12 of values
    // (count and two elements), and 12 for each of the two references.
    EXPECT_EQ(bytes.size(), 52u);

    SampleHandle target = MakeSample();
    ReadObjectFromVector(*target, bytes, 0);
    EXPECT_EQ(target->count, source->count);
    EXPECT_EQ(target->scale, source->scale);
    EXPECT_EQ(target->text, "hi");
    EXPECT_EQ(target->values, (std::vector<int32_t>{7, -1}));
    // Without file references a reference is its instance id.
    EXPECT_EQ(target->linked.GetInstanceID(), 10);
    EXPECT_EQ(target->loose.GetInstanceID(), -12);
}

TEST(ObjectSerialize, SwappedReadReversesEveryPrimitiveOfBigEndianData)
{
    const dynamic_array<uint8_t> bigEndian = Bytes({
        0x01, 0x02, 0x03, 0x04,                         // m_Count
        0x3F, 0xC0, 0x00, 0x00,                         // m_Scale 1.5
        0x00, 0x00, 0x00, 0x02, 'h', 'i', 0, 0,         // m_Text, padded to 4
        0x00, 0x00, 0x00, 0x02,                         // m_Values count
        0x00, 0x00, 0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFE, // 7, -2
        0x00, 0x00, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, // m_Linked: id 10, path 0
        0xFF, 0xFF, 0xFF, 0xF4, 0, 0, 0, 0, 0, 0, 0, 0, // m_Loose: id -12
    });
    SampleHandle target = MakeSample();
    MemoryCacheReader source(bigEndian);
    // The array above is big-endian, so on a little-endian host every number must be turned round,
    // lengths included: an unswapped text length of 2 would read as 0x02000000.
    SwappedReadSerializer reader(kSwapByteOrder);
    reader.GetCachedReader().Init(&source, 0, bigEndian.size());
    target->SerializeSwappedRead(reader);
    // The position at the end equals the size, so padding and reference paths were consumed
    // exactly and no byte was left or read twice.
    EXPECT_EQ(reader.GetCachedReader().End(), bigEndian.size());
    EXPECT_EQ(target->count, 0x01020304);
    EXPECT_EQ(target->scale, 1.5f);
    EXPECT_EQ(target->text, "hi");
    EXPECT_EQ(target->values, (std::vector<int32_t>{7, -2}));
    EXPECT_EQ(target->linked.GetInstanceID(), 10);
    EXPECT_EQ(target->loose.GetInstanceID(), -12);
}

TEST(ObjectSerialize, ConvertingReadFindsFieldsByNameUnderBase)
{
    // The converters are registered once for the whole process, and another test may have done it
    // already.
    if (PrimitiveConverterCount() == 0)
        RegisterPrimitiveConverters();
    OlderSample older;
    older.count = -3;
    TypeTree stored;
    // The tree and the bytes come from the same older object; the reader finds its way through the
    // bytes by this tree alone.
    GenerateTypeTreeOf(older, "TextAsset", stored, 0);
    dynamic_array<uint8_t> bytes = WriteDirect(older);

    SampleHandle target = MakeSample();
    // The older layout has no scale. A value set beforehand shows that a field missing from the
    // data is left as it was.
    target->scale = 2.5f;
    MemoryCacheReader source(bytes);
    ConvertingReadSerializer reader;
    reader.Bind(stored.Root(), 0, bytes.size(), 0);
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    target->SerializeConvertingRead(reader);
    reader.GetCachedReader().End();
    EXPECT_EQ(target->count, -3); // SInt16 converted to int
    EXPECT_EQ(target->text, "old");
    EXPECT_EQ(target->scale, 2.5f); // not stored: unchanged
}

// Notes every reference it is asked about and answers with the id plus 1000, so replaced ids are
// easy to tell: 10 becomes 1010 and -12 becomes 988.
class RecordingRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t metaFlags) override
    {
        seen.emplace_back(id, metaFlags);
        return id + 1000;
    }
    std::vector<std::pair<InstanceID, uint32_t>> seen;
};

TEST(ObjectSerialize, ReferenceRemapVisitsEachReferenceWithItsFlags)
{
    // The functor is asked the same questions in both rounds; only with write-back do its answers
    // end up in the object.
    for (bool writeBack : {false, true})
    {
        SampleHandle sample = MakeSample();
        FillSample(*sample);
        RecordingRemap functor;
        ReferenceRemapSerializer remap(0, writeBack);
        remap.SetGenerateIDFunctor(&functor);
        sample->SerializeReferenceRemap(remap);
        EXPECT_EQ(functor.seen, (std::vector<std::pair<InstanceID, uint32_t>>{{10, kCollectReferenceFlag}, {-12, 0}}));
        EXPECT_EQ(sample->linked.GetInstanceID(), writeBack ? 1010 : 10);
        EXPECT_EQ(sample->loose.GetInstanceID(), writeBack ? 988 : -12);
    }
}

TEST(ObjectSerialize, ObjectWithoutItsOwnBodyTransfersNothing)
{
    EnsureSerializationRuntime();
    EditorExtension plain(kMemBaseObject, kCreateObjectDefault);
    // The three bytes put in first show that writing an object without fields still empties the
    // array.
    dynamic_array<uint8_t> bytes = Bytes({1, 2, 3});
    WriteObjectToVector(plain, bytes, 0);
    EXPECT_TRUE(bytes.empty());
    TypeTree tree;
    GenerateTypeTree(plain, tree, 0);
    EXPECT_EQ(tree.NodeCount(), 1); // the fresh root, never opened
}
} // namespace
