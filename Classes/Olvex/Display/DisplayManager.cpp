/*
 * Ties each screen to a connection that holds its window, its view and the render surface the
 * engine draws into. A surface comes in two steps: one allocates the record for the selected API,
 * the other measures the view, compares it with what was built before and makes the buffers.
 * Start, end and present calls go through the manager to the connections, and a secondary
 * display's new resolution waits for its next present. The main display is rebuilt by its own
 * functions, which take the size and quality from the settings and make its buffers the device's
 * back buffer. Size and buffer queries build a display that isn't ready yet.
 */
#include "Classes/Olvex/Display/DisplayManager.h"
#include "Classes/Screen/ShellViewDrawing.h"

#include "Classes/Olvex/Display/RenderPluginDelegate.h"

#include "Classes/Olvex/Display/DisplayBuffers.h"
#include "Classes/Olvex/EngineEntry.h"
#include "Classes/Olvex/GlesHelper/GlesContextHelpers.h"
#include "Classes/Olvex/GlesHelper/GlesSurfaces.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Classes/Olvex/System/SystemInfo.h"
#include "Classes/Screen/EngineView.h"
#include "Classes/Screen/ScreenManager.h"
#include "Runtime/Device/GfxDevice.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/Image/ImageCodecs.h"
#include "Runtime/Rendering/Cameras/CameraRegistry.h"
#include "Runtime/Rendering/Environment/QualitySettings.h"
#include "Services/Logging/Logging.h"
#include "Runtime/Startup/ModuleInterfaces.h"
#include "Runtime/Startup/PlayerSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
// Null before the first Initialize or Instance call and again after Destroy. Functions that must
// not bring a manager into being test this pointer instead of calling Instance.
DisplayManager* s_Instance = nullptr;
// The game view's size (points) when the main display's surface was last rebuilt.
Size s_SurfaceViewSize{-1.0f, -1.0f};
// One hook at most; while it is null, a screen coming or going changes the connections but tells
// nobody.
void (*s_DisplayListChanged)() = nullptr;

// Rounds to the nearest pixel instead of cutting off: 100.5 points at scale 3 are 301.5, so 302.
// Points must not be negative, since the result is unsigned and would wrap.
uint32_t Pixels(float points, float scale) { return static_cast<uint32_t>(std::lround(points * scale)); }

// Gives the connection a built surface if it has none, so callers can use Surface() afterwards
// without a null test. A surface that InitRendering has only allocated still counts as not ready.
void EnsureDisplayReady(DisplayConnection& connection)
{
    // For the main display this only logs an error, because its view comes from outside;
    // RecreateSurface then measures the screen's bounds instead.
    if (connection.GetView() == nullptr)
        connection.CreateView(true);
    // The API is tested before SurfaceGLES is called, which aborts on a Metal surface. What marks
    // a surface as built is its engine colour buffer on Metal and its system framebuffer on OpenGL
    // ES.
    const OlvexDisplaySurfaceBase* base = connection.Surface();
    if (base != nullptr && base->api == kRenderingApiMetal ? base->engineColorBuffer != nullptr
                                                           : base != nullptr && connection.SurfaceGLES()->systemFramebuffer != 0)
        return;
    // The two -1 values are the render size: RecreateSurface takes anything not above zero as
    // "same as the system size". There is no multisampling and no sRGB output.
    const PlayerSettings* settings = PlayerSettingsInstance();
    RenderingSurfaceParams params = {0, -1, -1, 0, settings != nullptr && settings->disableDepthAndStencilBuffers, 0};
    connection.RecreateSurface(params);
    // A secondary display has a context of its own, so the main one is made current again before
    // returning to the caller. When none is recorded, the current context is left alone.
    if (MainScreenContextGLES() != nullptr)
        ShellSetCurrentContext(MainScreenContextGLES());
}

// Both callers change the connections first, so a hook that reads the manager sees the new set of
// screens.
void NotifyDisplayList()
{
    if (s_DisplayListChanged != nullptr)
        s_DisplayListChanged();
}
} // namespace

// The screen is borrowed, not owned. Its native size serves until a view is attached or a surface
// is built, and each of those replaces it.
DisplayConnection::DisplayConnection(Screen* screen) : m_Screen(screen)
{
    const Rect native = screen->NativeBounds();
    m_ScreenSize = native.size;
}

