/*
 * Turns the desktop window's SDL events into on-screen keyboard editing, device turns or engine
 * key states, and plays the system keyboard for KeyboardDelegate. An event is offered in a fixed
 * order: Ctrl+R first, then the open editor, then the engine's keys by name. In the other
 * direction, AttachDesktopKeyboard installs the raise and lower callbacks, which switch SDL's text
 * input and report back to the delegate.
 */
#include "Classes/Keyboard/SdlKeyboardInput.h"

#include "Classes/Keyboard/KeyboardDelegate.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Screen/ScreenManager.h"

#include <SDL.h>

#include <cctype>
#include <string>

bool KeyboardHandleSdlEvent(const SDL_Event& event)
{
    KeyboardDelegate* keyboard = KeyboardDelegate::Existing();
    if (keyboard == nullptr || !keyboard->Active())
        return false;
    const KeyboardEditor& editor = keyboard->Multiline() ? keyboard->TextView() : keyboard->TextField();
    if (!editor.firstResponder)
        return false;
    if (event.type == SDL_TEXTINPUT)
    {
        // Return and the like are keys (below); a window system may also send them as text.
        std::string text;
        // The cast keeps text beyond ASCII: the UTF-8 bytes of é, 0xC3 0xA9, would be negative
        // where char is signed and would fail the 0x20 test.
        for (const char* c = event.text.text; *c != '\0'; ++c)
            if (static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F)
                text += *c;
        keyboard->TypeText(text);
        return true;
    }
    if (event.type != SDL_KEYDOWN)
        return false;
    switch (event.key.keysym.sym)
    {
    case SDLK_BACKSPACE: keyboard->DeleteBackward(); return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        // The window draws no Done bar: Return is Done, and Shift+Return breaks a text view's line.
        if (keyboard->Multiline() && (event.key.keysym.mod & KMOD_SHIFT) != 0)
            keyboard->TypeText("\n");
        else
            keyboard->TextInputDone();
        return true;
    case SDLK_ESCAPE: keyboard->TextInputCancel(); return true;
    // A letter's press is not taken here: its character arrives as SDL_TEXTINPUT, and the press
    // goes on to the engine's keys.
    default: return false;
    }
}

bool ShellHandleSdlKeyEvent(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_r && (event.key.keysym.mod & KMOD_CTRL) != 0)
    {
        // A held combination turns once. The key window has the shape the interface shows.
        if (event.key.repeat == 0)
        {
            const Window* window = Window::KeyWindow();
            const Size shown = window != nullptr ? window->Bounds().size : KeyboardGameViewSize();
            AppShellTurnDevice(shown.width > shown.height);
        }
        return true;
    }
    if (KeyboardHandleSdlEvent(event))
        return true;
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return false;
    std::string name = SDL_GetKeyName(event.key.keysym.sym);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const int code = AppShellKeyCodeForName(name.c_str());
    if (code == 0)
        return false;
    // A held key's repeats are no new presses.
    if (event.type == SDL_KEYUP || event.key.repeat == 0)
        AppShellSetJoystickKey(code, event.type == SDL_KEYDOWN);
    return true;
}

bool ShellDeliverSdlKey(const char* keyName, bool down)
{
    // Zeroing leaves mod and repeat at 0, so this is a fresh press without Ctrl or Shift: "Return"
    // finishes even a multi-line edit.
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.sym = SDL_GetKeyFromName(keyName);
    return event.key.keysym.sym != SDLK_UNKNOWN && ShellHandleSdlKeyEvent(event);
}

namespace
{
void RaiseDesktopKeyboard(KeyboardDelegate& keyboard)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_StartTextInput();
    const Size view = KeyboardGameViewSize();
    // For a view 320 wide and 480 high the height is 192 and the frame starts at y 288, flush with
    // the bottom edge.
    const float height = view.height * kDesktopKeyboardShare;
    keyboard.KeyboardDidShow(Rect{Point{0, view.height - height}, Size{view.width, height}});
}

void LowerDesktopKeyboard(KeyboardDelegate& keyboard)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        SDL_StopTextInput();
    keyboard.KeyboardWillHide();
}

// Static storage, because SetSystemKeyboard is given a pointer to it.
const SystemKeyboard s_DesktopKeyboard{&RaiseDesktopKeyboard, &LowerDesktopKeyboard};
} // namespace

void AttachDesktopKeyboard(bool attached) { SetSystemKeyboard(attached ? &s_DesktopKeyboard : nullptr); }
