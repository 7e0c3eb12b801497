#include "Platform/GLES/GlesPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
EGLContext g_Context = EGL_NO_CONTEXT;
EGLSurface g_Surface = EGL_NO_SURFACE;
bool g_DisplayTried = false;
uint32_t g_ScreenWidth = 640, g_ScreenHeight = 480;
int g_ContextValue = 0;
bool g_ContextLost = false;
GlesPresentCallback g_Present = nullptr;

bool OpenDisplay()
{
    if (g_DisplayTried)
        return g_Display != EGL_NO_DISPLAY;
    g_DisplayTried = true;
    const char* x11 = std::getenv("DISPLAY");
    const bool useX11 = x11 != nullptr && x11[0] != 0;
    EGLDisplay display = useX11 ? eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr)
                                : eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        std::fprintf(stderr, "EGL: no display on the %s platform (error 0x%x)\n", useX11 ? "X11" : "surfaceless",
                     eglGetError());
        return false;
    }
    g_Display = display;
    return true;
}

bool CreateContext(int esApi)
{
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                       esApi >= 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8,
                                       EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24,
                                       EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(g_Display, configAttributes, &config, 1, &count) || count == 0)
        return false;
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, esApi >= 3 ? 3 : 2, EGL_NONE};
    EGLContext context = eglCreateContext(g_Display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
        return false;
    const EGLint surfaceAttributes[] = {EGL_WIDTH, static_cast<EGLint>(g_ScreenWidth), EGL_HEIGHT,
                                        static_cast<EGLint>(g_ScreenHeight), EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(g_Display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        eglDestroyContext(g_Display, context);
        return false;
    }
    g_Context = context;
    g_Surface = surface;
    return true;
}
} // namespace

bool GlesPlatformInit(int esApi)
{
    if (g_Context == EGL_NO_CONTEXT)
    {
        if (!OpenDisplay() || !CreateContext(esApi))
            return false;
    }
    return GlesPlatformMakeCurrent();
}

bool GlesPlatformIsReady() { return true; }
bool GlesPlatformTryRecover() { return true; }

bool GlesPlatformMakeCurrent()
{
    if (g_Context == EGL_NO_CONTEXT)
        return false;
    return eglMakeCurrent(g_Display, g_Surface, g_Surface, g_Context) == EGL_TRUE;
}

void GlesPlatformReleaseCurrent()
{
    if (g_Display != EGL_NO_DISPLAY)
        eglMakeCurrent(g_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GlesPlatformPresent()
{
    if (g_Context != EGL_NO_CONTEXT)
        eglSwapBuffers(g_Display, g_Surface);
    if (g_Present != nullptr)
        g_Present();
}

void* GlesPlatformCurrentContext() { return eglGetCurrentContext(); }
void* GlesPlatformMainContext() { return g_Context; }
void GlesReleaseBlitResources() {}
void SetGlesPresentCallback(GlesPresentCallback callback) { g_Present = callback; }

void SetGlesPlatformScreenSize(uint32_t width, uint32_t height)
{
    g_ScreenWidth = width;
    g_ScreenHeight = height;
}

void GetGlesPlatformScreenSize(uint32_t* width, uint32_t* height)
{
    *width = g_ScreenWidth;
    *height = g_ScreenHeight;
}

int PlatformGlesContextValue() { return g_ContextValue; }
void SetPlatformGlesContextValue(int value) { g_ContextValue = value; }

bool PlatformCheckContextLost(bool* lost)
{
    if (lost != nullptr)
        *lost = g_ContextLost;
    return true;
}

void SetPlatformContextLost(bool lost) { g_ContextLost = lost; }
bool PlatformDeviceReady() { return true; }

int PhysicalMemoryMB()
{
    static const int s_Megabytes = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0)
            return 0;
        return static_cast<int>((static_cast<long long>(pages) * pageSize) / (1024 * 1024));
    }();
    return s_Megabytes;
}