DisplayConnection::~DisplayConnection()
{
    // Metal is asked about first because SurfaceGLES aborts on a Metal surface. With no surface at
    // all both accessors give null and nothing is released.
    if (OlvexDisplaySurfaceMTL* metal = SurfaceMTL())
    {
        DestroySystemSurfaceMetal(metal);
        DestroyTargetSurfaceMetal(metal);
        DestroyDepthSurfaceMetal(metal);
        DestroyEngineBuffersMetal(metal);
        delete metal;
        m_Surface = nullptr;
        return;
    }
    if (OlvexDisplaySurfaceGLES* surface = SurfaceGLES())
    {
        DestroySystemSurfaceGLES(surface);
        DestroyTargetSurfaceGLES(surface);
        DestroyDepthSurfaceGLES(surface);
        DestroyEngineBuffersGLES(surface);
        // Only a context created for this display is destroyed. The main display's surface borrows
        // the platform's main context, which has to outlive the connection.
        if (surface->eaglContext != GlesPlatformMainContext())
            GlesPlatformDestroyContext(surface->eaglContext);
        delete surface;
        m_Surface = nullptr;
    }
}

// Null when there is no surface. A Metal surface ends the process here rather than being cast to
// the wrong type, so callers that may meet one ask SurfaceMTL first.
OlvexDisplaySurfaceGLES* DisplayConnection::SurfaceGLES() const
{
    if (m_Surface == nullptr)
        return nullptr;
    if (m_Surface->api == kRenderingApiMetal)
    {
        std::fprintf(stderr, "DisplayConnection: a Metal surface asked for as OpenGL ES\n");
        std::abort();
    }
    return static_cast<OlvexDisplaySurfaceGLES*>(m_Surface);
}

// Null means either no surface or an OpenGL ES one; callers that need to tell these apart must
// look further.
OlvexDisplaySurfaceMTL* DisplayConnection::SurfaceMTL() const
{
    return m_Surface != nullptr && m_Surface->api == kRenderingApiMetal ? static_cast<OlvexDisplaySurfaceMTL*>(m_Surface)
                                                                         : nullptr;
}

void DisplayConnection::CreateWithWindowAndView(Window* window, View* view)
{
    m_Window = window;
    m_View = view;
    const Size points = view->Bounds().size;
    const float scale = view->ContentScaleFactor();
    m_ScreenSize = Size{std::round(points.width) * scale, std::round(points.height) * scale};
}

