#include "Platform/GLES/GlesPlatform.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <unistd.h>

namespace
{
EGLDisplay g_Display = EGL_NO_DISPLAY;
EGLContext g_Context = EGL_NO_CONTEXT;
EGLSurface g_Surface = EGL_NO_SURFACE;
bool g_DisplayTried = false;
uintptr_t g_NativeWindow = 0;
uint32_t g_ScreenWidth = 640, g_ScreenHeight = 480;
int g_ContextValue = 0;
bool g_ContextLost = false;
GlesPresentCallback g_Present = nullptr;
EGLConfig g_Config = nullptr;
int g_MasterApi = 0;
// The ES value of every shared context made here.
std::map<void*, int> g_SharedApis;
std::vector<uint8_t> g_LastFrame;
uint32_t g_LastWidth = 0, g_LastHeight = 0;
bool g_KeepLastFrame = false;
uint64_t g_ContextSwitches = 0;
bool g_LayerPresented = false;
void (*g_ReleaseBlit)() = nullptr;
GlesPlatformShellHooks g_ShellHooks;
// The main display's context, where the device renders; null until the shell names one.
void* g_DeviceContext = nullptr;
// This thread's current context as our own calls left it: every make-current goes through
// MakeCurrent, and asking EGL each time costs a dispatch and a process-id check a call.
thread_local EGLContext t_Current = EGL_NO_CONTEXT;
thread_local bool t_CurrentKnown = false;

bool MakeCurrent(EGLSurface surface, EGLContext context)
{
    const bool made = eglMakeCurrent(g_Display, surface, surface, context) == EGL_TRUE;
    // A failed call may leave either context current: ask EGL next time.
    t_Current = context;
    t_CurrentKnown = made;
    return made;
}

EGLContext CurrentContext()
{
    if (!t_CurrentKnown)
    {
        t_Current = eglGetCurrentContext();
        t_CurrentKnown = true;
    }
    return t_Current;
}

bool UseX11()
{
    const char* x11 = std::getenv("DISPLAY");
    return x11 != nullptr && x11[0] != 0;
}

// Opens the EGL display (loading the driver) into `opened`; it stays EGL_NO_DISPLAY on a failure.
void OpenDisplayNow(bool useX11, EGLDisplay* opened)
{
    EGLDisplay display = useX11 ? eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, EGL_DEFAULT_DISPLAY, nullptr)
                                : eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
    {
        std::fprintf(stderr, "EGL: no display on the %s platform (error 0x%x)\n", useX11 ? "X11" : "surfaceless",
                     eglGetError());
        return;
    }
    *opened = display;
}

// The early open's thread (GlesPlatformOpenDisplaySoon) and its result, which becomes g_Display
// once the thread is joined, so that nothing reads g_Display while the thread writes.
std::thread g_DisplayOpener;
EGLDisplay g_EarlyDisplay = EGL_NO_DISPLAY;

void FinishEarlyOpen()
{
    if (!g_DisplayOpener.joinable())
        return;
    g_DisplayOpener.join();
    g_Display = g_EarlyDisplay;
}

bool OpenDisplay()
{
    FinishEarlyOpen();
    if (!g_DisplayTried)
    {
        g_DisplayTried = true;
        OpenDisplayNow(UseX11(), &g_Display);
    }
    return g_Display != EGL_NO_DISPLAY;
}

bool CreateContext(int esApi)
{
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint surfaceType = g_NativeWindow != 0 ? (EGL_PBUFFER_BIT | EGL_WINDOW_BIT) : EGL_PBUFFER_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, surfaceType, EGL_RENDERABLE_TYPE,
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
    EGLSurface surface = g_NativeWindow != 0
                             ? eglCreateWindowSurface(g_Display, config, static_cast<EGLNativeWindowType>(g_NativeWindow),
                                                      nullptr)
                             : eglCreatePbufferSurface(g_Display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE)
    {
        eglDestroyContext(g_Display, context);
        return false;
    }
    g_Context = context;
    g_Surface = surface;
    g_Config = config;
    g_MasterApi = esApi >= 3 ? 3 : 2;
    return true;
}
} // namespace

