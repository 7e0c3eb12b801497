/*
 * Runs the GLES device and its GlesApi wrapper against a real driver and checks what reaches GL. A
 * test usually opens a DeviceScope, which creates the device and keeps its log, then drives the
 * device or the api. Results are read back from GL, from the captured log, or from s_Calls, the
 * list of GL calls recorded as text while a ShimScope is alive. Since s_Calls accumulates, tests
 * clear it before a step whose exact calls they compare. The capabilities returned by
 * GetGraphicsCaps are global, so tests that force a flag there set it again before they finish.
 */
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include "Runtime/Device/GLES/GlesBuffers.h"
#include "Runtime/Device/GLES/GlesFramebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace GlesTest;

// Walks pairs of shell API and context value through device creation. With shell API 3, the
// context values 0, 4 and 5 give levels 2, 3 and 4; shell API 2 gives level 1, and 9 gives no
// device at all.
TEST(GlesDevice, CreationFollowsTheShellApi)
{
    // The first two fields go to DeviceScope and the rest are expected results. A null line skips
    // the check of the creation message, and level and kind are not looked at when created is
    // false.
    struct Case
    {
        int shellApi, contextValue;
        bool created;
        int level, kind;
        const char* line;
    };
    // The log line does not identify the level: {3, 0} and {3, 4} both announce OpenGL ES 3.2, yet
    // their levels are 2 and 3. That is why ApiLevel is checked separately.
    const Case cases[] = {
        {3, 0, true, 2, 11, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"},
        {2, 0, true, 1, 8, "OPENGL LOG: Creating OpenGL ES 2.0 graphics device\n"},
        {3, 4, true, 3, 11, "OPENGL LOG: Creating OpenGL ES 3.2 graphics device\n"},
        {3, 5, true, 4, 11, nullptr},
        {9, 0, false, 0, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        // Packs both inputs into one number for failure messages, so the pair {3, 4} shows up as
        // 34.
        SCOPED_TRACE(c.shellApi * 10 + c.contextValue);
        DeviceScope scope(c.shellApi, c.contextValue);
        EXPECT_EQ(scope.created, c.created);
        EXPECT_EQ(HasGfxDevice(), c.created);
        EXPECT_EQ(scope.log.find("GfxDevice: creating device client"), std::string::npos);
        // The remaining checks go through scope.Device(), so a case that expects no device has to
        // stop here.
        if (!c.created)
            continue;
        EXPECT_EQ(scope.Device().ApiLevel(), c.level);
        EXPECT_EQ(scope.Device().GetRendererKind(), c.kind);
        EXPECT_TRUE(scope.Device().IsThreadable());
        if (c.line != nullptr)
        {
            EXPECT_NE(scope.log.find(c.line), std::string::npos) << scope.log;
        }
        // The first context record is both current and main, under the handle 1.
        EXPECT_EQ(scope.Device().ContextMap()->Size(), 1u);
        EXPECT_EQ(scope.Device().ContextMap()->Current(), scope.Device().ContextMap()->Main());
    }
}

// The expected strings, limits and formats belong to the Mesa software renderer. On another driver
// these values would differ without the device being at fault.
TEST(GlesDevice, SurveyOnMesa)
{
    {
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        for (const char* line : {"Renderer: llvmpipe (LLVM 15.0.6, 256 bits)\n", "Vendor:   Mesa/X.org\n",
                                 "Version:  OpenGL ES 3.2 Mesa 22.3.6\n", "GLES:     3\n"})
            EXPECT_NE(scope.log.find(line), std::string::npos) << line;
        // The log is split into lines because the extension list is long: no single line may
        // exceed 1023 characters, and a known extension must still be found whole on one of them.
        std::istringstream lines(scope.log);
        std::string line;
        bool sawExtensions = false;
        while (std::getline(lines, line))
        {
            EXPECT_LE(line.size(), 1023u);
            sawExtensions |= line.find("GL_EXT_debug_label") != std::string::npos;
        }
        EXPECT_TRUE(sawExtensions);

        const GraphicsCaps& caps = GetGraphicsCaps();
        EXPECT_EQ(caps.maxTextureUnits, 32);
        EXPECT_EQ(caps.gles.maxVertexAttributes, 11);
        EXPECT_EQ(caps.shaderLevel, 40);
        EXPECT_EQ(caps.driverVersionString, "Mesa");
        EXPECT_EQ(caps.fullVersionString, "OpenGL ES 3.2 Mesa 22.3.6");
        EXPECT_TRUE(caps.gles.isPowerVR);
        EXPECT_FALSE(caps.gles.hasComputeShaders);
        EXPECT_TRUE(caps.usesOpenGLConventions);
        EXPECT_TRUE(caps.hasDeferredShading);
        EXPECT_TRUE(caps.hasLegacyDeferred);
        // Both answers are covered on purpose. A format that is wrongly reported fails just as a
        // missing one does, and kTexFormatARGB32 is expected to be refused while kTexFormatRGBA32
        // is accepted.
        const struct
        {
            int format;
            bool supported;
        } formats[] = {{kTexFormatDXT1, true},  {kTexFormatDXT3, true},          {kTexFormatDXT5, true},
                       {kTexFormatEAC_R, true}, {kTexFormatETC2_RGBA8, true},    {kTexFormatETC_RGB4, true},
                       {kTexFormatASTC_RGB_4x4, true}, {kTexFormatASTC_RGBA_12x12, true},
                       {kTexFormatPVRTC_RGB2, false},  {kTexFormatPVRTC_RGBA4, false}, {kTexFormatATC_RGB4, false},
                       {kTexFormatARGB32, false},      {kTexFormatRGBA32, true}};
        for (const auto& f : formats)
            EXPECT_EQ(caps.supportsTextureFormat[f.format], f.supported) << f.format;
        // Probed with real framebuffers on llvmpipe.
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatRGB565]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatBGRA32]);
        EXPECT_EQ(scope.Device().DefaultHDRFormat(), kRTFormatARGBHalf);
        EXPECT_EQ(scope.Device().DefaultColorFormat(), kRTFormatARGB32);
    }
    {
        // The same shell API with context value 4 raises the shader level from 40 to 50 and turns
        // compute on, so these two depend on the requested context and not on the driver alone.
        DeviceScope scope(3, 4);
        EXPECT_EQ(GetGraphicsCaps().shaderLevel, 50);
        EXPECT_TRUE(GetGraphicsCaps().gles.hasComputeShaders);
    }
}

