#include "Classes/Keyboard/KeyboardDelegate.h"

#include "Classes/Input/TouchInput.h"
#include "Classes/Olvex/System/CrashHandler.h"
#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/OlvexAppController.h"
#include "Classes/ProcessEntry.h"
#include "Platform/UIKit/Screen.h"

#include <algorithm>

namespace
{
KeyboardDelegate* g_Instance = nullptr;
bool g_InputHiddenRequested = false;
bool g_InputHiddenChanged = false;
bool g_ShowPending = false;

// The height of the view the keyboard rises over; the main screen before the game view exists.
const SystemKeyboard* s_SystemKeyboard = nullptr;

float GameViewHeight() { return KeyboardGameViewSize().height; }

// The status bar never shows over the game here.
constexpr unsigned kStatusBarHeight = 0;

Rect Union(Rect a, Rect b)
{
    const float left = std::min(a.origin.x, b.origin.x);
    const float top = std::min(a.origin.y, b.origin.y);
    const float right = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float bottom = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return Rect{Point{left, top}, Size{right - left, bottom - top}};
}
} // namespace

void KeyboardDelegate::Initialize()
{
    if (g_Instance != nullptr)
        ShellAssertionFailure("[KeyboardDelegate Initialize] called after creating keyboard");
    g_Instance = new KeyboardDelegate();
}

KeyboardDelegate& KeyboardDelegate::Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new KeyboardDelegate();
    return *g_Instance;
}

KeyboardDelegate* KeyboardDelegate::Existing() { return g_Instance; }

void KeyboardDelegate::DestroyForTesting()
{
    delete g_Instance;
    g_Instance = nullptr;
    g_InputHiddenRequested = false;
    g_InputHiddenChanged = false;
    g_ShowPending = false;
}

KeyboardDelegate::KeyboardDelegate()
    : m_TextView(Rect{Point{0, 480}, Size{480, 30}}),
      m_TextField(Rect{Point{0, 0}, Size{120, 30}}),
      m_ViewToolbar(Rect{Point{0, 160}, Size{320, 64}}),
      m_FieldToolbar(Rect{Point{0, 160}, Size{320, 64}})
{
    if (g_Instance != nullptr)
        ShellAssertionFailure("You can have only one instance of KeyboardDelegate");
    m_TextView.SetHidden(true);
    // The field rides on its toolbar beside the Done and Cancel buttons.
    m_FieldToolbar.AddSubview(&m_TextField);
    // Nothing draws the editor here (no system keyboard, and the desktop window's text input has
    // no bar): a finger where it lies belongs to what the player sees there, the game view.
    m_FieldToolbar.SetUserInteractionEnabled(false);
    m_TextView.SetUserInteractionEnabled(false);
    // Touches on the bars belong to the editor, never to the game.
    TouchFilterSetView(&m_ViewToolbar, 0);
    TouchFilterSetView(&m_FieldToolbar, 0);
}

KeyboardDelegate::~KeyboardDelegate()
{
    TouchFilterRemoveView(&m_ViewToolbar);
    TouchFilterRemoveView(&m_FieldToolbar);
}

void KeyboardDelegate::SetKeyboardParams(const KeyboardParams& params)
{
    if (m_Active)
        Hide();
    m_InitialText = params.text != nullptr ? params.text : "";
    m_Multiline = params.multiline;
    m_KeyboardType = params.keyboardType;

    KeyboardEditor& editor = CurrentEditor();
    if (!m_Multiline)
        editor.placeholder = params.placeholder != nullptr ? params.placeholder : "";
    editor.text = m_InitialText;
    editor.keyboardType = params.keyboardType;
    editor.autocorrectionType = params.autocorrectionType;
    editor.secure = params.secure;
    editor.keyboardAppearance = params.keyboardAppearance;
    m_InputView = &editor;
    m_EditView = m_Multiline ? static_cast<View*>(&m_TextView) : &m_FieldToolbar;

    ShouldHideInput(g_InputHiddenRequested);
    m_Done = false;
    m_Canceled = false;
    m_Active = true;
}

