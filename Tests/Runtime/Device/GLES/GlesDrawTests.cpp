/*
 * Draws through the GLES device and checks pixels, frame counters, GL state, log text and recorded
 * calls, and also covers the buffer pool, GLSL reflection and context loss. In a typical test
 * DeviceScope opens the device, ProgramScope compiles a program and fills its creation record,
 * ApplyGpuProgram takes a raw value buffer, and IssueBufferDraw runs between BeginFrame and
 * EndFrame. Helpers that own device objects are declared after the DeviceScope, so they are
 * destroyed before the device. Name table, shared pool, capability flags and s_Calls outlive
 * single steps, so tests compare differences or put back what they change.
 */
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlslProgramGLES.h"
#include "Runtime/Device/GpuProgram.h"
#include "Runtime/Device/Geometry/MeshVertexFormat.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstring>
#include <memory>
#include <set>

using namespace GlesTest;

namespace
{
const char* const kTriangleProgram = kGlesTriangleProgram;

// Owns a program together with the record its creation fills in. The record is declared first and
// so destroyed last, which keeps it alive for as long as the program exists.
struct ProgramScope
{
    explicit ProgramScope(const std::string& blob) { program.reset(CreateGpuProgram(blob, record)); }
    // An unchecked downcast, valid only when the blob produced a GLSL program.
    GlslGpuProgramGLES& Glsl() { return *static_cast<GlslGpuProgramGLES*>(program.get()); }
    GpuProgramCreationRecord record;
    std::unique_ptr<GpuProgram> program;
};

// Turns a name id from reflection back into text by setting the index directly. The name table
// must have been initialised, which the GlesDraw fixture does.
std::string NameOf(int id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}

// Returns one pixel with its bytes in R, G, B, A order. On a little-endian machine red reads as
// 0xFF0000FF and blue as 0xFFFF0000. A failed read is reported as a test failure.
uint32_t PixelAt(GfxDevice& device, int x, int y)
{
    uint32_t pixel = 0;
    EXPECT_TRUE(device.ReadPixelsToImage(x, y, 1, 1, &pixel));
    return pixel;
}

// Positions (three floats each) and 16-bit indices in device buffers, dropped with the scope.
struct IndexedMesh
{
    // The arrays are taken by reference so that sizeof gives their full size in bytes. With
    // pointers it would give the size of a pointer, and the uploads would be cut short.
    template <size_t P, size_t I>
    IndexedMesh(GfxDevice& device, const float (&positions)[P], const uint16_t (&indices)[I]) : device(device)
    {
        vertices = device.MakeVertexBuffer();
        index = device.MakeIndexBuffer();
        device.UpdateVertexBufferData(vertices, 0, 0, sizeof(positions), positions, 0);
        device.UpdateIndexBufferData(index, 0, 0, sizeof(indices), indices, 0);
        VertexChannelLayout layout = {};
        // Positions sit in stream 0 at offset 0 with three components. Three floats of 4 bytes
        // give the stride of 12 used for the stream below.
        layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
        declaration = device.FetchVertexDeclaration(layout);
        stream = VertexStreamSource{vertices, 12, 0};
    }
    // Uses the device, so a mesh must not outlive its DeviceScope. The declaration was fetched
    // from the device and is not dropped here.
    ~IndexedMesh()
    {
        device.DropIndexBuffer(index);
        device.DropVertexBuffer(vertices);
    }
    GfxDevice& device;
    VertexBuffer* vertices;
    IndexBuffer* index;
    VertexDeclaration* declaration;
    VertexStreamSource stream;
};
} // namespace

// Prepares the name table before each test, since programs and NameOf work with name ids.
class GlesDraw : public ::testing::Test
{
protected:
    void SetUp() override { FastPropertyName::StaticInitialize(); }
};

// Takes one triangle all the way from program and buffer to pixels, and checks the GL error state
// and the frame counters on the way.
TEST_F(GlesDraw, FirstTriangleReachesThePixels)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // The capability survey's probes leave an error behind; the draw itself must add none.
    GL_CALL(scope.Api(), glGetError)();
    ProgramScope program(kTriangleProgram);
    ASSERT_TRUE(program.program != nullptr);
    ASSERT_TRUE(program.program->IsSupported());
    ASSERT_NE(program.record.channels, nullptr);

    const ClipTriangle triangle = MakeClipTriangle(device);
    VertexBuffer* vertices = triangle.vertices;
    VertexDeclaration* declaration = triangle.declaration;
    // Fetching the same layout again must give the same object, so pointers can be compared to
    // tell declarations apart.
    EXPECT_EQ(device.FetchVertexDeclaration(triangle.layout), declaration);

    // The tint reaches the program through the value buffer, in parameter order.
    const GpuValueParameter* tint = nullptr;
    // Finds the tint by its name, which shows that reflection registered the uniform.
    for (const GpuValueParameter& value : program.record.parameters->Values())
        if (NameOf(value.nameId) == "_Tint")
            tint = &value;
    ASSERT_NE(tint, nullptr);
    const float values[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // The value buffer is untyped bytes. The four floats are the value of _Tint, here opaque red.
    program.program->ApplyGpuProgram(*program.record.parameters, reinterpret_cast<const uint8_t*>(values));

    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device.ClearTarget(7, blue, 1.0f, 0);
    // Taken as a copy because the counters move on with the draw. The later reading is compared
    // with this one.
    const GfxDeviceStats before = device.GetFrameStats();
    const VertexStreamSource stream = {vertices, 12, 0};
    // There is no index buffer, so the index count stays 0 and the 3 near the end gives the number
    // of vertices.
    const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
    device.IssueBufferDraw(nullptr, &stream, 1, &range, 1, declaration, *program.record.channels);
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    device.EndFrame();

    const GfxDeviceStats& after = device.GetFrameStats();
    EXPECT_EQ(after.drawCalls - before.drawCalls, 1);
    EXPECT_EQ(after.drawnPrimitives - before.drawnPrimitives, 1);
    EXPECT_EQ(after.batches - before.batches, 1);
    // Pixel (10, 10) lies inside the triangle near the lower-left corner. Pixel (630, 470), near
    // the opposite corner, lies outside and must keep the clear colour.
    EXPECT_EQ(PixelAt(device, 10, 10), 0xFF0000FFu);  // red, as bytes R G B A
    EXPECT_EQ(PixelAt(device, 630, 470), 0xFFFF0000u); // the clear colour
    device.DropVertexBuffer(vertices);
}

