#pragma once
// GlesPlatform: what the OpenGL ES device asks of the platform: the master context, making it
// current and releasing it, readiness and recovery, presenting a frame, and a few device facts.
//
// On this machine the context is Mesa's OpenGL ES through EGL: the surfaceless platform unless
// a display is set (DISPLAY), an ES context and a pbuffer of the screen size. One EGL display
// serves the whole process and is never terminated (terminating unloads the driver, which the
// address sanitizer then reports). Mesa answers an ES 2.0 request with an ES 3.2 context.
//
// Threads: the thread that creates the context owns it; the rest may be called from any thread
// but only make sense on the owner. Failures: GlesPlatformInit answers false and prints why.

#include <cstdint>

// Starts opening the EGL display (loading the driver, tens of ms) on a thread of its own, so the
// caller's start-up work runs meanwhile; GlesPlatformInit waits for it. Call from the thread that
// will make the context, before the first GlesPlatformInit; later calls do nothing.
void GlesPlatformOpenDisplaySoon();
// Waits for that open if it still runs. A process that exits before the graphics start calls it
// first: the exit's handlers (static objects made after the open began, the driver's own) would
// otherwise run under the driver's load on the other thread and corrupt the heap.
void GlesPlatformFinishEarlyOpen();

// Frames go to this native (X11) window instead of a pbuffer; call before the first
// GlesPlatformInit. False when the context already exists.
bool GlesPlatformAttachWindow(uintptr_t nativeWindow);

// What the shell adds to the device's start: the main display starts rendering (answering the
// context the device renders on), that context is looked up again when missing, and the shell's
// blit resources record is cleared. Null members do nothing; without a display context the
// device renders on the master context.
struct GlesPlatformShellHooks
{
    void* (*startMainDisplay)() = nullptr;
    void* (*mainDisplayContext)() = nullptr;
    void (*clearBlitResources)() = nullptr;
};
void SetGlesPlatformShellHooks(const GlesPlatformShellHooks& hooks);

// Creates the master context once, then starts the main display through the shell's hooks and
// makes the display's context current; true when a master context exists. esApi is 2 or 3.
bool GlesPlatformInit(int esApi);
// False while a lost context waits for the device's recovery.
bool GlesPlatformIsReady();
// One recovery attempt; true when the context is usable again.
bool GlesPlatformTryRecover();
// Makes the device's context (the main display's) current on this thread.
bool GlesPlatformMakeCurrent();
void GlesPlatformReleaseCurrent();
// The device's frame end: shows the drawable (until a layer presents) and calls the present callback.
void GlesPlatformPresent();
void* GlesPlatformCurrentContext();
void* GlesPlatformMainContext();
// The device's shutdown: the shell releases its blit resources through the registered hook.
void GlesReleaseBlitResources();
void SetGlesBlitResourcesRelease(void (*release)());

typedef void (*GlesPresentCallback)();
void SetGlesPresentCallback(GlesPresentCallback callback);

// The screen size of the pbuffer, taken when the context is first created (default 640x480).
void SetGlesPlatformScreenSize(uint32_t width, uint32_t height);
void GetGlesPlatformScreenSize(uint32_t* width, uint32_t* height);

// The ES value the shell chose for its context (2-5); 0 leaves it to the selected rendering API.
int PlatformGlesContextValue();
void SetPlatformGlesContextValue(int value);

// Whether the context can be used and, in lost, whether it was lost; a test may mark it lost.
bool PlatformCheckContextLost(bool* lost);
void SetPlatformContextLost(bool lost);
bool PlatformDeviceReady();

// Loses the context for real, as a device whose context was taken away finds it: every context
// made here (the shared ones too, whose handles are then dead) is destroyed with all of its
// objects, and a new master context of the same ES value is made current in its place. Until the
// device recovers (it clears the lost mark) the context reads as lost and the device as not
// ready. False when there was no context or no new one could be made.
bool GlesPlatformLoseContext();

// Physical memory in MiB, computed once.
int PhysicalMemoryMB();

// Contexts of the master context's share group (textures and renderbuffers are shared; framebuffer
// objects are not). A context is the EGL handle; its ES value (2 or 3) is kept with it.
// Threads: the current context is per thread, as in EGL.
void* GlesPlatformCreateSharedContext(void* shareWith, int esApi);
void GlesPlatformDestroyContext(void* context);
// The ES value a context was made for (the master's included); 0 for an unknown handle.
int GlesPlatformContextApi(void* context);
// Makes the context current on this thread (null releases it); false when EGL refuses.
bool GlesPlatformSetCurrentContext(void* context);
// How many times a context was made current or released through the call above.
uint64_t GlesPlatformContextSwitches();

// The colour storage a view's layer gives its renderbuffer: our own, of the layer's pixel size.
// Present copies it to the window (when there is one) and keeps it as the last presented frame.
struct GlesLayer
{
    uint32_t width = 0, height = 0;
    bool opaque = true;
};
// Gives the renderbuffer bound to GL_RENDERBUFFER the layer's storage (RGBA8); null detaches it.
bool GlesPlatformRenderbufferStorage(void* context, const GlesLayer* layer);
// Copies the renderbuffer to the context's drawable and shows it; from then on the device's
// present (GlesPlatformPresent) leaves the drawable to the layers. A pbuffer (no window) gets no
// copy, since nothing shows it: the renderbuffer is the frame, finished before this returns.
bool GlesPlatformPresentRenderbuffer(void* context, uint32_t renderbuffer);
// Whether present reads each frame back for GlesPlatformLastFrame (off by default: it costs a readback).
void GlesPlatformKeepLastFrame(bool keep);
// RGBA8 rows, bottom row first, of the last presented renderbuffer (empty before any).
void GlesPlatformLastFrame(uint32_t* width, uint32_t* height, const uint8_t** pixels);
