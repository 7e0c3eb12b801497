#include "Platform/UIKit/SdlWindow.h"

#include "Platform/UIKit/Pasteboard.h"
#include "Platform/UIKit/SdlTouchSource.h"
#include "Platform/UIKit/View.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

SdlWindow::~SdlWindow()
{
    // A nonzero handle means Open reached its attach, so this detach always has a partner.
    if (m_Native != 0)
        PasteboardDetachDesktop();
    // The window has to go before the video subsystem that owns it shuts down.
    if (m_Window != nullptr)
        SDL_DestroyWindow(m_Window);
    if (m_VideoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(const char* title, uint32_t width, uint32_t height)
{
    // The program handles SIGINT and SIGTERM itself (through the game's quit); SDL's handlers
    // would only queue a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "No window: SDL video is not available (%s)\n", SDL_GetError());
        return false;
    }
    m_VideoStarted = true;
    m_Window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                                static_cast<int>(height), SDL_WINDOW_SHOWN);
    if (m_Window == nullptr)
    {
        std::fprintf(stderr, "No window: %s\n", SDL_GetError());
        return false;
    }
    m_Native = SdlX11WindowOf(m_Window);
    if (m_Native == 0)
    {
        std::fprintf(stderr, "No window: not an X11 window\n");
        return false;
    }
    PasteboardAttachDesktop();
    return true;
}

Size SdlWindow::PixelSize() const
{
    int width = 0, height = 0;
    if (m_Window != nullptr)
        SDL_GetWindowSize(m_Window, &width, &height);
    return Size{static_cast<float>(width), static_cast<float>(height)};
}

bool SdlWindow::FollowWindow(const Window& window, float scale, SdlTouchSource* touches)
{
    if (m_Window == nullptr)
        return false;
    const Size points = window.Bounds().size;
    // Bounds of 568 x 320 points at scale 2 give 1136 x 640 pixels; once turned, 320 x 568 points
    // give 640 x 1136.
    const int width = static_cast<int>(std::lround(points.width * scale));
    const int height = static_cast<int>(std::lround(points.height * scale));
    const Size now = PixelSize();
    // A matching size returns early, so repeated calls neither resize nor move the window.
    if (width <= 0 || height <= 0 || (static_cast<int>(now.width) == width && static_cast<int>(now.height) == height))
        return false;
    // Turned about its centre, as a device turns, so a window that fitted the desktop still does.
    int x = 0, y = 0;
    SDL_GetWindowPosition(m_Window, &x, &y);
    SDL_SetWindowSize(m_Window, width, height);
    // Half the size difference shifts each axis. Going from 1136 x 640 at (100, 300) to 640 x 1136
    // moves x by +248 and y by -248, to (348, 52).
    SDL_SetWindowPosition(m_Window, x + (static_cast<int>(now.width) - width) / 2,
                          y + (static_cast<int>(now.height) - height) / 2);
    // Without this, later mouse positions would still be scaled by the old pixel size.
    if (touches != nullptr)
        touches->SetWindowPixels(Size{static_cast<float>(width), static_cast<float>(height)});
    return true;
}

bool SdlWindow::Pump(SdlTouchSource* touches, bool (*keys)(const SDL_Event&))
{
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event))
    {
        // A quit does not end the loop: the events behind it are still handed out before false is
        // returned.
        if (event.type == SDL_QUIT)
            open = false;
        else if (!(touches != nullptr && touches->HandleEvent(event)) && keys != nullptr)
            keys(event);
    }
    return open;
}

bool SdlWindow::ShowMessage(const char* title, const char* text)
{
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, m_Window) == 0)
        return true;
    std::fprintf(stderr, "No message box: %s\n", SDL_GetError());
    return false;
}