// Vertex formats outlive devices; a declaration they cached from a device that is gone must not
// be handed to the next one.
TEST_F(GlesDraw, ANewDeviceGetsItsOwnDeclarationsForSharedVertexFormats)
{
    MeshVertexFormat* format = MeshVertexFormatManager::Instance().GetFormatForMask(kChannelMaskVertex | kChannelMaskColor);
    // The DeviceScope lives inside the loop, so the first device is gone before the second round
    // asks the same format object for a declaration.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        const auto* declaration = static_cast<const VertexDeclarationGLES*>(format->GetVertexDeclaration(kChannelMaskVertex | kChannelMaskColor));
        ASSERT_NE(declaration, nullptr);
        EXPECT_EQ(declaration->layout.channels[kVertexChannelVertex], (ChannelInfo{0, 0, kChannelFormatFloat, 3}));
        // The device at hand must return this very pointer for the layout. A declaration left from
        // the earlier device would not be the one it hands out.
        EXPECT_EQ(scope.Device().FetchVertexDeclaration(declaration->layout), declaration);
    }
    // Runs after both devices are gone, so later tests do not inherit a format that went through
    // this one.
    MeshVertexFormatManager::Destroy();
}

// Checks the primitive count a draw returns for several topologies, then that a draw without a
// declaration leaves the counters alone.
TEST_F(GlesDraw, IndexedRangesCountPrimitivesAndMarkBuffersRendered)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();
    ProgramScope program(kTriangleProgram);
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    IndexedMesh mesh(device, positions, indices);
    IndexBuffer* index = mesh.index;
    const VertexStreamSource& stream = mesh.stream;
    struct Case
    {
        int topology, indexCount, primitives;
    };
    // A strip of 2 indices is no primitive; quads count two triangles per four indices.
    const Case cases[] = {{kTopologyTriangles, 6, 2}, {kTopologyTriangleStrip, 2, 0}, {kTopologyLines, 6, 3},
                          {kTopologyLineStrip, 6, 5}, {kTopologyPoints, 6, 6}};
    // Six indices make 6 / 3 = 2 triangles, 6 / 2 = 3 lines, 6 - 1 = 5 line-strip segments or 6
    // points. A triangle strip needs three indices for its first triangle, so two give 0 and not a
    // negative count.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.topology);
        const DrawRange range = {c.topology, 0, static_cast<uint32_t>(c.indexCount), 0, 0, 4, 1};
        const GfxDrawStats stats =
            device.IssueBufferDraw(index, &stream, 1, &range, 1, mesh.declaration, *program.record.channels);
        EXPECT_EQ(stats.primitives, c.primitives);
    }
    // A draw without a declaration does nothing.
    const DrawRange range = {kTopologyTriangles, 0, 6, 0, 0, 4, 1};
    // Read after the loop, so the comparison covers only the draw without a declaration.
    const int calls = device.GetFrameStats().drawCalls;
    device.IssueBufferDraw(index, &stream, 1, &range, 1, nullptr, *program.record.channels);
    EXPECT_EQ(device.GetFrameStats().drawCalls, calls);
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
}

