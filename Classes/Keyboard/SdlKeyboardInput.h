#pragma once
// The desktop window's keyboard as the system keyboard: while a keyboard is up, typed text goes
// to its editor, Backspace deletes the character before the end, Return finishes the editing
// (Shift+Return breaks a text view's line) and Escape cancels. Any other key is the engine's key
// of that name, as a hardware keyboard's (Escape backs out of the game's panels). Main thread
// only.

union SDL_Event;

// True when the event was keyboard input for an open keyboard.
bool KeyboardHandleSdlEvent(const SDL_Event& event);

// The window's key events: Ctrl+R turns the device (AppShellTurnDevice), then the open
// keyboard's (KeyboardHandleSdlEvent), else a key going down or up is the engine's key of its
// name (the name SDL gives it, in lower case). True when the event was one of these.
bool ShellHandleSdlKeyEvent(const SDL_Event& event);
// The window's event for the key of that SDL name going down or up, handed to
// ShellHandleSdlKeyEvent as the window would (for drivers of the client, such as tests); false
// for a name SDL does not know or a key nothing took.
bool ShellDeliverSdlKey(const char* keyName, bool down);

// The desktop window's stand-in for the system keyboard (installed with the window): an editor
// taking the first responder starts the window's text input and raises did-show with the keyboard's
// frame, the bottom kDesktopKeyboardShare of the game view (the window draws no keyboard: the frame
// is where a device's would be, so the game can keep its fields out of it); resigning stops the text
// input and raises will-hide.
inline constexpr float kDesktopKeyboardShare = 0.4f;
void AttachDesktopKeyboard(bool attached);
