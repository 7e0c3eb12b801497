/*
 * Exercises compute programs, compute buffers and writable targets of the GLES device on a live
 * context. A test opens a DeviceScope, builds programs through Make, binds resources, dispatches,
 * and then checks the outcome by downloading buffer words, reading pixels, querying GL or looking
 * at the log. Where the order of GL calls matters, a ShimScope records them as text in the shared
 * s_Calls list. Resources must be bound before the dispatch that uses them, and the buffer pool is
 * shared, so its counts are compared as differences.
 */
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"
#include "Runtime/Device/ComputeKernel.h"
#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GpuProgram.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace GlesTest;

namespace
{
// Level 3: the shell's ES value 4 on Mesa, where compute shaders exist.
constexpr int kComputeContextValue = 4;

// With two groups of four invocations the ids run from 0 to 7, so the buffer ends up holding 7, 8
// and so on up to 14.
const char* kWriter = "#version 310 es\n"
                      "layout(local_size_x = 4) in;\n"
                      "layout(std430, binding = 0) buffer Data { uint v[]; } data;\n"
                      "void main() { data.v[gl_GlobalInvocationID.x] = gl_GlobalInvocationID.x + 7u; }\n";
// Reads binding 0 and writes binding 1, so it can be chained after kWriter: element 3 goes from 10
// to 20.
const char* kDoubler = "#version 310 es\n"
                       "layout(local_size_x = 4) in;\n"
                       "layout(std430, binding = 0) readonly buffer Source { uint v[]; } source;\n"
                       "layout(std430, binding = 1) buffer Result { uint v[]; } result;\n"
                       "void main() { uint i = gl_GlobalInvocationID.x; result.v[i] = source.v[i] * 2u; }\n";
// _Scale is a loose uniform that feeds the output. If nothing used it, the GLSL compiler could
// remove it and its location would be -1.
const char* kScaled = "#version 310 es\n"
                      "layout(local_size_x = 1) in;\n"
                      "uniform vec4 _Scale;\n"
                      "layout(std430, binding = 0) buffer Data { vec4 v[]; } data;\n"
                      "void main() { data.v[0] = _Scale; }\n";

// The length comes from strlen, so the terminating zero is not part of the source handed to the
// device.
ComputeProgramHandle Make(GfxDevice& device, const char* source)
{
    return device.MakeComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
}

// Reads count 32-bit words back from a compute buffer. Words the device does not write keep the
// 0xABABABAB fill, which lets callers tell "nothing was read" from real contents, zeros included.
std::vector<uint32_t> Download(GfxDevice& device, uint32_t id, size_t count)
{
    std::vector<uint32_t> words(count, 0xABABABABu);
    device.DownloadComputeBufferData(id, words.data(), count * 4);
    return words;
}
} // namespace

// Follows one buffer id through creation, upload, a second creation, an overlong read and the
// drop, with byte checks after each stage.
TEST(GlesCompute, BuffersStartZeroedAndRoundTripTheirBytes)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // 100 elements of 16 bytes make the 1600 bytes read back below.
    device.MakeComputeBufferObject(1, 100, 16, 0);
    // The fill is not zero, so zeros found afterwards must have come from the buffer.
    std::vector<uint8_t> bytes(1600, 0xAB);
    device.DownloadComputeBufferData(1, bytes.data(), bytes.size());
    EXPECT_EQ(bytes, std::vector<uint8_t>(1600, 0));

    // 400 words fill the 1600 bytes exactly. The multiplier is odd, so the products modulo 2^32
    // differ for every index, and a shifted or repeated copy cannot compare equal.
    std::vector<uint32_t> pattern(400);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint32_t>(i * 2654435761u);
    device.UploadComputeBufferData(1, pattern.data(), pattern.size() * 4);
    EXPECT_EQ(Download(device, 1, 400), pattern);

    // Made again under the same id: the first buffer and its bytes stay, the new one is pooled.
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    // Free and in-flight buffers are added together because a returned buffer may land in either
    // group. The sum grows by one wherever it goes.
    const size_t pooledBefore = pool.FreeCount(kGlesUsageCompute) + pool.InFlightCount();
    device.MakeComputeBufferObject(1, 100, 16, 0);
    EXPECT_EQ(pool.FreeCount(kGlesUsageCompute) + pool.InFlightCount(), pooledBefore + 1);
    EXPECT_EQ(Download(device, 1, 400), pattern);

    // An asked length past the buffer reads only the buffer; an unknown id touches nothing.
    std::vector<uint8_t> larger(2000, 0xAB);
    // 2000 bytes are asked of a 1600-byte buffer: byte 1599 is the last one copied and byte 1600
    // must still hold the fill.
    device.DownloadComputeBufferData(1, larger.data(), larger.size());
    EXPECT_EQ(larger[1599], reinterpret_cast<const uint8_t*>(pattern.data())[1599]);
    EXPECT_EQ(larger[1600], 0xAB);
    EXPECT_EQ(Download(device, 99, 4), std::vector<uint32_t>(4, 0xABABABABu));
    // Once dropped, id 1 must act like the unknown id 99 above and leave the destination as it
    // was.
    device.DropComputeBufferObject(1);
    EXPECT_EQ(Download(device, 1, 4), std::vector<uint32_t>(4, 0xABABABABu));
}