// Covers reuse by size, the wait for buffers in flight, the removal of idle buffers and an invalid
// usage. The pools are local objects, so frame numbers and counts start fresh in each block and
// nothing from the shared pool mixes in.
TEST_F(GlesDraw, BufferPoolReusesAgesAndCollects)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    {
        // Reuse only below twice the request; the reused buffer keeps its size.
        struct Case
        {
            int freeSize;
            bool reused;
        };
        // The request below is for 1000 bytes. 1999 is under the limit of 2000 and is reused, 2000
        // is no longer below it, and 999 is too small to serve the request.
        for (const Case& c : {Case{1999, true}, Case{2000, false}, Case{999, false}})
        {
            SCOPED_TRACE(c.freeSize);
            BufferManagerGLES pool;
            DataBufferGLES* free = pool.Acquire(c.freeSize, kGlesUsageDynamicVertex);
            // Four frames take the buffer past the in-flight wait, so its release puts it straight
            // on the free list, as the assertion after it requires.
            for (int i = 0; i < 4; ++i)
                pool.AdvanceFrame();
            pool.Release(free);
            ASSERT_EQ(pool.FreeCount(kGlesUsageDynamicVertex), 1u);
            DataBufferGLES* taken = pool.Acquire(1000, kGlesUsageDynamicVertex);
            EXPECT_EQ(taken == free, c.reused);
            // A reused buffer reports its own size, up to 1999 here, and not the 1000 asked for.
            // Callers must not take Size as the size of their request.
            EXPECT_EQ(taken->Size(), c.reused ? c.freeSize : 1000);
            // Another usage never shares.
            EXPECT_EQ(pool.FreeCount(kGlesUsageStaticVertex), 0u);
            pool.Release(taken);
        }
    }
    {
        // Released in its draw frame: in flight until the frame has advanced by 4.
        BufferManagerGLES pool;
        DataBufferGLES* buffer = pool.Acquire(64, kGlesUsageDynamicIndex);
        // Marks the buffer as used by a draw in the current frame, which is what keeps it from
        // being handed out after the release.
        buffer->MarkRendered();
        pool.Release(buffer);
        // The check comes before the advance, so the buffer is seen as not free after 0, 1, 2 and
        // 3 frames. The fourth advance then frees it.
        for (int frame = 1; frame <= 4; ++frame)
        {
            EXPECT_EQ(pool.FreeCount(kGlesUsageDynamicIndex), 0u) << frame;
            pool.AdvanceFrame();
        }
        EXPECT_EQ(pool.FreeCount(kGlesUsageDynamicIndex), 1u);
        EXPECT_EQ(pool.InFlightCount(), 0u);
    }
    {
        // At frame 50, 60,000 bytes (penalty 10) idle 49 frames go; idle 48 frames stay.
        BufferManagerGLES pool;
        pool.AdvanceFrame();
        // Acquired and marked at frame 1, while the second buffer follows at frame 2. At frame 50
        // they have been idle for 49 and 48 frames, one on each side of the limit.
        DataBufferGLES* older = pool.Acquire(60000, kGlesUsageConstant);
        older->MarkRendered();
        pool.AdvanceFrame();
        DataBufferGLES* newer = pool.Acquire(60000, kGlesUsageConstant);
        newer->MarkRendered();
        pool.Release(older);
        pool.Release(newer);
        // Stops one frame early: at frame 49 the idle times are 48 and 47, so both buffers must
        // still be there.
        while (pool.Frame() < 49)
            pool.AdvanceFrame();
        EXPECT_EQ(pool.FreeCount(kGlesUsageConstant), 2u);
        pool.AdvanceFrame();
        ASSERT_EQ(pool.Frame(), 50u);
        ASSERT_EQ(pool.FreeCount(kGlesUsageConstant), 1u);
        // Getting the same pointer back proves that the survivor is the buffer used last.
        EXPECT_EQ(pool.Acquire(60000, kGlesUsageConstant), newer);
        pool.Release(newer);
    }
    {
        LogCapture capture;
        BufferManagerGLES pool;
        // An unknown usage is logged, yet a buffer still comes back and has to be released like
        // any other.
        DataBufferGLES* invalid = pool.Acquire(16, 9);
        EXPECT_NE(capture.All().find("ERROR: Invalid DataBufferGLES usage: 9"), std::string::npos);
        // Both lookups have an answer for unknown usages: the hint falls back to dynamic draw, and
        // the target gives a marker value.
        EXPECT_EQ(GlesBufferUsageHint(9), static_cast<uint32_t>(GL_DYNAMIC_DRAW));
        EXPECT_EQ(GlesBufferUpdateTarget(9), static_cast<int>(0xDEADDEAD));
        pool.Release(invalid);
    }
}

// Checks what happens to the GL storage when a buffer that a draw may still read gets new
// contents, and then that partial writes land at their offset.
TEST_F(GlesDraw, DynamicUpdatesNeverWriteABufferInFlight)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesApi& api = scope.Api();
    // This is the shared pool the device draws from, so the in-flight count is compared with a
    // reading taken just before the update.
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    // New contents for the whole of a buffer in flight: the same size takes new storage under the
    // buffer's name and holds no second buffer; another size takes another buffer and leaves the
    // first in flight. Either way the new bytes are what the buffer holds.
    struct Case
    {
        const char* name;
        size_t size;
        bool keepsBuffer;
    };
    for (const Case& c : {Case{"same size", 64, true}, Case{"larger", 96, false}})
    {
        SCOPED_TRACE(c.name);
        VertexBuffer* buffer = device.MakeVertexBuffer();
        // The old bytes run from 0x00 to 0x3F and the new ones from 0x80 to 0xDF. They have no
        // value in common, so stale contents cannot pass the comparison.
        uint8_t before[64], after[96];
        for (size_t i = 0; i < sizeof(before); ++i)
            before[i] = uint8_t(i);
        for (size_t i = 0; i < sizeof(after); ++i)
            after[i] = uint8_t(0x80 + i);
        device.UpdateVertexBufferData(buffer, 1, 0, sizeof(before), before, 0);
        DataBufferGLES* first = static_cast<VertexBufferGLES*>(buffer)->Data();
        // Stands in for a draw: from here on the buffer counts as in flight.
        first->MarkRendered();
        const size_t inFlight = pool.InFlightCount();
        device.UpdateVertexBufferData(buffer, 1, 0, c.size, after, 0);
        const DataBufferGLES* now = static_cast<VertexBufferGLES*>(buffer)->Data();
        EXPECT_EQ(now == first, c.keepsBuffer);
        // With 64 bytes the buffer is kept and the count stays. With 96 bytes a second buffer
        // takes over and the first joins those in flight, hence one more.
        EXPECT_EQ(pool.InFlightCount(), inFlight + (c.keepsBuffer ? 0u : 1u));
        EXPECT_EQ(now->Usage(), kGlesUsageDynamicVertex);
        // Maps the GL buffer to look at its real contents, since a copy kept on the CPU side could
        // hide a missing upload. It must be unmapped again before the buffer is dropped.
        const uint8_t* held =
            static_cast<const uint8_t*>(api.MapBufferRange(now->Name(), kGlesBufferArray, 0, c.size, GL_MAP_READ_BIT));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(std::memcmp(held, after, c.size), 0);
        api.UnmapBuffer(now->Name(), kGlesBufferArray);
        device.DropVertexBuffer(buffer);
    }

    VertexBuffer* vertices = device.MakeVertexBuffer();
    // Starts from zeros, so the values from 0xA0 upward found later must come from the write.
    const uint8_t bytes[64] = {};
    device.UpdateVertexBufferData(vertices, 1, 0, sizeof(bytes), bytes, 0);

    // Writes through the shadow land at their offset: size 0 means the whole buffer.
    uint8_t* write = static_cast<uint8_t*>(device.BeginWriteVertices(vertices, 16, 0));
    ASSERT_NE(write, nullptr);
    for (int i = 0; i < 8; ++i)
        write[i] = static_cast<uint8_t>(0xA0 + i);
    // The 8 is the number of bytes actually written. Starting at offset 16, they are bytes 16 to
    // 23 of the buffer, which is the range mapped next.
    device.FinishWriteVertices(vertices, 8);
    const DataBufferGLES* data = static_cast<VertexBufferGLES*>(vertices)->Data();
    const uint8_t* mapped = static_cast<const uint8_t*>(api.MapBufferRange(data->Name(), kGlesBufferArray, 16, 8, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 0xA0);
    EXPECT_EQ(mapped[7], 0xA7);
    api.UnmapBuffer(data->Name(), kGlesBufferArray);
    device.DropVertexBuffer(vertices);
}

