// The photo picker: IOSOpenPhotoPicker over the picker stand-in; a picked photo reaches
// ("OlvexIOSBridge", "PhotoCallBack") as base64 of a 128 x 128 JPEG.
#include "Classes/Bridges/ProjectBridges.h"
#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Platform/Corlib/System/Utilities.h"
#include "Platform/Kits/PhotoPicker.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Image/ImageResize.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
constexpr int kPhotoSize = 128;
constexpr int kPhotoQuality = 50;

void AppendBytes(void* userData, const void* bytes, size_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userData);
    out->insert(out->end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
}

// The picked image stretched (not cropped) to 128 x 128 and encoded as JPEG; empty when the image
// is unusable.
std::vector<uint8_t> PhotoJpeg(const PhotoPicker::Image& image)
{
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return {};
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    for (size_t pixel = 0, count = rgb.size() / 3; pixel < count; ++pixel)
        std::memcpy(&rgb[pixel * 3], &image.rgba[pixel * 4], 3);
    std::vector<uint8_t> photo(kPhotoSize * kPhotoSize * 3);
    const ImageView source(image.width, image.height, image.width * 3, kTexFormatRGB24, rgb.data());
    const ImageView destination(kPhotoSize, kPhotoSize, kPhotoSize * 3, kTexFormatRGB24, photo.data());
    if (!ResizeImage(source, destination, false))
        return {};
    FlipImageView(destination); // the encoder writes the last memory row first
    std::vector<uint8_t> jpeg;
    if (!EncodeJPEG(photo.data(), kPhotoSize, kPhotoSize, kPhotoSize * 3, kPhotoQuality, &jpeg, &AppendBytes))
        return {};
    return jpeg;
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    rt::Ref<sys::ByteArray> managed = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(&(*managed)[0], bytes.data(), bytes.size());
    return rt::StringToUtf8(sys::Convert::ToBase64String(managed).get());
}

class OpenPhotoController;
std::vector<std::unique_ptr<OpenPhotoController>> g_Controllers;

class OpenPhotoController final : public PhotoPicker::ActionSheetDelegate, public PhotoPicker::PickerDelegate
{
public:
    void Open()
    {
        if (PhotoPicker::IsSourceTypeAvailable(PhotoPicker::kSourceCamera))
            ShowActionSheet();
        else
            ShowPicker(PhotoPicker::kSourceSavedPhotosAlbum);
    }

    void ClickedButtonAtIndex(int index) override
    {
        if (index == 0)
            ShowPicker(PhotoPicker::kSourceCamera);
        else if (index == 1)
            ShowPicker(PhotoPicker::kSourcePhotoLibrary);
        else
            Release(); // cancelled: nothing more will come
    }

    void DidFinishPicking(const PhotoPicker::Image& edited) override
    {
        const std::vector<uint8_t> jpeg = PhotoJpeg(edited);
        if (!jpeg.empty())
            AppShellQueueScriptMessage("OlvexIOSBridge", "PhotoCallBack", Base64(jpeg).c_str());
        else
            ShellSystemLog("PhotoCallBack: the picked image could not be made into a photo");
        DismissWrappedController();
    }

    void DidCancel() override { DismissWrappedController(); }
    void PopoverDidDismiss() override
    {
        m_InPopover = false;
        Release();
    }

private:
    void ShowActionSheet()
    {
        PhotoPicker::ActionSheet sheet;
        sheet.cancelTitle = "取消";
        sheet.otherTitles = {"拍照", "相册"};
        sheet.fromRect = PhotoPicker::IsPad();
        sheet.delegate = this;
        PhotoPicker::ShowActionSheet(sheet);
    }

    void ShowPicker(int sourceType)
    {
        PhotoPicker::Presentation presentation;
        presentation.sourceType = sourceType;
        presentation.allowsEditing = true;
        presentation.delegate = this;
        if (PhotoPicker::IsPad())
        {
            if (!PhotoPicker::PopoverClassExists())
            {
                Release(); // nothing can show it, nothing will be sent
                return;
            }
            presentation.inPopover = true;
            m_InPopover = true;
        }
        PhotoPicker::PresentPicker(presentation);
    }

    // The modal picker and, on a pad, its popover go away; the controller with them. (The device
    // takes the popover down a second later; nothing waits for it here.)
    void DismissWrappedController()
    {
        PhotoPicker::DismissPicker();
        m_InPopover = false;
        Release();
    }

    void Release()
    {
        auto found = std::find_if(g_Controllers.begin(), g_Controllers.end(),
                                  [this](const std::unique_ptr<OpenPhotoController>& c) { return c.get() == this; });
        if (found == g_Controllers.end())
            return;
        std::unique_ptr<OpenPhotoController> self = std::move(*found);
        g_Controllers.erase(found);
        // `self` frees this controller on return; nothing touches it afterwards.
    }

    bool m_InPopover = false;
};
} // namespace

extern "C" void IOSOpenPhotoPicker()
{
    g_Controllers.push_back(std::make_unique<OpenPhotoController>());
    g_Controllers.back()->Open();
}

void ResetPhotoPickerBridgeForTesting()
{
    PhotoPicker::DismissPicker();
    g_Controllers.clear();
}
