#pragma once
// The desktop window's keyboard as the system keyboard: while a keyboard is up, typed text goes
// to its editor, Backspace deletes the character before the end, Return finishes the editing
// (Shift+Return breaks a text view's line) and Escape cancels. Main thread only.

union SDL_Event;

// True when the event was keyboard input for an open keyboard.
bool KeyboardHandleSdlEvent(const SDL_Event& event);
