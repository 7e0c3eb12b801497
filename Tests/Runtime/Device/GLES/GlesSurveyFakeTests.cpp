/*
 * The capability survey runs here against an invented driver, by way of three GL query functions
 * that answer from a FakeProfile instead of a context. Survey points s_Profile at the profile,
 * splits its extension text into s_ExtensionWords, puts the fakes into a GlesApi and calls
 * SurveyGlesCaps, and the tests then check the GraphicsCaps it filled. Both globals must be set
 * before the survey starts, because the fakes have no other source. The empty-extension test
 * repeats this setup by hand, since it has to read the captured log afterwards.
 */
#include "Runtime/Device/GLES/GlesApi.h"
#include "Tests/Runtime/Device/GLES/GlesTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace
{
// A driver profile Mesa cannot give: strings, integers and an extension list.
struct FakeProfile
{
    const char* vendor;
    const char* renderer;
    const char* version;
    // Must not be null, because Survey builds a std::string from it.
    const char* extensions;  // blank-separated
    // A name missing from this map is answered with 0, not with a GL error.
    std::map<GLenum, GLint> integers;
};
// Borrowed and left set after a survey, so the fakes may be called only while the last profile is
// still alive.
const FakeProfile* s_Profile = nullptr;
// Owns the text that FakeGetStringi hands out; those pointers go stale when the next survey
// refills the list.
std::vector<std::string> s_ExtensionWords;

// Any name outside these four gives null, GL_SHADING_LANGUAGE_VERSION for example.
const GLubyte* FakeGetString(GLenum name)
{
    const char* text = name == GL_VENDOR     ? s_Profile->vendor
                       : name == GL_RENDERER ? s_Profile->renderer
                       : name == GL_VERSION  ? s_Profile->version
                       : name == GL_EXTENSIONS ? s_Profile->extensions
                                               : nullptr;
    return reinterpret_cast<const GLubyte*>(text);
}

// The name is ignored and the index is unchecked, so it must stay below the count FakeGetIntegerv
// gives for GL_NUM_EXTENSIONS.
const GLubyte* FakeGetStringi(GLenum, GLuint index)
{
    return reinterpret_cast<const GLubyte*>(s_ExtensionWords[index].c_str());
}

// Writes a single integer, so a query that GL answers with several, such as GL_MAX_VIEWPORT_DIMS,
// would get only its first.
void FakeGetIntegerv(GLenum name, GLint* value)
{
    // Counted from the parsed words so that it agrees with FakeGetStringi; a GL_NUM_EXTENSIONS
    // entry in the profile's map would be ignored.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = static_cast<GLint>(s_ExtensionWords.size());
        return;
    }
    const auto found = s_Profile->integers.find(name);
    *value = found != s_Profile->integers.end() ? found->second : 0;
}

void Survey(const FakeProfile& profile, int level, GraphicsCaps& caps)
{
    s_Profile = &profile;
    // The list outlives each call, so without this the extensions of an earlier profile would leak
    // into the next one.
    s_ExtensionWords.clear();
    std::istringstream words(profile.extensions);
    std::string word;
    // Extraction skips runs of blanks, so doubled or trailing blanks produce no empty names.
    while (words >> word)
        s_ExtensionWords.push_back(word);
    GlesApi api;
    // The table stores untyped pointers, so the compiler cannot check that a fake's signature
    // matches its slot.
    api.entryPoints[kGles_glGetString] = reinterpret_cast<void*>(&FakeGetString);
    api.entryPoints[kGles_glGetStringi] = reinterpret_cast<void*>(&FakeGetStringi);
    api.entryPoints[kGles_glGetIntegerv] = reinterpret_cast<void*>(&FakeGetIntegerv);
    api.SetLevel(level);
    LogCapture capture;
    SurveyGlesCaps(api, caps, level);
}

// Some limits lie above what the tests expect back, which makes the caps visible: 48 texture units
// become 32, and 12 draw buffers become 8 on ES 3.0. Colour bits are absent and so read as 0.
const std::map<GLenum, GLint> kLimits = {{GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, 48}, {GL_MAX_VERTEX_ATTRIBS, 16},
                                         {GL_MAX_TEXTURE_SIZE, 4096}, {GL_MAX_DRAW_BUFFERS, 12}};
} // namespace

