#pragma once
// Shared pieces of the OpenGL ES device tests: a device made the way the shell makes it (on Mesa
// through EGL), recording shims that log chosen entry points and forward to Mesa, and a command
// line set for one scope.

#include "Platform/GLES/GlesPlatform.h"
#include "Runtime/Device/GLES/GfxDeviceGLES.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/GraphicsCaps.h"
#include "Services/Utility/CommandLine.h"
#include "Tests/Services/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace GlesTest
{
inline int s_ShellApi = 3;

// A program that places its vertices as given and fills them with the colour _Tint.
inline const char* const kGlesTriangleProgram = "!!GLES3#version 300 es\n"
                                                "#ifdef VERTEX\n"
                                                "in highp vec4 in_POSITION0;\n"
                                                "void main() { gl_Position = in_POSITION0; }\n"
                                                "#endif\n"
                                                "#ifdef FRAGMENT\n"
                                                "precision mediump float;\n"
                                                "uniform vec4 _Tint;\n"
                                                "out vec4 color;\n"
                                                "void main() { color = _Tint; }\n"
                                                "#endif\n";
inline int ShellApi() { return s_ShellApi; }

// Creates the device through InitializeGfxDevice for a shell API; the log of creation is kept.
struct DeviceScope
{
    explicit DeviceScope(int shellApi, int contextValue = 0)
    {
        s_ShellApi = shellApi;
        SetPlatformGlesContextValue(contextValue);
        SetShellRenderingApiQuery(&ShellApi);
        RegisterGlesDeviceFactory();
        ResetGraphicsCaps();
        LogCapture capture;
        created = InitializeGfxDevice();
        log = capture.All();
        // The context outlives the devices made on it: an error an earlier test provoked on
        // purpose (or the capability survey's probes) may still be pending, and must not be read
        // as this test's.
        if (created)
            while (GL_CALL(Api(), glGetError)() != GL_NO_ERROR)
            {
            }
    }
    ~DeviceScope()
    {
        ShutdownGfxDevice();
        SetGfxBackendFactory(nullptr);
        SetShellRenderingApiQuery(nullptr);
        SetPlatformGlesContextValue(0);
    }
    GfxDeviceGLES& Device() { return static_cast<GfxDeviceGLES&>(CurrentGfxDevice()); }
    GlesApi& Api() { return Device().Api(); }

    bool created = false;
    std::string log;
};

// The lower-left half of the clip square, wound clockwise (the device culls back faces): its
// positions in a vertex buffer the caller drops, and their declaration.
struct ClipTriangle
{
    VertexBuffer* vertices;
    VertexDeclaration* declaration;
    VertexChannelLayout layout;
};
inline ClipTriangle MakeClipTriangle(GfxDevice& device)
{
    const float positions[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
    ClipTriangle t = {device.MakeVertexBuffer(), nullptr, {}};
    device.UpdateVertexBufferData(t.vertices, 0, 0, sizeof(positions), positions, 0);
    t.layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
    t.declaration = device.FetchVertexDeclaration(t.layout);
    return t;
}

// Binds one program as pass set-up does: values written here for a threadable device, or left
// to the device's SetShadersMainThread (the threaded client, which writes them for its worker).
inline void BindProgram(GfxDevice& device, GpuProgram* program, GpuProgramParameters* parameters)
{
    if (device.IsThreadable())
    {
        GpuProgram* programs[kShaderStageCount] = {program};
        GpuProgramParameters* stageParameters[kShaderStageCount] = {parameters};
        std::vector<uint8_t> values(size_t(parameters->ValuesSize()) + 16);
        bool failed = false;
        parameters->PrepareValues(nullptr, values.data(), values.data(), nullptr, &failed);
        const uint8_t* streams[kShaderStageCount] = {values.data()};
        static_cast<GfxThreadableDevice&>(device).SetShadersOnWorker(programs, stageParameters, streams);
        return;
    }
    GpuStageEntry entries[kShaderStageCount] = {};
    entries[0] = GpuStageEntry{parameters, program};
    device.SetShadersMainThread(entries, nullptr);
}

// Clears a 2x2 viewport to transparent black, draws the texture over it with the program and
// reads the 16 bytes back; false when the readback fails.
inline bool BlitIntoTwoByTwo(GfxDeviceGLES& device, GlesBlitProgram& blit, TextureID texture, uint8_t (&pixels)[16])
{
    device.ApplyViewportRect(GfxRect{0, 0, 2, 2});
    const float black[4] = {0, 0, 0, 0};
    device.ClearTarget(7, black, 1.0f, 0);
    blit.BlitFullscreen(device, texture);
    return device.ReadPixelsToImage(0, 0, 2, 2, pixels);
}

// Arguments given to the process for one scope.
struct CommandLineScope
{
    explicit CommandLineScope(std::vector<std::string> arguments) : m_Storage(std::move(arguments))
    {
        m_Storage.insert(m_Storage.begin(), "test");
        for (std::string& argument : m_Storage)
            m_Pointers.push_back(argument.data());
        ParseCommandLine(static_cast<int>(m_Pointers.size()), m_Pointers.data());
    }
    ~CommandLineScope()
    {
        static char program[] = "test";
        static char* plain[] = {program};
        ParseCommandLine(1, plain);
    }

private:
    std::vector<std::string> m_Storage;
    std::vector<char*> m_Pointers;
};

// Level 0 of a 2D texture read back through a framebuffer as RGBA bytes (zeros without a record).
std::vector<uint8_t> ReadTexture(GfxDeviceGLES& device, TextureID id, int width, int height);

// Log of the shimmed calls, each with its arguments.
inline std::vector<std::string> s_Calls;
inline void* s_Real[kGlesEntryPointCount];

// Replaces the listed entry points of an API with shims that log and forward.
class ShimScope
{
public:
    ShimScope(GlesApi& api);
    ~ShimScope();

private:
    GlesApi& m_Api;
    void* m_Saved[kGlesEntryPointCount];
};
} // namespace GlesTest