// Compiles one program with awkward declarations and checks attribute locations, array limits and
// the handling of a shadow sampler.
TEST_F(GlesDraw, GlslAttributesAndUniformsAreReflected)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    // Must exist before the program is created, because the warning about the array size is logged
    // during creation.
    LogCapture capture;
    // The comments inside this source are part of the test. Attribute names are looked for in the
    // text, so the second TANGENT after the declaration is what gets the tangent a slot.
    ProgramScope program("!!GLES3#version 300 es\n"
                         "#ifdef VERTEX\n"
                         "in highp vec4 _glesVertex;\n"
                         "in highp vec4 _glesColor;\n"
                         "// in_COLOR0 binds to the same location\n"
                         "in highp vec4 in_TANGENT0; // TANGENT\n"
                         "in highp vec4 in_TEXCOORD4;\n"
                         "in highp vec4 in_TEXCOORD5;\n"
                         "out highp vec4 v;\n"
                         "void main() { v = _glesColor + in_TANGENT0 + in_TEXCOORD4 + in_TEXCOORD5;"
                         " gl_Position = _glesVertex; }\n"
                         "#endif\n"
                         "#ifdef FRAGMENT\n"
                         "precision mediump float;\n"
                         "uniform vec4 big[120];\n"
                         "uniform mediump sampler2DShadow hlslcc_zcmp_Shadow;\n"
                         "in highp vec4 v;\n"
                         "out vec4 color;\n"
                         "void main() { color = v + big[int(v.x)] + texture(hlslcc_zcmp_Shadow, v.xyz); }\n"
                         "#endif\n");
    ASSERT_TRUE(program.program->IsSupported()) << capture.All();
    GlesApi& api = scope.Api();
    // The GL name lets the test ask the linked program itself for the locations.
    const uint32_t name = program.Glsl().ProgramName();
    struct Attribute
    {
        const char* name;
        int location;
    };
    // Both colour names bind location 1 (Mesa refuses two active inputs there); texcoords 4 and 5 take slots 8 and 9 (locations 7, 8),
    // so the tangent seen twice goes to the next free slot from 6 upward: 6 at location 5.
    for (const Attribute& a : {Attribute{"_glesVertex", 0}, Attribute{"_glesColor", 1},
                               Attribute{"in_TEXCOORD4", 7}, Attribute{"in_TANGENT0", 5}})
        EXPECT_EQ(GL_CALL(api, glGetAttribLocation)(name, a.name), a.location) << a.name;
    // Slot and location differ by one here: the tangent sits in slot 6 and was found at location 5
    // above.
    EXPECT_EQ(program.record.channels->channelForSlot[6], kVertexChannelTangent);

    EXPECT_NE(capture.All().find("GLSL: array sizes larger than 99 not supported"), std::string::npos);
    std::set<std::string> values;
    for (const GpuValueParameter& value : program.record.parameters->Values())
        values.insert(NameOf(value.nameId));
    // The array has 120 elements but 99 are registered, big0 to big98. The first one past the
    // limit, big99, must be missing.
    EXPECT_TRUE(values.count("big0") && values.count("big98"));
    EXPECT_FALSE(values.count("big99"));
    ASSERT_EQ(program.record.parameters->Textures().size(), 1u);
    // The hlslcc_zcmp_ prefix is removed, so the texture is registered under _Shadow.
    EXPECT_EQ(NameOf(program.record.parameters->Textures()[0].nameId), "_Shadow");
    EXPECT_EQ(program.record.parameters->Textures()[0].dimension, 2);
}

// Calls the attribute binder directly with a mask that is already partly filled, to see which slot
// the tangent takes.
TEST(GlslSources, TangentSlotSkipsTakenSlots)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    ChannelBindingMask mask = {};
    mask.Reset();
    // With slots 6 and 7 taken, the search that starts at 6 must end at 8.
    mask.Add(kVertexChannelTexCoord2, 6);
    mask.Add(kVertexChannelTexCoord3, 7);
    // A program without shaders is enough, because GL accepts attribute bindings before anything
    // is attached or linked.
    const uint32_t program = GL_CALL(api, glCreateProgram)();
    BindGlslAttributes(api, "in vec4 in_TANGENT0; TANGENT", program, mask);
    EXPECT_EQ(mask.channelForSlot[8], kVertexChannelTangent);
    ChannelBindingMask once = {};
    once.Reset();
    // The word occurs once here, where the first source has it twice, so the tangent must not be
    // added to the mask.
    BindGlslAttributes(api, "in vec4 _glesTANGENT;", program, once);
    EXPECT_EQ(once.channelMask & (1u << kVertexChannelTangent), 0u);
    GL_CALL(api, glDeleteProgram)(program);
}

// Works on text alone and therefore needs no device.
TEST(GlslSources, Level1FragmentPrecision)
{
    struct Case
    {
        const char* source;
        int level;
        bool highp;
        const char* expected;
    };
    const Case cases[] = {
        {"#version 100\n#extension GL_OES_x : enable\nprecision mediump float;\nvoid main(){}", 1, false,
         "#version 100\n#extension GL_OES_x : enable\nprecision mediump float;\nprecision mediump float;\nvoid main(){}"},
        {"  \n#version 100\nprecision highp float;\n", 1, true,
         "  \n#version 100\nprecision highp float;\nprecision highp float;\n"},
        // No float precision declared: nothing is inserted.
        {"#version 100\nvoid main(){}", 1, false, "#version 100\nvoid main(){}"},
        // Other levels keep the source.
        {"#version 300 es\nprecision mediump float;\n", 2, false, "#version 300 es\nprecision mediump float;\n"},
    };
    // The whole text is compared, so the declaration already there, extension lines and leading
    // blanks must survive. The highp flag chooses the qualifier of the inserted line: false gives
    // mediump in the first case, true gives highp in the second.
    for (const Case& c : cases)
        EXPECT_EQ(FitGlslFragmentSource(c.source, c.level, c.highp), c.expected) << c.source;
}

