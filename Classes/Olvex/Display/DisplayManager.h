#pragma once
// DisplayManager keeps one DisplayConnection per screen: the screen, its window and view, and
// the rendering surface record through which the engine draws into that view. The main
// screen's connection takes the application controller's window and game view; another
// screen's makes its own when the engine first asks for it. Frame start, frame end and present
// go to every connection with a surface.
//
// A connection's surface is created and resized by RecreateSurface, which rebuilds only what a
// change needs (system buffer, target, depth, engine buffers); a resolution request waits for
// the end of the next present and keeps samples, sRGB, depth and texture-cache settings.
// The main display renders on the master context; other displays on contexts of its group.
// Threads: main thread, except Present (the graphics device's thread).

#include "Classes/Olvex/GlesHelper/DisplaySurface.h"
#include "Classes/Olvex/MetalHelper/MetalSurfaces.h"
#include "Platform/UIKit/View.h"

#include <map>
#include <memory>

class DisplayConnection
{
public:
    explicit DisplayConnection(Screen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's connection: the controller's window and view (kept by their owner).
    void CreateWithWindowAndView(Window* window, View* view);
    // Another screen's own window and view; for the main screen a usage error.
    void CreateView(bool rendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    void RequestRenderingResolution(Size size);

    Screen* GetScreen() const { return m_Screen; }
    Window* GetWindow() const { return m_Window; }
    View* GetView() const { return m_View; }
    Size ScreenSize() const { return m_ScreenSize; }
    Size RequestedRenderingSize() const { return m_RequestedRenderingSize; }
    OlvexDisplaySurfaceBase* Surface() const { return m_Surface; }
    OlvexDisplaySurfaceGLES* SurfaceGLES() const;
    // The surface as Metal's; null for an OpenGL ES surface.
    OlvexDisplaySurfaceMTL* SurfaceMTL() const;
    GlesLayer& Layer() { return m_Layer; }
    Mtl::DrawableLayer& MetalLayer() { return *m_MetalLayer; }

private:
    Screen* m_Screen;
    Window* m_Window = nullptr;
    View* m_View = nullptr;
    std::unique_ptr<Window> m_OwnWindow;
    std::unique_ptr<View> m_OwnView;
    GlesLayer m_Layer;
    std::shared_ptr<Mtl::DrawableLayer> m_MetalLayer = std::make_shared<Mtl::DrawableLayer>();
    Size m_ScreenSize;
    OlvexDisplaySurfaceBase* m_Surface = nullptr;
    bool m_NeedRecreateSurface = false;
    Size m_RequestedRenderingSize{-1.0f, -1.0f};
};

class DisplayManager
{
public:
    // Creates the instance; a second call reports a usage error and keeps the first.
    static void Initialize();
    static DisplayManager& Instance();
    // Drops the instance and every connection (tests, process end).
    static void Destroy();

    DisplayConnection* operator[](const Screen* screen) const;
    DisplayConnection* Display(const Screen* screen) const { return (*this)[screen]; }
    bool DisplayAvailable(const Screen* screen) const { return (*this)[screen] != nullptr; }
    DisplayConnection& MainDisplay() const { return *m_MainDisplay; }
    int DisplayCount() const { return static_cast<int>(m_Connections.size()); }

    template <typename Fn>
    void EnumerateDisplays(Fn&& fn)
    {
        for (auto& [screen, connection] : m_Connections)
            if (connection->Surface() != nullptr)
                fn(*connection);
    }
    // Every connected screen, with a surface or not.
    template <typename Fn>
    void EnumerateConnections(Fn&& fn) const
    {
        for (const auto& entry : m_Connections)
            fn(entry.first);
    }
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

    void ScreenDidConnect(Screen* screen);
    void ScreenDidDisconnect(Screen* screen);
    // The scripts' display list made anew from the connected screens (AppShellUpdateDisplayList).
    void UpdateDisplayListInOlvex();

private:
    DisplayManager();
    void RegisterScreen(Screen* screen);

    std::map<const Screen*, std::unique_ptr<DisplayConnection>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// Entry points for the engine (main thread).
int DisplayManagerDisplayCount();
bool DisplayManagerDisplayAvailable(const Screen* screen);
void DisplayManagerSystemResolution(const Screen* screen, int* width, int* height);
void DisplayManagerRenderingBuffers(const Screen* screen, RenderSurfaceBase** color, RenderSurfaceBase** depth);
void DisplayManagerSetRenderingResolution(const Screen* screen, int width, int height);
void StartFrameOnDisplays();
void EndFrameOnDisplays();
// The main display's surface record (null before rendering starts on it).
OlvexDisplaySurfaceBase* ShellMainDisplaySurface();
// The device's start on the main display: requests the player settings' target rendering size,
// starts the main display's rendering and lets cameras with an automatic aspect follow it.
// Answers the main display's context (the device renders there).
void* ShellInitMainDisplayRendering();
// The main display's context, null while it has none.
void* ShellMainDisplayContext();
// The display list the scripts see changed (none until one is set; the application controller sets
// ShellDisplayListChanged at launch).
void SetDisplayListChangedHook(void (*hook)());
// The scripts' Display.displays becomes the connected screens, the main screen first, and the next
// frame tells the scripts (Display.onDisplaysUpdated).
void AppShellUpdateDisplayList(DisplayManager& manager);
// AppShellUpdateDisplayList of the instance.
void ShellDisplayListChanged();

// The main display's surface from the player settings and the requested render size: made or
// rebuilt, its engine buffers the device's back buffer, screenshots allowed. False without an
// OpenGL ES or Metal device.
bool ShellRecreateMainDisplaySurface(Window* window, View* view);
// Before each frame: rebuilds the main display's surface when the game view changed size since
// the last rebuild (the screen state learns the new size and orientation first) or the
// requested render size or depth setting differs from the surface's. Answers whether it rebuilt.
bool ShellRecreateMainDisplaySurfaceIfNeeded(Window* window, View* view, int orientation);
// Every display with a surface presents its frame; on Metal the frame's command buffer is then
// committed.
void ShellPresentDisplays();

// Holds the graphics context on the calling (main) thread for shell work that calls the API
// itself, while the device runs behind the threaded client: the render thread first runs what was
// recorded, then waits. Does nothing with the direct device. Scopes nest.
class ShellDeviceContextScope
{
public:
    ShellDeviceContextScope();
    ~ShellDeviceContextScope();
    ShellDeviceContextScope(const ShellDeviceContextScope&) = delete;
    ShellDeviceContextScope& operator=(const ShellDeviceContextScope&) = delete;

private:
    bool m_Taken;
};
// The last presented frame of the main display as a PNG file; false when there is none or the
// file cannot be written. Keeping frames starts with ShellKeepPresentedFrames.
void ShellKeepPresentedFrames(bool keep);
bool ShellWriteLastFrame(const char* path);
