// Files built from live objects by the data writer, read back object by object by the reader,
// in every format version the writer supports, both byte orders, with and without type trees.

#include "Tests/Runtime/Persistence/LocalIdentifierBridge.h"
#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

#include <map>
#include <tuple>

namespace
{
// Answers file-local identifiers with the ids a test expects: {file, path} -> 1000 * (file + 1) + path.
class LocalIdentifierBridge : public TranslatingBridge
{
public:
    // Gives each file a band of 1000 ids: path 4 in file 0 becomes 1004 and path 77 in file 1
    // becomes 2077. The bands stay apart only while path ids are below 1000.
    static InstanceID IdOf(int32_t fileID, int64_t pathID) { return 1000 * (fileID + 1) + static_cast<InstanceID>(pathID); }
    InstanceID Translate(const LocalSerializedObjectIdentifier& local) override
    {
        // The pair {0, 0} means no object and must stay 0; the formula would turn it into 1000,
        // which looks like a real reference.
        return local.m_FileID == 0 && local.m_PathID == 0 ? 0 : IdOf(local.m_FileID, local.m_PathID);
    }
};

// A comparable snapshot of a sample, with references as plain ids. A test can take the written
// object's fields, replace the two ids with those the bridge will answer, and compare the rest in
// one step.
struct Fields
{
    int32_t count;
    float scale;
    std::string text;
    std::vector<int32_t> values;
    InstanceID linked;
    InstanceID loose;
    bool operator==(const Fields&) const = default;
};
// The braces fill the struct by position, so this order must follow the declaration. The two
// references have the same type, and swapping them would still compile.
Fields FieldsOf(const SampleObject& s) { return {s.count, s.scale, s.text, s.values, s.linked.GetInstanceID(), s.loose.GetInstanceID()}; }

// Parameters are the format version and whether type trees are stored. first and second go into
// the file and refer to each other; outside is only mapped to an object of an external file.
class BuiltFileTest : public SerializedFileTest, public ::testing::WithParamInterface<std::tuple<uint32_t, bool>>
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        first = MakeSample(kClassID_TextAsset);
        second = MakeSample(kClassID_Mesh);
        outside = MakeSample(kClassID_Mesh);
        // The numbers show up mistakes in width and byte order: -40000 does not fit in 16 bits,
        // and the values below include a negative and the largest 32-bit integer.
        first->count = -40000;
        first->scale = 0.125f;
        first->text = "first object";
        first->values = {1, -2, 0x7FFFFFFF};
        first->linked.SetInstanceID(second->GetInstanceID());
        first->loose.SetInstanceID(outside->GetInstanceID());
        second->count = 2;
        second->text = "";
        second->values = {};
        second->linked.SetInstanceID(first->GetInstanceID());
    }

    std::vector<uint8_t> Build(uint32_t version, bool bigEndian, bool trees)
    {
        ObjectFileBuilder builder(version, bigEndian, trees);
        // first refers to second, which is added only afterwards, so references can be settled
        // only in Build. The second call passes no path id and gets 4, one past the 3 given here.
        EXPECT_EQ(builder.AddObject(*first, 3), 3);
        EXPECT_EQ(builder.AddObject(*second), 4);
        const int32_t shared = builder.AddExternalFile("sharedassets1.assets", EngineGUID{{1, 2, 3, 4}}, 2);
        // Without this mapping the loose reference would point to an object the file neither holds
        // nor knows. It reads back as file 1, because file 0 is the file itself.
        builder.MapExternalObject(outside->GetInstanceID(), shared, 77);
        std::string error;
        std::vector<uint8_t> image = builder.Build(&error);
        EXPECT_FALSE(image.empty()) << error;
        return image;
    }

    SampleHandle first;
    SampleHandle second;
    SampleHandle outside;
};

