/*
 * Holds at most one action sheet and one picker, each as a copy of what was presented, and plays
 * the user's part by calling their delegates directly. The sheet and a popover closed by the user
 * are cleared before the delegate is called, whereas a pick or cancel leaves the picker up until
 * DismissPicker.
 */
#include "Platform/Kits/PhotoPicker.h"

#include <optional>

namespace PhotoPicker
{
namespace
{
bool g_Camera = false;
bool g_Pad = false;
bool g_PopoverClass = true;
std::optional<ActionSheet> g_Sheet;
std::optional<Presentation> g_Picker;
} // namespace

bool IsSourceTypeAvailable(int sourceType)
{
    // Only the camera depends on a setting; both album sources are available, and an unknown value
    // is not.
    return sourceType == kSourceCamera ? g_Camera : sourceType == kSourcePhotoLibrary || sourceType == kSourceSavedPhotosAlbum;
}

bool IsPad() { return g_Pad; }
bool PopoverClassExists() { return g_PopoverClass; }
void ShowActionSheet(const ActionSheet& sheet) { g_Sheet = sheet; }
void PresentPicker(const Presentation& presentation) { g_Picker = presentation; }
void DismissPicker() { g_Picker.reset(); }

void SetCameraAvailable(bool available) { g_Camera = available; }
void SetPad(bool pad) { g_Pad = pad; }
void SetPopoverClassExists(bool exists) { g_PopoverClass = exists; }
const ActionSheet* ShownActionSheet() { return g_Sheet ? &*g_Sheet : nullptr; }
const Presentation* PresentedPicker() { return g_Picker ? &*g_Picker : nullptr; }

bool ClickButton(int index)
{
    if (!g_Sheet)
        return false;
    // The sheet goes away before its delegate hears of the button, as it does on the device.
    ActionSheetDelegate* delegate = g_Sheet->delegate;
    // The delegate pointer is copied first because reset destroys the sheet holding it. Clearing
    // before the call also lets the delegate show a new sheet without losing it.
    g_Sheet.reset();
    if (delegate != nullptr)
        delegate->ClickedButtonAtIndex(index);
    return true;
}

bool Pick(const Image& image)
{
    if (!g_Picker || g_Picker->delegate == nullptr)
        return false;
    g_Picker->delegate->DidFinishPicking(image);
    return true;
}

bool Cancel()
{
    if (!g_Picker || g_Picker->delegate == nullptr)
        return false;
    g_Picker->delegate->DidCancel();
    return true;
}

bool UserDismissesPopover()
{
    // A picker presented modally can't be closed this way and gives false.
    if (!g_Picker || !g_Picker->inPopover)
        return false;
    PickerDelegate* delegate = g_Picker->delegate;
    g_Picker.reset();
    if (delegate != nullptr)
        delegate->PopoverDidDismiss();
    return true;
}

void Reset()
{
    g_Camera = false;
    g_Pad = false;
    g_PopoverClass = true;
    g_Sheet.reset();
    g_Picker.reset();
}
} // namespace PhotoPicker