void GlesPlatformOpenDisplaySoon()
{
    if (g_DisplayTried)
        return;
    g_DisplayTried = true;
    // An exit before the context is made (a quit during the start) waits for the open rather than
    // tearing the driver down under it. This handler runs after those registered later, so the
    // shell's own exits wait first (GlesPlatformFinishEarlyOpen).
    std::atexit(FinishEarlyOpen);
    g_DisplayOpener = std::thread(OpenDisplayNow, UseX11(), &g_EarlyDisplay);
}

void GlesPlatformFinishEarlyOpen()
{
    FinishEarlyOpen();
}

bool GlesPlatformAttachWindow(uintptr_t nativeWindow)
{
    if (g_Context != EGL_NO_CONTEXT)
        return false;
    g_NativeWindow = nativeWindow;
    return true;
}

void SetGlesPlatformShellHooks(const GlesPlatformShellHooks& hooks)
{
    g_ShellHooks = hooks;
    g_DeviceContext = nullptr;
}

bool GlesPlatformInit(int esApi)
{
    if (g_Context == EGL_NO_CONTEXT)
    {
        if (!OpenDisplay() || !CreateContext(esApi))
            return false;
    }
    g_DeviceContext = g_ShellHooks.startMainDisplay != nullptr ? g_ShellHooks.startMainDisplay() : nullptr;
    if (g_ShellHooks.clearBlitResources != nullptr)
        g_ShellHooks.clearBlitResources();
    return GlesPlatformMakeCurrent();
}

bool GlesPlatformIsReady() { return !g_ContextLost; }
bool GlesPlatformTryRecover() { return true; }

bool GlesPlatformMakeCurrent()
{
    if (g_Context == EGL_NO_CONTEXT)
        return false;
    if (g_DeviceContext == nullptr && g_ShellHooks.mainDisplayContext != nullptr)
        g_DeviceContext = g_ShellHooks.mainDisplayContext();
    EGLContext context = g_DeviceContext != nullptr ? static_cast<EGLContext>(g_DeviceContext) : g_Context;
    return MakeCurrent(g_Surface, context);
}

void GlesPlatformReleaseCurrent()
{
    if (g_Display != EGL_NO_DISPLAY)
        MakeCurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void GlesPlatformPresent()
{
    // Once a display presents its layer, the layer's present is what reaches the drawable; a
    // second swap here would show an undrawn buffer in a window.
    if (g_Context != EGL_NO_CONTEXT && !g_LayerPresented)
        eglSwapBuffers(g_Display, g_Surface);
    if (g_Present != nullptr)
        g_Present();
}

void* GlesPlatformCurrentContext() { return CurrentContext(); }
void* GlesPlatformMainContext() { return g_Context; }
void GlesReleaseBlitResources()
{
    if (g_ReleaseBlit != nullptr)
        g_ReleaseBlit();
}

void SetGlesBlitResourcesRelease(void (*release)()) { g_ReleaseBlit = release; }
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

bool GlesPlatformLoseContext()
{
    if (g_Context == EGL_NO_CONTEXT)
        return false;
    MakeCurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
    // A share group lives while any of its contexts does: all of them go, or nothing is lost.
    for (const std::pair<void* const, int>& shared : g_SharedApis)
        eglDestroyContext(g_Display, static_cast<EGLContext>(shared.first));
    g_SharedApis.clear();
    g_DeviceContext = nullptr;
    eglDestroyContext(g_Display, g_Context);
    g_ContextLost = true;
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, g_MasterApi, EGL_NONE};
    g_Context = eglCreateContext(g_Display, g_Config, EGL_NO_CONTEXT, attributes);
    if (g_Context == EGL_NO_CONTEXT)
    {
        std::fprintf(stderr, "EGL: no new context after the loss (error 0x%x)\n", eglGetError());
        return false;
    }
    return GlesPlatformMakeCurrent();
}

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