// For secondary displays: the connection makes and owns a window and a view covering the screen. A
// display that already has a view keeps it.
void DisplayConnection::CreateView(bool rendering, bool showRightAway)
{
    if (m_Screen == &Screen::Main())
    {
        OLVEX_ERROR("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    if (m_View != nullptr)
        return;
    (void)rendering; // every view here can carry a layer
    m_OwnWindow = std::make_unique<Window>(m_Screen->Bounds());
    m_OwnView = std::make_unique<View>(m_Screen->Bounds());
    m_OwnView->SetContentScaleFactor(m_Screen->Scale());
    CreateWithWindowAndView(m_OwnWindow.get(), m_OwnView.get());
    if (showRightAway)
    {
        // This is the only place the view enters the window. After a call without showRightAway,
        // ShouldShowWindow alone reveals the window but does not add the view.
        m_OwnWindow->AddSubview(m_OwnView.get());
        ShouldShowWindow(true);
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    m_Window->SetHidden(!show);
    // Only a window made by this connection is made key. One handed in from outside is just shown
    // or hidden, and its key state is left to its owner.
    if (show && m_Window == m_OwnWindow.get())
        m_Window->MakeKeyAndVisible();
}

// Allocates the surface record with its API and its context or device, but no buffers and no
// sizes; those come from RecreateSurface. Later calls do nothing, so the API chosen first stays
// for the connection's life.
void DisplayConnection::InitRendering()
{
    if (m_Surface != nullptr)
        return;
    if (AppShellRenderingApi() == kRenderingApiMetal)
    {
        OlvexDisplaySurfaceMTL* metal = new OlvexDisplaySurfaceMTL();
        metal->metalLayer = m_MetalLayer;
        metal->metalDevice = Mtl::CreateSystemDefaultDevice();
        metal->commandQueue = metal->metalDevice != nullptr ? metal->metalDevice->NewCommandQueue() : nullptr;
        metal->api = kRenderingApiMetal;
        m_Surface = metal;
        return;
    }
    OlvexDisplaySurfaceGLES* surface = new OlvexDisplaySurfaceGLES();
    surface->eaglLayer = &m_Layer;
    // The main display renders on the master context, where the device keeps its state; others
    // share its objects through contexts of the same group.
    void* master = GlesPlatformMainContext();
    surface->eaglContext = m_Screen == &Screen::Main() ? master : ShellCreateSharedContext(master, AppShellRenderingApi());
    surface->api = AppShellRenderingApi();
    // Recorded so that EnsureDisplayReady can return to this context after building another
    // display; DisplayManager::Destroy clears it.
    if (m_Screen == &Screen::Main())
        SetMainScreenContextGLES(surface->eaglContext);
    m_Surface = surface;
}

// Brings the surface in line with the view's current size and the given parameters, allocating it
// if needed. The surface object stays the same across calls; only its contents change, so a
// pointer to it remains good.
void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& params)
{
    InitRendering();
    OlvexDisplaySurfaceBase* surface = m_Surface;
    OlvexDisplaySurfaceMTL* metal = SurfaceMTL();
    const float scale = m_View != nullptr ? m_View->ContentScaleFactor() : m_Screen->Scale();
    const Size points = m_View != nullptr ? m_View->Bounds().size : m_Screen->Bounds().size;
    const uint32_t systemWidth = Pixels(points.width, scale), systemHeight = Pixels(points.height, scale);
    m_ScreenSize = Size{static_cast<float>(systemWidth), static_cast<float>(systemHeight)};
    m_Layer.width = systemWidth;
    m_Layer.height = systemHeight;

    // Where multisampling is missing the stored count is 0. Comparing that with a request for 4
    // would rebuild on every call, so the comparison is switched off there.
    const bool multisample = ShellGlesSurfaceCaps().multisampleSupported;
    const bool systemChanged = surface->systemWidth != systemWidth || surface->systemHeight != systemHeight;
    const bool samplesChanged = multisample && surface->sampleCount != params.sampleCount;
    // An explicit size rebuilds when it differs from the current one; a size not above zero
    // rebuilds when rendering does not match the system size. With a system size of 800x1600
    // rendered at 400x800, asking for -1 by -1 therefore rebuilds at 800x1600. The two height
    // cases together make every change of system size rebuild.
    const bool rebuild = (params.renderWidth > 0 && static_cast<uint32_t>(params.renderWidth) != surface->renderWidth) ||
                         (params.renderHeight > 0 && static_cast<uint32_t>(params.renderHeight) != surface->renderHeight) ||
                         (params.renderWidth <= 0 && (surface->renderWidth != surface->systemWidth || systemChanged)) ||
                         (params.renderHeight > 0 && systemChanged) ||
                         (params.renderHeight <= 0 && (surface->renderHeight != surface->systemHeight || systemChanged));
    const bool targetChanged = rebuild || samplesChanged || surface->useCoreVideoCache != params.useCoreVideoCache ||
                               surface->srgbOutput != params.srgbOutput;
    // The depth buffer must match the target in size and sample count, so those rebuild both,
    // while sRGB output and the video cache concern the target alone.
    const bool depthChanged = rebuild || samplesChanged || surface->noDepthStencil != params.noDepthStencil;

    // The new values are stored after the comparisons above, which need the old ones, and before
    // the Create calls below, which receive nothing but the surface.
    surface->noDepthStencil = params.noDepthStencil;
    surface->systemWidth = systemWidth;
    surface->systemHeight = systemHeight;
    surface->renderWidth = params.renderWidth > 0 ? static_cast<uint32_t>(params.renderWidth) : systemWidth;
    surface->renderHeight = params.renderHeight > 0 ? static_cast<uint32_t>(params.renderHeight) : systemHeight;
    surface->sampleCount = multisample ? params.sampleCount : 0;
    surface->useCoreVideoCache = params.useCoreVideoCache;
    surface->srgbOutput = params.srgbOutput;

    if (metal != nullptr)
    {
        // A Metal surface holds no drawable between frames: its layer is set up on every call.
        CreateSystemSurfaceMetal(metal);
        if (targetChanged || metal->depthTexture == nullptr)
            CreateTargetSurfaceMetal(metal);
        if (depthChanged || metal->depthTexture == nullptr)
            CreateDepthSurfaceMetal(metal);
        CreateEngineBuffersMetal(metal);
        return;
    }
    OlvexDisplaySurfaceGLES* gles = SurfaceGLES();
    // A zero framebuffer means the system surface was never built, so it is made even if the sizes
    // happen to agree.
    const bool systemRecreated = systemChanged || gles->systemFramebuffer == 0;
    if (systemRecreated)
        CreateSystemSurfaceGLES(gles);
    if (targetChanged)
        CreateTargetSurfaceGLES(gles);
    if (depthChanged || systemRecreated)
        CreateDepthSurfaceGLES(gles);
    // Comes last, once the buffers it depends on are in place, and is skipped when none of them
    // was rebuilt.
    if (systemRecreated || targetChanged || depthChanged)
        CreateEngineBuffersGLES(gles);
}

// Shows the finished frame, then carries out a pending resolution change. Waiting until then keeps
// the buffers from being replaced while the frame is still in them. Without a surface the request
// stays pending.
void DisplayConnection::Present()
{
    OlvexDisplaySurfaceBase* surface = m_Surface;
    if (surface == nullptr)
        return;
    if (OlvexDisplaySurfaceMTL* metal = SurfaceMTL())
    {
        PreparePresentMTL(metal);
        PresentFrameMetal(metal);
    }
    else
    {
        PreparePresentGLES(SurfaceGLES());
        // The shell's own views over the game view show on the frame the player sees.
        if (m_Window != nullptr)
            DrawShellViewsOverFrame(*SurfaceGLES(), *m_Window, m_View);
        PresentFrameGLES(SurfaceGLES());
    }
    if (!m_NeedRecreateSurface)
        return;
    // Everything but the size is carried over from the surface, so a resolution request cannot
    // alter sampling, colour output or depth.
    RenderingSurfaceParams params = {surface->sampleCount,
                                     static_cast<int32_t>(m_RequestedRenderingSize.width),
                                     static_cast<int32_t>(m_RequestedRenderingSize.height),
                                     surface->srgbOutput,
                                     surface->noDepthStencil,
                                     surface->coreVideoCache != nullptr || surface->useCoreVideoCache};
    RecreateSurface(params);
    m_NeedRecreateSurface = false;
    // The request is replaced by what was really built: -1 by -1 on a 1920x1080 display becomes
    // 1920x1080.
    m_RequestedRenderingSize = Size{static_cast<float>(surface->renderWidth), static_cast<float>(surface->renderHeight)};
}

// Only noted here; if several requests arrive before the next Present, the last one wins.
void DisplayConnection::RequestRenderingResolution(Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

// The cached pointer survives other screens being added, since each connection is held through its
// own unique_ptr, and ScreenDidDisconnect does not erase the main entry.
DisplayManager::DisplayManager() { RegisterScreen(&Screen::Main()); m_MainDisplay = (*this)[&Screen::Main()]; }

// Has to run before anything calls Instance, which also creates the manager; a late call logs an
// error and keeps the existing one.
void DisplayManager::Initialize()
{
    if (s_Instance != nullptr)
    {
        OLVEX_ERROR("[DisplayManager Initialize] called after creating handler");
        return;
    }
    s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new DisplayManager();
    return *s_Instance;
}

// Deleting the manager tears down the connections and their surfaces. The view size goes back to
// -1, which no real view has, so the next comparison sees a resize.
void DisplayManager::Destroy()
{
    delete s_Instance;
    s_Instance = nullptr;
    SetMainScreenContextGLES(nullptr);
    s_SurfaceViewSize = Size{-1.0f, -1.0f};
}

// Registering a screen that is already known destroys its old connection, surface included.
void DisplayManager::RegisterScreen(Screen* screen) { m_Connections[screen] = std::make_unique<DisplayConnection>(screen); }

// Null for a screen the manager does not know; the functions below treat that as "nothing to say"
// and return.
DisplayConnection* DisplayManager::operator[](const Screen* screen) const
{
    auto found = m_Connections.find(screen);
    return found != m_Connections.end() ? found->second.get() : nullptr;
}

void DisplayManager::StartFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& c) {
        if (OlvexDisplaySurfaceMTL* metal = c.SurfaceMTL())
            StartFrameMetal(metal);
        else
            StartFrameGLES(c.SurfaceGLES());
    });
}