void KeyboardDelegate::Hide()
{
    HideUI();
    m_Done = true;
}

void KeyboardDelegate::ShowUI()
{
    if (m_EditView == nullptr)
        return;
    // Hidden until the keyboard's frame is known and the editor is placed above it.
    m_EditView->SetHidden(true);
    if (View* gameView = ShellGameView())
        gameView->AddSubview(m_EditView);
    m_InputView->firstResponder = true;
    if (s_SystemKeyboard != nullptr && s_SystemKeyboard->raise != nullptr)
        s_SystemKeyboard->raise(*this);
}

void KeyboardDelegate::HideUI()
{
    const bool wasResponder = m_InputView != nullptr && m_InputView->firstResponder;
    if (m_InputView != nullptr)
        m_InputView->firstResponder = false;
    if (m_EditView != nullptr)
    {
        m_EditView->RemoveFromSuperview();
        m_EditView->SetHidden(true);
    }
    if (wasResponder && s_SystemKeyboard != nullptr && s_SystemKeyboard->lower != nullptr)
        s_SystemKeyboard->lower(*this);
}

void KeyboardDelegate::SystemHideKeyboard()
{
    m_Active = m_InputView != nullptr && m_InputView->firstResponder;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(true);
    m_Area = Rect{};
}

void KeyboardDelegate::PositionInput(Rect keyboard, float x, float y)
{
    if (m_Multiline)
    {
        const float height = DeviceDpi() > 300.0f ? 75.0f : 100.0f;
        m_EditView->SetFrame(Rect{Point{0, y - 48}, Size{keyboard.size.width, height}});
    }
    else
    {
        m_EditView->SetFrame(Rect{Point{0, y - 48 - static_cast<float>(kStatusBarHeight)}, Size{keyboard.size.width, 48}});
        Rect field = m_TextField.Frame();
        field.size.width = keyboard.size.width - 154; // room for the two buttons: 54 + 100
        m_TextField.SetFrame(field);
    }
    m_Area = Rect{Point{x, y}, keyboard.size};
    UpdateInputHidden();
}

void KeyboardDelegate::ShouldHideInput(bool hide)
{
    // The number and phone pads (4, 5, 6) always keep the editor row.
    const int64_t type = m_KeyboardType;
    m_InputHidden = hide && (type == 0 || type == 1 || type == 2 || type == 3 || type == 7);
}

void KeyboardDelegate::UpdateInputHidden()
{
    if (g_InputHiddenChanged)
    {
        ShouldHideInput(g_InputHiddenRequested);
        g_InputHiddenChanged = false;
    }
    m_TextField.returnKeyType = m_InputHidden ? 9 : 0;
    if (m_EditView != nullptr)
        m_EditView->SetHidden(m_InputHidden);
    if (m_InputView != nullptr)
        m_InputView->SetHidden(m_InputHidden);
}

Rect KeyboardDelegate::QueryArea() const
{
    if (m_EditView == nullptr || m_EditView->Hidden())
        return m_Area;
    return Union(m_Area, m_EditView->Frame());
}

std::string KeyboardDelegate::GetText() const
{
    if (m_Canceled)
        return m_InitialText;
    return m_Multiline ? m_TextView.text : m_TextField.text;
}

void KeyboardDelegate::SetText(const std::string& text)
{
    // Headless there is no text-input protocol to go around: the editor's text is set directly,
    // which replaces the whole content as the workaround for old systems does.
    CurrentEditor().text = text;
}

bool KeyboardDelegate::TextFieldShouldReturn()
{
    Hide();
    return true;
}

void KeyboardDelegate::TextInputCancel()
{
    m_Canceled = true;
    Hide();
}