void* GlesPlatformCreateSharedContext(void* shareWith, int esApi)
{
    if (g_Context == EGL_NO_CONTEXT)
        return nullptr;
    if (shareWith != nullptr)
        esApi = GlesPlatformContextApi(shareWith);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, esApi >= 3 ? 3 : 2, EGL_NONE};
    // Every context joins the master's share group, so a display's textures reach the device.
    EGLContext context = eglCreateContext(g_Display, g_Config, g_Context, attributes);
    if (context == EGL_NO_CONTEXT)
        return nullptr;
    g_SharedApis[context] = esApi >= 3 ? 3 : 2;
    return context;
}

void GlesPlatformDestroyContext(void* context)
{
    if (context == nullptr || context == g_Context || g_SharedApis.erase(context) == 0)
        return;
    if (context == g_DeviceContext)
        g_DeviceContext = nullptr;
    if (CurrentContext() == context)
        MakeCurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(g_Display, static_cast<EGLContext>(context));
}

int GlesPlatformContextApi(void* context)
{
    if (context != nullptr && context == g_Context)
        return g_MasterApi;
    std::map<void*, int>::const_iterator found = g_SharedApis.find(context);
    return found != g_SharedApis.end() ? found->second : 0;
}

uint64_t GlesPlatformContextSwitches() { return g_ContextSwitches; }

bool GlesPlatformSetCurrentContext(void* context)
{
    ++g_ContextSwitches;
    if (g_Display == EGL_NO_DISPLAY)
        return context == nullptr;
    if (context == nullptr)
        return MakeCurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
    return MakeCurrent(g_Surface, static_cast<EGLContext>(context));
}

bool GlesPlatformRenderbufferStorage(void* context, const GlesLayer* layer)
{
    if (context == nullptr || CurrentContext() != context)
        return false;
    if (layer == nullptr)
    {
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 0, 0);
        return true;
    }
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(layer->width),
                          static_cast<GLsizei>(layer->height));
    return glGetError() == GL_NO_ERROR;
}

bool GlesPlatformPresentRenderbuffer(void* context, uint32_t renderbuffer)
{
    if (context == nullptr || CurrentContext() != context || renderbuffer == 0)
        return false;
    // A pbuffer is a drawable nothing shows or reads (the last frame is read from the layer's own
    // renderbuffer), so only a window gets the copy. It is no plain copy: the drawable is stored
    // upside down in another channel order, and the driver builds blit shaders for the first one
    // (about 40 ms on llvmpipe).
    const bool copy = g_NativeWindow != 0;
    if (copy || g_KeepLastFrame)
    {
        GLint width = 0, height = 0, previousRead = 0, previousDraw = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
        // Framebuffer objects are per context, so the copy reads through one of its own.
        GLuint reader = 0;
        glGenFramebuffers(1, &reader);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, reader);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        if (g_KeepLastFrame)
        {
            g_LastWidth = static_cast<uint32_t>(width);
            g_LastHeight = static_cast<uint32_t>(height);
            g_LastFrame.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
            if (!g_LastFrame.empty())
                glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, g_LastFrame.data());
        }
        if (copy)
        {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
        glDeleteFramebuffers(1, &reader);
    }
    // A presented frame is a finished one, as the window's copy finishes it.
    if (!copy)
        glFinish();
    eglSwapBuffers(g_Display, g_Surface);
    g_LayerPresented = true;
    return true;
}

void GlesPlatformKeepLastFrame(bool keep)
{
    g_KeepLastFrame = keep;
    if (!keep)
    {
        g_LastFrame.clear();
        g_LastWidth = g_LastHeight = 0;
    }
}

void GlesPlatformLastFrame(uint32_t* width, uint32_t* height, const uint8_t** pixels)
{
    *width = g_LastWidth;
    *height = g_LastHeight;
    *pixels = g_LastFrame.empty() ? nullptr : g_LastFrame.data();
}
