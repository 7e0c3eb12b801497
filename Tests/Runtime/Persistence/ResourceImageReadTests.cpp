// Objects whose bulk data lives in a resource image beside the serialized file: the direct read
// of an object sees the images the file was opened with, and what it read outlives the file.

#include "Runtime/Serialize/ConvertingRead.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Persistence/SerializedFileTestSupport.h"
#include "Tests/Services/Files/FileTestFolder.h"

namespace
{
// A texture-like object: its pixels are stored in the resident image as {count, offset}.
class ImageObject : public EditorExtension
{
public:
    ImageObject() : EditorExtension(kMemBaseObject, kCreateObjectDefault) {}
    int ClassIDOfInstance() const override { return kClassID_Texture2D; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "m_Width");
        if constexpr (requires { TransferFunction::kIsStreamedReader; })
        {
            CacheBlockReader& reader = transfer.GetCachedReader();
            reader.SetActiveResourceImage(reader.GetResourceImages().images[kResourceImageResident]);
        }
        transfer.Transfer(pixels, "m_Pixels");
    }

    int32_t width = 0;
    dynamic_array<uint8_t> pixels{kMemSerialization};
};
} // namespace

OLVEX_IMPLEMENT_SERIALIZE(ImageObject)

namespace
{
std::vector<uint8_t> LittleEndianWords(std::initializer_list<int32_t> words)
{
    std::vector<uint8_t> bytes;
    for (int32_t word : words)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(word) >> (8 * i)));
    return bytes;
}

TEST_F(SerializedFileTest, DirectReadTakesBulkDataFromTheResourceImage)
{
    EnsureSerializationRuntime();
    FileTestFolder folder;
    const std::string imagePath = folder.Write("level0.res", "abcdefgh");
    SerializedFileLayout layout;
    layout.engineVersion = kEngineVersionString;
    layout.objects.push_back(MakeObject(1, kClassID_Texture2D, LittleEndianWords({16, 4, 2}))); // width, count, offset
    Publish(WriteSerializedFile(layout));

    ResourceImageGroup images;
    images.images[kResourceImageResident] = new ResourceImage(imagePath.c_str(), false);
    images.images[kResourceImageStreamed] = new ResourceImage((folder / "level0.resS").c_str(), true);
    file = new SerializedAssetFile();
    ASSERT_EQ(file->Init("mem:/file", images, 7168, 0), 0);

    ImageObject texture;
    const TypeTree* tree = nullptr;
    bool converted = true;
    file->ReadObject(1, 1, true, &tree, &converted, texture);
    EXPECT_EQ(texture.width, 16);
    EXPECT_EQ(std::string(texture.pixels.begin(), texture.pixels.end()), "cdef");

    // The file and its images go away while the object lives on: its bulk data must stay valid.
    file->Release();
    file = nullptr;
    EXPECT_EQ(std::string(texture.pixels.begin(), texture.pixels.end()), "cdef");
    texture.pixels[0] = 'x';
    EXPECT_EQ(texture.pixels[0], 'x');
}
} // namespace