// Each block builds its own device, because the switches take effect while the device is created
// and the capabilities are filled in.
TEST(GlesDevice, CommandLineSwitchesOnMesa)
{
    {
        // Must be constructed before the DeviceScope. Being declared first, it is also destroyed
        // last, so the arguments stay in place for the device's whole life.
        CommandLineScope arguments({"-no-extensions"});
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        EXPECT_FALSE(scope.Api().HasExtension("GL_EXT_debug_label"));
        EXPECT_FALSE(GetGraphicsCaps().gles.hasDebugLabel);
        EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1]);
        // The level's own answers remain.
        EXPECT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatETC2_RGBA8]);
    }
    {
        // Unlike the previous switch, this one leaves the extension list intact:
        // GL_EXT_debug_label is still reported, but the DXT and ASTC formats tested here are
        // withdrawn and ETC2 stays.
        CommandLineScope arguments({"-force-clamped"});
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        EXPECT_TRUE(GetGraphicsCaps().gles.forceClamped);
        EXPECT_TRUE(scope.Api().HasExtension("GL_EXT_debug_label"));
        EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1]);
        EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT5]);
        EXPECT_FALSE(GetGraphicsCaps().supportsTextureFormat[kTexFormatASTC_RGB_4x4]);
        EXPECT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatETC2_RGBA8]);
    }
    {
        // Control case without a switch: DXT1 is supported again, so neither of the switches above
        // outlives its block.
        DeviceScope scope(3);
        EXPECT_TRUE(GetGraphicsCaps().supportsTextureFormat[kTexFormatDXT1]);
    }
}

// Code that sees a capability flag calls the matching entry point without a further check, so a
// flag that is on with an empty slot would end in a call through a null pointer. The highest
// context of the creation table is used so that compute and tessellation are on as well.
TEST(GlesDevice, EveryEntryPointACapabilityImpliesExists)
{
    DeviceScope scope(3, 5);
    ASSERT_TRUE(scope.created);
    const GlesCaps& g = GetGraphicsCaps().gles;
    const GlesApi& api = scope.Api();
    // Ties a flag to a slot it promises. A flag that promises several functions has one row for
    // each, as the debug label does for setting and getting.
    const struct
    {
        const char* capability;
        bool on;
        GlesEntryPoint slot;
    } implied[] = {
        {"debug label", g.hasDebugLabel, kGles_glLabelObjectEXT},
        {"debug label get", g.hasDebugLabel, kGles_glGetObjectLabelEXT},
        {"instancing", g.hasInstancing, kGles_glDrawArraysInstanced},
        {"base vertex", g.hasBaseVertex, kGles_glDrawElementsBaseVertex},
        {"sampler objects", g.hasSamplerObjects, kGles_glBindSampler},
        {"multisample framebuffer", g.hasMultisampleFramebuffer, kGles_glRenderbufferStorageMultisample},
        {"advanced blend", g.hasAdvancedBlend, kGles_glBlendBarrier},
        {"invalidate", g.hasInvalidateFramebuffer, kGles_glInvalidateFramebuffer},
        {"map range", g.hasMapBufferRange, kGles_glMapBufferRange},
        {"texture storage", g.hasTextureStorage, kGles_glTexStorage2D},
        {"3D textures", g.has3DTextures, kGles_glTexImage3D},
        {"uniform buffers", g.hasUniformBuffers, kGles_glBindBufferBase},
        {"compute", g.hasComputeShaders, kGles_glDispatchCompute},
        {"tessellation", g.hasTessellation, kGles_glPatchParameteri},
    };
    for (const auto& entry : implied)
    {
        // The flag itself is required too; otherwise a capability that was never detected would
        // let its row pass without showing anything.
        EXPECT_TRUE(entry.on) << entry.capability << " (Mesa offers it)";
        EXPECT_NE(api.entryPoints[entry.slot], nullptr) << entry.capability;
    }
}

namespace
{
// A resolver that knows a chosen set of names, each answering its own address.
std::vector<std::string> s_Known;
// Used for its addresses only; nothing is read from it or called through it. Element i stands for
// s_Known[i], so a case may list at most 64 names.
char s_Addresses[64];
// Gives every known name its own address, so the pointer found in a slot tells which name the
// loader chose. The index follows s_Known, which must therefore not change between loading and
// comparing.
void* FakeResolver(const char* name)
{
    for (size_t i = 0; i < s_Known.size(); ++i)
        if (s_Known[i] == name)
            return &s_Addresses[i];
    // The extension test of the loader reads GL itself.
    for (const char* real : {"glGetString", "glGetStringi", "glGetIntegerv"})
        if (std::strcmp(name, real) == 0)
            return DefaultGlesProcResolver(name);
    // Every other name counts as missing, so the loader runs with nearly all its slots unresolved.
    return nullptr;
}
// Gives the address FakeResolver answers for a name. The name has to be in s_Known: for an
// unlisted one the search ends at end() and the result is the element after the last known one,
// which no lookup returned.
void* Address(const std::string& name)
{
    return &s_Addresses[std::find(s_Known.begin(), s_Known.end(), name) - s_Known.begin()];
}
} // namespace