void DisplayManager::EndFrameRendering()
{
    EnumerateDisplays([](DisplayConnection& c) {
        if (OlvexDisplaySurfaceMTL* metal = c.SurfaceMTL())
            EndFrameMetal(metal);
        else
            EndFrameGLES(c.SurfaceGLES());
    });
}

// Surfaces may be rebuilt during this walk, so sizes read before it can be out of date afterwards.
void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& c) { c.Present(); });
}

void DisplayManager::ScreenDidConnect(Screen* screen)
{
    RegisterScreen(screen);
    NotifyDisplayList();
}

void DisplayManager::ScreenDidDisconnect(Screen* screen)
{
    if (screen != &Screen::Main())
    {
        DisplayConnection* connection = (*this)[screen];
        // Cameras must let go of the engine buffers before the erase below, because destroying the
        // connection destroys those buffers. A connection without a surface has none to release.
        if (connection != nullptr && connection->Surface() != nullptr)
            AppShellReleaseCameraTargets(connection->Surface()->engineColorBuffer,
                                         connection->Surface()->engineDepthBuffer);
        m_Connections.erase(screen);
    }
    NotifyDisplayList();
}

int DisplayManagerDisplayCount() { return DisplayManager::Instance().DisplayCount(); }
bool DisplayManagerDisplayAvailable(const Screen* screen) { return DisplayManager::Instance().DisplayAvailable(screen); }

