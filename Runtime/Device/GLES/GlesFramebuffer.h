#pragma once
// FramebufferGLES: turns the engine's render-target setups into cached framebuffer objects. One
// lives in each GL context's record (framebuffer objects are not shared between contexts). It
// keeps one FBO per distinct attachment set (load actions do not count), the setup the engine
// asked for (pending) and the one bound to GL (bound); the binding, viewport and scissor follow
// lazily in ApplyPendingTargets, which every clear, draw, dispatch and readback runs first.
// Threads: the GL context's thread.

#include "Runtime/Device/GLES/GlesBlitProgram.h"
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

// A surface with no GL object of its own: never drawn into, cleared or labelled.
inline bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceFlagNoStorage) != 0;
}

class FramebufferGLES
{
public:
    explicit FramebufferGLES(GfxDeviceGLES& device) : m_Device(device) {}

    // The display as the default setup, mapped to `fbo`; both surfaces are reset first.
    void InitDefault(RenderSurfaceGLES* color, RenderSurfaceGLES* depth, uint32_t fbo);
    // The shell's display surfaces become the default setup's, mapped to `fbo`.
    void SetDefaultSurfaces(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, uint32_t fbo);
    // Maps a setup to a framebuffer made elsewhere (the shell's display).
    void RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t fbo) { m_Cache[setup] = fbo; }
    // A surface made elsewhere goes away with its framebuffers: forgets the setups holding it
    // without deleting anything.
    void ForgetOutsideSurface(const RenderSurfaceBase* surface);
    // which: 0 default, 1 pending, 2 bound.
    void SelectSetup(int which, bool dontCare);
    void SetPendingSetup(const RenderTargetSetup& setup);
    void ApplyPendingTargets();
    bool BindSetup(int which);
    uint32_t FindOrCreateFramebuffer(const RenderTargetSetup& setup);
    // The FBO of a setup holding only this colour surface (none for null), or only this depth.
    uint32_t FramebufferForColor(RenderSurfaceBase* surface);
    uint32_t FramebufferForDepth(RenderSurfaceBase* surface);
    // Viewport and scissor as requested; issued at once only while the pending setup is bound.
    void SetViewport(const GfxRect& rect);
    void SetScissor(const GfxRect& rect);
    void Invalidate(uint32_t colorMask, bool depth);
    void ReleaseSurface(RenderSurfaceBase* surface, bool free);
    // The surface's contents are not needed: not loaded at its next use and, when it is one of
    // the pending targets, discarded from the GPU once it stops being a target.
    void MarkContentsUnneeded(RenderSurfaceBase* surface);
    // After a copy drew elsewhere: the bound framebuffer and its viewport again.
    void RestoreBinding();
    // The next use rebinds and reapplies viewport and scissor.
    void ForgetAppliedState();
    // Context loss: forgets every FBO and the copy program without GL calls. A default target on
    // the context's own drawable (name 0) stays: the new context draws there too.
    void ForgetAll();
    void DeleteAll();
    // This context's program for copies drawn between textures (not built here).
    GlesBlitProgram& CopyBlit() { return m_CopyBlit; }
    // The body of ClearTarget: flags bit 0 colour, 1 depth, 2 stencil.
    void Clear(int flags, const float* color, int stencil, float depth);
    uint32_t DefaultFramebufferWord() const { return m_DefaultWord; }

    const RenderTargetSetup& Pending() const { return m_Pending; }
    const RenderTargetSetup& Bound() const { return m_Bound; }
    const RenderTargetSetup& Default() const { return m_Default; }
    uint32_t BoundName() const { return m_BoundName; }
    size_t CacheSize() const { return m_Cache.size(); }
    GfxRect RequestedViewport() const { return m_RequestedViewport; }

private:
    const RenderTargetSetup& Which(int which) const;
    void BuildDefaultSetup(uint32_t fbo);
    // Invalidates the bound surfaces whose store action asks for it, as they stop being targets.
    void DiscardStoredContents();
    void ApplyViewport();
    void ApplyScissor();
    void LabelFramebuffer(uint32_t name, const RenderTargetSetup& setup);
    void ClearWithState(bool color, bool depth, bool stencil, const float* rgba, int stencilValue, float depthValue);

    GfxDeviceGLES& m_Device;
    std::map<RenderTargetSetup, uint32_t, RenderTargetSetupLess> m_Cache;
    uint32_t m_DefaultWord = 0;
    RenderTargetSetup m_Default = {};
    RenderTargetSetup m_Bound = {};
    uint32_t m_BoundName = 0;
    GfxRect m_AppliedViewport = {};
    GfxRect m_AppliedScissor = {};
    RenderTargetSetup m_Pending = {};
    uint32_t m_PendingName = 0;
    GfxRect m_RequestedViewport = {};
    GfxRect m_RequestedScissor = {};
    bool m_Applied = false;
    RenderSurfaceGLES* m_DefaultColor = nullptr;
    RenderSurfaceGLES* m_DefaultDepth = nullptr;
    GlesBlitProgram m_CopyBlit;
};
