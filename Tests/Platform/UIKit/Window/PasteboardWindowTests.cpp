// The copy buffer is the desktop clipboard exactly while a desktop window is open: text set
// through it is SDL's clipboard text and the reverse, and once the window is gone the buffer is
// process-local again and the clipboard is left alone. Skips when Xvfb is missing.

#include "Platform/UIKit/Pasteboard.h"
#include "Platform/UIKit/SdlWindow.h"
#include "Tests/Platform/UIKit/Window/PrivateXServer.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
std::string SdlClipboard()
{
    char* text = SDL_GetClipboardText();
    std::string copy = text != nullptr ? text : "";
    SDL_free(text);
    return copy;
}

TEST(PasteboardWindow, TheDesktopClipboardBacksTheBufferOnlyWhileAWindowIsOpen)
{
    PasteboardSetString("local before");
    EXPECT_FALSE(PasteboardIsDesktop());
    PrivateXServer server;
    if (!server.Start())
        GTEST_SKIP() << server.Problem();
    {
        SdlWindow sdl;
        ASSERT_TRUE(sdl.Open("clipboard test", 64, 64));
        EXPECT_TRUE(PasteboardIsDesktop());
        PasteboardSetString("copied \xE4\xB8\xAD");
        EXPECT_EQ(SdlClipboard(), "copied \xE4\xB8\xAD");
        SDL_SetClipboardText("from the desktop");
        EXPECT_EQ(PasteboardGetString(), "from the desktop");
        // Kept open while SDL's clipboard is read after the window's end.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    EXPECT_FALSE(PasteboardIsDesktop());
    EXPECT_EQ(PasteboardGetString(), "local before") << "the process-local text was kept aside";
    PasteboardSetString("local after");
    EXPECT_EQ(SdlClipboard(), "from the desktop") << "a headless copy never reaches the desktop";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    PasteboardSetString("");
}
} // namespace