// For an unknown screen the outputs keep their values, so callers should set them beforehand.
// Asking about a secondary display for the first time creates its window, view and surface.
void DisplayManagerSystemResolution(const Screen* screen, int* width, int* height)
{
    DisplayConnection* connection = DisplayManager::Instance()[screen];
    if (connection == nullptr)
        return;
    EnsureDisplayReady(*connection);
    *width = static_cast<int>(connection->Surface()->systemWidth);
    *height = static_cast<int>(connection->Surface()->systemHeight);
}

// Either output may be null. An unknown screen leaves both as they were, which the script call
// relies on to keep what its records held.
void DisplayManagerRenderingBuffers(const Screen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    DisplayConnection* connection = DisplayManager::Instance()[screen];
    if (connection == nullptr)
        return;
    EnsureDisplayReady(*connection);
    if (color != nullptr)
        *color = connection->Surface()->engineColorBuffer;
    if (depth != nullptr)
        *depth = connection->Surface()->engineDepthBuffer;
}

void DisplayManagerSetRenderingResolution(const Screen* screen, int width, int height)
{
    DisplayConnection* connection = DisplayManager::Instance()[screen];
    if (connection == nullptr)
        return;
    EnsureDisplayReady(*connection);
    // The main display's request goes to the shared screen state, which
    // MainSurfaceParamsFromSettings reads at the next rebuild. Other displays keep their own
    // request until they present.
    if (screen == &Screen::Main())
        AppShellRequestResolution(static_cast<unsigned>(width), static_cast<unsigned>(height));
    else
        connection->RequestRenderingResolution(Size{static_cast<float>(width), static_cast<float>(height)});
}

void StartFrameOnDisplays() { DisplayManager::Instance().StartFrameRendering(); }

// Unlike the start of a frame, the end does not create a manager, so a call after Destroy has no
// effect.
void EndFrameOnDisplays()
{
    if (s_Instance != nullptr)
        s_Instance->EndFrameRendering();
}

OlvexDisplaySurfaceBase* ShellMainDisplaySurface()
{
    return s_Instance != nullptr ? s_Instance->MainDisplay().Surface() : nullptr;
}

// Sets the first requested render size and allocates the main surface, without building buffers.
// Returns the OpenGL ES context; null on Metal is the normal answer and not a failure.
void* ShellInitMainDisplayRendering()
{
    DisplayConnection& main = DisplayManager::Instance().MainDisplay();
    const PlayerSettings* settings = PlayerSettingsInstance();
    int width = 0, height = 0;
    TargetRenderingResolution(settings != nullptr ? settings->targetResolution : 0, DeviceGeneration(),
                              static_cast<int>(main.ScreenSize().width), static_cast<int>(main.ScreenSize().height),
                              &width, &height);
    AppShellRequestResolution(static_cast<unsigned>(width), static_cast<unsigned>(height));
    main.InitRendering();
    // Cameras with an automatic aspect follow the display the device now renders to.
    if (CameraRegistry* registry = CameraRegistry::Instance())
        registry->ScreenSizeChanged();
    if (main.SurfaceMTL() != nullptr)
        return nullptr;
    const OlvexDisplaySurfaceGLES* surface = main.SurfaceGLES();
    return surface != nullptr ? surface->eaglContext : nullptr;
}