// Maps texcoord 0 to slot 3 and expects a single warning in place of a binding.
TEST_F(GlesDraw, SlotThreeWarnsAndBindsNothing)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const float data[12] = {};
    VertexBuffer* vertices = device.MakeVertexBuffer();
    device.UpdateVertexBufferData(vertices, 0, 0, sizeof(data), data, 0);
    VertexChannelLayout layout = {};
    layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
    layout.channels[kVertexChannelTexCoord0] = ChannelInfo{0, 0, 0, 2};
    ChannelBindingMask mask = {};
    mask.Reset();
    mask.Add(kVertexChannelVertex, 0);
    mask.Add(kVertexChannelTexCoord0, 3);
    const VertexStreamSource stream = {vertices, 12, 0};
    LogCapture capture;
    // Called without a draw, so the captured log contains what attribute binding alone reports.
    device.BindVertexAttributes(mask, device.FetchVertexDeclaration(layout), &stream, 0, 1, 0);
    // Compares the complete log: the vertex channel in slot 0 must stay silent, and the warning
    // may appear only once.
    EXPECT_EQ(capture.All(), "Warning: unspecified texcoord bound\n");
    device.DropVertexBuffer(vertices);
}

namespace
{
// Locations of the matrix uploads in call order, filled by the function below and emptied by the
// test before each measured step.
std::vector<GLint> s_MatrixUploads;
void* s_RealUniformMatrix4fv = nullptr;
// Notes the location and passes the call on, so GL still receives the matrix. The real entry point
// must be stored before this function is put in its place, or the call would go through a null
// pointer.
void CountingUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    s_MatrixUploads.push_back(location);
    reinterpret_cast<decltype(&glUniformMatrix4fv)>(s_RealUniformMatrix4fv)(location, count, transpose, value);
}
} // namespace

// Loads one matrix at a time and checks which per-draw uniforms are sent again, and in which
// order.
TEST_F(GlesDraw, PerDrawMatricesFollowWhatChanged)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // The shader uses the three matrices in its output, so that GL keeps them active and gives
    // them locations.
    ProgramScope program("!!GLES3#version 300 es\n#ifdef VERTEX\n"
                         "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 glstate_matrix_modelview0;\n"
                         "uniform highp mat4 _Object2World;\nin highp vec4 in_POSITION0;\n"
                         "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0 + "
                         "glstate_matrix_modelview0 * in_POSITION0 + _Object2World * in_POSITION0; }\n#endif\n"
                         "#ifdef FRAGMENT\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n"
                         "#endif\n");
    ASSERT_TRUE(program.program->IsSupported());
    const GpuProgramParameters& parameters = *program.record.parameters;
    // Index 0 is the model-view-projection matrix, 1 the model-view matrix and 2 object-to-world.
    const GLint mvp = parameters.PerDrawLocation(0), modelView = parameters.PerDrawLocation(1),
                object = parameters.PerDrawLocation(2);
    ASSERT_GE(mvp, 0);
    ASSERT_GE(modelView, 0);
    ASSERT_GE(object, 0);
    GlesApi& api = scope.Api();
    // Saved first because the replacement calls through it. From here to the end no ASSERT is
    // used: it would leave the test early with the replacement still in the table.
    s_RealUniformMatrix4fv = api.entryPoints[kGles_glUniformMatrix4fv];
    api.entryPoints[kGles_glUniformMatrix4fv] = reinterpret_cast<void*>(&CountingUniformMatrix4fv);
    program.program->ApplyGpuProgram(parameters, nullptr);
    // Sends what the new program has pending, so the cases below start from uniforms that are up
    // to date.
    device.SetRandomWriteAndConstants();

    Matrix4x4f m;
    m.MakeIdentity();
    // Element 12 is the x translation, which makes the matrix differ from the identity.
    m[12] = 0.5f;
    struct Case
    {
        const char* change;
        std::vector<GLint> uploads;
    };
    // A new camera resets the object matrix too, so it sends object-to-world as well.
    const Case cases[] = {{"projection", {mvp}}, {"camera", {mvp, modelView, object}},
                          {"object", {mvp, modelView, object}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        if (std::string(c.change) == "projection")
            device.LoadProjMatrix(m);
        else if (std::string(c.change) == "camera")
            device.LoadCameraMatrix(m);
        else
            device.LoadObjectMatrix(m);
        // Whatever the previous draw left pending is sent first.
        s_MatrixUploads.clear();
        device.SetRandomWriteAndConstants();
        EXPECT_EQ(s_MatrixUploads, c.uploads);
        // Clears whatever is still marked as changed, so that the next case shows only its own
        // change.
        device.State().transformDirty = 0;
    }
    api.entryPoints[kGles_glUniformMatrix4fv] = s_RealUniformMatrix4fv;
}