// Checks which of several names fills a slot when more than one resolves. No device is created;
// the loader is called directly on an empty GlesApi.
TEST(GlesDevice, LoaderFallbackOrder)
{
    // The loader's extension test asks GL itself, so a current context is needed even though the
    // resolver is fake.
    ASSERT_TRUE(GlesPlatformInit(3));
    struct Case
    {
        std::vector<std::string> known;
        GlesEntryPoint slot;
        const char* expected;  // null: the slot stays empty
    };
    // Rows with two names show the precedence. The multisample slot prefers the EXT name to the
    // plain one but the plain one to IMG, and the patch parameter slot prefers OES to EXT. Rows
    // with one name show that the fallback is reached when nothing better resolves.
    const Case cases[] = {
        {{"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleEXT"},
         kGles_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT"},
        {{"glRenderbufferStorageMultisampleIMG"}, kGles_glRenderbufferStorageMultisample,
         "glRenderbufferStorageMultisampleIMG"},
        {{"glRenderbufferStorageMultisample", "glRenderbufferStorageMultisampleIMG"},
         kGles_glRenderbufferStorageMultisample, "glRenderbufferStorageMultisample"},
        // Mesa lists GL_OES_texture_3D: the OES name fills an empty slot, never a resolved one.
        {{"glTexImage3DOES"}, kGles_glTexImage3D, "glTexImage3DOES"},
        {{"glTexImage3D", "glTexImage3DOES"}, kGles_glTexImage3D, "glTexImage3D"},
        // No driver lists "GL_OES_map_buffer": its name is never loaded, though it resolves.
        {{"glMapBufferOES"}, kGles_glMapBufferOES, nullptr},
        {{"glPatchParameteriOES", "glPatchParameteriEXT"}, kGles_glPatchParameteri, "glPatchParameteriOES"},
        {{"glPatchParameteriEXT"}, kGles_glPatchParameteri, "glPatchParameteriEXT"},
        {{"glLabelObjectEXT"}, kGles_glLabelObjectEXT, "glLabelObjectEXT"},
        {{}, kGles_glLabelObjectEXT, nullptr},
    };
    SetGlesProcResolver(&FakeResolver);
    for (const Case& c : cases)
    {
        // Has to be set before Load, which looks the names up, and stays unchanged until Address
        // has worked out the expected pointer from the same list.
        s_Known = c.known;
        // A new api for each case, so that a slot filled by an earlier case cannot pass for a
        // result of this one.
        GlesApi api;
        GlesEntryPoints::Load(api, 2);
        SCOPED_TRACE(c.known.empty() ? "none" : c.known[0]);
        EXPECT_EQ(api.entryPoints[c.slot], c.expected != nullptr ? Address(c.expected) : nullptr);
    }
    // The resolver is global. Left in place, it would hand later devices addresses inside
    // s_Addresses as if they were GL functions.
    SetGlesProcResolver(nullptr);
}

// Covers the failure paths of the checks. A failed or deleted object has its handle overwritten
// with -1, so the caller is not left holding a stale name.
TEST(GlesDevice, ShaderAndFramebufferFailuresAreReported)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    {
        LogCapture capture;
        uint32_t shader = api.CreateShader(kGlesStageVertex, "#version 300 es\nvoid main() { broken }\n");
        EXPECT_FALSE(api.CheckShader(&shader));
        EXPECT_EQ(shader, static_cast<uint32_t>(-1));
        const std::string all = capture.All();
        // Each search starts where the previous one matched, so the order of the sections is
        // checked along with their presence. A missing section yields npos, and the searches after
        // it then fail as well.
        const size_t start = all.find("-------- Shader compilation failed\n");
        ASSERT_NE(start, std::string::npos) << all;
        const size_t source = all.find("void main() { broken }\n", start);
        const size_t failed = all.find("-------- failed compiling:\n", source);
        const size_t stage = all.find("vertex shader\n", failed);
        const size_t error = all.find("-------- GLSL error:\n\n", stage);
        EXPECT_NE(source, std::string::npos);
        EXPECT_NE(failed, std::string::npos);
        EXPECT_NE(stage, std::string::npos);
        ASSERT_NE(error, std::string::npos);
        // The last heading is 22 characters long including its two line breaks, so a larger size
        // means at least one character of driver output comes after it.
        EXPECT_GT(all.size(), error + 22);  // the driver's log follows
    }
    {
        uint32_t good = api.CreateShader(kGlesStageFragment, "#version 300 es\nprecision mediump float;\n"
                                                             "out vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        EXPECT_TRUE(api.CheckShader(&good));
        api.DeleteShader(&good);
        EXPECT_EQ(good, static_cast<uint32_t>(-1));
    }
    {
        LogCapture capture;
        GLuint framebuffer = 0;
        // A framebuffer object with nothing attached is incomplete by definition, which makes the
        // failure independent of the driver's format support.
        GL_CALL(api, glGenFramebuffers)(1, &framebuffer);
        EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, true));
        EXPECT_NE(capture.All().find("OPENGL ERROR, framebuffer fail: INCOMPLETE_MISSING_ATTACHMENT\nDetailed "
                                     "description:\n"),
                  std::string::npos)
            << capture.All();
        // The check has to look at the framebuffer without leaving it bound, so binding 0 is
        // expected again afterwards.
        EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
        capture.Clear();
        // The second argument controls only the reporting: the result is the same failure, but
        // nothing is logged.
        EXPECT_FALSE(api.CheckFramebufferStatus(framebuffer, false));
        EXPECT_EQ(capture.All(), "");
        api.DeleteFramebuffer(&framebuffer);
    }
}

