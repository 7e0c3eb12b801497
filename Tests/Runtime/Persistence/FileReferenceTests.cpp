#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include "Runtime/Objects/PersistentBridge.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
// Files as the persistent manager would translate them: id = 1000 * (file + 1) + path id.
class TranslatingPersistence : public PersistentManagerBridge
{
public:
    // Installs itself for its own lifetime, so it has to stay in scope through both the write and
    // the reads, and two of them must not overlap: the first to go would clear the bridge.
    TranslatingPersistence() { SetPersistentManagerBridge(this); }
    ~TranslatingPersistence() override { SetPersistentManagerBridge(nullptr); }
    void ForgetInstanceID(InstanceID, PersistentForgetMode) override {}
    bool IsInstanceIDLoadable(InstanceID) override { return false; }
    Object* LoadInstanceID(InstanceID) override { return nullptr; }
    Object* FindOrCreateForThreadedLoad(InstanceID) override { return nullptr; }
    Object* ObjectBeingLoaded(InstanceID) override { return nullptr; }
    // For 2042 the file is 2042 / 1000 - 1 = 1 and the path is 2042 % 1000 = 42. Ids of zero or
    // below, such as -6 for a runtime object, become the null pair.
    LocalSerializedObjectIdentifier InstanceIDToLocalIdentifier(InstanceID id) override
    {
        if (id <= 0)
            return {0, 0};
        return {id / 1000 - 1, id % 1000};
    }
    // The inverse: (1 + 1) * 1000 + 42 = 2042. The null pair has to be caught first, because the
    // formula would turn it into 1000. Path ids must stay below 1000 for the round trip to hold.
    InstanceID LocalIdentifierToInstanceID(const LocalSerializedObjectIdentifier& local) override
    {
        if (local.m_FileID == 0 && local.m_PathID == 0)
            return 0;
        return (local.m_FileID + 1) * 1000 + static_cast<InstanceID>(local.m_PathID);
    }
};

struct Refs
{
    PPtr<Object> a;
    PPtr<Object> b;
    static const char* GetTypeString() { return "Refs"; }
    template <class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(a, "m_A", 0);
        transfer.Transfer(b, "m_B", 0);
    }
};

