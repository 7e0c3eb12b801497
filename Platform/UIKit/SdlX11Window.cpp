/*
 * Asks SDL for a window's native details and answers its X11 id, or 0.
 */
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>

uintptr_t SdlX11WindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct, so it must be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return static_cast<uintptr_t>(info.info.x11.window);
}