// Applies state objects that differ in one property at a time and compares the exact GL calls, so
// that both a missing call and a superfluous one fail.
TEST(GlesDevice, BlendDepthAndRasterStatesSkipRedundantCalls)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    // Declared after the DeviceScope, so the shims are gone before the device and its api are
    // destroyed.
    ShimScope shims(scope.Api());

    BlendDescription alpha = DefaultBlendDescription();
    alpha.srcColor = kBlendSrcAlpha;
    alpha.dstColor = kBlendOneMinusSrcAlpha;
    BlendStateObject* blend = device.MakeBlendStateObject(alpha);
    BlendDescription alphaMax = alpha;
    alphaMax.alphaOp = kBlendOpMax;
    BlendStateObject* blendMax = device.MakeBlendStateObject(alphaMax);
    BlendDescription same = alpha;
    // Fills a byte of the description that carries no state. The lookup has to ignore it and
    // return the existing object, or equal states would get separate objects.
    same.zero[2] = 9;
    EXPECT_EQ(device.MakeBlendStateObject(same), blend);

    device.ApplyBlendStateObject(blend);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glEnable 3042", "glBlendFuncSeparate 770 771 1 0",
                                                 "glBlendEquationSeparate 32774 32774"}));
    s_Calls.clear();
    device.ApplyBlendStateObject(blend);
    EXPECT_TRUE(s_Calls.empty());
    device.ApplyBlendStateObject(blendMax);
    // Blending is already on and the factors are equal, so just the equation is sent. Its colour
    // half stays 32774 and the alpha half becomes 32776 for kBlendOpMax.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glBlendEquationSeparate 32774 32776"}));

    // A write mask of 0 gets the standing no-colour object.
    s_Calls.clear();
    BlendDescription none = alpha;
    none.writeMask = 0;
    device.ApplyBlendStateObject(device.MakeBlendStateObject(none));
    // With no channel written, the alpha factors and equation of the description are irrelevant
    // and must not be sent.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glColorMask 0 0 0 0", "glDisable 3042"}));

    // Depth: the write flag alone issues only glDepthMask; Less to LessEqual only glDepthFunc.
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{1, kFuncLess}));
    s_Calls.clear();
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{0, kFuncLess}));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glDepthMask 0"}));
    s_Calls.clear();
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{0, kFuncLEqual}));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glDepthFunc 515"}));

    // Extra offsets (1.5, 2.0) on bias 1: polygon offset (2, 2), the bias truncated.
    s_Calls.clear();
    device.ApplyExtraDepthOffset(1.5f, 2.0f);
    device.ApplyRasterStateObject(device.MakeRasterStateObject(RasterDescription{kCullBack, 1, 0.0f, 0}));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glPolygonOffset 2.000000 2.000000", "glEnable 32823"}));

    // The cull override applies to every raster object.
    s_Calls.clear();
    // Takes the extra offset away again, so that what follows shows the cull override and not a
    // leftover of the step before.
    device.ApplyExtraDepthOffset(0.0f, 0.0f);
    device.SetCullOverride(kCullOff);
    device.ApplyRasterStateObject(device.MakeRasterStateObject(RasterDescription{kCullFront, 0, 0.0f, 0}));
    // Matching calls are counted instead of comparing the whole list, because the offset change
    // may add calls of its own. The override wins over the object's kCullFront: culling is
    // switched off once and no face is selected.
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "glDisable 2884"), 1);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "glCullFace 1028"), 0);
}