void* ShellMainDisplayContext()
{
    const OlvexDisplaySurfaceBase* surface = ShellMainDisplaySurface();
    if (surface == nullptr || surface->api == kRenderingApiMetal)
        return nullptr;
    return static_cast<const OlvexDisplaySurfaceGLES*>(surface)->eaglContext;
}
void SetDisplayListChangedHook(void (*hook)()) { s_DisplayListChanged = hook; }

void DisplayManager::UpdateDisplayListInOlvex() { AppShellUpdateDisplayList(*this); }

void AppShellUpdateDisplayList(DisplayManager& manager)
{
    NotePendingShellEvent(PendingShellEvent::DisplayListChanged);
    std::vector<void*> screens;
    // The main screen goes in first, whatever order the enumeration has, and is skipped in the
    // loop so that it is not listed twice.
    if (manager.DisplayAvailable(&Screen::Main()))
        screens.push_back(&Screen::Main());
    manager.EnumerateConnections([&](const Screen* screen) {
        if (screen != &Screen::Main())
            screens.push_back(const_cast<Screen*>(screen));
    });
    rt::Ref<rt::Array<void*>> natives = rt::NewArray<void*>(static_cast<int32_t>(screens.size()));
    for (size_t i = 0; i < screens.size(); ++i)
        natives->Items()[i] = screens[i];
    OlvexEngine::Display::RecreateDisplayList(natives);
}

void ShellDisplayListChanged() { AppShellUpdateDisplayList(DisplayManager::Instance()); }

namespace
{
// The main surface the settings ask for: the requested render size, the current quality level's
// anti-aliasing as its sample count (0 to 4; none without quality settings), sRGB output in a
// linear project, and the depth setting.
RenderingSurfaceParams MainSurfaceParamsFromSettings()
{
    const PlayerSettings* settings = PlayerSettingsInstance();
    const QualitySettings* quality = QualitySettingsInstance();
    int width = -1, height = -1;
    AppShellRequestedRenderSize(&width, &height);
    // The level count is checked first because without levels there is no current one to read. A
    // level asking for 8 samples gets 4.
    const int32_t samples =
        quality != nullptr && quality->GetLevelCount() > 0 ? std::clamp(quality->GetCurrent().antiAliasing, 0, 4) : 0;
    return RenderingSurfaceParams{samples, width, height, CurrentColorSpace() == 1 ? 1 : 0,
                                  settings != nullptr && settings->disableDepthAndStencilBuffers ? 1 : 0, 0};
}
} // namespace

// Builds or rebuilds the main surface and hands its buffers to the device. False means that there
// is no graphics device or the API is not one of the three handled, and nothing was touched.
bool ShellRecreateMainDisplaySurface(Window* window, View* view)
{
    // Declared first so the device's context is held through all the work below and released on
    // every return.
    ShellDeviceContextScope context;
    const int api = AppShellRenderingApi();
    if ((api != kRenderingApiOpenGLES2 && api != kRenderingApiOpenGLES3 && api != kRenderingApiMetal) || !HasGfxDevice())
        return false;
    if (api == kRenderingApiMetal)
        InitRenderingMetal();
    else
        InitRenderingGLES();
    DisplayConnection& main = DisplayManager::Instance().MainDisplay();
    // The view is adopted once; later calls with another view keep measuring the first.
    if (main.GetView() == nullptr && view != nullptr)
        main.CreateWithWindowAndView(window, view);
    RenderingSurfaceParams params = MainSurfaceParamsFromSettings();
    // The delegate gets the parameters by pointer and can change them, so this must come before
    // the surface is built. Its second call comes after the new buffers are the back buffer.
    ShellRenderDelegateBeforeSurfaceRecreate(&params);
    main.RecreateSurface(params);
    OlvexDisplaySurfaceBase* surface = main.Surface();
    AppShellSetDisplayBuffers(surface->engineColorBuffer, surface->engineDepthBuffer);
    ShellRenderDelegateAfterSurfaceRecreate();
    surface->screenshotAllowed = 1;
    if (main.GetView() != nullptr)
        s_SurfaceViewSize = main.GetView()->Bounds().size;
    return true;
}