// Checks the slot range and that a slot holds either a texture or a buffer. The checks look at the
// device's recorded state, so ids 5, 9 and 4 need no real object behind them here.
TEST(GlesCompute, WritableTargetSlots)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    struct Case
    {
        int slot;
        bool texture;
        bool accepted;
    };
    // Slots 0 and 7 are accepted while -1 and 8 are refused, which pins both ends of the range.
    // Slot 8 is tried with a texture and with a buffer because they go through separate calls.
    const Case cases[] = {{8, true, false}, {8, false, false}, {-1, true, false}, {7, true, true}, {0, false, true}};
    for (const Case& c : cases)
    {
        // Packs the case into one number for the failure text: slot 8 with a texture gives 81, and
        // slot 0 with a buffer gives 0.
        SCOPED_TRACE(c.slot * 10 + c.texture);
        // Without this the accepted binding of an earlier case would keep HasWritableTargets true
        // in a later one.
        device.UnbindWritableTargets();
        LogCapture capture;
        if (c.texture)
            device.BindWritableTexture(c.slot, 5);
        else
            device.BindWritableBuffer(c.slot, 5);
        EXPECT_EQ(device.HasWritableTargets(), c.accepted);
        EXPECT_EQ(capture.All().find("Random write target index out of bounds") != std::string::npos, !c.accepted)
            << capture.All();
        if (c.accepted)
        {
            // The slots were emptied at the top of the loop, so the one just bound must also be
            // the highest.
            EXPECT_EQ(device.State().randomWriteHighest, c.slot);
        }
    }
    // A buffer on a slot clears the texture there, and the other way round.
    device.UnbindWritableTargets();
    device.BindWritableTexture(2, 9);
    device.BindWritableBuffer(2, 4);
    EXPECT_EQ(device.State().randomWriteTextures[2], 0u);
    EXPECT_EQ(device.State().randomWriteBuffers[2], 4u);
    device.BindWritableTexture(2, 9);
    EXPECT_EQ(device.State().randomWriteBuffers[2], 0u);
    // Slot 2 holds texture 9 at this point. Unbinding has to clear the slot entry itself as well
    // as the answer of HasWritableTargets.
    device.UnbindWritableTargets();
    EXPECT_FALSE(device.HasWritableTargets());
    EXPECT_EQ(device.State().randomWriteTextures[2], 0u);
}