// The same requests are made with the desktop flag off and on. Without it the device remembers the
// eye but sends no draw buffer call, and line smoothing is ignored.
TEST(GlesDevice, StereoEyeLineSmoothAndBackendQueriesByLevel)
{
    struct Case
    {
        bool desktop;
        std::vector<std::string> eyeCalls;  // for the right eye, then the left
        std::vector<std::string> smoothCalls; // enabling twice, then disabling
    };
    const Case cases[] = {
        {false, {}, {}},
        {true, {"glDrawBuffer 1027", "glDrawBuffer 1026"}, {"glEnable 2848", "glDisable 2848"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.desktop ? "desktop" : "ES");
        DeviceScope scope(3);
        ASSERT_TRUE(scope.created);
        GfxDeviceGLES& device = scope.Device();
        // Only the flag changes; the context remains an ES one. The device decides by this flag,
        // so the desktop path can be followed without a desktop driver.
        GetGraphicsCaps().gles.isDesktopGL = c.desktop;
        LogCapture capture; // a desktop capability on the ES context is the driver's error
        ShimScope shims(scope.Api());
        s_Calls.clear();
        // Eye 1 is chosen first and maps to draw buffer 1027, then eye 0 maps to 1026. StereoEye
        // must follow in both modes, even where no GL call is made.
        device.SelectStereoEye(1);
        EXPECT_EQ(device.StereoEye(), 1);
        device.SelectStereoEye(0);
        EXPECT_EQ(device.StereoEye(), 0);
        EXPECT_EQ(s_Calls, c.eyeCalls);

        s_Calls.clear();
        device.SetBackendCap9(true);
        // Without the desktop flag the cache must stay off too; recording a capability that was
        // never enabled would put the cache out of step with GL.
        EXPECT_EQ(scope.Api().IsEnabledCached(kGlesCapLineSmooth), c.desktop);
        // The repeated request is answered from the cache, which is why the expected list holds
        // one glEnable for two enabling calls.
        device.SetBackendCap9(true);
        device.SetBackendCap9(false);
        EXPECT_FALSE(scope.Api().IsEnabledCached(kGlesCapLineSmooth));
        EXPECT_EQ(s_Calls, c.smoothCalls);

        EXPECT_EQ(device.BackendQueryA(), 0);
        EXPECT_EQ(device.BackendQueryB(7), 0);
        // Reset before the shims and the device are destroyed at the end of the pass, so that
        // teardown runs with the flag matching the real context.
        GetGraphicsCaps().gles.isDesktopGL = false;
    }
}

TEST(GlesDevice, ResetStateAndTextureBindings)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    // These values differ from the defaults expected below, for example GL_LESS against GL_NEVER
    // and an alignment of 4 against 1, so the reset has to send them and cannot pass by chance.
    GL_CALL(api, glDepthFunc)(GL_LESS);
    GL_CALL(api, glFrontFace)(GL_CCW);
    GL_CALL(api, glPixelStorei)(GL_UNPACK_ALIGNMENT, 4);
    scope.Device().ForgetCachedState();
    const struct
    {
        GLenum name;
        GLint expected;
    } cases[] = {{GL_DEPTH_FUNC, GL_NEVER}, {GL_FRONT_FACE, GL_CW}, {GL_PACK_ALIGNMENT, 1},
                 {GL_UNPACK_ALIGNMENT, 1},  {GL_ACTIVE_TEXTURE, GL_TEXTURE0}, {GL_CULL_FACE_MODE, GL_BACK}};
    for (const auto& c : cases)
        EXPECT_EQ(api.GetInteger(c.name), c.expected) << std::hex << c.name;

    ShimScope shims(api);
    uint32_t texture = api.GenTexture(2);
    api.BindTextureOnUnit(0, texture, 2);
    api.BindTextureOnUnit(0, texture, 2);
    // The texture was bound twice to unit 0, and the second bind is redundant, so GL sees one
    // call.
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "glBindTexture 3553 " + std::to_string(texture)), 1);

    api.BindTextureOnUnit(2, texture, 2);
    api.BindTextureOnUnit(5, texture, 2);
    // The active unit is one that does not hold the texture, so the calls below show whether
    // deletion returns to it.
    api.ActivateUnit(3);
    s_Calls.clear();
    uint32_t deleted = texture;
    api.DeleteTexture(&deleted);
    EXPECT_EQ(deleted, static_cast<uint32_t>(-1));
    // Deletion visits the holding units 0, 2 and 5 in ascending order, empties each, returns to
    // unit 3 and only then deletes. A binding left in the cache would make a later texture with a
    // recycled name look already bound.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glActiveTexture 0", "glBindTexture 3553 0", "glActiveTexture 2", "glBindTexture 3553 0", "glActiveTexture 5",
                                                 "glBindTexture 3553 0", "glActiveTexture 3", "glDeleteTextures 1"}));
    EXPECT_EQ(api.GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    EXPECT_EQ(api.UnitTexture(0), 0u);
    EXPECT_EQ(api.UnitTexture(5), 0u);
}

// The buffer targets a later context may have bound behind the device are let go on every reset,
// each only where the driver has it.
TEST(GlesDevice, ResetStateUnbindsTheQueryAndParameterTargets)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesCaps& gles = GetGraphicsCaps().gles;
    // Whole copy of the global capabilities, because the loop overwrites two flags that later
    // tests would otherwise inherit.
    const GlesCaps saved = gles;
    const std::string query = "glBindBuffer " + std::to_string(GL_QUERY_BUFFER) + " 0";
    const std::string parameter = "glBindBuffer " + std::to_string(GL_PARAMETER_BUFFER_ARB) + " 0";
    for (bool present : {true, false})
    {
        SCOPED_TRACE(present);
        gles.hasQueryBufferObject = present;
        gles.hasIndirectParameters = present;
        ShimScope shims(scope.Api());
        s_Calls.clear();
        scope.Device().ForgetCachedState();
        EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), query), present ? 1 : 0);
        EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), parameter), present ? 1 : 0);
    }
    gles = saved;
    // Mesa's ES context has neither target: the calls made above are refused there, nothing else.
    while (GL_CALL(scope.Api(), glGetError)() != GL_NO_ERROR)
    {
    }
}