// False also means that nothing had to change. It never makes the first surface: without one, or
// without a view, it returns at once.
bool ShellRecreateMainDisplaySurfaceIfNeeded(Window* window, View* view, int orientation)
{
    const OlvexDisplaySurfaceBase* surface = s_Instance != nullptr ? s_Instance->MainDisplay().Surface() : nullptr;
    if (surface == nullptr || view == nullptr)
        return false;
    const Size points = view->Bounds().size;
    const bool resized = !(points == s_SurfaceViewSize);
    // A turned or resized view tells the screen state its new size first, so the requested
    // render size follows it.
    if (resized)
    {
        const float scale = view->ContentScaleFactor();
        AppShellUpdateSurfaceSize(static_cast<int>(Pixels(points.width, scale)),
                                  static_cast<int>(Pixels(points.height, scale)), orientation);
    }
    const RenderingSurfaceParams wanted = MainSurfaceParamsFromSettings();
    // The sample count counts only where the surface can multisample (it keeps 0 elsewhere).
    const bool samplesDiffer =
        ShellGlesSurfaceCaps().multisampleSupported && surface->sampleCount != wanted.sampleCount;
    // A resize is enough by itself: turning a 400x800 view to 800x400 changes the system size even
    // when the requested render size stays fixed.
    if (!resized && static_cast<int>(surface->renderWidth) == wanted.renderWidth &&
        static_cast<int>(surface->renderHeight) == wanted.renderHeight && surface->noDepthStencil == wanted.noDepthStencil &&
        !samplesDiffer && surface->srgbOutput == wanted.srgbOutput)
        return false;
    const bool rebuilt = ShellRecreateMainDisplaySurface(window, view);
    // The views over the game view that follow its size lay themselves out in the new one.
    if (rebuilt && resized)
        SendGameViewLayout(*view);
    return rebuilt;
}

// Remembers whether the context was taken, so the destructor gives back only what this scope took,
// even if the threading mode changes meanwhile.
ShellDeviceContextScope::ShellDeviceContextScope() : m_Taken(HasGfxDevice() && GetGfxThreadingMode() == 1)
{
    if (m_Taken)
        CurrentGfxDevice().TakeContextOnThisThread();
}

ShellDeviceContextScope::~ShellDeviceContextScope()
{
    // The device is tested again because it may have been destroyed within the scope, leaving
    // nothing to drop the context from.
    if (m_Taken && HasGfxDevice())
        CurrentGfxDevice().DropContextFromThisThread();
}

// The Metal commit follows the presents of all displays, so one command buffer carries them, and
// it runs even without a manager. The context is held across both.
void ShellPresentDisplays()
{
    ShellDeviceContextScope context;
    if (s_Instance != nullptr)
        s_Instance->Present();
    AppShellCommitMetalFrame();
}

void ShellKeepPresentedFrames(bool keep) { GlesPlatformKeepLastFrame(keep); }

// Writes the kept frame as a PNG; false when no frame was kept or when opening, encoding, writing
// or closing fails. A failure after opening can leave an incomplete file behind.
bool ShellWriteLastFrame(const char* path)
{
    uint32_t width = 0, height = 0;
    const uint8_t* pixels = nullptr;
    GlesPlatformLastFrame(&width, &height, &pixels);
    if (pixels == nullptr)
        return false;
    struct Output
    {
        std::FILE* file;
        bool failed;
    } output = {std::fopen(path, "wb"), false};
    if (output.file == nullptr)
        return false;
    // Rows are read back bottom first; the encoder writes the last memory row first.
    const bool encoded = EncodePNG(pixels, static_cast<int>(width), static_cast<int>(height),
                                   static_cast<int>(width) * 4, kTexFormatRGBA32, &output,
                                   [](void* user, const void* data, size_t size) {
                                       Output* out = static_cast<Output*>(user);
                                       // Failures add up, so a later chunk that writes well cannot
                                       // hide an earlier one that did not.
                                       out->failed |= std::fwrite(data, 1, size, out->file) != size;
                                   });
    // The file is closed even when encoding failed, and the result counts, because buffered data
    // may reach the disk only now.
    const bool closed = std::fclose(output.file) == 0;
    return encoded && closed && !output.failed;
}
