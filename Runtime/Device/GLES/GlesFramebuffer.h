#pragma once
// FramebufferGLES: turns the engine's render-target setups into cached framebuffer objects. It
// keeps one FBO per distinct attachment set (load actions do not count), the setup the engine
// asked for (pending) and the one bound to GL (bound); the binding follows lazily in
// ApplyPendingTargets, which every clear, draw and readback runs first.
// Threads: the GL context's thread.

#include "Runtime/Device/GfxDeviceTypes.h"

#include <cstdint>
#include <map>

class GfxDeviceGLES;

// The GLES render surface: the shared record plus its GL objects.
struct RenderSurfaceGLES : RenderSurfaceBase
{
    uint32_t renderbuffer;
    uint32_t glFormat;
    uint8_t stencil;
};

// Setups ordered by colour count, colour surfaces, depth surface, mip level and cube face.
struct RenderTargetSetupLess
{
    bool operator()(const RenderTargetSetup& a, const RenderTargetSetup& b) const;
};

class FramebufferGLES
{
public:
    explicit FramebufferGLES(GfxDeviceGLES& device) : m_Device(device) {}

    // The display as the default setup, mapped to `fbo`.
    void InitDefault(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t fbo);
    // which: 0 default, 1 pending, 2 bound.
    void SelectSetup(int which, bool dontCare);
    void SetPendingSetup(const RenderTargetSetup& setup);
    void ApplyPendingTargets();
    bool BindSetup(int which);
    uint32_t FindOrCreateFramebuffer(const RenderTargetSetup& setup);
    // The FBO of a setup holding only this colour surface.
    uint32_t FramebufferForColor(RenderSurfaceBase* surface);
    void ReleaseSurface(RenderSurfaceBase* surface, bool free);
    // The surface's contents are not needed: not loaded at its next use and, when it is one of
    // the pending targets, discarded from the GPU once it stops being a target.
    void MarkContentsUnneeded(RenderSurfaceBase* surface);
    // Context loss: forgets every FBO without GL calls.
    void ForgetAll() { m_Cache.clear(); }
    void DeleteAll();

    const RenderTargetSetup& Pending() const { return m_Pending; }
    const RenderTargetSetup& Bound() const { return m_Bound; }
    uint32_t BoundName() const { return m_BoundName; }
    size_t CacheSize() const { return m_Cache.size(); }

private:
    const RenderTargetSetup& Which(int which) const;
    // Invalidates the bound surfaces whose store action asks for it, as they stop being targets.
    void DiscardStoredContents();
    void Invalidate(uint32_t colorMask, bool depth);

    GfxDeviceGLES& m_Device;
    std::map<RenderTargetSetup, uint32_t, RenderTargetSetupLess> m_Cache;
    RenderTargetSetup m_Default = {};
    RenderTargetSetup m_Bound = {};
    uint32_t m_BoundName = 0;
    RenderTargetSetup m_Pending = {};
    uint32_t m_PendingName = 0;
    bool m_Applied = false;
};