// Sends 4, 5 and 3 floats to a vec4 uniform and checks both the log and the value GL holds
// afterwards. Too much data is cut to fit, while too little is refused as a whole.
TEST(GlesCompute, UniformSizeMismatches)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    ComputeProgramHandle program = Make(device, kScaled);
    ASSERT_NE(program, nullptr);
    // The handle points at memory that begins with the GL program name. The name is copied out
    // because the handle is null after DeleteComputeProgram.
    const GLuint name = *static_cast<const uint32_t*>(program);
    const GLint location = GL_CALL(device.Api(), glGetUniformLocation)(name, "_Scale");
    ASSERT_GE(location, 0);
    // Describes a single vec4. Its 4 is the count the messages below compare against: 20 bytes are
    // 5 floats, 12 bytes are 3.
    const ComputeUniformDescription float4{0, location, 1, 4, 1};
    struct Case
    {
        int bytes;
        float first;
        const char* message;
    };
    // The order matters. The 12-byte case expects 2.0 because the refused upload must leave the
    // value of the 20-byte case in place.
    const Case cases[] = {
        {16, 1.0f, nullptr},
        {20, 2.0f, "ComputeShader: Trying to set uniform with 5 elements whereas only 4 were expected. The excess "
                   "data is being discarded."},
        {12, 2.0f, "ComputeShader: Trying to set uniform with 3 elements whereas 4 were expected. Could not set "
                   "uniform."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        // The first float tells the cases apart: 1 for 16 bytes, 2 for 20 bytes and 9 for 12
        // bytes. A 9 read back from GL would mean the short upload got through.
        const float values[5] = {c.bytes == 20 ? 2.0f : c.bytes == 16 ? 1.0f : 9.0f, 3, 4, 5, 6};
        LogCapture capture;
        device.SetComputeUniform(program, &float4, values, c.bytes);
        GLfloat sent[4] = {};
        ::glGetUniformfv(name, location, sent);
        EXPECT_EQ(sent[0], c.first);
        if (c.message == nullptr)
        {
            EXPECT_EQ(capture.All(), "");
        }
        else
        {
            EXPECT_NE(capture.All().find(c.message), std::string::npos) << capture.All();
        }
    }
    // Deleting also clears the caller's handle, as the next check shows.
    device.DeleteComputeProgram(program);
    EXPECT_EQ(program, nullptr);
}

// Runs a writer and then a reader of the same buffer and expects one storage barrier between the
// two dispatches. A read of a buffer that had no dispatch write must bring no barrier.
TEST(GlesCompute, ReadAfterWriteDispatchGetsStorageBarrier)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    ComputeProgramHandle writer = Make(device, kWriter);
    ComputeProgramHandle doubler = Make(device, kDoubler);
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(doubler, nullptr);
    device.MakeComputeBufferObject(1, 8, 4, 0);
    device.MakeComputeBufferObject(2, 8, 4, 0);
    // The first two fields are the buffer id and the binding point, matching the binding numbers
    // in the shaders.
    const ComputeBufferBinding first{1, 0, -1, -1};
    const ComputeBufferBinding second{2, 1, -1, -1};
    // The middle pair lists what the kernel reads and the last pair what it writes. Buffer 1 is an
    // output for the writer and an input for the doubler, and that change is what calls for the
    // barrier.
    const ComputeResourceBindings writeFirst{nullptr, 0, nullptr, 0, &first, 1};
    const ComputeResourceBindings readFirst{nullptr, 0, &first, 1, &second, 1};
    {
        ShimScope shims(device.Api());
        device.BindComputeResources(&writeFirst);
        // Two groups of local size 4 cover the 8 elements of the buffer.
        device.RunComputeDispatch(writer, 2, 1, 1);
        device.BindComputeResources(&readFirst);
        device.RunComputeDispatch(doubler, 2, 1, 1);
        std::vector<std::string> dispatchesAndBarriers;
        // Other GL calls are filtered out, so the comparison depends only on how dispatches and
        // barriers follow one another.
        for (const std::string& call : s_Calls)
            if (call.rfind("glDispatchCompute", 0) == 0 || call.rfind("glMemoryBarrier", 0) == 0)
                dispatchesAndBarriers.push_back(call);
        EXPECT_EQ(dispatchesAndBarriers,
                  (std::vector<std::string>{"glDispatchCompute 2 1 1",
                                            "glMemoryBarrier " + std::to_string(GL_SHADER_STORAGE_BARRIER_BIT),
                                            "glDispatchCompute 2 1 1"}));
    }
    std::vector<uint32_t> doubled;
    // Expected results run from (0 + 7) * 2 = 14 to (7 + 7) * 2 = 28.
    for (uint32_t i = 0; i < 8; ++i)
        doubled.push_back((i + 7) * 2);
    EXPECT_EQ(Download(device, 2, 8), doubled);
    {
        // Reading a buffer no dispatch wrote owes no barrier.
        device.MakeComputeBufferObject(3, 8, 4, 0);
        const ComputeBufferBinding unwritten{3, 0, -1, -1};
        // The loop below relies on s_Calls holding nothing from the previous block, whose barrier
        // would make it fail.
        ShimScope shims(device.Api());
        const ComputeResourceBindings readOnly{nullptr, 0, &unwritten, 1, nullptr, 0};
        device.BindComputeResources(&readOnly);
        device.RunComputeDispatch(doubler, 2, 1, 1);
        for (const std::string& call : s_Calls)
            EXPECT_NE(call.rfind("glMemoryBarrier", 0), 0u) << call;
    }
    device.DeleteComputeProgram(writer);
    device.DeleteComputeProgram(doubler);
}