void KeyboardDelegate::KeyboardDidShow(Rect endFrame)
{
    if (m_InputView == nullptr)
        return;
    PositionInput(endFrame, endFrame.origin.x, endFrame.origin.y);
    m_Active = true;
}

void KeyboardDelegate::KeyboardDidChangeFrame(Rect endFrame)
{
    m_Active = true;
    if (endFrame.origin.y >= GameViewHeight())
        SystemHideKeyboard();
    else if (m_InputView != nullptr)
        PositionInput(endFrame, endFrame.origin.x, endFrame.origin.y);
}

void KeyboardDelegate::TypeText(const std::string& utf8)
{
    if (m_InputView != nullptr && m_InputView->firstResponder)
        m_InputView->text += utf8;
}

void KeyboardDelegate::DeleteBackward()
{
    if (m_InputView == nullptr || !m_InputView->firstResponder)
        return;
    std::string& text = m_InputView->text;
    size_t end = text.size();
    // Back over continuation bytes (10xxxxxx) to the sequence's lead byte.
    while (end > 0 && (static_cast<unsigned char>(text[end - 1]) & 0xC0) == 0x80)
        --end;
    text.resize(end > 0 ? end - 1 : 0);
}

void KeyboardDelegate::StartReorientation()
{
    KeyboardDelegate* keyboard = g_Instance;
    // Only an editor on screen comes back after the turn: one the engine closed stays closed, also
    // before the system reports its keyboard gone.
    if (keyboard == nullptr || !keyboard->m_Active || keyboard->m_InputView == nullptr ||
        !keyboard->m_InputView->firstResponder)
        return;
    keyboard->HideUI();
    keyboard->m_Rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    KeyboardDelegate* keyboard = g_Instance;
    if (keyboard == nullptr || !keyboard->m_Rotating)
        return;
    keyboard->ShowUI();
    keyboard->m_Rotating = false;
}

// --- Entry points for the engine --------------------------------------------------------------------

void ShellKeyboardOpen(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
                       const char* text, const char* placeholder)
{
    KeyboardParams params;
    params.text = text;
    params.placeholder = placeholder;
    // The engine passes 0 to 7; anything else opens the default layout.
    params.keyboardType = keyboardType <= 7 ? keyboardType : 0;
    params.autocorrectionType = autocorrection != 0 ? 0 : 1;
    params.keyboardAppearance = alert != 0 ? 1 : 0;
    params.multiline = multiline != 0;
    params.secure = secure != 0;
    KeyboardDelegate::Instance().SetKeyboardParams(params);
}

void ShellKeyboardShow()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Show();
}

void ShellKeyboardHide()
{
    if (KeyboardDelegate* keyboard = KeyboardDelegate::Existing())
        keyboard->Hide();
}

void ShellKeyboardSetText(const char* text) { KeyboardDelegate::Instance().SetText(text != nullptr ? text : ""); }
std::string ShellKeyboardGetText() { return KeyboardDelegate::Instance().GetText(); }

bool ShellKeyboardIsActive()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->Active();
}

bool ShellKeyboardIsDone()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->Done();
}

bool ShellKeyboardWasCanceled()
{
    const KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    return keyboard != nullptr && keyboard->Canceled();
}

void ShellKeyboardSetInputHidden(int hidden)
{
    g_InputHiddenRequested = hidden != 0;
    g_InputHiddenChanged = true;
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard != nullptr && keyboard->Active())
        keyboard->UpdateInputHidden();
}

void KeyboardShowIfPending()
{
    if (!g_ShowPending)
        return;
    g_ShowPending = false;
    ShellKeyboardShow();
}

void KeyboardHideOnSceneLoad() { ShellKeyboardHide(); }

void KeyboardRequestShow() { g_ShowPending = true; }

void SetSystemKeyboard(const SystemKeyboard* keyboard) { s_SystemKeyboard = keyboard; }

Size KeyboardGameViewSize()
{
    if (const View* view = ShellGameView())
        return view->Bounds().size;
    return Screen::Main().Bounds().size;
}