// Feeds a program whose matrix and colours live in uniform blocks, then checks the reflection and
// the drawn pixels.
TEST_F(GlesDraw, UniformBlocksCarryValuesAndPerDrawMatrices)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GL_CALL(scope.Api(), glGetError)();
    ProgramScope program("!!GLES3#version 300 es\n#ifdef VERTEX\n"
                         "layout(std140) uniform PerDraw { highp mat4 glstate_matrix_mvp; };\n"
                         "in highp vec4 in_POSITION0;\n"
                         "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n"
                         "#ifdef FRAGMENT\nprecision mediump float;\n"
                         "layout(std140) uniform Props { vec4 _Pad; vec4 _Tint; };\n"
                         "uniform sampler2D _MainTex;\nout vec4 color;\n"
                         "void main() { color = _Tint * texture(_MainTex, vec2(0.5)) + _Pad; }\n#endif\n");
    ASSERT_TRUE(program.program->IsSupported());
    const GpuProgramParameters& parameters = *program.record.parameters;
    ASSERT_EQ(parameters.ConstantBlocks().size(), 2u);
    std::set<std::string> blocks;
    // firstInt holds the name id of the block and tenthInt its size in bytes: one mat4 gives 64,
    // two vec4 give 32.
    for (const GpuConstantBlock& block : parameters.ConstantBlocks())
        blocks.insert(NameOf(block.firstInt) + ":" + std::to_string(block.tenthInt));
    EXPECT_EQ(blocks, (std::set<std::string>{"PerDraw:64", "Props:32"}));
    // The MVP lives in a block: its location is its offset and its key names the block.
    EXPECT_EQ(parameters.PerDrawLocation(0), 0);
    EXPECT_NE(parameters.PerDrawBlockKey(0), 0);
    // Every uniform here is a block member or a sampler, so no loose values may be left over.
    EXPECT_TRUE(parameters.Values().empty());
    ASSERT_EQ(parameters.Textures().size(), 1u);

    // The value buffer: the block values (in parameter order), then the texture binding.
    const uint8_t white[4 * 4] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // A white 2 by 2 texture, 16 bytes of RGBA, leaves the tint unchanged when multiplied. A
    // missing texture binding would therefore show up in the colour.
    device.UploadTexture2DLevels(190, 2, white, sizeof(white), 2, 2, kTexFormatRGBA32, 1, 0, 0, 0);
    std::vector<uint8_t> buffer;
    // Follows the order of the reflected blocks and their values, because the buffer carries no
    // names and is read by position alone.
    for (const GpuConstantBlock& block : parameters.ConstantBlocks())
        for (const GpuValueParameter& value : block.values)
        {
            const float tint[4] = {0, 1, 0, 1}, pad[4] = {0, 0, 0, 0};
            // The zero padding is added in the shader and changes nothing, unless it is mixed up
            // with the tint.
            const float* v = NameOf(value.nameId) == "_Tint" ? tint : pad;
            buffer.insert(buffer.end(), reinterpret_cast<const uint8_t*>(v), reinterpret_cast<const uint8_t*>(v) + 16);
        }
    // The texture binding comes after the block values and names the texture by its device id 190.
    const TextureBindingRecord texture = {parameters.Textures()[0].index, -1, 190};
    buffer.insert(buffer.end(), reinterpret_cast<const uint8_t*>(&texture),
                  reinterpret_cast<const uint8_t*>(&texture) + sizeof(texture));
    program.program->ApplyGpuProgram(parameters, buffer.data());

    // The MVP moves the lower-left triangle right by half the screen.
    Matrix4x4f identity, shift;
    identity.MakeIdentity();
    shift.MakeIdentity();
    // Clip space is 2 units wide, so a shift by 1 moves the triangle by 320 of the 640 pixels. Its
    // left edge goes from x = 0 to x = 320, which is why pixel 330 is covered and pixel 10 is not.
    shift[12] = 1.0f;
    device.LoadProjMatrix(shift);
    device.LoadCameraMatrix(identity);
    const float positions[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
    VertexBuffer* vertices = device.MakeVertexBuffer();
    device.UpdateVertexBufferData(vertices, 0, 0, sizeof(positions), positions, 0);
    VertexChannelLayout layout = {};
    layout.channels[kVertexChannelVertex] = ChannelInfo{0, 0, 0, 3};
    device.BeginFrame();
    device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
    const float blue[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    device.ClearTarget(7, blue, 1.0f, 0);
    const VertexStreamSource stream = {vertices, 12, 0};
    const DrawRange range = {kTopologyTriangles, 0, 0, 0, 0, 3, 1};
    device.IssueBufferDraw(nullptr, &stream, 1, &range, 1, device.FetchVertexDeclaration(layout),
                           *program.record.channels);
    EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    device.EndFrame();
    EXPECT_EQ(PixelAt(device, 330, 10), 0xFF00FF00u);  // green from the block, through the white texture
    EXPECT_EQ(PixelAt(device, 10, 10), 0xFFFF0000u);   // moved away: the clear colour
    device.DropVertexBuffer(vertices);
    device.DropTexture(190);
}

// Checks how storage blocks, their counters and images are reflected, then that binding a writable
// buffer or an image value reaches the right GL binding point.
TEST_F(GlesDraw, StorageBlocksCountersAndImagesAreReflected)
{
    DeviceScope scope(3, 4);  // ES 3.1
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasComputeShaders);
    // _Data has a counter named after it and _Plain has none, so both kinds of block can be
    // compared.
    ProgramScope program("!!GLES31#version 310 es\n#ifdef VERTEX\n"
                         "in highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n"
                         "#ifdef FRAGMENT\nprecision highp float;\n"
                         "layout(std430, binding = 2) buffer _Data { uint values[]; };\n"
                         "layout(binding = 1, offset = 4) uniform atomic_uint _Data_counter;\n"
                         "layout(std430, binding = 5) buffer _Plain { uint plain[]; };\n"
                         "layout(rgba8, binding = 3) writeonly uniform highp image2D _Output;\n"
                         "out vec4 c;\n"
                         "void main() { uint i = atomicCounterIncrement(_Data_counter); values[i] = plain[i];\n"
                         "  imageStore(_Output, ivec2(0), vec4(1.0)); c = vec4(1.0); }\n#endif\n");
    ASSERT_TRUE(program.program->IsSupported());
    const std::vector<GpuBufferParameter>& buffers = program.record.parameters->Buffers();
    // The list is indexed by binding point, so a block at binding 5 needs at least six entries.
    ASSERT_GE(buffers.size(), 6u);
    EXPECT_EQ(NameOf(buffers[2].nameId), "_Data");
    EXPECT_EQ(buffers[2].a, 1);  // its counter's binding and offset
    EXPECT_EQ(buffers[2].b, 4);
    EXPECT_EQ(NameOf(buffers[5].nameId), "_Plain");
    // -1 marks a block without a counter.
    EXPECT_EQ(buffers[5].a, -1);
    const std::vector<GpuImageParameter>& images = program.record.parameters->Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(NameOf(images[0].nameId), "_Output");
    EXPECT_EQ(images[0].unit, 3);
    // The counter is not registered as a value of its own.
    for (const GpuValueParameter& value : program.record.parameters->Values())
        EXPECT_EQ(NameOf(value.nameId).find("_counter"), std::string::npos);

    // A buffer bound as random-write target at the block's binding brings its counter along.
    GfxDeviceGLES& device = scope.Device();
    // Buffer 9 is bound to slot 2 below, the binding of _Data, so the counter at binding 1 has to
    // follow.
    device.MakeComputeBufferObject(9, 16, 4, 0);
    program.program->ApplyGpuProgram(*program.record.parameters, nullptr);
    device.BindWritableBuffer(2, 9);
    // Recording starts after the program was applied, so the calls searched below come from
    // applying the random-write slots.
    ShimScope shims(scope.Api());
    device.SetRandomWriteAndConstants();
    bool counterBound = false;
    // Looks for a call that begins with the atomic counter target and index 1. The space after the
    // 1 keeps an index such as 10 from matching.
    for (const std::string& call : s_Calls)
        counterBound = counterBound || call.rfind("glBindBufferBase " + std::to_string(GL_ATOMIC_COUNTER_BUFFER) +
                                                      " 1 ",
                                                  0) == 0;
    EXPECT_TRUE(counterBound);
    device.UnbindWritableTargets();
    device.DropComputeBufferObject(9);

    // The image's texture id in the values binds that render texture at the image's unit; 0 binds
    // nothing.
    RenderSurfaceBase* target = device.MakeColorSurface(230, 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    const GlesTextureRecord* record = device.TextureRecord(230, 2, false);
    ASSERT_NE(record, nullptr);
    struct Case
    {
        TextureID texture;
        GLint bound;
    };
    // The expected value is the GL texture name from the device's record, not the id 230.
    const Case cases[] = {{0, 0}, {230, static_cast<GLint>(record->name)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.texture);
        // Clears unit 3 directly in GL, so the case with texture 0 cannot pass or fail on a
        // binding left from before.
        GL_CALL(scope.Api(), glBindImageTexture)(3, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
        std::vector<uint8_t> values(static_cast<size_t>(program.record.parameters->ValuesSize()), 0);
        // The image's texture id is the last 4 bytes of the value buffer. The rest stays zero.
        std::memcpy(values.data() + values.size() - 4, &c.texture, 4);
        program.program->ApplyGpuProgram(*program.record.parameters, values.data());
        GLint bound = -1;
        glGetIntegeri_v(GL_IMAGE_BINDING_NAME, 3, &bound);
        EXPECT_EQ(bound, c.bound);
    }
    device.DropRenderSurface(target);
}

// Draws two ranges that share three indices and differ in their base vertex, once with base-vertex
// draws available and once without.
TEST_F(GlesDraw, RangesWithTheirOwnBaseVertexDrawTheirOwnVertices)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesCaps& gles = GetGraphicsCaps().gles;
    ProgramScope program(kTriangleProgram);
    const float red[4] = {1, 0, 0, 1};
    program.program->ApplyGpuProgram(*program.record.parameters, reinterpret_cast<const uint8_t*>(red));
    // Two clockwise triangles, lower-left and upper-right, drawn from one index list by base vertex.
    const float positions[] = {-1, -1, 0, -1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    const uint16_t indices[] = {0, 1, 2};
    IndexedMesh mesh(device, positions, indices);
    // The second range has base vertex 3, so indices 0, 1 and 2 fetch vertices 3, 4 and 5.
    const DrawRange ranges[2] = {{kTopologyTriangles, 0, 3, 0, 0, 3, 1}, {kTopologyTriangles, 0, 3, 3, 3, 3, 1}};
    for (bool baseVertexDraws : {true, false})
    {
        SCOPED_TRACE(baseVertexDraws);
        // Switching the capability off makes the device use its other path, which must give the
        // same picture.
        gles.hasBaseVertex = baseVertexDraws;
        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
        const float blue[4] = {0, 0, 1, 1};
        device.ClearTarget(7, blue, 1.0f, 0);
        device.IssueBufferDraw(mesh.index, &mesh.stream, 1, ranges, 2, mesh.declaration, *program.record.channels);
        // (40, 40) lies in the lower-left triangle, which spans 320 by 240 pixels from the corner.
        // (360, 280) is the same point measured from (320, 240), where the second triangle starts.
        // If the base vertex were ignored, it would stay blue.
        EXPECT_EQ(PixelAt(device, 40, 40), 0xFF0000FFu);
        EXPECT_EQ(PixelAt(device, 360, 280), 0xFF0000FFu);  // the second range's own triangle
        device.EndFrame();
    }
    // The flag belongs to the global capabilities, so it is switched on again for whatever runs
    // next.
    gles.hasBaseVertex = true;
}

// Covers the one value that looks the same as an untouched uniform cache.
TEST_F(GlesDraw, AnAllOnesValueReachesAFreshUniform)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    ProgramScope program(kTriangleProgram);
    GlslGpuProgramGLES& glsl = program.Glsl();
    program.program->ApplyGpuProgram(*program.record.parameters, nullptr);
    const GpuValueParameter& tint = program.record.parameters->Values()[0];
    // The cache starts with every byte 0xFF: the same bits must still be sent the first time.
    float allOnes[4];
    std::memset(allOnes, 0xFF, sizeof(allOnes));
    // Returns true when the value is sent. The identical second call must return false, now that
    // the cache really holds these bits.
    EXPECT_TRUE(SetCachedUniform(scope.Api(), glsl.Cache(), false, tint.index, 4, allOnes));
    EXPECT_FALSE(SetCachedUniform(scope.Api(), glsl.Cache(), false, tint.index, 4, allOnes));
    float sent[4] = {};
    glGetUniformfv(glsl.ProgramName(), tint.index, sent);  // the test reads GL directly
    // A float with all bits set is NaN, while a uniform that was never set reads 0. NaN therefore
    // proves that the upload reached GL.
    EXPECT_TRUE(std::isnan(sent[0]));
}

// Follows three buffers through a simulated loss: one stays held, one is returned after the loss
// and one was already back in the pool.
TEST_F(GlesDraw, AContextLossDropsPooledBuffersWithoutDeletingTheirNames)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    BufferManagerGLES& pool = BufferManagerGLES::Get();
    const std::vector<uint8_t> before(64, 0x11), after(64, 0x22);
    DataBufferGLES* held = pool.Acquire(64, kGlesUsageOther);
    held->Upload(0, 64, before.data());
    DataBufferGLES* returned = pool.Acquire(64, kGlesUsageOther);
    returned->Upload(0, 64, before.data());
    DataBufferGLES* idle = pool.Acquire(64, kGlesUsageOther);
    idle->Upload(0, 64, before.data());
    // Goes back to the pool before the loss, unlike the other two.
    idle->Release();
    ASSERT_NE(held->Name(), 0u);
    {
        // Names of a lost context are never deleted: in a new context they may be someone else's.
        ShimScope shims(api);
        // Passing true tells the pool that the context is lost: it forgets its buffers without
        // calling glDeleteBuffers.
        pool.DeleteAll(true);
        returned->Release();
        // This is the ordinary cleanup, which may delete names. The buffer returned after the loss
        // must not bring its old name into it.
        pool.DeleteAll();
        EXPECT_EQ(std::count_if(s_Calls.begin(), s_Calls.end(),
                                [](const std::string& call) { return call.rfind("glDeleteBuffers", 0) == 0; }),
                  0);
    }
    EXPECT_EQ(pool.FreeCount(kGlesUsageOther) + pool.InFlightCount(), 0u);
    // A buffer still held forgets its name and makes new storage at its next use.
    EXPECT_EQ(held->Name(), 0u);
    // The wrapper is still usable after the loss. New bytes of 0x22 are sent, so the 0x11 from
    // before cannot pass for them.
    held->Upload(0, 64, after.data());
    ASSERT_NE(held->Name(), 0u);
    std::vector<uint8_t> read(64, 0);
    // If mapping fails, the zeros in read make the comparison below fail, and no null pointer is
    // copied from.
    if (const void* mapped = held->Map(0, 64, GL_MAP_READ_BIT))
        std::memcpy(read.data(), mapped, 64);
    held->Unmap();
    EXPECT_EQ(read, after);
    EXPECT_EQ(GL_CALL(api, glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
    held->Release();
}

// After a real loss a buffer's contents are gone until its owner fills it again (a mesh that kept
// no copy cannot): a draw from it must draw nothing rather than have GL read client memory at the
// buffer offsets, and draws again once the buffers are filled.
TEST_F(GlesDraw, BuffersWhoseContentsDiedWithTheContextDrawNothingUntilFilledAgain)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    const float positions[] = {-1, -1, 0, -1, 1, 0, 1, -1, 0};
    const uint16_t indices[] = {0, 1, 2};
    // Made before the loss, so its buffer objects must survive the recovery even though their
    // contents do not.
    IndexedMesh mesh(device, positions, indices);
    // The context is really lost and then recovered here, unlike the test above, which only tells
    // the pool about a loss.
    ASSERT_TRUE(GlesPlatformLoseContext());
    ASSERT_TRUE(device.TryRecoverDevice());
    // Compiled after the recovery, so a missing triangle can only be blamed on the buffers.
    ProgramScope program(kTriangleProgram);
    ASSERT_TRUE(program.program->IsSupported());
    const float red[4] = {1, 0, 0, 1};
    program.program->ApplyGpuProgram(*program.record.parameters, reinterpret_cast<const uint8_t*>(red));
    const DrawRange range = {kTopologyTriangles, 0, 3, 0, 0, 3, 1};
    struct Case
    {
        const char* name;
        bool refill, drawn;
    };
    // The unfilled case has to come first, since the refill lasts for the rest of the test.
    for (const Case& c : {Case{"as the loss left them", false, false}, Case{"filled again", true, true}})
    {
        SCOPED_TRACE(c.name);
        if (c.refill)
        {
            // Fills the same buffer objects again. The mesh keeps its declaration and stream from
            // before the loss.
            device.UpdateVertexBufferData(mesh.vertices, 0, 0, sizeof(positions), positions, 0);
            device.UpdateIndexBufferData(mesh.index, 0, 0, sizeof(indices), indices, 0);
        }
        device.BeginFrame();
        device.ApplyViewportRect(GfxRect{0, 0, 640, 480});
        const float blue[4] = {0, 0, 1, 1};
        device.ClearTarget(7, blue, 1.0f, 0);
        const int calls = device.GetFrameStats().drawCalls;
        device.IssueBufferDraw(mesh.index, &mesh.stream, 1, &range, 1, mesh.declaration, *program.record.channels);
        // A skipped draw must not be counted, must leave the clear colour in place and must raise
        // no GL error.
        EXPECT_EQ(device.GetFrameStats().drawCalls - calls, c.drawn ? 1 : 0);
        EXPECT_EQ(PixelAt(device, 10, 10), c.drawn ? 0xFF0000FFu : 0xFFFF0000u);
        EXPECT_EQ(GL_CALL(scope.Api(), glGetError)(), static_cast<GLenum>(GL_NO_ERROR));
        device.EndFrame();
    }
}