TEST_P(BuiltFileTest, ObjectsReadBackTheSameFromEitherByteOrder)
{
    const auto [version, trees] = GetParam();
    // Of the versions listed below only 5 is affected, and only without trees.
    if (trees == false && version < 7)
        GTEST_SKIP() << "a file without an engine version passes only with trees";
    // The bridge is installed while this object lives, so it must exist before the first read: the
    // references are turned into ids through it.
    LocalIdentifierBridge bridge;
    std::vector<std::vector<uint8_t>> images;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        images.push_back(Build(version, big, trees));
        ASSERT_EQ(0, Open(images.back()));
        EXPECT_EQ(file->IsBigEndian(), big);
        EXPECT_EQ(file->HasTypeTrees(), trees);
        ASSERT_EQ(file->ExternalCount(), 1u);
        EXPECT_EQ(file->External(0).path, "sharedassets1.assets");

        SampleHandle readFirst = MakeSample(kClassID_TextAsset);
        SampleHandle readSecond = MakeSample(kClassID_Mesh);
        const TypeTree* tree = nullptr;
        // Starts as true so that the check for false proves the read has set it.
        bool converted = true;
        file->ReadObject(3, 1, true, &tree, &converted, *readFirst);
        EXPECT_FALSE(converted); // this build's layout: no conversion
        EXPECT_EQ(tree != nullptr, trees);
        file->ReadObject(4, 1, true, &tree, &converted, *readSecond);

        Fields expectFirst = FieldsOf(*first);
        // The reader sees ids from the bridge, not the live ones: 1004 for the second object and
        // 2077 for the external one.
        expectFirst.linked = LocalIdentifierBridge::IdOf(0, 4);
        expectFirst.loose = LocalIdentifierBridge::IdOf(1, 77);
        EXPECT_EQ(FieldsOf(*readFirst), expectFirst);
        Fields expectSecond = FieldsOf(*second);
        expectSecond.linked = LocalIdentifierBridge::IdOf(0, 3);
        EXPECT_EQ(FieldsOf(*readSecond), expectSecond);
    }
    // Both images read back alike, so this makes sure they were in fact written in two byte
    // orders.
    EXPECT_NE(images[0], images[1]);
}

INSTANTIATE_TEST_SUITE_P(Versions, BuiltFileTest,
                         ::testing::Combine(::testing::Values(5u, 8u, 10u, 11u, 14u, 15u), ::testing::Bool()));

TEST(ObjectFileBuilder, RefusesWhatItCannotStore)
{
    SampleHandle a = MakeSample();
    SampleHandle b = MakeSample();
    SampleHandle stranger = MakeSample();
    {
        ObjectFileBuilder builder(15, false, true);
        // The stranger is neither added nor mapped, so the build must fail with an empty image and
        // name its id.
        a->linked.SetInstanceID(stranger->GetInstanceID());
        builder.AddObject(*a);
        std::string error;
        EXPECT_TRUE(builder.Build(&error).empty());
        EXPECT_NE(error.find(std::to_string(stranger->GetInstanceID())), std::string::npos) << error;
        // Cleared so that the blocks below fail only for their own reason.
        a->linked.SetInstanceID(0);
    }
    {
        ObjectFileBuilder builder(15, false, true);
        // Both samples have the same class, but now only one has the extra field, so no single
        // tree could describe them both.
        b->withExtra = true;
        builder.AddObject(*a);
        builder.AddObject(*b);
        std::string error;
        EXPECT_TRUE(builder.Build(&error).empty());
        EXPECT_NE(error.find("different type trees"), std::string::npos) << error;
    }
    {
        ObjectFileBuilder builder(15, false, true);
        EXPECT_EQ(builder.AddObject(*a, 9), 9);
        EXPECT_EQ(builder.AddObject(*a, 10), 0); // already in the file
        EXPECT_EQ(builder.AddObject(*b, 9), 0);  // path id taken
        // The refused calls used up nothing: the next free path id is still 10, one past the
        // highest one taken.
        EXPECT_EQ(builder.AddObject(*b), 10);
    }
}
} // namespace
