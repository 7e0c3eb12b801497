/*
 * Connects the script class TouchScreenKeyboard to the shell's keyboard. A wrapper member calls
 * through its slot to the native of the same row in the call table, and the native calls a
 * ShellKeyboard function. Each script object owns a heap record through nativePtr, made by the
 * constructor's native and freed by Destroy. The record mainly marks the object as open: text and
 * state live in the one shared keyboard, so the objects that hold a record all read the same
 * values.
 */
#include "Classes/Keyboard/TouchScreenKeyboard.h"

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Keyboard/TouchScreenKeyboardCalls.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/InternalCallBinding.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptApi.h"

#include <string>

namespace
{
using OlvexEngine::TouchScreenKeyboard;
using Arguments = OlvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;

// The engine-side keyboard: what the script opened it with.
struct EngineKeyboard
{
    // The fields are read only while the constructor's native opens the keyboard. After that the
    // natives just test whether the record exists, so changing a field later has no effect on the
    // editor.
    unsigned keyboardType = 0;
    bool autocorrection = false;
    bool multiline = false;
    bool secure = false;
    bool alert = false;
    std::string placeholder;
};

// Null and "" both come out empty, so a caller that must tell them apart has to test the pointer
// itself, as ConstructorHelper does for the text.
std::string Utf8(rt::String* text) { return text != nullptr ? rt::StringToUtf8(text) : std::string(); }

// Null for a null object as well as for one without a record, which lets the natives cover both
// with one test. nativePtr must hold either null or a pointer made by ConstructorHelper, since the
// cast checks nothing.
EngineKeyboard* Record(TouchScreenKeyboard* self)
{
    return self != nullptr ? static_cast<EngineKeyboard*>(self->nativePtr) : nullptr;
}

void ConstructorHelper(TouchScreenKeyboard* self, Arguments* arguments, rt::String* text, rt::String* placeholder)
{
    // Both pointers are dereferenced below, so control must not come back from the raise.
    if (self == nullptr || arguments == nullptr)
        RaiseNullReferenceForObject(self);
    // The new record is complete before the old one is deleted: if converting the placeholder
    // throws, the object still has its previous record.
    auto* keyboard = new EngineKeyboard{arguments->keyboardType, arguments->autocorrection != 0,
                                        arguments->multiline != 0, arguments->secure != 0, arguments->alert != 0,
                                        Utf8(placeholder)};
    delete Record(self); // a constructor run twice replaces its keyboard
    self->nativePtr = keyboard;
    // This local keeps the characters alive during the open call. A null text is passed on as
    // null, while a null placeholder has already become "" in the record.
    const std::string initial = Utf8(text);
    ShellKeyboardOpen(keyboard->keyboardType, keyboard->autocorrection, keyboard->multiline, keyboard->secure,
                      keyboard->alert, text != nullptr ? initial.c_str() : nullptr, keyboard->placeholder.c_str());
    KeyboardRequestShow();
}

// Clearing nativePtr makes a second call harmless, which matters because the finalizer also calls
// Destroy after a script may have done so. Only the record goes: nothing here hides the keyboard,
// and SetActive on this object does nothing from then on.
void Destroy(TouchScreenKeyboard* self)
{
    if (EngineKeyboard* keyboard = Record(self))
    {
        delete keyboard;
        self->nativePtr = nullptr;
    }
}

rt::String* GetText(TouchScreenKeyboard* self)
{
    if (Record(self) == nullptr)
        return rt::NewStringUtf8("");
    return rt::NewStringUtf8(ShellKeyboardGetText());
}

void SetText(TouchScreenKeyboard* self, rt::String* value)
{
    if (Record(self) == nullptr)
        return;
    // A null value clears the text, since Utf8 turns it into "". The temporary string lives until
    // the call returns.
    ShellKeyboardSetText(Utf8(value).c_str());
}

// Takes no object and tests no record, so it applies to the shared keyboard even before a script
// has opened one.
void SetHideInput(bool value) { ShellKeyboardSetInputHidden(value ? 1 : 0); }
// The record is tested first, so an object without one answers false without asking the shell,
// even while another object's keyboard is up.
bool GetActive(TouchScreenKeyboard* self) { return Record(self) != nullptr && ShellKeyboardIsActive(); }

void SetActive(TouchScreenKeyboard* self, bool value)
{
    if (Record(self) == nullptr)
        return;
    // Showing is called directly here, whereas the constructor only requests it for the next
    // frame.
    if (value)
        ShellKeyboardShow();
    else
        ShellKeyboardHide();
}

bool GetDone(TouchScreenKeyboard* self) { return Record(self) != nullptr && ShellKeyboardIsDone(); }
bool GetWasCanceled(TouchScreenKeyboard* self) { return Record(self) != nullptr && ShellKeyboardWasCanceled(); }
} // namespace