// Labels given to surfaces, buffers and compute programs land on their GL objects, read back
// through the driver; a surface without a GL object takes none and harms nothing.
TEST(GlesDevice, DebugLabelsReachTheGlObjects)
{
    // Context value 4 is needed because the test builds a compute program, which the plain context
    // does not offer.
    DeviceScope scope(3, 4);
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(GetGraphicsCaps().gles.hasDebugLabel);
    GfxDeviceGLES& device = scope.Device();
    GlesApi& api = scope.Api();
    // Asks the driver for the label rather than any copy the device may hold. The string is built
    // from the returned length, and labels longer than the 64-byte buffer would be cut.
    const auto labelOf = [&api](int kind, uint32_t name) {
        char text[64] = {};
        int length = 0;
        api.GetObjectLabel(kind, name, sizeof(text), &length, text);
        return std::string(text, static_cast<size_t>(length));
    };

    // A nonzero texture id makes a surface backed by a texture; id 0 on the next line makes one
    // backed by a renderbuffer. Their labels go to different kinds of GL object.
    RenderSurfaceBase* textured = device.MakeColorSurface(200, 4, 4, 1, 1, 2, kRTFormatARGB32, 0);
    RenderSurfaceBase* renderbuffer = device.MakeDepthSurface(0, 4, 4, 1, 2, 1, 0);
    RenderSurfaceBase* placeholder = device.MakeColorSurface(0, 4, 4, 1, 1, 2, kRTFormatARGB32, kSurfaceFlagNoStorage);
    const uint32_t vertexData[4] = {1, 2, 3, 4};
    IndexBuffer* index = device.MakeIndexBuffer();
    VertexBuffer* vertices = device.MakeVertexBuffer();
    device.UpdateIndexBufferData(index, 0, 0, sizeof(vertexData), vertexData, 0);
    device.UpdateVertexBufferData(vertices, 0, 0, sizeof(vertexData), vertexData, 0);
    const char* source = "#version 310 es\nlayout(local_size_x = 1) in;\nvoid main() {}\n";
    ComputeProgramHandle program =
        device.MakeComputeProgram(reinterpret_cast<const uint8_t*>(source), std::strlen(source));
    ASSERT_NE(program, nullptr);

    device.LabelRenderSurface(textured, "Colour");
    device.LabelRenderSurface(renderbuffer, "Depth");
    // Neither the placeholder nor the null surface has anything to label. Both calls must do
    // nothing, which the glGetError check after the loop confirms.
    device.LabelRenderSurface(placeholder, "Nothing");
    device.LabelRenderSurface(nullptr, "Nothing");
    device.LabelIndexBuffer(index, "Indices");
    device.LabelVertexBuffer(vertices, "Vertices");
    device.LabelComputeProgram(program, "Kernel");

    // The kind values 8, 9, 0 and 2 are passed to GetObjectLabel and must match the object, as GL
    // names are only unique within one type. The compute handle points at its GL program name,
    // hence the cast and dereference.
    const struct
    {
        const char* name;
        int kind;
        uint32_t object;
        const char* expected;
    } cases[] = {
        {"texture surface", 8, device.TextureRecord(200, 2, false)->name, "Colour"},
        {"renderbuffer surface", 9, static_cast<RenderSurfaceGLES*>(renderbuffer)->renderbuffer, "Depth"},
        {"index buffer", 0, static_cast<IndexBufferGLES*>(index)->Data()->Name(), "Indices"},
        {"vertex buffer", 0, static_cast<VertexBufferGLES*>(vertices)->Data()->Name(), "Vertices"},
        {"compute program", 2, *static_cast<const uint32_t*>(program), "Kernel"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.object, 0u);
        EXPECT_EQ(labelOf(c.kind, c.object), c.expected);
    }
    EXPECT_EQ(GL_CALL(api, glGetError)(), static_cast<GLenum>(GL_NO_ERROR));

    device.DeleteComputeProgram(program);
    device.DropIndexBuffer(index);
    device.DropVertexBuffer(vertices);
    device.DropRenderSurface(placeholder);
    device.DropRenderSurface(renderbuffer);
    device.DropRenderSurface(textured);
}

TEST(GlesDevice, TextureRecordsAndSamplers)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    GlesApi& api = scope.Api();
    const TextureID id = device.NextTextureId();
    // Trilinear filtering without mipmaps samples linearly in both directions.
    device.ApplySamplerSettings(id, 2, 2, 1, 1, 0.0f, false, 0);
    // With false as the last argument the lookup creates nothing, so a record found here was made
    // by ApplySamplerSettings. The same call returns null once the texture is dropped.
    GlesTextureRecord* record = device.TextureRecord(id, 2, false);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->name, 0u);
    EXPECT_EQ(NativeTextureFind(id), record);
    GLint minFilter = 0, magFilter = 0, wrap = 0;
    // These queries read whatever texture is bound to the active unit, so they depend on
    // ApplySamplerSettings leaving this one bound.
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    EXPECT_EQ(minFilter, GL_LINEAR);
    EXPECT_EQ(magFilter, GL_LINEAR);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    // Bound on unit 3 through the slot, then dropped: the unit lets go and the record is gone.
    const TextureBindingRecord binding = {3, 0, id};
    device.BindTextureUnit(0, 1, &binding);
    EXPECT_EQ(api.UnitTexture(3), record->name);
    // The record pointer is not used past this point, since dropping the texture removes its
    // record from the device and from the native map.
    device.DropTexture(id);
    EXPECT_EQ(api.UnitTexture(3), 0u);
    EXPECT_EQ(device.TextureRecord(id, 2, false), nullptr);
    EXPECT_EQ(NativeTextureFind(id), nullptr);

    // An id without a record binds texture 0, even when another object holds the id in the map.
    int outside = 0;
    const TextureID other = device.NextTextureId();
    // Puts a foreign pointer under the id. The device must not take it for one of its own records
    // and read a texture name out of it.
    NativeTextureSet(other, &outside);
    const TextureBindingRecord unknown = {1, 0, other};
    device.BindTextureUnit(0, 1, &unknown);
    EXPECT_EQ(api.UnitTexture(1), 0u);
    // The map holds the address of a local variable, so the entry has to go before the test
    // returns.
    NativeTextureErase(other);
}

TEST(GlesDevice, ProgramLinkFailureUnbindsAndDeletes)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    // Both shaders compile on their own. They disagree about v, a vec4 on the way out and a vec3
    // on the way in, which only linking can detect.
    uint32_t vertex = api.CreateShader(kGlesStageVertex, "#version 300 es\nout vec4 v;\nvoid main() { v = vec4(1.0); "
                                                         "gl_Position = vec4(0.0); }\n");
    uint32_t fragment = api.CreateShader(kGlesStageFragment, "#version 300 es\nprecision mediump float;\nin vec3 v;\n"
                                                             "out vec4 c;\nvoid main() { c = vec4(v, 1.0); }\n");
    ASSERT_TRUE(api.CheckShader(&vertex));
    ASSERT_TRUE(api.CheckShader(&fragment));
    uint32_t program = api.CreateProgram(vertex, 0, 0, 0, fragment);
    api.LinkProgram(program);
    // Requested before the check, so that CheckProgram has to clear the current program as well as
    // delete the failed one.
    api.UseProgram(program, false);
    LogCapture capture;
    EXPECT_FALSE(api.CheckProgram(&program));
    EXPECT_EQ(program, static_cast<uint32_t>(-1));
    EXPECT_NE(capture.All().find("-------- GLSL link error: "), std::string::npos) << capture.All();
    // The wrapper's cached value and the driver's own answer are checked separately, since either
    // could be left behind.
    EXPECT_EQ(api.CurrentProgram(), 0u);
    EXPECT_EQ(api.GetInteger(GL_CURRENT_PROGRAM), 0);
    api.DeleteShader(&vertex);
    api.DeleteShader(&fragment);
}

