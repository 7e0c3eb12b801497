#pragma once
// KeyboardDelegate: the on-screen keyboard the engine's TouchScreenKeyboard drives. One instance
// per process holds a single-line editor (carried on a toolbar with Done and Cancel) and a
// multi-line editor (with its own Done/Cancel bar), places the chosen one above the system
// keyboard and keeps what the engine polls each frame: active, done, cancelled and the text.
//
// Headless there is no system keyboard: the test (or the desktop window's text input) plays it,
// typing into the first responder (TypeText) and raising the keyboard notifications with an end
// frame in the game view's coordinates (KeyboardDidShow / KeyboardDidChangeFrame /
// KeyboardWillHide). Main thread only, no locks. A second Initialize or a second instance is a
// programming error that stops the process.

#include "Platform/UIKit/View.h"

#include <cstdint>
#include <memory>
#include <string>

struct KeyboardParams
{
    const char* text = nullptr; // null opens with an empty text
    const char* placeholder = nullptr;
    int64_t keyboardType = 0;       // the platform's 0 to 7
    int64_t autocorrectionType = 0; // 1 off, 0 the platform default
    int64_t keyboardAppearance = 0; // 0 default, 1 alert
    bool multiline = false;
    bool secure = false;
};

// One editor: a text view or a text field with what the keyboard sets on it.
class KeyboardEditor : public View
{
public:
    explicit KeyboardEditor(Rect frame) : View(frame) {}
    std::string text;
    std::string placeholder;
    int64_t keyboardType = 0;
    int64_t autocorrectionType = 0;
    int64_t keyboardAppearance = 0;
    bool secure = false;
    int returnKeyType = 0; // 0 default, 9 done
    bool firstResponder = false;
};

class KeyboardDelegate
{
public:
    static void Initialize();
    static KeyboardDelegate& Instance();
    // The instance, or null before the first use.
    static KeyboardDelegate* Existing();
    static void StartReorientation();
    static void FinishReorientation();
    // Forgets the instance (tests; the real one lives until the process ends).
    static void DestroyForTesting();

    KeyboardDelegate();
    ~KeyboardDelegate();
    KeyboardDelegate(const KeyboardDelegate&) = delete;
    KeyboardDelegate& operator=(const KeyboardDelegate&) = delete;

    void SetKeyboardParams(const KeyboardParams& params);
    void Show() { ShowUI(); }
    void Hide();
    void ShowUI();
    void HideUI();
    void SystemHideKeyboard();
    void PositionInput(Rect keyboard, float x, float y);
    void UpdateInputHidden();
    void ShouldHideInput(bool hide);
    Rect QueryArea() const;

    std::string GetText() const;
    void SetText(const std::string& text);
    bool Active() const { return m_Active; }
    bool Done() const { return m_Done; }
    bool Canceled() const { return m_Canceled; }

    // What the platform delivers.
    bool TextFieldShouldReturn();
    void TextInputDone() { Hide(); }
    void TextInputCancel();
    void KeyboardDidShow(Rect endFrame);
    void KeyboardDidChangeFrame(Rect endFrame);
    void KeyboardWillHide() { SystemHideKeyboard(); }
    // The system keyboard's typing: appended to the first responder's text.
    void TypeText(const std::string& utf8);
    // The keyboard's delete key: the first responder's last character goes (a whole UTF-8
    // sequence, never part of one).
    void DeleteBackward();

    const KeyboardEditor& TextView() const { return m_TextView; }
    const KeyboardEditor& TextField() const { return m_TextField; }
    const View& FieldToolbar() const { return m_FieldToolbar; }
    const View* EditView() const { return m_EditView; }
    bool InputHidden() const { return m_InputHidden; }
    bool Multiline() const { return m_Multiline; }

private:
    KeyboardEditor& CurrentEditor() { return m_Multiline ? m_TextView : m_TextField; }

    KeyboardEditor m_TextView;
    KeyboardEditor m_TextField;
    View m_ViewToolbar;
    View m_FieldToolbar;
    KeyboardEditor* m_InputView = nullptr;
    View* m_EditView = nullptr;
    Rect m_Area{};
    std::string m_InitialText;
    int64_t m_KeyboardType = 0;
    bool m_Multiline = false;
    bool m_InputHidden = false;
    bool m_Active = false;
    bool m_Done = false;
    bool m_Canceled = false;
    bool m_Rotating = false;
};

// The platform's system keyboard, which rises when an editor takes the first responder and goes
// down when it resigns; it then raises the keyboard notifications. Headless there is none (tests
// raise them); the desktop window installs one (SdlKeyboardInput.h). Null: none.
struct SystemKeyboard
{
    void (*raise)(KeyboardDelegate& keyboard) = nullptr;
    void (*lower)(KeyboardDelegate& keyboard) = nullptr;
};
void SetSystemKeyboard(const SystemKeyboard* keyboard);
// The game view's size in points the keyboard places itself in (the main screen's before there is one).
Size KeyboardGameViewSize();

// The engine's entry points (main thread). The three queries answer false and create nothing
// when there is no instance; setting or getting the text creates it.
void ShellKeyboardOpen(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
                       const char* text, const char* placeholder);
void ShellKeyboardShow();
void ShellKeyboardHide();
void ShellKeyboardSetText(const char* text);
std::string ShellKeyboardGetText();
bool ShellKeyboardIsActive();
bool ShellKeyboardIsDone();
bool ShellKeyboardWasCanceled();
void ShellKeyboardSetInputHidden(int hidden);

// A script opened a keyboard: it comes up on the next display-link frame, when the repaint calls
// KeyboardShowIfPending.
void KeyboardRequestShow();
void KeyboardShowIfPending();
// A newly activated scene hides any keyboard.
void KeyboardHideOnSceneLoad();

// The TouchScreenKeyboard natives, for AddInternalCallRegistration.
void RegisterKeyboardInternalCalls();
