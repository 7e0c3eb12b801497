#pragma once
// OlvexEngine.TouchScreenKeyboard: the scripts' on-screen keyboard. The constructor opens the
// shell's keyboard (shown on the next frame) and keeps an engine-side record in nativePtr until
// Destroy or the finalizer; every other member is an extern wrapper. Without a record the text
// reads "", the state queries false, and the setters do nothing. Main thread.

#include "Platform/Ravlet/Object.h"
#include "Platform/Ravlet/Register.h"
#include "Platform/Ravlet/String.h"

#include <cstdint>

namespace OlvexEngine
{
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};
OLX_DECLARE_ENUM(TouchScreenKeyboardType);

// Passed by reference to the constructor's internal call: keyboard type, then the four flags in
// the constructor's order, each 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    OLX_VALUE_TYPE(TouchScreenKeyboard_InternalConstructorHelperArguments)
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};
static_assert(sizeof(TouchScreenKeyboard_InternalConstructorHelperArguments) == 20);

class TouchScreenKeyboard : public rt::Object
{
    OLX_CLASS(TouchScreenKeyboard, rt::Object)
public:
    void* nativePtr;

    void ctor(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline,
              bool secure, bool alert, rt::Ref<rt::String> textPlaceholder);
    static rt::Ref<TouchScreenKeyboard> Open(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType,
                                             bool autocorrection, bool multiline, bool secure, bool alert,
                                             rt::Ref<rt::String> textPlaceholder);
    static rt::Ref<TouchScreenKeyboard> Open(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType,
                                             bool autocorrection, bool multiline, bool secure);

    void TouchScreenKeyboard_InternalConstructorHelper(TouchScreenKeyboard_InternalConstructorHelperArguments& arguments,
                                                      rt::Ref<rt::String> text, rt::Ref<rt::String> textPlaceholder);
    void Destroy();
    void Finalize() override;
    rt::Ref<rt::String> get_text();
    void set_text(rt::Ref<rt::String> value);
    static void set_hideInput(bool value);
    bool get_active();
    void set_active(bool value);
    bool get_done();
    bool get_wasCanceled();
};
} // namespace OlvexEngine
