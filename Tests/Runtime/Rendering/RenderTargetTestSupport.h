#pragma once
// A recording device that makes render surfaces, keeps the targets it is given and answers the
// active targets from them, with render-texture capabilities chosen by the test.

#include "Runtime/Rendering/Textures/RenderTexture.h"
#include "Tests/Runtime/Rendering/TextureTestSupport.h"

#include <memory>
#include <string>
#include <vector>

class TargetRecordingDevice : public TextureRecordingDevice
{
public:
    RenderSurfaceBase* MakeColorSurface(TextureID id, int width, int height, int samples, int volumeDepth,
                                        int dimension, int format, uint32_t flags) override;
    RenderSurfaceBase* MakeDepthSurface(TextureID id, int width, int height, int samples, int dimension,
                                        int depthFormat, uint32_t flags) override;
    void DropRenderSurface(RenderSurfaceBase* surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* ActiveColorSurface(int index) override;
    int GetActiveTargetCount() override;
    void ApplyViewportRect(const GfxRect& rect) override;
    GfxRect ReadViewportRect() override;
    void MergeMsaaColor(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void GrabTargetIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width,
                               int height) override;
    void DropSurfaceContents(RenderSurfaceBase* surface) override;
    void MarkSurface(RenderSurfaceBase* surface, int a, int b) override;
    void SetFlipProjectionY(bool flip) override;

    // Answers of the device; a test may refuse surfaces.
    bool refuseDepthSurfaces = false;
    std::vector<std::unique_ptr<RenderSurfaceBase>> surfaces; // every surface made, live or dropped
    std::vector<RenderSurfaceBase*> dropped;
    std::vector<RenderTargetSetup> setups;
    std::vector<GfxRect> viewports;
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> merges;
    std::vector<std::vector<int>> grabs;
    std::vector<RenderSurfaceBase*> discarded;
    std::vector<RenderSurfaceBase*> marked;
    bool flipped = false;
    RenderSurfaceBase backColor = {};
    RenderSurfaceBase backDepth = {};

    size_t LiveSurfaceCount() const { return surfaces.size() - dropped.size(); }

private:
    RenderSurfaceBase* Keep(RenderSurfaceBase surface);
    GfxRect m_Viewport = {0, 0, 0, 0};
};

// The device made current with capabilities that let every render texture be made: all formats,
// 4096 maximum, sample masks of 1, 2 and 4, render-texture mips, volume and cube targets.
struct RenderTargetScope
{
    RenderTargetScope();
    ~RenderTargetScope();
    TargetRecordingDevice device;
    // The links to cameras and the screen are taken out for the scope: tests put in their own.
    RenderTargetHooks savedHooks;
};

// A render texture made from code and awakened, as scripts make them.
RenderTexture* NewRenderTexture(int width, int height, int dimension = kTexDim2D, int colorFormat = 0,
                                int depthFormat = 2, int antiAliasing = 1, bool mipMap = false);
