// The photo picker through its stand-in: which picker comes up, and what a picked photo sends.

#include "Classes/Bridges/ProjectBridges.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/Kits/PhotoPicker.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Tests/Classes/BridgeTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class PhotoPickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PhotoPicker::Reset();
        ResetPhotoPickerBridgeForTesting();
    }
    void TearDown() override
    {
        ResetPhotoPickerBridgeForTesting();
        PhotoPicker::Reset();
    }

    // A left half red, right half blue image.
    static PhotoPicker::Image TwoColours(int width, int height)
    {
        // Four bytes a pixel, all zero at first, so the green byte that the loop leaves alone
        // stays 0. The cast makes the product a size_t before it can overflow an int.
        PhotoPicker::Image image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
                // Integer division: a width of 1 gives a half of 0, so the only pixel counts as
                // right and is blue.
                const bool left = x < width / 2;
                p[0] = left ? 255 : 0;
                p[2] = left ? 0 : 255;
                p[3] = 255;
            }
        return image;
    }

    BridgeMessages messages;
    LogCapture log;
};

const char* const kPrefix = "OlvexIOSBridge.PhotoCallBack(\"";
} // namespace

TEST_F(PhotoPickerTest, APickedPhotoOfAnySizeArrivesAsA128SquareJpeg)
{
    // Much wider than high, narrower than the target (64 grows to 128 while 300 shrinks), already
    // the right size, and the smallest possible.
    const int sizes[][2] = {{1024, 256}, {64, 300}, {128, 128}, {1, 1}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        // Drops the message of the previous size, so the count of one below belongs to this pick
        // alone.
        messages.Clear();
        IOSOpenPhotoPicker();
        const PhotoPicker::Presentation* picker = PhotoPicker::PresentedPicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->sourceType, PhotoPicker::kSourceSavedPhotosAlbum); // no camera: the album at once
        EXPECT_TRUE(picker->allowsEditing);
        ASSERT_TRUE(PhotoPicker::Pick(TwoColours(size[0], size[1])));
        EXPECT_EQ(PhotoPicker::PresentedPicker(), nullptr); // dismissed

        ASSERT_EQ(messages.Delivered().size(), 1u);
        const std::string line = messages.Delivered()[0];
        ASSERT_EQ(line.rfind(kPrefix, 0), 0u) << line;
        // Leaves off the prefix and the last two characters, the place of the closing quote and
        // parenthesis. With the 30-character prefix, a line of 1000 characters gives 968 of
        // Base64.
        const std::string text = line.substr(std::strlen(kPrefix), line.size() - std::strlen(kPrefix) - 2);
        // Checked apart from the decoding, since a Base64 decoder that skips white space, as
        // .NET's does, would accept wrapped text.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

        rt::Ref<sys::ByteArray> bytes = sys::Convert::FromBase64String(rt::NewStringUtf8(text));
        JpegDecoder decoder;
        MemoryReadStream(decoder, &(*bytes)[0], static_cast<size_t>(bytes->Length()));
        ASSERT_FALSE(decoder.HasError());
        EXPECT_EQ(decoder.GetWidth(), 128);
        EXPECT_EQ(decoder.GetHeight(), 128);
        // A 1x1 image has a single colour, so there are no two halves to compare.
        if (size[0] < 2)
            continue;
        // Stretched, not cropped: the left edge stays red, the right edge blue, rows top to bottom.
        std::vector<uint8_t> rgb(128 * 128 * 3);
        decoder.Decode(rgb.data(), 128 * 3, false, kTexFormatRGB24);
        for (int row : {0, 127})
        {
            // Rows are packed at 128 * 3 = 384 bytes, so row 127 starts at byte 48768 and its last
            // pixel lies 381 bytes further on.
            const uint8_t* first = &rgb[static_cast<size_t>(row) * 128 * 3];
            const uint8_t* last = first + 127 * 3;
            // The limits are loose because JPEG is lossy and does not give back exactly 255 and 0.
            EXPECT_GT(first[0], 200);
            EXPECT_LT(first[2], 60);
            EXPECT_LT(last[0], 60);
            EXPECT_GT(last[2], 200);
        }
    }
}

TEST_F(PhotoPickerTest, CancelsSendNothing)
{
    IOSOpenPhotoPicker();
    ASSERT_TRUE(PhotoPicker::Cancel());
    EXPECT_EQ(PhotoPicker::PresentedPicker(), nullptr);

    // With a camera the sheet asks first; its cancel button sends nothing either.
    PhotoPicker::SetCameraAvailable(true);
    IOSOpenPhotoPicker();
    const PhotoPicker::ActionSheet* sheet = PhotoPicker::ShownActionSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->cancelTitle, "取消");
    EXPECT_EQ(sheet->otherTitles, (std::vector<std::string>{"拍照", "相册"}));
    // Buttons count through the other titles first: 0 is the camera, 1 the album, and 2 the cancel
    // button after them.
    ASSERT_TRUE(PhotoPicker::ClickButton(2));
    EXPECT_EQ(PhotoPicker::PresentedPicker(), nullptr);
    EXPECT_TRUE(messages.Delivered().empty());
}

TEST_F(PhotoPickerTest, TheSheetsButtonsChooseTheSourceAndAPadUsesAPopover)
{
    PhotoPicker::SetCameraAvailable(true);
    struct Case
    {
        bool pad;
        int button;
        int source;
    };
    // The sheet's album button opens the photo library, whereas a device with no camera goes
    // straight to the saved photos album.
    const Case cases[] = {{false, 0, PhotoPicker::kSourceCamera}, {false, 1, PhotoPicker::kSourcePhotoLibrary},
                          {true, 1, PhotoPicker::kSourcePhotoLibrary}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        PhotoPicker::SetPad(c.pad);
        IOSOpenPhotoPicker();
        EXPECT_EQ(PhotoPicker::ShownActionSheet()->fromRect, c.pad);
        PhotoPicker::ClickButton(c.button);
        ASSERT_NE(PhotoPicker::PresentedPicker(), nullptr);
        EXPECT_EQ(PhotoPicker::PresentedPicker()->sourceType, c.source);
        EXPECT_EQ(PhotoPicker::PresentedPicker()->inPopover, c.pad);
        // Closes the picker, so the next case cannot pass on one left up by this case.
        PhotoPicker::Cancel();
    }
    // The user closes the popover: nothing is sent, nothing stays up.
    IOSOpenPhotoPicker();
    // Pad and camera are still set from the last case, so button 1 brings up a popover here.
    PhotoPicker::ClickButton(1);
    EXPECT_TRUE(PhotoPicker::UserDismissesPopover());
    EXPECT_EQ(PhotoPicker::PresentedPicker(), nullptr);
    // A pad without the popover class shows nothing.
    PhotoPicker::SetPopoverClassExists(false);
    // With no camera there is no sheet in between, so the missing picker can only come from the
    // missing popover class.
    PhotoPicker::SetCameraAvailable(false);
    IOSOpenPhotoPicker();
    EXPECT_EQ(PhotoPicker::PresentedPicker(), nullptr);
    EXPECT_TRUE(messages.Delivered().empty());
}