// First writes a render texture from a kernel and reads a pixel back through a render target, then
// checks which render textures can be bound to a random-write slot.
TEST(GlesCompute, RenderTexturesAreWrittenAsImages)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const char* painter = "#version 310 es\n"
                          "layout(local_size_x = 1) in;\n"
                          "layout(rgba8, binding = 0) writeonly uniform highp image2D _Output;\n"
                          "void main() { imageStore(_Output, ivec2(gl_GlobalInvocationID.xy), vec4(1.0, 0.5, 0.0, "
                          "1.0)); }\n";
    ComputeProgramHandle program = Make(device, painter);
    ASSERT_NE(program, nullptr);
    // Surface 210 has a format that matches the rgba8 image in the shader. Surface 211 is RGB565,
    // which GLES does not list among its image formats, and serves as the refused case.
    RenderSurfaceBase* target = device.MakeColorSurface(210, 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* narrow = device.MakeColorSurface(211, 4, 4, 1, 1, 2, kRTFormatRGB565, 0);
    // The id is a texture here. The binding field carries the top bit on top of binding 0, unlike
    // the buffer entries in the other tests, and the cast is needed because the field is signed.
    const ComputeBufferBinding image = {210, static_cast<int32_t>(0x80000000u), -1, -1};
    const ComputeResourceBindings resources = {nullptr, 0, nullptr, 0, &image, 1};
    device.BindComputeResources(&resources);
    // With local size 1, 4 by 4 groups write each texel of the 4 by 4 surface once.
    device.RunComputeDispatch(program, 4, 4, 1);
    RenderTargetSetup setup = {};
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.cubeFace = -1;
    device.SetRenderTargets(setup);
    uint8_t pixel[4] = {};
    // Texel (3, 3) belongs to the last group in both directions. The stored 0.5 becomes 0.5 * 255
    // = 127.5, expected as 128.
    ASSERT_TRUE(device.ReadPixelsToImage(3, 3, 1, 1, pixel));
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{255, 128, 0, 255}));

    // A random-write slot holding a texture binds it as an image before a draw; a format GL
    // cannot write as an image is refused with a warning.
    struct Case
    {
        TextureID id;
        bool bound;
    };
    for (const Case& c : {Case{210, true}, Case{211, false}})
    {
        SCOPED_TRACE(c.id);
        // Empties image unit 3 first, so that a refused texture reads back as 0 and not as the
        // binding of the case before.
        GL_CALL(scope.Api(), glBindImageTexture)(3, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
        LogCapture capture;
        device.BindWritableTexture(3, c.id);
        // Applies the pending slot to GL without a draw, so the query that follows sees the
        // result.
        device.SetRandomWriteAndConstants();
        GLint name = -1;
        GL_CALL(scope.Api(), glGetIntegeri_v)(GL_IMAGE_BINDING_NAME, 3, &name);
        // GL reports its own texture name, which is looked up in the device's record because it
        // need not equal the id 210.
        EXPECT_EQ(static_cast<uint32_t>(name), c.bound ? device.TextureRecord(c.id, 2, false)->name : 0u);
        EXPECT_EQ(capture.All().find("Bad render texture format for random writes") != std::string::npos, !c.bound);
        device.UnbindWritableTargets();
    }
    // Goes back to the default surfaces before the drops, so that surface 210 is no longer the
    // current colour target when it goes away.
    setup.color[0] = device.DefaultColorSurfaceHolder();
    setup.depth = device.DefaultDepthSurfaceHolder();
    device.SetRenderTargets(setup);
    device.DropRenderSurface(target);
    device.DropRenderSurface(narrow);
    device.DeleteComputeProgram(program);
}

