/*
 * Routes text to SDL's clipboard while the count of attached windows is above zero, and to a
 * process-local string otherwise. Attaching or detaching switches between the two stores without
 * copying text across.
 */
#include "Platform/UIKit/Pasteboard.h"

#include <SDL.h>

namespace
{
int s_DesktopWindows = 0;

std::string& LocalBuffer()
{
    static std::string buffer;
    return buffer;
}
} // namespace

bool PasteboardIsDesktop() { return s_DesktopWindows > 0; }

void PasteboardAttachDesktop() { ++s_DesktopWindows; }

void PasteboardDetachDesktop()
{
    // An unmatched detach leaves the count at 0.
    if (s_DesktopWindows > 0)
        --s_DesktopWindows;
}

std::string PasteboardGetString()
{
    if (!PasteboardIsDesktop())
        return LocalBuffer();
    char* text = SDL_GetClipboardText(); // "" (never null) when there is none or it failed
    std::string copy = text != nullptr ? text : "";
    // SDL allocated the text, so SDL frees it, once copied.
    SDL_free(text);
    return copy;
}

void PasteboardSetString(const std::string& text)
{
    if (!PasteboardIsDesktop())
    {
        LocalBuffer() = text;
        return;
    }
    SDL_SetClipboardText(text.c_str());
}
