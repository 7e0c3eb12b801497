// Copies of an object's serialized state through memory, and reference collection.

#include "Tests/Runtime/Persistence/SampleObject.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{

// Exercises copying an object's state, writing it to a byte array, reading it back, and collecting
// the objects it refers to. Fill gives a sample known field values, and WrittenSample turns them
// into bytes that the write test compares and the read test cuts short. Refusals and read errors
// come back as log text, so each LogCapture is created after the set-up, just before the operation
// it watches. The samples' awakeModes show whether a copy woke its destination.
void Fill(SampleObject& sample, int32_t count, const char* text)
{
    sample.count = count;
    sample.scale = 0.25f;
    sample.text = text;
    sample.values = {1, 2, 3};
}

// Fills the sample before writing it, so the caller's object is changed too: it then holds count 3
// and text "abc" and can be written again for comparison.
dynamic_array<uint8_t> WrittenSample(SampleObject& sample)
{
    Fill(sample, 3, "abc");
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(sample, bytes, 0);
    return bytes;
}

TEST(ObjectCopies, CopySerializedCopiesTheStateAndWakesTheDestination)
{
    SampleHandle source = MakeSample();
    SampleHandle destination = MakeSample();
    Fill(*source, 42, "shared mesh");
    // The source refers to the destination. The copy takes the id as it stands, so the destination
    // ends up referring to itself.
    source->linked.SetInstanceID(destination->GetInstanceID());
    LogCapture log;
    CopySerialized(*source, *destination);
    EXPECT_EQ(log.All(), "");
    EXPECT_EQ(destination->count, 42);
    EXPECT_EQ(destination->text, "shared mesh");
    EXPECT_EQ(destination->values, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(destination->linked.GetInstanceID(), destination->GetInstanceID());
    // One wake-up with mode 4 reaches the destination; the source must stay untouched by the copy.
    EXPECT_EQ(destination->awakeModes, (std::vector<int>{4}));
    EXPECT_TRUE(source->awakeModes.empty());
}

TEST(ObjectCopies, CopySerializedRefusesObjectsThatDoNotMatch)
{
    struct Case
    {
        const char* name;
        int sourceClass;
        int destinationClass;
        bool scripts;
        bool destinationHasExtra;
    };
    // The first pair differs in class. The second has the same class on both sides, but the
    // destination has one more field, so only a comparison of the layouts can tell them apart.
    const Case cases[] = {
        {"texture onto mesh", kClassID_Texture2D, kClassID_Mesh, false, false},
        {"scripts of two layouts", kClassID_ScriptBehaviour, kClassID_ScriptBehaviour, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SampleHandle source = MakeSample(c.sourceClass);
        SampleHandle destination = MakeSample(c.destinationClass);
        source->scriptInstance = destination->scriptInstance = c.scripts;
        destination->withExtra = c.destinationHasExtra;
        Fill(*source, 7, "texture");
        // Different values on the destination prove that a refusal happens before any field is
        // overwritten.
        Fill(*destination, 9, "mesh");
        LogCapture log;
        CopySerialized(*source, *destination);
        EXPECT_NE(log.All().find("Source and Destination Types do not match"), std::string::npos);
        EXPECT_EQ(destination->count, 9);
        EXPECT_EQ(destination->text, "mesh");
        EXPECT_TRUE(destination->awakeModes.empty());
    }
}

TEST(ObjectCopies, ScriptInstancesOfOneLayoutAreCopied)
{
    SampleHandle source = MakeSample(kClassID_ScriptBehaviour);
    SampleHandle destination = MakeSample(kClassID_ScriptBehaviour);
    source->scriptInstance = destination->scriptInstance = true;
    // Both sides have the extra field here, so the layouts agree and the copy goes through, unlike
    // the script case above.
    source->withExtra = destination->withExtra = true;
    Fill(*source, 5, "script");
    source->extra = 77;
    CopySerialized(*source, *destination);
    EXPECT_EQ(destination->extra, 77);
    EXPECT_EQ(destination->text, "script");
}

TEST(ObjectCopies, WritingIntoAFilledArrayDiscardsTheOldContent)
{
    SampleHandle sample = MakeSample();
    const dynamic_array<uint8_t> fresh = WrittenSample(*sample);

    dynamic_array<uint8_t> reused(kMemSerialization);
    // The sample takes 56 bytes: 4 for the count, 4 for the scale, 8 for the padded text, 16 for
    // the values and 24 for two references. With 300 bytes of filler, anything left over would
    // show up after them.
    for (int i = 0; i < 300; ++i)
        reused.push_back(0xEE);
    WriteObjectToVector(*sample, reused, 0);
    EXPECT_EQ(ToVector(reused), ToVector(fresh));
}

TEST(ObjectCopies, ReadingPastTheBytesReportsAndLeavesZeros)
{
    SampleHandle sample = MakeSample();
    const dynamic_array<uint8_t> bytes = WrittenSample(*sample);
    dynamic_array<uint8_t> cut(kMemSerialization);
    cut.assign(bytes.begin(), bytes.begin() + 6); // the count and half the scale

    SampleHandle target = MakeSample();
    // Values other than zero are set first, so the zeros checked below must come from the failed
    // read and not from a fresh object.
    target->scale = 9;
    target->text = "kept?";
    LogCapture log;
    ReadObjectFromVector(*target, cut, 0);
    EXPECT_NE(log.All().find("Error while reading serialized data."), std::string::npos);
    EXPECT_EQ(target->count, 3);
    // Bytes 4 and 5 of the scale are present, yet the field becomes 0 as a whole; a value cut in
    // two is not half filled.
    EXPECT_EQ(target->scale, 0.0f);
    EXPECT_EQ(target->text, "");
    EXPECT_TRUE(target->values.empty());
}

TEST(ObjectCopies, CollectionFollowsOnlyCollectedReferencesAndEndsOnCycles)
{
    SampleHandle a = MakeSample();
    SampleHandle b = MakeSample();
    SampleHandle c = MakeSample();
    SampleHandle d = MakeSample();
    a->linked.SetInstanceID(b->GetInstanceID());
    b->linked.SetInstanceID(a->GetInstanceID()); // a cycle through collected references
    a->loose.SetInstanceID(c->GetInstanceID());  // not collected
    b->values = {1};
    c->linked.SetInstanceID(d->GetInstanceID());

    std::set<InstanceID> collected;
    CollectReferencedObjects(*a, collected);
    // The starting object belongs to its own result. From a the walk reaches b and comes back to
    // a, which is already in the set, so it ends. c hangs on the loose reference, so neither c nor
    // d is reached.
    EXPECT_EQ(collected, (std::set<InstanceID>{a->GetInstanceID(), b->GetInstanceID()}));
    EXPECT_EQ(a->linked.GetInstanceID(), b->GetInstanceID()); // the walk changes nothing

    // A reference to an id that names no object adds nothing.
    d->linked.SetInstanceID(-999998);
    std::set<InstanceID> fromD;
    CollectReferencedObjects(*d, fromD);
    EXPECT_EQ(fromD, (std::set<InstanceID>{d->GetInstanceID()}));
}
} // namespace
