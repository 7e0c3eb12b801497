#pragma once
// The process-wide state the Metal device and the shell's frame hooks share, for the device's
// own files.

#include "Runtime/Device/Metal/GfxDeviceMetal.h"

#include <atomic>

// One process-wide set shared by the device and the shell's hooks (one Metal device exists).
struct MetalBackendState
{
    Mtl::DeviceRef device;
    Mtl::CommandQueueRef queue;
    Mtl::CommandBufferRef frameBuffer;
    Mtl::RenderCommandEncoderRef encoder;
    std::atomic<uint32_t> frameCounter{0};
    std::atomic<uint32_t> lastCompleted{0};
    RenderTargetSetup setup = {};
    int passState = 0;
    GfxRect viewport = {}, scissor = {};
    const Mtl::ClassObject* classes[14] = {};
};
extern MetalBackendState g_Metal;

enum MetalClass
{
    kClassDepthStencil,
    kClassStencil,
    kClassPipeline,
    kClassPipelineColor,
    kClassPass,
    kClassPassAttachment,
    kClassPassColor,
    kClassPassDepth,
    kClassPassStencil,
    kClassSampler,
    kClassVertex,
    kClassVertexAttribute,
    kClassVertexLayout,
    kClassTexture,
};

template <typename T>
std::shared_ptr<T> NewOf(MetalClass c)
{
    return g_Metal.classes[c] != nullptr ? g_Metal.classes[c]->template New<T>() : std::make_shared<T>();
}

inline RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

// Takes the display's queue and makes the frame's command buffer when there is none.
void MetalAcquireCommandBuffer();