TEST(GlesSurveyFake, EsTwoProfile)
{
    std::map<GLenum, GLint> integers = kLimits;
    // Bits of 5, 6 and 5 lead to the RGB565 default below; the family profiles report none and
    // expect ARGB32.
    integers[GL_RED_BITS] = 5;
    integers[GL_GREEN_BITS] = 6;
    integers[GL_BLUE_BITS] = 5;
    integers[GL_MAX_VERTEX_UNIFORM_VECTORS] = 128;
    const FakeProfile profile = {
        "Imagination", "PowerVR SGX 543", "OpenGL ES 2.0 IMGSGX543-124.1 extra",
        // The first occurrence of the npot name begins a longer name; the exact one follows.
        "GL_OES_texture_npot_extended GL_EXT_texture_rg GL_OES_texture_npot GL_IMG_texture_compression_pvrtc "
        "GL_OES_texture_half_float GL_EXT_debug_label",
        integers};
    GraphicsCaps caps;
    Survey(profile, 1, caps);
    EXPECT_EQ(caps.shaderLevel, 30);
    EXPECT_EQ(caps.gles.glesMajorVersion, 2);
    // Only the word after the version number is kept, so the trailing "extra" is dropped here but
    // stays in the full string.
    EXPECT_EQ(caps.driverVersionString, "IMGSGX543-124.1");
    EXPECT_EQ(caps.fullVersionString, "OpenGL ES 2.0 IMGSGX543-124.1 extra");
    EXPECT_EQ(caps.gles.glMajorVersion, 2);
    EXPECT_EQ(caps.gles.glMinorVersion, 0);
    // A lookup that gave up after rejecting the longer name would miss the exact one and fail
    // here.
    EXPECT_EQ(caps.gles.npotSupport, 2);
    EXPECT_EQ(caps.gles.defaultRenderTextureFormat, kRTFormatRGB565);
    EXPECT_EQ(caps.maxTextureUnits, 32);
    // The profile reports 16 attributes, so this checks a cap as well.
    EXPECT_EQ(caps.gles.maxVertexAttributes, 11);
    EXPECT_EQ(caps.maxRenderTargets, 1);  // no draw-buffer extension on ES 2.0
    // One vector has four components: 128 * 4 = 512.
    EXPECT_EQ(caps.gles.maxVertexUniformComponents, 512);
    EXPECT_FALSE(caps.gles.hasInstancing);
    EXPECT_FALSE(caps.gles.has3DTextures);
    EXPECT_TRUE(caps.gles.hasDebugLabel);
    // The OES enum has a different value from the core GL_HALF_FLOAT of ES 3.0, so the two cannot
    // be interchanged.
    EXPECT_EQ(caps.gles.halfFloatType, static_cast<uint32_t>(GL_HALF_FLOAT_OES));
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatPVRTC_RGBA4]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRHalf]);
    // The extension list names half-float textures but not GL_OES_texture_float.
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatRFloat]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatETC2_RGBA8]);
}

