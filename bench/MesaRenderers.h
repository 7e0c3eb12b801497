#pragma once
// The start the renderer benchmarks share: the object model with the rendering classes through
// their post-initialise, a renderer registry of the caller's, and the OpenGL ES device on Mesa
// with a flat program that draws positions only.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Rendering/Meshes/Renderer.h"
#include "Runtime/Rendering/RenderingClasses.h"
#include "Services/Utility/StartupShutdown.h"

#include <memory>

namespace bench {

inline const char* kFlatProgram = "!!GLES3#version 300 es\n"
                                  "#ifdef VERTEX\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "void main() { gl_Position = vec4(in_POSITION0.xyz * 0.01, 1.0); }\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "precision mediump float;\n"
                                  "out vec4 color;\n"
                                  "void main() { color = vec4(1.0, 0.5, 0.25, 1.0); }\n"
                                  "#endif\n";

// Answers the device; the flat program goes into `program`, its bindings into `record`.
inline GfxDeviceGLES* StartRenderersOnMesa(RendererRegistry& registry, GpuProgramCreationRecord& record,
                                           std::unique_ptr<GpuProgram>& program)
{
    RunStartupHooks();
    PublishRenderingClasses();
    RegisterEngineClassCallbacks();
    BuildClassDerivationTable();
    CreateMessageRegistry();
    RunClassInitializeCallbacks();
    RunClassPostInitializeCallbacks();
    BuildMessageHandlerTable();
    Renderer::SetRegistry(&registry);

    SetShellRenderingApiQuery([] { return 3; });
    RegisterGlesDeviceFactory();
    InitializeGfxDevice();
    program.reset(CreateGpuProgram(kFlatProgram, record));
    return static_cast<GfxDeviceGLES*>(&CurrentGfxDevice());
}

} // namespace bench