// Lets a dispatch write the draw arguments and then draws from them. The recorded calls show that
// the barrier was issued, and the red pixel shows that the arguments reached the draw.
TEST(GlesCompute, IndirectDrawsWaitForTheDispatchThatWroteTheirArguments)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // Arguments {count 3, instances 1, first 0, base instance 0} written by a dispatch.
    const char* arguments = "#version 310 es\n"
                            "layout(local_size_x = 1) in;\n"
                            "layout(std430, binding = 0) buffer Args { uint v[4]; } args;\n"
                            "void main() { args.v[0] = 3u; args.v[1] = 1u; args.v[2] = 0u; args.v[3] = 0u; }\n";
    ComputeProgramHandle writer = Make(device, arguments);
    ASSERT_NE(writer, nullptr);
    // Four elements of 4 bytes hold exactly the four argument words the kernel writes.
    device.MakeComputeBufferObject(5, 4, 4, 0x100);
    const ComputeBufferBinding target = {5, 0, -1, -1};
    const ComputeResourceBindings resources = {nullptr, 0, nullptr, 0, &target, 1};
    device.BindComputeResources(&resources);
    device.RunComputeDispatch(writer, 1, 1, 1);

    GpuProgramCreationRecord record;
    // The vertex shader needs no vertex buffer. Ids 0, 1 and 2 give the corners (-1, -1), (-1, 3)
    // and (3, -1), a triangle that covers the whole viewport.
    std::unique_ptr<GpuProgram> program(CreateGpuProgram(
        "!!GLES3#version 300 es\n#ifdef VERTEX\n"
        "void main() { gl_Position = vec4(vec2(gl_VertexID >> 1, gl_VertexID & 1) * 4.0 - 1.0, 0.0, 1.0); }\n"
        "#endif\n#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0, 0.0, 0.0, "
        "1.0); }\n#endif\n",
        record));
    ASSERT_TRUE(program->IsSupported());
    program->ApplyGpuProgram(*record.parameters, nullptr);
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 64, 64});
    const float blue[4] = {0, 0, 1, 1};
    // Cleared to blue, so a red pixel later can only come from the draw.
    device.ClearTarget(7, blue, 1.0f, 0);
    GL_CALL(scope.Api(), glGetError)();  // whatever earlier tests on this context left
    // Recording starts after the dispatch and the clear, so the barriers counted below belong to
    // the two draw calls.
    ShimScope shims(scope.Api());
    device.IssueProceduralDrawIndirect(kTopologyTriangles, 5, 0);
    device.IssueProceduralDrawIndirect(kTopologyTriangles, 77, 0);  // no such buffer: nothing
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<std::string> barriers;
    for (const std::string& call : s_Calls)
        if (call.rfind("glMemoryBarrier", 0) == 0)
            barriers.push_back(call);
    // One barrier for two calls: the draw with the unknown buffer 77 must not add another.
    ASSERT_EQ(barriers.size(), 1u);
    // "glMemoryBarrier " is 16 characters long, so the number starts at index 16. The bit is
    // tested with a mask because a barrier may combine several bits.
    EXPECT_NE(std::stoul(barriers[0].substr(16)) & GL_COMMAND_BARRIER_BIT, 0u);
    uint8_t pixel[4] = {};
    ASSERT_TRUE(device.ReadPixelsToImage(10, 10, 1, 1, pixel));
    EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    device.EndFrame();
    device.DropComputeBufferObject(5);
    device.DeleteComputeProgram(writer);
}

// Repeats creation under a live id with a different size, 8 elements after 4. The first buffer
// must go on serving the id.
TEST(GlesCompute, ABufferMadeTwiceKeepsItsContentsAndReturnsTheSecond)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    device.MakeComputeBufferObject(3, 4, 4, 0);
    const std::vector<uint32_t> pattern = {1, 2, 3, 4};
    device.UploadComputeBufferData(3, pattern.data(), 16);
    // Sums both groups on each call, so the count does not depend on whether the returned buffer
    // counts as free or in flight.
    const auto pooled = [] {
        return BufferManagerGLES::Get().FreeCount(kGlesUsageCompute) + BufferManagerGLES::Get().InFlightCount();
    };
    const size_t before = pooled();
    device.MakeComputeBufferObject(3, 8, 4, 0);
    EXPECT_EQ(Download(device, 3, 4), pattern);
    EXPECT_EQ(pooled(), before + 1);  // the second GL buffer went back to the pool
    device.DropComputeBufferObject(3);
}

