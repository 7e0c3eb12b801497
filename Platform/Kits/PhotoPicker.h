#pragma once
// Photo-picker stand-in: the action sheet that offers camera or album, and the image picker
// presented modally or in a popover. Nothing is shown and no camera or album exists: the test
// (or a desktop run's driver) reads what is presented and answers through the test-controlled
// path: a button of the sheet, a picked image, a cancel, or the user closing the popover. By
// default the device has no camera, is not a pad and has the popover class. Main thread only;
// delegates are not owned and must outlive what they were presented with.

#include <cstdint>
#include <string>
#include <vector>

namespace PhotoPicker
{
enum SourceType : int
{
    kSourcePhotoLibrary = 0,
    kSourceCamera = 1,
    kSourceSavedPhotosAlbum = 2,
};

// An image as the picker hands it over: RGBA, 8 bits per channel, top row first.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

class ActionSheetDelegate
{
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void ClickedButtonAtIndex(int index) = 0;
};

class PickerDelegate
{
public:
    virtual ~PickerDelegate() = default;
    // The picker's edited image.
    virtual void DidFinishPicking(const Image& edited) = 0;
    virtual void DidCancel() = 0;
    virtual void PopoverDidDismiss() = 0;
};

struct ActionSheet
{
    std::string cancelTitle;
    std::vector<std::string> otherTitles; // buttons 0, 1, ... ; the cancel button comes after them
    bool fromRect = false;                // shown from a rectangle (pad) instead of in the view
    ActionSheetDelegate* delegate = nullptr;
};

struct Presentation
{
    int sourceType = kSourcePhotoLibrary;
    bool allowsEditing = false;
    bool inPopover = false;
    PickerDelegate* delegate = nullptr;
};

bool IsSourceTypeAvailable(int sourceType);
bool IsPad();
bool PopoverClassExists();
void ShowActionSheet(const ActionSheet& sheet);
void PresentPicker(const Presentation& presentation);
// Takes the presented picker (and its popover) down.
void DismissPicker();

// --- Test-controlled path ---
void SetCameraAvailable(bool available);
void SetPad(bool pad);
void SetPopoverClassExists(bool exists);
// What is showing (null: nothing).
const ActionSheet* ShownActionSheet();
const Presentation* PresentedPicker();
// Each false when nothing of the kind is showing.
bool ClickButton(int index);
bool Pick(const Image& image);
bool Cancel();
bool UserDismissesPopover();
void Reset();
} // namespace PhotoPicker