// Surfaces flagged as having no storage are set as targets, and state objects that would write
// colour or depth are then applied.
TEST(GlesDevice, TargetsWithoutStorageWriteNoColourOrDepth)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GfxDeviceGLES& device = scope.Device();
    RenderSurfaceBase* color = device.MakeColorSurface(0, 16, 16, 1, 1, 2, 0, kSurfaceFlagNoStorage);
    RenderSurfaceBase* depth = device.MakeDepthSurface(0, 16, 16, 1, 2, 2, kSurfaceFlagNoStorage);
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);

    ShimScope shims(scope.Api());
    BlendDescription additive = DefaultBlendDescription();
    additive.dstColor = kBlendOne;
    device.ApplyBlendStateObject(device.MakeBlendStateObject(additive));
    // The description leaves its colour writes on, but the target has no colour storage, so the
    // device swaps in the state that masks every channel.
    EXPECT_EQ(s_Calls.front(), "glColorMask 0 0 0 0");
    s_Calls.clear();
    device.ApplyDepthStateObject(device.MakeDepthStateObject(DepthDescription{1, kFuncLess}));
    EXPECT_TRUE(s_Calls.empty());  // the standing no-depth object is already current

    // Stencil: the same object and reference twice reach GL once.
    StencilDescription stencil = DefaultStencilDescription();
    stencil.enabled = 1;
    StencilStateObject* object = device.MakeStencilStateObject(stencil);
    // The reference value 3 belongs to the applied state next to the object, so both must be
    // unchanged for the second call to be skipped.
    device.ApplyStencilStateObject(object, 3);
    const size_t afterFirst = s_Calls.size();
    EXPECT_EQ(s_Calls.front(), "glEnable 2960");
    device.ApplyStencilStateObject(object, 3);
    EXPECT_EQ(s_Calls.size(), afterFirst);
    EXPECT_EQ(scope.Api().GetInteger(GL_STENCIL_REF), 3);

    // The device must stop referring to the surfaces before they are dropped.
    device.SetRenderTargets(RenderTargetSetup{});
    device.DropRenderSurface(color);
    device.DropRenderSurface(depth);
}

TEST(GlesDevice, BuffersLeaveEveryBindingBeforeDeletion)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    const uint8_t bytes[64] = {1, 2, 3};
    uint32_t buffer = api.CreateBuffer(kGlesBufferUniform, sizeof(bytes), bytes, GL_STATIC_DRAW);
    uint32_t copy = api.CreateBuffer(kGlesBufferArray, sizeof(bytes), nullptr, GL_STATIC_DRAW);
    // Copies 8 bytes from offset 0 of the source to offset 16 of the copy. Mapping the copy at 16
    // therefore shows the source from its start: bytes 0 and 2 are 1 and 3.
    api.CopyBufferSubData(buffer, copy, 0, 16, 8);
    uint8_t* mapped = static_cast<uint8_t*>(api.MapBufferRange(copy, kGlesBufferArray, 16, 8, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped[0], 1);
    EXPECT_EQ(mapped[2], 3);
    api.UnmapBuffer(copy, kGlesBufferArray);

    ShimScope shims(api);
    api.BindUniformBufferBase(0, buffer);
    api.BindUniformBufferBase(3, buffer);
    api.BindUniformBufferBase(3, buffer);
    // Three requests but two calls, because point 3 already holds the buffer at the third one.
    EXPECT_EQ(s_Calls.size(), 2u);
    s_Calls.clear();
    // DeleteBuffer overwrites the handle with -1, so the number is kept for the rebinding step.
    const uint32_t name = buffer;
    api.DeleteBuffer(&buffer);
    EXPECT_EQ(buffer, static_cast<uint32_t>(-1));
    const std::string base = std::to_string(GL_UNIFORM_BUFFER);
    // Guards the indexing below. Only the last three calls are compared: other bindings may be
    // released earlier, but points 0 and 3 must be emptied before the deletion.
    ASSERT_GE(s_Calls.size(), 3u);
    EXPECT_EQ(s_Calls[s_Calls.size() - 3], "glBindBufferBase " + base + " 0 0");
    EXPECT_EQ(s_Calls[s_Calls.size() - 2], "glBindBufferBase " + base + " 3 0");
    EXPECT_EQ(s_Calls.back(), "glDeleteBuffers 1");
    // A recycled name binds again.
    s_Calls.clear();
    // If point 0 were still cached as holding this name, the call would be skipped and the new
    // buffer of that name would never be bound.
    api.BindUniformBufferBase(0, name);
    EXPECT_EQ(s_Calls.size(), 1u);
    api.BindUniformBufferBase(0, 0);
    api.DeleteBuffer(&copy);
}

TEST(GlesDevice, BlitsPickTheirFilter)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    ShimScope shims(api);
    const std::string nearest = std::to_string(GL_NEAREST), linear = std::to_string(GL_LINEAR);
    // Source and destination have the same size, so no scaling takes place and nearest filtering
    // is chosen.
    api.BlitFramebuffer(0, 1, 0, 0, GfxRect{0, 0, 8, 8}, GfxRect{0, 0, 8, 8}, 0);
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0], "glBlitFramebuffer 0 0 8 8 0 0 8 8 " + std::to_string(GL_COLOR_BUFFER_BIT) + " " + nearest);
    s_Calls.clear();
    // GfxRect holds an origin and a size while GL takes two corners, so {2, 2, 8, 8} is sent as 2
    // 2 10 10.
    api.BlitFramebuffer(0, 1, 0, 0, GfxRect{2, 2, 8, 8}, GfxRect{0, 0, 16, 16}, 3);
    ASSERT_EQ(s_Calls.size(), 1u);
    EXPECT_EQ(s_Calls[0], "glBlitFramebuffer 2 2 10 10 0 0 16 16 " +
                              std::to_string(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) + " " + linear);
    EXPECT_EQ(api.GetFramebufferBinding(0), 0u);
    const GlesApi::FramebufferBits bits = api.QueryFramebufferBits();
    EXPECT_EQ(bits.red, 8);
    EXPECT_EQ(bits.depth, 24);
    EXPECT_EQ(bits.stencil, 8);
}