// Resolves a program's resources into the kernel lists, then spoils the lists by hand and resolves
// again as a refresh.
TEST(GlesCompute, KernelBindingListsFollowTheProgram)
{
    DeviceScope scope(3, kComputeContextValue);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // Declares one resource of each kind and uses them all in main, since GL need not report an
    // unused one as active. Data_counter is tied to Data through its name.
    const char* kernelSource =
        "#version 310 es\nlayout(local_size_x = 1) in;\n"
        "layout(std140) uniform Params { vec4 _Scale; };\nuniform float _Gain;\nuniform highp sampler2D _Tex;\n"
        "layout(std430, binding = 1) buffer Data { uint v[]; };\n"
        "layout(binding = 0, offset = 4) uniform atomic_uint Data_counter;\n"
        "layout(rgba8, binding = 2) writeonly uniform highp image2D _Out;\n"
        "void main() { uint i = atomicCounterIncrement(Data_counter);\n"
        "  v[i] = uint(_Scale.x * _Gain + texture(_Tex, vec2(0.5)).x); imageStore(_Out, ivec2(0), vec4(1.0)); }\n";
    // Sets up the name table before the IndexOf lookups below.
    FastPropertyName::StaticInitialize();
    ComputeProgramHandle program = Make(device, kernelSource);
    ASSERT_NE(program, nullptr);
    const int params = FastPropertyName::IndexOf("Params"), gain = FastPropertyName::IndexOf("_Gain"),
              tex = FastPropertyName::IndexOf("_Tex"), data = FastPropertyName::IndexOf("Data"),
              out = FastPropertyName::IndexOf("_Out"), scale = FastPropertyName::IndexOf("_Scale");
    // A negative id would be no name at all, and the comparisons with the resolved lists would
    // then prove nothing.
    for (int id : {params, gain, tex, data, out, scale})
        ASSERT_GE(id, 0);
    ComputeKernelBindings kernel;
    ComputeConstantLayouts layouts;
    ComputeValueList values;
    // The last argument is false for the first fill and true for the refresh further down.
    device.ResolveComputeBindings(program, &kernel, &layouts, &values, false);
    ASSERT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(kernel.constantBuffers[0].nameId, params);
    ASSERT_EQ(layouts.size(), 1u);
    // The block holds a single vec4, hence 16 bytes. _Scale is therefore listed as a member of the
    // layout and not among the loose values.
    EXPECT_EQ(layouts[0].size, 16);
    ASSERT_EQ(layouts[0].members.size(), 1u);
    EXPECT_EQ(layouts[0].members[0].nameId, scale);
    ASSERT_EQ(values.size(), 6u);  // _Gain alone: six words
    EXPECT_EQ(values[0], gain);
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].nameId, tex);
    ASSERT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(kernel.samplers[0].mode, 4);
    ASSERT_EQ(kernel.buffers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].nameId, data);
    EXPECT_EQ(kernel.buffers[0].binding, 1);
    // The counter has no entry of its own: its binding 0 and offset 4 are stored with the buffer
    // it belongs to.
    EXPECT_EQ(kernel.buffers[0].counterSlot, 0);
    EXPECT_EQ(kernel.buffers[0].counterOffset, 4);
    ASSERT_EQ(kernel.images.size(), 1u);
    EXPECT_EQ(kernel.images[0].nameId, out);
    EXPECT_EQ(kernel.images[0].binding, 2);

    // A refresh keeps the lists, updates what the program says and drops what it no longer has.
    kernel.textures.push_back(ComputeKernelResource{FastPropertyName::IndexOf("_Gone"), 5});
    // Matches no sampler of the program, so the refresh has to bring the list back to one entry.
    kernel.samplers.push_back(ComputeKernelSampler{1, 5});
    // Bindings 9 here and 7 below are wrong on purpose. The refresh must restore 1 and 2 from the
    // program.
    kernel.buffers[0].binding = 9;
    kernel.images[0].binding = 7;
    device.ResolveComputeBindings(program, &kernel, &layouts, &values, true);
    ASSERT_EQ(kernel.textures.size(), 1u);
    EXPECT_EQ(kernel.textures[0].nameId, tex);
    EXPECT_EQ(kernel.samplers.size(), 1u);
    EXPECT_EQ(kernel.buffers[0].binding, 1);
    EXPECT_EQ(kernel.images[0].binding, 2);
    // A refresh must not append second copies of the constant buffer and its layout.
    EXPECT_EQ(kernel.constantBuffers.size(), 1u);
    EXPECT_EQ(layouts.size(), 1u);
    device.DeleteComputeProgram(program);
}