TEST(GlesSurveyFake, FamiliesAndClampedEsTwo)
{
    const struct
    {
        const char* renderer;
        bool mali, adreno, tegra, amd;
    } families[] = {{"Mali-T760", true, false, false, false},
                    {"Adreno (TM) 530", false, true, false, false},
                    {"NVIDIA Tegra 3", false, false, true, false},
                    {"ATI GPU", false, false, false, true},
                    {"Something", false, false, false, false}};
    for (const auto& f : families)
    {
        const FakeProfile profile = {"Vendor", f.renderer, "OpenGL ES 3.0 V1", "GL_EXT_color_buffer_float", kLimits};
        GraphicsCaps caps;
        Survey(profile, 2, caps);
        // Expected for every row, Mali and Adreno included, so this flag does not tell the
        // families apart.
        EXPECT_TRUE(caps.gles.isPowerVR) << f.renderer;
        EXPECT_EQ(caps.gles.isMali, f.mali);
        EXPECT_EQ(caps.gles.isMaliCopy, f.mali);
        EXPECT_EQ(caps.gles.isAdreno, f.adreno);
        EXPECT_EQ(caps.gles.isTegra, f.tegra);
        EXPECT_EQ(caps.gles.isAmd, f.amd);
        EXPECT_EQ(caps.gles.useUniformBufferSkinning, !f.adreno);
        // ETC2 is refused on AMD GPUs only.
        EXPECT_EQ(caps.supportsTextureFormat[kTexFormatETC2_RGBA8], !f.amd);
        EXPECT_EQ(caps.shaderLevel, 40);
        EXPECT_EQ(caps.maxRenderTargets, 8);
        EXPECT_EQ(caps.gles.defaultRenderTextureFormat, kRTFormatARGB32);
    }

    // Constructed after the loop, so the family surveys above ran without the argument.
    GlesTest::CommandLineScope arguments({"-force-clamped"});
    const FakeProfile profile = {"V", "R", "OpenGL ES 2.0 X",
                                 "GL_EXT_texture_compression_dxt1 GL_IMG_texture_compression_pvrtc "
                                 "GL_KHR_texture_compression_astc_ldr GL_OES_texture_npot GL_OES_texture_float",
                                 kLimits};
    GraphicsCaps caps;
    Survey(profile, 1, caps);
    EXPECT_TRUE(caps.gles.forceClamped);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatDXT1]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatPVRTC_RGB2]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatASTC_RGB_4x4]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatRGBAFloat]);
    // The same extension gave 2 in EsTwoProfile; the forced clamp lowers it to 1.
    EXPECT_EQ(caps.gles.npotSupport, 1);
    // Formats outside the exclusions must stay supported even when clamped. The DXT and
    // half-to-float exclusions are ranges, so they depend on the order of the enumerators.
    for (int f = 0; f <= 21; ++f)
        if (f != kTexFormatARGB4444 && f != kTexFormatARGB32 && f != kTexFormatARGBFloat && f != kTexFormatBGR24 &&
            f != kTexFormatR16 && (f < kTexFormatDXT1 || f > kTexFormatDXT5) && f != kTexFormatBGRA32 &&
            (f < kTexFormatRHalf || f > kTexFormatRGBAFloat))
        {
            EXPECT_TRUE(caps.supportsTextureFormat[f]) << f;
        }
}

TEST(GlesSurveyFake, EmptyExtensionStringIsReported)
{
    const FakeProfile profile = {"V", "R", "OpenGL ES 3.0 X", "", kLimits};
    s_Profile = &profile;
    s_ExtensionWords.clear();
    GlesApi api;
    api.entryPoints[kGles_glGetString] = reinterpret_cast<void*>(&FakeGetString);
    api.entryPoints[kGles_glGetStringi] = reinterpret_cast<void*>(&FakeGetStringi);
    api.entryPoints[kGles_glGetIntegerv] = reinterpret_cast<void*>(&FakeGetIntegerv);
    api.SetLevel(2);
    GraphicsCaps caps;
    // Must exist before the survey runs, and is read after it.
    LogCapture capture;
    SurveyGlesCaps(api, caps, 2);
    EXPECT_NE(capture.All().find("glGetString(GL_EXTENSIONS) - failure\n"), std::string::npos);
    // The level's own answers remain.
    EXPECT_TRUE(caps.gles.hasInstancing);
    EXPECT_TRUE(caps.gles.hasSamplerObjects);
    EXPECT_TRUE(caps.gles.hasUniformBuffers);
    EXPECT_EQ(caps.gles.npotSupport, 2);
}

TEST(GlesSurveyFake, DeferredPathsNeedEsThreeWithFourDrawBuffers)
{
    const struct
    {
        int level;
        const char* version;
        const char* extensions;
        GLint drawBuffers;
        bool deferred;
    } cases[] = {
        {2, "OpenGL ES 3.0 V1", "", 4, true},
        {2, "OpenGL ES 3.0 V1", "", 3, false},
        // Every extension an ES 2.0 deferred path would want does not make one.
        {1, "OpenGL ES 2.0 X", "GL_OES_depth_texture GL_OES_packed_depth_stencil WEBGL_draw_buffers", 8, false},
    };
    for (const auto& c : cases)
    {
        // A copy, so that the override does not reach the shared limits.
        std::map<GLenum, GLint> integers = kLimits;
        integers[GL_MAX_DRAW_BUFFERS] = c.drawBuffers;
        const FakeProfile profile = {"Vendor", "Renderer", c.version, c.extensions, integers};
        GraphicsCaps caps;
        Survey(profile, c.level, caps);
        // Both flags follow the same rule: four draw buffers pass at level 2, three do not, and
        // eight at level 1 do not help.
        EXPECT_EQ(caps.hasDeferredShading, c.deferred) << c.version << " " << c.drawBuffers;
        EXPECT_EQ(caps.hasLegacyDeferred, c.deferred) << c.version << " " << c.drawBuffers;
    }
}