TEST(GlesDevice, TextureStorageAndSamplers)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    // Empties unit 0 first, so that a binding left over from creating the texture would be
    // visible.
    api.BindTextureOnUnit(0, 0, 2);
    uint32_t texture = api.CreateTexture(2, 3, kTexFormatRGBA32, false, 16, 8, 1, false);
    EXPECT_EQ(api.UnitTexture(0), 0u);  // the unit's binding comes back
    api.BindTextureOnUnit(0, texture, 2);
    GLint immutable = 0, maxLevel = 0, minFilter = 0;
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &maxLevel);
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(immutable, GL_TRUE);
    // The texture was created with 3 mip levels, numbered from 0, so the highest is 2.
    EXPECT_EQ(maxLevel, 2);
    EXPECT_EQ(minFilter, GL_NEAREST_MIPMAP_NEAREST);
    api.SetTextureSwizzle(texture, 2, 8);
    GLint swizzleR = 0;
    GL_CALL(api, glGetTexParameteriv)(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, &swizzleR);
    EXPECT_EQ(swizzleR, GL_ALPHA);
    api.DeleteTexture(&texture);

    uint32_t sampler = api.CreateSampler(2, 0, 1);
    GLint samplerMin = 0;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &samplerMin);  // the test reads GL directly
    EXPECT_EQ(samplerMin, GL_LINEAR);
    // Bound on purpose, so that the deletion meets a sampler that is still in use.
    api.BindSampler(4, sampler);
    api.DeleteSampler(&sampler);
    EXPECT_EQ(sampler, static_cast<uint32_t>(-1));
}

// Vertex array objects are not shared between GL contexts, so each context record needs its own,
// made once and kept. Handle 7 is visited, left for 1 and visited again.
TEST(GlesDevice, ContextRecordsKeepTheirVertexArrays)
{
    DeviceScope scope(3, 4);  // ES 3.1: contexts keep a vertex array object
    ASSERT_TRUE(scope.created);
    ASSERT_TRUE(GetGraphicsCaps().gles.useVertexArrayObjects);
    GfxDeviceGLES& device = scope.Device();
    GlesContextMap& map = *device.ContextMap();
    GlesContextRecord* main = map.Main();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main->vertexArray, 0u);

    ShimScope shims(scope.Api());
    // Handle 7 is new to the map, so a second record is added and made current, with one new
    // vertex array.
    device.RestoreDeviceDefaults(7);
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_NE(map.Current(), main);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "glGenVertexArrays 1"), 1);
    device.RestoreDeviceDefaults(1);
    EXPECT_EQ(map.Current(), main);
    s_Calls.clear();
    // The handle is known this time: the map stays at two records and no vertex array is
    // generated, since making one on each return would leak them.
    device.RestoreDeviceDefaults(7);
    EXPECT_EQ(map.Size(), 2u);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "glGenVertexArrays 1"), 0);
    // The defaults were applied again all the same.
    EXPECT_NE(std::find(s_Calls.begin(), s_Calls.end(), "glDepthFunc " + std::to_string(GL_NEVER)), s_Calls.end());
    // Returns to the main record before the device is torn down.
    device.RestoreDeviceDefaults(1);
}

TEST(GlesDevice, DrawsFollowTheCapabilities)
{
    DeviceScope scope(3);
    ASSERT_TRUE(scope.created);
    GlesApi& api = scope.Api();
    // A reference to the global capabilities, so the loop changes what DrawElements sees on its
    // next call.
    GlesCaps& gles = GetGraphicsCaps().gles;
    ShimScope shims(api);
    const std::string triangles = std::to_string(GL_TRIANGLES), shorts = std::to_string(GL_UNSIGNED_SHORT);
    struct Case
    {
        bool baseVertexSupported;
        int baseVertex, instances;
        std::string call;
    };
    const Case cases[] = {
        {true, 5, 1, "glDrawElementsBaseVertex " + triangles + " 6 " + shorts + " 12 5"},
        // Without base-vertex draws the base vertex is ignored: the draw starts at vertex 0.
        {false, 5, 1, "glDrawElements " + triangles + " 6 " + shorts + " 12"},
        {true, 0, 1, "glDrawElements " + triangles + " 6 " + shorts + " 12"},
    };
    for (const Case& c : cases)
    {
        gles.hasBaseVertex = c.baseVertexSupported;
        s_Calls.clear();
        // Draws 6 indices starting 12 bytes into the index buffer. Indices are 16 bits wide, so
        // the first one read is number 6.
        api.DrawElements(kTopologyTriangles, 12, 6, c.baseVertex, c.instances);
        EXPECT_EQ(s_Calls, std::vector<std::string>{c.call});
    }
    gles.hasBaseVertex = true;
    s_Calls.clear();
    // Three instances need the instanced call, while a single instance on the next line takes the
    // plain one.
    api.DrawArrays(kTopologyLineStrip, 2, 4, 3);
    api.DrawArrays(kTopologyPoints, 0, 1, 1);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"glDrawArraysInstanced " + std::to_string(GL_LINE_STRIP) + " 2 4 3",
                                                 "glDrawArrays " + std::to_string(GL_POINTS) + " 0 1"}));
}