TEST(FileReferences, WrittenAsFileAndPathAndReadBackInEveryReadingKind)
{
    TranslatingPersistence persistence;
    Refs refs;
    refs.a.SetInstanceID(2042); // file 1, path 42
    refs.b.SetInstanceID(-6);   // a runtime object has no file: the null reference
    // Each reference takes 12 bytes, a 4-byte file index followed by an 8-byte path id, with no
    // padding between them.
    const dynamic_array<uint8_t> bytes = WriteDirect(refs, kFileReferences);
    EXPECT_EQ(ToVector(bytes), (std::vector<uint8_t>{1, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Refs direct;
    ReadStreamed<DirectReadSerializer>(bytes, direct, kFileReferences);
    EXPECT_EQ(direct.a.GetInstanceID(), 2042);
    EXPECT_EQ(direct.b.GetInstanceID(), 0);

    TypeTree tree;
    GenerateTypeTreeOf(refs, "Refs", tree, 0);
    Refs converted;
    // Starts with a non-zero id, so the check below shows that a stored null reference overwrites
    // the old value.
    converted.b.SetInstanceID(77);
    ReadConverting(tree, bytes, converted, kFileReferences);
    EXPECT_EQ(converted.a.GetInstanceID(), 2042);
    EXPECT_EQ(converted.b.GetInstanceID(), 0);

    // File index and path id are swapped as separate values of 4 and 8 bytes. The second reference
    // is all zeros and reads the same in either byte order, so it needs no swap.
    dynamic_array<uint8_t> swapped = bytes;
    ByteSwapValue(swapped.data(), 4);
    ByteSwapValue(swapped.data() + 4, 8);
    Refs fromSwapped;
    ReadStreamed<SwappedReadSerializer>(swapped, fromSwapped, kFileReferences | kSwapByteOrder);
    EXPECT_EQ(fromSwapped.a.GetInstanceID(), 2042);
}

// A selected image serves one array, so Transfer selects it again before the name. The last field
// is read from the stream itself. The compile-time tests keep the cached-reader calls out of the
// other serializers' instantiations.
struct Payload
{
    dynamic_array<float> samples{kMemSerialization};
    std::string name = "unchanged";
    int32_t after = 0;
    static const char* GetTypeString() { return "Payload"; }
    template <class T>
    void Transfer(T& transfer)
    {
        if constexpr (std::is_same_v<T, DirectReadSerializer>)
            transfer.GetCachedReader().SetActiveResourceImage(
                transfer.GetCachedReader().GetResourceImages().images[kResourceImageResident]);
        transfer.Transfer(samples, "m_Samples", 0);
        if constexpr (std::is_same_v<T, DirectReadSerializer>)
            transfer.GetCachedReader().SetActiveResourceImage(
                transfer.GetCachedReader().GetResourceImages().images[kResourceImageResident]);
        transfer.Transfer(name, "m_Name", 0);
        transfer.Transfer(after, "m_After", 0);
    }
};

TEST(ResourceImages, SelectedImageServesOneArray)
{
    char path[] = "/tmp/olvex-image-XXXXXX";
    // mkstemp fills in the X characters in place, so path must be a writable array. It also opens
    // the file; closing the stream flushes the floats and closes the descriptor before the image
    // uses the path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const float stored[4] = {1.5f, 2.5f, 3.5f, 4.5f};
    FILE* file = fdopen(fd, "wb");
    std::fwrite(stored, sizeof(float), 4, file);
    std::fclose(file);

    ResourceImage image(path, false);
    ResourceImageGroup group;
    // The group holds a plain pointer, so the image has to stay alive while the reader uses it.
    group.images[kResourceImageResident] = &image;
    // {count 2, offset 8} for the samples, {count, offset} for the name, then a plain int.
    const dynamic_array<uint8_t> bytes = Bytes({2, 0, 0, 0, 8, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0});
    MemoryCacheReader source(bytes);
    DirectReadSerializer reader(0);
    // The range covers all 20 bytes: 8 for the samples' pair, 8 for the name's pair and 4 for the
    // integer.
    reader.GetCachedReader().Init(&source, 0, bytes.size());
    reader.GetCachedReader().SetResourceImages(group);
    Payload payload;
    reader.TransferRoot(payload, "Payload");
    // Ending at byte 20 shows that the stream gave up just the two pairs and the integer; the
    // float data came from elsewhere.
    EXPECT_EQ(reader.GetCachedReader().End(), bytes.size());
    ASSERT_EQ(payload.samples.size(), 2u);
    EXPECT_TRUE(payload.samples.owns_data()); // a copy: the image may go before the object
    // Offset 8 counts bytes, which is two floats of 4 bytes, so the array starts at the third
    // stored value.
    EXPECT_EQ(payload.samples[0], 3.5f);
    EXPECT_EQ(payload.samples[1], 4.5f);
    // The pair stored for the name is consumed, yet the string keeps its former value: the image
    // does not serve strings here.
    EXPECT_EQ(payload.name, "unchanged");
    EXPECT_EQ(payload.after, 9);
    EXPECT_EQ(reader.GetCachedReader().GetActiveResourceImage(), nullptr);

    // An image that is not in memory: logged, and the array stays as it was.
    ResourceImage streamed(path, true);
    group.images[kResourceImageResident] = &streamed;
    MemoryCacheReader again(bytes);
    DirectReadSerializer second(0);
    second.GetCachedReader().Init(&again, 0, bytes.size());
    second.GetCachedReader().SetResourceImages(group);
    Payload empty;
    LogCapture capture;
    second.TransferRoot(empty, "Payload");
    second.GetCachedReader().End();
    EXPECT_TRUE(empty.samples.empty());
    // The samples' pair is consumed even when its image cannot serve it, so the later fields are
    // still read from their right places.
    EXPECT_EQ(empty.after, 9);
    EXPECT_NE(capture.All().find("couldn't be loaded!"), std::string::npos);
    std::remove(path);
}

// A count of raw bytes followed by a normal field. Tree building declares the block, direct
// writing passes the count and the bytes, and converting reading gets the count back first.
struct Blob
{
    std::vector<uint8_t> bytes;
    int32_t after = 0;
    static const char* GetTypeString() { return "Blob"; }
    template <class T>
    void Transfer(T& transfer)
    {
        if constexpr (std::is_same_v<T, TypeTreeSerializer>)
            transfer.BeginTypelessData(nullptr, "m_Data", 0);
        else if constexpr (std::is_same_v<T, DirectWriteSerializer>)
        {
            transfer.BeginTypelessData(bytes.size());
            transfer.TypelessDataBytes(bytes.size(), bytes.data());
        }
        else if constexpr (std::is_same_v<T, ConvertingReadSerializer>)
        {
            // The vector is sized from the stored count before data() is taken, since resizing may
            // move the buffer.
            bytes.resize(transfer.BeginTypelessData("m_Data"));
            transfer.TypelessDataBytes(bytes.size(), bytes.data());
        }
        transfer.Transfer(after, "m_After", 0);
    }
};

TEST(ConvertingReadTypeless, BytesAfterTheStoredCountAndFieldsAfterThePadding)
{
    Blob blob;
    blob.bytes = {9, 8, 7, 6, 5};
    blob.after = -3;
    TypeTree tree;
    GenerateTypeTreeOf(blob, "Blob", tree, 0);
    const dynamic_array<uint8_t> bytes = WriteDirect(blob);
    // 4 bytes of count, 5 of data, 3 of padding up to the next multiple of 4, then 4 for the
    // integer: 16 in all.
    EXPECT_EQ(bytes.size(), 4u + 5u + 3u + 4u);
    Blob read;
    ReadConverting(tree, bytes, read);
    EXPECT_EQ(read.bytes, blob.bytes);
    EXPECT_EQ(read.after, -3);
}
} // namespace