// The slots come from the table by macro but this list is kept by hand, so a new row in the table
// needs its own line here.
void RegisterKeyboardInternalCalls()
{
    RegisterInternalCall(touch_screen_keyboard_calls::Constructor, &ConstructorHelper);
    RegisterInternalCall(touch_screen_keyboard_calls::Destroy, &Destroy);
    RegisterInternalCall(touch_screen_keyboard_calls::GetText, &GetText);
    RegisterInternalCall(touch_screen_keyboard_calls::SetText, &SetText);
    RegisterInternalCall(touch_screen_keyboard_calls::SetHideInput, &SetHideInput);
    RegisterInternalCall(touch_screen_keyboard_calls::GetActive, &GetActive);
    RegisterInternalCall(touch_screen_keyboard_calls::SetActive, &SetActive);
    RegisterInternalCall(touch_screen_keyboard_calls::GetDone, &GetDone);
    RegisterInternalCall(touch_screen_keyboard_calls::GetWasCanceled, &GetWasCanceled);
}

namespace OlvexEngine
{
namespace
{
OLVEX_TOUCH_SCREEN_KEYBOARD_CALLS(OLVEX_INTERNAL_CALL_SLOT)
} // namespace

// Packs the flags as 1 or 0 in 32-bit fields, which the native turns back into bools with != 0. An
// EmailAddress keyboard with only secure set gives 7, 0, 0, 1, 0.
void TouchScreenKeyboard::ctor(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                               bool multiline, bool secure, bool alert, rt::Ref<rt::String> textPlaceholder)
{
    Arguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1 : 0;
    arguments.multiline = multiline ? 1 : 0;
    arguments.secure = secure ? 1 : 0;
    arguments.alert = alert ? 1 : 0;
    TouchScreenKeyboard_InternalConstructorHelper(arguments, text, textPlaceholder);
}

rt::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline, bool secure, bool alert,
                                                       rt::Ref<rt::String> textPlaceholder)
{
    // The four bools stand side by side, so swapping two of them still compiles; keep them in the
    // order of ctor's parameters.
    return rt::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
}

rt::Ref<TouchScreenKeyboard> TouchScreenKeyboard::Open(rt::Ref<rt::String> text, TouchScreenKeyboardType keyboardType,
                                                       bool autocorrection, bool multiline, bool secure)
{
    return Open(text, keyboardType, autocorrection, multiline, secure, false, rt::NewStringUtf8(""));
}

void TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper(Arguments& arguments, rt::Ref<rt::String> text,
                                                                        rt::Ref<rt::String> textPlaceholder)
{
    // The arguments sit in ctor's stack frame. That is enough because the native copies each field
    // into its record and keeps no pointer to them.
    s_Constructor(this, &arguments, text.get(),
                                                                                         textPlaceholder.get());
}

void TouchScreenKeyboard::Destroy() { s_Destroy(this); }

void TouchScreenKeyboard::Finalize()
{
    // Destroy goes through its slot like a script's call, and finds no record if the script has
    // already destroyed the object.
    FinalizeReleasing([this] { Destroy(); }, [this] { rt::Object::Finalize(); });
}

rt::Ref<rt::String> TouchScreenKeyboard::get_text() { return s_GetText(this); }

void TouchScreenKeyboard::set_text(rt::Ref<rt::String> value)
{
    s_SetText(this, value.get());
}

void TouchScreenKeyboard::set_hideInput(bool value) { s_SetHideInput(value); }
bool TouchScreenKeyboard::get_active() { return s_GetActive(this); }
void TouchScreenKeyboard::set_active(bool value) { s_SetActive(this, value); }
bool TouchScreenKeyboard::get_done() { return s_GetDone(this); }
bool TouchScreenKeyboard::get_wasCanceled() { return s_GetWasCanceled(this); }
} // namespace OlvexEngine

using OlvexEngine::TouchScreenKeyboard;
using OlvexEngine::TouchScreenKeyboard_InternalConstructorHelperArguments;

namespace OlvexEngine
{
OLX_REGISTER_ENUM(TouchScreenKeyboardType, "TouchScreenKeyboardType", "OlvexEngine", rt::kEngineImageName);
}

OLX_REGISTER_NAMED(TouchScreenKeyboard_InternalConstructorHelperArguments,
                   "TouchScreenKeyboard_InternalConstructorHelperArguments", "OlvexEngine", rt::kEngineImageName)
{
    // The names are plain strings, so renaming a C++ field does not change the name registered for
    // it.
    c.field("keyboardType", &TouchScreenKeyboard_InternalConstructorHelperArguments::keyboardType);
    c.field("autocorrection", &TouchScreenKeyboard_InternalConstructorHelperArguments::autocorrection);
    c.field("multiline", &TouchScreenKeyboard_InternalConstructorHelperArguments::multiline);
    c.field("secure", &TouchScreenKeyboard_InternalConstructorHelperArguments::secure);
    c.field("alert", &TouchScreenKeyboard_InternalConstructorHelperArguments::alert);
}

OLX_REGISTER_NAMED(TouchScreenKeyboard, "TouchScreenKeyboard", "OlvexEngine", rt::kEngineImageName)
{
    c.sealed();
    c.field("nativePtr", &TouchScreenKeyboard::nativePtr, rt::Private);
    c.property("text", &TouchScreenKeyboard::get_text, &TouchScreenKeyboard::set_text);
    c.property("active", &TouchScreenKeyboard::get_active, &TouchScreenKeyboard::set_active);
    // Registered with a getter alone, as is wasCanceled: scripts can read these states but not set
    // them.
    c.property("done", &TouchScreenKeyboard::get_done);
    c.property("wasCanceled", &TouchScreenKeyboard::get_wasCanceled);
    c.method("Destroy", &TouchScreenKeyboard::Destroy);
}
